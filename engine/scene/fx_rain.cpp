// Rain drops on surfaces.
#include "engine/scene/fx_rain.h"

#include "engine/core/cfg_file.h"
#include "engine/core/handle_table.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/random.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/scene/fx_sprites.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Simulates rain drops on the parts of a WSS mesh and passes them on as sprites. A surface is
// loaded with its triangles, a sprite system and optional wipers, and stays idle until
// RainSetState enables it. RainUpdateAll then spawns drops on triangles that meet the rain, ages
// them and lets the blades remove those they cross. RainBuildSprites is a separate step that turns
// the live drops into sprites under the pose it is given, so nothing new shows until it is called
// after an update. All surfaces sit in one handle table and share one scratch array for building
// sprites.
constexpr int kMaxWipers = 2;

// The pivot is in the vehicle frame as read from the file; pivotRef and the blade ends are 2D
// points in the reference part's plane. The Before pair holds the ends from the previous update,
// so that Wipe can tell which drops the blade passed over in between.
struct RainWiper {
    float pivot[3];
    float angleMin, angleMax;
    int direction;
    float offset[2];
    float length;
    float pivotRef[2]; // in the reference frame, z 0
    float inner[2], outer[2];
    float innerBefore[2], outerBefore[2];
};

// Owns its parts and its sprite system, both released by FreeSurface. The drops are a fixed pool
// whose slots are reused, so a slot means something only while its alive flag is set.
struct RainSurface {
    int partCount;
    RainPart* parts;
    int enabled;
    float pose[16];
    // In world axes: Update combines it with the fall of the rain and compares the result with
    // normals already turned by the pose.
    float velocity[3];
    float intensity;
    float wind[3]; // kept; the drops do not follow it
    float rate, fallSpeed, life, dropSize;
    RainDrop drops[RAIN_DROPS];
    int sprites;
    int wiperCount;
    // Index into parts of the part the wipers sweep, or -1 for none. Drops store the same index,
    // which is how Wipe picks out the ones it may remove.
    int refPart;
    float sweep;
    RainWiper wipers[kMaxWipers];
    Mat4 ref; // vehicle frame -> reference part's frame
};

struct {
    HandleTable* surfaces;
    // Scratch for RainBuildSprites, overwritten by each surface in turn. It has one entry per pool
    // slot, so a full pool still fits.
    SpriteParticle built[RAIN_DROPS];
} sRain;

RainSurface* Find(int handle)
{
    return static_cast<RainSurface*>(HndFind(sRain.surfaces, handle));
}

