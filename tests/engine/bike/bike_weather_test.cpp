// The demo bike ridden through weathers far outside any real one.
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/core/vec_ops.h"
#include "engine/physics/phys_file.h"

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
        ASSERT_EQ(BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        BikeSetAutoShift(id, 1);
        BikeSetAutoClutch(id, 1);
        BikeSetThrottle(id, 0.5f);
        const LocalBike* bike = PhyWorldFindBikeLocal(id);
        Mat4 m;
        PhyGetBodyMatrix(bike->chassis.body, &m, &bike->massState.chassisCentre);
        *forward = Col(m, 2);
    });
}

} // namespace
