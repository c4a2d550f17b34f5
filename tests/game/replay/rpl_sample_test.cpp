// Rider samples against the fake engine with the real recorder behind it:
// the schemas' shape, telemetry records recorded into a replay and decoded
// at the playback clock (within each field's step), the fields a marker
// leaves out, the snap of a new id, and a row without a sample.
#include "game/replay/rpl_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/core/state_codec.h"
#include "game/replay/rpl_stream.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/replay/rpl_test_support.h"

namespace {

// The position range handed to RplDefine and RplBuildSampleSchema. The spans differ on each axis
// (1100, 100 and 1700), and the round trip test puts poses exactly on both corners, so the ends of
// the range are covered as well as the middle.
constexpr float kMin[3] = {-500.0f, -20.0f, -800.0f};
constexpr float kMax[3] = {600.0f, 80.0f, 900.0f};

// What the geometry was asked for, and the tyre offsets it "computed".
BikePoseInput gGeometryInput;
// Global because the handler is a plain function. SetUp returns it to 0, so each test counts only
// its own calls.
int gGeometryCalls = 0;
// Non-zero on each axis, so a decoder that ignored what the geometry left in tyreVector would miss
// the expected contact points.
constexpr float kTyre[3] = {0.01f, -0.31f, 0.02f};

// Stands in for EC_BIKE_STANDALONE_GEOMETRY: slot 1 is the telemetry to complete, slot 2 the
// input. It keeps a copy of the input for later checks and writes only the tyre vectors, so every
// other decoded value has to come from the replay code itself.
int Geometry(const FakeCall* c)
{
    ++gGeometryCalls;
    std::memcpy(&gGeometryInput, c->slots[2].p, sizeof gGeometryInput);
    auto* t = static_cast<BikeTelemetry*>(const_cast<void*>(c->slots[1].p));
    for (BikeTelemetryWheel& w : t->wheels)
        std::memcpy(w.tyreVector, kTyre, sizeof kTyre);
    return 0;
}

// One row of a test table, expanded by Telemetry. The angles are degrees in the order
// Mat4FromEuler takes them, the turns are each wheel's rotation about its mount's x axis, second
// fills riderPose and sets riderFallen, and id goes into the low bits of placeSequence.
struct Pose {
    float at[3];
    float angles[3];
    float frontTurn, rearTurn;
    bool second;
    int id;
};

// Builds a full bike state from a few numbers. Whatever is not set here stays zero, speed among
// them, so a decoded speed must have been worked out from the velocity.
BikeTelemetry Telemetry(const Pose& p)
{
    BikeTelemetry t{};
    t.free = 1;
    Mat4 chassis;
    Mat4FromEuler(&chassis, p.angles[0], p.angles[1], p.angles[2]);
    // Elements 3, 7 and 11 are the translation column of the row-major matrix; the tests read
    // positions back as 3 + 4 * k.
    chassis.m[3] = p.at[0];
    chassis.m[7] = p.at[1];
    chassis.m[11] = p.at[2];
    std::memcpy(t.chassisPose, chassis.m, sizeof chassis.m);
    t.velocity[0] = 30.0f;
    t.velocity[1] = -1.5f;
    t.velocity[2] = 52.0f;
    t.steerRatio = -0.37f;
    t.frontTravelRatio = 0.412f;
    t.rearTravelRatio = 0.9f;
    const float turns[2] = {p.frontTurn, p.rearTurn};
    float* mounts[2] = {t.frontSuspensionPose, t.swingarmPose};
    // Index 0 is the front and 1 the rear. Each wheel is its mount turned about x and nothing
    // else, so the turn can be recovered from the two poses as a single angle.
    for (int i = 0; i < 2; ++i) {
        Mat4 mount, wheel;
        Mat4Copy(&mount, &chassis);
        Mat4AddTranslation(&mount, 0.0f, 0.2f, i ? -0.7f : 0.7f);
        Mat4Copy(&wheel, &mount);
        Mat4RotateX(&wheel, turns[i]);
        std::memcpy(mounts[i], mount.m, sizeof mount.m);
        std::memcpy(t.wheels[i].pose, wheel.m, sizeof wheel.m);
        t.wheels[i].spin = i ? 211.0f : -42.0f;
        t.wheels[i].inContact = 1;
        std::memcpy(t.wheels[i].tyreVector, kTyre, sizeof kTyre);
        // Contact points are the fake geometry's tyre vector plus a fixed offset. They survive the
        // round trip only if the offset is what gets recorded and decoding adds it to the vector
        // the geometry wrote: on x, 0.01 + 0.05 = 0.06.
        t.wheels[i].contactPoint[0] = kTyre[0] + 0.05f;
        t.wheels[i].contactPoint[1] = kTyre[1] - 0.1f;
        t.wheels[i].contactPoint[2] = kTyre[2] - 0.03f;
        t.wheels[i].surfaceMaterial = 7;
        t.wheels[i].longitudinalRatio = 3.3f;
        t.wheels[i].tyrePickups[0] = 0.44f;
        t.wheels[i].tyreWear[2] = 0.7f;
    }
    t.engineSpeed = 201.0f;
    t.engineStopped = 1;
    t.gear = 4;
    t.gearEngageEvent = -1;
    t.throttleInput = 0.63f;
    t.contactLineLean = 41.0f;
    t.gestureKind = 11;
    t.gesturePhase = 0.5f;
    t.lookSide = -1;
    t.lookBlend = 0.25f;
    t.slideFlag = 1;
    // Id 1 gives 0x1201 and id 2 gives 0x1202, so two poses with different ids differ here in
    // their low bits only.
    t.placeSequence = 0x1200 | p.id;
    // Without this the second pose stays all zero and riderFallen stays 0, which is the marker
    // value that leaves the pose out of the sample.
    if (p.second) {
        t.riderFallen = 1;
        Mat4 second;
        Mat4FromEuler(&second, 10.0f, -100.0f, 3.0f);
        // Placed on the upper x and lower y limits, so the second pose is tried at the edge of the
        // range too.
        second.m[3] = kMax[0];
        second.m[7] = kMin[1];
        second.m[11] = 12.3456f;
        std::memcpy(t.riderPose, second.m, sizeof second.m);
    }
    return t;
}

// Compares all 16 elements with one tolerance, so rotation and translation are held to the same
// absolute error.
void ExpectMatrixNear(const float* a, const float* b, float tol, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << what << " element " << i;
}

// Adds the geometry handler and a defined replay to the stream fixture. The base SetUp has to run
// first, since the handler and the definition build on what it prepares.
class RplSampleTest : public RplStreamFixture {
protected:
    void SetUp() override
    {
        RplStreamFixture::SetUp();
        gGeometryCalls = 0;
        FakeEngineSetHandler(EC_BIKE_STANDALONE_GEOMETRY, Geometry);
        ASSERT_EQ(RplDefine(4000000, kMin, kMax, "parkway", "", 1, 2, 0, 0, 0, 0, "", 0.5f), 0);
    }
};

} // namespace

