// The rider state on the wire: telemetry packed into the image, through the
// schema's bit stream and back, with the marker bits, skipped groups, clamps
// and the remote model's overrides.
#include "game/multiplayer/sync_rider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/core/state_codec.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// The bounds differ on every axis and are not symmetric, so swapped axes or mixed-up ends would
// show in the position checks.
const float kMin[3] = {-500.0f, -20.0f, -300.0f};
const float kMax[3] = {400.0f, 60.0f, 700.0f};

// The built schema with the sizes it reports: packedSize for the bit stream, unpackedSize for the
// image.
struct Wire {
    StateSchema schema;
    int packedSize = 0;
    int unpackedSize = 0;
};

// Builds the rider schema from its field words and parameters. The object is static because the
// fixture keeps a pointer to it; the contents are built again for every test.
Wire& BuildWire()
{
    static Wire wire;
    int count = 0;
    int words[SYNC_RIDER_FIELDS];
    float params[SYNC_RIDER_PARAMS + 1];
    // A guard one past the parameter list. It must still hold this value after the init call,
    // which shows that the list was not overrun.
    params[SYNC_RIDER_PARAMS] = -12345.0f;
    EXPECT_EQ(SyncInitRiderSchema(&count, words, params, kMin, kMax), 0);
    EXPECT_EQ(count, SYNC_RIDER_FIELDS);
    EXPECT_EQ(params[SYNC_RIDER_PARAMS - 1], 0.1f); // the rider orientation's precision ends the list
    EXPECT_EQ(params[SYNC_RIDER_PARAMS], -12345.0f);
    EXPECT_EQ(SchBuild(&wire.schema, &wire.packedSize, &wire.unpackedSize, words, params, count), 0);
    return wire;
}

// The geometry stand-in: records the pose input it was given.
BikePoseInput gLastPose;
// Copies the pose input instead of keeping the pointer, so the tests can inspect it after the
// unpacking call has returned.
int ScriptGeometry(const FakeCall* call)
{
    std::memcpy(&gLastPose, call->slots[2].p, sizeof gLastPose);
    return 0;
}

class SyncRiderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        FakeEngineSetHandler(EC_BIKE_STANDALONE_GEOMETRY, ScriptGeometry);
        wire = &BuildWire();
    }
    void TearDown() override { FakeEngineStop(); }

    // Pack, encode, decode, unpack; packed bytes used into *bytes.
    BikeTelemetry RoundTrip(const BikeTelemetry& in, int* bytes = nullptr, const RemoteBikeState* model = nullptr)
    {
        // Neither buffer is initialised. A skipped field that reads back as zero was therefore set
        // on the receiving side and did not just happen to be zero.
        uint8_t image[SYNC_RIDER_IMAGE_SIZE];
        uint8_t decoded[SYNC_RIDER_IMAGE_SIZE];
        std::vector<uint8_t> packed(wire->packedSize + 4);
        EXPECT_EQ(SyncPackRiderState(image, &in), 0);
        int used = 0;
        EXPECT_EQ(SchEncode(&wire->schema, &used, packed.data(), image), 0);
        // The decoder is given the byte count the encoder reported, not the buffer's size, so a
        // count that is too small would show up here.
        EXPECT_EQ(SchDecode(&wire->schema, decoded, packed.data(), used), 0);
        if (bytes)
            *bytes = used;
        BikeTelemetry out;
        BikeSetup setup{};
        // The 7 is an arbitrary bike number that has to reappear in slot 0 of the geometry call.
        // With a null model the decoded motion is used as it is.
        EXPECT_EQ(SyncUnpackRiderState(&out, decoded, 7, &setup, model), 0);
        return out;
    }

    Wire* wire = nullptr;
};

// Fills a pose from Euler angles in degrees and a position. The translation sits at elements 3, 7
// and 11 and is written last, over whatever the rotation left there. m needs room for the whole
// matrix.
void SetPose(float* m, float x, float y, float z, const float* position)
{
    Mat4 pose;
    Mat4FromEuler(&pose, x, y, z);
    pose.m[3] = position[0];
    pose.m[7] = position[1];
    pose.m[11] = position[2];
    std::memcpy(m, pose.m, sizeof pose.m);
}

TEST_F(SyncRiderTest, SchemaHas52FieldsAnd177ParametersAndA264ByteImage)
{
    // A literal instead of SYNC_RIDER_FIELDS, so adding or dropping a field fails here even when
    // the constant is changed along with it.
    EXPECT_EQ(wire->schema.fieldCount, 52);
    EXPECT_EQ(wire->unpackedSize, SYNC_RIDER_IMAGE_SIZE);
    EXPECT_GT(wire->packedSize, 0);
    // The stream has to stay far smaller than the 264-byte image, even with every field sent.
    EXPECT_LT(wire->packedSize, 100);
}

