// Rider models, animation sets, helmets and stands read ahead into their
// catalogue records, each kind bounded by how many it already holds.
#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bike_gfx.h"
#include "game/presentation/preload.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "interface/engine_call.h"

namespace {

// Loads rider models, animation sets, helmets and stands from the gfx.cfg in each item's folder
// and keeps the handles, names and numbers in the catalogue record. The four entry points share
// one pattern: an index outside the catalogue or an item already flagged returns 0, a kind at its
// limit returns 1, and otherwise the file is read. The preloaded flag serves both the early return
// and the count behind the limit. It is tested before the limit, so asking again for a loaded item
// succeeds even when its kind is full.
constexpr int kKeySize = 112;
constexpr int kPathSize = BGFX_TEXT_SIZE * 2;

// Flags are counted, not resources, so an item flagged without a file takes up a place as well.
template <typename T> int CountPreloaded(const CatArray<T>& cat)
{
    int n = 0;
    for (int i = 0; i < cat.count; i++)
        n += cat.items[i].preloaded != 0;
    return n;
}

// A resource of "<folder>\<value of key>" with no scene; 0 when no file is
// named.
int LoadSimple(int cfg, const char* folder, const char* key)
{
    char file[BGFX_TEXT_SIZE], path[kPathSize];
    // The key goes in as an argument of "%s" because the reader expects a format string there.
    BgfxReadText(cfg, file, sizeof(file), "%s", key);
    if (file[0] == '\0')
        return 0;
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
    // Stays 0 when the load leaves it untouched, since the result is not checked.
    int resource = 0;
    EngMdlLoadResourceSimple(&resource, path, nullptr);
    return resource;
}

// side is the section name: "lefthand" gives "lefthand/refobj", "lefthand/pos", "lefthand/rot",
// "lefthand/endeffector" and "lefthand/root". Hands and boots share this layout.
void ReadLink(int cfg, const char* side, RiderLinkDesc* link)
{
    char key[kKeySize];
    BgfxReadName(cfg, link->refName, DESC_NAME_SIZE, "%s/refobj", side);
    StrPrintfC(key, sizeof(key), "%s/pos", side);
    link->pos = BgfxReadVec3(cfg, key);
    StrPrintfC(key, sizeof(key), "%s/rot", side);
    link->rot = BgfxReadVec3(cfg, key);
    BgfxReadName(cfg, link->effector, DESC_NAME_SIZE, "%s/endeffector", side);
    BgfxReadName(cfg, link->root, DESC_NAME_SIZE, "%s/root", side);
}

// As ReadLink, but a knee has no rotation key.
void ReadKnee(int cfg, const char* side, RiderKneeDesc* knee)
{
    char key[kKeySize];
    BgfxReadName(cfg, knee->refName, DESC_NAME_SIZE, "%s/refobj", side);
    StrPrintfC(key, sizeof(key), "%s/pos", side);
    knee->pos = BgfxReadVec3(cfg, key);
    BgfxReadName(cfg, knee->effector, DESC_NAME_SIZE, "%s/endeffector", side);
    BgfxReadName(cfg, knee->root, DESC_NAME_SIZE, "%s/root", side);
}

// L chooses only the scene of the model; links, knees, suit and constraints are read from the same
// keys at either level. The caller keeps cfg open throughout and closes it afterwards.
void ReadRider(RiderModelInfo* r, int cfg, const char* folder, const char* L, int flags)
{
    char base[kKeySize], file[BGFX_TEXT_SIZE], scene[BGFX_TEXT_SIZE], path[kPathSize];
    BgfxReadText(cfg, file, sizeof(file), "%s/file", L);
    BgfxReadText(cfg, scene, sizeof(scene), "%s/name", L);
    // With no file named, modelRes keeps the value it has.
    if (file[0] != '\0') {
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
        EngMdlLoadResource(&r->modelRes, path, scene, nullptr);
    }
    // Either flag alone is enough to leave the shadow out, so a temporary rider has none even when
    // shadows are wanted.
    if (!(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY)))
        r->shadowRes = LoadSimple(cfg, folder, "shadow/file");
    BgfxReadName(cfg, r->helmetLinkObj, DESC_NAME_SIZE, "helmetlinkobj");
    float maxLean = 0;
    // The engine reader is called directly because its result tells a missing key from a zero:
    // "maxlean" set to 0 stays 0, while a missing one becomes 50.
    r->maxLean = EngCfgReadFloat(cfg, &maxLean, "maxlean") == 0 ? maxLean : 50.0f;
    ReadLink(cfg, "lefthand", &r->leftHand);
    ReadLink(cfg, "righthand", &r->rightHand);
    ReadKnee(cfg, "leftknee", &r->leftKnee);
    ReadKnee(cfg, "rightknee", &r->rightKnee);
    ReadLink(cfg, "leftboot", &r->leftBoot);
    ReadLink(cfg, "rightboot", &r->rightBoot);
    BgfxReadName(cfg, r->suit, DESC_NAME_SIZE, "suit");
    // These keys run in step with the pointers in limits below; for example entry 3 puts
    // "constraint0/y/max" into yMax. Changing one order means changing the other.
    static const char* const kLimits[6] = {"x/min", "x/max", "y/min", "y/max", "z/min", "z/max"};
    r->constraintCount = 0;
    for (int n = 0; n < DESC_CONSTRAINTS; n++) {
        RiderConstraintDesc& c = r->constraints[n];
        StrPrintfC(base, sizeof(base), "constraint%d/obj", n);
        // Numbering starts at 0 and the first constraint without an "obj" ends the list, so
        // constraint0, constraint1 and constraint3 give a count of 2.
        if (BgfxReadName(cfg, c.node, DESC_NAME_SIZE, "%s", base) != 0)
            break;
        float* limits[6] = {&c.xMin, &c.xMax, &c.yMin, &c.yMax, &c.zMin, &c.zMax};
        for (int i = 0; i < 6; i++)
            *limits[i] = BgfxReadFloat(cfg, "constraint%d/%s", n, kLimits[i]);
        // Raised only after all six limits are in, so the count covers complete entries.
        r->constraintCount = n + 1;
    }
}

} // namespace