// Both schemas come out of the one table with the sizes the files expect;
// the trainer's is the replay's with its rows left out.
TEST(RplSampleSchema, ReplayAndTrainerFormsHaveTheirSizes)
{
    const struct {
        int form, fields, params, bytes;
    } cases[] = {{RPL_SAMPLE_REPLAY, 97, 318, 436}, {RPL_SAMPLE_TRAINER, 55, 187, 264}};
    for (const auto& c : cases) {
        int words[RPL_SAMPLE_FIELDS], count = 0;
        float params[RPL_SAMPLE_PARAMS];
        ASSERT_EQ(RplBuildSampleSchema(c.form, &count, words, params, kMin, kMax), 0);
        EXPECT_EQ(count, c.fields);
        static StateSchema schema;
        int packed = 0, unpacked = 0;
        EXPECT_EQ(SchBuild(&schema, &packed, &unpacked, words, params, count), 0) << c.form;
        EXPECT_EQ(unpacked, c.bytes);
        EXPECT_EQ(params[1], kMin[0]);
        EXPECT_EQ(params[6], kMax[2]);
    }
    int replay[RPL_SAMPLE_FIELDS], trainer[RPL_SAMPLE_FIELDS], n = 0;
    float p1[RPL_SAMPLE_PARAMS], p2[RPL_SAMPLE_PARAMS];
    RplBuildSampleSchema(RPL_SAMPLE_REPLAY, &n, replay, p1, kMin, kMax);
    RplBuildSampleSchema(RPL_SAMPLE_TRAINER, &n, trainer, p2, kMin, kMax);
    // Pairs of trainer index and replay index, taken at both ends of each run the two forms share.
    // The gaps between runs are replay fields 7 to 11, 17 to 52 and 91: 5 + 36 + 1 = 42 fields,
    // which is 97 - 55. Adding or moving a field in the table shifts these numbers.
    const int fromReplay[][2] = {{0, 0}, {6, 6}, {7, 12}, {11, 16}, {12, 53}, {49, 90}, {50, 92}, {54, 96}};
    for (const auto& m : fromReplay)
        EXPECT_EQ(trainer[m[0]], replay[m[1]]) << m[0];
    // A schema word holds the field type in its low half and the flags from bit 16 up.
    EXPECT_EQ(replay[57], SCH_FLOAT | (SCHF_PERIODIC | SCHF_MARKER) << 16);
    EXPECT_EQ(replay[92], SCH_INT | SCHF_MARKER << 16);
}

