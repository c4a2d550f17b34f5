// The rider block of a part set from the rider model's, helmet's and
// animation set's gfx.cfg: the rider and the helmet hung on it, the named
// animation tracks with their blend slots, the links that tie hands, knees
// and boots to the bike, and the node limits.
#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bgfx_links.h"
#include "game/presentation/bike_models.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// Room for the keys AddLink builds from a side name, such as "lefthand/pos".
constexpr int kKeySize = 112;
constexpr int kPathSize = BGFX_TEXT_SIZE * 2;

// One row ties a track's name in the animation files to the BgfxParts field that receives its
// index and to its blend slot. The pointer to member lets a single loop in BgfxFindRiderTracks
// fill fields that have separate names.
struct Track {
    int BgfxParts::*member;
    const char* name;
    int slot;
};

// The tracks given a slot whether found or not; the standing and dangling
// pairs are looked up on their own.
const Track kTracks[] = {
    {&BgfxParts::animLeanBraking, "leaning braking", 0},
    {&BgfxParts::animLean, "leaning", 0},
    {&BgfxParts::animLeanAccel, "leaning accelerating", 0},
    {&BgfxParts::animHeadBraking, "headlean braking", 0},
    {&BgfxParts::animHead, "headlean", 0},
    {&BgfxParts::animHeadAccel, "headlean accelerating", 0},
    {&BgfxParts::animClutch, "Clutch", 2},
    {&BgfxParts::animClutchBlend, "Clutch Blend", 2},
    {&BgfxParts::animRaiseArm, "Raise Arm", 4},
    {&BgfxParts::animComplaint, "Complaint", 3},
    {&BgfxParts::animFrustration, "Frustration", 3},
    {&BgfxParts::animCelebration, "Celebration", 3},
    {&BgfxParts::animThrottle, "Throttle", 0},
    {&BgfxParts::animFrontBrake, "Front Brake", 2},
    {&BgfxParts::animFrontBrakeBlend, "Front Brake Blend", 2},
    {&BgfxParts::animLeftFootStop, "left foot stop", 1},
    {&BgfxParts::animRightFootStop, "right foot stop", 1},
    {&BgfxParts::animBothFeetStop, "both feet stop", 1},
    {&BgfxParts::animLeftFootStart, "left foot start", 1},
    {&BgfxParts::animRightFootStart, "right foot start", 1},
    {&BgfxParts::animBothFeetStart, "both feet start", 1},
    {&BgfxParts::animPushForwards, "push forwards", 3},
    {&BgfxParts::animPushBackwards, "push backwards", 3},
    {&BgfxParts::animLookBackLeft, "LookBack Left", 3},
    {&BgfxParts::animLookBackLeftStop, "LookBack Left Stop", 3},
    {&BgfxParts::animLookBackRight, "LookBack Right", 3},
    {&BgfxParts::animLookLeft, "look left", 2},
    {&BgfxParts::animLookRight, "look right", 2},
    {&BgfxParts::animTearoff, "Tearoff", 3},
    {&BgfxParts::animTearoffSpeed, "Tearoff Speed", 3},
    {&BgfxParts::animDetachLeft, "Detach Left", 5},
    {&BgfxParts::animDetachRight, "Detach Right", 5},
    {&BgfxParts::animSlide, "Slide", 5},
    {&BgfxParts::animSlideStop, "Slide Stop", 5},
    {&BgfxParts::animHighsideDetach, "highside detach", 0},
    {&BgfxParts::animHighsideMidair, "highside midair", 0},
    {&BgfxParts::animHighsideLand, "highside land", 0},
};
// The table has 37 rows, and the standing and dangling pairs add 4, which makes 41. A row added or
// removed here needs the same change to BGFX_RIDER_TRACKS, or the build stops.
static_assert(sizeof(kTracks) / sizeof(kTracks[0]) + 4 == BGFX_RIDER_TRACKS);

// The engine's return code is dropped. The index starts at 0, which is the value the callers here
// take as "no such track".
int FindAnimation(int rider, const char* name)
{
    int index = 0;
    EngMdlFindAnimation(rider, &index, name);
    return index;
}