int32_t ReadInt(const uint8_t* p)
{
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // shift into a sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

float ReadFloat(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(ReadInt(p));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Fills in what Update needs from the three corners. The cross product is twice the triangle's
// area long, so its length must be taken before it is normalised in place. Edges (2,0,0) and
// (0,2,0) give (0,0,4): area 2 and stored normal (0,0,-1).
void Prepare(RainTriangle* t)
{
    const Vec3 p0 = {t->p[0][0], t->p[0][1], t->p[0][2]};
    const Vec3 e1 = {t->p[1][0] - p0.x, t->p[1][1] - p0.y, t->p[1][2] - p0.z};
    const Vec3 e2 = {t->p[2][0] - p0.x, t->p[2][1] - p0.y, t->p[2][2] - p0.z};
    Vec3 c;
    Vec3Cross(&c, &e1, &e2);
    float len;
    Vec3Length(&len, &c);
    t->area = len / 2;
    Vec3Normalize(&c, &c);
    t->normal[0] = -c.x;
    t->normal[1] = -c.y;
    t->normal[2] = -c.z;
    t->carry = 0;
}

// Reads the whole file into memory and leaves all checking to RainReadWss. An empty or failed read
// arrives there as a size below 8 and is refused, so it needs no test here.
int LoadWss(const char* path, RainSurface* s)
{
    int file = 0;
    if (!path || VfsOpen(&file, path) != 0)
        return 1;
    VfsSeek(file, 0, 2);
    const int size = VfsTell(file);
    VfsSeek(file, 0, 0);
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    const int read = size > 0 ? VfsRead(file, size, bytes.data()) : 0;
    VfsClose(file);
    return RainReadWss(bytes.data(), read, &s->parts, &s->partCount);
}

void Rotate(const float* v, float angle, float* out)
{
    const float c = std::cos(angle), sn = std::sin(angle);
    out[0] = v[0] * c - v[1] * sn;
    out[1] = v[0] * sn + v[1] * c;
}

// Places each blade for the sweep phase s: 0 -> 1 -> 0 over one sweep.
void PlaceBlades(RainSurface* s)
{
    const float sw = s->sweep;
    // A triangle wave: phases 0.25 and 0.75 both give t 0.5, once on the way out and once on the
    // way back. With angles from 10 to 90 degrees both place the blade at 50.
    const float t = sw < 0.5f ? sw / 0.5f : 1 - (sw - 0.5f) / 0.5f;
    for (int i = 0; i < s->wiperCount; i++) {
        RainWiper& w = s->wipers[i];
        float angle = static_cast<float>(MthDegToRad(w.angleMin + t * (w.angleMax - w.angleMin)));
        // A non-zero direction mirrors the sweep left to right: 50 degrees becomes 130.
        if (w.direction)
            angle = static_cast<float>(MTH_PI - angle);
        // At angle 0 the blade lies along x, starting at the offset from the pivot. Rotating both
        // ends by the same angle keeps its length.
        const float tip[2] = {w.offset[0] + w.length, w.offset[1]};
        float a[2], b[2];
        Rotate(w.offset, angle, a);
        Rotate(tip, angle, b);
        w.inner[0] = w.pivotRef[0] + a[0];
        w.inner[1] = w.pivotRef[1] + a[1];
        w.outer[0] = w.pivotRef[0] + b[0];
        w.outer[1] = w.pivotRef[1] + b[1];
    }
}

// Wipers are optional: on every early return wiperCount stays as it was and Update skips the
// wiping. Parts must already be loaded, since the reference part is found by name among them.
void ReadWipers(const char* path, RainSurface* s)
{
    int cfg = 0;
    if (!path || CfgOpen(&cfg, path) != 0)
        return;
    char ref[CFG_LINE_SIZE];
    CfgReadString(cfg, ref, sizeof(ref), "ref_mesh");
    s->refPart = -1;
    for (int i = 0; i < s->partCount && s->refPart < 0; i++)
        if (StrICmp1252(s->parts[i].name, ref) == 0)
            s->refPart = i;
    if (s->refPart < 0) {
        CfgClose(cfg);
        return;
    }
    // Blades are numbered from 0 without gaps. The first one lacking a required key ends the list,
    // so a missing wiper0 also hides wiper1. Only the direction may be left out.
    for (int i = 0; i < kMaxWipers; i++) {
        RainWiper w{};
        if (CfgReadFloats(cfg, w.pivot, 3, "wiper%d/pos", i) ||
            CfgReadFloat(cfg, &w.angleMin, "wiper%d/angle_min", i) ||
            CfgReadFloat(cfg, &w.angleMax, "wiper%d/angle_max", i))
            break;
        if (CfgReadInt(cfg, &w.direction, "wiper%d/direction", i))
            w.direction = 0;
        if (CfgReadFloats(cfg, w.offset, 2, "wiper%d/offset", i) || CfgReadFloat(cfg, &w.length, "wiper%d/length", i))
            break;
        s->wipers[s->wiperCount++] = w;
    }
    CfgClose(cfg);
    if (!s->wiperCount)
        return;
    // The reference part across the frame's x-y plane, centred on the origin.
    const RainPart& part = s->parts[s->refPart];
    // The part's facing is the plain sum of its triangle normals, not weighted by area, so many
    // small triangles count for more than one large one.
    Vec3 a = {0, 0, 0};
    for (int t = 0; t < part.triangleCount; t++) {
        a.x += part.triangles[t].normal[0];
        a.y += part.triangles[t].normal[1];
        a.z += part.triangles[t].normal[2];
    }
    Vec3Normalize(&a, &a);
    Mat4 R;
    Mat4Identity(&R);
    Mat4FromDirection(&R, &a, 0);
    // The bounds start inside out so that the first vertex sets both ends. A part without
    // triangles would leave them infinite, hence the zero centre chosen below.
    Vec3 lo = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (int t = 0; t < part.triangleCount; t++)
        for (const auto& v : part.triangles[t].p) {
            const Vec3 p = {v[0], v[1], v[2]};
            Vec3 r;
            Mat4RotateVec(&r, &R, &p);
            lo = {std::fmin(lo.x, r.x), std::fmin(lo.y, r.y), std::fmin(lo.z, r.z)};
            hi = {std::fmax(hi.x, r.x), std::fmax(hi.y, r.y), std::fmax(hi.z, r.z)};
        }
    const Vec3 c = part.triangleCount ? Vec3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2} : Vec3{0, 0, 0};
    // p -> R (p - Rt c) = R p - c
    s->ref = R;
    // The centre was measured after the rotation, so it is subtracted as it stands. Bounds of 2 to
    // 6 in x give a centre of 4, and the part then spans -2 to 2.
    s->ref.m[3] = -c.x;
    s->ref.m[7] = -c.y;
    s->ref.m[11] = -c.z;
    for (int i = 0; i < s->wiperCount; i++) {
        RainWiper& w = s->wipers[i];
        const Vec3 p = {w.pivot[0], w.pivot[1], w.pivot[2]};
        Vec3 r;
        Mat4TransformPoint(&r, &s->ref, &p);
        // The z of the pivot is dropped: all blade tests happen in the reference plane, whatever
        // height the pivot has above it.
        w.pivotRef[0] = r.x;
        w.pivotRef[1] = r.y;
    }
    // The blades start at rest, where sweep phase 0 holds them.
    PlaceBlades(s);
    for (int i = 0; i < s->wiperCount; i++) {
        std::memcpy(s->wipers[i].innerBefore, s->wipers[i].inner, 8);
        std::memcpy(s->wipers[i].outerBefore, s->wipers[i].outer, 8);
    }
}

// Takes the first dead slot; with the pool full it replaces the oldest drop, so a spawn always
// succeeds and the newest rain stays visible.
void SpawnDrop(RainSurface* s, int part, const RainTriangle& t)
{
    RainDrop* d = nullptr;
    for (RainDrop& c : s->drops)
        if (!c.alive) {
            d = &c;
            break;
        }
    if (!d) {
        d = &s->drops[0];
        for (RainDrop& c : s->drops)
            if (c.age > d->age)
                d = &c;
    }
    float u = static_cast<float>(MthRandomUnit());
    float v = static_cast<float>(MthRandomUnit());
    // Folds the half of the unit square outside the triangle back into it, which keeps the spread
    // even. For example 0.8 and 0.6 become 0.2 and 0.4, leaving 0.4 for the third corner.
    if (u + v > 1) {
        u = 1 - u;
        v = 1 - v;
    }
    const float w = 1 - u - v;
    // The stored normal points away from the rain, so subtracting a little of it lifts the drop
    // off the surface towards the rained-on side.
    for (int k = 0; k < 3; k++)
        d->position[k] = u * t.p[0][k] + v * t.p[1][k] + w * t.p[2][k] - 0.005f * t.normal[k];
    std::memcpy(d->normal, t.normal, sizeof(d->normal));
    d->age = 0;
    d->part = part;
    d->alive = 1;
}

// Tells which side of the endless line through the blade a point is on. A point exactly on the
// line counts as side 0.
int Side(const float* inner, const float* outer, const float* p)
{
    const float cross = (outer[0] - inner[0]) * (p[1] - inner[1]) - (outer[1] - inner[1]) * (p[0] - inner[0]);
    return cross < 0;
}

// Projects the point onto the blade and asks whether it lands between the ends. The distance from
// the line plays no part: for a blade from (0,0) to (2,0), the point (1,5) gives t 0.5 and passes.
// A blade of no length matches nothing.
int OnBlade(const float* inner, const float* outer, const float* p)
{
    const float dx = outer[0] - inner[0], dy = outer[1] - inner[1];
    const float len2 = dx * dx + dy * dy;
    if (!(len2 > 0))
        return 0;
    const float t = ((p[0] - inner[0]) * dx + (p[1] - inner[1]) * dy) / len2;
    return t >= 0 && t <= 1;
}

void Wipe(RainSurface* s)
{
    // The old ends must be saved before PlaceBlades overwrites them; otherwise both positions
    // would be equal and no drop would ever change sides.
    for (int i = 0; i < s->wiperCount; i++) {
        RainWiper& w = s->wipers[i];
        std::memcpy(w.innerBefore, w.inner, 8);
        std::memcpy(w.outerBefore, w.outer, 8);
    }
    PlaceBlades(s);
    for (RainDrop& d : s->drops) {
        if (!d.alive || d.part != s->refPart)
            continue;
        const Vec3 p = {d.position[0], d.position[1], d.position[2]};
        Vec3 r;
        Mat4TransformPoint(&r, &s->ref, &p);
        const float at[2] = {r.x, r.y};
        for (int i = 0; i < s->wiperCount; i++) {
            const RainWiper& w = s->wipers[i];
            // A drop goes when the blade's line has passed over it and it lies within the blade's
            // reach before or after. With the inner end at (0,0) and the outer moving from (0,1)
            // to (1,0), a drop at (0.3,0.3) changes from side 1 to 0 and projects to 0.3, so it is
            // wiped.
            if (Side(w.inner, w.outer, at) == Side(w.innerBefore, w.outerBefore, at))
                continue;
            if (OnBlade(w.inner, w.outer, at) || OnBlade(w.innerBefore, w.outerBefore, at)) {
                d.alive = 0;
                break;
            }
        }
    }
}

void Update(RainSurface* s, float dt)
{
    // The direction of the rain as the moving surface meets it. A fall speed of 6 and a velocity
    // of (0,0,8) give (0,-6,-8), normalised to (0,-0.6,-0.8).
    Vec3 r = {-s->velocity[0], -s->fallSpeed - s->velocity[1], -s->velocity[2]};
    Vec3Normalize(&r, &r);
    const Mat4* pose = reinterpret_cast<const Mat4*>(s->pose);
    for (int i = 0; i < s->partCount; i++) {
        RainPart& part = s->parts[i];
        for (int k = 0; k < part.triangleCount; k++) {
            RainTriangle& t = part.triangles[k];
            const Vec3 n = {t.normal[0], t.normal[1], t.normal[2]};
            Vec3 world;
            Mat4RotateVec(&world, pose, &n);
            // 1 for a triangle met head on, falling to 0 edge-on. Triangles turned away are held
            // at 0, so they gain no drops.
            const float f = std::fmax(0.0f, r.x * world.x + r.y * world.y + r.z * world.z);
            // Small triangles earn less than one drop per update, so the fraction is carried over.
            // At rate 250, intensity 1, head on, area 0.1 and 0.016 s, each update adds 0.4: the
            // third reaches 1.2, spawns one drop and keeps 0.2.
            const float a = s->rate * s->intensity * f * t.area * dt + t.carry;
            // A NaN or huge owing is no count of drops: the pool holds all
            // there can be.
            const float whole = a >= RAIN_DROPS ? static_cast<float>(RAIN_DROPS) : a > 0 ? std::trunc(a) : 0;
            const int count = static_cast<int>(whole);
            t.carry = a > 0 && a < RAIN_DROPS ? a - whole : 0;
            for (int c = 0; c < count; c++)
                SpawnDrop(s, i, t);
        }
    }
    for (RainDrop& d : s->drops) {
        if (!d.alive)
            continue;
        // Drops spawned just above are aged by the same step, and wiping comes last, so a new drop
        // can be removed in the update that made it.
        d.age += dt;
        if (d.age >= s->life)
            d.alive = 0;
    }
    if (s->wiperCount)
        Wipe(s);
}

// Also serves a load that failed half way: a sprite handle of 0 is skipped and null parts are
// accepted. Removing the record from the handle table is left to the caller.
void FreeSurface(RainSurface* s)
{
    if (s->sprites)
        FxSpriteDelete(s->sprites);
    RainFreeParts(s->parts, s->partCount);
    s->parts = nullptr;
    s->partCount = 0;
}

} // namespace

