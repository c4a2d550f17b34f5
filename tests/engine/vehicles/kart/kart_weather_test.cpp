// The demo kart driven through weathers far outside any real one.
#include "engine/vehicles/kart/kart_create.h"
#include "tests/engine/physics/hostile_weather.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(KartWeatherTest, DrivesThroughHostileWeathers)
{
    RideEveryHostileWeather([](Vec3* forward) {
        const auto at = [](const char* n) { return kDemoKart + n; };
        int id = 0;
        ASSERT_EQ(KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                             at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                             at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(),
                             "demo125", 0, 0),
                  0);
        *forward = KartRideOff(id);
    });
}

} // namespace