// Reads from two configs: the node the helmet hangs on comes from the rider's open gfx.cfg, while
// the model, visor and shadow come from the helmet's own. parts->rider must already exist, because
// the helmet is created from a node of it. A null or unknown helmet name, or a helmet without a
// gfx.cfg, leaves the rider bareheaded and is not reported to the caller.
void LoadHelmet(BikeGfx* owner, BgfxParts* parts, int riderCfg, const char* P, const char* paintPath,
                const char* helmetName, const char* helmetPaint, int flags)
{
    int index = 0;
    if (helmetName == nullptr || CatFindHelmet(&index, helmetName) != 0)
        return;
    const HelmetInfo& info = gHelmets.items[index];
    char folder[kPathSize], path[kPathSize], relFolder[kPathSize];
    // The folder is kept in two forms: the one without the catalogue root goes to RdrPaintPath,
    // and the one with the root opens the files.
    StrPrintfC(relFolder, sizeof(relFolder), "rider\\helmets\\%s", info.folder);
    StrPrintfC(folder, sizeof(folder), "%s%s", info.root, relFolder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0)
        return;
    char linkNode[BGFX_TEXT_SIZE], file[BGFX_TEXT_SIZE], visor[BGFX_TEXT_SIZE], textures[kPathSize];
    BgfxReadText(riderCfg, linkNode, sizeof(linkNode), "%shelmetlinkobj", P);
    BgfxReadText(cfg, file, sizeof(file), "%smodel", P);
    // The helmet's own paint comes first. When it is not found, the textures fall back to the path
    // the caller gave for the whole part set.
    if (RdrPaintPath(gHelmetPaints, index, relFolder, helmetPaint, textures, sizeof(textures)) != 0)
        StrCopy(textures, sizeof(textures), paintPath);
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
    if (file[0] != '\0')
        EngMdlCreateFromNodeSimple(&parts->helmet, path, textures, parts->rider, linkNode, 0);
    // The key has no prefix, so the outside and cockpit helmets use the same visor material name.
    // The prefix does apply to the model and shadow keys.
    BgfxReadText(cfg, visor, sizeof(visor), "visor");
    if (visor[0] != '\0')
        EngMdlFindMaterial(&parts->visorMaterial, parts->helmet, visor);
    // Either flag is enough to skip the caster, but only BGFX_TEMPORARY skips the render texture
    // below. With flags = 2 (BGFX_NO_SHADOWS) the helmet casts nothing and still gets the texture.
    if (!(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY))) {
        BgfxReadText(cfg, file, sizeof(file), "%sshadow", P);
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
        if (file[0] != '\0')
            EngShwAddCaster(owner->shadowRider, parts->helmet, path);
    }
    if (!(flags & BGFX_TEMPORARY))
        EngMdlSetRenderTexture(parts->helmet, owner->renderTexture);
    EngCfgClose(cfg);
}

// Attaches the set's animation files to the rider instance, then resolves the tracks by name. The
// rider must have been created first. With a null or unknown set it returns before the lookup, so
// the track fields keep what they held.
void LoadAnimations(BgfxParts* parts, const char* animSet)
{
    int index = 0;
    if (animSet == nullptr || CatFindAnimation(&index, animSet) != 0)
        return;
    const AnimationInfo& info = gAnimations.items[index];
    char folder[kPathSize], path[kPathSize], file[BGFX_TEXT_SIZE];
    StrPrintfC(folder, sizeof(folder), "%srider\\animations\\%s", info.root, info.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        for (int n = 0;; n++) {
            // The first key carries no number and the second is already 2: n = 0 reads "anim", n =
            // 1 reads "anim2", n = 2 reads "anim3". The first gap ends the list, so later keys
            // past it are not read.
            const int missing = n == 0 ? BgfxReadText(cfg, file, sizeof(file), "anim")
                                       : BgfxReadText(cfg, file, sizeof(file), "anim%d", n + 1);
            // An empty value names no file, as a missing key.
            if (missing != 0 || file[0] == '\0')
                break;
            StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
            // A file that fails to load also ends the list. The files loaded before it stay
            // attached.
            if (EngMdlLoadInstanceAnimations(parts->rider, path) != 0)
                break;
        }
        EngCfgClose(cfg);
    }
    // Runs even when gfx.cfg could not be opened, so the track fields and slots are still set from
    // whatever the instance has. It has to follow the loop, since the names are looked up among
    // the attached animations.
    BgfxFindRiderTracks(parts);
}

} // namespace

