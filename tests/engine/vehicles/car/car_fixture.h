// The fixture cars as a physics world takes them: the file fixtures leave
// out the masses their loader tests do not need, so these copies add them.
#pragma once

#include "engine/core/maths_inline.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/local_car.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline const std::string kCarDemo = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/");
inline const std::string kCarFixtures = std::string(MORVALE_SOURCE_DIR "/tests/fixtures/cars/");

// Sends the car off on the demo circuit's start straight, running, with
// automatic shifting and clutch at half throttle; its forward axis.
inline Vec3 CarRideOff(int id)
{
    EXPECT_EQ(CarRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    CarSetAutoShift(id, 1);
    CarSetAutoClutch(id, 1);
    CarSetThrottle(id, 0.5f);
    return Mat4Column(PhyWorldFindCarLocal(id)->chassisPose, 2);
}

inline std::string CarSlurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Inserts lines after the opening brace of the block head (searched from
// from, up to before); a missing block is added at the end of the text.
inline void CarInsertInBlock(std::string& text, const std::string& head, const std::string& lines, size_t from = 0,
                             size_t before = std::string::npos)
{
    const size_t at = text.find(head, from);
    if (at == std::string::npos || at >= before) {
        text += head + lines + "}\n";
        return;
    }
    text.insert(at + head.size(), lines);
}

// Writes the fixture cars into the current folder with a chassis mass and
// inertia, beam masses and every side's moving masses added ahead of the
// keys their blocks already hold.
inline void CarWriteMassedFixtures()
{
    for (const char* f :
         {"pitman_geom.cfg", "pistons_geom.cfg", "strut_geom.cfg", "engine.cfg", "tyre.cfg", "tyres.cfg"})
        std::ofstream(f, std::ios::binary) << CarSlurp(kCarFixtures + f);
    for (const char* f : {"pitman.cfg", "pistons.cfg", "strut.cfg"}) {
        std::string text = CarSlurp(kCarFixtures + f);
        CarInsertInBlock(text, "\nChassis\n{\n", "\tMass = 900\n\tInertia = 900, 1000, 300\n");
        for (int a = 0; a < 3; a++) {
            const std::string head = "\naxle" + std::to_string(a) + "\n{\n";
            if (text.find(head) == std::string::npos)
                continue;
            CarInsertInBlock(text, head, "\tMass = 60\n\tInertiaBox = 1.5, 0.2, 0.2\n");
            for (int s = 0; s < 2; s++) {
                const size_t start = text.find(head);
                const size_t end = text.find("\naxle" + std::to_string(a + 1) + "\n{", start);
                const std::string side = "\n\tside" + std::to_string(s) + "\n\t{\n";
                const std::string lines = "\t\tSpindleMass = 8\n\t\tSpindleInertiaBox = 0.1, 0.3, 0.15\n"
                                          "\t\tLowerMass = 2\n\t\tLowerInertiaBox = 0.4, 0.05, 0.3\n"
                                          "\t\tUpperMass = 2\n\t\tUpperInertiaBox = 0.1, 0.5, 0.1\n";
                const size_t at = text.find(side, start);
                if (at != std::string::npos && at < end)
                    text.insert(at + side.size(), lines);
            }
        }
        std::ofstream(f, std::ios::binary) << text;
    }
}
