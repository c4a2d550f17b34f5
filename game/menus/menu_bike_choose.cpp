// The bike choice page. The choices are the profile's own; the page keeps in
// profile.ini what was last chosen per bike, per category, per rider model
// and per helmet, and every switch writes the value it replaces under its
// old owner at once, so that going back to an owner restores its set.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/menus/showroom.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/presentation/prv_camera.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Lets the player pick bike, rider, helmet, paints and riding style, editing gProfileSettings in
// place. Entering the screen first reduces the installed bikes to those the event allows, then
// opens the dialog, whose open message fills the pull-downs. A category narrows the allowed bikes
// to the listed ones. Choices cascade from there: a bike brings back its rider and riding style, a
// rider its helmet and suit paint, a helmet its paint. Each switch needs the new owner already in
// the profile and the old one passed in or copied. Leaving stores the set in use.
int gBikeChoiceMode;
// The category the bike list was last built for. It is also the owner name under which the last
// chosen bike is remembered.
char gBikeChoiceCategory[CAT_NAME_SIZE];

namespace {

// Shown for an empty paint field, and turned back into an empty field when chosen.
constexpr const char* kBase = "-Base-";

// The pull-downs of the page, the catalogue their paints come from and the
// profile field they edit.
struct PaintList {
    const char* item;
    CatArray<PaintInfo>* paints;
    // Points into gProfileSettings, so a write through it changes the profile. The buffer holds
    // PRF_TEXT_SIZE bytes.
    char* paint;
};

} // namespace

// allowed runs parallel to gBikes and is set by the event filter. shown and listed hold indices,
// and listed contains allowed bikes only, so a changed filter needs the category selected again.
static struct {
    int dialog;
    std::vector<char> allowed; // per catalogue bike
    std::vector<int> shown;    // category indices
    std::vector<int> listed;   // bike indices
} sChoose;

// ---- Profile memory ------------------------------------------------------------------

// Writes value under owner in section; an owner without a name keeps nothing.
static void Remember(const char* section, const char* owner, const char* value)
{
    if (owner[0] == '\0')
        return;
    char path[260];
    MenuProfilePath(path);
    EngIniWriteString(path, section, owner, value);
}

// Reads owner's value of section over value (PRF_TEXT_SIZE bytes); a missing
// key leaves it.
static void Recall(const char* section, const char* owner, char* value)
{
    if (owner[0] == '\0')
        return;
    char path[260];
    MenuProfilePath(path);
    // Read into a buffer of its own, so that a failed read leaves value as the caller prepared it.
    // Callers put their fallback there first: an empty text or a bike's default paint.
    char text[PRF_TEXT_SIZE];
    if (EngIniReadString(path, section, owner, text, sizeof text) == 0)
        StrCopy(value, PRF_TEXT_SIZE, text);
}

// ---- Catalogue look-ups -----------------------------------------------------------------

static int BikeIndex(const char* folder)
{
    int index = -1;
    // A failed look-up becomes -1, which FillPaintList and ChoosePaint take as an owner that is
    // not installed.
    return CatFindBike(&index, folder) == 0 ? index : -1;
}

static int RiderIndex(const char* folder)
{
    int index = -1;
    return CatFindRiderModel(&index, folder) == 0 ? index : -1;
}

static int HelmetIndex(const char* folder)
{
    int index = -1;
    return CatFindHelmet(&index, folder) == 0 ? index : -1;
}

static int Pull(const char* item)
{
    return GamDialogItem(sChoose.dialog, item);
}

static void PullText(const char* item, char* text, int size)
{
    char buffer[512] = "";
    EngGuiPullGetText(Pull(item), buffer);
    // The last byte is forced to zero so that StrCopy finds an end; the copy then cuts the text to
    // the caller's size.
    buffer[sizeof buffer - 1] = '\0';
    StrCopy(text, size, buffer);
}

// ---- Filling ---------------------------------------------------------------------------

