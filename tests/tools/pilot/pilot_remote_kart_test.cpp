// A remote kart following the demo kart the pilot drives on the demo
// circuit: every 30 ms tick the driven kart's state goes to a remote kart in
// the other world, where the held demo kart waits behind the start; the
// remote kart keeps close to each pose through the corners, on its wheels.
#include "tools/pilot/pilot.h"

#include "engine/core/rotation.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_remote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The kart's configuration is read from the source tree, while the track comes from the build
// tree, so the track must have been generated before this test runs.
const std::string kKart = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
const std::string kTrack = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

// Both branches pass the same nine files in the same order, so the remote kart is built from the
// same data as the driven one. The create call's result is returned as it is, 0 on success.
int CreateKart(int world, int* id, bool remote)
{
    // Returns a temporary string that lives until the end of the full create call; its c_str()
    // must not be kept beyond that.
    const auto at = [](const char* n) { return kKart + n; };
    if (remote)
        return KartRemoteCreate(id, world, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                                at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                                at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                                at("rbumper.cfg").c_str(), "demo125");
    return KartCreate(id, world, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                      at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                      at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                      0);
}

// Takes a snapshot of body 1, the same body whose poses the test compares later.
RemoteVehicleState StateOf(const LocalKart& k)
{
    RemoteVehicleState s;
    // Clears whatever is not filled in below, so no stack garbage reaches the remote kart.
    std::memset(&s, 0, sizeof(s));
    s.active = 1;
    std::memcpy(s.pose, k.bodyPoses[1].m, sizeof(s.pose));
    s.velocity[0] = k.velocity.x, s.velocity[1] = k.velocity.y, s.velocity[2] = k.velocity.z;
    // The kart's acceleration is scaled by 9.81, so 1 g is sent as 9.81 m/s²; the velocities go
    // over unscaled.
    s.acceleration[0] = k.localAcceleration.x * 9.81f;
    s.acceleration[1] = k.localAcceleration.y * 9.81f;
    s.acceleration[2] = k.localAcceleration.z * 9.81f;
    s.angularVelocity[0] = k.angularVelocity.x, s.angularVelocity[1] = k.angularVelocity.y;
    s.angularVelocity[2] = k.angularVelocity.z;
    s.kart.steering = k.steering;
    for (int w = 0; w < 4; w++) {
        s.kart.cornerFlex[w] = k.cornerState[w].flexAngle;
        // Radians become degrees here, a quarter turn being sent as 90; the spin speed is not
        // converted.
        s.kart.wheelAngle[w] = k.wheels[w].angle * MTH_RAD_TO_DEG_F;
        s.kart.wheelSpeed[w] = k.wheels[w].spinSpeed;
    }
    return s;
}

TEST(PilotRemoteKartTest, FollowsADrivenKartThroughTheCorners)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    // The same track in both worlds gives them the same coordinates, so poses can be compared
    // directly across them.
    for (int world : {1, 2})
        ASSERT_EQ(PhyWorldLoadTrack(world, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, 0, 1),
                  0);
    int driven = 0, held = 0, remote = 0;
    ASSERT_EQ(CreateKart(1, &driven, false), 0);
    ASSERT_EQ(CreateKart(2, &held, false), 0);
    ASSERT_EQ(CreateKart(2, &remote, true), 0);
    Pilot pilot;
    ASSERT_EQ(PilotStartKart(&pilot, 1, driven, (kTrack + "bestline.tl").c_str(), PilotFourWheelLimits()), 0);
    ASSERT_EQ(KartRespawn(driven, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(KartRespawn(held, 0.0f, 110.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(KartSetHold(held, 1), 0);
    const LocalKart* kart = PhyWorldFindKartLocal(driven);
    const LocalKart* heldKart = PhyWorldFindKartLocal(held);
    const RemoteKart* rk = PhyWorldFindKartRemote(remote);
    ASSERT_TRUE(kart && heldKart && rk);
    // Only x and z are kept, since the held kart may still settle vertically.
    const Vec3 heldAt = {heldKart->bodyPoses[1].m[3], 0.0f, heldKart->bodyPoses[1].m[11]};

    float worstGap = 0.0f, worstYaw = 0.0f, topSpeed = 0.0f, turned = 0.0f;
    int offWheels = 0;
    Vec3 startAngles;
    Mat4ToEuler(&startAngles, &kart->bodyPoses[1]);
    // 2000 ticks of 15 steps of 0.002 s each.
    for (int tick = 0; tick < 2000; tick++) { // 60 s
        PilotTickKart(&pilot);
        const RemoteVehicleState s = StateOf(*kart);
        // The state is sent before the steps, so the remote kart must carry the motion on for 30
        // ms. At 15 m/s that is 0.45 m, so one that merely stayed at the sent pose would break the
        // 0.25 m limit.
        ASSERT_EQ(KartRemoteSetState(remote, &s), 0);
        for (int k = 0; k < 15; k++) {
            // Both worlds advance in lockstep, so the poses compared below belong to the same
            // moment.
            PhyWorldStepOnce(1, 0.002f);
            PhyWorldStepOnce(2, 0.002f);
        }
        if (tick < 10)
            continue; // the driven kart settles onto its tyres
        const Mat4& a = kart->bodyPoses[1];
        const Mat4& b = rk->kart.bodyPoses[1];
        const float dx = a.m[3] - b.m[3], dy = a.m[7] - b.m[7], dz = a.m[11] - b.m[11];
        worstGap = std::max(worstGap, std::sqrt(dx * dx + dy * dy + dz * dz));
        Vec3 ea, eb;
        Mat4ToEuler(&ea, &a);
        Mat4ToEuler(&eb, &b);
        // Headings wrap: 179 and -179 degrees are 2 apart, not 358.
        worstYaw = std::max(worstYaw, static_cast<float>(std::fabs(MthAngleDiffDeg(ea.y, eb.y))));
        // The largest angle away from the starting heading, not a running sum, so weaving on a
        // straight does not add up.
        turned = std::max(turned, static_cast<float>(std::fabs(MthAngleDiffDeg(ea.y, startAngles.y))));
        topSpeed = std::max(topSpeed, kart->speed);
        RemoteVehicleState out;
        ASSERT_EQ(KartRemoteGetState(remote, &out), 0);
        // Sampled once per tick after its last step, so a brief lift between samples goes
        // uncounted.
        for (const RemoteVehicleWheel& w : out.kart.wheels)
            if (!w.contact || w.surfaceClass != 0)
                offWheels++;
    }
    std::printf("60 s: top %.1f km/h, turned up to %.0f deg; remote within %.3f m and %.2f deg, %d wheel ticks off "
                "the asphalt or the ground\n",
                topSpeed * 3.6f, turned, worstGap, worstYaw, offWheels);
    // A kart that barely moved would be easy to follow; this and the next check make the limits
    // below meaningful.
    EXPECT_GT(topSpeed, 15.0f);
    EXPECT_GT(turned, 120.0f) << "the drive reached the corners";
    EXPECT_LT(worstGap, 0.25f);
    EXPECT_LT(worstYaw, 3.0f);
    EXPECT_LT(offWheels, 40) << "a wheel may lift for a probe or two on a kerb";
    // The held kart behind the start was never hit.
    EXPECT_NEAR(heldKart->bodyPoses[1].m[3], heldAt.x, 0.01f);
    EXPECT_NEAR(heldKart->bodyPoses[1].m[11], heldAt.z, 0.01f);
    // The checks above read through pointers to karts in the worlds, so they come before the
    // shutdown.
    PilotStop(&pilot);
    PhyShutdown();
}

} // namespace
