// The bike's part set from its gfx.cfg and its tyre's: instances, the nodes,
// materials and links the pose drives, shadow casters and reflections; and
// the operations that free, show, hide and restrict a whole set.
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bgfx_links.h"
#include "game/presentation/bike_models.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// Keys are cut to 111 characters and the terminator, the same bound bgfx_cfg.cpp sets for the keys
// it formats.
constexpr int kKeySize = 112;
// Index 0 is the front wheel and 1 the rear in every two-element array of BgfxParts filled here.
// The word is put before "_wheel" in the keys.
constexpr const char* kWheelWords[2] = {"front", "rear"};

// An instance of "<folder>\<file>" with the scene named beside it; 0 when the
// key set names no file.
int CreatePart(const char* folder, int cfg, const char* base, const char* paintPath)
{
    // The path holds two full texts: 259 characters of folder, the backslash, 259 of file name and
    // the terminator make exactly 520.
    char file[BGFX_TEXT_SIZE], scene[BGFX_TEXT_SIZE], path[BGFX_TEXT_SIZE * 2];
    BgfxReadText(cfg, file, sizeof(file), "%s/file", base);
    BgfxReadText(cfg, scene, sizeof(scene), "%s/name", base);
    // The result of BgfxReadText is not needed: an absent key leaves "" in file, so a missing and
    // an empty entry end the same way, as a part the bike does not have.
    if (file[0] == '\0')
        return 0;
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
    int instance = 0;
    // The engine's return code is not passed on. Callers see only the handle, which stays 0 unless
    // the call stores one.
    EngMdlCreateFromFile(&instance, path, scene, paintPath, 0);
    return instance;
}

// Adds the caster named by "<base>/file" and "<base>/name" for instance.
void AddCaster(int shadow, int single, int instance, const char* folder, int cfg, const char* base)
{
    char file[BGFX_TEXT_SIZE], scene[BGFX_TEXT_SIZE], path[BGFX_TEXT_SIZE * 2];
    BgfxReadText(cfg, file, sizeof(file), "%s/file", base);
    BgfxReadText(cfg, scene, sizeof(scene), "%s/name", base);
    if (file[0] == '\0')
        return;
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
    // The two kinds of shadow have separate engine calls, so single has to agree with the handle:
    // callers pass 1 with shadowSingle and 0 with shadowMain.
    if (single)
        EngShwSingleAddCasterFolders(shadow, instance, path, scene);
    else
        EngShwAddCasterFolders(shadow, instance, path, scene);
}

// An empty name is never searched for and gives 0, so an optional node left out of gfx.cfg simply
// has no handle.
int FindNode(int instance, const char* name)
{
    int node = 0;
    if (name[0] != '\0')
        EngMdlFindNode(&node, instance, name);
    return node;
}

// The same rule as FindNode, for materials: 0 for an empty name, and 0 when the engine stores no
// handle.
int FindMaterial(int instance, const char* name)
{
    int material = 0;
    if (name[0] != '\0')
        EngMdlFindMaterial(&material, instance, name);
    return material;
}

// "<base>/name" in instance, "<base>/axis" and "<base>/maxrot".
BgfxTurnedNode ReadTurnedNode(int cfg, int instance, const char* base)
{
    char name[BGFX_TEXT_SIZE], key[kKeySize];
    BgfxReadText(cfg, name, sizeof(name), "%s/name", base);
    BgfxTurnedNode t;
    // The name is looked up inside instance, so the part that carries the lever or pedal has to be
    // created before this is called.
    t.node = FindNode(instance, name);
    StrPrintfC(key, sizeof(key), "%s/axis", base);
    // An absent or unknown axis word gives code 0, the same as "x".
    t.axis = BgfxReadAxis(cfg, 0, key);
    t.maxRot = BgfxReadFloat(cfg, "%s/maxrot", base);
    return t;
}

