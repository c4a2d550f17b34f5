// A crowd of remote karts or cars whose peers' vehicles break down at every
// state: each state placed, then a force that is no number on the body it is
// followed with, which the world's guard stops before the solver. What the
// log names of each copy over seconds of states.
#pragma once

#include "engine/physics/phys_world.h"
#include "interface/vehicle_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

struct BrokenCrowd {
    int world;
    std::vector<int> ids;
    std::vector<RemoteVehicleState> states; // each copy's, placed at every one
    std::function<int(int, const RemoteVehicleState*)> setState;
    std::function<dBodyID(int)> body; // null: the copy is broken
};

// Forty copies in world 1, first the one given and the rest made by create,
// in four lanes lane metres apart and rows row metres apart; state gives a
// copy's state at (dx, dz) from where the first stands.
inline void BrokenCrowdFill(BrokenCrowd* c, int first, const std::function<int(int*)>& create,
                            const std::function<RemoteVehicleState(float, float)>& state, float lane, float row)
{
    c->world = 1;
    c->ids.push_back(first);
    while (c->ids.size() < 40) {
        int id = 0;
        ASSERT_EQ(create(&id), 0);
        c->ids.push_back(id);
    }
    for (size_t i = 0; i < c->ids.size(); i++)
        c->states.push_back(state(lane * (static_cast<float>(i % 4) - 1.5f), row * static_cast<float>(i / 4)));
}

// The times text holds what.
inline int BrokenCrowdCount(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// Rides the crowd for seconds at 30 states a second; broken: each copy breaks
// down after each state. The lines of the log naming each copy stopped, and
// all it said in *log.
inline std::vector<int> BrokenCrowdRide(const BrokenCrowd& c, int seconds, bool broken, std::string* log)
{
    ::testing::internal::CaptureStderr();
    for (int step = 0; step < seconds * 500; step++) {
        if (step % 17 == 0) {
            for (size_t i = 0; i < c.ids.size(); i++) {
                c.setState(c.ids[i], &c.states[i]);
                if (dBodyID b = broken ? c.body(c.ids[i]) : nullptr)
                    dBodyAddForce(b, NAN, 0.0f, 0.0f);
            }
        }
        PhyWorldStepOnce(c.world, 0.002f);
    }
    *log = ::testing::internal::GetCapturedStderr();
    std::vector<int> lines;
    for (int id : c.ids) {
        const std::string what = "(vehicle " + std::to_string(id) + " of world " + std::to_string(c.world) + ")";
        lines.push_back(BrokenCrowdCount(*log, what + " stopped"));
    }
    return lines;
}
