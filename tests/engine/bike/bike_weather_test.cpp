// The demo bike ridden through weathers far outside any real one.
#include "tests/engine/bike/demo_bike_fixture.h"
#include "tests/engine/physics/hostile_weather.h"

#include <gtest/gtest.h>

namespace {

TEST(BikeWeatherTest, RidesThroughHostileWeathers)
{
    RideEveryHostileWeather([](Vec3* forward) {
        BikeRegisterModel();
        int id = 0;
        ASSERT_EQ(DemoBikeCreateBike(&id, 1), 0);
        *forward = DemoBikeRideOff(id);
    });
}

} // namespace