// The paint list of an owner (index, -1 when not installed) with its paint.
static int FillPaintList(const PaintList& l, int owner)
{
    const int pull = Pull(l.item);
    EngGuiPullClear(pull);
    // The base entry is added before the owner is checked, so the list has one choice even when
    // the owner is missing or has no paints.
    EngGuiPullAddItem(pull, kBase);
    if (owner < 0) {
        EngGuiPullSelectText(pull, kBase);
        l.paint[0] = '\0';
        return 1;
    }
    const PaintInfo* chosen = nullptr;
    for (int i = 0; i < l.paints->count; i++) {
        const PaintInfo& p = l.paints->items[i];
        if (p.owner != owner)
            continue;
        EngGuiPullAddItem(pull, p.name);
        // The profile stores the paint's file while the pull-down shows its name, so the match is
        // made on the file and the name is selected later. The first match wins.
        if (l.paint[0] && StrICmp1252(p.file, l.paint) == 0 && !chosen)
            chosen = &p;
    }
    EngGuiPullSetSorted(pull, 0);
    // A paint this owner does not have is erased from the profile too, so that the field agrees
    // with the base entry shown.
    if (!chosen)
        l.paint[0] = '\0';
    EngGuiPullSelectText(pull, chosen ? chosen->name : kBase);
    return 0;
}

static PaintList BikePaints()
{
    return {"ID_CURPAINT", &gBikePaints, gProfileSettings.bikePaint};
}

static PaintList HelmetPaints()
{
    return {"ID_CURHELMETPAINT", &gHelmetPaints, gProfileSettings.helmetPaint};
}

static PaintList SuitPaints()
{
    return {"ID_CURSUITPAINT", &gRiderPaints, gProfileSettings.suitPaint};
}

static int FillPaints()
{
    return FillPaintList(BikePaints(), BikeIndex(gProfileSettings.bikeId));
}

static int FillHelmetPaints()
{
    return FillPaintList(HelmetPaints(), HelmetIndex(gProfileSettings.helmet));
}

static int FillSuitPaints()
{
    return FillPaintList(SuitPaints(), RiderIndex(gProfileSettings.riderModel));
}

static int FillRidingStyles()
{
    const int pull = Pull("ID_CURRIDINGSTYLE");
    EngGuiPullClear(pull);
    const int rider = RiderIndex(gProfileSettings.riderModel);
    // The list was cleared above, so a rider model that is not installed leaves it empty instead
    // of showing the styles of the previous rider.
    if (rider < 0)
        return 1;
    const char* type = gRiderModels.items[rider].type;
    for (int i = 0; i < gAnimations.count; i++) {
        // Styles belong to a rider type, not to a single model, so models of the same type offer
        // the same list.
        if (StrICmp1252(gAnimations.items[i].riderType, type) == 0)
            EngGuiPullAddItem(pull, gAnimations.items[i].name);
    }
    EngGuiPullSetSorted(pull, 0);
    int style = -1;
    if (CatFindAnimation(&style, gProfileSettings.ridingStyle) != 0 && gAnimations.count > 0) {
        style = 0;
        StrCopy(gProfileSettings.ridingStyle, PRF_TEXT_SIZE, gAnimations.items[0].folder);
    }
    if (style >= 0)
        EngGuiPullSelectText(pull, gAnimations.items[style].name);
    return 0;
}

void MenuSetBikeLogo(int item, int bike, const char* paint)
{
    // Without a logo the bitmap is emptied: it would keep the layout's
    // placeholder look or the logo of the bike shown before.
    const BikeInfo* b = bike >= 0 && bike < gBikes.count ? &gBikes.items[bike] : nullptr;
    char image[CAT_PATH_SIZE], extra[CAT_PATH_SIZE] = "";
    if (b == nullptr || b->logo[0] == '\0' ||
        CatFormatPath(image, "%sbikes\\%s\\%s", b->root, b->folder, b->logo) != 0) {
        EngGuiBitmapSetImage(item, "", "");
        return;
    }
    // The paint must match both owner and file, since different bikes may have paints with the
    // same file name. Its path starts at the paint's own root, which can differ from the bike's.
    // If that path does not fit, the logo is shown without it.
    for (int i = 0; paint[0] && i < gBikePaints.count; i++) {
        const PaintInfo& p = gBikePaints.items[i];
        if (p.owner == bike && StrICmp1252(p.file, paint) == 0) {
            if (CatFormatPath(extra, "%sbikes\\%s\\paints\\%s.pnt", p.root, b->folder, p.file) != 0)
                extra[0] = '\0';
            break;
        }
    }
    EngGuiBitmapSetImage(item, image, extra);
}

