// Geometry file reader. Which points are read depends on the suspension
// kinds; what a kind does not use stays zero.
#include "engine/bike/bike_geometry.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/local_bike.h"
#include "engine/core/cfg_file.h"

#include <cstdio>

// Fills a BikeGeometry from a keyed file and, when a bike is given, loads that bike's collision
// sets through the same open handle. BikeLoadGeometry drives the work: it opens the file, takes
// version and id, reads the points key by key and closes the handle on the way out.
// BikeReadSuspension does the part that depends on the suspension, first turning each type word
// into a kind and then reading the points of that kind, with BikeReadLinkage for rear ends that
// have links. The load fails on a failed open, an id result of 2 or a refused collision set; other
// read results do not stop it.
static const char* const kFrontWords[] = {"telescopic", "Push Arm", "Trail Arm", "Rigid"};
// A word's position is the number stored in rearKind, which is then compared with the BIKE_REAR_
// constants, so this order and that enum have to change together.
static const char* const kRearWords[] = {
    "classic", "Linkage Rocker Chassis", "Linkage Rod Chassis", "Linkage Rocker Swingarm", "Linkage Rod Swingarm",
    "Hardtail"};

// Index of word in words, 0 (the first kind) when it names none.
template <int N> static int BikeKindOf(const char* word, const char* const (&words)[N])
{
    // "Trail Arm" in the front table stops the loop at i = 2, which is BIKE_FRONT_TRAIL_ARM. N
    // comes from the array itself, so a longer table needs no separate count.
    for (int i = 0; i < N; i++) {
        if (StrICmp1252(word, words[i]) == 0)
            return i;
    }
    return 0;
}

static void BikeReadVec3(int h, Vec3* v, const char* key)
{
    // Three floats are written from x onward, which relies on Vec3 holding x, y and z next to each
    // other. The key goes through "%s" so that it is not itself taken as a format.
    CfgReadFloats(h, &v->x, 3, "%s", key);
}

// A link: its point, and its length from the key or, when the key is missing
// and a fallback point is named, the distance between the two points.
static void BikeReadLink(int h, Vec3* point, float* length, const char* pointKey, const char* lengthKey,
                         const char* fallbackKey)
{
    BikeReadVec3(h, point, pointKey);
    // A nonzero result means the length was not read. The point has to be read before this, as the
    // fallback length is measured from it: (0, 0, 0) to (0, 3, 4) gives 5.
    if (CfgReadFloat(h, length, "%s", lengthKey) != 0 && fallbackKey) {
        Vec3 fallback;
        BikeReadVec3(h, &fallback, fallbackKey);
        *length = Vec3DistanceF(point, &fallback);
    }
}

static void BikeReadLinkage(int h, BikeGeometry* g, int version)
{
    // rearKind must already be set when this runs. For the other linkage kinds link1 is the rocker
    // and link2 the rod, whatever the version.
    const bool rodFirst = (g->rearKind == BIKE_REAR_ROD_CHASSIS || g->rearKind == BIKE_REAR_ROD_SWINGARM);
    if (!rodFirst) {
        BikeReadLink(h, &g->link1Point, &g->link1Length, "rocker_chassis", "rocker_length", "rocker_rod");
        BikeReadLink(h, &g->link2Point, &g->link2Length, "rod_swingarm", "rod_length", "rod_rocker");
        BikeReadVec3(h, &g->shockLinkPoint, "shock_rocker");
        g->rodLength = g->link2Length;
    } else if (version < 2) {
        // Below version 2 a rod kind stores its links the other way round: link1 is the rod and
        // link2 the rocker. rodLength therefore copies link1Length here, and link2Length in the
        // other two branches.
        BikeReadLink(h, &g->link1Point, &g->link1Length, "rod_swingarm", "rod_length", "rod_rocker");
        BikeReadLink(h, &g->link2Point, &g->link2Length, "rocker_chassis", "rocker_length", "rocker_rod");
        BikeReadVec3(h, &g->shockLinkPoint, "shock_rod");
        g->rodLength = g->link1Length;
    } else {
        // From version 2 on link1 is the rocker again. No fallback key is named, so a missing
        // length is not worked out from a distance.
        BikeReadLink(h, &g->link1Point, &g->link1Length, "rocker_swingarm", "rocker_length", nullptr);
        BikeReadLink(h, &g->link2Point, &g->link2Length, "rod_chassis", "rod_length", nullptr);
        BikeReadVec3(h, &g->shockLinkPoint, "shock_rocker");
        g->rodLength = g->link2Length;
    }
}