// A contact point for a hand or foot: a type code, a position and a direction. Nothing is looked
// up in a model, and absent keys leave type 0 and zero vectors.
BgfxHold ReadHold(int cfg, const char* base)
{
    char key[kKeySize];
    BgfxHold h;
    h.type = BgfxReadInt(cfg, "%s/type", base);
    StrPrintfC(key, sizeof(key), "%s/pos", base);
    h.pos = BgfxReadVec3(cfg, key);
    StrPrintfC(key, sizeof(key), "%s/dir", base);
    h.dir = BgfxReadVec3(cfg, key);
    return h;
}

// Frames of the compounds from 0 up to the first missing key; the rest stay 0.
void ReadFrames(int cfg, const char* base, int* frames)
{
    for (int c = 0; c < BGFX_COMPOUNDS; c++) {
        int value = 0;
        char key[kKeySize];
        StrPrintfC(key, sizeof(key), "%s/compound%d", base, c);
        // The first gap ends the list: with compound0 and compound2 present but no compound1, only
        // frames[0] is written.
        if (EngCfgReadInt(cfg, &value, key) != 0)
            break;
        frames[c] = value;
    }
}

// Tyres come from their own folder and their own gfx.cfg, not from the bike's. If the tyre is not
// in the catalogue or its file does not open, the function returns early and leaves the tyre
// fields of parts as they were, so the bike loads without tyres.
void LoadTyres(BikeGfx* owner, BgfxParts* parts, const char* P, const char* L, const char* paintPath,
               const char* tyreFolder, int flags)
{
    int index = 0;
    if (CatFindTyre(&index, tyreFolder) != 0)
        return;
    char folder[BGFX_TEXT_SIZE], path[BGFX_TEXT_SIZE + 16], base[kKeySize], name[BGFX_TEXT_SIZE];
    // No separator is put between the root and "tyres", so a root that is not empty has to bring
    // its own trailing one.
    StrPrintfC(folder, sizeof(folder), "%styres\\%s", gTyres.items[index].root, gTyres.items[index].folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0)
        return;
    for (int w = 0; w < 2; w++) {
        // With an empty prefix and the word "model", the front tyre's base is "front_wheel/model",
        // from which CreatePart reads "front_wheel/model/file" and "front_wheel/model/name".
        StrPrintfC(base, sizeof(base), "%s%s_wheel/%s", P, kWheelWords[w], L);
        parts->tyre[w] = CreatePart(folder, cfg, base, paintPath);
        BgfxReadText(cfg, name, sizeof(name), "%s%s_wheel/side_texture", P, kWheelWords[w]);
        // Materials are searched in the tyre just created, so CreatePart has to come first in each
        // round.
        parts->tyreSideMaterial[w] = FindMaterial(parts->tyre[w], name);
        StrPrintfC(base, sizeof(base), "%s%s_wheel/side_frame", P, kWheelWords[w]);
        // Side and tread each have a frame per tyre compound, kept per wheel, so the two wheels
        // may use different frames for one compound.
        ReadFrames(cfg, base, parts->sideFrame[w]);
        BgfxReadText(cfg, name, sizeof(name), "%s%s_wheel/tyre_texture", P, kWheelWords[w]);
        parts->tyreTreadMaterial[w] = FindMaterial(parts->tyre[w], name);
        StrPrintfC(base, sizeof(base), "%s%s_wheel/tyre_frame", P, kWheelWords[w]);
        ReadFrames(cfg, base, parts->treadFrame[w]);
    }
    // Either flag alone is enough to leave the casters and the helpers out; the helper handles
    // then keep the value they had.
    if (!(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY))) {
        for (int w = 0; w < 2; w++) {
            StrPrintfC(base, sizeof(base), "%s%s_wheel/shadow", P, kWheelWords[w]);
            AddCaster(owner->shadowMain, 0, parts->tyre[w], folder, cfg, base);
            // The ambient caster hangs on a helper instance of its own and not on the tyre. The
            // helper has to exist before AddCaster gets its handle, and ListInstances includes it
            // so that it is shown, hidden and freed with the set.
            EngMdlCreateHelper(&parts->tyreShadowHelper[w]);
            StrPrintfC(base, sizeof(base), "%s%s_wheel/ambientshadow", P, kWheelWords[w]);
            AddCaster(owner->shadowSingle, 1, parts->tyreShadowHelper[w], folder, cfg, base);
        }
    }
    // The file stays open until the shadow keys have been read. There is no return between the
    // successful open and this line, so the handle is closed on each path.
    EngCfgClose(cfg);
}

