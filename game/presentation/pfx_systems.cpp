// The six particle systems of the bikes: loading their definitions, driving
// each rider's wheel and exhaust emitters every network tick, copying the
// live particles to the draw systems and into the replay, and back from it.
#include "game/presentation/pfx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/presentation/bsnd_cfg.h"
#include "game/replay/rpl_stream.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"

// Indexed by PfxSystemIndex, in step with kSystems. The particle arrays are refilled by
// PfxUpdateAll or PfxRestoreFromReplay.
ParticleSystem gBikeParticles[PFX_SYSTEMS];
int gParticlesFrozen;
// Set by PfxLoadAll before any definition is read, and it must stay unchanged until PfxFreeAll,
// since it decides both whether draw systems are made and whether they are deleted.
int gParticlesRecordOnly;

namespace {

// Turns the file's friction into the simulation's drag: 0.03 becomes 1.
constexpr double kFrictionScale = 33.333333333333336;
constexpr float kWheelSpawnRadius = 0.03f;
constexpr float kPipeSpawnRadius = 0.03f;
constexpr int kPathSize = 260;

// Ties a system to its definition file, its emitter kind and its replay channel. The put and get
// of one row must belong to the same channel, or playback would read another system's particles.
struct SystemFile {
    const char* path;
    int kind;
    int (*put)(const void*, int);
    int (*get)(void*, int*);
};
// The rows must follow PfxSystemIndex, because loading, recording and playback use one index for
// this table and for gBikeParticles.
const SystemFile kSystems[PFX_SYSTEMS] = {
    {"effects\\particles\\smoke.cfg", PFX_KIND_SMOKE, RplPutParticles14, RplGetParticles14},
    {"effects\\particles\\dust.cfg", PFX_KIND_SPRAY, RplPutParticles15, RplGetParticles15},
    {"effects\\particles\\sand.cfg", PFX_KIND_SPRAY, RplPutParticles16, RplGetParticles16},
    {"effects\\particles\\water.cfg", PFX_KIND_SPRAY, RplPutParticles17, RplGetParticles17},
    {"effects\\particles\\sparks.cfg", PFX_KIND_SPARKS, RplPutParticles19, RplGetParticles19},
    {"effects\\particles\\exhaustsmoke.cfg", PFX_KIND_EXHAUST, RplPutParticles20, RplGetParticles20},
};

// The one conversion buffer of recording and playback.
ReplayParticle gReplayBuffer[PFX_MAX_PARTICLES];

// More keys than the record holds read as its 5, a negative count as none.
int KeyCount(int cfg, const char* key)
{
    return std::clamp(BsndReadInt(cfg, "%s", key), 0, FX_PART_MAX_KEYS);
}

// Gives the emitter a null position and direction. PfxUpdateSlot and UpdateExhaust bring it back
// by setting a real position again.
void Pause(int system, int emitter)
{
    EngFxPartSetEmitterPos(system, emitter, nullptr, nullptr, 0.0f);
}

Mat4 Pose(const BikeTelemetry* tel)
{
    Mat4 m;
    std::memcpy(m.m, TelChassisPose(tel), sizeof m.m);
    return m;
}

// Whether the wheel's surface selects the system's emitter.
bool Selects(int system, const BikeTelemetryWheel* w)
{
    const int cls = TelSurfaceClass(w);
    switch (system) {
    case PFX_SMOKE:
        // Together with the water case this leaves a gap: a paved surface with a wetness of 0.05
        // selects neither smoke nor spray.
        return SurfaceClassPaved(cls) && TelWetness(w) <= 0.01f;
    case PFX_DUST:
        return cls == SURF_CLASS_GRASS || cls == SURF_CLASS_SOIL;
    case PFX_SAND:
        return cls == SURF_CLASS_SAND;
    case PFX_WATER:
        return SurfaceClassPaved(cls) && TelWetness(w) >= 0.1f;
    default:
        return false;
    }
}

// Velocity and rate of an emitter; a zero or broken strength spawns nothing
// rather than dividing by it.
void SetFlow(const ParticleSystem* ps, int emitter, const Vec3& velocity, float frequency, float m, float strength)
{
    EngFxPartSetEmitterVel(ps->system, emitter, &velocity.x, ps->exitVariance);
    // The test is written as a negation so that a NaN strength also ends up here.
    if (!(strength > 0.0f) || !std::isfinite(strength)) {
        EngFxPartSetEmitterRate(ps->system, emitter, 0.0f, 0.0f);
        return;
    }
    // For spray, strength is m over sizeSpeedScale, so m cancels and the rate is frequency times
    // sizeSpeedScale at any speed. For smoke, a frequency of 20, m of 10 and strength of 2 give a
    // rate of 100.
    const float rate = frequency * m / strength;
    EngFxPartSetEmitterRate(ps->system, emitter, std::isfinite(rate) ? rate : 0.0f, strength);
}

// Smoke strength climbs with engine speed to a peak at smokeTopRps, falls to nothing at
// smokeMaxRps and is scaled by the throttle. One strength serves all pipes, while position and
// direction are worked out for each pipe.
void UpdateExhaust(RiderEffects* fx, const BikeTelemetry* tel)
{
    const ParticleSystem* ps = &gBikeParticles[PFX_EXHAUST];
    // The clamp keeps the loops inside the fixed pipe arrays whatever the record holds.
    const int pipes = std::clamp(fx->pipeCount, 0, RDR_MAX_PIPES);
    if (TelEngineStopped(tel)) {
        for (int k = 0; k < pipes; k++)
            Pause(ps->system, fx->exhaust[k]);
        return;
    }
    const Mat4 pose = Pose(tel);
    const float rps = TelEngineRps(tel);
    const float top = fx->smokeTopRps, max = fx->smokeMaxRps;
    float strength = 0.0f;
    // With top 100 and max 200, 50 gives 0.5, 100 gives 1, 150 gives 0.5 and 200 gives 0. The
    // second branch divides only when rps is at least top and below max, so max - top is above 0
    // there.
    if (rps < top)
        strength = top > 0.0f ? rps / top : 0.0f;
    else if (rps < max)
        strength = 1.0f - (rps - top) / (max - top);
    strength *= TelEngineThrottle(tel);
    const float speed = rps * ps->exitSpeedScale;
    const float* chassisVel = TelVelocity(tel);
    for (int k = 0; k < pipes; k++) {
        Vec3 pos, axis;
        const Vec3 local = {fx->pipePos[k][0], fx->pipePos[k][1], fx->pipePos[k][2]};
        const Vec3 dir = {fx->pipeDir[k][0], fx->pipeDir[k][1], fx->pipeDir[k][2]};
        // The outlet is a point and takes the chassis position as well as its rotation; the
        // direction is only rotated.
        Mat4TransformPoint(&pos, &pose, &local);
        Mat4RotateVec(&axis, &pose, &dir);
        EngFxPartSetEmitterPos(ps->system, fx->exhaust[k], &pos.x, &axis.x, kPipeSpawnRadius);
        // Half the chassis velocity is added to the exit speed along the pipe: at 40 forward, with
        // gas leaving backwards at 10, the particles still move forward at 10.
        const Vec3 v = {chassisVel[0] * 0.5f + axis.x * speed, chassisVel[1] * 0.5f + axis.y * speed,
                        chassisVel[2] * 0.5f + axis.z * speed};
        float length = 0.0f;
        Vec3Length(&length, &v);
        EngFxPartSetEmitterVel(ps->system, fx->exhaust[k], &v.x, ps->exitVariance);
        // The rate follows the combined velocity, so it depends on the bike's speed as well as on
        // the engine's.
        const float rate = length * ps->frequency;
        const bool spawn = std::isfinite(rate) && std::isfinite(strength);
        EngFxPartSetEmitterRate(ps->system, fx->exhaust[k], spawn ? rate : 0.0f, spawn ? strength : 0.0f);
    }
}

} // namespace