int BgfxPreloadRider(int index, int flags)
{
    // An index such as -1 counts as nothing to do, not as a failure; 1 is kept for a kind that is
    // full.
    if (index < 0 || index >= gRiderModels.count)
        return 0;
    RiderModelInfo& r = gRiderModels.items[index];
    if (r.preloaded)
        return 0;
    if (CountPreloaded(gRiderModels) >= PRELOAD_MAX_RIDERS)
        return 1;
    const char* L = (flags & BGFX_TEMPORARY) ? "temporary" : "model";
    char folder[kPathSize], path[kPathSize];
    // root is joined without a separator, so it must bring its own or be empty.
    StrPrintfC(folder, sizeof(folder), "%srider\\riders\\%s", r.root, r.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        ReadRider(&r, cfg, folder, L, flags);
        EngCfgClose(cfg);
    }
    // Set even when the file did not open, so such a rider is not tried again while the flag
    // stands.
    r.preloaded = 1;
    return 0;
}

int BgfxPreloadAnimations(int index)
{
    if (index < 0 || index >= gAnimations.count)
        return 0;
    AnimationInfo& a = gAnimations.items[index];
    if (a.preloaded)
        return 0;
    if (CountPreloaded(gAnimations) >= PRELOAD_MAX_ANIMATIONS)
        return 1;
    char folder[kPathSize], path[kPathSize], file[BGFX_TEXT_SIZE];
    StrPrintfC(folder, sizeof(folder), "%srider\\animations\\%s", a.root, a.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        // animCount is both the loop counter and the result, so it holds the number of loaded sets
        // however the loop ends. It restarts at 0 and stops at DESC_ANIMATIONS.
        for (a.animCount = 0; a.animCount < DESC_ANIMATIONS;) {
            // The first key is plain "anim" and the numbers start at 2: with one set loaded, 1 + 1
            // asks for "anim2". A key "anim1" is not read, and a gap ends the list.
            const int missing = a.animCount == 0 ? BgfxReadText(cfg, file, sizeof(file), "anim")
                                                 : BgfxReadText(cfg, file, sizeof(file), "anim%d", a.animCount + 1);
            if (missing != 0)
                break;
            // path held the cfg's own name until here; the file is already open, so the buffer can
            // be reused.
            StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
            if (EngMdlLoadAnimations(&a.animRes[a.animCount], path) != 0) {
                // The slot is cleared because the release goes through every slot and frees
                // whatever is not zero. animCount is not raised, and later sets are not tried.
                a.animRes[a.animCount] = 0;
                break;
            }
            a.animCount++;
        }
        EngCfgClose(cfg);
    }
    // As for the rider, a missing file or an empty set still marks the item.
    a.preloaded = 1;
    return 0;
}

int BgfxPreloadHelmet(int index)
{
    if (index < 0 || index >= gHelmets.count)
        return 0;
    HelmetInfo& h = gHelmets.items[index];
    if (h.preloaded)
        return 0;
    if (CountPreloaded(gHelmets) >= PRELOAD_MAX_HELMETS)
        return 1;
    char folder[kPathSize], path[kPathSize];
    StrPrintfC(folder, sizeof(folder), "%srider\\helmets\\%s", h.root, h.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        // The keys "model" and "shadow" hold the file name themselves, unlike the rider's
        // "model/file" with a scene beside it.
        h.modelRes = LoadSimple(cfg, folder, "model");
        BgfxReadName(cfg, h.visor, sizeof(h.visor), "visor");
        h.shadowRes = LoadSimple(cfg, folder, "shadow");
        EngCfgClose(cfg);
    }
    // Also without a file: the helmet then has no resources and is not read
    // again.
    h.preloaded = 1;
    return 0;
}

int BgfxPreloadStand(int index)
{
    if (index < 0 || index >= gStands.count)
        return 0;
    StandInfo& s = gStands.items[index];
    if (s.preloaded)
        return 0;
    // Only stands whose file was read are flagged, so one without a file takes no place in this
    // count.
    if (CountPreloaded(gStands) >= PRELOAD_MAX_STANDS)
        return 1;
    char folder[kPathSize], path[kPathSize];
    StrPrintfC(folder, sizeof(folder), "%smisc\\stands\\%s", s.root, s.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    // Unlike the helmet's, a stand without its file stays unloaded and the
    // next call tries again.
    if (EngCfgOpen(&cfg, path) != 0)
        return 0;
    s.modelRes = LoadSimple(cfg, folder, "model");
    s.shadowRes = LoadSimple(cfg, folder, "shadow");
    s.ambientRes = LoadSimple(cfg, folder, "ambientshadow");
    // Only type 1 has a front set; for other types the three front handles are not touched.
    if (s.type == 1) {
        s.frontModelRes = LoadSimple(cfg, folder, "front/model");
        s.frontShadowRes = LoadSimple(cfg, folder, "front/shadow");
        s.frontAmbientRes = LoadSimple(cfg, folder, "front/ambientshadow");
    }
    EngCfgClose(cfg);
    s.preloaded = 1;
    return 0;
}
