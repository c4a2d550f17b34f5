// Particle simulation.
#include "engine/scene/fx_particles.h"

#include "engine/core/checksum.h"
#include "engine/core/handle_table.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Simulates pools of particles, each system owning its pool, a copy of its parameters and a table
// of emitters. Callers set emitter position, rate and velocity between ticks; FxPartUpdateAll then
// runs Advance on each system, where emitters spawn through Emit and Spawn before Move updates the
// live particles. Motion is recomputed from the start values and the age rather than accumulated,
// so tick length adds no drift. FxPartGetParticles copies the result out. All systems draw from
// one random generator, so the order of systems, emitters and draws shapes every later result.
struct SimParticle {
    float sizeFactor;
    Vec3 startPosition, startVelocity;
    float age; // drives the motion
    Vec3 position, velocity;
    int alive;
    float life; // drives size and colour; starts late for weak spawns
    float size;
    uint32_t colour;
    // Fixed at spawn and handed out as the sprite's textureSlot.
    uint8_t randomByte;
};

struct ParticleEmitter {
    Vec3 position, previous;
    float radius;
    // Unit vectors across the disc's normal; Emit scales them to place a spawn around the path.
    Vec3 discU, discV;
    int paused;
    float rate, factor;
    float carry; // from the start of the next tick to the next spawn
    Vec3 velocity;
    float spread; // degrees
    float speed;
    Vec3 direction, coneU, coneV;
};

// The pool is a separate allocation, so FreeSystem has to run before the record is removed.
struct ParticleSim {
    int poolSize;
    SimParticle* pool;
    ParticleParams params;
    HandleTable* emitters;
};

struct {
    HandleTable* systems;
} sPart;

ParticleSim* FindSystem(int handle)
{
    return static_cast<ParticleSim*>(HndFind(sPart.systems, handle));
}

ParticleEmitter* FindEmitter(int system, int emitter)
{
    ParticleSim* s = FindSystem(system);
    return s ? static_cast<ParticleEmitter*>(HndFind(s->emitters, emitter)) : nullptr;
}

float Random()
{
    return static_cast<float>(MthRandomUnit());
}

// Unit vectors v = normalise(x x n) and u = n x v spanning the plane
// across n; both zero when n lies along x.
void PlaneFrame(const Vec3& n, Vec3* u, Vec3* v)
{
    const Vec3 x = {1, 0, 0};
    // For n = (0, 1, 0) this gives v = (0, 0, 1) and u = (1, 0, 0).
    Vec3Cross(v, &x, &n);
    Vec3Normalize(v, v);
    Vec3Cross(u, &n, v);
}

// Linear between keys and flat beyond both ends. Keys of 1 at time 0 and 0 at time 0.5 give 1 +
// 0.25 / 0.5 * (0 - 1) = 0.5 at f 0.25. No keys give 0, so a system without alpha keys is fully
// transparent.
float KeyValue(const ParticleKey* keys, int n, float f)
{
    if (n < 1)
        return 0;
    if (f <= keys[0].time)
        return keys[0].value;
    if (f >= keys[n - 1].time)
        return keys[n - 1].value;
    for (int i = 0; i + 1 < n; i++) {
        const ParticleKey& a = keys[i];
        const ParticleKey& b = keys[i + 1];
        // The strict lower bound rules out a pair with equal times, which would divide by zero.
        if (a.time < f && f <= b.time)
            return a.value + (f - a.time) / (b.time - a.time) * (b.value - a.value);
    }
    // Keys out of order: no pair brackets f.
    return keys[n - 1].value;
}

// A channel 0..1 as a byte; values past the ends would spill into the
// neighbouring channel once packed.
uint32_t ChannelByte(float v)
{
    const float x = v * 255.0f;
    // Negated so that NaN becomes 0 instead of reaching the integer conversion.
    if (!(x > 0))
        return 0;
    return x >= 255.0f ? 255u : static_cast<uint32_t>(x);
}

