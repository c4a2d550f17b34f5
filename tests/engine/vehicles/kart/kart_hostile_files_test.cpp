// The demo kart with values in its files far outside any real kart.
#include "engine/vehicles/kart/kart_create.h"
#include "tests/engine/vehicles/hostile_files.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

using KartHostileFilesTest = HostileFilesTest;

TEST_P(KartHostileFilesTest, RidesOrIsRefused)
{
    CopyData({"karts/demo125"});
    const auto at = [this](const char* n) { return root_ + "karts/demo125/" + n; };
    int id = 0;
    const int refused =
        KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                   at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                   at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0, 0);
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

} // namespace