static void SetLogo()
{
    MenuSetBikeLogo(Pull("ID_LOGO"), BikeIndex(gProfileSettings.bikeId), gProfileSettings.bikePaint);
}

// ---- Switches ----------------------------------------------------------------------------

// The helmet the current rider wore last; prevRider the rider it replaces.
static void HelmetSwitch(const char* prevRider)
{
    ProfileSettings& p = gProfileSettings;
    // p.riderModel already names the new rider here, so the helmet is stored under prevRider; the
    // recall below then uses the new one.
    Remember("helmet", prevRider, p.helmet);
    char wanted[PRF_TEXT_SIZE] = "", h[PRF_TEXT_SIZE] = "";
    Recall("helmet", p.riderModel, wanted);
    // On a result of 2, or when the helmet found is the one already worn, helmet and paint both
    // stay as they are.
    if (CatResolveHelmet(wanted, h) == 2 || StrICmp1252(h, p.helmet) == 0)
        return;
    char old[PRF_TEXT_SIZE];
    // The old helmet's name is needed as owner of the old paint after p.helmet has been
    // overwritten.
    StrCopy(old, sizeof old, p.helmet);
    StrCopy(p.helmet, sizeof p.helmet, h);
    EngGuiPullSelectText(Pull("ID_CURHELMET"), gHelmets.items[HelmetIndex(h)].name);
    Remember("helmet_paint", old, p.helmetPaint);
    // Recall leaves its target alone when the key is missing, so without this the old helmet's
    // paint would carry over to the new one.
    p.helmetPaint[0] = '\0';
    Recall("helmet_paint", p.helmet, p.helmetPaint);
    FillHelmetPaints();
}

// The rider ridden last on the current bike; prevBike the bike it replaces.
static void RiderSwitch(const char* prevBike)
{
    ProfileSettings& p = gProfileSettings;
    // Expects p.bikeId to hold the new bike. Going from bike A to B stores the rider under A, then
    // looks up the one remembered for B.
    Remember("rider", prevBike, p.riderModel);
    char wanted[PRF_TEXT_SIZE] = "", r[PRF_TEXT_SIZE] = "";
    Recall("rider", p.bikeId, wanted);
    if (CatResolveRiderModel(wanted, r) == 2 || StrICmp1252(r, p.riderModel) == 0)
        return;
    char old[PRF_TEXT_SIZE];
    StrCopy(old, sizeof old, p.riderModel);
    StrCopy(p.riderModel, sizeof p.riderModel, r);
    EngGuiPullSelectText(Pull("ID_CURRIDER"), gRiderModels.items[RiderIndex(r)].name);
    // Runs after p.riderModel has changed, because it reads the new rider from the profile and
    // gets the old one as its argument.
    HelmetSwitch(old);
    Remember("suit_paint", old, p.suitPaint);
    p.suitPaint[0] = '\0';
    Recall("suit_paint", p.riderModel, p.suitPaint);
    FillSuitPaints();
}

static void RidingStyleSwitch(const char* prevBike)
{
    ProfileSettings& p = gProfileSettings;
    Remember("riding_style", prevBike, p.ridingStyle);
    char wanted[PRF_TEXT_SIZE] = "", s[PRF_TEXT_SIZE] = "";
    Recall("riding_style", p.bikeId, wanted);
    // The style is resolved for p.riderModel, so the rider switch has to come first. Otherwise the
    // style would be picked for the rider being replaced.
    if (CatResolveAnimation(p.riderModel, wanted, s) == 2 || StrICmp1252(s, p.ridingStyle) == 0)
        return;
    StrCopy(p.ridingStyle, sizeof p.ridingStyle, s);
    FillRidingStyles();
}