static void BikeReadSuspension(int h, BikeGeometry* g, int version)
{
    // One buffer serves both type words, which works because the front word is turned into its
    // kind before the rear word is read over it.
    char word[64];
    CfgReadString(h, word, sizeof(word), "fsusp_type");
    g->frontKind = BikeKindOf(word, kFrontWords);
    // The two arm kinds read these in addition to the upper and lower points, since they also pass
    // the next test.
    if (g->frontKind == BIKE_FRONT_PUSH_ARM || g->frontKind == BIKE_FRONT_TRAIL_ARM) {
        CfgReadFloat(h, &g->frontMinLength, "front_minlength");
        BikeReadVec3(h, &g->steerFsusp, "steer_fsusp");
        BikeReadVec3(h, &g->fsuspJoint, "fsusp_joint");
    }
    if (g->frontKind != BIKE_FRONT_RIGID) {
        BikeReadVec3(h, &g->frontUpper, "front_upper");
        BikeReadVec3(h, &g->frontLower, "front_lower");
        CfgReadFloat(h, &g->frontLength, "front_length");
    }
    CfgReadFloat(h, &g->rearLength, "rear_length");
    CfgReadFloat(h, &g->shockMinLength, "shock_minlength");
    CfgReadString(h, word, sizeof(word), "rsusp_type");
    g->rearKind = BikeKindOf(word, kRearWords);
    const int rear = g->rearKind;
    // A range test that leans on the order of the kinds: it takes in the classic rear and the two
    // chassis linkages.
    if (rear <= BIKE_REAR_ROD_CHASSIS)
        BikeReadVec3(h, &g->shockChassis, "shock_chassis");
    // The classic shock gets both a chassis and a swingarm point, a linkage kind one of the two,
    // and a hardtail neither.
    if (rear == BIKE_REAR_CLASSIC || rear == BIKE_REAR_ROCKER_SWINGARM || rear == BIKE_REAR_ROD_SWINGARM)
        BikeReadVec3(h, &g->shockSwingarm, "shock_swingarm");
    if (rear >= BIKE_REAR_ROCKER_CHASSIS && rear <= BIKE_REAR_ROD_SWINGARM) {
        BikeReadLinkage(h, g, version);
        // The -90 default applies to linkage kinds alone; for the classic and hardtail kinds
        // refAngle keeps the caller's zero.
        if (CfgReadFloat(h, &g->refAngle, "ref_angle") != 0)
            g->refAngle = -90.0f;
    }
}

