// Rider defaults and files. Kind 0 is the seated road rider; kinds 1 and 2
// ride in a standing posture and use the fore/aft spring keys of their own.
// A kind outside 0..2 rides as the seated rider: his mass, box and
// parameter defaults, so that the body is built and stays damped.
#include "engine/bike/bike_rider.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/physics/phys_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

enum {
    RIDER_KIND0 = 1,         // a default for kind 0
    RIDER_KIND12 = 2,        // a default for kinds 1 and 2
    RIDER_STANDING_ONLY = 8, // read only for kinds 1 and 2
    RIDER_DIVISOR = 16,      // the model divides by it: 0 or less keeps the default
    RIDER_ALL = RIDER_KIND0 | RIDER_KIND12,
};

#define RP(field) offsetof(BikeRiderParams, field)
static const struct {
    const char* key;
    size_t offset;
    float kind0;
    float kind12;
    int flags;
} kRiderParams[] = {
    {"LeanSpeed", RP(leanSpeed), 10, 10, RIDER_ALL},
    {"PitchSpeed", RP(pitchSpeed), 4, 8, RIDER_ALL},
    {"PitchSpring/Forward", RP(pitchSpringForward), 5, 1.5f, RIDER_ALL},
    {"PitchSpring/Backward", RP(pitchSpringBackward), 5, 1.0f, RIDER_ALL},
    {"PitchSpring/Damping", RP(pitchSpringDamping), 0.8f, 0.5f, RIDER_ALL},
    {"RotationSpring", RP(rotationSpring), 5, 5, RIDER_ALL},
    {"LongSpring", RP(longSpring), 0, 30000, RIDER_KIND12 | RIDER_STANDING_ONLY},
    {"SpringsFactor", RP(springsFactor), 0, 3, RIDER_KIND12 | RIDER_STANDING_ONLY},
    {"LongDamping", RP(longDamping), 0.8f, 0.8f, RIDER_ALL},
    {"Legs/SeatSpring", RP(legsSeatSpring), 720, 720, RIDER_ALL},
    {"Legs/StandSpring", RP(legsStandSpring), 360, 360, RIDER_ALL},
    {"Legs/CompDamping", RP(legsCompDamping), 0.8f, 0.8f, RIDER_ALL},
    {"Legs/ExtDamping", RP(legsExtDamping), 2.4f, 2.4f, RIDER_ALL},
    {"Lean", RP(lean), 45, 45, RIDER_ALL},
    {"Sitting/Lean", RP(sittingLean), 20, 20, RIDER_ALL},
    {"Standing/Pos", RP(standingPos), -0.05f, -0.05f, RIDER_ALL},
    {"Sitting/Pitch/Forward", RP(sittingPitchForward), 40, 40, RIDER_ALL},
    {"Sitting/Pitch/Backward", RP(sittingPitchBackward), 20, 20, RIDER_ALL},
    {"Standing/Pitch/Forward", RP(standingPitchForward), 35, 35, RIDER_ALL},
    {"Standing/Pitch/Backward", RP(standingPitchBackward), 0, 0, RIDER_ALL},
    {"sitting/pitch/MaxAngleForward", RP(sittingMaxAngleForward), 30, 30, RIDER_ALL | RIDER_DIVISOR},
    {"sitting/pitch/MaxAngleBackward", RP(sittingMaxAngleBackward), 30, 30, RIDER_ALL | RIDER_DIVISOR},
    {"sitting/pitch/Rate", RP(sittingPitchRate), 300, 300, RIDER_ALL | RIDER_DIVISOR},
    {"standing/pitch/MaxAngleForward", RP(standingMaxAngleForward), 45, 45, RIDER_ALL | RIDER_DIVISOR},
    {"standing/pitch/MaxAngleBackward", RP(standingMaxAngleBackward), 45, 45, RIDER_ALL | RIDER_DIVISOR},
    {"standing/pitch/Rate", RP(standingPitchRate), 450, 450, RIDER_ALL | RIDER_DIVISOR},
    {"wheelie/pitch/MaxAngle", RP(wheelieMaxAngle), 45, 45, RIDER_ALL | RIDER_DIVISOR},
    {"wheelie/pitch/Rate", RP(wheelieRate), 450, 450, RIDER_ALL | RIDER_DIVISOR},
    {"stoppie/pitch/MaxAngle", RP(stoppieMaxAngle), 45, 45, RIDER_ALL | RIDER_DIVISOR},
    {"stoppie/pitch/Rate", RP(stoppieRate), 450, 450, RIDER_ALL | RIDER_DIVISOR},
    {"jump/pitch/MaxAngle", RP(jumpMaxAngle), 45, 45, RIDER_ALL | RIDER_DIVISOR},
    {"jump/pitch/Rate", RP(jumpRate), 450, 450, RIDER_ALL | RIDER_DIVISOR},
    {"stability/pitch/factor", RP(stabilityPitchFactor), 10, 10, RIDER_ALL},
    {"stability/pitch/rate", RP(stabilityPitchRate), 1, 1, RIDER_ALL},
    {"stability/yaw/factor", RP(stabilityYawFactor), 2, 2, RIDER_ALL},
    {"stability/yaw/rate", RP(stabilityYawRate), 0.5f, 0.5f, RIDER_ALL},
    {"stability/roll/factor", RP(stabilityRollFactor), 2, 2, RIDER_ALL},
    {"stability/roll/rate", RP(stabilityRollRate), 0, 0, RIDER_ALL},
};
#undef RP

static float* BikeRiderParam(BikeRiderParams* params, size_t offset)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(params) + offset);
}

// Reference mass of the body box: 75 kg seated, 80 kg standing.
static double BikeRiderReferenceMass(int kind)
{
    return BikeRiderStandingKind(kind) ? 80.0 : 75.0;
}

