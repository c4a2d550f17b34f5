// The demo kart driven through weathers far outside any real one.
#include "engine/vehicles/kart/kart_create.h"
#include "tests/engine/physics/hostile_weather.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

// The demo kart in world 1; its id, 0 when it cannot be built.
int CreateDemoKart()
{
    const auto at = [](const char* n) { return kDemoKart + n; };
    int id = 0;
    if (KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                   at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                   at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                   0) != 0)
        return 0;
    return id;
}

TEST(KartWeatherTest, DrivesThroughHostileWeathers)
{
    RideEveryHostileWeather([](Vec3* forward) {
        const int id = CreateDemoKart();
        ASSERT_NE(id, 0);
        *forward = KartRideOff(id);
    });
}

// In the coldest air a world takes, the tyres set at that air barely warm
// from 20 m/s: their pressure stays near the set one, not the gas law's
// ratio over a fraction of a kelvin above absolute zero.
TEST(KartWeatherTest, TyrePressureHoldsInTheColdestAir)
{
    const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    ASSERT_EQ(PhyWorldLoadTrack(1, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
              0);
    const SessionWeather cold = {0, WEATHER_AIR_TEMP_MIN, WEATHER_TRACK_TEMP_MIN, WEATHER_DENSITY_MAX, 0.0f, 0.0f};
    ASSERT_EQ(PhyWorldSetWeather(1, &cold), 0);
    const int id = CreateDemoKart();
    ASSERT_NE(id, 0);
    const Vec3 f = KartRideOff(id);
    KartSetThrottle(id, 1.0f);
    dBodyID bodies[64];
    const int n = OdeWorldBodies(PhyWorldGet(1)->world, bodies, 64);
    for (int i = 0; i < n && i < 64; i++)
        dBodySetLinearVel(bodies[i], 20.0f * f.x, 20.0f * f.y, 20.0f * f.z);
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    for (int step = 1; step <= 5000 && !HasFailure(); step++) {
        PhyWorldStep(1, PhyStepMs());
        for (const KartWheel& w : kart->wheels)
            ASSERT_NEAR(w.pressure, w.coldPressure, 10.0f) << "step " << step;
    }
    PhyShutdown();
}

} // namespace
