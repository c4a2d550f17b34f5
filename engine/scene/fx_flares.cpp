// Flare sets and name tags.
#include "engine/scene/fx_flares.h"

#include "engine/core/handle_table.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_front.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/scn_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Turns stored flare points and text labels into output for one camera. A flare set owns its
// points, a scratch array of equal length and a sprite system; FxFlareDraw refills the scratch
// array from the eye position and passes it to that system. Tags are drawn at once instead:
// FxTagDraw walks the sets and their tags through two levels of handle tables and calls the GUI
// through the hook table, so hooks must be installed before a tag set can be created. Both kinds
// of set and the hooks share the one static sFx.
struct FlareSet {
    int used;
    int pointCount;
    FlarePoint* points;
    int hidden;
    int sprites; // draw system, 0 for a set of no points
    // Scratch output of BuildFlares, pointCount entries long, so it fits even when no point is
    // culled.
    SpriteParticle* built;
};

struct NameTagSet {
    int font;
    int hidden;
    float nearDistance, fadeIn, farDistance, fadeOut;
    HandleTable* tags;
};

struct NameTag {
    char text[FX_TAG_TEXT_SIZE];
    uint32_t textColour, backColour;
    float position[3];
    float size;
};

// Static storage starts zeroed, so each flare slot begins unused and each hook null before any
// setup call.
struct {
    FlareSet flares[FX_FLARE_SETS];
    HandleTable* tagSets;
    FxTagDrawHooks hooks;
} sFx;

FlareSet* FlareAt(int set)
{
    // Set numbers are one above the slot index, leaving 0 for no set: number 100 is slot 99. The
    // range test comes first so that a bad number does not index the table.
    return set >= 1 && set <= FX_FLARE_SETS && sFx.flares[set - 1].used ? &sFx.flares[set - 1] : nullptr;
}

// Also runs on the local, half-built set when FxFlareCreate fails. The final clear drops used as
// well, which is what gives a table slot back.
void FreeFlare(FlareSet* f)
{
    if (f->sprites)
        FxSpriteDelete(f->sprites);
    MemFree(f->points);
    MemFree(f->built);
    std::memset(f, 0, sizeof(*f));
}

void BuildFlares(FlareSet* f, const Vec3& eye)
{
    if (!f->sprites)
        return;
    if (f->hidden) {
        // The empty list replaces the sprites of the previous view; a bare return would leave them
        // in the system.
        FxSpriteSetParticles(f->sprites, nullptr, 0);
        return;
    }
    int n = 0;
    for (int i = 0; i < f->pointCount; i++) {
        const FlarePoint& p = f->points[i];
        Vec3 d = {eye.x - p.position[0], eye.y - p.position[1], eye.z - p.position[2]};
        float len;
        Vec3Length(&len, &d);
        // Negated so that a NaN length is skipped too. The limit equals the 0.6 shift below, so
        // the division has a nonzero length and no sprite is pushed past the eye.
        if (!(len > 0.6f))
            continue;
        d = {d.x / len, d.y / len, d.z / len};
        const float a = p.normal[0] * d.x + p.normal[1] * d.y + p.normal[2] * d.z;
        // With a unit normal, a is the cosine of the angle to the eye; 0.1 cuts off at about 84
        // degrees, which also drops points facing away.
        if (!(a >= 0.1f))
            continue;
        SpriteParticle& s = f->built[n++];
        std::memset(&s, 0, sizeof(s));
        s.position[0] = p.position[0] + 0.6f * d.x;
        s.position[1] = p.position[1] + 0.6f * d.y;
        s.position[2] = p.position[2] + 0.6f * d.z;
        s.colour = 0xFFFFFFFFu;
        // Flares shrink as they turn away: size 2 seen 60 degrees off its normal gives 0.5 * 2 =
        // 1.
        s.size = a * p.size;
    }
    FxSpriteSetParticles(f->sprites, f->built, n);
}

NameTagSet* TagSetAt(int set)
{
    return static_cast<NameTagSet*>(HndFind(sFx.tagSets, set));
}

NameTag* TagAt(int set, int tag)
{
    NameTagSet* s = TagSetAt(set);
    return s ? static_cast<NameTag*>(HndFind(s->tags, tag)) : nullptr;
}

// Releases what the record owns but leaves the record in sFx.tagSets; the callers remove it
// afterwards.
void FreeTagSet(NameTagSet* s)
{
    if (sFx.hooks.fntRelease && s->font)
        sFx.hooks.fntRelease(s->font);
    HndFreeAll(s->tags);
}

// Scales the alpha in the top byte and keeps the other three: 0x80FFFFFF with h 0.5 gives 128 *
// 0.5 = 64, so 0x40FFFFFF. The limits keep the float conversion defined.
uint32_t Faded(uint32_t colour, float h)
{
    const float a = static_cast<float>(colour >> 24) * h;
    const uint32_t alpha = a >= 255 ? 255u : a > 0 ? static_cast<uint32_t>(a) : 0u;
    return (colour & 0x00FFFFFFu) | alpha << 24;
}