int BikeSetRiderDefaults(LocalBike* bike, int part)
{
    BikeRider* r = &bike->rider;
    const bool standing = BikeRiderStandingKind(r->kind);
    if (part == BIKE_RIDER_MASS)
        r->bodyMass = BikeRiderReferenceMass(r->kind);
    else if (part == BIKE_RIDER_BOX)
        r->bodyBox = standing ? Vec3{0.5f, 1.4f, 0.4f} : Vec3{0.5f, 1.0f, 0.7f};
    return 0;
}

int BikeSetRiderLimits(LocalBike* bike)
{
    const int flag = BikeRiderStandingKind(bike->rider.kind) ? RIDER_KIND12 : RIDER_KIND0;
    for (const auto& p : kRiderParams) {
        if (!(p.flags & flag))
            continue;
        *BikeRiderParam(&bike->rider.params, p.offset) = flag == RIDER_KIND0 ? p.kind0 : p.kind12;
    }
    bike->rider.params.steerRot = 1;
    return 0;
}

static void BikeReadRiderParams(LocalBike* bike, int h)
{
    const bool standing = BikeRiderStandingKind(bike->rider.kind);
    for (const auto& p : kRiderParams) {
        if ((p.flags & RIDER_STANDING_ONLY) && !standing)
            continue;
        float value = 0.0f;
        if (CfgReadFloat(h, &value, "%s", p.key) != 0 || ((p.flags & RIDER_DIVISOR) && !(value > 0.0f)))
            continue;
        *BikeRiderParam(&bike->rider.params, p.offset) = value;
    }
    int steerRot = 0;
    if (CfgReadInt(h, &steerRot, "steer_rot") == 0)
        bike->rider.params.steerRot = steerRot;
}

// 0, or 2 for a mass no body has.
static int BikeReadRiderFile(LocalBike* bike, int h, const char* path, int massOnly)
{
    BikeRider* r = &bike->rider;
    // A file without a mass rides with the default rider of the bike's kind.
    if (PhyCfgReadDouble(h, &r->bodyMass, "mass") != 0)
        BikeSetRiderDefaults(bike, BIKE_RIDER_MASS);
    else if (!(r->bodyMass > 0.0))
        return 2;
    CfgReadFloats(h, &r->fallRef.x, 3, "fall_ref");
    CfgReadFloat(h, &r->detachBlend, "detach_blend");
    if (!massOnly) {
        BikeSetRiderLimits(bike);
        char paramsPath[STR_PATH_SIZE];
        int p = 0;
        if (VehCfgReadFile(h, paramsPath, StrPathFolder(path), "params") == 0 && CfgOpen(&p, paramsPath) == 0) {
            BikeReadRiderParams(bike, p);
            CfgClose(p);
        }
        CfgReadInt(h, &r->customParams, "custom_params");
    }
    return 0;
}

// The rider files set aside so far this run, each with its last-write time:
// every bike of a rider set, in the catalogue and then in each session, reads
// its file again, and one line says all there is to mend.
static struct {
    char path[STR_PATH_SIZE];
    int64_t written;
} sSetAside[16];
static int sSetAsideCount;

// Whether the rider file at path was set aside before and has not changed
// since.
static bool BikeRiderSetAsideBefore(const char* path)
{
    int64_t written = 0;
    VfsLastWrite(path, &written);
    for (int i = 0; i < sSetAsideCount; i++)
        if (VfsSameName(sSetAside[i].path, path))
            return sSetAside[i].written == written;
    return false;
}

static void BikeRiderNoteSetAside(const char* path)
{
    int64_t written = 0;
    VfsLastWrite(path, &written);
    int at = 0;
    while (at < sSetAsideCount && !VfsSameName(sSetAside[at].path, path))
        at++;
    if (at == sSetAsideCount) {
        // Past the last slot the oldest is forgotten: it is named once more.
        if (sSetAsideCount < static_cast<int>(sizeof(sSetAside) / sizeof(sSetAside[0])))
            sSetAsideCount++;
        else
            at = 0;
    }
    StrCopy(sSetAside[at].path, sizeof(sSetAside[at].path), path);
    sSetAside[at].written = written;
}

int BikeLoadRider(LocalBike* bike, const char* path, int massOnly)
{
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    // A rider whose files hold numbers beyond what the model bears is taken
    // as unreadable, left as it was for the caller's defaults.
    const BikeRider kept = bike->rider;
    if (BikeRiderSetAsideBefore(path)) {
        CfgClose(h);
        return 1;
    }
    int noBody = 0;
    const int refused = VehLoadBounded([&] {
        noBody = BikeReadRiderFile(bike, h, path, massOnly);
        return 0;
    });
    // A file set aside is unread, its mass too: only a mass read as a
    // number refuses the bike.
    if (refused) {
        CfgClose(h);
        CfgNameRefusedFile(path, "the rider file is set aside for the number named above: the rider rides with the "
                                 "defaults of the bike's rider kind");
        BikeRiderNoteSetAside(path);
        bike->rider = kept;
        return 1;
    }
    if (noBody) {
        CfgNameRefusedKey(h, "a rider's mass must be above 0; the bike is refused", "mass");
        CfgClose(h);
        bike->rider = kept;
        return 2;
    }
    CfgClose(h);
    BikeRider* r = &bike->rider;
    if (r->kind == RIDER_KIND_SEATED || BikeRiderStandingKind(r->kind)) {
        const float scale = static_cast<float>(std::cbrt(r->bodyMass / BikeRiderReferenceMass(r->kind)));
        Vec3Scale(&r->bodyBox, &r->bodyBox, scale);
    }
    return 0;
}
