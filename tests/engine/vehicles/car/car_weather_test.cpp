// The demo car driven through weathers far outside any real one.
#include "engine/vehicles/car/car_create.h"
#include "tests/engine/physics/hostile_weather.h"
#include "tests/engine/vehicles/car/car_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(CarWeatherTest, DrivesThroughHostileWeathers)
{
    RideEveryHostileWeather([](Vec3* forward) {
        int id = 0;
        ASSERT_EQ(CarCreate(&id, 1, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                            "demo2000", 0, 0),
                  0);
        *forward = CarRideOff(id);
    });
}

} // namespace
