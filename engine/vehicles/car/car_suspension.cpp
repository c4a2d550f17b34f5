// Suspension geometry blocks of the car's geometry file.
#include "engine/vehicles/car/car_suspension.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/car/car_axles.h"

#include <cmath>
#include <cstdio>

// Fills one axle record from the keys under a prefix in the car's geometry file. CarLoadSuspension
// matches the type word, reads the steer link and hands over to the reader for that layout; the
// steer link must come first because steered wishbone and strut sides use different keys from
// unsteered ones. Those two layouts are read side by side through shared helpers for the lower
// arm, tie rod and spindle, while beam and solid axles keep their hub, steer and spindle links in
// the axle record itself. An unknown type or a beam linkage count out of range ends the load
// early.
static void CarReadPoint(int h, float* point, const char* prefix, const char* key)
{
    CfgReadFloats(h, point, 3, "%s/%s", prefix, key);
}

// The keys of a wishbone or strut side: "<prefix>/suspension<d>/<key>".
static void CarReadSidePoint(int h, float* point, const char* prefix, int side, const char* key)
{
    CfgReadFloats(h, point, 3, "%s/suspension%d/%s", prefix, side, key);
}

// Called for unsteered sides as well, so these also get a tie rod. The offset is stored as read
// and not added to a length here, unlike the beam linkages' offsets.
static void CarReadTie(int h, CarSuspSide* s, const char* prefix, int d)
{
    CarReadSidePoint(h, s->tieBodyLink, prefix, d, "tie_bodylink");
    CarReadSidePoint(h, s->tieSpindleLink, prefix, d, "tie_spindlelink");
    CfgReadFloat(h, &s->tieOffset, "%s/suspension%d/tie_offset", prefix, d);
}

static void CarReadSpindle(int h, CarSuspSide* s, const char* prefix, int d)
{
    CarReadSidePoint(h, s->spindlePos, prefix, d, "spindle_pos");
    CarReadSidePoint(h, s->spindleRot, prefix, d, "spindle_rot");
    CarReadSidePoint(h, s->hubLink, prefix, d, "hub_link");
}

static void CarReadLowerArm(int h, CarSuspSide* s, const char* prefix, int d)
{
    CarReadSidePoint(h, s->lowerBodyLink0, prefix, d, "lowerarm_bodylink0");
    CarReadSidePoint(h, s->lowerBodyLink1, prefix, d, "lowerarm_bodylink1");
    CarReadSidePoint(h, s->lowerSpindleLink, prefix, d, "lowerarm_spindlelink");
}

static void CarReadWishboneSide(int h, CarSuspSide* s, const char* prefix, int d, int steered)
{
    CarReadLowerArm(h, s, prefix, d);
    CarReadSidePoint(h, s->upperBodyLink0, prefix, d, "upperarm_bodylink0");
    CarReadSidePoint(h, s->upperBodyLink1, prefix, d, "upperarm_bodylink1");
    // This flag decides which of the key names below are looked up, so it has to be read before
    // them.
    CfgReadInt(h, &s->camberSetup, "%s/suspension%d/camber_setup", prefix, d);
    // The first index is camber and the second caster, 0 for the minimum and 1 for the maximum:
    // u[1][0] holds maximum camber with minimum caster.
    float(*u)[2][3] = s->upperSpindleLink; // [camber][caster]
    if (steered) {
        if (s->camberSetup) {
            CarReadSidePoint(h, u[0][0], prefix, d, "upperarm_spindlelink_cambermin_castermin");
            CarReadSidePoint(h, u[0][1], prefix, d, "upperarm_spindlelink_cambermin_castermax");
            CarReadSidePoint(h, u[1][0], prefix, d, "upperarm_spindlelink_cambermax_castermin");
            CarReadSidePoint(h, u[1][1], prefix, d, "upperarm_spindlelink_cambermax_castermax");
        } else {
            // Without camber adjustment just row 0 is filled; row 1 keeps what the record held, so
            // camberSetup must be checked before row 1 is used.
            CarReadSidePoint(h, u[0][0], prefix, d, "upperarm_spindlelink_castermin");
            CarReadSidePoint(h, u[0][1], prefix, d, "upperarm_spindlelink_castermax");
        }
        CfgReadInt(h, &s->casterSteps, "%s/suspension%d/caster_steps", prefix, d);
    } else if (s->camberSetup) {
        // An unsteered side has no caster range, so its camber limits go into caster column 0.
        CarReadSidePoint(h, u[0][0], prefix, d, "upperarm_spindlelink_cambermin");
        CarReadSidePoint(h, u[1][0], prefix, d, "upperarm_spindlelink_cambermax");
    } else {
        // With neither adjustment one fixed point remains, stored at [0][0].
        CarReadSidePoint(h, u[0][0], prefix, d, "upperarm_spindlelink");
    }
    if (s->camberSetup)
        CfgReadInt(h, &s->camberSteps, "%s/suspension%d/camber_steps", prefix, d);
    CarReadSidePoint(h, s->shockBodyLink, prefix, d, "shock_bodylink");
    CarReadSidePoint(h, s->shockLowerArmLink, prefix, d, "shock_lowerarmlink");
    CfgReadFloat(h, &s->shockMinLength, "%s/suspension%d/shock_minlength", prefix, d);
    CarReadTie(h, s, prefix, d);
    CarReadSpindle(h, s, prefix, d);
}

