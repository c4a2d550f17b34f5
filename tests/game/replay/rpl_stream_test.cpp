// The replay stream against the fake engine with the real recorder behind
// it: 50 rider rows recorded over many frames, saved and reopened frame for
// frame; marks; the ends of departed riders as the window rolls; files
// whose header was tampered with; and what a missing stream or layer grid
// does to puts and gets.
#include "game/replay/rpl_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/record/rec_stream.h"
#include "interface/bike_records.h"
#include "tests/game/replay/rpl_test_support.h"

namespace {

constexpr float kMin[3] = {-300.0f, -10.0f, -300.0f};
constexpr float kMax[3] = {300.0f, 50.0f, 300.0f};
constexpr int kLayerW = 16, kLayerH = 8, kBand = 2, kBands = kLayerH / kBand;

class RplStreamTest : public RplStreamFixture {
protected:
    void Define(int storeBytes = 4000000, int layerW = kLayerW, int layerH = kLayerH)
    {
        ASSERT_EQ(RplDefine(storeBytes, kMin, kMax, "parkway", "short", 1234, -99, layerW, layerH, layerW, kBand,
                            "spring", 0.625f),
                  0);
    }
    static int AddRider(const std::string& name, int raceNumber)
    {
        int row = -1;
        EXPECT_EQ(
            RplAddRider(&row, name.c_str(), "demo", "red", "rider", "helmet", "white", "suit", "sport", raceNumber), 0);
        return row;
    }
};

// What frame f put for row r, derived so reading can check it.
struct Expected {
    float lastLap;
    int laps, bestNumber, position, status, value;
    float x;
};

Expected For(int f, int r)
{
    return {60.0f + f + r * 0.5f,
            f / 3 + r,
            (f + r) % 7,
            (r + f) % 5,
            (f / 4 + r) % 3 - (r == 9 && f > 20 ? 1 : 0),
            r * 100 + f,
            -290.0f + r * 11.0f + f * 0.37f};
}

} // namespace

