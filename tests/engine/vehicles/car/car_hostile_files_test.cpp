// The demo car with values in its files far outside any real car.
#include "engine/vehicles/car/car_create.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/engine/vehicles/hostile_files.h"

#include <gtest/gtest.h>

namespace {

using CarHostileFilesTest = HostileFilesTest;

// The copied demo car below root built in world 1: CarCreate's status.
int CreateDemoCar(const std::string& root, int* id)
{
    const std::string folder = root + "cars/demo2000/";
    return CarCreate(id, 1, (folder + "demo2000.cfg").c_str(), (folder + "tyres/tyresets.cfg").c_str(), "demo2000", 0,
                     0);
}

TEST_P(CarHostileFilesTest, RidesOrIsRefused)
{
    CopyData({"cars/demo2000"});
    int id = 0;
    const int refused = CreateDemoCar(root_, &id);
    EXPECT_EQ(refused, GetParam().rides ? 0 : 1);
    if (refused)
        return;
    // Whatever was expected, a vehicle built must ride.
    RideThroughWeather(1, CarRideOff(id), GetParam().name);
}

const HostileValue kCarValues[] = {
    {"chassis mass 1e400", "cars/demo2000/demo2000.cfg", "Chassis/Mass", "1e400", false},
    {"tyre radius 1e9 m", "cars/demo2000/tyres/slick_front.cfg", "radius", "1e9", false},
    {"spring rate 1e12 N/m", "cars/demo2000/demo2000.cfg", "axle0/shock0/Spring/Range", "1e12, 10000, 1e12", false},
    {"geometry point 1e30 m away", "cars/demo2000/geometry.cfg", "chassis_mass", "0, 1e30, -0.30", false},
    {"spindle mass of 100000 digits", "cars/demo2000/demo2000.cfg", "axle0/side0/SpindleMass", kHostileDigits, false},
    {"drivetrain friction 1000", "cars/demo2000/demo2000.cfg", "Driveline/DrivetrainFriction", "1000", false},
    {"tyre unloaded radius 1e4 m", "cars/demo2000/tyres/slick_front.cfg", "R0", "1e4", false},
    {"chassis mass 1e6 kg", "cars/demo2000/demo2000.cfg", "Chassis/Mass", "1e6", false},
    // A car that could never move.
    {"torque curve without points", "cars/demo2000/engine.cfg", "torque/numpoints", "0", false},
    {"driveline efficiency -99", "cars/demo2000/demo2000.cfg", "Driveline/efficiency", "-99", false},
    {"driveline efficiency 2", "cars/demo2000/demo2000.cfg", "Driveline/efficiency", "2", false},
    {"heat transfer factor -99", "cars/demo2000/demo2000.cfg", "engine/HeatTransferFactor", "-99", false},
};

INSTANTIATE_TEST_SUITE_P(Values, CarHostileFilesTest, ::testing::ValuesIn(kCarValues), HostileValueName);

// A value the readers read only in part is refused as such, as the file
// writes it, not for the number read from its start.
using CarPartNumberTest = HostileFilesTest;

TEST_P(CarPartNumberTest, IsRefusedAsSuch)
{
    CopyData({"cars/demo2000"});
    int id = 0;
    ExpectRefusedAsReadInPart([&] { return CreateDemoCar(root_, &id); });
}

const HostileValue kCarPartNumbers[] = {
    {"chassis mass 0x1p30", "cars/demo2000/demo2000.cfg", "Chassis/Mass", "0x1p30", false},
    {"clutch ratio 0x1", "cars/demo2000/demo2000.cfg", "engine/Ratio", "0x1", false},
    {"tyre radius 0.3m", "cars/demo2000/tyres/slick_front.cfg", "radius", "0.3m", false},
};

INSTANTIATE_TEST_SUITE_P(Values, CarPartNumberTest, ::testing::ValuesIn(kCarPartNumbers), HostileValueName);

} // namespace