// From the current bike to bike b; fromList: the rider chose it in the bike
// pull-down (else the page chose it for a category).
static void BikeChange(int b, bool fromList)
{
    ProfileSettings& p = gProfileSettings;
    char old[PRF_TEXT_SIZE];
    // Copied before p.bikeId changes: the paint, rider and riding style in use are all stored
    // under the old bike.
    StrCopy(old, sizeof old, p.bikeId);
    Remember("bike_paint", old, p.bikePaint);
    const BikeInfo& bike = gBikes.items[b];
    StrCopy(p.bikeId, sizeof p.bikeId, bike.folder);
    // A bike the page picked by itself is not recorded, so the category keeps the one the player
    // last chose by hand.
    if (fromList)
        Remember("category", gBikeChoiceCategory, bike.folder);
    // The default paint is the fallback when none is remembered for the bike. Helmets and suits
    // start from an empty paint instead.
    StrCopy(p.bikePaint, sizeof p.bikePaint, bike.defaultPaint);
    Recall("bike_paint", p.bikeId, p.bikePaint);
    // When the page made the choice, ShowBike sets the logo and its callers refill the paints
    // afterwards.
    if (fromList) {
        SetLogo();
        FillPaints();
    }
    // Rider before riding style, as the style depends on the rider's type.
    RiderSwitch(old);
    RidingStyleSwitch(old);
}

static bool Listed(int bike)
{
    for (int b : sChoose.listed) {
        if (b == bike)
            return true;
    }
    return false;
}

static void ShowBike()
{
    const int pull = Pull("ID_CURBIKE");
    EngGuiPullClear(pull);
    for (int b : sChoose.listed)
        EngGuiPullAddItem(pull, gBikes.items[b].name);
    // The current bike stays if the category lists it. Otherwise the bike remembered for the
    // category is taken if it is listed, and failing that the first listed one. With bikes 2, 5
    // and 7 listed, current 3 and remembered 5, the page changes to 5.
    const int current = BikeIndex(gProfileSettings.bikeId);
    if (current >= 0 && Listed(current)) {
        EngGuiPullSelectText(pull, gBikes.items[current].name);
    } else if (!sChoose.listed.empty()) {
        char remembered[PRF_TEXT_SIZE] = "";
        Recall("category", gBikeChoiceCategory, remembered);
        const int named = BikeIndex(remembered);
        const int b = named >= 0 && Listed(named) ? named : sChoose.listed[0];
        EngGuiPullSelectText(pull, gBikes.items[b].name);
        BikeChange(b, false);
    }
    // Done on every path, also with an empty list, where the profile's bike is unchanged and its
    // logo stays.
    SetLogo();
}

// ---- Page state ---------------------------------------------------------------------------

int MenuBikeChooseFilterBikes(const char* categoryList, const char* bikeList)
{
    sChoose.allowed.assign(static_cast<size_t>(gBikes.count), 0);
    // CatBikeMatches answers 0 for a match, so the comparison turns it into 1 for allowed.
    for (int b = 0; b < gBikes.count; b++)
        sChoose.allowed[static_cast<size_t>(b)] = CatBikeMatches(b, categoryList, bikeList) == 0;
    // A category is offered only if at least one allowed bike belongs to it, so that choosing one
    // does not lead to an empty list.
    sChoose.shown.clear();
    for (int c = 0; c < gBikeCategories.count; c++) {
        const char* name = gBikeCategories.items[c].name;
        bool any = false;
        for (int b = 0; b < gBikes.count && !any; b++) {
            if (!sChoose.allowed[static_cast<size_t>(b)])
                continue;
            const BikeInfo& bike = gBikes.items[b];
            for (int k = 0; k < bike.categoryCount && k < BIKE_CATEGORY_MAX; k++)
                any = any || StrICmp1252(bike.categories[k], name) == 0;
            // A bike without categories counts under the category with an empty name.
            any = any || (bike.categoryCount == 0 && name[0] == '\0');
        }
        if (any)
            sChoose.shown.push_back(c);
    }
    return 0;
}

int MenuBikeChooseSelectCategory(const char* category)
{
    StrCopy(gBikeChoiceCategory, sizeof gBikeChoiceCategory, category);
    sChoose.listed.clear();
    for (int b = 0; b < gBikes.count; b++) {
        // The size test keeps the index in range if the filter has not run yet or ran on a smaller
        // catalogue. Such bikes count as not allowed.
        if (b < static_cast<int>(sChoose.allowed.size()) && sChoose.allowed[static_cast<size_t>(b)] &&
            CatBikeInCategoryList(b, gBikeChoiceCategory) == 0)
            sChoose.listed.push_back(b);
    }
    return 0;
}