// Here the adjustable point is the strut's upper mount on the body, where a wishbone moves the
// upper arm's spindle link. There is no camber_setup key: both camber limits and camber_steps are
// read for each side.
static void CarReadMacPhersonSide(int h, CarSuspSide* s, const char* prefix, int d, int steered)
{
    CarReadLowerArm(h, s, prefix, d);
    float(*b)[2][3] = s->strutBodyLink; // [camber][caster]
    if (steered) {
        CarReadSidePoint(h, b[0][0], prefix, d, "shock_bodylink_cambermin_castermin");
        CarReadSidePoint(h, b[0][1], prefix, d, "shock_bodylink_cambermin_castermax");
        CarReadSidePoint(h, b[1][0], prefix, d, "shock_bodylink_cambermax_castermin");
        CarReadSidePoint(h, b[1][1], prefix, d, "shock_bodylink_cambermax_castermax");
        CfgReadInt(h, &s->casterSteps, "%s/suspension%d/caster_steps", prefix, d);
    } else {
        // As with an unsteered wishbone side, just caster column 0 is filled and no caster_steps
        // are read.
        CarReadSidePoint(h, b[0][0], prefix, d, "shock_bodylink_cambermin");
        CarReadSidePoint(h, b[1][0], prefix, d, "shock_bodylink_cambermax");
    }
    CfgReadInt(h, &s->camberSteps, "%s/suspension%d/camber_steps", prefix, d);
    CarReadSidePoint(h, s->shockSpindleLink, prefix, d, "shock_spindlelink");
    CfgReadFloat(h, &s->shockMinLength, "%s/suspension%d/shock_minlength", prefix, d);
    CarReadTie(h, s, prefix, d);
    CarReadSpindle(h, s, prefix, d);
}

// Steer links and spindle links of a beam or solid axle.
static void CarReadSteerLinks(int h, CarAxleData* axle, const char* prefix)
{
    // The side number sits at the end of one key and inside the other, as in steer_link0 and
    // spindle0_link.
    for (int d = 0; d < 2; d++) {
        CfgReadFloats(h, axle->steerLinkPoint[d], 3, "%s/steer_link%d", prefix, d);
        CfgReadFloats(h, axle->spindleLink[d], 3, "%s/spindle%d_link", prefix, d);
    }
}