int ParamsValid(const ParticleParams* p)
{
    // The key counts bound loops over fixed arrays, and a pool of at least 1 lets Spawn fall back
    // on pool[0].
    return p && p->poolSize >= 1 && p->colourKeyCount >= 0 && p->colourKeyCount <= FX_PART_MAX_KEYS &&
           p->alphaKeyCount >= 0 && p->alphaKeyCount <= FX_PART_MAX_KEYS && std::isfinite(p->drag) && p->drag >= 0;
}

void Spawn(ParticleSim* s, const Vec3& position, const Vec3& velocity, float factor)
{
    SimParticle* target = nullptr;
    for (int i = 0; i < s->poolSize && !target; i++)
        if (!s->pool[i].alive)
            target = &s->pool[i];
    // With the pool full, the particle furthest through its life is overwritten, so a spawn does
    // not fail; on a tie the lower index goes.
    if (!target) {
        target = &s->pool[0];
        for (int i = 1; i < s->poolSize; i++)
            if (s->pool[i].life > target->life)
                target = &s->pool[i];
    }
    const double maxLife = s->params.maxLife;
    // Together with the four draws in Emit, each spawn takes six random numbers. Adding, dropping
    // or reordering one shifts the results of everything that draws later.
    const double lifeRandom = MthRandomUnit();
    const double byteRandom = MthRandomUnit();
    std::memset(target, 0, sizeof(*target));
    target->alive = 1;
    target->sizeFactor = factor;
    // Weak spawns start part-way through their life: factor 0.25 with maxLife 4 starts at 3 plus
    // up to 0.05, leaving about one second. Factor 1 starts between 0 and 0.2.
    target->life = static_cast<float>((1.0 - factor) * maxLife + lifeRandom * factor * maxLife * 0.05);
    target->startPosition = target->position = position;
    target->startVelocity = target->velocity = velocity;
    target->randomByte = static_cast<uint8_t>(byteRandom * 256);
}

void Emit(ParticleSim* s, ParticleEmitter* e, float dt)
{
    if (e->paused)
        return;
    // Negated so that NaN stops here too. Clearing the carry makes the first spawn fall at the
    // start of the tick in which the rate returns.
    if (!(e->rate > 0) || !(e->factor > 0)) {
        e->carry = 0;
        return;
    }
    const float interval = 1.0f / e->rate;
    // After a rise in rate the old carry can exceed the new interval; the cap stops the emitter
    // from waiting out the slower rate.
    float t = std::min(e->carry, interval);
    // A rate far past what the pool holds within one tick (or an infinite
    // one, whose interval is 0) would spin here: by the time the pool has
    // been recycled twice over, further spawns only replace each other.
    const int most = 2 * s->poolSize + 16;
    int spawned = 0;
    while (t <= dt) {
        if (spawned == most) {
            // Gives up the rest of this tick's spawns and leaves a carry of 0.
            t = dt;
            break;
        }
        const float phi = static_cast<float>(MthRandomUnit() * 2 * MTH_PI);
        // The radius is uniform rather than the area, so spawns crowd toward the centre of the
        // disc.
        const float r = Random() * e->radius;
        // Share of the tick's path already covered at time t, so spawns spread between the
        // previous and current position instead of bunching at one end.
        const float along = dt > 0 ? t / dt : 0;
        Vec3 p;
        p.x = e->previous.x + (e->position.x - e->previous.x) * along + e->discU.x * r * std::cos(phi) +
              e->discV.x * r * std::sin(phi);
        p.y = e->previous.y + (e->position.y - e->previous.y) * along + e->discU.y * r * std::cos(phi) +
              e->discV.y * r * std::sin(phi);
        p.z = e->previous.z + (e->position.z - e->previous.z) * along + e->discU.z * r * std::cos(phi) +
              e->discV.z * r * std::sin(phi);
        const float theta = static_cast<float>(MthDegToRad(MthRandomUnit() * e->spread));
        // With unit cone vectors the sideways and forward parts keep the speed: 30 degrees at
        // speed 10 gives 5 sideways and 8.66 forward.
        const float sn = e->speed * std::sin(theta);
        const float psi = static_cast<float>(MthRandomUnit() * 2 * MTH_PI);
        const float ct = std::cos(theta);
        Vec3 v;
        v.x = e->coneU.x * sn * std::cos(psi) + e->velocity.x * ct + e->coneV.x * sn * std::sin(psi);
        v.y = e->coneU.y * sn * std::cos(psi) + e->velocity.y * ct + e->coneV.y * sn * std::sin(psi);
        v.z = e->coneU.z * sn * std::cos(psi) + e->velocity.z * ct + e->coneV.z * sn * std::sin(psi);
        Spawn(s, p, v, e->factor);
        spawned++;
        t += interval;
    }
    // At rate 10, dt 0.25 and no carry, spawns fall at 0, 0.1 and 0.2; t ends at 0.3, so the next
    // tick starts with 0.05 to wait. This keeps the spacing even across ticks.
    e->carry = t - dt;
}