// Must run after the animations are attached to parts->rider, and again if that instance is
// replaced, because the stored indices belong to it. An index of 0 means the track is absent.
int BgfxFindRiderTracks(BgfxParts* parts)
{
    const int rider = parts->rider;
    parts->animLeanStanding = FindAnimation(rider, "leaning standing");
    // The second half of a pair is looked up only when the first exists. When the first is
    // missing, the second field is not written, so the test below checks the first one before it.
    if (parts->animLeanStanding != 0)
        parts->animHeadStanding = FindAnimation(rider, "headlean standing");
    parts->hasStandingAnims = parts->animLeanStanding != 0 && parts->animHeadStanding != 0;
    parts->animDangleLeft = FindAnimation(rider, "dangling leg left");
    if (parts->animDangleLeft != 0)
        parts->animDangleRight = FindAnimation(rider, "dangling leg right");
    // The pair is used only as a whole, so one leg alone gets neither a slot nor the flag. The
    // flag is raised here but not cleared, which relies on parts having been zero-filled
    // beforehand.
    if (parts->animDangleLeft != 0 && parts->animDangleRight != 0) {
        EngMdlAnimSetSlot(rider, parts->animDangleLeft, 1);
        EngMdlAnimSetSlot(rider, parts->animDangleRight, 1);
        parts->hasDanglingAnims = 1;
    }
    // For example, the row for "Clutch" stores its index in animClutch and puts that track in slot
    // 2.
    for (const Track& t : kTracks) {
        parts->*t.member = FindAnimation(rider, t.name);
        EngMdlAnimSetSlot(rider, parts->*t.member, t.slot);
    }
    return 0;
}

namespace {

// One link of the rider: "<side>/refobj", "/endeffector", "/root", "/pos" and,
// with rot, "/rot". 0 or the new link.
int AddLink(int cfg, int rider, const char* side, int withRot, Vec3* posOut, int* nodeOut)
{
    char ref[BGFX_TEXT_SIZE], effector[BGFX_TEXT_SIZE], root[BGFX_TEXT_SIZE], key[kKeySize];
    BgfxReadText(cfg, ref, sizeof(ref), "%s/refobj", side);
    BgfxReadText(cfg, effector, sizeof(effector), "%s/endeffector", side);
    BgfxReadText(cfg, root, sizeof(root), "%s/root", side);
    StrPrintfC(key, sizeof(key), "%s/pos", side);
    const Vec3 pos = BgfxReadVec3(cfg, key);
    Vec3 rot = {};
    // Without withRot the engine and the marker get a null rotation, not a zero vector, so the two
    // cases stay distinct for them.
    if (withRot) {
        StrPrintfC(key, sizeof(key), "%s/rot", side);
        rot = BgfxReadVec3(cfg, key);
    }
    int link = 0;
    EngMdlAddAttachment(rider, &link, ref, &pos, withRot ? &rot : nullptr, effector, root);
    // Debug markers use the link handle just made, so this has to follow the attachment.
    if (gGlobalSettings.debugLinks == 1)
        BgfxAddAttachment(rider, link, ref, &pos, withRot ? &rot : nullptr);
    if (posOut != nullptr)
        *posOut = pos;
    // Only the knees ask for the position and node. An empty refobj names no node, so the caller's
    // value is left alone.
    if (nodeOut != nullptr && ref[0] != '\0')
        EngMdlFindNode(nodeOut, rider, ref);
    return link;
}

// Applies the numbered "constraint" blocks to nodes of the rider. Numbering starts at 0 here,
// unlike the animation keys, and the first missing or empty "obj" ends the list, so the blocks
// must be numbered without gaps.
void LoadLimits(int cfg, int rider)
{
    char name[BGFX_TEXT_SIZE];
    for (int n = 0;; n++) {
        if (BgfxReadText(cfg, name, sizeof(name), "constraint%d/obj", n) != 0 || name[0] == '\0')
            return;
        float limits[6];
        // The order must match the arguments of EngMdlSetNodeOverride below: minimum then maximum,
        // for x, y and z. For n = 0 the first key read is "constraint0/x/min".
        const char* words[6] = {"x/min", "x/max", "y/min", "y/max", "z/min", "z/max"};
        for (int i = 0; i < 6; i++)
            limits[i] = BgfxReadFloat(cfg, "constraint%d/%s", n, words[i]);
        int node = 0;
        EngMdlFindNode(&node, rider, name);
        // A refused override ends the reading too, so the blocks after it are not applied.
        if (EngMdlSetNodeOverride(rider, node, limits[0], limits[1], limits[2], limits[3], limits[4], limits[5]) != 0)
            return;
    }
}

} // namespace