static int CarReadBeam(int h, CarAxleData* axle, const char* prefix)
{
    for (int d = 0; d < 2; d++) {
        // The shocks are the one part of a beam axle kept in the per-side records.
        CarSuspSide* s = &axle->sides[d];
        CfgReadFloats(h, s->shockBodyLink, 3, "%s/shock%d_bodylink", prefix, d);
        CfgReadFloats(h, s->shockAxleLink, 3, "%s/shock%d_axlelink", prefix, d);
        CfgReadFloat(h, &s->shockMinLength, "%s/shock%d_minlength", prefix, d);
    }
    CfgReadInt(h, &axle->linkageCount, "%s/num_linkages", prefix);
    // The record holds six; a count beyond it would leave links unread that
    // the solver then takes as joints at the origin.
    if (axle->linkageCount < 0 || axle->linkageCount > CAR_MAX_LINKAGES) {
        char key[CFG_KEY_SIZE];
        std::snprintf(key, sizeof(key), "%s/num_linkages", prefix);
        // Leaving here skips the linkages, hub links and steering links, so the axle is only
        // partly filled and the caller has to heed the result.
        return CarNameOutside(h, key, CAR_MAX_LINKAGES);
    }
    for (int d = 0; d < axle->linkageCount; d++) {
        float* a = axle->linkageBodyLink[d];
        float* b = axle->linkageAxleLink[d];
        CfgReadFloats(h, a, 3, "%s/linkage%d_bodylink", prefix, d);
        CfgReadFloats(h, b, 3, "%s/linkage%d_axlelink", prefix, d);
        float offset = 0;
        CfgReadFloat(h, &offset, "%s/linkage%d_offset", prefix, d);
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        // The length is the distance between the two points plus the offset, so both must be given
        // in the same coordinates. Points apart by 0.3, 0 and 0.4 give 0.5, and an offset of -0.01
        // shortens that to 0.49.
        axle->linkageLength[d] = std::sqrt(dx * dx + dy * dy + dz * dz) + offset;
    }
    for (int d = 0; d < 2; d++)
        CfgReadFloats(h, axle->hubLink[d], 3, "%s/hub%d_link", prefix, d);
    // A drag link axle reads one drag link and the tie rod joining its spindles, where the steer
    // link types read a link for each side. With another steerLink value no steering points are
    // read.
    if (axle->steerLink == CAR_LINK_DRAG) {
        CarReadPoint(h, axle->dragLink, prefix, "draglink");
        CfgReadFloat(h, &axle->dragLinkOffset, "%s/draglink_offset", prefix);
        for (int d = 0; d < 2; d++)
            CfgReadFloats(h, axle->spindleLink[d], 3, "%s/spindle%d_link", prefix, d);
        CfgReadFloat(h, &axle->tieRodOffset, "%s/tierod_offset", prefix);
    } else if (axle->steerLink == CAR_LINK_STEER || axle->steerLink == CAR_LINK_REAR_STEER) {
        CarReadSteerLinks(h, axle, prefix);
    }
    return 0;
}

int CarLoadSuspension(CarAxleData* axle, int handle, const char* prefix)
{
    // The position in this table is stored as the axle's kind and compared with the CAR_SUSP_
    // constants, so the order must match their values.
    static const char* const kKinds[] = {"beam", "doublewishbone", "macpherson", "solid"};
    char word[32];
    CfgReadString(handle, word, sizeof(word), "%s/type", prefix);
    int kind = -1;
    for (int k = 0; k < 4; k++) {
        if (StrICmp1252(word, kKinds[k]) == 0)
            kind = k;
    }
    // An unknown type returns before anything is written to the axle.
    if (kind < 0)
        return 1;
    axle->kind = kind;
    // Read before the dispatch, since the side readers choose their keys by whether the axle is
    // steered and the beam reader by which link it has.
    CfgReadInt(handle, &axle->steerLink, "%s/steerlink", prefix);
    const int steered = axle->steerLink != CAR_LINK_NONE;
    switch (kind) {
    case CAR_SUSP_BEAM:
        return CarReadBeam(handle, axle, prefix);
    case CAR_SUSP_DOUBLE_WISHBONE:
        for (int d = 0; d < 2; d++)
            CarReadWishboneSide(handle, &axle->sides[d], prefix, d, steered);
        return 0;
    case CAR_SUSP_MACPHERSON:
        for (int d = 0; d < 2; d++)
            CarReadMacPhersonSide(handle, &axle->sides[d], prefix, d, steered);
        return 0;
    // Solid is the kind left over. It takes hub links and, when steered, the steer and spindle
    // links; no shock or arm points are read for it.
    default:
        for (int d = 0; d < 2; d++)
            CfgReadFloats(handle, axle->hubLink[d], 3, "%s/hub%d_link", prefix, d);
        if (steered)
            CarReadSteerLinks(handle, axle, prefix);
        return 0;
    }
}
