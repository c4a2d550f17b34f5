// Weathers a server, a track's data or a settings file can hand a world, far
// outside any real one, and a ride through each: every vehicle model must come
// out of eight seconds of them with finite bodies and without being blown or
// dragged away.
#pragma once

#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

struct HostileWeather {
    const char* name;
    SessionWeather weather;
};

// Temperatures with the track temperature and air density the server's
// formulas derive from them at sea level under a clear sky.
inline const HostileWeather kHostileWeathers[] = {
    {"air 1000 C", {0, 1000.0f, 1815.0f, 0.2807f, 0.0f, 0.0f}},
    {"air 100000 C", {0, 100000.0f, 181500.0f, 0.003577f, 0.0f, 0.0f}},
    {"air -274 C", {0, -274.0f, -497.3f, -422.0f, 0.0f, 0.0f}},
    {"air -300 C", {0, -300.0f, -544.5f, -13.36f, 0.0f, 0.0f}},
    {"not a number",
     {0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::quiet_NaN()}},
    {"infinities",
     {2, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0.0f}},
    {"wind 1000 m/s head on", {0, 20.0f, 36.3f, 1.225f, 1000.0f, 0.0f}},
    {"wind 100000 m/s from the side", {0, 20.0f, 36.3f, 1.225f, 100000.0f, 90.0f}},
    {"air density 0", {0, 20.0f, 36.3f, 0.0f, 0.0f, 0.0f}},
    {"air density negative", {0, 20.0f, 36.3f, -1.225f, 0.0f, 0.0f}},
};

// Faster than any of the demo vehicles goes in eight seconds from 20 m/s.
constexpr float kHostileWeatherRunaway = 100.0f;

// Sets every body of the world moving at 20 m/s along forward, then steps it
// eight seconds, checking the bodies all the way.
inline void RideThroughWeather(int world, const Vec3& forward, const char* name)
{
    SCOPED_TRACE(name);
    dBodyID bodies[64];
    const int n = OdeWorldBodies(PhyWorldGet(world)->world, bodies, 64);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, 64);
    for (int i = 0; i < n; i++)
        dBodySetLinearVel(bodies[i], 20.0f * forward.x, 20.0f * forward.y, 20.0f * forward.z);
    const dReal* start = dBodyGetPosition(bodies[0]);
    const Vec3 origin{static_cast<float>(start[0]), static_cast<float>(start[1]), static_cast<float>(start[2])};
    for (int step = 1; step <= 4000; step++) {
        PhyWorldStep(world, PhyStepMs());
        if (step % 50 != 0)
            continue;
        for (int i = 0; i < n; i++) {
            const dReal* p = dBodyGetPosition(bodies[i]);
            const dReal* v = dBodyGetLinearVel(bodies[i]);
            const float speed = std::sqrt(static_cast<float>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << "step " << step;
            ASSERT_LT(speed, kHostileWeatherRunaway) << "body " << i << ", step " << step;
            const float dx = static_cast<float>(p[0]) - origin.x, dz = static_cast<float>(p[2]) - origin.z;
            ASSERT_LT(std::sqrt(dx * dx + dz * dz), 8.0f * kHostileWeatherRunaway) << "step " << step;
        }
    }
}

// For each weather of the table: a fresh world 1 with the demo circuit and the
// weather, in which make places a vehicle on the start straight, running, and
// answers its forward axis; then the ride.
template <class Make> void RideEveryHostileWeather(Make make)
{
    const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    for (const HostileWeather& c : kHostileWeathers) {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        ASSERT_EQ(
            PhyWorldLoadTrack(1, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
        ASSERT_EQ(PhyWorldSetWeather(1, &c.weather), 0);
        Vec3 forward{0.0f, 0.0f, 0.0f};
        make(&forward);
        RideThroughWeather(1, forward, c.name);
        PhyShutdown();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
