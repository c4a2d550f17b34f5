// The pose's whole call log for telemetry recorded from the pilot's lap of
// the demo circuit, at moments that reach its thresholds (spin and blur, the
// foot lifting, fore-aft, braking, lean beyond the limit, grass on the tread,
// worn tyres at the lap's end), with what a ride does not reach set on top
// of a recorded frame (exact threshold values, a foot going down, the
// dangling leg, rain on a fallen rider, a rider not drawn), against a log
// reviewed once and kept in tests/. MORVALE_UPDATE_GOLDEN=1 writes the log
// anew on purpose (look at the difference before committing it); CI never
// sets it.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "game/presentation/rdr_visual.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/pose_fixture.h"

namespace {

using namespace posefix;

constexpr char kGolden[] = MORVALE_SOURCE_DIR "/tests/game/presentation/golden/pose_frames.log";
constexpr char kRide[] = MORVALE_SOURCE_DIR "/tests/fixtures/rides/pilot_moments.bin";

struct Frame {
    const char* moment; // the recorded moment it starts from
    const char* name;
    int weather;
    int visibility;
    std::function<void(BikeTelemetry*)> set; // what is set on top, or nothing
};

// The recorded moments by name: 32 bytes of name, then the record.
std::map<std::string, BikeTelemetry> ReadRide()
{
    std::map<std::string, BikeTelemetry> out;
    std::ifstream in(kRide, std::ios::binary);
    char name[32];
    BikeTelemetry t;
    while (in.read(name, sizeof name) && in.read(reinterpret_cast<char*>(&t), sizeof t)) {
        name[sizeof name - 1] = '\0';
        out[name] = t;
    }
    return out;
}

TEST(RdrPoseGolden, FramesAtTheThresholdsPoseAsReviewed)
{
    gGlobalSettings.debugLinks = 0;
    gGlobalSettings.debugPhysics = 0;
    const Frame frames[] = {
        {"setting off", "setting off: rims at rest, the foot lifting, the clutch hand reaching over", 0, 0, nullptr},
        {"front past 10 rad/s", "front rim blurred past 10 rad/s, rear below; wear 0.015 and 0.3; dirt 0.1 and 0.7", 0,
         0,
         [](BikeTelemetry* t) {
             for (int k = 0; k < 3; k++) {
                 t->wheels[0].tyreWear[k] = 0.015f;
                 t->wheels[1].tyreWear[k] = 0.3f;
             }
             t->wheels[0].tyrePickups[2] = 0.1f;
             t->wheels[0].tyrePickups[3] = 0.7f;
         }},
        {"foot lifting past 0.75", "blur step 1; the foot lifting at exactly 0.75", 0, 0,
         [](BikeTelemetry* t) { t->stopRatio = 0.75f; }},
        {"fore-aft past 1", "fore-aft exactly 1: leaning and accelerating half and half", 0, 0,
         [](BikeTelemetry* t) { t->riderPitch = 1; }},
        {"braking begins", "braking at exactly 0.1; a foot going down at -0.75, left side", 0, 0,
         [](BikeTelemetry* t) {
             t->frontBrakeInput = 0.1f;
             t->rearBrakeInput = 0.1f;
             t->stopRatio = -0.75f;
             t->footSide = -0.6f;
         }},
        {"hardest braking", "hardest braking: brake light, brake hand; blur step 2; wear 0.6; dirt above 0.7", 1, 0,
         [](BikeTelemetry* t) {
             for (int k = 0; k < 3; k++)
                 t->wheels[1].tyreWear[k] = 0.6f;
             t->wheels[1].tyrePickups[3] = 0.71f;
         }},
        {"deepest lean", "lean beyond the limit; look left", 0, 0,
         [](BikeTelemetry* t) {
             t->headTurnSide = 1;
             t->headTurnState = 1;
             t->headTurnValue = 0.4f;
         }},
        {"most grass", "grass on the tread", 0, 0, nullptr},
        {"lap's end", "worn tyres at the lap's end; no foot down: the right leg dangles", 0, 0,
         [](BikeTelemetry* t) {
             t->dabSide = 1;
             t->dabAmount = 0.5f;
             t->dabFading = 1;
             t->dabBlend = 0.5f;
         }},
        {"hardest braking", "rain on a fallen rider, fall to the left", 2, 0,
         [](BikeTelemetry* t) {
             t->riderFallen = 1;
             t->gestureKind = 9;
             t->gesturePhase = 0.25f;
         }},
        {"deepest lean", "a rider not drawn in the rain", 2, 2, nullptr},
    };
    const std::map<std::string, BikeTelemetry> ride = ReadRide();
    ASSERT_EQ(ride.size(), 9u) << kRide;
    std::string text;
    for (const Frame& f : frames) {
        BgfxParts parts = FullParts();
        ASSERT_EQ(ride.count(f.moment), 1u) << f.moment;
        BikeTelemetry tel = ride.at(f.moment);
        if (f.set)
            f.set(&tel);
        BikeGfx owner = {};
        StartPoseLog();
        if (f.visibility == 0) {
            RdrPose(&owner, &parts, &tel, f.weather);
        } else {
            RdrPoseRider(&owner, &parts, &tel, f.weather, f.visibility);
        }
        text += std::string("# ") + f.moment + ": " + f.name + "\n";
        for (const std::string& line : gLog)
            text += line + "\n";
    }
    FakeEngineStop();

    const char* rewrite = std::getenv("MORVALE_UPDATE_GOLDEN");
    if (rewrite != nullptr && std::string(rewrite) == "1") {
        std::ofstream(kGolden, std::ios::binary) << text;
        GTEST_SKIP() << "golden log rewritten: " << kGolden;
    }
    std::ifstream in(kGolden, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

} // namespace
