// Particle draw systems.
#include "engine/scene/fx_sprites.h"

#include "engine/core/checksum.h"
#include "engine/core/handle_table.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/tex_object.h"
#include "engine/scene/fx_quads.h"
#include "engine/scene/lights.h"
#include "engine/scene/scn_view.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps particle systems in a handle table and draws each particle as one camera-facing, stretched
// or oriented quad. Owners create a system, choose its texture and style, then replace its
// particle list whenever it changes; FxSpriteDraw rebuilds the quads from that list on each call.
// Particles and image pixels stay in client memory, so FxSpriteReleaseAll can drop the GL objects
// and FxSpriteRecreateAll can make them again under the same handles.
struct {
    HandleTable* systems;
} sSpr;

// Does nothing without a GL context, without pixels or when a texture already exists. If creation
// fails the texture stays 0 and the system is drawn with colours alone.
void MakeTexture(SpriteSystem* s)
{
    if (!gGlState || !s->pixels || s->texture)
        return;
    GLuint tex = 0;
    if (TexCreate2D(&tex, s->width, s->height, s->pixels, TEX_CLAMP_S | TEX_CLAMP_T, TEX_MIP_CHAIN, TEX_PIXELS_RGBA,
                    0) == 0)
        s->texture = tex;
}

void ReleaseGl(SpriteSystem* s)
{
    FxQuadsReleaseGl(&s->buffer);
    if (s->texture)
        TexDelete(s->texture);
    // Must be cleared, since MakeTexture skips a system that still holds a texture name.
    s->texture = 0;
}

// Frees what the record points to but not the record itself; the callers remove that from the
// table afterwards.
void FreeSystem(SpriteSystem* s)
{
    if (gGlState && s->texture)
        TexDelete(s->texture);
    FxQuadsFree(&s->buffer);
    MemFree(s->particles);
    MemFree(s->pixels);
}

Vec3 At(const float* v)
{
    return Vec3{v[0], v[1], v[2]};
}

// Writes p + a * sa + b * sb, the form that all quad corners take.
void Put(float* out, const Vec3& p, const Vec3& a, float sa, const Vec3& b, float sb)
{
    out[0] = p.x + a.x * sa + b.x * sb;
    out[1] = p.y + a.y * sa + b.y * sb;
    out[2] = p.z + a.z * sa + b.z * sb;
}

void PutSum(float* out, const Vec3& p, const Vec3& a, const Vec3& b, float sb)
{
    Put(out, p, a, 1, b, sb);
}

// Shared by the file and the live checksum so that both add the same values in the same order.
// Slot count and motion scale go in only when the system uses them.
int ChecksumOf(int pixelSum, int textured, int slotCount, int stretched, float scale)
{
    int sum = 0;
    if (textured) {
        sum = pixelSum;
        SumAddInt(slotCount, &sum);
    }
    if (stretched)
        SumAddFloat(scale, 5, &sum);
    return sum;
}

} // namespace

SpriteSystem* FxSpriteFind(int handle)
{
    return static_cast<SpriteSystem*>(HndFind(sSpr.systems, handle));
}

int FxSpriteCreate(int* outHandle, int capacity)
{
    *outHandle = 0;
    // Keeps capacity times 4 vertices times 36 within an int, which puts the limit at 14913080
    // particles.
    if (capacity < 1 || capacity > INT_MAX / 4 / 36)
        return 1;
    auto* particles = static_cast<SpriteParticle*>(MemAllocZero(static_cast<size_t>(capacity), sizeof(SpriteParticle)));
    if (!particles)
        return 1;
    // Particles and buffer are made before the handle, so each failure only has to release what
    // came before it. Once stored in the record they belong to the system.
    MeshBuffer buffer;
    if (FxQuadsCreate(&buffer, capacity, VERTEX_LAYOUT_PARTICLE) != 0) {
        MemFree(particles);
        return 1;
    }
    int handle = 0;
    auto* s = static_cast<SpriteSystem*>(HndAdd(sSpr.systems, &handle, sizeof(SpriteSystem)));
    if (!s) {
        FxQuadsFree(&buffer);
        MemFree(particles);
        return 1;
    }
    s->capacity = capacity;
    s->particles = particles;
    s->buffer = buffer;
    *outHandle = handle;
    return 0;
}

