// The demo bike with values in its files far outside any real bike.
#include "tests/engine/bike/demo_bike_fixture.h"
#include "tests/engine/vehicles/hostile_files.h"

#include <gtest/gtest.h>

namespace {

using BikeHostileFilesTest = HostileFilesTest;

TEST_P(BikeHostileFilesTest, RidesOrIsRefused)
{
    CopyData({"bikes/demo1000", "tyres/demo_slicks", "rider"});
    BikeRegisterModel();
    int id = 0;
    const int refused = BikeCreate(&id, 1, (root_ + "bikes/demo1000/demo1000.cfg").c_str(),
                                   (root_ + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                                   (root_ + "rider/racer.cfg").c_str(), 1, 0, 1);
    EXPECT_EQ(refused, GetParam().rides ? 0 : 1);
    if (refused)
        return;
    // Whatever was expected, a vehicle built must ride.
    RideThroughWeather(1, DemoBikeRideOff(id), GetParam().name);
}

// The rider's files are not the bike's: a rider beyond what the model bears
// is read as a missing one, and the bike rides with the default rider.
const HostileValue kBikeValues[] = {
    {"chassis mass 1e400", "bikes/demo1000/demo1000.cfg", "Chassis/Mass", "1e400", false},
    {"tyre radius 1e30 m", "tyres/demo_slicks/front.cfg", "Radius", "1e30", false},
    {"spring rate 1e12 N/m", "bikes/demo1000/demo1000.cfg", "Rear_Suspension/Spring/Range", "1e12, 2500, 1e12", false},
    {"geometry point 1e30 m away", "bikes/demo1000/geometry.cfg", "fwheel", "0, 1e30, 1.13564", false},
    {"frame stiffness of 100000 digits", "bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness", kHostileDigits,
     false},
    // Below the million, where a key breaks the model at its own bound.
    {"tyre unloaded radius 1e6 m", "tyres/demo_slicks/front.cfg", "R0", "1e6", false},
    {"frame damping 1e4", "bikes/demo1000/demo1000.cfg", "Chassis/FrontLatDamping", "1e4", false},
    {"rear preload 1000 m", "bikes/demo1000/demo1000.cfg", "Rear_Suspension/Preload/Range", "1000, 0.001, 0.020",
     false},
    {"shock mount 1000 m aside", "bikes/demo1000/geometry.cfg", "shock_chassis", "1000, 0.6837, 0.3350", false},
    {"heat transfer factor -99", "bikes/demo1000/demo1000.cfg", "engine/HeatTransferFactor", "-99", false},
    {"rider mass 1e400", "rider/racer.cfg", "mass", "1e400", true},
};

INSTANTIATE_TEST_SUITE_P(Values, BikeHostileFilesTest, ::testing::ValuesIn(kBikeValues), HostileValueName);

} // namespace
