// The keyrider plug-in as the program loads it: its exports called as the
// game calls them, on a square loop of four straights, and the keys it
// pushes into SDL's event queue read back.
#include "interface/plugin_api.h"
#include "tests/support/temp_folder.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

class KeyriderPlugin : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        lib_ = dlopen(KEYRIDER_DLO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        auto get = [this](const char* name) {
            void* f = dlsym(lib_, name);
            EXPECT_NE(f, nullptr) << name;
            return f;
        };
        startup_ = reinterpret_cast<int (*)(const char*)>(get("Startup"));
        shutdown_ = reinterpret_cast<void (*)()>(get("Shutdown"));
        centreline_ = reinterpret_cast<void (*)(int, void*, void*)>(get("TrackCenterline"));
        runStart_ = reinterpret_cast<void (*)()>(get("RunStart"));
        session_ = reinterpret_cast<void (*)(void*, int)>(get("RaceSession"));
        sessionState_ = reinterpret_cast<void (*)(void*, int)>(get("RaceSessionState"));
        classification_ = reinterpret_cast<void (*)(void*, int, void*, int)>(get("RaceClassification"));
        telemetry_ = reinterpret_cast<void (*)(void*, int, float, float)>(get("RunTelemetry"));
        draw_ = reinterpret_cast<int (*)(int, int*, void**, int*, void**)>(get("Draw"));
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(startup_(dir_.c_str()), PLUGIN_RATE_100HZ);
        // A square of 100 m sides, run anticlockwise from (0, 0) along +z.
        PluginTrackSegment square[4] = {};
        const float starts[4][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
        for (int i = 0; i < 4; i++) {
            square[i].type = 0;
            square[i].length = 100;
            square[i].heading = 90.0f * static_cast<float>(i);
            square[i].start[0] = starts[i][0];
            square[i].start[1] = starts[i][1];
        }
        PluginTrackTimingLines lines{};
        centreline_(4, square, &lines);
        runStart_();
    }
    void TearDown() override
    {
        if (lib_) {
            shutdown_();
            dlclose(lib_);
        }
        SDL_Quit();
        TempFolderTest::TearDown();
    }

    void Session(int session, int state)
    {
        PluginRaceSession r{};
        r.session = session;
        r.state = state;
        session_(&r, sizeof r);
    }
    void SessionState(int session, int state)
    {
        PluginRaceSessionState r{};
        r.session = session;
        r.state = state;
        sessionState_(&r, sizeof r);
    }
    void Tick(int session, int state)
    {
        PluginRaceClassification r{};
        r.session = session;
        r.state = state;
        classification_(&r, sizeof r, nullptr, 0);
    }
    // A second of the bike standing on the line at 20 m, upright and
    // heading along it, then the frame's keys: the keys held after it.
    std::set<SDL_Scancode> StandAndDraw()
    {
        PluginRunTelemetry t{};
        t.position[2] = 20;
        t.orientation[8] = 1; // forward along +z
        for (int i = 0; i < 100; i++) {
            time_ += 0.01f;
            telemetry_(&t, sizeof t, time_, 0.0f);
        }
        int quads = 0, texts = 0;
        void *q = nullptr, *x = nullptr;
        draw_(PLUGIN_DRAW_ONTRACK, &quads, &q, &texts, &x);
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_KEYDOWN)
                held_.insert(e.key.keysym.scancode);
            if (e.type == SDL_KEYUP)
                held_.erase(e.key.keysym.scancode);
        }
        return held_;
    }

    void* lib_ = nullptr;
    int (*startup_)(const char*) = nullptr;
    void (*shutdown_)() = nullptr;
    void (*centreline_)(int, void*, void*) = nullptr;
    void (*runStart_)() = nullptr;
    void (*session_)(void*, int) = nullptr;
    void (*sessionState_)(void*, int) = nullptr;
    void (*classification_)(void*, int, void*, int) = nullptr;
    void (*telemetry_)(void*, int, float, float) = nullptr;
    int (*draw_)(int, int*, void**, int*, void**) = nullptr;
    float time_ = 0;
    std::set<SDL_Scancode> held_;
};

const std::set<SDL_Scancode> kBrakeOnly = {SDL_SCANCODE_DOWN};

// On the grid through the pre-start and the start sequence (which the
// session-state export calls "running"): brake on, nothing else, however
// long it stands. At the start: throttle open, brake off.
TEST_F(KeyriderPlugin, HoldsItsGridSlotUntilTheStart)
{
    Session(4, PLUGIN_STATE_PRE_START);
    for (int s = 0; s < 12; s++) {
        Tick(4, PLUGIN_STATE_PRE_START);
        EXPECT_EQ(StandAndDraw(), kBrakeOnly) << "pre-start, second " << s;
    }
    SessionState(4, PLUGIN_STATE_RUNNING);
    EXPECT_EQ(StandAndDraw(), kBrakeOnly);
    Tick(4, PLUGIN_STATE_COMPLETE_OR_START);
    EXPECT_EQ(StandAndDraw(), kBrakeOnly);
    Tick(4, PLUGIN_STATE_RUNNING);
    const std::set<SDL_Scancode> keys = StandAndDraw();
    EXPECT_EQ(keys.count(SDL_SCANCODE_UP), 1u);
    EXPECT_EQ(keys.count(SDL_SCANCODE_DOWN), 0u);
    EXPECT_EQ(keys.count(SDL_SCANCODE_R), 0u);
    EXPECT_NE(Read("keyrider.log").find("the start: riding"), std::string::npos);
}

// Outside the race it rides at once, as it always has.
TEST_F(KeyriderPlugin, RidesAtOnceInPractice)
{
    Session(1, PLUGIN_STATE_RUNNING);
    Tick(1, PLUGIN_STATE_RUNNING);
    EXPECT_EQ(StandAndDraw().count(SDL_SCANCODE_UP), 1u);
}

} // namespace