int FxSpriteSetParticles(int handle, const SpriteParticle* particles, int count)
{
    SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    // The new list replaces the old one whole and is copied, so the caller may reuse its array at
    // once. Null particles or a count of 0 or less empty the system; anything beyond the capacity
    // is dropped.
    const int n = particles ? std::clamp(count, 0, s->capacity) : 0;
    if (n)
        std::memcpy(s->particles, particles, sizeof(SpriteParticle) * static_cast<size_t>(n));
    s->count = n;
    return 0;
}

int FxSpriteSetTexture(int handle, const char* path, int slotCount)
{
    SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    // The new image is read before the old one is released, so a failed read leaves the system as
    // it was.
    if (FxLoadImage(path, 0, &w, &h, &pixels) != 0)
        return 1;
    if (gGlState && s->texture)
        TexDelete(s->texture);
    s->texture = 0;
    MemFree(s->pixels);
    s->pixels = pixels;
    s->width = w;
    s->height = h;
    s->flags |= FX_SPRITE_TEXTURED;
    s->pixelChecksum = SumFletcher16(pixels, w * h * 4);
    // slotCount is a power of two: 3 divides the image into 8 columns, with a shift of 5 and a
    // width of 0.125. 0 uses the whole image.
    s->slotCount = std::clamp(slotCount, 0, 8);
    s->slotShift = 8 - s->slotCount;
    s->slotWidth = 1.0f / static_cast<float>(1 << s->slotCount);
    MakeTexture(s);
    return 0;
}

// Makes quads stretch along their motion. FxSpriteCorners tests this flag first, so it wins over
// FX_SPRITE_ORIENTED when both are set.
int FxSpriteSetFacing(int handle, float motionScale)
{
    SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    s->flags |= FX_SPRITE_STRETCHED;
    s->motionScale = motionScale;
    return 0;
}

int FxSpriteSetOriented(int handle)
{
    SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    s->flags |= FX_SPRITE_ORIENTED;
    return 0;
}

int FxSpriteSetUnlit(int handle)
{
    SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    s->flags |= FX_SPRITE_UNLIT;
    return 0;
}

int FxSpriteDelete(int handle)
{
    SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    FreeSystem(s);
    HndRemove(sSpr.systems, handle);
    return 0;
}

void FxSpriteDeleteAll()
{
    const int n = HndCount(sSpr.systems);
    for (int i = 0; i < n; i++)
        FreeSystem(static_cast<SpriteSystem*>(HndGetAt(sSpr.systems, i, nullptr)));
    HndFreeAll(sSpr.systems);
}

// Gives the checksum of a texture and style without creating a system. A path that cannot be read
// still counts as textured, with a pixel sum of 0.
int FxSpriteFileChecksum(const char* path, int slotCount, int stretched, float motionScale, int* outChecksum)
{
    *outChecksum = 0;
    const int slots = std::clamp(slotCount, 0, 8);
    int pixelSum = 0, textured = 0;
    if (path && path[0]) {
        textured = 1;
        int w = 0, h = 0;
        uint8_t* pixels = nullptr;
        if (FxLoadImage(path, 0, &w, &h, &pixels) == 0) {
            pixelSum = SumFletcher16(pixels, w * h * 4);
            MemFree(pixels);
        }
    }
    *outChecksum = ChecksumOf(pixelSum, textured, slots, stretched, motionScale);
    return 0;
}

int FxSpriteTextureChecksum(int handle, int* outChecksum)
{
    *outChecksum = 0;
    const SpriteSystem* s = FxSpriteFind(handle);
    if (!s)
        return 1;
    *outChecksum = ChecksumOf(s->pixelChecksum, s->flags & FX_SPRITE_TEXTURED, s->slotCount,
                              s->flags & FX_SPRITE_STRETCHED, s->motionScale);
    return 0;
}