// ---- Screen ------------------------------------------------------------------------------------

// A profile choice among all items of a catalogue: selected in the pull-down
// by display name, the first item when it is not installed.
template <typename T> static void FillAll(const char* item, const CatArray<T>& cat, char* choice)
{
    const int pull = Pull(item);
    EngGuiPullClear(pull);
    for (int i = 0; i < cat.count; i++)
        EngGuiPullAddItem(pull, cat.items[i].name);
    EngGuiPullSetSorted(pull, 0);
    // With an empty catalogue there is nothing to fall back on, and the profile keeps its choice.
    if (cat.count == 0)
        return;
    int index = CatArrayIndexOf(cat, &T::folder, choice);
    if (index < 0) {
        // The fallback is written into the profile, not just displayed, so the later fills and the
        // save on leaving use it.
        index = 0;
        StrCopy(choice, PRF_TEXT_SIZE, cat.items[0].folder);
    }
    EngGuiPullSelectText(pull, cat.items[index].name);
}

static void Message(const char* key)
{
    EngGuiSetItemTextId(Pull("ID_MESSAGE"), key);
}

static void OpenPage()
{
    ProfileSettings& p = gProfileSettings;
    char category[CAT_NAME_SIZE] = "";
    CatGetBikeFirstCategory(p.bikeId, category);
    const int pull = Pull("ID_CURCATEGORY");
    EngGuiPullClear(pull);
    bool shown = false;
    for (int c : sChoose.shown) {
        EngGuiPullAddItem(pull, gBikeCategories.items[c].name);
        shown = shown || StrICmp1252(gBikeCategories.items[c].name, category) == 0;
    }
    // The bike's own category may be ruled out by the event. The first offered one replaces it, or
    // an empty name when none is offered.
    if (!shown)
        StrCopy(category, sizeof category, sChoose.shown.empty() ? "" : gBikeCategories.items[sChoose.shown[0]].name);
    EngGuiPullSelectText(pull, category);
    // Builds sChoose.listed, which ShowBike reads, so the order matters.
    MenuBikeChooseSelectCategory(category);
    ShowBike();
    // ShowBike may have changed bike, rider and helmet, so these lists are filled after it. Riding
    // styles and paints follow because they depend on the rider and helmet, which FillAll may
    // still replace.
    FillAll("ID_CURHELMET", gHelmets, p.helmet);
    FillAll("ID_CURRIDER", gRiderModels, p.riderModel);
    FillRidingStyles();
    FillPaints();
    FillHelmetPaints();
    FillSuitPaints();
    if (gBikeChoiceMode != BIKE_CHOICE_GARAGE) {
        int track = -1;
        const bool found = CatFindTrack(&track, gBikeChoiceFilter.trackId, gBikeChoiceFilter.layoutId) == 0;
        EngGuiSetItemText(Pull("ID_TRACK"), found ? gTracks.items[track].shortName : "???");
    }
    // The kit's message line reads "?????" until a text is written into it.
    EngGuiSetItemText(Pull("ID_MESSAGE"), "");
    // Nothing the event allows is installed: nothing to start with.
    if (sChoose.listed.empty()) {
        EngGuiEnableItem(Pull("ID_START"), 0);
        Message("bikechoose_nobike");
    }
    PrvReset();
}

int MenuBikeChooseScreenEnter(int mode)
{
    gBikeChoiceMode = mode;
    // The open message fills the categories and bikes from the filter's result, so the filter runs
    // before the dialog opens.
    MenuBikeChooseFilterBikes(gBikeChoiceFilter.categoryList, gBikeChoiceFilter.bikeList);
    sChoose.dialog = 0;
    GamOpenDialog(&sChoose.dialog, mode == BIKE_CHOICE_GARAGE ? "idd_bikechoose2" : "idd_bikechoose",
                  MenuBikeChooseProc);
    EngGuiDialogShow(sChoose.dialog, 0, 0);
    return 0;
}

int MenuBikeChooseScreenUpdate()
{
    return 0;
}