// Random bike states, the second pose in use or not, wheels turned against
// their mounts and poses at the vertical, packed and quantised in both forms:
// the bytes are what replay and trainer files store, so they are pinned.
TEST(RplSampleSchema, PackedSamplesArePinned)
{
    // The seed fixes the sequence, and every draw moves those after it along. Adding, removing or
    // reordering a pick or uniform call changes the samples, and with them both hashes.
    std::mt19937 rng(93);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Writes a random pose to 16 floats. The pitch is either exactly 90 degrees up or down, or
    // kept within 89 so it stays off the vertical, and positions reach 5 units beyond the range on
    // each side, so values outside it are packed as well.
    auto pose = [&](float* at, bool vertical) {
        Mat4 m;
        const float pitch = vertical ? (pick(0, 1) ? 90.0f : -90.0f) : uniform(-89.0f, 89.0f);
        Mat4FromEuler(&m, pitch, uniform(-180.0f, 180.0f), uniform(-180.0f, 180.0f));
        for (int a = 0; a < 3; ++a)
            m.m[3 + 4 * a] = uniform(kMin[a] - 5.0f, kMax[a] + 5.0f);
        std::memcpy(at, m.m, sizeof m.m);
    };
    // Indices of 4-byte words within BikeTelemetry that get small integers instead of floats. They
    // follow the structure's layout, so moving a member means updating them.
    static const int kIntWords[] = {238, 265, 266, 268, 295, 297, 299, 301, 303, 305, 307, 309, 311,
                                    313, 315, 317, 319, 321, 324, 329, 331, 82,  92,  132, 142};
    // Schemas, size limits and hashes are all indexed by the form, which therefore has to be 0 or
    // 1.
    StateSchema* schemas = new StateSchema[2];
    int most[2] = {};
    for (int form : {RPL_SAMPLE_REPLAY, RPL_SAMPLE_TRAINER}) {
        int words[RPL_SAMPLE_FIELDS], count = 0, unpacked = 0;
        float params[RPL_SAMPLE_PARAMS];
        RplBuildSampleSchema(form, &count, words, params, kMin, kMax);
        ASSERT_EQ(SchBuild(&schemas[form], &most[form], &unpacked, words, params, count), 0);
    }
    // The 32-bit FNV-1a starting value. Each form keeps one running hash over all 400 samples, so
    // a single changed byte anywhere shows in the result.
    uint32_t hash[2] = {2166136261u, 2166136261u};
    for (int k = 0; k < 400; ++k) {
        BikeTelemetry t;
        uint32_t* w = reinterpret_cast<uint32_t*>(&t);
        for (int i = 0; i < 472; ++i) {
            // A third of the values rest at 0 or 1, where the markers stand.
            const int kind = pick(0, 5);
            // Kinds 2 to 4 stay within 1.3 of zero, just past the unit range, and kind 5 stretches
            // that to 195. Kinds 0 and 1 make no second draw.
            const float v = kind == 0 ? 0.0f : kind == 1 ? 1.0f : uniform(-1.3f, 1.3f) * (kind == 5 ? 150.0f : 1.0f);
            std::memcpy(&w[i], &v, 4);
        }
        // Runs after the float fill and before the poses, because each step overwrites part of
        // what the one before it wrote.
        for (int word : kIntWords)
            w[word] = static_cast<uint32_t>(pick(-1, 16));
        t.riderFallen = pick(-1, 2);
        pose(t.chassisPose, k % 10 == 3);
        pose(t.riderPose, k % 10 == 4);
        float* mounts[2] = {t.frontSuspensionPose, t.swingarmPose};
        for (int i = 0; i < 2; ++i) {
            pose(mounts[i], k % 10 == 5 + i);
            Mat4 wheel;
            std::memcpy(wheel.m, mounts[i], sizeof wheel.m);
            Mat4RotateX(&wheel, uniform(-400.0f, 400.0f));
            // Every seventh state also turns the wheel about y, by 90 degrees or by up to 3, so
            // the wheel is no longer a plain x rotation of its mount.
            if (k % 7 == 0)
                Mat4RotateY(&wheel, k % 14 == 0 ? 90.0f : uniform(-3.0f, 3.0f));
            std::memcpy(t.wheels[i].pose, wheel.m, sizeof wheel.m);
        }
        for (float& v : t.velocity)
            v = k % 9 == 0 ? 0.0f : uniform(-80.0f, 80.0f);
        for (int form : {RPL_SAMPLE_REPLAY, RPL_SAMPLE_TRAINER}) {
            uint8_t sample[RPL_SAMPLE_BYTES], packed[2048];
            ASSERT_EQ(RplPackSample(form, sample, &t), 0);
            // Cleared for each sample, so any bit the encoder leaves unwritten within size is
            // hashed as 0 and not as stack contents.
            std::memset(packed, 0, sizeof packed);
            int size = 0;
            SchEncode(&schemas[form], &size, packed, sample);
            ASSERT_LE(size, most[form]);
            for (int i = 0; i < size; ++i)
                hash[form] = (hash[form] ^ packed[i]) * 16777619u;
        }
    }
    delete[] schemas;
    // A mismatch means the stored bytes of that form have changed, which matters to files already
    // written.
    EXPECT_EQ(hash[RPL_SAMPLE_REPLAY], 200341166u);
    EXPECT_EQ(hash[RPL_SAMPLE_TRAINER], 688650714u);
}