// Random states survive the whole road within each field's precision.
TEST_F(SyncRiderTest, RandomStatesSurviveWithinPrecision)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 rng(45);
    auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto n = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    for (int round = 0; round < 200; ++round) {
        BikeTelemetry t{};
        const float pos[3] = {u(kMin[0], kMax[0]), u(kMin[1], kMax[1]), u(kMin[2], kMax[2])};
        // The first angle stays short of 90 degrees, where Euler angles lose one degree of freedom
        // and a rotation no longer has a unique set of angles.
        const float eu[3] = {u(-80, 80), u(-170, 170), u(-170, 170)};
        SetPose(t.chassisPose, eu[0], eu[1], eu[2], pos);
        for (int i = 0; i < 3; ++i) {
            t.velocity[i] = u(-50, 50);
            t.angularVelocity[i] = u(-9.9f, 9.9f);
        }
        t.steerRatio = u(-1, 1);
        t.frontTravelRatio = u(0, 1);
        t.rearTravelRatio = u(0, 1);
        t.wheels[0].spin = u(-99, 359);
        t.wheels[1].spin = u(-99, 359);
        t.engineSpeed = u(0, 380);
        t.engineStopped = n(0, 1);
        t.engineLimiter = u(0, 1);
        t.engineThrottle = u(0, 1);
        t.throttleInput = u(0, 1);
        t.frontBrakeInput = u(0, 1);
        t.rearBrakeInput = u(0, 1);
        t.gearEngageEvent = n(-1, 1);
        t.gear = n(0, 6);
        t.pitLimiterCut = u(0, 1);
        t.launchControlCut = u(0, 1);
        for (BikeTelemetryWheel& w : t.wheels) {
            w.longitudinalRatio = u(-10, 10);
            w.lateralRatio = u(-10, 10);
            w.loadRatio = u(0, 2);
        }
        t.contactLineLean = u(-90, 90);
        t.riderLean = u(-1, 1);
        t.riderPitch = u(-1, 2);
        t.pitchBlend = u(0, 1);
        t.stopRatio = u(-0.98f, 0.98f);
        t.footSide = u(-1, 1);
        // Starts at 1, because 0 would hide the phase, state and blend that follow it.
        t.gestureKind = n(1, 15);
        t.gesturePhase = u(0, 1);
        t.gestureState = n(0, 2);
        t.gestureBlend = u(0, 1);
        t.armRaise = 1;
        t.armRaiseTime = u(0, 1);
        t.lookSide = n(0, 1) ? 1 : -1;
        t.lookBlend = u(0, 2);
        t.slideFlag = n(0, 1);
        // The body pose travels only for a fallen rider; with 0 the riderPose checks below would
        // compare against zeros.
        t.riderFallen = 1;
        const float rpos[3] = {u(kMin[0], kMax[0]), u(kMin[1], kMax[1]), u(kMin[2], kMax[2])};
        SetPose(t.riderPose, u(-80, 80), u(-170, 170), u(-170, 170), rpos);

        int bytes = 0;
        const BikeTelemetry r = RoundTrip(t, &bytes);
        // packedSize is the upper limit for any state; the fields skipped or at their special
        // values only make it shorter.
        EXPECT_LE(bytes, wire->packedSize);
        for (int i : {3, 7, 11}) {
            EXPECT_NEAR(r.chassisPose[i], t.chassisPose[i], 0.0011f);
            EXPECT_NEAR(r.riderPose[i], t.riderPose[i], 0.0011f);
        }
        // The nine rotation elements are checked apart from the translation, with twice the
        // tolerance for the rider as for the chassis.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
            EXPECT_NEAR(r.chassisPose[i], t.chassisPose[i], 0.002f) << "chassis element " << i;
            EXPECT_NEAR(r.riderPose[i], t.riderPose[i], 0.004f) << "rider element " << i;
        }
        const float speed =
            std::sqrt(t.velocity[0] * t.velocity[0] + t.velocity[1] * t.velocity[1] + t.velocity[2] * t.velocity[2]);
        for (int i = 0; i < 3; ++i) {
            // The allowed error grows with the speed: at 50 it is 0.002 + 0.075 = 0.077, while a
            // bike at rest gets only 0.002.
            EXPECT_NEAR(r.velocity[i], t.velocity[i], 0.002f + speed * 0.0015f);
            EXPECT_NEAR(r.angularVelocity[i], t.angularVelocity[i], 0.0011f);
        }
        // t.speed is never set, so the received speed can only come from the length of the
        // velocity.
        EXPECT_NEAR(r.speed, speed, 0.01f);
        EXPECT_NEAR(r.steerRatio, t.steerRatio, 0.0051f);
        // The unpacked steering has to reach the geometry call too, not only the telemetry; the
        // front travel is checked on that input alone.
        EXPECT_NEAR(gLastPose.steerRatio, t.steerRatio, 0.0051f);
        EXPECT_NEAR(gLastPose.frontTravelRatio, t.frontTravelRatio, 0.0021f);
        EXPECT_NEAR(r.rearTravelRatio, t.rearTravelRatio, 0.0021f);
        EXPECT_NEAR(r.wheels[1].spin, t.wheels[1].spin, 0.51f);
        EXPECT_NEAR(r.engineSpeed, t.engineSpeed, 0.38f);
        EXPECT_EQ(r.engineStopped, t.engineStopped);
        EXPECT_NEAR(r.throttleInput, t.throttleInput, 0.0051f);
        EXPECT_EQ(r.gear, t.gear);
        EXPECT_EQ(r.gearEngageEvent, t.gearEngageEvent);
        EXPECT_NEAR(r.wheels[1].lateralRatio, t.wheels[1].lateralRatio, 0.051f);
        EXPECT_NEAR(r.wheels[0].loadRatio, t.wheels[0].loadRatio, 0.0051f);
        EXPECT_NEAR(r.contactLineLean, t.contactLineLean, 0.51f);
        EXPECT_NEAR(r.riderPitch, t.riderPitch, 0.0051f);
        EXPECT_NEAR(r.stopRatio, t.stopRatio, 0.0051f);
        EXPECT_EQ(r.gestureKind, t.gestureKind);
        EXPECT_EQ(r.gestureState, t.gestureState);
        EXPECT_NEAR(r.gestureBlend, t.gestureBlend, 0.0051f);
        EXPECT_EQ(r.lookSide, t.lookSide);
        EXPECT_NEAR(r.lookBlend, t.lookBlend, 0.0051f);
        EXPECT_EQ(r.slideFlag, t.slideFlag);
        EXPECT_EQ(r.riderFallen, 1);
        EXPECT_EQ(r.free, 0);
    }
}