// Applies one operation to the debug markers of the links: 1 shows them, 0 hides them, and any
// other value removes them, for which BgfxFreeModels passes -1.
void ShowLinkMarkers(const BgfxParts* p, int show)
{
    // Each pair is the instance that carries the link and the link itself. The chain belongs to
    // the rear wheel, the pedal link to the chassis and the other six to the rider.
    const int pairs[8][2] = {
        {p->chassis, p->pedalLink},   {p->wheel[1], p->chainAttach}, {p->rider, p->leftHandLink},
        {p->rider, p->rightHandLink}, {p->rider, p->leftKneeLink},   {p->rider, p->rightKneeLink},
        {p->rider, p->leftBootLink},  {p->rider, p->rightBootLink},
    };
    for (const auto& pair : pairs) {
        if (show == 1)
            BgfxShowAttachments(pair[0], pair[1]);
        else if (show == 0)
            BgfxHideAttachments(pair[0], pair[1]);
        else
            BgfxRemoveAttachments(pair[0], pair[1]);
    }
}

// The instances of a set in the order every set operation uses: the bike's
// ten (chassis, each wheel with its tyre and tyre helper, steer, both
// suspensions), then rider and helmet.
constexpr int kInstances = 12;
// Entries from this index on are the rider and the helmet. BgfxShow splits the list here, so a
// bike part added to ListInstances has to go before the rider and raise both constants.
constexpr int kBikeInstances = 10;

// Gives the addresses of the handles and not their values, so that BgfxFreeModels can clear the
// fields in parts through the same list.
void ListInstances(BgfxParts* p, int* out[kInstances])
{
    int* list[kInstances] = {&p->chassis,
                             &p->wheel[0],
                             &p->tyre[0],
                             &p->tyreShadowHelper[0],
                             &p->wheel[1],
                             &p->tyre[1],
                             &p->tyreShadowHelper[1],
                             &p->steer,
                             &p->frontSusp,
                             &p->rearSusp,
                             &p->rider,
                             &p->helmet};
    std::memcpy(out, list, sizeof(list));
}

} // namespace