int MenuBikeChooseScreenLeave()
{
    const ProfileSettings& p = gProfileSettings;
    char path[260];
    MenuProfilePath(path);
    // The writes below go ahead whether or not the hold began; only a hold that did begin is
    // committed.
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteString(path, "info", "bikeid", p.bikeId);
    // A switch stores just the values it replaces, so the set in use at the end has to be stored
    // here, each value under its present owner.
    Remember("bike_paint", p.bikeId, p.bikePaint);
    Remember("rider", p.bikeId, p.riderModel);
    Remember("helmet", p.riderModel, p.helmet);
    Remember("helmet_paint", p.helmet, p.helmetPaint);
    Remember("suit_paint", p.riderModel, p.suitPaint);
    Remember("riding_style", p.bikeId, p.ridingStyle);
    if (held)
        IniHoldCommit();
    GamCloseDialog(sChoose.dialog);
    sChoose.dialog = 0;
    return 0;
}

static void Start()
{
    switch (gBikeChoiceMode) {
    case BIKE_CHOICE_TESTING:
        // A failed start leaves the player on the page with a message, free to change the choice
        // or try again.
        if (GamStartTestingServer() != 0)
            Message("bikechoose_nostart");
        break;
    case BIKE_CHOICE_HOST:
        if (MpdStartHostedServer() != 0)
            Message("bikechoose_nostart");
        break;
    case BIKE_CHOICE_JOIN:
        // The connection screen goes on the race layer when the game was started into its menus,
        // and on the ui layer otherwise.
        if (gGameRun.startMode != GAM_START_MENUS)
            GamScreenPushLayer("ui", "world_connection", 0);
        else
            GamScreenPushLayer("race", "connection", 0);
        break;
    case BIKE_CHOICE_RETURN:
        GamScreenReplace("connection", 0);
        break;
    // The new choice is sent over the running connection and the page closes at once, without
    // waiting for an answer.
    case BIKE_CHOICE_CHANGE: {
        JoinRequest request;
        CliFillJoinRequest(&request, 0);
        EngNetClientSendChangeRequest(&request, static_cast<int>(sizeof request));
        GamScreenBack();
        break;
    }
    default:
        break;
    }
}

// A paint chosen by its display name t; "-Base-" empties it, a name the
// owner does not have leaves it.
static void ChoosePaint(const PaintList& l, int owner, const char* t)
{
    if (StrICmp1252(t, kBase) == 0) {
        l.paint[0] = '\0';
        return;
    }
    // An owner of -1 ends the loop before its first step, so the paint stays as it was.
    for (int i = 0; owner >= 0 && i < l.paints->count; i++) {
        const PaintInfo& p = l.paints->items[i];
        if (p.owner == owner && StrICmp1252(p.name, t) == 0) {
            StrCopy(l.paint, PRF_TEXT_SIZE, p.file);
            return;
        }
    }
}

template <typename T> static int IndexByName(const CatArray<T>& cat, const char* name)
{
    for (int i = 0; i < cat.count; i++) {
        if (StrICmp1252(cat.items[i].name, name) == 0)
            return i;
    }
    return -1;
}

static void ChooseRider(int r)
{
    ProfileSettings& p = gProfileSettings;
    char old[PRF_TEXT_SIZE];
    StrCopy(old, sizeof old, p.riderModel);
    // The suit paint is stored while the old rider is still its owner; the field is then emptied
    // so that it does not pass to a rider with no remembered paint.
    Remember("suit_paint", old, p.suitPaint);
    StrCopy(p.riderModel, sizeof p.riderModel, gRiderModels.items[r].folder);
    p.suitPaint[0] = '\0';
    Recall("suit_paint", p.riderModel, p.suitPaint);
    const int previous = RiderIndex(old);
    // Riding styles go by rider type, so the style is resolved again only when the type differs or
    // the old model is not installed. Between two models of one type it stays.
    if (previous < 0 || StrICmp1252(gRiderModels.items[previous].type, gRiderModels.items[r].type) != 0) {
        char style[PRF_TEXT_SIZE];
        if (CatResolveAnimation(p.riderModel, p.ridingStyle, style) != 2)
            StrCopy(p.ridingStyle, sizeof p.ridingStyle, style);
        FillRidingStyles();
    }
    // Called once p.riderModel holds the new rider. The rider itself is not stored for the bike
    // here; that happens at the next bike change or on leaving.
    HelmetSwitch(old);
    FillSuitPaints();
}