// The header, every rider row and every channel come back from a saved
// file as they were recorded, frame for frame.
TEST_F(RplStreamTest, FiftyRidersSavedAndReopenedFrameForFrame)
{
    Define();
    float grid[50][2], stalls[50][3];
    for (int i = 0; i < 50; ++i) {
        grid[i][0] = i * 2.0f;
        grid[i][1] = -i * 0.5f;
        stalls[i][0] = 100.0f + i;
        stalls[i][1] = 3.0f;
        stalls[i][2] = i * 0.1f;
    }
    RplSetStartGrid(24, &grid[0][0]);
    RplSetPitStalls(30, &stalls[0][0]);
    const float splits[3] = {400.0f, 900.0f, 1500.0f};
    RplSetTrackValues(12.5f, splits, 777.0f);
    for (int r = 0; r < 50; ++r)
        ASSERT_EQ(AddRider("rider" + std::to_string(r), 40 + r), r);
    int full = 0;
    EXPECT_EQ(RplAddRider(&full, "51st", "", "", "", "", "", "", "", 1), 1);
    EXPECT_EQ(full, -1);

    constexpr int kFrames = 40;
    std::vector<uint8_t> cells(3 * kLayerW * kLayerH);
    for (int f = 0; f < kFrames; ++f) {
        RplPutEventKind(2);
        RplPutSession(3, f, f * 30, 9, f / 10, 12);
        const int32_t tower[10] = {f, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        RplPutSessionData(f % 2, f % 6, tower);
        RplPutValue7(f % 4);
        RplPutWeather(f % 3, 4.5f + f, 270.0f - f);
        for (int layer = 0; layer < 3; ++layer) {
            uint8_t flags[kBands] = {};
            const int band = f % kBands;
            flags[band] = 1;
            uint8_t* c = &cells[layer * kLayerW * kLayerH];
            for (int i = 0; i < kLayerW * kBand; ++i)
                c[band * kLayerW * kBand + i] = static_cast<uint8_t>(f * 7 + layer + i);
            if (layer == 0)
                RplPutGroove(c, flags);
            else if (layer == 1)
                RplPutMarbles(c, flags);
            else
                RplPutWetness(0.01f * f, c, flags);
        }
        for (int r = 0; r < 50; ++r) {
            const Expected e = For(f, r);
            RplPutRiderTiming(r, e.lastLap, e.laps, e.lastLap - 1, e.bestNumber, e.position, f * 3.0f, 0.25f * r, r % 2,
                              e.status, f % 2, r % 3 == 0);
            RplPutRiderValue(r, e.value);
            RplPutRiderStatus(r, e.status);
            BikeTelemetry t{};
            t.free = 1;
            t.chassisPose[0] = t.chassisPose[5] = t.chassisPose[10] = t.chassisPose[15] = 1.0f;
            t.chassisPose[3] = e.x;
            t.gear = r % 7;
            RplEncodeRider(r, 0, &t);
            int32_t setup[179] = {};
            for (int w = 0; w < 179; ++w)
                setup[w] = f * 1000 + r * 10 + w;
            RplPutRiderExtra(r, setup);
        }
        uint8_t contacts[3][RPL_COLLISION_BYTES];
        std::memset(contacts, f, sizeof contacts);
        RplPutArray21(contacts, f % 4);
        ASSERT_EQ(RplFlushRiders(), 0);
    }
    ASSERT_EQ(RplSave("whole.rpy", -1, -1), 0);
    RplReset();
    EXPECT_EQ(gRplStream, 0);

    ASSERT_EQ(RplOpen("whole.rpy"), 0);
    char track[32], layout[32], paint[32];
    int c1 = 0, c2 = 0;
    RplGetNames(track, layout, &c1, &c2, paint);
    EXPECT_STREQ(track, "parkway");
    EXPECT_STREQ(layout, "short");
    EXPECT_STREQ(paint, "spring");
    EXPECT_EQ(c1, 1234);
    EXPECT_EQ(c2, -99);
    float sky = 0;
    RplGetSkyValue(&sky);
    EXPECT_EQ(sky, 0.625f);
    int count = 0;
    float pairs[50][2] = {}, triples[50][3] = {};
    RplGetStartGrid(&count, &pairs[0][0]);
    EXPECT_EQ(count, 24);
    EXPECT_EQ(std::memcmp(pairs, grid, sizeof(float) * 2 * 24), 0);
    RplGetPitStalls(&count, &triples[0][0]);
    EXPECT_EQ(count, 30);
    EXPECT_EQ(std::memcmp(triples, stalls, sizeof(float) * 3 * 30), 0);
    float finish = 0, gotSplits[3] = {}, trap = 0;
    RplGetTrackValues(&finish, gotSplits, &trap);
    EXPECT_EQ(finish, 12.5f);
    EXPECT_EQ(gotSplits[2], 1500.0f);
    EXPECT_EQ(trap, 777.0f);
    RplCountRiders(&count);
    EXPECT_EQ(count, 50);
    int raceNumber = 0;
    char names[8][32];
    ASSERT_EQ(RplGetRiderNames(49, &raceNumber, names), 0);
    EXPECT_EQ(raceNumber, 89);
    EXPECT_STREQ(names[0], "rider49");
    EXPECT_STREQ(names[7], "sport");

    int oldest = -1, newest = -1;
    RplGetClock(&oldest, &newest);
    // Saved whole, every frame comes back, the newest too.
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(newest, (kFrames - 1) * 30);
    for (int f = 0; f < kFrames - 1; ++f) {
        ASSERT_EQ(RplSeek((f + 1) * 30), 0);
        int kind = 0, s[6], pit = 0, lights = 0, flag = 0, code = 0;
        int32_t tower[10];
        float wind = 0, dir = 0, wet = 0;
        RplGetEventKind(&kind);
        EXPECT_EQ(kind, 2);
        RplGetSession(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
        EXPECT_EQ(s[1], f);
        EXPECT_EQ(s[2], f * 30);
        RplGetSessionData(&pit, &lights, tower);
        EXPECT_EQ(lights, f % 6);
        EXPECT_EQ(tower[0], f);
        RplGetValue7(&flag);
        EXPECT_EQ(flag, f % 4);
        RplGetWeather(&code, &wind, &dir);
        EXPECT_EQ(code, f % 3);
        EXPECT_EQ(wind, 4.5f + f);
        uint8_t *groove = nullptr, *wetCells = nullptr;
        RplGetGroove(&groove, nullptr);
        RplGetWetness(&wet, &wetCells, nullptr);
        EXPECT_EQ(wet, 0.01f * f);
        ASSERT_NE(groove, nullptr);
        ASSERT_NE(wetCells, nullptr);
        EXPECT_EQ(groove[(f % kBands) * kLayerW * kBand + 3], static_cast<uint8_t>(f * 7 + 3));
        EXPECT_EQ(wetCells[(f % kBands) * kLayerW * kBand], static_cast<uint8_t>(f * 7 + 2));
        for (int r = 0; r < 50; ++r) {
            const Expected e = For(f, r);
            float last = 0, best = 0, raceTime = 0, gap = 0;
            int laps = 0, bestNumber = 0, position = 0, behind = 0, status = 0, off = 0, finished = 0, value = 0;
            RplGetRiderTiming(r, &last, &laps, &best, &bestNumber, &position, &raceTime, &gap, &behind, &status, &off,
                              &finished);
            ASSERT_EQ(last, e.lastLap) << f << " " << r;
            EXPECT_EQ(laps, e.laps);
            EXPECT_EQ(bestNumber, e.bestNumber);
            EXPECT_EQ(position, e.position);
            EXPECT_EQ(finished, r % 3 == 0 ? 1 : 0);
            RplGetRiderValue(r, &value);
            EXPECT_EQ(value, e.value);
            RplGetRiderStatus(r, &status);
            EXPECT_EQ(status, e.status);
            int32_t setup[179] = {};
            RplGetRiderExtra(r, setup);
            EXPECT_EQ(setup[36], f * 1000 + r * 10 + 36);
            EXPECT_EQ(setup[25], f * 1000 + r * 10 + 25);
            EXPECT_EQ(setup[5], 0) << "words the record does not carry stay as they were";
            BikeTelemetry t;
            BikeSetup record;
            std::memcpy(&record, setup, sizeof record);
            RplDecodeRider(r, &t, 1, &record);
            EXPECT_EQ(t.free, 1);
            EXPECT_NEAR(t.chassisPose[3], e.x, 0.001f);
            EXPECT_EQ(t.gear, r % 7);
        }
        uint8_t contacts[RPL_COLLISIONS_MAX][RPL_COLLISION_BYTES];
        int n = -1;
        RplGetArray21(contacts, &n);
        EXPECT_EQ(n, f % 4);
    }
}

// A whole ride as the client records it: three laps of a 2,910 m circuit
// at 84 s a lap, every frame a rider sample and timing, a lap mark closed at
// each line. Saved whole and reopened, every frame comes back: the same
// count, the same states at every clock (a hash of them all), and the lap
// marks with their times.
TEST_F(RplStreamTest, AThreeLapRideSavedWholeComesBackFrameForFrame)
{
    const float lo[3] = {-500.0f, -10.0f, -500.0f}, hi[3] = {500.0f, 50.0f, 500.0f};
    ASSERT_EQ(RplDefine(20000000, lo, hi, "parkway", "", 1, 2, kLayerW, kLayerH, kLayerW, kBand, "", 0.0f), 0);
    const int row = AddRider("rider", 7);
    constexpr int kLapFrames = 2800, kLaps = 3, kFrames = kLaps * kLapFrames + 1;
    constexpr float kRadius = 2910.0f / 6.2831853f;
    auto at = [&](int f, BikeTelemetry* t) {
        *t = {};
        const float a = 6.2831853f * static_cast<float>(f % kLapFrames) / kLapFrames;
        const float lean = 0.6f * std::sin(7.0f * a), c = std::cos(a), s = std::sin(a);
        t->free = 1;
        // Heading along the circle, leaned about the heading.
        const float m[16] = {c,
                             -s * std::cos(lean),
                             s * std::sin(lean),
                             kRadius * s,
                             0,
                             std::cos(lean),
                             std::sin(lean),
                             0.3f + 0.001f * (f % 50),
                             -s,
                             -c * std::cos(lean),
                             c * std::sin(lean),
                             kRadius * c,
                             0,
                             0,
                             0,
                             1};
        std::memcpy(t->chassisPose, m, sizeof m);
        t->speed = 2910.0f / 84.0f + 5.0f * std::sin(3.0f * a);
        t->gear = 1 + f % 6;
        t->engineSpeed = 100.0f + 0.01f * (f % 9000);
    };
    int lap = 0;
    RplMarkSession(1);
    ASSERT_EQ(RplOpenLapMark(&lap, 1, row), 0);
    for (int f = 0; f < kFrames; ++f) {
        const int laps = f / kLapFrames;
        if (f > 0 && f % kLapFrames == 0) {
            RplCloseMark(lap, laps, RplLapMarkMs(83.944f + laps));
            RplOpenLapMark(&lap, 1, row);
        }
        RplPutSession(1, 2, f * 30, 0, laps, kLaps);
        RplPutRiderTiming(row, 83.944f + laps, laps, 83.944f, 1, 1, f * 0.03f, 0, 0, 0, 0, laps == kLaps);
        BikeTelemetry t;
        at(f, &t);
        ASSERT_EQ(RplEncodeRider(row, 0, &t), 0);
        ASSERT_EQ(RplFlushRiders(), 0);
    }

    // FNV-1a over the decoded sample and timing of every frame playback
    // reaches, from the stream as recorded and as read back.
    auto hashAll = [&](int newest) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
        };
        for (int c = 30; c <= newest; c += 30) {
            EXPECT_EQ(RplSeek(c), 0);
            BikeTelemetry t;
            RplDecodeRider(row, &t, 0, nullptr);
            mix(&t, sizeof t);
            float last = 0, best = 0, raceTime = 0, gap = 0;
            int laps = 0, bestNumber = 0, position = 0, behind = 0, status = 0, off = 0, finished = 0;
            RplGetRiderTiming(row, &last, &laps, &best, &bestNumber, &position, &raceTime, &gap, &behind, &status, &off,
                              &finished);
            mix(&laps, sizeof laps);
            mix(&raceTime, sizeof raceTime);
            // Playback at c shows the frame of c - 30: that frame's place.
            BikeTelemetry want;
            at(c / 30 - 1, &want);
            if (std::fabs(t.chassisPose[3] - want.chassisPose[3]) > 0.05f ||
                std::fabs(t.chassisPose[11] - want.chassisPose[11]) > 0.05f) {
                ADD_FAILURE() << "clock " << c << ": " << t.chassisPose[3] << " " << t.chassisPose[11];
                break;
            }
        }
        return h;
    };
    int oldest = -1, newest = -1;
    RplGetClock(&oldest, &newest);
    ASSERT_EQ(oldest, 0);
    ASSERT_EQ(newest, (kFrames - 1) * 30) << "the whole ride is in the window";
    const uint64_t recorded = hashAll(newest);

    ASSERT_EQ(RplSave("ride.rpy", -1, -1), 0);
    RplReset();
    ASSERT_EQ(RplOpen("ride.rpy"), 0);
    RplGetClock(&oldest, &newest);
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(newest, (kFrames - 1) * 30) << "every frame, " << kFrames << ", the newest too";
    EXPECT_EQ(hashAll(newest), recorded);
    int count = 0;
    RplCountLapMarks(&count, 1, row);
    ASSERT_EQ(count, kLaps);
    for (int n = 0; n < kLaps; ++n) {
        int number = 0, ms = 0, clock = 0;
        ASSERT_EQ(RplGetLapMark(n, 1, row, &number, &ms, &clock), 0);
        EXPECT_EQ(number, n + 1);
        EXPECT_EQ(ms, 83944 + 1000 * (n + 1));
        EXPECT_EQ(clock, n * kLapFrames * 30);
    }
}

