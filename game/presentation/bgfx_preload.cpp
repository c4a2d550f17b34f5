// Bike and tyre models read ahead into the catalogue: the level each gets
// (full within the limits, else its substitute), the shared substitute
// lists, and every key of the bike's and tyre's gfx.cfg turned into
// resources, names and numbers.
#include <cstring>

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bgfx_parts.h"
#include "game/presentation/preload.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tyres.h"
#include "interface/engine_call.h"

// Fills the catalogue's bike and tyre descriptions from their gfx.cfg files. BgfxPreloadBike opens
// the bike's file and hands it to BgfxPreloadBikeModel, where ChooseLevel decides which
// description to fill, from which file and folder, and under which level word. ReadBikeKeys then
// reads the keys, and the state is written last. PreloadTyre takes the bike's tyre through the
// same steps with ReadTyreKeys. The state ties it together: an item that has one is not read
// again, and the number of items with one decides whether the next may be full.
CatArray<BikeModelDesc> gTempBikes;
// Items and substitutes are tied by tempName alone: the item keeps a copy of the name and the list
// element carries the same one. No pointer or index into these lists is stored in the catalogue,
// so they can move when they grow.
CatArray<TyreModelDesc> gTempTyres;

namespace {

constexpr int kKeySize = 112;
constexpr int kPathSize = BGFX_TEXT_SIZE * 2;
// The position here is the wheel index w of every two-element array filled below, 0 front and 1
// rear, so the order must stay.
constexpr const char* kWheelWords[2] = {"front", "rear"};

// A shared resource of "<folder>\<file>" with the scene named beside it,
// from "<base>/file" and "<base>/name"; 0 when no file is named.
int LoadResource(int cfg, const char* folder, const char* base)
{
    // For base "chassis/model" the keys are "chassis/model/file" and "chassis/model/name". The
    // file is taken relative to folder; the scene is passed on even when its text is empty.
    char file[BGFX_TEXT_SIZE], scene[BGFX_TEXT_SIZE], path[kPathSize];
    BgfxReadText(cfg, file, sizeof(file), "%s/file", base);
    BgfxReadText(cfg, scene, sizeof(scene), "%s/name", base);
    if (file[0] == '\0')
        return 0;
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
    // The result of the load is not looked at. The handle starts at 0, so a load that leaves it
    // untouched reads as no resource.
    int resource = 0;
    EngMdlLoadResource(&resource, path, scene, nullptr);
    return resource;
}

TurnedNodeDesc ReadTurned(int cfg, const char* base)
{
    // The axis and vector readers take a finished key, while the name, float and int readers
    // format their own; hence the buffer here and in the helpers below.
    char key[kKeySize];
    TurnedNodeDesc t = {};
    BgfxReadName(cfg, t.name, sizeof(t.name), "%s/name", base);
    StrPrintfC(key, sizeof(key), "%s/axis", base);
    // The 0 stands in for a missing key and means BGFX_AXIS_X.
    t.axis = BgfxReadAxis(cfg, 0, key);
    t.maxRot = BgfxReadFloat(cfg, "%s/maxrot", base);
    return t;
}

HoldDesc ReadHold(int cfg, const char* base)
{
    char key[kKeySize];
    HoldDesc h = {};
    h.type = BgfxReadInt(cfg, "%s/type", base);
    StrPrintfC(key, sizeof(key), "%s/pos", base);
    h.pos = BgfxReadVec3(cfg, key);
    StrPrintfC(key, sizeof(key), "%s/dir", base);
    h.dir = BgfxReadVec3(cfg, key);
    return h;
}

// P and rest are joined with nothing between them, so a prefix that names a section has to end in
// its own slash. With P "" and rest "chassis/shock/pos" the key is the rest itself.
Vec3 ReadVec(int cfg, const char* P, const char* rest)
{
    char key[kKeySize];
    StrPrintfC(key, sizeof(key), "%s%s", P, rest);
    return BgfxReadVec3(cfg, key);
}

// missing is the axis code handed to the reader for an absent key; callers choose it per key.
int ReadAxis(int cfg, int missing, const char* P, const char* rest)
{
    char key[kKeySize];
    StrPrintfC(key, sizeof(key), "%s%s", P, rest);
    return BgfxReadAxis(cfg, missing, key);
}

// P goes in front of the part keys, while L picks only the visible scene of each part: with P ""
// and L "temporary" the chassis comes from "chassis/temporary/file". Shadows, node names and
// numbers have no level word, so both levels read the same keys for them. Fields whose block is
// skipped keep what they held, so d is expected to arrive zeroed.
void ReadBikeKeys(BikeModelDesc* d, int cfg, const char* P, const char* L, const char* folder)
{
    char base[kKeySize];
    StrPrintfC(base, sizeof(base), "%schassis/%s", P, L);
    d->chassisRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%schassis/shadow", P);
    d->chassisShadowRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%schassis/ambientshadow", P);
    d->chassisAmbientRes = LoadResource(cfg, folder, base);
    // base is rebuilt before each load because it is the one key buffer for the whole function;
    // the rim names format their own keys and leave it alone.
    for (int w = 0; w < 2; w++) {
        StrPrintfC(base, sizeof(base), "%s%s_wheel/%s", P, kWheelWords[w], L);
        d->wheelRes[w] = LoadResource(cfg, folder, base);
        BgfxReadName(cfg, d->rimName[w], DESC_NAME_SIZE, "%s%s_wheel/rim", P, kWheelWords[w]);
        BgfxReadName(cfg, d->rimBlurName[w], DESC_NAME_SIZE, "%s%s_wheel/rim_blur", P, kWheelWords[w]);
        StrPrintfC(base, sizeof(base), "%s%s_wheel/shadow", P, kWheelWords[w]);
        d->wheelShadowRes[w] = LoadResource(cfg, folder, base);
    }
    StrPrintfC(base, sizeof(base), "%ssteer/%s", P, L);
    d->steerRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%ssteer/shadow", P);
    d->steerShadowRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%sfront_susp/%s", P, L);
    d->frontSuspRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%sfront_susp/shadow", P);
    d->frontSuspShadowRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%srear_susp/%s", P, L);
    d->rearSuspRes = LoadResource(cfg, folder, base);
    StrPrintfC(base, sizeof(base), "%srear_susp/shadow", P);
    d->rearSuspShadowRes = LoadResource(cfg, folder, base);

    // Each row pairs a description member with its key, so one loop fills them all. A further
    // turned node needs a row here, or its member stays zero.
    const struct {
        TurnedNodeDesc BikeModelDesc::*member;
        const char* key;
    } turned[] = {
        {&BikeModelDesc::throttleGrip, "steer/throttlegrip"},
        {&BikeModelDesc::brakeLever, "steer/brakelever"},
        {&BikeModelDesc::rearBrakeLever, "steer/rearbrakelever"},
        {&BikeModelDesc::rearBrakePedal, "chassis/rearbrakepedal"},
        {&BikeModelDesc::clutchLever, "steer/clutchlever"},
        {&BikeModelDesc::shifter, "chassis/shifter"},
    };
    for (const auto& t : turned) {
        StrPrintfC(base, sizeof(base), "%s%s", P, t.key);
        d->*t.member = ReadTurned(cfg, base);
    }

    // A result of 0 means the name was read. The link's name therefore decides for the whole
    // block: without it hasPedalLink stays clear and the two positions are not read.
    if (BgfxReadName(cfg, d->pedalLinkName, DESC_NAME_SIZE, "%schassis/rearbrakepedal/link", P) == 0) {
        d->hasPedalLink = 1;
        d->pedalLinkPos = ReadVec(cfg, P, "chassis/rearbrakepedal/linkpos");
        d->masterCylinder = ReadVec(cfg, P, "chassis/rearbrakepedal/mastercylinder");
    }
    BgfxReadName(cfg, d->clutchName, DESC_NAME_SIZE, "%schassis/clutch/name", P);
    d->clutchAxis = ReadAxis(cfg, 0, P, "chassis/clutch/axis");

    // The shock's name gates its block in the same way.
    if (BgfxReadName(cfg, d->shockName, DESC_NAME_SIZE, "%schassis/shock/name", P) == 0) {
        d->hasShock = 1;
        BgfxReadName(cfg, d->shockRefName, DESC_NAME_SIZE, "%schassis/shock/refobj", P);
        d->shockPos = ReadVec(cfg, P, "chassis/shock/pos");
        d->shockRot = ReadVec(cfg, P, "chassis/shock/rot");
        d->shockLink = ReadVec(cfg, P, "chassis/shock/link");
        // A missing slide axis becomes Z here, where the turned nodes and the clutch fall back to
        // X.
        d->shockSlideAxis = ReadAxis(cfg, BGFX_AXIS_Z, P, "chassis/shock/slideaxis");
        d->shockSlideScale = BgfxReadFloat(cfg, "%schassis/shock/slidescale", P);
        d->shockRefLength = BgfxReadFloat(cfg, "%schassis/shock/reflength", P);
    }
    // Only the chain's link depends on this name. The texture, axis and ratio after the block are
    // read regardless, so a chain can have its texture data without a link.
    if (BgfxReadName(cfg, d->chainName, DESC_NAME_SIZE, "%schassis/chain/name", P) == 0) {
        d->hasChain = 1;
        d->chainPos = ReadVec(cfg, P, "chassis/chain/pos");
        d->chainRot = ReadVec(cfg, P, "chassis/chain/rot");
        d->chainEngine = ReadVec(cfg, P, "chassis/chain/engine");
    }
    BgfxReadName(cfg, d->chainTexture, DESC_NAME_SIZE, "%schassis/chain/texture", P);
    StrPrintfC(base, sizeof(base), "%schassis/chain/axis", P);
    // This goes through the texture axis reader, not ReadAxis: BgfxParts codes texture axes as u
    // 0, v 1, u- 2 and v- 3, while 2 means Z for a turned node.
    d->chainAxis = BgfxReadTextureAxis(cfg, base);
    d->chainRatio = BgfxReadFloat(cfg, "%schassis/chain/ratio", P);
    BgfxReadName(cfg, d->brakeLight, DESC_NAME_SIZE, "%schassis/brakelight", P);
    BgfxReadName(cfg, d->rainLight, DESC_NAME_SIZE, "%schassis/rainlight", P);

    // The xform keys are read without P, so they are the same for every prefix of one file. The
    // grips and pegs after them take the prefix again.
    d->chassisXform = BgfxReadVec3(cfg, "chassis/xform");
    d->frontWheelXform = BgfxReadVec3(cfg, "front_wheel/xform");
    d->rearWheelXform = BgfxReadVec3(cfg, "rear_wheel/xform");
    d->steerXform = BgfxReadVec3(cfg, "steer/xform");
    d->frontSuspXform = BgfxReadVec3(cfg, "front_susp/xform");
    d->rearSuspXform = BgfxReadVec3(cfg, "rear_susp/xform");
    d->riderXform = BgfxReadVec3(cfg, "rider/xform");
    StrPrintfC(base, sizeof(base), "%ssteer/leftgrip", P);
    d->leftGrip = ReadHold(cfg, base);
    StrPrintfC(base, sizeof(base), "%ssteer/rightgrip", P);
    d->rightGrip = ReadHold(cfg, base);
    StrPrintfC(base, sizeof(base), "%schassis/leftpeg", P);
    d->leftPeg = ReadHold(cfg, base);
    StrPrintfC(base, sizeof(base), "%schassis/rightpeg", P);
    d->rightPeg = ReadHold(cfg, base);
}

// Compound frames from 0 up to the first missing key.
void ReadFrames(int cfg, const char* base, int* frames)
{
    // A gap ends the list: with compound0, compound1 and compound3 in the file, only frames[0] and
    // frames[1] are written and the rest keep their values. Keys from DESC_COMPOUNDS upwards are
    // not looked at.
    for (int c = 0; c < DESC_COMPOUNDS; c++) {
        // The number is read into a local first, so a failed read cannot disturb the frame already
        // in the array.
        int value = 0;
        char key[kKeySize];
        StrPrintfC(key, sizeof(key), "%s/compound%d", base, c);
        if (EngCfgReadInt(cfg, &value, key) != 0)
            break;
        frames[c] = value;
    }
}

// P is the prefix of the bike being preloaded, so the tyre's file is read under the same prefix as
// the bike's. As there, L touches only the visible wheel scenes; textures, frames and shadows are
// read alike at both levels.
void ReadTyreKeys(TyreModelDesc* d, int cfg, const char* P, const char* L, const char* folder)
{
    char base[kKeySize];
    for (int w = 0; w < 2; w++) {
        const char* W = kWheelWords[w];
        StrPrintfC(base, sizeof(base), "%s%s_wheel/%s", P, W, L);
        d->wheelRes[w] = LoadResource(cfg, folder, base);
        BgfxReadName(cfg, d->sideTexture[w], DESC_NAME_SIZE, "%s%s_wheel/side_texture", P, W);
        StrPrintfC(base, sizeof(base), "%s%s_wheel/side_frame", P, W);
        ReadFrames(cfg, base, d->sideFrame[w]);
        BgfxReadName(cfg, d->treadTexture[w], DESC_NAME_SIZE, "%s%s_wheel/tyre_texture", P, W);
        StrPrintfC(base, sizeof(base), "%s%s_wheel/tyre_frame", P, W);
        ReadFrames(cfg, base, d->treadFrame[w]);
    }
    for (int w = 0; w < 2; w++) {
        StrPrintfC(base, sizeof(base), "%s%s_wheel/shadow", P, kWheelWords[w]);
        d->wheelShadowRes[w] = LoadResource(cfg, folder, base);
        StrPrintfC(base, sizeof(base), "%s%s_wheel/ambientshadow", P, kWheelWords[w]);
        d->wheelAmbientRes[w] = LoadResource(cfg, folder, base);
    }
}

// The substitute lists grow from one element, doubling; -1 when memory ran
// out.
template <typename T> int AppendTemp(CatArray<T>* list)
{
    // Capacity runs 1, 2, 4, 8 and so on; growth is refused once it has passed 1048576.
    if (list->count == list->capacity) {
        if (list->capacity > (1 << 20))
            return -1;
        const int capacity = list->capacity == 0 ? 1 : list->capacity * 2;
        // The list takes the new pointer only when it is not null, so a failed growth leaves
        // items, count and capacity as they were. A successful one may move the elements, which
        // makes earlier pointers into the list stale; callers keep the index instead.
        T* items = static_cast<T*>(MemRealloc(list->items, capacity * static_cast<int>(sizeof(T))));
        if (items == nullptr)
            return -1;
        list->items = items;
        list->capacity = capacity;
    }
    // Grown memory holds no defined values, and the key readers leave skipped fields alone, so the
    // element is zeroed before it is handed out.
    std::memset(&list->items[list->count], 0, sizeof(T));
    return list->count++;
}

// Where one model description is read from.
struct Level {
    int chosen; // 0: nothing to read
    int index;  // -1 the item's own description, else the substitute list's element
    int cfg;    // the file to read
    int ownCfg; // 1: cfg was opened here and is closed after the reading
    // File names in cfg are relative to this folder. It is a copy because the substitute's folder
    // is built in a local buffer of ChooseLevel.
    char folder[kPathSize];
    const char* word; // "model" or "temporary"
    // The caller writes this into the filled description after the reading.
    int state;
};

// The level of a bike or tyre (kindWord "bikes" or "tyres") whose own
// description is own and whose gfx.cfg is open as cfg: full while fewer than
// maxFull of its catalogue have a state, else the substitute its "temporary"
// key names (found in temps or appended to it), or its own light scenes when
// the key is empty. An item that takes a listed substitute gets its state
// here; nothing is chosen when that substitute is already read or cannot be.
template <typename Desc>
Level ChooseLevel(Desc* own, CatArray<Desc>* temps, int stated, int maxFull, int substituteOnly, int cfg,
                  const char* ownFolder, const char* kindWord)
{
    // chosen is 0 here, so each plain return of lv below tells the caller there is nothing to
    // read.
    Level lv = {};
    lv.index = -1;
    // stated counts items at any level, so shared and light ones use up room as well. The item
    // itself has no state yet: with maxFull 3 and stated 2 it becomes the third full one, and with
    // stated 3 it goes on to the substitute.
    if (!substituteOnly && stated < maxFull) {
        // The values follow the order of Level's members, so reordering the struct means changing
        // these lists too.
        lv = {1, -1, cfg, 0, {}, "model", DESC_FULL};
        StrCopy(lv.folder, sizeof(lv.folder), ownFolder);
        return lv;
    }
    char temp[ENG_CFG_TEXT_SIZE];
    BgfxReadText(cfg, temp, sizeof(temp), "temporary");
    // The light scenes come from the item's own file and folder under the word "temporary", so the
    // caller's cfg is used and ownCfg stays 0.
    if (temp[0] == '\0') {
        lv = {1, -1, cfg, 0, {}, "temporary", DESC_OWN_LIGHT};
        StrCopy(lv.folder, sizeof(lv.folder), ownFolder);
        return lv;
    }
    // A name longer than the field is no substitute, never a cut one.
    if (std::strlen(temp) >= sizeof(own->tempName))
        return lv;
    for (int i = 0; i < temps->count; i++) {
        // Names are compared without regard to case, so two spellings of one folder share an
        // element. chosen stays 0 because that element is in the list already; the item only needs
        // the name and the state.
        if (StrICmp1252(temps->items[i].tempName, temp) == 0) {
            StrCopy(own->tempName, sizeof(own->tempName), temp);
            own->state = DESC_SHARED;
            return lv;
        }
    }
    char folder[kPathSize], path[kPathSize];
    StrPrintfC(folder, sizeof(folder), "misc\\temporary\\%s\\%s", kindWord, temp);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int tempCfg = 0;
    // Opening comes before appending, so a substitute without a file adds no empty element. The
    // item then keeps DESC_NONE, and a later preload tries it again.
    if (EngCfgOpen(&tempCfg, path) != 0)
        return lv;
    const int index = AppendTemp(temps);
    if (index < 0) {
        // The caller closes this file only through a chosen level, so it has to be closed here
        // when the list cannot grow.
        EngCfgClose(tempCfg);
        return lv;
    }
    // The name on the element is what the search above finds next time. own lies in the catalogue,
    // not in temps, so it is still valid after the append.
    StrCopy(temps->items[index].tempName, sizeof(own->tempName), temp);
    StrCopy(own->tempName, sizeof(own->tempName), temp);
    own->state = DESC_SHARED;
    lv = {1, index, tempCfg, 1, {}, "temporary", DESC_SHARED};
    StrCopy(lv.folder, sizeof(lv.folder), folder);
    return lv;
}

template <typename T> int CountStates(const CatArray<T>& cat)
{
    // The count is taken from the records each time, so no separate counter has to be kept in step
    // when a description is cleared.
    int n = 0;
    for (int i = 0; i < cat.count; i++)
        n += cat.items[i].gfxDesc.state != DESC_NONE;
    return n;
}

// The level as the bike's: a substitute-only preload takes no full tyre
// either.
void PreloadTyre(const char* P, const char* tyreFolder, int substituteOnly)
{
    int index = 0;
    // The order of the two tests matters: index is usable only once the find has returned 0.
    if (CatFindTyre(&index, tyreFolder) != 0 || gTyres.items[index].gfxDesc.state != DESC_NONE)
        return;
    char folder[kPathSize], path[kPathSize];
    // root is put straight before "tyres", so it must end in its own separator or be empty.
    StrPrintfC(folder, sizeof(folder), "%styres\\%s", gTyres.items[index].root, gTyres.items[index].folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0)
        return;
    Level lv = ChooseLevel(&gTyres.items[index].gfxDesc, &gTempTyres, CountStates(gTyres), PRELOAD_MAX_TYRES,
                           substituteOnly, cfg, folder, "tyres");
    if (lv.chosen) {
        // The pointer is taken only after ChooseLevel, whose append may have moved the substitute
        // list.
        TyreModelDesc* d = lv.index < 0 ? &gTyres.items[index].gfxDesc : &gTempTyres.items[lv.index];
        ReadTyreKeys(d, lv.cfg, P, lv.word, lv.folder);
        // Only a substitute's file is closed here. For the item's own levels lv.cfg is cfg itself,
        // which is closed once at the end.
        if (lv.ownCfg)
            EngCfgClose(lv.cfg);
        d->state = lv.state;
    }
    // Reached whether or not a level was chosen, since this function opened the file.
    EngCfgClose(cfg);
}

} // namespace