// Handles and tuning values are zeroed before the file is opened, so a failed load leaves system
// 0, which the update and free code test for, and a key that the kind does not use stays 0.
int PfxLoadDefinition(ParticleSystem* ps, const char* path, int kind)
{
    ps->system = ps->drawSystem = ps->particleCount = 0;
    ps->emitterKind = kind;
    ps->minSpeed = ps->minSlip = ps->exitSpeedScale = ps->exitAngle = 0.0f;
    ps->exitVariance = ps->frequency = ps->sizeSpeedScale = ps->sizeSlipScale = 0.0f;
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0 || cfg == 0)
        return 1;
    char folder[kPathSize];
    StrCopy(folder, sizeof folder, path);
    const char* slash = std::max(std::strrchr(folder, '\\'), std::strrchr(folder, '/'));
    // Cuts the path just after its last separator, of either kind, so that the texture name can be
    // appended directly: "effects\particles\dust.cfg" leaves "effects\particles\". A path without
    // a separator leaves an empty folder.
    folder[slash ? slash - folder + 1 : 0] = '\0';

    ParticleParams p;
    // Zeroing the block means that parameters not set below, and colour or alpha keys past their
    // counts, reach the engine as 0.
    std::memset(&p, 0, sizeof p);
    p.poolSize = PFX_MAX_PARTICLES;
    p.maxLife = BsndReadFloat(cfg, 0.0f, "max_life");
    p.gravity = BsndReadFloat(cfg, 0.0f, "gravity");
    p.drag = static_cast<float>(BsndReadFloat(cfg, 0.0f, "friction") * kFrictionScale);
    p.startSize = BsndReadFloat(cfg, 0.0f, "start_size");
    p.endSize = BsndReadFloat(cfg, 0.0f, "end_size");
    p.colourKeyCount = KeyCount(cfg, "num_color_keys");
    for (int i = 0; i < p.colourKeyCount; i++) {
        const float t = BsndReadFloat(cfg, 0.0f, "color_key%d/time", i);
        // The file gives each colour key a single time, while the record keeps one per channel, so
        // all three get the same.
        p.red[i].time = p.green[i].time = p.blue[i].time = t;
        p.red[i].value = BsndReadFloat(cfg, 0.0f, "color_key%d/red", i);
        p.green[i].value = BsndReadFloat(cfg, 0.0f, "color_key%d/green", i);
        p.blue[i].value = BsndReadFloat(cfg, 0.0f, "color_key%d/blue", i);
    }
    p.alphaKeyCount = KeyCount(cfg, "num_alpha_keys");
    for (int i = 0; i < p.alphaKeyCount; i++) {
        p.alpha[i].time = BsndReadFloat(cfg, 0.0f, "alpha_key%d/time", i);
        p.alpha[i].value = BsndReadFloat(cfg, 0.0f, "alpha_key%d/alpha", i);
    }
    p.scale[0] = p.scale[1] = p.scale[2] = 1.0f;

    char texture[kPathSize] = {};
    int slots = 0, motionDraw = 0;
    float motionScale = 0.0f;
    // Texture and motion keys matter only for drawing, so record-only mode leaves them unread and
    // makes no draw system further down.
    if (!gParticlesRecordOnly) {
        char name[kPathSize] = {};
        BsndReadText(cfg, name, sizeof name, "texture");
        std::snprintf(texture, sizeof texture, "%s%s", folder, name);
        slots = BsndReadInt(cfg, "texture_slots");
        motionDraw = BsndReadInt(cfg, "motion/draw");
        if (motionDraw != 0)
            motionScale = BsndReadFloat(cfg, 0.0f, "motion/scale");
    }
    // From here on the kind decides which keys are read. Spray and sparks have a speed threshold,
    // smoke a slip threshold, and the exhaust has no exit angle because its pipes give the
    // direction.
    if (kind == PFX_KIND_SPRAY || kind == PFX_KIND_SPARKS)
        ps->minSpeed = BsndReadFloat(cfg, 0.0f, "min_speed");
    if (kind == PFX_KIND_SMOKE)
        ps->minSlip = BsndReadFloat(cfg, 0.0f, "min_slip");
    if (kind >= PFX_KIND_SPRAY && kind <= PFX_KIND_EXHAUST) {
        ps->exitSpeedScale = BsndReadFloat(cfg, 0.0f, "exit_speed_scale");
        ps->exitVariance = BsndReadFloat(cfg, 0.0f, "exit_variance");
        ps->frequency = BsndReadFloat(cfg, 0.0f, "frequency");
    }
    if (kind >= PFX_KIND_SPRAY && kind <= PFX_KIND_SPARKS)
        ps->exitAngle = BsndReadFloat(cfg, 0.0f, "exit_angle");
    if (kind == PFX_KIND_SPRAY)
        ps->sizeSpeedScale = BsndReadFloat(cfg, 0.0f, "size_speed_scale");
    if (kind == PFX_KIND_SMOKE)
        ps->sizeSlipScale = BsndReadFloat(cfg, 0.0f, "size_slip_scale");
    EngCfgClose(cfg);

    EngFxPartCreate(&ps->system, &p);
    if (!gParticlesRecordOnly) {
        EngFxSpriteCreate(&ps->drawSystem, PFX_MAX_PARTICLES);
        EngFxSpriteSetTexture(ps->drawSystem, texture, slots);
        if (motionDraw != 0)
            EngFxSpriteSetFacing(ps->drawSystem, motionScale);
    }
    return 0;
}

