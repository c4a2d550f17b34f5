#include "tools/keyrider/keyrider_reset.h"

#include <gtest/gtest.h>

namespace {

// The game's side of a reset as a rider meets it: the key held 3 s with the
// bike under 3 m/s moves the bike by `offset` metres along x and puts the
// rider back on it (or, refused, leaves it where it is); the key must be let
// go before it counts again.
struct ResetCase {
    const char* name;
    float slideSpeed; // m/s the bike still has when the reset is asked for
    int crashed;
    float offset; // m the game moves the bike; < 0: the game refuses
};

struct Outcome {
    float overAt = -1; // s, when keyrider saw the reset over
    int placements = 0;
    int keyAfterOver = 0; // records with the key down after that
    int keyWhileMoving = 0;
};

Outcome Play(const ResetCase& c)
{
    KrReset r{};
    KrSample bike{0.0f, 100.0f, 50.0f, c.slideSpeed, c.crashed};
    KrResetSee(&r, bike);
    KrResetStart(&r, 0.0f);
    Outcome o;
    bool wasDown = false, pressing = false;
    float heldFor = 0;
    for (int tick = 1; tick <= 3000; tick++) {
        const float dt = 0.01f;
        bike.time = tick * dt;
        bike.speed = bike.speed > 1.0f * dt ? bike.speed - 1.0f * dt : 0.0f;
        const bool down = KrResetKey(&r, bike.time, bike.speed);
        if (down && bike.speed > KR_STOPPED)
            o.keyWhileMoving++;
        if (o.overAt >= 0 && down)
            o.keyAfterOver++;
        if (down && !wasDown)
            pressing = true, heldFor = 0;
        if (down && pressing && (heldFor += dt) > 3.0f) {
            pressing = false;
            if (bike.speed < 3.0f && c.offset >= 0) {
                bike.x += c.offset;
                bike.crashed = 0;
                o.placements++;
            }
        }
        wasDown = down;
        if (KrResetSee(&r, bike) && o.overAt < 0)
            o.overAt = bike.time;
    }
    return o;
}

// Every kind of reset ends, whatever the distance the bike was moved, so
// that the rider rides on rather than holding the key for good.
TEST(KeyriderReset, EveryResetEndsAndLetsTheKeyGo)
{
    const ResetCase cases[] = {
        {"crashed, moved far", 0.0f, 1, 60.0f},
        {"crashed, moved a little", 0.0f, 1, 3.0f},
        {"crashed, still sliding", 6.0f, 1, 60.0f},
        {"stuck, moved far", 0.0f, 0, 60.0f},
        {"stuck, moved about 4 m", 0.0f, 0, 3.9f},
        {"stuck, put where it stood", 0.0f, 0, 0.0f},
        {"refused", 0.0f, 0, -1.0f},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Play(c);
        EXPECT_GE(o.overAt, 3.0f);
        EXPECT_LE(o.overAt, c.slideSpeed / 1.0f + KR_RESET_HOLD + 0.5f);
        EXPECT_EQ(o.placements, c.offset >= 0 ? 1 : 0);
        EXPECT_EQ(o.keyAfterOver, 0);
        EXPECT_EQ(o.keyWhileMoving, 0);
    }
}

// Without a reset asked for the key stays up, however the bike moves.
TEST(KeyriderReset, NoResetNoKey)
{
    KrReset r{};
    for (int tick = 0; tick < 1000; tick++) {
        const KrSample bike{tick * 0.01f, (tick % 100) * 10.0f, 0.0f, 0.0f, tick % 2};
        EXPECT_EQ(KrResetSee(&r, bike), 0);
        EXPECT_EQ(KrResetKey(&r, bike.time, bike.speed), 0);
    }
}

} // namespace
