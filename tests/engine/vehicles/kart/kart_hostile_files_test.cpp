// The demo kart with values in its files far outside any real kart.
#include "engine/vehicles/kart/kart_create.h"
#include "tests/engine/vehicles/hostile_files.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

using KartHostileFilesTest = HostileFilesTest;

// The copied demo kart below root built in world 1: KartCreate's status.
int CreateDemoKart(const std::string& root, int* id)
{
    const auto at = [&root](const char* n) { return root + "karts/demo125/" + n; };
    return KartCreate(id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                      at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                      at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                      0);
}

TEST_P(KartHostileFilesTest, RidesOrIsRefused)
{
    CopyData({"karts/demo125"});
    int id = 0;
    const int refused = CreateDemoKart(root_, &id);
    EXPECT_EQ(refused, GetParam().rides ? 0 : 1);
    if (refused)
        return;
    // Whatever was expected, a vehicle built must ride.
    RideThroughWeather(1, KartRideOff(id), GetParam().name);
}

const HostileValue kKartValues[] = {
    {"chassis mass 1e400", "karts/demo125/chassis.cfg", "Chassis/CentralMass", "1e400", false},
    {"tyre radius 1e30 m", "karts/demo125/tyres/slick_front.cfg", "radius", "1e30", false},
    {"axle stiffness 1e12 N/m", "karts/demo125/chassis.cfg", "rearaxle/axletype1/K", "1e12", false},
    {"geometry point 1e30 m away", "karts/demo125/chassis_geom.cfg", "chassiscentral_mass", "0, 1e30, 0", false},
    {"driver mass of 100000 digits", "karts/demo125/driver.cfg", "mass", kHostileDigits, false},
    {"spindle length 1000 m", "karts/demo125/chassis.cfg", "spindle0/SpindleLength", "1000", false},
    {"tyre shift coefficient 100", "karts/demo125/tyres/slick_front.cfg", "p_Vx2", "100", false},
    // A kart that could never move.
    {"torque curve without points", "karts/demo125/engine_curves.cfg", "torque/numpoints", "0", false},
    {"driveline efficiency -99", "karts/demo125/engine.cfg", "Driveline/efficiency", "-99", false},
    {"driveline efficiency 2", "karts/demo125/engine.cfg", "Driveline/efficiency", "2", false},
    {"heat transfer factor -99", "karts/demo125/engine.cfg", "engine/HeatTransferFactor", "-99", false},
};

INSTANTIATE_TEST_SUITE_P(Values, KartHostileFilesTest, ::testing::ValuesIn(kKartValues), HostileValueName);

// A value the readers read only in part is refused as such, as the file
// writes it, not for the number read from its start.
using KartPartNumberTest = HostileFilesTest;

TEST_P(KartPartNumberTest, IsRefusedAsSuch)
{
    CopyData({"karts/demo125"});
    int id = 0;
    ExpectRefusedAsReadInPart([&] { return CreateDemoKart(root_, &id); });
}

const HostileValue kKartPartNumbers[] = {
    {"chassis mass 0x1p30", "karts/demo125/chassis.cfg", "Chassis/CentralMass", "0x1p30", false},
    {"primary ratio 0x3", "karts/demo125/engine.cfg", "engine/Ratio", "0x3", false},
    {"driver mass 75kg", "karts/demo125/driver.cfg", "mass", "75kg", false},
};

INSTANTIATE_TEST_SUITE_P(Values, KartPartNumberTest, ::testing::ValuesIn(kKartPartNumbers), HostileValueName);

} // namespace