// The mode flag has to be set before the definitions are loaded, as they check it to decide on
// draw systems. A definition that fails to open does not stop the others; its system just stays
// empty.
int PfxLoadAll(const float* trackMin, const float* trackMax, int recordOnly)
{
    gParticlesRecordOnly = recordOnly ? 1 : 0;
    gParticlesFrozen = 0;
    SkidCreateMarks(trackMin, trackMax);
    SkidCreateWake(trackMin, trackMax);
    for (int i = 0; i < PFX_SYSTEMS; i++)
        PfxLoadDefinition(&gBikeParticles[i], kSystems[i].path, kSystems[i].kind);
    BsndLoadImpacts();
    return 0;
}

// A handle of 0 means never created and is skipped. Both handles are zeroed at the end, so freeing
// twice deletes nothing the second time.
int PfxFreeSystem(ParticleSystem* ps)
{
    if (!gParticlesRecordOnly && ps->drawSystem != 0)
        EngFxSpriteDelete(ps->drawSystem);
    if (ps->system != 0)
        EngFxPartDestroy(ps->system);
    ps->system = ps->drawSystem = ps->particleCount = 0;
    return 0;
}

int PfxFreeAll()
{
    BsndFreeImpacts();
    for (ParticleSystem& ps : gBikeParticles)
        PfxFreeSystem(&ps);
    SkidFreeMarks();
    SkidFreeWake();
    return 0;
}