// Builds the set in dependency order: the instances first, then the nodes, links and materials
// searched in them, then casters and render texture, and last the rider. The caller opens cfg and
// it is still open on return. The result is 0 on every path; a part that could not be made shows
// only as a handle of 0.
int BgfxLoadBikeModel(BikeGfx* owner, BgfxParts* parts, int cfg, const char* prefix, const char* paintPath,
                      const char* tyreFolder, const char* riderModel, const char* helmet, const char* helmetPaint,
                      const char* riderPaint, const char* animSet, const char* bikeFolder, int flags)
{
    // These texts go into "%s" formats and engine calls, so null is turned into an empty text
    // first.
    const char* P = prefix != nullptr ? prefix : "";
    const char* paint = paintPath != nullptr ? paintPath : "";
    // Selects which of two entries each part is read from, for example "chassis/model" or
    // "chassis/temporary".
    const char* L = (flags & BGFX_TEMPORARY) ? "temporary" : "model";
    const int links = gGlobalSettings.debugLinks == 1;
    char base[kKeySize], name[BGFX_TEXT_SIZE];

    StrPrintfC(base, sizeof(base), "%schassis/%s", P, L);
    parts->chassis = CreatePart(bikeFolder, cfg, base, paint);
    for (int w = 0; w < 2; w++) {
        StrPrintfC(base, sizeof(base), "%s%s_wheel/%s", P, kWheelWords[w], L);
        parts->wheel[w] = CreatePart(bikeFolder, cfg, base, paint);
        BgfxReadText(cfg, name, sizeof(name), "%s%s_wheel/rim", P, kWheelWords[w]);
        // The plain rim and the blurred rim are two nodes of the same wheel model, each optional.
        parts->rimNode[w] = FindNode(parts->wheel[w], name);
        BgfxReadText(cfg, name, sizeof(name), "%s%s_wheel/rim_blur", P, kWheelWords[w]);
        parts->rimBlurNode[w] = FindNode(parts->wheel[w], name);
    }
    LoadTyres(owner, parts, P, L, paint, tyreFolder != nullptr ? tyreFolder : "", flags);
    StrPrintfC(base, sizeof(base), "%ssteer/%s", P, L);
    parts->steer = CreatePart(bikeFolder, cfg, base, paint);
    StrPrintfC(base, sizeof(base), "%sfront_susp/%s", P, L);
    parts->frontSusp = CreatePart(bikeFolder, cfg, base, paint);
    StrPrintfC(base, sizeof(base), "%srear_susp/%s", P, L);
    parts->rearSusp = CreatePart(bikeFolder, cfg, base, paint);

    // The grip and the hand levers are nodes of the steer model while the rear brake pedal and the
    // shifter are nodes of the chassis, so the instance passed has to match the key's first word.
    StrPrintfC(base, sizeof(base), "%ssteer/throttlegrip", P);
    parts->throttleGrip = ReadTurnedNode(cfg, parts->steer, base);
    StrPrintfC(base, sizeof(base), "%ssteer/brakelever", P);
    parts->brakeLever = ReadTurnedNode(cfg, parts->steer, base);
    StrPrintfC(base, sizeof(base), "%ssteer/rearbrakelever", P);
    parts->rearBrakeLever = ReadTurnedNode(cfg, parts->steer, base);
    StrPrintfC(base, sizeof(base), "%schassis/rearbrakepedal", P);
    parts->rearBrakePedal = ReadTurnedNode(cfg, parts->chassis, base);

    // Here 0 means that the key exists, so a bike without this entry gets no pedal link and its
    // masterCylinder is left as it was.
    if (BgfxReadText(cfg, name, sizeof(name), "%schassis/rearbrakepedal/link", P) == 0) {
        StrPrintfC(base, sizeof(base), "%schassis/rearbrakepedal/linkpos", P);
        const Vec3 pos = BgfxReadVec3(cfg, base);
        StrPrintfC(base, sizeof(base), "%schassis/rearbrakepedal/mastercylinder", P);
        parts->masterCylinder = BgfxReadVec3(cfg, base);
        // The pedal link has no rotation of its own, hence the null. The one name serves both as
        // the reference object and as the linked object, unlike the shock, which names them
        // separately.
        EngMdlAddAttachment(parts->chassis, &parts->pedalLink, name, &pos, nullptr, name, name);
        // The debug marker needs the link handle that the call above stores, so it has to follow
        // it.
        if (links)
            BgfxAddAttachment(parts->chassis, parts->pedalLink, name, &pos, nullptr);
    }

    StrPrintfC(base, sizeof(base), "%ssteer/clutchlever", P);
    parts->clutchLever = ReadTurnedNode(cfg, parts->steer, base);
    StrPrintfC(base, sizeof(base), "%schassis/shifter", P);
    parts->shifter = ReadTurnedNode(cfg, parts->chassis, base);
    // The clutch has only a node and an axis and no maxrot key, so it does not go through
    // ReadTurnedNode.
    BgfxReadText(cfg, name, sizeof(name), "%schassis/clutch/name", P);
    parts->clutchNode = FindNode(parts->chassis, name);
    StrPrintfC(base, sizeof(base), "%schassis/clutch/axis", P);
    parts->clutchAxis = BgfxReadAxis(cfg, 0, base);

    if (BgfxReadText(cfg, name, sizeof(name), "%schassis/shock/name", P) == 0) {
        char ref[BGFX_TEXT_SIZE];
        BgfxReadText(cfg, ref, sizeof(ref), "%schassis/shock/refobj", P);
        StrPrintfC(base, sizeof(base), "%schassis/shock/pos", P);
        const Vec3 pos = BgfxReadVec3(cfg, base);
        StrPrintfC(base, sizeof(base), "%schassis/shock/rot", P);
        const Vec3 rot = BgfxReadVec3(cfg, base);
        StrPrintfC(base, sizeof(base), "%schassis/shock/link", P);
        parts->shockLink = BgfxReadVec3(cfg, base);
        // The shock is placed relative to the chassis node named by refobj, with the position and
        // rotation read above.
        EngMdlAddAttachment(parts->chassis, &parts->shockAttach, ref, &pos, &rot, name, name);
        if (links)
            BgfxAddAttachment(parts->chassis, parts->shockAttach, ref, &pos, &rot);
        StrPrintfC(base, sizeof(base), "%schassis/shock/slideaxis", P);
        // The slide axis falls back to z, where the turning axes fall back to code 0, x.
        parts->shockSlideAxis = BgfxReadAxis(cfg, BGFX_AXIS_Z, base);
        parts->shockSlideScale = BgfxReadFloat(cfg, "%schassis/shock/slidescale", P);
        parts->shockRefLength = BgfxReadFloat(cfg, "%schassis/shock/reflength", P);
        // The reference object is kept as a node too, searched in the chassis by the same name
        // that placed the shock.
        parts->shockRefNode = FindNode(parts->chassis, ref);
    }

    if (BgfxReadText(cfg, name, sizeof(name), "%schassis/chain/name", P) == 0) {
        StrPrintfC(base, sizeof(base), "%schassis/chain/pos", P);
        const Vec3 pos = BgfxReadVec3(cfg, base);
        StrPrintfC(base, sizeof(base), "%schassis/chain/rot", P);
        const Vec3 rot = BgfxReadVec3(cfg, base);
        // A rotation no longer than 0.1 counts as none: (0, 0, 0.05) sets chainNoRot to 1 and a
        // null rotation is passed on, while (0, 0, 90) is kept.
        parts->chainNoRot = BgfxLongerThan(rot, 0.1f) ? 0 : 1;
        StrPrintfC(base, sizeof(base), "%schassis/chain/engine", P);
        parts->chainEngine = BgfxReadVec3(cfg, base);
        const Vec3* chainRot = parts->chainNoRot ? nullptr : &rot;
        // The chain is linked to the rear wheel's model, so ShowLinkMarkers has to pair
        // chainAttach with wheel[1].
        EngMdlAddAttachment(parts->wheel[1], &parts->chainAttach, name, &pos, chainRot, name, name);
        if (links)
            BgfxAddAttachment(parts->wheel[1], parts->chainAttach, name, &pos, chainRot);
    }

    // Read outside the block above: a chain that is part of the rear wheel's model has a texture
    // to move even when no chain object is linked.
    BgfxReadText(cfg, name, sizeof(name), "%schassis/chain/texture", P);
    parts->chainMaterial = FindMaterial(parts->wheel[1], name);
    StrPrintfC(base, sizeof(base), "%schassis/chain/axis", P);
    parts->chainAxis = BgfxReadTextureAxis(cfg, base);
    parts->chainRatio = BgfxReadFloat(cfg, "%schassis/chain/ratio", P);
    BgfxReadText(cfg, name, sizeof(name), "%schassis/brakelight", P);
    parts->brakeLightMaterial = FindMaterial(parts->chassis, name);
    BgfxReadText(cfg, name, sizeof(name), "%schassis/rainlight", P);
    parts->rainLightMaterial = FindMaterial(parts->chassis, name);

    // The xform keys take no prefix, so sets loaded from one cfg with different prefixes get the
    // same values.
    parts->chassisXform = BgfxReadVec3(cfg, "chassis/xform");
    parts->frontWheelXform = BgfxReadVec3(cfg, "front_wheel/xform");
    parts->rearWheelXform = BgfxReadVec3(cfg, "rear_wheel/xform");
    parts->steerXform = BgfxReadVec3(cfg, "steer/xform");
    parts->frontSuspXform = BgfxReadVec3(cfg, "front_susp/xform");
    parts->rearSuspXform = BgfxReadVec3(cfg, "rear_susp/xform");

    // Copies of the handles, so this has to come after all six parts are created. The order must
    // match words below, because the loop pairs them by index.
    const int bodies[6] = {parts->chassis, parts->wheel[0],  parts->wheel[1],
                           parts->steer,   parts->frontSusp, parts->rearSusp};
    if (!(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY))) {
        const char* words[6] = {"chassis", "front_wheel", "rear_wheel", "steer", "front_susp", "rear_susp"};
        for (int i = 0; i < 6; i++) {
            StrPrintfC(base, sizeof(base), "%s%s/shadow", P, words[i]);
            AddCaster(owner->shadowMain, 0, bodies[i], bikeFolder, cfg, base);
        }
        // Of the bike's own bodies only the chassis casts an ambient shadow; the tyres add theirs
        // in LoadTyres.
        StrPrintfC(base, sizeof(base), "%schassis/ambientshadow", P);
        AddCaster(owner->shadowSingle, 1, parts->chassis, bikeFolder, cfg, base);
    }
    // This test looks at BGFX_TEMPORARY alone: a set loaded with BGFX_NO_SHADOWS still gets the
    // render texture.
    if (!(flags & BGFX_TEMPORARY))
        for (int instance : bodies)
            EngMdlSetRenderTexture(instance, owner->renderTexture);

    // Without a rider the rider's xform, the grips and the pegs are not read, and those fields
    // keep what they held before the call.
    if (flags & BGFX_NO_RIDER)
        return 0;
    parts->riderXform = BgfxReadVec3(cfg, "rider/xform");
    BgfxLoadRider(owner, parts, P, L, paint, riderModel, helmet, helmetPaint, riderPaint, animSet, flags);
    // Grips are read from the steer's keys and pegs from the chassis', in line with the part that
    // each contact point moves with.
    StrPrintfC(base, sizeof(base), "%ssteer/leftgrip", P);
    parts->leftGrip = ReadHold(cfg, base);
    StrPrintfC(base, sizeof(base), "%ssteer/rightgrip", P);
    parts->rightGrip = ReadHold(cfg, base);
    StrPrintfC(base, sizeof(base), "%schassis/leftpeg", P);
    parts->leftPeg = ReadHold(cfg, base);
    StrPrintfC(base, sizeof(base), "%schassis/rightpeg", P);
    parts->rightPeg = ReadHold(cfg, base);
    return 0;
}