// Marks are found by session and row in creation order; a larger n leaves
// every out alone; a span's target lies value0 before its clock.
TEST_F(RplStreamTest, MarksFoundByNLeaveOutsAloneBeyond)
{
    Define();
    int lap = 0, lap2 = 0;
    RplMarkSession(1);
    ASSERT_EQ(RplOpenLapMark(&lap, 1, 4), 0);
    for (int f = 0; f < 10; ++f)
        RplFlushRiders();
    RplCloseMark(lap, 1, 95123);
    RplOpenLapMark(&lap2, 1, 4);
    RplMarkSpan(1, 120, 7, -1);
    RplFlushRiders();
    RplMarkSession(2);
    RplMarkSpan(2, 40, 3, 4);
    RplFlushRiders();

    int count = 0;
    RplCountSessionMarks(&count);
    EXPECT_EQ(count, 2);
    int session = 0, clock = -1;
    ASSERT_EQ(RplGetSessionMark(1, &session, &clock), 0);
    EXPECT_EQ(session, 2);
    EXPECT_EQ(clock, 330);
    RplCountLapMarks(&count, 1, 4);
    EXPECT_EQ(count, 1) << "the open mark is not counted";
    int v0 = 0, v1 = 0;
    ASSERT_EQ(RplGetLapMark(0, 1, 4, &v0, &v1, &clock), 0);
    EXPECT_EQ(v0, 1);
    EXPECT_EQ(v1, 95123);
    EXPECT_EQ(clock, 0);
    RplCountSpanMarks(&count, 1);
    EXPECT_EQ(count, 1);
    int a = 0, b = 0, target = 0;
    ASSERT_EQ(RplGetSpanMark(0, 2, &a, &b, &target), 0);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(target, 330 - 40);

    // Beyond the count: nothing is written.
    int s = 77, c = 77, x = 77, y = 77, t = 77;
    EXPECT_EQ(RplGetSessionMark(2, &s, &c), 1);
    EXPECT_EQ(RplGetLapMark(1, 1, 4, &x, &y, &c), 1);
    EXPECT_EQ(RplGetSpanMark(1, 2, &x, &y, &t), 1);
    EXPECT_EQ(s + c + x + y + t, 5 * 77);
}