// Works out velocity, rate and strength for one wheel whose surface has already selected this
// system. Below the speed or slip threshold it returns without touching the emitter, which relies
// on the caller having set the rate to 0 first.
int PfxEmitWheel(ParticleSystem* ps, int emitter, const BikeTelemetry* tel, int wheel)
{
    const int kind = ps->emitterKind;
    if (kind != PFX_KIND_SPRAY && kind != PFX_KIND_SMOKE)
        return 0;
    const BikeTelemetryWheel* w = &tel->wheels[wheel];
    const float s = TelWheelSpin(w) * TelLoadedRadius(w);
    const float* n = TelContactNormal(w);
    const Mat4 pose = Pose(tel);
    // The wheel's surface speed is laid along the chassis' negative z axis and turned into world
    // space by the pose.
    const Vec3 back = {0.0f, 0.0f, -s};
    Vec3 source;
    Mat4RotateVec(&source, &pose, &back);
    const double angle = ps->exitAngle * MTH_DEG_TO_RAD;
    // The exit angle splits the exit speed into a part along the ground and one along the contact
    // normal: a scale of 0.5 at 30 degrees gives 0.43 and 0.25.
    const float along = ps->exitSpeedScale * static_cast<float>(std::cos(angle));
    const float up = ps->exitSpeedScale * static_cast<float>(std::sin(angle));
    float m = 0.0f, strength = 0.0f;
    if (kind == PFX_KIND_SPRAY) {
        // The speed keeps its sign here, so with a threshold of 0 or more a wheel turning
        // backwards throws up nothing.
        if (s < ps->minSpeed)
            return 0;
        Vec3Length(&m, &source);
        strength = ps->sizeSpeedScale != 0.0f ? m / ps->sizeSpeedScale : 0.0f;
    } else {
        const float ls = TelLongSlip(w), lt = TelLatSlip(w);
        // Slip is weighted by load, so the same slip gives less smoke on a lightly loaded wheel.
        // The test below uses <=, so even with a threshold of 0 some slip is needed.
        const float g = std::sqrt(ls * ls + lt * lt) * TelLoad(w);
        if (g <= ps->minSlip)
            return 0;
        const float* wv = TelContactVelocity(w);
        const Vec3 wheelVel = {wv[0], wv[1], wv[2]};
        float wheelSpeed = 0.0f;
        Vec3Length(&wheelSpeed, &wheelVel);
        // The larger of the two speeds is used, so that a locked wheel, whose surface speed is 0,
        // still smokes while it is dragged along.
        m = std::max(std::fabs(s), wheelSpeed);
        // The backward surface motion and the wheel's velocity partly cancel: 20 back and 15
        // forward leave 5 back, while a locked wheel leaves 15 forward.
        Vec3Add(&source, &source, &wheelVel);
        // The slip ratio is damped at low speed: the arctangent term is 0.5 at m = 5 and nears 1
        // as m grows, so a ratio of 2 at that speed gives strength 1.
        strength = ps->sizeSlipScale != 0.0f
                       ? g / ps->sizeSlipScale * static_cast<float>(std::atan(m / 5.0f) / MTH_HALF_PI)
                       : 0.0f;
    }
    const Vec3 velocity = {source.x * along + n[0] * m * up, source.y * along + n[1] * m * up,
                           source.z * along + n[2] * m * up};
    SetFlow(ps, emitter, velocity, ps->frequency, m, strength);
    return 0;
}