static int OnPull(const char* item)
{
    ProfileSettings& p = gProfileSettings;
    char t[128];
    PullText(item, t, sizeof t);
    if (StrICmp1252(item, "ID_CURCATEGORY") == 0) {
        MenuBikeChooseSelectCategory(t);
        ShowBike();
        // ShowBike may have changed the bike without refilling its paints, so they are filled
        // here.
        FillPaints();
    } else if (StrICmp1252(item, "ID_CURBIKE") == 0) {
        // Only the listed bikes are searched, so a bike of the same name outside the category
        // cannot be picked.
        for (int b : sChoose.listed) {
            if (StrICmp1252(gBikes.items[b].name, t) == 0) {
                BikeChange(b, true);
                break;
            }
        }
    } else if (StrICmp1252(item, "ID_CURPAINT") == 0) {
        ChoosePaint(BikePaints(), BikeIndex(p.bikeId), t);
    } else if (StrICmp1252(item, "ID_CURHELMET") == 0) {
        const int h = IndexByName(gHelmets, t);
        if (h < 0)
            return 1;
        // The paint is stored before p.helmet changes, since that field names its owner.
        Remember("helmet_paint", p.helmet, p.helmetPaint);
        StrCopy(p.helmet, sizeof p.helmet, gHelmets.items[h].folder);
        p.helmetPaint[0] = '\0';
        Recall("helmet_paint", p.helmet, p.helmetPaint);
        FillHelmetPaints();
    } else if (StrICmp1252(item, "ID_CURHELMETPAINT") == 0) {
        ChoosePaint(HelmetPaints(), HelmetIndex(p.helmet), t);
    } else if (StrICmp1252(item, "ID_CURRIDER") == 0) {
        const int r = IndexByName(gRiderModels, t);
        if (r >= 0)
            ChooseRider(r);
    } else if (StrICmp1252(item, "ID_CURSUITPAINT") == 0) {
        ChoosePaint(SuitPaints(), RiderIndex(p.riderModel), t);
    } else if (StrICmp1252(item, "ID_CURRIDINGSTYLE") == 0) {
        const int r = RiderIndex(p.riderModel);
        for (int i = 0; r >= 0 && i < gAnimations.count; i++) {
            const AnimationInfo& a = gAnimations.items[i];
            // Name and rider type must both match, as styles of different types may share a
            // display name.
            if (StrICmp1252(a.riderType, gRiderModels.items[r].type) == 0 && StrICmp1252(a.name, t) == 0) {
                StrCopy(p.ridingStyle, sizeof p.ridingStyle, a.folder);
                break;
            }
        }
    } else {
        return 0;
    }
    // A known pull-down counts as handled even when its text matched no entry; only an unknown
    // item returns 0.
    return 1;
}

int MenuBikeChooseProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Pull finds items through this handle, so it is set before OpenPage instead of relying on
        // GamOpenDialog having stored it by now.
        sChoose.dialog = dialog;
        OpenPage();
        return 1;
    case GUI_MSG_ACTIVATE:
        MenuShowroomSelectCamera(1);
        return 1;
    case GUI_MSG_DEACTIVATE:
        MenuShowroomSelectCamera(0);
        return 1;
    case GUI_MSG_DRAW:
        MenuShowroomCamera2Input(dialog);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        // Back and done act alike: each choice went into the profile settings when it was made, so
        // going back does not undo it.
        if (StrICmp1252(item, "ID_BACK") == 0 || StrICmp1252(item, "ID_DONE") == 0) {
            GamScreenBack();
            return 1;
        }
        if (StrICmp1252(item, "ID_INFO") == 0) {
            GamScreenReplaceTop("bike_info", 0);
            return 1;
        }
        if (StrICmp1252(item, "ID_START") == 0) {
            Start();
            return 1;
        }
        return 0;
    case GUI_MSG_PULL:
        return OnPull(item);
    default:
        return 0;
    }
}