// Writes four corners of 3 floats to c and four UV pairs to uv, which may be null. Corners run 0
// to 3 around the quad in the order the UVs expect: 0 and 3 take the image's first row, 1 and 2
// its last.
void FxSpriteCorners(const SpriteSystem* s, const SpriteParticle* p, const float* cameraMatrix, float* c, float* uv)
{
    const Mat4* cam = reinterpret_cast<const Mat4*>(cameraMatrix);
    const Vec3 P = At(p->position);
    const Vec3 D = At(p->direction);
    const float h = p->size / 2;
    if (s->flags & FX_SPRITE_STRETCHED) {
        Vec3 local;
        // The motion is taken into camera space and its depth removed, so the quad's width stays
        // square to the view. a then points along the visible motion and b across it, each half a
        // size long.
        Mat4RotateVecInv(&local, cam, &D);
        local.z = 0;
        Vec3Normalize(&local, &local);
        const Vec3 a0 = {local.x * h, local.y * h, 0}, b0 = {local.y * h, -local.x * h, 0};
        Vec3 a, b;
        Mat4RotateVec(&a, cam, &a0);
        Mat4RotateVec(&b, cam, &b0);
        const float m = s->motionScale;
        // The tail centre: back along the full motion by motionScale, plus half a size. For size
        // 1, D (2,0,0), scale 0.5 and an unrotated camera, the quad runs from -1.5 to 0.5 around
        // P.
        const Vec3 T = {P.x - m * D.x - a.x, P.y - m * D.y - a.y, P.z - m * D.z - a.z};
        PutSum(c + 0, P, a, b, -1);
        Put(c + 3, T, b, -1, b, 0);
        Put(c + 6, T, b, 1, b, 0);
        PutSum(c + 9, P, a, b, 1);
    } else if (s->flags & FX_SPRITE_ORIENTED) {
        Mat4 m;
        Mat4Identity(&m);
        Mat4FromDirection(&m, &D, 0);
        // The first two rows of the matrix built from the direction span the quad's plane; the
        // camera has no say in this case.
        const Vec3 X = {m.m[0], m.m[1], m.m[2]}, Y = {m.m[4], m.m[5], m.m[6]};
        Put(c + 0, P, X, h, Y, -h);
        Put(c + 3, P, X, -h, Y, -h);
        Put(c + 6, P, X, -h, Y, h);
        Put(c + 9, P, X, h, Y, h);
    } else {
        const Vec3 x = {1, 0, 0}, y = {0, 1, 0};
        Vec3 R, U;
        // The camera's own x and y axes in world space, which keep the quad parallel to the
        // screen.
        Mat4RotateVec(&R, cam, &x);
        Mat4RotateVec(&U, cam, &y);
        Put(c + 0, P, R, -h, U, h);
        Put(c + 3, P, R, -h, U, -h);
        Put(c + 6, P, R, h, U, -h);
        Put(c + 9, P, R, h, U, h);
    }
    if (!uv)
        return;
    if (!(s->flags & FX_SPRITE_TEXTURED)) {
        std::memset(uv, 0, 8 * sizeof(float));
        return;
    }
    // Only the low byte of textureSlot counts, and its top bits choose the column. With slotCount
    // 3, slot 70 gives column 2, so u runs from 0.25 to 0.375.
    const int j = (p->textureSlot & 0xFF) >> s->slotShift;
    const float w = s->slotWidth;
    const float u0 = static_cast<float>(j) * w, u1 = static_cast<float>(j + 1) * w;
    const float t[8] = {u0, 0, u0, 1, u1, 1, u1, 0};
    std::memcpy(uv, t, sizeof(t));
}