void Move(const ParticleParams& pp, SimParticle* p, float dt)
{
    p->life += dt;
    // Tested before the motion, so a dead particle keeps its last position and colour; alive is
    // what readers must check.
    if (p->life >= pp.maxLife) {
        p->alive = 0;
        return;
    }
    // Starts at 0 for each spawn, unlike life, so a weak particle flies the same path but ends
    // sooner.
    p->age += dt;
    const float k = pp.drag, g = pp.gravity, a = p->age;
    const Vec3& p0 = p->startPosition;
    const Vec3& v0 = p->startVelocity;
    if (k > 0) {
        // Share of the starting velocity still left. With k 0.5 and a 2 it is 0.37, so a start of
        // 10 along x has covered 10 / 0.5 * 0.63 = 12.6.
        const float e = std::pow(2.71828f, -k * a);
        p->position.x = p0.x + v0.x / k * (1 - e);
        p->position.z = p0.z + v0.z / k * (1 - e);
        // Vertical speed settles at g / k. The first term is that steady drift, the second the
        // dying difference from the starting speed.
        p->position.y = p0.y + (g / k) * a + (1 / k) * (v0.y - g / k) * (1 - e);
        p->velocity.x = v0.x * e;
        p->velocity.z = v0.z * e;
        p->velocity.y = g / k + (v0.y - g / k) * e;
    } else {
        // The limit of the motion above as k goes to 0.
        p->position.x = p0.x + v0.x * a;
        p->position.z = p0.z + v0.z * a;
        p->position.y = p0.y + v0.y * a + g * a * a / 2;
        p->velocity = v0;
        p->velocity.y = v0.y + g * a;
    }
    const float f = std::clamp(pp.maxLife > 0 ? p->life / pp.maxLife : 1.0f, 0.0f, 1.0f);
    p->size = (pp.startSize + f * (pp.endSize - pp.startSize)) * p->sizeFactor;
    const int n = pp.colourKeyCount;
    // Scaled before the limit, so 0.75 with scale 2 saturates at 255. Alpha has its own key count
    // and no scale.
    const uint32_t red = ChannelByte(KeyValue(pp.red, n, f) * pp.scale[0]);
    const uint32_t green = ChannelByte(KeyValue(pp.green, n, f) * pp.scale[1]);
    const uint32_t blue = ChannelByte(KeyValue(pp.blue, n, f) * pp.scale[2]);
    const uint32_t alpha = ChannelByte(KeyValue(pp.alpha, pp.alphaKeyCount, f));
    p->colour = red | green << 8 | blue << 16 | alpha << 24;
}