// One tick of a rider's effects. A held bike has all its emitters paused and lays no marks or
// wakes; otherwise marks and wakes are updated, then the four wheel systems, then the exhaust. The
// engine must already hold the emitters named in fx.
int PfxUpdateSlot(RiderEffects* fx, const BikeTelemetry* tel, float dt)
{
    // Runs parallel to systems below: the same index must name a wheel's emitters and the system
    // that owns them.
    int* const wheelEmitters[4] = {fx->smoke, fx->dust, fx->sand, fx->water};
    const int systems[4] = {PFX_SMOKE, PFX_DUST, PFX_SAND, PFX_WATER};
    const int pipes = std::clamp(fx->pipeCount, 0, RDR_MAX_PIPES);
    if (!TelNotHeld(tel)) {
        for (int i = 0; i < 4; i++)
            for (int w = 0; w < 2; w++)
                Pause(gBikeParticles[systems[i]].system, wheelEmitters[i][w]);
        for (int k = 0; k < pipes; k++)
            Pause(gBikeParticles[PFX_EXHAUST].system, fx->exhaust[k]);
        return 0;
    }
    SkidUpdateMarks(fx->skid, tel);
    SkidUpdateWake(fx->wake, tel, dt);
    for (int i = 0; i < 4; i++) {
        ParticleSystem* ps = &gBikeParticles[systems[i]];
        for (int w = 0; w < 2; w++) {
            const BikeTelemetryWheel* wheel = &tel->wheels[w];
            const int emitter = wheelEmitters[i][w];
            if (!TelWheelContact(wheel)) {
                Pause(ps->system, emitter);
                continue;
            }
            EngFxPartSetEmitterPos(ps->system, emitter, TelContactPoint(wheel), TelContactNormal(wheel),
                                   kWheelSpawnRadius);
            // Every touching wheel's emitters start the tick at rate 0 and only the selected one
            // is raised again. Without this, an emitter would go on spawning after its wheel moved
            // to another surface or fell below the threshold.
            EngFxPartSetEmitterRate(ps->system, emitter, 0.0f, 0.0f);
            if (Selects(systems[i], wheel))
                PfxEmitWheel(ps, emitter, tel, w);
        }
    }
    // The exhaust does not depend on wheel contact, so it goes on while the bike is in the air.
    UpdateExhaust(fx, tel);
    return 0;
}

