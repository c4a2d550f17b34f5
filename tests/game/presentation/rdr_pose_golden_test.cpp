// The pose's whole call log for frames at its thresholds (spin and blur,
// wear steps, dirt layers, the foot going down and up and the dangling
// leg, fore-aft half and half, lean beyond the limit, brakes at exactly
// 0.1, rain on a fallen rider, a rider not drawn) against a log reviewed
// once and kept in tests/. MORVALE_UPDATE_GOLDEN=1 writes the log anew on
// purpose (look at the difference before committing it); CI never sets it.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/presentation/rdr_visual.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/pose_fixture.h"

namespace {

using namespace posefix;

constexpr char kGolden[] = MORVALE_SOURCE_DIR "/tests/game/presentation/golden/pose_frames.log";

struct Frame {
    const char* name;
    int weather;
    int visibility;
    std::function<void(BikeTelemetry*)> set;
};

TEST(RdrPoseGolden, FramesAtTheThresholdsPoseAsReviewed)
{
    gGlobalSettings.debugLinks = 0;
    gGlobalSettings.debugPhysics = 0;
    const Frame frames[] = {
        {"rim below 10 rad/s, blur at 10; wear 0.015 and 0.3; dirt 0.1 and 0.7", 0, 0,
         [](BikeTelemetry* t) {
             t->wheels[0].spin = 9.99f;
             t->wheels[1].spin = 10;
             for (int k = 0; k < 3; k++) {
                 t->wheels[0].tyreWear[k] = 0.015f;
                 t->wheels[1].tyreWear[k] = 0.3f;
             }
             t->wheels[0].tyrePickups[1] = 0.1f;
             t->wheels[0].tyrePickups[2] = 0.7f;
         }},
        {"blur steps at 20 and 65; wear 0.6; dirt above 0.7", 1, 0,
         [](BikeTelemetry* t) {
             t->wheels[0].spin = 20;
             t->wheels[1].spin = -65;
             for (int k = 0; k < 3; k++)
                 t->wheels[1].tyreWear[k] = 0.6f;
             t->wheels[1].tyrePickups[3] = 0.71f;
         }},
        {"a foot going down at -0.75, left side; braking at exactly 0.1", 0, 0,
         [](BikeTelemetry* t) {
             t->stopRatio = -0.75f;
             t->footSide = -0.6f;
             t->frontBrakeInput = 0.1f;
             t->rearBrakeInput = 0.1f;
         }},
        {"a foot lifting at 0.75, right side; braking above 0.1", 0, 0,
         [](BikeTelemetry* t) {
             t->stopRatio = 0.75f;
             t->footSide = 0.6f;
             t->frontBrakeInput = 0.11f;
         }},
        {"no foot down: the right leg dangles", 0, 0,
         [](BikeTelemetry* t) {
             t->stopRatio = 1;
             t->dabSide = 1;
             t->dabAmount = 0.5f;
             t->dabFading = 1;
             t->dabBlend = 0.5f;
         }},
        {"fore-aft 1: leaning and accelerating half and half; standing 0.3", 0, 0,
         [](BikeTelemetry* t) {
             t->riderPitch = 1;
             t->riderLean = -0.5f;
             t->standRatio = 0.3f;
         }},
        {"lean beyond the limit; look left; clutch hand reaching over", 0, 0,
         [](BikeTelemetry* t) {
             t->contactLineLean = -70;
             t->headTurnSide = 1;
             t->headTurnState = 1;
             t->headTurnValue = 0.4f;
             t->clutchHand = 1;
             t->clutchHandState = 1;
             t->clutchHandPhase = 0.3f;
             t->clutchHandInput = 0.8f;
         }},
        {"rain on a fallen rider, fall to the left", 2, 0,
         [](BikeTelemetry* t) {
             t->riderFallen = 1;
             t->gestureKind = 9;
             t->gesturePhase = 0.25f;
         }},
        {"a rider not drawn in the rain", 2, 2, [](BikeTelemetry*) {}},
    };
    std::string text;
    for (const Frame& f : frames) {
        BgfxParts parts = FullParts();
        BikeTelemetry tel = UprightTelemetry();
        f.set(&tel);
        BikeGfx owner = {};
        StartPoseLog();
        if (f.visibility == 0) {
            RdrPose(&owner, &parts, &tel, f.weather);
        } else {
            RdrPoseRider(&owner, &parts, &tel, f.weather, f.visibility);
        }
        text += std::string("# ") + f.name + "\n";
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