int RainReadWss(const uint8_t* bytes, int size, RainPart** outParts, int* outPartCount)
{
    *outParts = nullptr;
    *outPartCount = 0;
    if (!bytes || size < 8 || std::memcmp(bytes, "WSS", 4) != 0)
        return 1;
    const int32_t partCount = ReadInt(bytes + 4);
    const int64_t total = size;
    // Kept in 64 bits so that no offset sum can overflow. In a file of 216 bytes, 208 remain after
    // the header, which allows at most two parts of 104 bytes.
    int64_t at = 8;
    // Each part needs at least its name and count.
    if (partCount < 0 || partCount > (total - at) / (RAIN_NAME_SIZE + 4))
        return 1;
    // At least one record is requested even for no parts, so an empty mesh loads as a success and
    // a null result can only mean lack of memory.
    auto* parts =
        static_cast<RainPart*>(MemAllocZero(partCount ? static_cast<size_t>(partCount) : 1, sizeof(RainPart)));
    if (!parts)
        return 1;
    for (int i = 0; i < partCount; i++) {
        RainPart& p = parts[i];
        if (total - at < RAIN_NAME_SIZE + 4) {
            // Only the parts before this one own triangles yet, so i is the number to free.
            RainFreeParts(parts, i);
            return 1;
        }
        std::memcpy(p.name, bytes + at, RAIN_NAME_SIZE);
        // A name may fill all 100 bytes without a terminator; its last byte is given up for one.
        p.name[RAIN_NAME_SIZE - 1] = 0;
        const int32_t n = ReadInt(bytes + at + RAIN_NAME_SIZE);
        at += RAIN_NAME_SIZE + 4;
        // Dividing the remaining bytes by the triangle size avoids a product that a huge count
        // could overflow.
        if (n < 0 || n > (total - at) / 36) {
            RainFreeParts(parts, i);
            return 1;
        }
        p.triangles = static_cast<RainTriangle*>(MemAllocZero(n ? static_cast<size_t>(n) : 1, sizeof(RainTriangle)));
        if (!p.triangles) {
            RainFreeParts(parts, i);
            return 1;
        }
        p.triangleCount = n;
        for (int t = 0; t < n; t++) {
            // Nine floats in corner order: v 5, at byte 20 of the triangle, lands in p[1][2].
            for (int v = 0; v < 9; v++)
                p.triangles[t].p[v / 3][v % 3] = ReadFloat(bytes + at + 4 * v);
            at += 36;
            Prepare(&p.triangles[t]);
        }
    }
    *outParts = parts;
    *outPartCount = partCount;
    return 0;
}