int PfxToReplay(int count, const DrawParticle* in, ReplayParticle* out)
{
    for (int i = 0; i < count; i++) {
        ReplayParticle& r = out[i];
        // Clears the unused bytes too, so the replay never stores leftovers from the previous use
        // of the shared buffer.
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.position, in[i].position, sizeof r.position);
        std::memcpy(r.velocity, in[i].direction, sizeof r.velocity);
        r.colour = in[i].colour;
        // Only the low byte is kept: slot 300 comes back as 44.
        r.seed = static_cast<uint8_t>(in[i].textureSlot & 0xff);
        // Thousandths, truncated, within what 16 bits hold.
        const double size = static_cast<double>(in[i].size) * 1000.0;
        // A size of 0.0125 is stored as 12, one of 70 as 65535, and a negative or NaN size as 0.
        r.size = static_cast<uint16_t>(size > 0.0 ? std::min(size, 65535.0) : 0.0);
    }
    return 0;
}

int PfxFromReplay(int count, const ReplayParticle* in, DrawParticle* out)
{
    for (int i = 0; i < count; i++) {
        DrawParticle& d = out[i];
        std::memcpy(d.position, in[i].position, sizeof d.position);
        std::memcpy(d.direction, in[i].velocity, sizeof d.direction);
        d.colour = in[i].colour;
        d.textureSlot = in[i].seed;
        // Undoes the scaling but not the truncation, so a size recorded as 0.0125 comes back as
        // 0.012.
        d.size = static_cast<float>(in[i].size) / 1000.0f;
    }
    return 0;
}

// A system without particles is still written with a count of 0. The conversion buffer is shared,
// so each channel must be handed over before the next one is converted.
int PfxRecord()
{
    for (int i = 0; i < PFX_SYSTEMS; i++) {
        const ParticleSystem& ps = gBikeParticles[i];
        const int n = std::clamp(ps.particleCount, 0, PFX_MAX_PARTICLES);
        PfxToReplay(n, ps.particles, gReplayBuffer);
        kSystems[i].put(gReplayBuffer, n);
    }
    return 0;
}

// Runs after the riders' PfxUpdateSlot calls of the tick. Trails are aged and drawn first, then
// the live particles are fetched, recorded and passed to the draw systems, so the replay and the
// screen get the same set.
int PfxUpdateAll(float dt)
{
    SkidDraw(dt);
    for (ParticleSystem& ps : gBikeParticles) {
        int n = 0;
        // A system that was not loaded or whose fetch fails counts as empty, so last tick's
        // particles are neither recorded nor drawn again.
        if (ps.system == 0 || EngFxPartGetParticles(ps.system, &n, ps.particles, PFX_MAX_PARTICLES) != 0)
            n = 0;
        ps.particleCount = std::clamp(n, 0, PFX_MAX_PARTICLES);
    }
    PfxRecord();
    if (!gParticlesRecordOnly)
        for (ParticleSystem& ps : gBikeParticles)
            EngFxSpriteSetParticles(ps.drawSystem, ps.particles, ps.particleCount);
    return 0;
}

// Overwrites the live particle arrays with those of the replay and draws them; the next
// PfxUpdateAll fetches the simulation's own particles again.
int PfxRestoreFromReplay()
{
    for (int i = 0; i < PFX_SYSTEMS; i++) {
        ParticleSystem& ps = gBikeParticles[i];
        int n = 0;
        // A channel that cannot be read clears its system's display rather than leaving the
        // previous particles standing.
        if (kSystems[i].get(gReplayBuffer, &n) != 0)
            n = 0;
        n = std::clamp(n, 0, PFX_MAX_PARTICLES);
        PfxFromReplay(n, gReplayBuffer, ps.particles);
        ps.particleCount = n;
        EngFxSpriteSetParticles(ps.drawSystem, ps.particles, n);
    }
    return 0;
}

int PfxFreeze()
{
    gParticlesFrozen = 1;
    return 0;
}

int PfxUnfreeze()
{
    // Without a freeze before it the call does nothing, so the whole mark ring is handed over only
    // when a freeze really ends.
    if (!gParticlesFrozen)
        return 0;
    gParticlesFrozen = 0;
    SkidShowAll();
    return 0;
}

int PfxIsFrozen()
{
    return gParticlesFrozen;
}