void Advance(ParticleSim* s, float dt)
{
    const int n = HndCount(s->emitters);
    for (int i = 0; i < n; i++)
        Emit(s, static_cast<ParticleEmitter*>(HndGetAt(s->emitters, i, nullptr)), dt);
    // Runs after the emitters because Spawn leaves size and colour at zero and Move fills them. A
    // new particle therefore moves by the full dt, whatever its spawn time within the tick.
    for (int i = 0; i < s->poolSize; i++)
        if (s->pool[i].alive)
            Move(s->params, &s->pool[i], dt);
}

// Feeds a running sum in a fixed order. poolSize and scale take no part, so records that differ
// only there give the same sum.
int ParamsChecksum(const ParticleParams& p)
{
    int sum = 0;
    for (float v : {p.maxLife, p.gravity, p.drag, p.startSize, p.endSize})
        SumAddFloat(v, 5, &sum);
    // FxPartChecksum takes records that have not passed ParamsValid, so the counts are limited
    // before they index the arrays.
    const int colours = std::clamp(p.colourKeyCount, 0, FX_PART_MAX_KEYS);
    for (int i = 0; i < colours; i++)
        for (const ParticleKey* k : {&p.red[i], &p.green[i], &p.blue[i]}) {
            SumAddFloat(k->time, 5, &sum);
            SumAddFloat(k->value, 5, &sum);
        }
    const int alphas = std::clamp(p.alphaKeyCount, 0, FX_PART_MAX_KEYS);
    for (int i = 0; i < alphas; i++) {
        SumAddFloat(p.alpha[i].time, 5, &sum);
        SumAddFloat(p.alpha[i].value, 5, &sum);
    }
    return sum;
}

void FreeSystem(ParticleSim* s)
{
    MemFree(s->pool);
    HndFreeAll(s->emitters);
}

} // namespace

int FxPartCreate(int* outSystem, const ParticleParams* params)
{
    *outSystem = 0;
    if (!ParamsValid(params))
        return 1;
    // Zeroed, so each particle starts with alive 0. It is allocated before the handle, so a failed
    // HndAdd has just this block to undo.
    auto* pool = static_cast<SimParticle*>(MemAllocZero(static_cast<size_t>(params->poolSize), sizeof(SimParticle)));
    if (!pool)
        return 1;
    int handle = 0;
    auto* s = static_cast<ParticleSim*>(HndAdd(sPart.systems, &handle, sizeof(ParticleSim)));
    if (!s) {
        MemFree(pool);
        return 1;
    }
    s->poolSize = params->poolSize;
    s->pool = pool;
    s->params = *params;
    // Keys beyond the counts stay zero.
    for (int i = params->colourKeyCount; i < FX_PART_MAX_KEYS; i++)
        s->params.red[i] = s->params.green[i] = s->params.blue[i] = ParticleKey{};
    for (int i = params->alphaKeyCount; i < FX_PART_MAX_KEYS; i++)
        s->params.alpha[i] = ParticleKey{};
    *outSystem = handle;
    return 0;
}

int FxPartDestroy(int system)
{
    ParticleSim* s = FindSystem(system);
    if (!s)
        return 1;
    FreeSystem(s);
    HndRemove(sPart.systems, system);
    return 0;
}

void FxPartDestroyAll()
{
    const int n = HndCount(sPart.systems);
    for (int i = 0; i < n; i++)
        FreeSystem(static_cast<ParticleSim*>(HndGetAt(sPart.systems, i, nullptr)));
    HndFreeAll(sPart.systems);
}

int FxPartAddEmitter(int system, int* outEmitter)
{
    *outEmitter = 0;
    ParticleSim* s = FindSystem(system);
    if (!s)
        return 1;
    auto* e = static_cast<ParticleEmitter*>(HndAdd(s->emitters, outEmitter, sizeof(ParticleEmitter)));
    if (!e)
        return 1;
    // Makes the first FxPartSetEmitterPos take its restart branch, so no path is drawn from the
    // zero position.
    e->paused = 1;
    return 0;
}

int FxPartRemoveEmitter(int system, int emitter)
{
    ParticleSim* s = FindSystem(system);
    if (!s || !HndFind(s->emitters, emitter))
        return 1;
    HndRemove(s->emitters, emitter);
    return 0;
}