void RainFreeParts(RainPart* parts, int partCount)
{
    if (!parts)
        return;
    for (int i = 0; i < partCount; i++)
        MemFree(parts[i].triangles);
    MemFree(parts);
}

int RainLoad(int* outHandle, const char* wssPath, const char* texturePath, int slotCount, const char* wiperPath)
{
    *outHandle = 0;
    int handle = 0;
    auto* s = static_cast<RainSurface*>(HndAdd(sRain.surfaces, &handle, sizeof(RainSurface)));
    if (!s)
        return 1;
    // The sprite system gets as many places as the pool has drops, so a build is never cut short.
    // If either step fails, the record and whatever it already owns are undone.
    if (LoadWss(wssPath, s) != 0 || FxSpriteCreate(&s->sprites, RAIN_DROPS) != 0) {
        FreeSurface(s);
        HndRemove(sRain.surfaces, handle);
        return 1;
    }
    s->rate = 250.0f;
    s->fallSpeed = 6.0f;
    s->life = 10.0f;
    s->dropSize = 0.015f;
    s->refPart = -1;
    Mat4Identity(reinterpret_cast<Mat4*>(s->pose));
    Mat4Identity(&s->ref);
    FxSpriteSetTexture(s->sprites, texturePath, slotCount);
    // Drops lie flat on the surface, so their quads must follow each drop's normal and not the
    // camera.
    FxSpriteSetOriented(s->sprites);
    ReadWipers(wiperPath, s);
    *outHandle = handle;
    return 0;
}