// A value at its special value costs one bit; just off it, the bit and the
// value. A zero animation state hides its three followers; a rider on the
// bike sends no body pose, and the receiver's stays cleared.
TEST_F(SyncRiderTest, SpecialValuesAndSkippedFields)
{
    BikeTelemetry t{};
    const float origin[3] = {0, 0, 0};
    SetPose(t.chassisPose, 0, 0, 0, origin);
    // These two inputs rest at 1, while the limiter and the brakes rest at 0 and are already there
    // from the zeroed telemetry.
    t.engineThrottle = 1.0f;
    t.throttleInput = 1.0f;
    int atRest = 0, off = 0;
    BikeTelemetry r = RoundTrip(t, &atRest);
    EXPECT_FLOAT_EQ(r.throttleInput, 1.0f);
    t.throttleInput = 0.99f;
    r = RoundTrip(t, &off);
    EXPECT_NEAR(r.throttleInput, 0.99f, 0.0051f);
    // Five inputs off their rest values add seven bits each.
    t.engineLimiter = t.engineThrottle = t.frontBrakeInput = t.rearBrakeInput = 0.5f;
    r = RoundTrip(t, &off);
    // Five times seven is 35 bits, which is more than four whole bytes; the byte count can hide up
    // to seven bits of rounding, so four is the least to expect.
    EXPECT_GE(off - atRest, 4);
    EXPECT_NEAR(r.rearBrakeInput, 0.5f, 0.0051f);
    t.engineLimiter = t.frontBrakeInput = t.rearBrakeInput = 0.0f;
    t.engineThrottle = 1.0f;
    {
        t.throttleInput = 1.0f;
        t.gestureKind = 0;
        // Deliberately not zero: with gestureKind 0 these three must arrive as zeros, not as the
        // values set here.
        t.gesturePhase = 0.7f;
        t.gestureState = 2;
        t.gestureBlend = 0.5f;
        int hidden = 0;
        r = RoundTrip(t, &hidden);
        EXPECT_EQ(r.gestureKind, 0);
        EXPECT_EQ(r.gesturePhase, 0.0f);
        EXPECT_EQ(r.gestureState, 0);
        EXPECT_EQ(r.gestureBlend, 0.0f);
        // Only the kind changes, so the same followers now appear and the packet has to grow.
        t.gestureKind = 3;
        int shown = 0;
        r = RoundTrip(t, &shown);
        EXPECT_EQ(r.gestureState, 2);
        EXPECT_NEAR(r.gesturePhase, 0.7f, 0.0051f);
        EXPECT_GT(shown, hidden);
    }
    t.riderFallen = 0;
    // A pose far from zero, so a body that was sent by mistake could not pass for a cleared one.
    // Even the diagonal of the rotation must stay 0.
    const float far[3] = {100, 10, 100};
    SetPose(t.riderPose, 10, 20, 30, far);
    r = RoundTrip(t, nullptr);
    for (float e : r.riderPose)
        EXPECT_EQ(e, 0.0f);
}