// The rider's gfx.cfg stays open from the first model key to the node limits, since the helmet,
// links, suit and limits all read from it. The rider instance comes first because everything after
// it attaches to that handle or searches it.
int BgfxLoadRider(BikeGfx* owner, BgfxParts* parts, const char* prefix, const char* level, const char* paintPath,
                  const char* riderModel, const char* helmet, const char* helmetPaint, const char* riderPaint,
                  const char* animSet, int flags)
{
    int index = 0;
    if (riderModel == nullptr || CatFindRiderModel(&index, riderModel) != 0)
        return 1;
    const char* P = prefix != nullptr ? prefix : "";
    const char* L = level != nullptr ? level : "model";
    const char* paint = paintPath != nullptr ? paintPath : "";
    const RiderModelInfo& info = gRiderModels.items[index];
    char relFolder[kPathSize], folder[kPathSize], path[kPathSize];
    StrPrintfC(relFolder, sizeof(relFolder), "rider\\riders\\%s", info.folder);
    StrPrintfC(folder, sizeof(folder), "%s%s", info.root, relFolder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    // A missing gfx.cfg still counts as done: riderLoaded is set and 0 returned with no model
    // made. The flag therefore says that loading was carried out, not that parts->rider holds an
    // instance.
    if (EngCfgOpen(&cfg, path) != 0) {
        parts->riderLoaded = 1;
        return 0;
    }

    char file[BGFX_TEXT_SIZE], scene[BGFX_TEXT_SIZE], textures[kPathSize], name[BGFX_TEXT_SIZE];
    // With prefix "cockpit/" and level "model" the keys are "cockpit/model/file" and
    // "cockpit/model/name". With both arguments null they are "model/file" and "model/name".
    BgfxReadText(cfg, file, sizeof(file), "%s%s/file", P, L);
    BgfxReadText(cfg, scene, sizeof(scene), "%s%s/name", P, L);
    if (RdrPaintPath(gRiderPaints, index, relFolder, riderPaint, textures, sizeof(textures)) != 0)
        StrCopy(textures, sizeof(textures), paint);
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
    if (file[0] != '\0')
        EngMdlCreateFromFile(&parts->rider, path, scene, textures, 0);
    if (!(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY))) {
        // The shadow key takes the prefix but not the level word, so the "model" and "temporary"
        // levels would share one shadow file.
        BgfxReadText(cfg, file, sizeof(file), "%sshadow/file", P);
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
        if (file[0] != '\0')
            EngShwAddCaster(owner->shadowRider, parts->rider, path);
    }

    // The helmet needs the rider instance and its still open cfg for the node name. The animations
    // need only the instance.
    LoadHelmet(owner, parts, cfg, P, paint, helmet, helmetPaint, flags);
    LoadAnimations(parts, animSet);

    float maxLean = 0;
    // 50 applies only when the key cannot be read. A value of 0 written in the file is kept as 0.
    parts->maxLean = EngCfgReadFloat(cfg, &maxLean, "maxlean") == 0 ? maxLean : 50.0f;
    const int rider = parts->rider;
    // The link keys have no prefix, so the outside and cockpit riders share the same blocks. Hands
    // and boots carry a rotation; knees do not, but their position and node are kept in parts.
    parts->leftHandLink = AddLink(cfg, rider, "lefthand", 1, nullptr, nullptr);
    parts->rightHandLink = AddLink(cfg, rider, "righthand", 1, nullptr, nullptr);
    parts->leftKneeLink = AddLink(cfg, rider, "leftknee", 0, &parts->leftKneePos, &parts->leftKneeNode);
    parts->rightKneeLink = AddLink(cfg, rider, "rightknee", 0, &parts->rightKneePos, &parts->rightKneeNode);
    parts->leftBootLink = AddLink(cfg, rider, "leftboot", 1, nullptr, nullptr);
    parts->rightBootLink = AddLink(cfg, rider, "rightboot", 1, nullptr, nullptr);

    BgfxReadText(cfg, name, sizeof(name), "%ssuit", P);
    if (name[0] != '\0')
        EngMdlFindMaterial(&parts->suitMaterial, rider, name);
    LoadLimits(cfg, rider);
    EngCfgClose(cfg);
    parts->riderLoaded = 1;
    return 0;
}