int BgfxPreloadBikeModel(int bikeIndex, int cfg, const char* prefix, const char* tyreFolder, const char* bikeFolder,
                         int substituteOnly)
{
    // A bike that already has a state returns before the tyre step too, so its tyre is not looked
    // at again.
    if (bikeIndex < 0 || bikeIndex >= gBikes.count || gBikes.items[bikeIndex].gfxDesc.state != DESC_NONE)
        return 0;
    const char* P = prefix != nullptr ? prefix : "";
    // cfg belongs to the caller and stays open on return; only a file opened by ChooseLevel is
    // closed here.
    Level lv = ChooseLevel(&gBikes.items[bikeIndex].gfxDesc, &gTempBikes, CountStates(gBikes), PRELOAD_MAX_BIKES,
                           substituteOnly, cfg, bikeFolder, "bikes");
    if (lv.chosen) {
        BikeModelDesc* d = lv.index < 0 ? &gBikes.items[bikeIndex].gfxDesc : &gTempBikes.items[lv.index];
        ReadBikeKeys(d, lv.cfg, P, lv.word, lv.folder);
        if (lv.ownCfg)
            EngCfgClose(lv.cfg);
        d->state = lv.state;
    }
    // The tyre is tried even when nothing was chosen for the bike, for instance when its
    // substitute was already listed.
    PreloadTyre(P, tyreFolder != nullptr ? tyreFolder : "", substituteOnly);
    return 0;
}

int BgfxPreloadBike(int bikeIndex, int substituteOnly)
{
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 0;
    BikeInfo& bike = gBikes.items[bikeIndex];
    char folder[kPathSize], path[kPathSize];
    StrPrintfC(folder, sizeof(folder), "%sbikes\\%s", bike.root, bike.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        // Read before the model call, which needs the tyre folder; it lands in the catalogue
        // record and stays there.
        BgfxReadName(cfg, bike.tyreFolder, sizeof(bike.tyreFolder), "tyres");
        BgfxPreloadBikeModel(bikeIndex, cfg, "", bike.tyreFolder, folder, substituteOnly);
        EngCfgClose(cfg);
    }
    // Sounds do not depend on gfx.cfg having opened, but a substitute-only preload leaves them
    // out.
    if (!substituteOnly)
        BsndPreloadBikeSfx(bikeIndex, folder);
    return 0;
}