// As the window rolls past them, departed riders end: by their departure
// (the first frame of status -1, however often it is recorded again), by
// their last sample, and by their last classified frame.
TEST_F(RplStreamTest, RiderEndsFollowTheRollingWindow)
{
    Define(300000);
    const int gone = AddRider("gone", 1), stays = AddRider("stays", 2);
    std::vector<uint8_t> filler(RPL_PARTICLES_MAX * RPL_PARTICLE_BYTES);
    std::mt19937 rng(3);
    BikeTelemetry t{};
    t.free = 1;
    int oldest = 0, newest = 0;
    for (int f = 0; f < 60; ++f) {
        for (uint8_t& byte : filler)
            byte = static_cast<uint8_t>(rng());
        RplPutParticles14(filler.data(), RPL_PARTICLES_MAX);
        RplPutRiderTiming(stays, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
        RplEncodeRider(stays, 0, &t);
        if (f < 3) {
            RplEncodeRider(gone, 0, &t);
            RplPutRiderTiming(gone, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0);
        } else {
            // Position 0 after the last classified frame leaves its clock.
            RplPutRiderTiming(gone, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        }
        if (f == 3 || f == 5)
            RplPutRiderStatus(gone, -1);
        ASSERT_EQ(RplFlushRiders(), 0);
        RplGetClock(&oldest, &newest);
        if (f == 5) {
            EXPECT_EQ(oldest, 0) << "the store must hold a few frames";
            EXPECT_EQ(RplRiderEnded(gone, 1), 0);
            EXPECT_EQ(RplRiderEnded(gone, 0), 0);
            EXPECT_EQ(RplRiderTimingEnded(gone), 0);
        }
    }
    const ReplayRider& g = gReplayHeader.riders[gone];
    EXPECT_EQ(g.leftFlag, 1);
    EXPECT_EQ(g.leftClock, 90);
    EXPECT_EQ(g.timedClock, 60);
    ASSERT_GT(oldest, 150) << "the window must have rolled";
    EXPECT_EQ(RplRiderEnded(gone, 1), 1);
    EXPECT_EQ(RplRiderEnded(gone, 0), 1);
    EXPECT_EQ(RplRiderTimingEnded(gone), 1);
    EXPECT_EQ(RplRiderEnded(stays, 1), 0);
    EXPECT_EQ(RplRiderEnded(stays, 0), 0);
    EXPECT_EQ(RplRiderTimingEnded(stays), 0);
    EXPECT_EQ(gReplayHeader.riders[stays].timedClock, newest);
}

// A replay file is outside input: names without an end and counts outside
// 0..50 come back cut and clamped; refused files say so.
TEST_F(RplStreamTest, TamperedHeaderReadsClampedAndRefusedFilesFail)
{
    Define();
    int row = -1;
    RplAddRider(&row, "x", "", "", "", "", "", "", "", 5);
    std::memset(gReplayHeader.track, 'T', 32);
    std::memset(gReplayHeader.layout, 'L', 32);
    std::memset(gReplayHeader.paint, 'P', 32);
    std::memset(gReplayHeader.riders[row].names, 'N', sizeof gReplayHeader.riders[row].names);
    gReplayHeader.gridCount = 1000;
    gReplayHeader.stallCount = -1;
    RplFlushRiders();
    ASSERT_EQ(RplSave("bad.rpy", -1, -1), 0);
    ASSERT_EQ(RplOpen("bad.rpy"), 0);
    char track[32], layout[32], paint[32];
    int c1 = 0, c2 = 0;
    RplGetNames(track, layout, &c1, &c2, paint);
    EXPECT_EQ(std::string(track), std::string(31, 'T'));
    EXPECT_EQ(std::string(layout), std::string(31, 'L'));
    EXPECT_EQ(std::string(paint), std::string(31, 'P'));
    char names[8][32];
    int number = 0;
    ASSERT_EQ(RplGetRiderNames(row, &number, names), 0);
    for (const auto& n : names)
        EXPECT_EQ(std::string(n), std::string(31, 'N'));
    int count = -5;
    float pairs[50][2], triples[50][3];
    RplGetStartGrid(&count, &pairs[0][0]);
    EXPECT_EQ(count, 50);
    RplGetPitStalls(&count, &triples[0][0]);
    EXPECT_EQ(count, 0);
    ReplaySummary summary;
    ASSERT_EQ(RplReadHeader("bad.rpy", &summary), 0);
    EXPECT_EQ(std::string(summary.track), std::string(31, 'T'));

    EXPECT_EQ(RplGetRiderNames(50, &number, names), 1);
    EXPECT_EQ(RplGetRiderNames(row + 1, &number, names), 1);
    EXPECT_EQ(RplClearRider(-1), 1);

    Write("garbage.rpy", std::string(200, 'x'));
    const std::string whole = Read("bad.rpy");
    Write("short.rpy", whole.substr(0, whole.size() / 2));
    // Only a file of this game's cut short is damaged; the others are not ours.
    const struct {
        const char* path;
        int result;
    } files[] = {{"garbage.rpy", 1}, {"short.rpy", REC_FILE_DAMAGED}, {"missing.rpy", 1}};
    for (const auto& f : files) {
        EXPECT_EQ(RplOpen(f.path), f.result) << f.path;
        EXPECT_EQ(gRplStream, 0) << f.path;
        EXPECT_EQ(RplReadHeader(f.path, &summary), f.result) << f.path;
    }
}

// A rider's race number comes back within the 1..99 the race model gives,
// whatever the file holds: the bar and panels print it before the name.
TEST_F(RplStreamTest, RaceNumbersAreHeldToTheirRange)
{
    Define();
    const struct {
        int stored;
        int held;
    } cases[] = {{INT_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {42, 42}, {99, 99}, {100, 99}, {INT_MAX, 99}};
    for (const auto& c : cases) {
        int row = -1;
        ASSERT_EQ(RplAddRider(&row, "x", "", "", "", "", "", "", "", 5), 0);
        gReplayHeader.riders[row].raceNumber = c.stored;
    }
    RplFlushRiders();
    ASSERT_EQ(RplSave("numbers.rpy", -1, -1), 0);
    ASSERT_EQ(RplOpen("numbers.rpy"), 0);
    char names[8][32];
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        int number = 0;
        ASSERT_EQ(RplGetRiderNames(row, &number, names), 0);
        EXPECT_EQ(number, cases[row].held) << cases[row].stored;
    }
}

// The summary a file list shows: names, whole seconds of recording.
TEST_F(RplStreamTest, ReadHeaderGivesNamesAndLength)
{
    Define();
    for (int f = 0; f < 101; ++f)
        RplFlushRiders();
    ASSERT_EQ(RplSave("run.rpy", -1, -1), 0);
    ReplaySummary s;
    ASSERT_EQ(RplReadHeader("run.rpy", &s), 0);
    EXPECT_STREQ(s.track, "parkway");
    EXPECT_STREQ(s.layout, "short");
    EXPECT_EQ(s.lengthSeconds, 3);
}

// Without a stream every put and get fails quietly; without a layer grid
// the layer puts and gets fail and the rest records; arrays keep at most
// their room; stalls read back exactly their own count.
TEST_F(RplStreamTest, MissingStreamOrGridAndOverlongArrays)
{
    uint8_t cells[4] = {}, flags[1] = {};
    uint8_t* got = cells;
    EXPECT_EQ(RplPutGroove(cells, flags), 1);
    EXPECT_EQ(RplPutWeather(1, 2, 3), 1);
    EXPECT_EQ(RplFlushRiders(), 1);
    EXPECT_EQ(RplMarkSession(1), 1);
    EXPECT_EQ(RplRiderEnded(0, 0), 1) << "nothing holds a rider without a recording";

    Define(4000000, 0, 0);
    EXPECT_EQ(RplPutGroove(cells, flags), 1);
    EXPECT_EQ(RplPutMarbles(cells, flags), 1);
    EXPECT_EQ(RplGetGroove(&got, nullptr), 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(RplPutWeather(1, 2, 3), 0);

    std::vector<uint8_t> many(1200 * RPL_PARTICLE_BYTES);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint8_t>(i / RPL_PARTICLE_BYTES);
    EXPECT_EQ(RplPutParticles20(many.data(), 1200), 0);
    EXPECT_EQ(RplPutArray21(many.data(), 25), 0);
    float stalls[50][3] = {{1, 2, 3}, {4, 5, 6}};
    RplSetStartGrid(40, &stalls[0][0]);
    RplSetPitStalls(2, &stalls[0][0]);
    RplFlushRiders();
    RplSeek(30);
    std::vector<uint8_t> back(RPL_PARTICLES_MAX * RPL_PARTICLE_BYTES);
    int n = 0;
    RplGetParticles20(back.data(), &n);
    EXPECT_EQ(n, RPL_PARTICLES_MAX);
    EXPECT_EQ(back[999 * RPL_PARTICLE_BYTES], static_cast<uint8_t>(999));
    RplGetArray21(back.data(), &n);
    EXPECT_EQ(n, RPL_COLLISIONS_MAX);
    float out[50][3];
    std::memset(out, 0x7f, sizeof out);
    RplGetPitStalls(&n, &out[0][0]);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out[1][2], 6.0f);
    uint32_t untouched;
    std::memcpy(&untouched, &out[2][0], 4);
    EXPECT_EQ(untouched, 0x7f7f7f7fu);
}

// Skid and wake records keep what the files store: corners, ints, sizes in
// thousandths, colour alphas restored on white.
TEST(RplTrailRecords, SkidAndWakeRecordsRestoreTheirPoints)
{
    uint32_t p[22];
    for (int i = 0; i < 22; ++i)
        p[i] = 0x01020300u + i;
    const float sizes[2] = {0.2567f, 1.5f};
    std::memcpy(&p[4], sizes, 8);
    p[18] = 0x80123456u;
    p[19] = 0x10ffffffu;
    uint8_t rec[80];
    uint32_t back[22];
    RplSkidFromPoint(rec, p);
    RplSkidToPoint(back, rec);
    for (int i : {0, 1, 2, 3, 6, 11, 17, 20, 21})
        EXPECT_EQ(back[i], p[i]) << i;
    float size;
    std::memcpy(&size, &back[4], 4);
    EXPECT_FLOAT_EQ(size, 0.256f);
    EXPECT_EQ(back[18], 0x80ffffffu);
    EXPECT_EQ(back[19], 0x10ffffffu);
    EXPECT_EQ(rec[70], 0);

    RplWakeFromPoint(rec, p);
    RplWakeToPoint(back, rec);
    EXPECT_EQ(back[0], p[0] & 0xff);
    for (int i : {1, 2, 3, 6, 14, 17, 20, 21})
        EXPECT_EQ(back[i], p[i]) << i;
    std::memcpy(&size, &back[5], 4);
    EXPECT_FLOAT_EQ(size, 1.5f);
    EXPECT_EQ(back[18], 0x80ffffffu);
}

namespace {

// One channel declared otherwise than the game does, as a crafted file would
// carry it: written by the engine's own writer under a changed declaration.
struct Crafted {
    int key;
    int sizeDelta, countDelta, kind; // kind -1: as declared
    bool drop;
    const char* logged; // the channel the refusal names; null: the file loads
};
Crafted gCraft;
// The crafted channel as it went to the recorder: kind -1 when not declared.
struct {
    int kind, count;
} gCrafted;

int CraftedChannel(const FakeCall* call)
{
    const int key = call->slots[1].i;
    int kind = call->slots[2].i, size = call->slots[3].i, count = call->slots[4].i;
    if (key == gCraft.key) {
        if (gCraft.drop)
            return 0;
        size += gCraft.sizeDelta;
        count += gCraft.countDelta;
        kind = gCraft.kind >= 0 ? gCraft.kind : kind;
        gCrafted = {kind, count};
    }
    return RecAddChannel(call->slots[0].i, key, kind, size, count);
}

int CraftedState(const FakeCall* call)
{
    const int key = call->slots[1].i;
    int fields = call->slots[4].i, slots = call->slots[5].i;
    if (key == gCraft.key) {
        fields -= gCraft.sizeDelta;
        slots += gCraft.countDelta;
        gCrafted = {REC_CHANNEL_STATE, slots};
    }
    return RecAddStateChannel(call->slots[0].i, key, static_cast<const int*>(call->slots[2].p),
                              static_cast<const float*>(call->slots[3].p), fields, slots);
}

int CraftedGrid(const FakeCall* call)
{
    const FakeSlot* s = call->slots;
    const bool hit = s[1].i == gCraft.key;
    return RecAddGridChannel(s[0].i, s[1].i, s[2].i, s[3].i, s[4].i + (hit ? gCraft.sizeDelta : 0), s[5].i, s[6].i,
                             s[7].i + (hit ? gCraft.countDelta : 0));
}

} // namespace

// A file whose channels are not laid out as the game records them would hand
// its getters bigger items or more of them than their buffers hold: it is
// refused, names the channel, leaves no stream, and every getter then fails
// without touching memory beyond its buffer.
TEST_F(RplStreamTest, FilesWithAnotherChannelLayoutAreRefused)
{
    const Crafted cases[] = {
        {0, 0, 0, -1, false, nullptr},
        {RPL_CH_WAKE, 16, 0, -1, false, "wake"},
        {RPL_CH_PARTICLES_A, 0, 200, -1, false, "particles 14"},
        {RPL_CH_PARTICLES_F, 0, -1, -1, false, "particles 20"},
        {RPL_CH_ARRAY_21, 0, 0, 1, false, "contacts"},
        {RPL_CH_RIDER_TIMING, 4, 0, -1, false, "rider timing"},
        {RPL_CH_SKID_QUADS, 8, 0, -1, false, "skid marks"},
        {RPL_CH_WEATHER, 0, 0, -1, true, "weather"},
        {RPL_CH_RIDER_SAMPLES, 0, 10, -1, false, "rider samples"},
        {RPL_CH_RIDER_SAMPLES, 1, 0, -1, false, "rider samples"},
        {RPL_CH_TRACK_LAYERS, 1, 0, -1, false, "track layers"},
        {RPL_CH_TRACK_LAYERS, 0, 1, -1, false, "track layers"},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.logged ? c.logged : "as declared");
        gCraft = c;
        FakeEngineSetHandler(EC_REC_ADD_CHANNEL, CraftedChannel);
        FakeEngineSetHandler(EC_REC_ADD_STATE_CHANNEL, CraftedState);
        FakeEngineSetHandler(EC_REC_ADD_GRID_CHANNEL, CraftedGrid);
        gCrafted = {-1, 0};
        Define();
        std::vector<uint8_t> records(1200 * 96, 0x5a);
        for (int f = 0; f < 3; ++f) {
            RplPutParticles14(records.data(), 1000);
            RplPutArray21(records.data(), 20);
            // The writer reads a slot's bytes from the record handed to it.
            if (c.key != RPL_CH_RIDER_TIMING)
                RplPutRiderTiming(3, 61.0f, 2, 60.0f, 1, 1, 120.0f, 0.0f, 0, 0, 0, 0);
            // The crafted channel filled as far as its own declaration lets
            // a writer go, past the game's buffers.
            if (gCrafted.kind == REC_CHANNEL_ARRAY)
                RecPutArray(gRplStream, c.key, gCrafted.count, records.data());
            else if (gCrafted.kind == REC_CHANNEL_SPARSE)
                RecPutSparse(gRplStream, c.key, 3, records.data());
            else if (gCrafted.kind == REC_CHANNEL_STATE)
                RecPutState(gRplStream, c.key, 3, 1, records.data());
            ASSERT_EQ(RplFlushRiders(), 0);
        }
        ASSERT_EQ(RplSave("crafted.rpy", -1, -1), 0);
        RplReset();
        for (int op : {EC_REC_ADD_CHANNEL, EC_REC_ADD_STATE_CHANNEL, EC_REC_ADD_GRID_CHANNEL})
            FakeEnginePassThroughUnrecorded(op);

        const int before = FakeEngineCountOf(EC_SYS_LOG_WRITE);
        FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
        EXPECT_EQ(RplOpen("crafted.rpy"), c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(gRplStream, 0);
            EXPECT_EQ(FakeEngineCountOf(EC_SYS_LOG_WRITE), before + 1);
            const FakeCall* log = FakeEngineLastCall(EC_SYS_LOG_WRITE);
            const std::string line = log ? static_cast<const char*>(log->slots[0].p) : "";
            EXPECT_NE(line.find(std::string("its ") + c.logged + " channel"), std::string::npos) << line;
            EXPECT_EQ(gReplayHeader.track[0], '\0');
        }
        int oldest = 0, newest = 0;
        RplGetClock(&oldest, &newest);
        EXPECT_EQ(RplSeek(newest), c.logged ? 1 : 0);
        std::vector<uint8_t> particles(RPL_PARTICLES_MAX * RPL_PARTICLE_BYTES);
        int n = -1;
        EXPECT_EQ(RplGetParticles14(particles.data(), &n), c.logged ? 1 : 0);
        EXPECT_EQ(n, c.logged ? 0 : RPL_PARTICLES_MAX);
        uint8_t contacts[RPL_COLLISIONS_MAX][RPL_COLLISION_BYTES];
        EXPECT_EQ(RplGetArray21(contacts, &n), c.logged ? 1 : 0);
        float lap = 0, best = 0, time = 0, gap = 0;
        int laps = 0, bestN = 0, pos = 0, behind = 0, status = 0, off = 0, done = 0;
        EXPECT_EQ(RplGetRiderTiming(3, &lap, &laps, &best, &bestN, &pos, &time, &gap, &behind, &status, &off, &done),
                  c.logged ? 1 : 0);
        EXPECT_EQ(lap, c.logged ? 0.0f : 61.0f);
        BikeTelemetry t;
        EXPECT_EQ(RplDecodeRider(3, &t, 0, nullptr), c.logged ? 1 : 0);
        uint8_t* cells = nullptr;
        EXPECT_EQ(RplGetGroove(&cells, nullptr), c.logged ? 1 : 0);
        RplSetWakeTrail(1);
        RplSetSkidTrail(1);
        EXPECT_EQ(RplRestoreWake(), c.logged ? 1 : 0);
        EXPECT_EQ(RplRestoreSkidMarksPresent(), c.logged ? 1 : 0);
        RplSetWakeTrail(0);
        RplSetSkidTrail(0);
        RplReset();
    }
}

// The layer grid's size is the track's: one recorded on another layer size
// or band height than the loaded track's maps is refused; a file that
// recorded no layers has nothing to refuse.
TEST_F(RplStreamTest, TrackLayersMustMatchTheLoadedTracksLayers)
{
    EXPECT_EQ(RplCheckTrackLayers(kLayerW, kLayerH, kLayerW, kBand), 1) << "no stream";
    Define();
    RplFlushRiders();
    ASSERT_EQ(RplSave("layers.rpy", -1, -1), 0);
    Define(4000000, 0, 0);
    RplFlushRiders();
    ASSERT_EQ(RplSave("bare.rpy", -1, -1), 0);

    ASSERT_EQ(RplOpen("layers.rpy"), 0);
    const int sizes[][4] = {{kLayerW, kLayerH, kLayerW, kBand},
                            {kLayerW, kLayerH * 2, kLayerW, kBand},
                            {kLayerW * 2, kLayerH, kLayerW * 2, kBand},
                            {kLayerW, kLayerH, kLayerW, kBand * 2},
                            {0, 0, 0, 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(RplCheckTrackLayers(s[0], s[1], s[2], s[3]), &s == &sizes[0] ? 0 : 1) << s[0] << "x" << s[1];
    ASSERT_EQ(RplOpen("bare.rpy"), 0);
    EXPECT_EQ(RplCheckTrackLayers(kLayerW, kLayerH, kLayerW, kBand), 0);
    EXPECT_EQ(RplCheckTrackLayers(0, 0, 0, 0), 0);
}