int FxPartSetEmitterPos(int system, int emitter, const float* position, const float* axis, float radius)
{
    ParticleEmitter* e = FindEmitter(system, emitter);
    if (!e)
        return 1;
    if (!position) {
        // Rate, velocity and radius survive a pause; the restart below clears the carry.
        e->paused = 1;
        return 0;
    }
    const Vec3 p = {position[0], position[1], position[2]};
    if (e->paused) {
        e->previous = e->position = p;
        e->carry = 0;
        e->paused = 0;
    } else {
        // Expects one call per tick. Without a new call the next tick spawns along the same
        // stretch again, and a second call in the same tick drops the first stretch.
        e->previous = e->position;
        e->position = p;
    }
    // Without an axis the disc vectors come out zero and spawns lie on the path itself, whatever
    // the radius.
    Vec3 n = axis ? Vec3{axis[0], axis[1], axis[2]} : Vec3{0, 0, 0};
    Vec3Normalize(&n, &n);
    PlaneFrame(n, &e->discU, &e->discV);
    e->radius = radius;
    return 0;
}

int FxPartSetEmitterRate(int system, int emitter, float rate, float factor)
{
    ParticleEmitter* e = FindEmitter(system, emitter);
    if (!e)
        return 1;
    e->rate = rate;
    // The cap keeps the starting life in Spawn from going negative. Zero or less passes through
    // and makes Emit stop spawning.
    e->factor = std::min(factor, 1.0f);
    return 0;
}

int FxPartSetEmitterVel(int system, int emitter, const float* velocity, float spreadDegrees)
{
    ParticleEmitter* e = FindEmitter(system, emitter);
    if (!e)
        return 1;
    e->velocity = velocity ? Vec3{velocity[0], velocity[1], velocity[2]} : Vec3{0, 0, 0};
    e->spread = spreadDegrees;
    // Emit needs the length apart from the direction, so both are worked out once here. A null
    // velocity gives speed 0, and particles start at rest.
    Vec3Length(&e->speed, &e->velocity);
    e->direction = e->velocity;
    Vec3Normalize(&e->direction, &e->direction);
    PlaneFrame(e->direction, &e->coneU, &e->coneV);
    return 0;
}

int FxPartGetParticles(int system, int* outCount, SpriteParticle* particles, int capacity)
{
    *outCount = 0;
    ParticleSim* s = FindSystem(system);
    if (!s)
        return 1;
    int n = 0;
    // A null buffer or a capacity of 0 copies nothing and still returns 0 with a count of 0.
    for (int i = 0; i < s->poolSize && n < capacity && particles; i++) {
        const SimParticle& p = s->pool[i];
        if (!p.alive)
            continue;
        SpriteParticle& out = particles[n++];
        std::memcpy(out.position, &p.position, sizeof(out.position));
        out.colour = p.colour;
        std::memcpy(out.direction, &p.velocity, sizeof(out.direction));
        out.size = p.size;
        out.textureSlot = p.randomByte;
    }
    *outCount = n;
    return 0;
}

int FxPartChecksum(const ParticleParams* params, int* outChecksum)
{
    *outChecksum = 0;
    if (!params)
        return 1;
    *outChecksum = ParamsChecksum(*params);
    return 0;
}

int FxPartChecksumSystem(int system, int* outChecksum)
{
    *outChecksum = 0;
    ParticleSim* s = FindSystem(system);
    if (!s)
        return 1;
    *outChecksum = ParamsChecksum(s->params);
    return 0;
}

void FxPartUpdateAll(int ms)
{
    const float dt = static_cast<float>(ms) / 1000.0f;
    const int n = HndCount(sPart.systems);
    for (int i = 0; i < n; i++)
        Advance(static_cast<ParticleSim*>(HndGetAt(sPart.systems, i, nullptr)), dt);
}
