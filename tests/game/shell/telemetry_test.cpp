#include "game/shell/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/rotation.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

constexpr int kTelSize = 1888;
constexpr int kStateSize = 136;

// What the scripted engine answers: one tick of one bike on one track.
struct Script {
    int tick[4];
    int telResult;
    unsigned char tel[kTelSize];
    int contactResult;
    float along;
    float centreLength;
    unsigned char state[kStateSize];
    // The record as the plug-in host saw it, copied during the call.
    unsigned char sent[256];
};
Script s;

void PutF(unsigned char* block, int offset, float v)
{
    std::memcpy(block + offset, &v, 4);
}
void PutI(unsigned char* block, int offset, int32_t v)
{
    std::memcpy(block + offset, &v, 4);
}
float GetF(const unsigned char* block, int offset)
{
    float v;
    std::memcpy(&v, block + offset, 4);
    return v;
}
int32_t GetI(const unsigned char* block, int offset)
{
    int32_t v;
    std::memcpy(&v, block + offset, 4);
    return v;
}

template <typename T> T* Out(const FakeCall* call, int slot)
{
    return static_cast<T*>(const_cast<void*>(call->slots[slot - 1].p));
}

int ScriptTick(const FakeCall* call)
{
    for (int i = 0; i < 4; ++i)
        *Out<int>(call, i + 1) = s.tick[i];
    return 0;
}
int ScriptTelemetry(const FakeCall* call)
{
    std::memcpy(Out<unsigned char>(call, 2), s.tel, kTelSize);
    return s.telResult;
}
int ScriptContact(const FakeCall* call)
{
    if (s.contactResult == 0)
        *Out<float>(call, 5) = s.along;
    return s.contactResult;
}
int ScriptCentreLength(const FakeCall* call)
{
    *Out<float>(call, 2) = s.centreLength;
    return 0;
}
int ScriptState(const FakeCall* call)
{
    std::memcpy(Out<unsigned char>(call, 2), s.state, kStateSize);
    return 0;
}
int ScriptSend(const FakeCall* call)
{
    std::memcpy(s.sent, call->slots[1].p, sizeof s.sent);
    return 0;
}

// Bytes no read should land on: a wrong offset shows as noise in the record.
void FillNoise(unsigned char* block, int size)
{
    for (int i = 0; i < size; ++i)
        block[i] = static_cast<unsigned char>(i * 37 + 11);
}

class Telemetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&s, 0, sizeof s);
        s.tick[0] = 1;
        s.tick[2] = 7;
        s.tick[3] = 4321;
        FillNoise(s.tel, kTelSize);
        FillNoise(s.state, kStateSize);
        s.centreLength = 1000.0f;
        s.along = 600.0f;
        // A level bike at rest: every field the record reads is set.
        Mat4 pose;
        Mat4Identity(&pose);
        SetPose(&pose, 0.0f, 0.0f, 0.0f);
        SetWheel(0, 1, 0);
        SetWheel(1, 1, 0);

        FakeEngineStart();
        FakeEngineSetHandler(EC_MOD_GET_VEHICLE_TICK, ScriptTick);
        FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, ScriptTelemetry);
        FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, ScriptContact);
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, ScriptCentreLength);
        FakeEngineSetHandler(EC_BIKE_GET_STATE, ScriptState);
        FakeEngineSetHandler(EC_PLG_SEND_RUN_TELEMETRY, ScriptSend);
        // The finish line 100 m along, as the race world sets it up.
        GamBindFinishLineQuery(RaceCliGetFinishLinePos);
        RaceCliInit(1, "circuit", 1000.0f);
        SetFinishLine(100.0f);
    }
    static void SetFinishLine(float along)
    {
        const float finish[3] = {along, -6.0f, 6.0f}, trap[3] = {}, splits[3][3] = {};
        RaceCliSetTimingLines(finish, trap, splits);
    }
    void TearDown() override
    {
        FakeEngineStop();
        GamBindFinishLineQuery(nullptr);
        RaceCliClear();
    }

    static void SetPose(const Mat4* rotation, float x, float y, float z)
    {
        Mat4 pose = *rotation;
        pose.m[3] = x;
        pose.m[7] = y;
        pose.m[11] = z;
        std::memcpy(s.tel + 4, pose.m, 64);
    }
    static void SetWheel(int w, int contact, int surface)
    {
        PutI(s.tel, 252 + 200 * w + 76, contact);
        PutI(s.tel, 252 + 200 * w + 116, surface);
    }
    // The record of one tick; empty when nothing was sent.
    static bool Snapshot(unsigned char* record)
    {
        const int before = FakeEngineCountOf(EC_PLG_SEND_RUN_TELEMETRY);
        const int result = GamTelemetrySnapshot();
        const bool sent = FakeEngineCountOf(EC_PLG_SEND_RUN_TELEMETRY) > before;
        EXPECT_EQ(result, sent ? 0 : 1);
        if (sent && record)
            std::memcpy(record, s.sent, 256);
        return sent;
    }
    static float SentLapFraction() { return FakeEngineLastCall(EC_PLG_SEND_RUN_TELEMETRY)->slots[4].f; }
};