int RainSetState(int handle, const float* pose, const float* velocity, float sweep, float intensity, const float* wind)
{
    RainSurface* s = Find(handle);
    if (!s)
        return 1;
    // A null pointer keeps the value from the previous call; sweep and intensity are replaced each
    // time.
    if (pose)
        std::memcpy(s->pose, pose, sizeof(s->pose));
    if (velocity)
        std::memcpy(s->velocity, velocity, sizeof(s->velocity));
    if (wind)
        std::memcpy(s->wind, wind, sizeof(s->wind));
    s->sweep = sweep;
    s->intensity = intensity;
    s->enabled = 1;
    return 0;
}

// Removes all drops and stops updates until the next RainSetState. Pose, velocity and the drop
// fractions owed by the triangles are kept.
int RainClear(int handle)
{
    RainSurface* s = Find(handle);
    if (!s)
        return 1;
    if (!s->enabled)
        return 0;
    std::memset(s->drops, 0, sizeof(s->drops));
    FxSpriteSetParticles(s->sprites, nullptr, 0);
    s->enabled = 0;
    return 0;
}

// The pose is the one to draw in and may differ from the one given to RainSetState, which only
// steers the spawning.
int RainBuildSprites(int handle, const float* pose)
{
    RainSurface* s = Find(handle);
    if (!s || !pose)
        return 1;
    const Mat4* m = reinterpret_cast<const Mat4*>(pose);
    int n = 0;
    for (const RainDrop& d : s->drops) {
        if (!d.alive)
            continue;
        SpriteParticle& p = sRain.built[n++];
        const Vec3 at = {d.position[0], d.position[1], d.position[2]};
        const Vec3 normal = {d.normal[0], d.normal[1], d.normal[2]};
        Vec3 wp, wn;
        Mat4TransformPoint(&wp, m, &at);
        Mat4RotateVec(&wn, m, &normal);
        p.position[0] = wp.x;
        p.position[1] = wp.y;
        p.position[2] = wp.z;
        p.direction[0] = wn.x;
        p.direction[1] = wn.y;
        p.direction[2] = wn.z;
        p.size = s->dropSize;
        const float x = d.age / s->life;
        // The fade starts slowly and speeds up: at age 5 of 10, x is 0.5 and alpha is 191. It
        // reaches 0 just as Update would retire the drop.
        const float alpha = (1 - x * x) * 255;
        const uint32_t a = alpha >= 255 ? 255u : alpha > 0 ? static_cast<uint32_t>(alpha) : 0u;
        p.colour = 0x00FFFFFFu | a << 24;
        p.textureSlot = 0;
    }
    return FxSpriteSetParticles(s->sprites, sRain.built, n);
}