void DrawTag(const NameTagSet& set, const NameTag& tag, const ViewCamera* camera)
{
    const FxTagDrawHooks& h = sFx.hooks;
    const Mat4* view = reinterpret_cast<const Mat4*>(camera->viewMatrix);
    const Vec3 at = {tag.position[0], tag.position[1], tag.position[2]};
    Vec3 inView;
    Mat4TransformPoint(&inView, view, &at);
    float e;
    Vec3Length(&e, &inView);
    const double half = camera->fov / 2 * MTH_DEG_TO_RAD;
    // The unit of the fade distances. At a field of view of 60 degrees it is the tag size itself;
    // at 30 degrees it is 0.577 / 0.268 = 2.15 times that, so zooming in moves the limits outward.
    const float f = static_cast<float>(tag.size * std::tan(30 * MTH_DEG_TO_RAD) / std::tan(half));
    const float fade = FxTagFade(e, f, set.nearDistance, set.fadeIn, set.farDistance, set.fadeOut);
    if (fade < 0)
        return;
    // A camera-facing frame at the tag: view x translate(tag) x camera
    // rotation.
    Mat4 frame;
    // Only the translation elements are replaced. The view rotation then cancels the camera
    // rotation, which leaves the text parallel to the screen.
    Mat4Copy(&frame, reinterpret_cast<const Mat4*>(camera->cameraMatrix));
    frame.m[3] = at.x;
    frame.m[7] = at.y;
    frame.m[11] = at.z;
    Mat4 placed, gl;
    Mat4Mul(&placed, view, &frame);
    // Translation sits in elements 3, 7 and 11 here, while glLoadMatrixf reads column by column
    // and expects it in 12 to 14.
    Mat4Transpose(&gl, &placed);
    if (gGlState) {
        gGlProcs.glMatrixMode(GL_MODELVIEW);
        gGlProcs.glLoadMatrixf(gl.m);
    }
    const uint32_t text = Faded(tag.textColour, fade), back = Faded(tag.backColour, fade);
    float w = 0;
    if (h.fntTextWidthRaw)
        h.fntTextWidthRaw(&w, set.font, tag.size, 1, tag.text);
    // Drawn before the text so that the text goes over it. The box is a quarter of the size wider
    // on each side: width 4 and size 1 span -2.25 to 2.25.
    if ((tag.backColour >> 24) && h.drwRectRaw)
        h.drwRectRaw(-(w / 2 + tag.size / 4), 0, w / 2 + tag.size / 4, -tag.size, 0, back);
    if (h.fntDrawRaw)
        h.fntDrawRaw(set.font, -w / 2, 0, 0, tag.size, 1, 1, text, tag.text);
}

} // namespace

// Builds the set in a local and stores it only after every step has succeeded, so a failure leaves
// the slot unused and the output 0.
int FxFlareCreate(int* outSet, int pointCount, const char* texturePath)
{
    *outSet = 0;
    int slot = -1;
    for (int i = 0; i < FX_FLARE_SETS && slot < 0; i++)
        if (!sFx.flares[i].used)
            slot = i;
    if (slot < 0 || pointCount < 0)
        return 1;
    FlareSet f{};
    f.pointCount = pointCount;
    if (pointCount > 0) {
        // Zeroed points have a zero normal, so BuildFlares culls them until FxFlareSetPoints
        // supplies real ones.
        f.points = static_cast<FlarePoint*>(MemAllocZero(static_cast<size_t>(pointCount), sizeof(FlarePoint)));
        f.built = static_cast<SpriteParticle*>(MemAllocZero(static_cast<size_t>(pointCount), sizeof(SpriteParticle)));
        if (!f.points || !f.built || FxSpriteCreate(&f.sprites, pointCount) != 0) {
            FreeFlare(&f);
            return 1;
        }
        // A texture that does not load leaves the flares drawn untextured.
        FxSpriteSetTexture(f.sprites, texturePath, 0);
        FxSpriteSetUnlit(f.sprites);
    }
    f.used = 1;
    sFx.flares[slot] = f;
    *outSet = slot + 1;
    return 0;
}

int FxFlareSetPoints(int set, const FlarePoint* points)
{
    FlareSet* f = FlareAt(set);
    // Null is accepted only for a set of no points; otherwise the array must hold the full count
    // given at creation.
    if (!f || (!points && f->pointCount))
        return 1;
    if (f->pointCount)
        std::memcpy(f->points, points, sizeof(FlarePoint) * static_cast<size_t>(f->pointCount));
    return 0;
}

int FxFlareDelete(int set)
{
    FlareSet* f = FlareAt(set);
    if (!f)
        return 1;
    FreeFlare(f);
    return 0;
}

int FxFlareSetHidden(int set, int hidden)
{
    FlareSet* f = FlareAt(set);
    if (!f)
        return 1;
    // Takes effect at the next FxFlareDraw; until then the draw system keeps its sprites.
    f->hidden = hidden != 0;
    return 0;
}

int FxFlareSpriteSystem(int set)
{
    const FlareSet* f = FlareAt(set);
    return f ? f->sprites : 0;
}