int BikeLoadGeometry(BikeGeometry* geometry, LocalBike* bike, const char* path)
{
    int h = 0;
    if (CfgOpen(&h, path) != 0)
        return 1;
    BikeGeometry* g = geometry;
    int version = 1;
    // A file without a version counts as version 1, which selects the older rod layout in
    // BikeReadLinkage. Assigning it again makes the result independent of what the failed read
    // left behind.
    if (CfgReadInt(h, &version, "version") != 0)
        version = 1;
    if (VehCfgReadId(h, g->geomId, sizeof(g->geomId), "id") == 2) {
        CfgClose(h);
        return 1;
    }
    BikeReadVec3(h, &g->chassisSteer, "chassis_steer");
    CfgReadFloat(h, &g->rakeOffset, "rakeangle_offset");
    CfgReadFloat(h, &g->rakeMin, "rakeangle_min");
    CfgReadFloat(h, &g->rakeMax, "rakeangle_max");
    CfgReadInt(h, &g->rakeSteps, "rakeangle_steps");
    BikeReadVec3(h, &g->steerJoint, "steer_joint");
    BikeReadVec3(h, &g->chassisRsuspMin, "chassis_rsusp_min");
    BikeReadVec3(h, &g->chassisRsuspMax, "chassis_rsusp_max");
    CfgReadInt(h, &g->pivotSteps, "swingarmpivot_steps");
    BikeReadVec3(h, &g->rsuspJoint, "rsusp_joint");
    BikeReadSuspension(h, g, version);
    BikeReadVec3(h, &g->frontWheel, "fwheel");
    BikeReadVec3(h, &g->rearWheelMin, "rwheel_min");
    BikeReadVec3(h, &g->rearWheelMax, "rwheel_max");
    CfgReadInt(h, &g->swingarmSteps, "swingarm_steps");
    BikeReadVec3(h, &g->chassisMass, "chassis_mass");
    BikeReadVec3(h, &g->steerMass, "steer_mass");
    BikeReadVec3(h, &g->fsuspMass, "fsusp_mass");
    BikeReadVec3(h, &g->rsuspMass, "rsusp_mass");
    BikeReadVec3(h, &g->fuel, "fuel");
    BikeReadVec3(h, &g->pressureCenter, "pressure_center");
    BikeReadVec3(h, &g->pressureCenterLat, "pressure_center_lat");
    BikeReadVec3(h, &g->pressureCenterVert, "pressure_center_vert");
    BikeReadVec3(h, &g->wingLeft, "wing_left");
    BikeReadVec3(h, &g->wingRight, "wing_right");
    BikeReadVec3(h, &g->riderMass, "rider_mass");
    BikeReadVec3(h, &g->rider, "rider");
    BikeReadVec3(h, &g->riderView, "rider_view");
    BikeReadVec3(h, &g->frontSprocket, "front_sprocket");
    CfgReadFloat(h, &g->rearSprocket, "rear_sprocket");
    CfgReadFloat(h, &g->chainPitch, "chain_pitch");
    BikeReadVec3(h, &g->tCam, "t-cam");
    CfgReadInt(h, &g->standKind, "stand_type");
    // standLink1 and standLink2 hold different points by kind: "stand_linkfront" is the second for
    // a linked stand but the first for a paddock stand. Code using them has to look at standKind
    // first.
    if (g->standKind == BIKE_STAND_LINKED) {
        BikeReadVec3(h, &g->standLink1, "stand_link");
        BikeReadVec3(h, &g->standLink2, "stand_linkfront");
    } else if (g->standKind == BIKE_STAND_PADDOCK) {
        BikeReadVec3(h, &g->standLink1, "stand_linkfront");
        BikeReadVec3(h, &g->standLink2, "stand_linkrear");
    }
    BikeReadVec3(h, &g->groundClearanceRef, "ground_clearance_ref");
    BikeReadVec3(h, &g->seatHeightRef, "seat_height_ref");
    int status = 0;
    if (bike) {
        // The sets come from the same handle, so this has to run before CfgClose. The order of
        // names must match the order of sets.
        CollisionSet* sets[4] = {&bike->chassis.collision, &bike->steering.collision, &bike->frontSuspension.collision,
                                 &bike->rearSuspension.collision};
        const char* const names[4] = {"chassis", "steer", "fsusp", "rsusp"};
        for (int i = 0; i < 4; i++) {
            // The first refusal ends the loop, leaving later sets unloaded. Sets loaded before it
            // and the geometry read so far stay in place although the result is 1.
            if (PhyCollSetLoad(sets[i], h, names[i]) != 0) {
                status = 1;
                break;
            }
        }
    }
    CfgClose(h);
    return status ? 1 : 0;
}