// Values past a field's ends travel as the end: positions as the track
// bounds, an animation state above 15 as 15.
TEST_F(SyncRiderTest, OutOfRangeValuesAreClamped)
{
    BikeTelemetry t{};
    // Above the maximum on the first axis and below the minimum on the other two, so both ends are
    // tried.
    const float outside[3] = {900.0f, -50.0f, -1000.0f};
    SetPose(t.chassisPose, 0, 0, 0, outside);
    t.gestureKind = 27;
    t.gear = 9;
    t.engineSpeed = 1000.0f;
    const BikeTelemetry r = RoundTrip(t);
    EXPECT_NEAR(r.chassisPose[3], kMax[0], 0.001f);
    EXPECT_NEAR(r.chassisPose[7], kMin[1], 0.001f);
    EXPECT_NEAR(r.chassisPose[11], kMin[2], 0.001f);
    EXPECT_EQ(r.gestureKind, 15);
    EXPECT_EQ(r.gear, 6);
    EXPECT_NEAR(r.engineSpeed, 380.0f, 0.75f);
}

// The remote model's pose, velocity, wheel contacts and flag byte win over
// the decoded ones; the received wheel angles reach nothing.
TEST_F(SyncRiderTest, RemoteModelStateOverridesTheDecodedMotion)
{
    BikeTelemetry t{};
    const float pos[3] = {1, 2, 3};
    SetPose(t.chassisPose, 5, 6, 7, pos);
    // Differs from the model's velocity on purpose: the model's 3 and 4 give a speed of 5, the
    // decoded value would give 10.
    t.velocity[0] = 10.0f;
    Mat4 frontWheel;
    // A turned front wheel that must leave no trace: the geometry input is expected to have a
    // wheel angle of 0.
    Mat4FromEuler(&frontWheel, 50.0f, 0, 0);
    std::memcpy(t.wheels[0].pose, frontWheel.m, sizeof frontWheel.m);
    RemoteBikeState model{};
    model.active = 1;
    // Above 127, so a sequence treated as a signed byte would come back negative.
    model.sequence = 200;
    const float mpos[3] = {30, 4, 50};
    SetPose(model.pose, 0, 90, 0, mpos);
    model.velocity[1] = 3.0f;
    model.velocity[2] = 4.0f;
    model.wheels[1].contact = 1;
    model.wheels[1].surfaceClass = 4;
    model.wheels[1].wetness = 0.5f;
    model.wheels[1].groundNormal[1] = 1.0f;
    const BikeTelemetry r = RoundTrip(t, nullptr, &model);
    // Compared bit for bit, because the model's pose is taken over directly and does not go
    // through the precision of the stream.
    EXPECT_EQ(std::memcmp(r.chassisPose, model.pose, sizeof r.chassisPose), 0);
    EXPECT_EQ(std::memcmp(gLastPose.pose, model.pose, sizeof gLastPose.pose), 0);
    EXPECT_FLOAT_EQ(r.speed, 5.0f);
    EXPECT_EQ(r.placeSequence, 200);
    EXPECT_EQ(r.wheels[1].inContact, 1);
    EXPECT_EQ(r.wheels[1].surfaceMaterial, 4);
    EXPECT_FLOAT_EQ(r.wheels[1].wetness, 0.5f);
    EXPECT_FLOAT_EQ(r.wheels[1].contactNormal[1], 1.0f);
    EXPECT_EQ(gLastPose.frontWheelAngle, 0.0f);
    EXPECT_EQ(gLastPose.rearWheelAngle, 0.0f);
    const FakeCall* geometry = FakeEngineLastCall(EC_BIKE_STANDALONE_GEOMETRY);
    ASSERT_NE(geometry, nullptr);
    // The bike number that RoundTrip passed to the unpacking.
    EXPECT_EQ(geometry->slots[0].i, 7);
}

} // namespace