void FxFlareDraw(const SceneView* view)
{
    if (!view || !view->camera)
        return;
    const float* c = view->camera->cameraMatrix;
    const Vec3 eye = {c[3], c[7], c[11]};
    for (FlareSet& f : sFx.flares)
        if (f.used)
            BuildFlares(&f, eye);
}

void FxFlareDeleteAll()
{
    for (FlareSet& f : sFx.flares)
        if (f.used)
            FreeFlare(&f);
}

void FxTagSetDrawHooks(const FxTagDrawHooks* hooks)
{
    // Fonts already loaded keep their handles, which the new table's calls will then receive.
    sFx.hooks = hooks ? *hooks : FxTagDrawHooks{};
}

int FxTagSetCreate(int* outSet, const char* fontFile, float nearDistance, float fadeIn, float farDistance,
                   float fadeOut)
{
    *outSet = 0;
    int font = 0;
    if (!sFx.hooks.fntLoad || sFx.hooks.fntLoad(&font, fontFile) != 0)
        return 1;
    auto* s = static_cast<NameTagSet*>(HndAdd(sFx.tagSets, outSet, sizeof(NameTagSet)));
    if (!s) {
        // No record holds the font yet, so it has to be released here or its handle is lost.
        if (sFx.hooks.fntRelease)
            sFx.hooks.fntRelease(font);
        return 1;
    }
    s->font = font;
    s->nearDistance = nearDistance;
    s->fadeIn = fadeIn;
    s->farDistance = farDistance;
    s->fadeOut = fadeOut;
    return 0;
}

int FxTagAdd(int set, int* outTag)
{
    *outTag = 0;
    NameTagSet* s = TagSetAt(set);
    if (!s)
        return 1;
    return HndAdd(s->tags, outTag, sizeof(NameTag)) ? 0 : 1;
}

int FxTagSet(int set, int tag, const float* position, float size, const char* text, uint32_t textColour,
             uint32_t backColour)
{
    NameTag* t = TagAt(set, tag);
    if (!t)
        return 1;
    // A null position keeps the old one, while the size, text and colours are overwritten
    // regardless.
    if (position)
        std::memcpy(t->position, position, sizeof(t->position));
    t->size = size;
    StrCopy(t->text, sizeof(t->text), text ? text : "");
    t->textColour = textColour;
    t->backColour = backColour;
    return 0;
}

int FxTagRemove(int set, int tag)
{
    NameTagSet* s = TagSetAt(set);
    if (!s || !HndFind(s->tags, tag))
        return 1;
    HndRemove(s->tags, tag);
    return 0;
}

int FxTagSetShow(int set, int show)
{
    NameTagSet* s = TagSetAt(set);
    if (!s)
        return 1;
    s->hidden = !show;
    return 0;
}

int FxTagSetDelete(int set)
{
    NameTagSet* s = TagSetAt(set);
    if (!s)
        return 1;
    // Must come before HndRemove, since s is the record being removed.
    FreeTagSet(s);
    HndRemove(sFx.tagSets, set);
    return 0;
}

void FxTagDeleteAll()
{
    const int n = HndCount(sFx.tagSets);
    for (int i = 0; i < n; i++)
        FreeTagSet(static_cast<NameTagSet*>(HndGetAt(sFx.tagSets, i, nullptr)));
    HndFreeAll(sFx.tagSets);
}

// With near 2, fade-in 1, far 10, fade-out 2 and f 1: e 2.5 gives 0.5, e 5 gives 1, e 9 gives 1 -
// 1 / 2 = 0.5 and e 11 gives -1.
float FxTagFade(float e, float f, float nearDistance, float fadeIn, float farDistance, float fadeOut)
{
    const float n0 = nearDistance * f, n1 = (nearDistance + fadeIn) * f;
    if (e < n0)
        return -1;
    // With a fade-in of 0 both limits coincide and the test above has already returned, so there
    // is no division by zero.
    if (e < n1)
        return (e - n0) / (n1 - n0);
    // A far distance of 0 or less means no far limit.
    if (farDistance > 0) {
        const float f1 = farDistance * f, f0 = (farDistance - fadeOut) * f;
        if (e > f1)
            return -1;
        if (e > f0)
            return 1 - (e - f0) / (f1 - f0);
    }
    return 1;
}

void FxTagDraw(const SceneView* view)
{
    if (!view || !view->camera)
        return;
    const int sets = HndCount(sFx.tagSets);
    for (int i = 0; i < sets; i++) {
        const auto* s = static_cast<const NameTagSet*>(HndGetAt(sFx.tagSets, i, nullptr));
        if (s->hidden)
            continue;
        const int tags = HndCount(s->tags);
        for (int j = 0; j < tags; j++) {
            const auto* t = static_cast<const NameTag*>(HndGetAt(s->tags, j, nullptr));
            // Skips the box as well, even when its own colour is opaque.
            if (t->text[0] && (t->textColour >> 24))
                DrawTag(*s, *t, view->camera);
        }
    }
}