// A table of bike states recorded and decoded at their frame: every carried
// value within its step, the geometry fed with the pose and wheel angles,
// the wheel offsets added to what the geometry left.
TEST_F(RplSampleTest, TelemetryRoundTripsWithinEachFieldStep)
{
    const Pose cases[] = {
        {{kMin[0], kMin[1], kMin[2]}, {0, 0, 0}, 0, 0, false, 1},
        {{kMax[0], kMax[1], kMax[2]}, {20, 170, -35}, 45.5f, -120.0f, true, 2},
        {{12.3456f, 3.21f, -77.7f}, {-10, -60, 48}, 179.0f, 3.0f, false, 3},
        {{-250.0f, 40.0f, 899.0f}, {5, 90, 0}, -90.0f, 60.0f, true, 4},
    };
    int row = -1;
    ASSERT_EQ(RplAddRider(&row, "A", "bike", "", "", "", "", "", "", 7), 0);
    // Playback at a clock shows the frame one frame clock before it.
    int clock = 30;
    // Each pass records one frame and then seeks to the clock that shows it, so the four rows are
    // played at 30, 60, 90 and 120.
    for (const Pose& p : cases) {
        const BikeTelemetry in = Telemetry(p);
        ASSERT_EQ(RplEncodeRider(row, 0, &in), 0);
        ASSERT_EQ(RplFlushRiders(), 0);
        ASSERT_EQ(RplSeek(clock), 0);
        clock += 30;
        BikeTelemetry out;
        static const BikeSetup setup{};
        ASSERT_EQ(RplDecodeRider(row, &out, 5, &setup), 0);
        EXPECT_EQ(out.free, 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out.chassisPose[3 + 4 * k], in.chassisPose[3 + 4 * k], 0.001f) << p.id;
            EXPECT_NEAR(out.velocity[k], in.velocity[k], 0.12f) << p.id;
        }
        // The expected length is the square root of 900 + 2.25 + 2704, about 60.05.
        EXPECT_NEAR(out.speed, std::sqrt(30.0f * 30.0f + 1.5f * 1.5f + 52.0f * 52.0f), 0.11f);
        ExpectMatrixNear(out.chassisPose, in.chassisPose, 0.004f, "pose");
        ExpectMatrixNear(gGeometryInput.pose, in.chassisPose, 0.004f, "geometry pose");
        EXPECT_NEAR(gGeometryInput.steerRatio, -0.37f, 0.01f);
        EXPECT_NEAR(gGeometryInput.frontTravelRatio, 0.412f, 0.004f);
        EXPECT_NEAR(gGeometryInput.rearTravelRatio, 0.9f, 0.004f);
        // Angles are compared modulo a full turn: 240 against -120 differs by 360, and the
        // remainder is 0.
        EXPECT_NEAR(std::remainder(gGeometryInput.frontWheelAngle - p.frontTurn, 360.0f), 0.0f, 0.1f) << p.id;
        EXPECT_NEAR(std::remainder(gGeometryInput.rearWheelAngle - p.rearTurn, 360.0f), 0.0f, 0.1f) << p.id;
        EXPECT_NEAR(out.wheels[0].spin, -42.0f, 1.0f);
        EXPECT_NEAR(out.wheels[1].spin, 211.0f, 1.0f);
        for (int w = 0; w < 2; ++w) {
            EXPECT_EQ(out.wheels[w].inContact, 1);
            EXPECT_EQ(out.wheels[w].surfaceMaterial, 7);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out.wheels[w].contactPoint[k], in.wheels[w].contactPoint[k], 0.001f) << w << k;
            EXPECT_NEAR(out.wheels[w].longitudinalRatio, 3.3f, 0.1f);
            EXPECT_NEAR(out.wheels[w].tyrePickups[0], 0.44f, 0.04f);
            EXPECT_NEAR(out.wheels[w].tyreWear[2], 0.7f, 0.07f);
        }
        EXPECT_NEAR(out.engineSpeed, 201.0f, 0.75f);
        EXPECT_EQ(out.engineStopped, 1);
        EXPECT_EQ(out.gear, 4);
        EXPECT_EQ(out.gearEngageEvent, -1);
        EXPECT_NEAR(out.throttleInput, 0.63f, 0.01f);
        EXPECT_NEAR(out.contactLineLean, 41.0f, 1.0f);
        EXPECT_EQ(out.gestureKind, 11);
        EXPECT_NEAR(out.gesturePhase, 0.5f, 0.01f);
        EXPECT_EQ(out.lookSide, -1);
        EXPECT_NEAR(out.lookBlend, 0.25f, 0.01f);
        EXPECT_EQ(out.slideFlag, 1);
        const float* second = out.riderPose;
        if (p.second) {
            EXPECT_EQ(out.riderFallen, 1);
            ExpectMatrixNear(second, in.riderPose, 0.004f, "second pose");
        } else {
            // Left out behind the marker: nothing of it comes back.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(second[i], 0.0f) << i;
        }
    }
    EXPECT_EQ(gGeometryCalls, 4);
}