// Removes the markers first, because those calls take the handles of the instances that are about
// to be deleted.
int BgfxFreeModels(BgfxParts* parts)
{
    ShowLinkMarkers(parts, -1);
    int* instances[kInstances];
    ListInstances(parts, instances);
    // The engine hands freed handles out again: a stale one would delete
    // whatever took its place.
    for (int* instance : instances) {
        // Parts the bike does not have are 0 and are skipped, so a set that was only partly loaded
        // can be freed too.
        if (*instance != 0)
            EngMdlDelete(*instance);
        *instance = 0;
    }
    return 0;
}

// Shows the ten bike instances in every case; hideRider decides only over entries 10 and 11, the
// rider and the helmet, and any non-zero value hides them.
int BgfxShow(BgfxParts* parts, int hideRider)
{
    ShowLinkMarkers(parts, 1);
    int* instances[kInstances];
    ListInstances(parts, instances);
    for (int i = 0; i < kInstances; i++)
        EngMdlSetHidden(*instances[i], i < kBikeInstances ? 0 : (hideRider != 0 ? 1 : 0));
    return 0;
}

// Hides rider and helmet along with the bike, so showing the set again means giving BgfxShow the
// wanted hideRider anew.
int BgfxHide(BgfxParts* parts)
{
    ShowLinkMarkers(parts, 0);
    int* instances[kInstances];
    ListInstances(parts, instances);
    for (int* instance : instances)
        EngMdlSetHidden(*instance, 1);
    return 0;
}

// Hands view to EngMdlSetHiddenInView for the whole set, rider and helmet included. The link
// markers are not touched.
int BgfxSetPartsValueA(BgfxParts* parts, int view)
{
    int* instances[kInstances];
    ListInstances(parts, instances);
    for (int* instance : instances)
        EngMdlSetHiddenInView(*instance, view);
    return 0;
}

// The counterpart of BgfxSetPartsValueA: the same twelve instances, but handed to
// EngMdlSetOnlyInView.
int BgfxSetPartsValueB(BgfxParts* parts, int view)
{
    int* instances[kInstances];
    ListInstances(parts, instances);
    for (int* instance : instances)
        EngMdlSetOnlyInView(*instance, view);
    return 0;
}