// Hides the sprites but leaves the drops alive, so the next RainBuildSprites brings them back.
int RainClearSprites(int handle)
{
    RainSurface* s = Find(handle);
    if (!s)
        return 1;
    return FxSpriteSetParticles(s->sprites, nullptr, 0);
}

int RainDestroy(int handle)
{
    RainSurface* s = Find(handle);
    if (!s)
        return 1;
    FreeSurface(s);
    HndRemove(sRain.surfaces, handle);
    return 0;
}

void RainDestroyAll()
{
    const int n = HndCount(sRain.surfaces);
    // What each record owns must go first, because the pointers to it are lost with the table's
    // records.
    for (int i = 0; i < n; i++)
        FreeSurface(static_cast<RainSurface*>(HndGetAt(sRain.surfaces, i, nullptr)));
    HndFreeAll(sRain.surfaces);
}

void RainUpdateAll(int ms)
{
    const float dt = static_cast<float>(ms) / 1000.0f;
    const int n = HndCount(sRain.surfaces);
    for (int i = 0; i < n; i++) {
        auto* s = static_cast<RainSurface*>(HndGetAt(sRain.surfaces, i, nullptr));
        if (s->enabled)
            Update(s, dt);
    }
}

// Points into the live record: later updates change what it shows, and it must not be used after
// the surface is destroyed.
const RainDrop* RainGetDrops(int handle)
{
    const RainSurface* s = Find(handle);
    return s ? s->drops : nullptr;
}

int RainWiperCount(int handle)
{
    const RainSurface* s = Find(handle);
    return s ? s->wiperCount : 0;
}

int RainSpriteSystem(int handle)
{
    const RainSurface* s = Find(handle);
    return s ? s->sprites : 0;
}