// A new id between two frames: playback holds the old state up to the
// midpoint and jumps to the new one after it; an unchanged id blends.
TEST_F(RplSampleTest, IdChangeSnapsAtTheMidpoint)
{
    int row = -1;
    ASSERT_EQ(RplAddRider(&row, "A", "bike", "", "", "", "", "", "", 7), 0);
    const Pose at0{{0, 0, 0}, {0, 0, 0}, 0, 0, false, 1};
    const Pose at30{{10, 0, 0}, {0, 0, 0}, 0, 0, false, 1};
    const Pose at60{{100, 0, 0}, {0, 0, 0}, 0, 0, false, 2};
    // The frames land on clocks 0, 30, 60 and 90. Only the step from 30 to 60 changes the id.
    for (const Pose* p : {&at0, &at30, &at60, &at60}) {
        const BikeTelemetry t = Telemetry(*p);
        ASSERT_EQ(RplEncodeRider(row, 0, &t), 0);
        ASSERT_EQ(RplFlushRiders(), 0);
    }
    const struct {
        int clock;
        // Playback runs 30 behind the clock. Clock 45 shows time 15, halfway from 0 to 10, so x is
        // 5. Clock 70 shows time 40, where blending would give 40 but the old 10 is held. The
        // midpoint is time 45, so clock 74 still gives 10 and clock 76 gives 100.
        float x;
    } cases[] = {{45, 5.0f}, {70, 10.0f}, {74, 10.0f}, {76, 100.0f}, {85, 100.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(RplSeek(c.clock), 0);
        BikeTelemetry out;
        RplDecodeRider(row, &out, 5, nullptr);
        EXPECT_NEAR(out.chassisPose[3], c.x, 0.002f) << c.clock;
    }
}

// A row without a sample where playback stands decodes to all zeros, field
// 0 included, and a skipped encode records nothing.
TEST_F(RplSampleTest, RowWithoutSampleDecodesToZeros)
{
    int a = -1, b = -1;
    ASSERT_EQ(RplAddRider(&a, "A", "bike", "", "", "", "", "", "", 7), 0);
    ASSERT_EQ(RplAddRider(&b, "B", "bike", "", "", "", "", "", "", 8), 0);
    const BikeTelemetry t = Telemetry({{1, 2, 3}, {0, 0, 0}, 0, 0, true, 1});
    ASSERT_EQ(RplEncodeRider(a, 0, &t), 0);
    // The 1 marks this encode as skipped: row b exists in the replay, but the flushed frame holds
    // a sample for row a only.
    ASSERT_EQ(RplEncodeRider(b, 1, &t), 0);
    ASSERT_EQ(RplFlushRiders(), 0);
    ASSERT_EQ(RplSeek(30), 0);
    static const BikeTelemetry zero{};
    BikeTelemetry out;
    // Filled with a non-zero pattern first, so the comparison passes only if decoding clears the
    // whole structure, padding included.
    std::memset(&out, 0x5a, sizeof out);
    RplDecodeRider(b, &out, 5, nullptr);
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
    // With no sample there is no pose to work from, so decoding must finish without asking for the
    // geometry.
    EXPECT_EQ(gGeometryCalls, 0);
    EXPECT_EQ(RplRiderEnded(b, 0), 1); // never put
    EXPECT_EQ(RplRiderEnded(a, 0), 0);
}