void FxSpriteDraw(const SceneView* view)
{
    const int n = HndCount(sSpr.systems);
    if (!gGlState || !n || !view || !view->camera)
        return;
    GlExtProcs& gl = gGlProcs;
    const ViewCamera* camera = view->camera;
    GlSetBlend(1);
    GlSetAlphaTest(0, 0);
    // Blended quads still test depth but do not write it, so one sprite cannot cut holes in those
    // drawn after it. Nothing is sorted here: systems go in table order and particles in list
    // order.
    GlSetDepthWriteOff(1);
    Mat4 modelview;
    // The view matrix is stored by rows while glLoadMatrixf reads columns. Corners are already in
    // world space, so no model matrix is needed.
    Mat4Transpose(&modelview, reinterpret_cast<const Mat4*>(camera->viewMatrix));
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(modelview.m);
    const Light* sun = LgtGet(0);
    for (int i = 0; i < n; i++) {
        SpriteSystem* s = static_cast<SpriteSystem*>(HndGetAt(sSpr.systems, i, nullptr));
        if (s->count <= 0)
            continue;
        if (s->flags & FX_SPRITE_UNLIT) {
            GlSetLighting(0);
        } else {
            GlSetLighting(1);
            // Lets the vertex colour act as the ambient and diffuse material, so lit sprites keep
            // each particle's own tint.
            gl.glEnable(GL_COLOR_MATERIAL);
            gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            const float emission[4] = {0, 0, 0, 1};
            GlSetMaterial(GL_EMISSION, emission);
            // Lit as if every quad faced the sun at three quarters.
            const Vec3 d = sun && sun->used ? sun->direction : Vec3{0, 0, 0};
            gl.glNormal3f(d.x * 0.75f, d.y * 0.75f, d.z * 0.75f);
        }
        uint8_t* base = FxQuadsMap(&s->buffer);
        if (!base)
            continue;
        // The arrays start at offsets set by the full capacity, not by the number of particles in
        // use now.
        const int vn = s->buffer.vertexCount;
        auto* pos = reinterpret_cast<float*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_PARTICLE, 0, vn));
        auto* uv = reinterpret_cast<float*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_PARTICLE, 1, vn));
        auto* col = reinterpret_cast<uint32_t*>(base + FxQuadsArrayOffset(VERTEX_LAYOUT_PARTICLE, 2, vn));
        const int textured = (s->flags & FX_SPRITE_TEXTURED) != 0;
        for (int k = 0; k < s->count; k++) {
            const SpriteParticle& p = s->particles[k];
            float uvs[8];
            FxSpriteCorners(s, &p, camera->cameraMatrix, pos + 12 * k, uvs);
            // Without a texture the UV array is left unwritten, since the coloured draw has no use
            // for it.
            if (textured)
                std::memcpy(uv + 8 * k, uvs, sizeof(uvs));
            for (int c = 0; c < 4; c++)
                col[4 * k + c] = p.colour;
        }
        FxQuadsUnmap(&s->buffer, 4 * s->count);
        // Two triangles and four vertices per particle: 10 particles draw 20 triangles from 40
        // vertices.
        const MtlRange range = {0, 2 * s->count, 0, 4 * s->count};
        if (textured && s->texture)
            MtlDrawColoredTextured(&s->buffer, range, s->texture);
        else
            MtlDrawColored(&s->buffer, range);
    }
    // Lit systems leave colour tracking on, and it has changed GL's material outside
    // GlSetMaterial. Both are reset here so that later drawing sets its own material afresh.
    gl.glDisable(GL_COLOR_MATERIAL);
    GlForgetMaterial();
}

// For the loss of a GL context: handles, particles and pixels survive, and FxSpriteRecreateAll
// rebuilds from them.
void FxSpriteReleaseAll()
{
    const int n = HndCount(sSpr.systems);
    for (int i = 0; i < n; i++)
        ReleaseGl(static_cast<SpriteSystem*>(HndGetAt(sSpr.systems, i, nullptr)));
}

void FxSpriteRecreateAll()
{
    const int n = HndCount(sSpr.systems);
    for (int i = 0; i < n; i++) {
        auto* s = static_cast<SpriteSystem*>(HndGetAt(sSpr.systems, i, nullptr));
        // The buffers come back for every system, but a texture only where pixels were kept from
        // FxSpriteSetTexture.
        FxQuadsCreateGl(&s->buffer);
        if (s->pixels) {
            s->pixelChecksum = SumFletcher16(s->pixels, s->width * s->height * 4);
            MakeTexture(s);
        }
    }
}