TEST_F(Telemetry, RecordCarriesEveryFieldAtItsOffset)
{
    unsigned char expected[256] = {};
    // Each pair: where the bike's telemetry holds a float, where the record
    // carries it.
    struct Copy {
        int tel, record;
        float value;
    };
    const Copy floats[] = {
        {964, 4, 95.5f},      {972, 8, 81.25f},     {960, 16, 12.75f},   {80, 20, 41.5f},     {68, 36, 40.0f},
        {72, 40, -2.5f},      {76, 44, 0.125f},     {1520, 48, 0.5f},    {1524, 52, -1.5f},   {1528, 56, 1.0f},
        {1816, 120, 3.25f},   {1820, 124, -42.0f},  {716, 128, 0.031f},  {796, 132, 0.022f},  {720, 136, -0.4f},
        {800, 140, 0.3f},     {176, 148, -6.5f},    {1040, 152, 0.875f}, {944, 156, 0.8125f}, {1044, 160, 0.25f},
        {1048, 164, 0.0625f}, {1052, 168, 1.0f},    {420, 188, 70.0f},   {424, 192, 71.0f},   {428, 196, 72.0f},
        {620, 200, 80.0f},    {624, 204, 81.0f},    {628, 208, 82.0f},   {444, 212, 9.5f},    {644, 216, 4.5f},
        {184, 220, 1.75f},    {1152, 252, -0.375f},
    };
    for (const Copy& c : floats) {
        PutF(s.tel, c.tel, c.value);
        PutF(expected, c.record, c.value);
    }
    PutF(s.tel, 948, 200.0f); // rev/s
    PutI(expected, 0, 12000);
    PutI(s.tel, 1060, 3);
    PutI(expected, 12, 3);
    PutI(s.tel, 1072, 1);
    PutI(expected, 144, 1);
    // Wheels: spin x loaded radius, and the surface under a touching tyre.
    PutF(s.tel, 316, 50.0f);
    PutF(s.tel, 320, 0.3f);
    PutF(expected, 172, 50.0f * 0.3f);
    PutF(s.tel, 516, 48.0f);
    PutF(s.tel, 520, 0.31f);
    PutF(expected, 176, 48.0f * 0.31f);
    SetWheel(0, 1, 4);
    SetWheel(1, 1, 2);
    PutI(expected, 180, 5);
    PutI(expected, 184, 3);

    // A pose with a yaw, a pitch and a roll apart, so the order shows.
    Mat4 rotation;
    Mat4FromEuler(&rotation, 10.0f, 30.0f, -20.0f);
    SetPose(&rotation, 120.5f, 4.25f, -310.0f);
    PutF(expected, 24, 120.5f);
    PutF(expected, 28, 4.25f);
    PutF(expected, 32, -310.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            PutF(expected, 60 + 4 * (3 * row + col), rotation.m[4 * row + col]);
    // Angular velocity about x, y, z in rad/s goes out about y, x, z in deg/s.
    PutF(s.tel, 84, 0.5f);
    PutF(s.tel, 88, -1.25f);
    PutF(s.tel, 92, 2.0f);
    const auto deg = [](double rad) { return static_cast<float>(rad * 180.0 / 3.141592654); };
    PutF(expected, 108, deg(-1.25));
    PutF(expected, 112, deg(0.5));
    PutF(expected, 116, deg(2.0));

    // The electronics come from the bike's state record.
    PutI(s.state, 96, 1);
    PutI(s.state, 104, 2);
    std::memcpy(s.state + 108, "M2\0x", 4);
    PutI(s.state, 112, 4);
    PutI(s.state, 116, 0);
    PutI(s.state, 120, 9);
    PutI(s.state, 124, 5);
    PutI(expected, 224, 1);
    PutI(expected, 228, 2);
    std::memcpy(expected + 232, "M2\0\0", 4);
    PutI(expected, 236, 4);
    PutI(expected, 240, 0);
    PutI(expected, 244, 9);
    PutI(expected, 248, 5);

    unsigned char record[256];
    ASSERT_TRUE(Snapshot(record));
    // Euler angles go out yaw, pitch, roll.
    EXPECT_NEAR(GetF(record, 96), 30.0f, 1e-3f);
    EXPECT_NEAR(GetF(record, 100), 10.0f, 1e-3f);
    EXPECT_NEAR(GetF(record, 104), -20.0f, 1e-3f);
    std::memcpy(expected + 96, record + 96, 12);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(record[i], expected[i]) << "byte " << i;
}

TEST_F(Telemetry, ReadsTheTickedBikeAndSendsWithItsTimerAndClock)
{
    s.tick[0] = 3;
    s.tick[2] = 12;
    s.tick[3] = 98765;
    PutI(s.tel, 1480, 123456);
    Mat4 level;
    Mat4Identity(&level);
    SetPose(&level, 7.0f, 1.5f, -9.0f);
    ASSERT_TRUE(Snapshot(nullptr));

    const FakeCall* tel = FakeEngineLastCall(EC_BIKE_GET_TELEMETRY);
    EXPECT_EQ(tel->slots[0].i, 12);
    EXPECT_EQ(tel->slots[2].i, 2); // the plug-in feed's averaging channel
    const FakeCall* query = FakeEngineLastCall(EC_PHY_TRACK_CONTACT_QUERY);
    EXPECT_EQ(query->slots[0].i, 3);
    EXPECT_EQ(query->slots[1].f, 7.0f);  // x
    EXPECT_EQ(query->slots[2].f, -9.0f); // z
    EXPECT_EQ(query->slots[3].f, 1.5f);  // height last
    EXPECT_EQ(FakeEngineLastCall(EC_PHY_TRACK_GET_CENTRE_LENGTH)->slots[0].i, 3);
    const FakeCall* state = FakeEngineLastCall(EC_BIKE_GET_STATE);
    EXPECT_EQ(state->slots[0].i, 12);
    EXPECT_EQ(state->slots[2].i, 0);
    EXPECT_EQ(state->slots[3].i, 0);
    const FakeCall* send = FakeEngineLastCall(EC_PLG_SEND_RUN_TELEMETRY);
    EXPECT_EQ(send->slots[0].i, 98765);
    EXPECT_NE(send->slots[1].p, nullptr);
    EXPECT_EQ(send->slots[2].i, 256);
    EXPECT_EQ(send->slots[3].f, 123.456f);
    EXPECT_FLOAT_EQ(send->slots[4].f, 0.5f);
}

TEST_F(Telemetry, RpmTruncatesTowardZero)
{
    const struct {
        float revsPerSecond;
        int rpm;
    } cases[] = {{0.0f, 0},     {200.0f, 12000}, {201.999f, 12119},  {0.01f, 0},
                 {-1.01f, -60}, {NAN, 0},        {1e30f, INT32_MAX}, {-1e30f, INT32_MIN}};
    for (const auto& c : cases) {
        PutF(s.tel, 948, c.revsPerSecond);
        unsigned char record[256];
        ASSERT_TRUE(Snapshot(record));
        EXPECT_EQ(GetI(record, 0), c.rpm) << c.revsPerSecond;
    }
}

TEST_F(Telemetry, WheelSurfaceOnlyWhileTouching)
{
    const struct {
        int contact, surface, sent;
    } cases[] = {{0, 5, 0}, {0, 0, 0}, {1, 0, 1}, {1, 7, 8}, {2, 3, 4}};
    for (const auto& c : cases) {
        SetWheel(0, c.contact, c.surface);
        SetWheel(1, c.contact == 0 ? 1 : 0, c.surface);
        unsigned char record[256];
        ASSERT_TRUE(Snapshot(record));
        EXPECT_EQ(GetI(record, 180), c.sent) << c.contact << " " << c.surface;
        EXPECT_EQ(GetI(record, 184), c.contact == 0 ? c.surface + 1 : 0) << c.contact << " " << c.surface;
    }
}

TEST_F(Telemetry, LapFractionFromTheFinishLine)
{
    SetFinishLine(100.0f);
    s.centreLength = 1000.0f;

    s.along = 100.0f;
    ASSERT_TRUE(Snapshot(nullptr));
    EXPECT_EQ(SentLapFraction(), 0.0f);

    s.along = 99.5f; // just behind the line: nearly a whole lap done
    ASSERT_TRUE(Snapshot(nullptr));
    EXPECT_LT(SentLapFraction(), 1.0f);
    EXPECT_GT(SentLapFraction(), 0.999f);

    s.along = 50.0f;
    ASSERT_TRUE(Snapshot(nullptr));
    EXPECT_FLOAT_EQ(SentLapFraction(), 0.95f);

    s.along = 850.0f;
    ASSERT_TRUE(Snapshot(nullptr));
    EXPECT_FLOAT_EQ(SentLapFraction(), 0.75f);

    // The line moves with the client's copy; with no query bound it lies at 0.
    SetFinishLine(350.0f);
    ASSERT_TRUE(Snapshot(nullptr));
    EXPECT_FLOAT_EQ(SentLapFraction(), 0.5f);
    GamBindFinishLineQuery(nullptr);
    ASSERT_TRUE(Snapshot(nullptr));
    EXPECT_FLOAT_EQ(SentLapFraction(), 0.85f);
}

TEST_F(Telemetry, TrackWithoutCentreLineGivesLapFractionZero)
{
    // A surface without a centre line reports length 0: the bike is still
    // sent, placed at the start of the lap rather than at NaN or infinity.
    for (float length : {0.0f, -5.0f}) {
        s.centreLength = length;
        for (float along : {0.0f, 100.0f, 50.0f}) {
            s.along = along;
            ASSERT_TRUE(Snapshot(nullptr));
            EXPECT_EQ(SentLapFraction(), 0.0f) << length << " " << along;
        }
    }
}

TEST_F(Telemetry, NothingSentOffTheTrackOrWithoutABike)
{
    s.contactResult = 1;
    EXPECT_FALSE(Snapshot(nullptr));
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_CONTACT_QUERY), 1);

    // A ticking car or kart has no bike telemetry: the zeroed record would
    // tell plug-ins of a bike standing at the origin.
    s.contactResult = 0;
    s.telResult = 1;
    EXPECT_FALSE(Snapshot(nullptr));
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_CONTACT_QUERY), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_TELEMETRY), 0);
}

TEST_F(Telemetry, EngineMapNameAlwaysEnds)
{
    std::memcpy(s.state + 108, "ABCD", 4);
    unsigned char record[256];
    ASSERT_TRUE(Snapshot(record));
    EXPECT_EQ(std::memcmp(record + 232, "ABC\0", 4), 0);
}

} // namespace
