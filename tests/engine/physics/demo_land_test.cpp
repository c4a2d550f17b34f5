// The demo circuit's land as the physics meets it: a box dropped onto the
// infield comes to rest on the ground there.
#include "engine/physics/centre_line.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Loads a generated track into world 1, picks a spot well inside the loop of its main line, and
// drops a box there to see whether it settles on the surface. InfieldPoint turns the centre line
// into a polygon and scans a grid for a point far enough from it. The test asks the surface mesh
// for the ground height at that point, and this height serves both to place the box and to judge
// where it came to rest.
const std::string kDemo = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");

// A point inside the loop of the main line and at least margin from it.
bool InfieldPoint(const CentreLine& line, float margin, float* outX, float* outZ)
{
    std::vector<float> px, pz;
    // One polygon corner for every 4 units of line.
    for (float d = 0; d < line.length; d += 4) {
        float x, z;
        SrfCentreFindSegment(&line, d, 0, &x, &z);
        px.push_back(x);
        pz.push_back(z);
    }
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (size_t i = 0; i < px.size(); i++) {
        minX = std::min(minX, px[i]);
        maxX = std::max(maxX, px[i]);
        minZ = std::min(minZ, pz[i]);
        maxZ = std::max(maxZ, pz[i]);
    }
    // A coarse scan over the polygon's bounding box. The first point that qualifies is returned,
    // which need not be the one furthest from the line.
    for (float x = minX; x < maxX; x += 7.1f)
        for (float z = minZ; z < maxZ; z += 6.3f) {
            bool inside = false;
            float nearest = 1e30f;
            // j trails i by one and starts at the last corner, so the edge that closes the loop is
            // tested too.
            for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++) {
                // Even-odd rule: each edge crossed on the way to +x flips the flag, so an odd
                // number means inside. Comparing both ends with the same strict test counts a
                // shared corner once and skips level edges, which keeps the division away from
                // zero.
                if ((pz[i] > z) != (pz[j] > z) && x < (px[j] - px[i]) * (z - pz[i]) / (pz[j] - pz[i]) + px[i])
                    inside = !inside;
                // Measured to the corners, not the edges. With corners at most 4 apart this hardly
                // matters: 80 from the nearest corner is still at least sqrt(80 * 80 - 2 * 2),
                // about 79.97, from the edge.
                nearest = std::min(nearest, std::hypot(px[i] - x, pz[i] - z));
            }
            if (inside && nearest > margin) {
                *outX = x;
                *outZ = z;
                return true;
            }
        }
    return false;
}

TEST(DemoLand, ABoxDroppedInTheInfieldRestsThere)
{
    RegisterStandInVehicles();
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    ASSERT_EQ(PhyWorldLoadTrack(1, kDemo.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0),
              0);
    int id = 0;
    ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, &id, 1), nullptr);
    PhysWorld* w = PhyWorldGet(1);
    float x = 0, z = 0;
    ASSERT_TRUE(InfieldPoint(w->surface.main, 80, &x, &z));
    float ground = 0, normal[3];
    int32_t cls = 0;
    SurfaceValue value{};
    ASSERT_EQ(SrfMeshHitNearest(&w->surface, &ground, normal, &cls, &value, x, z, 100), 1);
    EXPECT_EQ(cls, 4) << "grass";

    double mass = 20;
    GeomTag tag = PhyRiderTag(&mass, 0);
    dSpaceID space = dSimpleSpaceCreate(w->space);
    // ODE stores just the pointer, so the tag has to stay alive for as long as the world is
    // stepped.
    dGeomSetData(reinterpret_cast<dGeomID>(space), &tag);
    dBodyID body = dBodyCreate(w->world);
    dMass m;
    dMassSetBoxTotal(&m, 20, 1, 1, 1);
    dBodySetMass(body, &m);
    dGeomID geom = dCreateBox(space, 1, 1, 1);
    dGeomSetBody(geom, body);
    // The position is the box's centre. Its underside starts 1.5 above the ground, and at rest the
    // centre should be half a box height, 0.5, above it.
    dBodySetPosition(body, x, ground + 2, z);
    PhyWorldStep(1, 3000);
    const dReal* p = dBodyGetPosition(body);
    const dReal* v = dBodyGetLinearVel(body);
    // Resting on the land, within a slope's tilt of the box.
    EXPECT_NEAR(p[1], ground + 0.5f, 0.1f);
    EXPECT_NEAR(p[0], x, 0.5f);
    EXPECT_NEAR(p[2], z, 0.5f);
    EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.05);
    PhyShutdown();
}

} // namespace
