// The garage's setup files: listings for the pull-downs and the copy list,
// save, delete, load and the commit with the session defaults. Every name
// goes through the stored-name rules before it reaches a path, and every
// path through the file layer's resolver.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/menus/garage.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

// Moves the garage's working setup between memory, the setup folders on disk and the session.
// Folder paths come from the server's track and layout ids and the local rider's bike id, looked
// up anew on each call. A load replaces the working setup, its ranges and its baseline together,
// and a save writes whatever gGarageSaveSource points at, so a caller sets that pointer first. The
// commit copies the working selection to gLocalSetup, hands it to the engine and the network
// client, and records the session names in default.ini.
SetupSelection gGarageSetup;
// The working setup as last entered, loaded or saved. Undo copies it back, and the frame update
// compares against it to find changes.
BikeSetup gGarageBaseline;
// Nonzero while the working setup holds unsaved changes. The frame update only raises it, so
// turning a value back by hand does not lower it there.
int gGarageDirty;
// With active at 0 nothing is compared; active with an empty name means the default setup.
GarageCompare gGarageCompare;
// Borrowed, not owned: the setup it points at has to stay alive until GarSaveSetup has run. Null
// makes the save fail.
const BikeSetup* gGarageSaveSource;
// Fetched for one particular setup, so a load, or a save from another source, has to fetch them
// again.
BikeSetupRanges gGarageSetupRanges;
GarageDialogs gGarageDialogs;

namespace {

// These texts are also what comes back when the rider picks the entry. gar_screen.cpp compares
// against the same literals, so a change here has to be made there too.
constexpr const char* DEFAULT_ENTRY = "-Default-";
constexpr const char* NONE_ENTRY = "-None-";
constexpr const char* COMPARE_OFF_ENTRY = "--------";
constexpr int PULL_TEXT_SIZE = 512; // a pull-down entry as the GUI copies it out

// Without a local slot this is an empty string rather than null, so the path functions get a
// string either way.
const char* LocalBikeId()
{
    const RiderSlot* s = CliLocalSlot();
    return s ? s->bikeId : "";
}

// The text before an entry's last '.', and whether the text after it is ext.
bool SplitEntry(const char* entry, const char* ext, std::string* base)
{
    // The last dot counts: "a.b.stp" gives the base "a.b". The extension is compared without
    // regard to case.
    const char* dot = std::strrchr(entry, '.');
    if (dot == nullptr || StrICmp1252(dot + 1, ext) != 0)
        return false;
    base->assign(entry, static_cast<size_t>(dot - entry));
    return true;
}

// The base names of a folder's ext entries in listing order, those the name
// rules refuse left out: a cut or odd name would name another file.
std::vector<std::string> ListNames(const char* folder, const char* ext)
{
    // The callback captures nothing, so the extension and the growing result reach it through the
    // context pointer.
    struct Visit {
        const char* ext;
        std::vector<std::string> names;
    } visit{ext, {}};
    CatForEachListed(
        folder, ext,
        [](const char* name, void* context) {
            Visit& v = *static_cast<Visit*>(context);
            std::string base;
            if (SplitEntry(name, v.ext, &base) && SetupPlainNameValid(base.c_str()))
                v.names.push_back(base);
            return 0;
        },
        &visit);
    return visit.names;
}

// Nonzero when the ids make no folder; out is then not to be used. It needs room for CAT_PATH_SIZE
// characters.
int CurrentSetupFolder(char* out)
{
    return SetupFolderPath(out, gCliServerData.trackId, gCliServerData.layoutId, LocalBikeId());
}

// The setup folder's chain, one level at a time, as the save makes it; the
// profile folder itself is not made. 1 when the ids make no setup folder.
int MakeSetupFolders()
{
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    if (CurrentSetupFolder(folder) != 0)
        return 1;
    // Parents come before children, because a folder can't be made inside one that does not exist.
    if (CatFormatPath(path, "%sprofiles\\%s\\setups", gGameFolders.userDir, gGameFolders.profileName) == 0)
        EngSysMakeDir(path);
    if (CatFormatPath(path, "%sprofiles\\%s\\setups\\%s", gGameFolders.userDir, gGameFolders.profileName,
                      gCliServerData.trackId) == 0)
        EngSysMakeDir(path);
    // A track without a layout has no such level, and formatting an empty id would leave a path
    // ending in a separator.
    if (gCliServerData.layoutId[0] != '\0' &&
        CatFormatPath(path, "%sprofiles\\%s\\setups\\%s\\%s", gGameFolders.userDir, gGameFolders.profileName,
                      gCliServerData.trackId, gCliServerData.layoutId) == 0)
        EngSysMakeDir(path);
    EngSysMakeDir(folder);
    // 0 says that the paths could be formed, not that the folders exist: results of the single
    // calls are not looked at.
    return 0;
}

// The pull-down text of a stored name: "<n>" for the bike's own setup n.
std::string ShownName(const char* stored)
{
    // The stored "\rain" is shown as "<rain>"; GarLoadSelectedSetup turns it back. A temporary
    // copy's "*rain" passes through unchanged.
    if (stored[0] == '\\')
        return std::string("<") + (stored + 1) + ">";
    return stored;
}

void FillCombo(int pull, const char* const* fixed, int fixedCount, const char* fallback, const char* stored)
{
    EngGuiPullClear(pull);
    for (int i = 0; i < fixedCount; ++i)
        EngGuiPullAddItem(pull, fixed[i]);
    GarListSetups(pull);
    // The fallback is selected first and the stored name after it, so an empty stored name leaves
    // the fallback showing.
    if (fallback)
        EngGuiPullSelectText(pull, fallback);
    if (stored && stored[0] != '\0')
        EngGuiPullSelectText(pull, ShownName(stored).c_str());
    EngGuiPullSetSorted(pull, 1);
}

void ClearIfNamed(char* stored, const char* name)
{
    if (StrICmp1252(stored, name) == 0)
        stored[0] = '\0';
}

} // namespace

// Adds to the pull-down without clearing it, so the caller's fixed entries stay. With "rain.stp"
// and "rain.stt" in the folder the rider sees "rain" and "*rain"; a temporary copy whose ".stp" is
// gone gets no entry.
int GarListSetups(int pull)
{
    char folder[CAT_PATH_SIZE];
    if (CurrentSetupFolder(folder) == 0) {
        // Only the folder's first temporary copy counts.
        std::string temporary;
        int list = 0;
        CatListEntry entry{};
        if (EngVfsListOpen(&list, folder, "stt", &entry) == 0) {
            // The name sits in a fixed-size field, so it is terminated by force before the string
            // functions read it.
            entry.name[sizeof entry.name - 1] = '\0';
            const char* dot = std::strrchr(entry.name, '.');
            temporary.assign(entry.name, dot ? static_cast<size_t>(dot - entry.name) : std::strlen(entry.name));
            EngVfsListClose(list);
        }
        for (const std::string& name : ListNames(folder, "stp")) {
            EngGuiPullAddItem(pull, name.c_str());
            if (!temporary.empty() && StrICmp1252(name.c_str(), temporary.c_str()) == 0)
                EngGuiPullAddItem(pull, ("*" + name).c_str());
        }
    }
    // The bike's own setups come from its catalogue folder and are marked with angle brackets,
    // which keeps them apart from a rider's setup of the same name. A bike that is not in the
    // catalogue adds none.
    int bike = -1;
    char own[CAT_PATH_SIZE];
    if (CatFindBike(&bike, LocalBikeId()) == 0 &&
        CatFormatPath(own, "%sbikes\\%s\\setups", gBikes.items[bike].root, gBikes.items[bike].folder) == 0)
        for (const std::string& name : ListNames(own, "stp"))
            EngGuiPullAddItem(pull, ("<" + name + ">").c_str());
    return 0;
}

int GarFillSetupCombos()
{
    const int dialog = gGarageDialogs.garage;
    const char* const current[] = {DEFAULT_ENTRY};
    const char* const none[] = {NONE_ENTRY};
    FillCombo(GamDialogItem(dialog, "ID_CURSETUP"), current, 1, DEFAULT_ENTRY, gGarageSetup.name);
    FillCombo(GamDialogItem(dialog, "ID_DRYQUAL"), none, 1, NONE_ENTRY, gGarageSetup.qualify);
    FillCombo(GamDialogItem(dialog, "ID_DRYRACE"), none, 1, NONE_ENTRY, gGarageSetup.race);
    FillCombo(GamDialogItem(dialog, "ID_WETQUAL"), none, 1, NONE_ENTRY, gGarageSetup.wetQualify);
    FillCombo(GamDialogItem(dialog, "ID_WETRACE"), none, 1, NONE_ENTRY, gGarageSetup.wetRace);
    const char* const compare[] = {COMPARE_OFF_ENTRY, DEFAULT_ENTRY};
    // Active has to be tested before the name: an empty name stands for the default setup only
    // while a comparison is on.
    const char* chosen = !gGarageCompare.active           ? COMPARE_OFF_ENTRY
                         : gGarageCompare.name[0] == '\0' ? DEFAULT_ENTRY
                                                          : gGarageCompare.name;
    // No fallback is needed here, since the chosen text is never empty.
    FillCombo(GamDialogItem(dialog, "ID_COMPARESETUP"), compare, 2, nullptr, chosen);
    return 0;
}

// Emptied before the checks, so a track index outside the catalogue or ids without a folder leave
// an empty list instead of the previous track's names.
int GarFillCopyList(int trackIndex)
{
    const int list = GamDialogItem(gGarageDialogs.copyFrom, "ID_SETUPSLIST");
    EngGuiListTruncate(list, 0);
    if (trackIndex < 0 || trackIndex >= gTracks.count)
        return 0;
    const TrackInfo& t = gTracks.items[trackIndex];
    char folder[CAT_PATH_SIZE];
    // The ids are those of the chosen track, not the server's, while the bike stays the local
    // rider's.
    if (SetupFolderPath(folder, t.id, t.layout, LocalBikeId()) != 0)
        return 0;
    for (const std::string& name : ListNames(folder, "stp")) {
        int row = 0;
        EngGuiListAddRow(list, &row, name.c_str());
    }
    return 0;
}

// A refused name gives 0 just like a missing file, so the caller can't tell the two apart from the
// result.
int GarSetupExists(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) ||
        SetupNamePath(path, name, gCliServerData.trackId, gCliServerData.layoutId, LocalBikeId()) != 0)
        return 0;
    return EngSysFileExists(path) ? 1 : 0;
}

// Returns 1 when nothing could be written, and the working setup is then unchanged. Name, baseline
// and dirty flag are left to the caller, as SaveUnderOwnName shows.
int GarSaveSetup(const char* name)
{
    const BikeSetup* source = gGarageSaveSource;
    char path[CAT_PATH_SIZE];
    // The bike's own setups are never written.
    if (source == nullptr || name[0] == '\\' ||
        SetupNamePath(path, name, gCliServerData.trackId, gCliServerData.layoutId, LocalBikeId()) != 0)
        return 1;
    MakeSetupFolders();
    if (EngBikeSaveSetup(gGarageSetup.bike, source, path) != 0)
        return 1;
    // The pointers are compared, not the contents. A setup saved from elsewhere becomes the
    // working one, and its ranges have to follow.
    if (source != &gGarageSetup.setup) {
        gGarageSetup.setup = *source;
        EngBikeGetSetupRanges(gGarageSetup.bike, &gGarageSetup.setup, &gGarageSetupRanges);
    }
    return 0;
}

int GarDeleteSetup(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (name[0] == '\\' ||
        SetupNamePath(path, name, gCliServerData.trackId, gCliServerData.layoutId, LocalBikeId()) != 0)
        return 0;
    // Session choices naming this setup are emptied so that they don't point at a deleted file.
    // Names are compared as stored: deleting "*rain" leaves a choice of "rain" alone.
    ClearIfNamed(gGarageSetup.qualify, name);
    ClearIfNamed(gGarageSetup.race, name);
    ClearIfNamed(gGarageSetup.wetQualify, name);
    ClearIfNamed(gGarageSetup.wetRace, name);
    if (gGarageCompare.active && StrICmp1252(gGarageCompare.name, name) == 0)
        gGarageCompare.active = 0;
    EngSysRemoveFile(path);
    return 0;
}

// ListNames has finished its listing before the first file is removed, so the folder does not
// change while it is being read.
int GarDeleteTempSetups()
{
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    if (CurrentSetupFolder(folder) != 0)
        return 0;
    // Only names that stay inside the folder are removed.
    for (const std::string& name : ListNames(folder, "stt"))
        if (CatFormatPath(path, "%s\\%s.stt", folder, name.c_str()) == 0)
            EngSysRemoveFile(path);
    return 0;
}

int GarLoadSelectedSetup(int dialog)
{
    char text[PULL_TEXT_SIZE] = "";
    EngGuiPullGetText(GamDialogItem(dialog, "ID_CURSETUP"), text);
    // The GUI call is given no buffer size, hence the full-size buffer and the forced terminator.
    text[sizeof text - 1] = '\0';
    std::string stored;
    if (StrICmp1252(text, DEFAULT_ENTRY) == 0) {
        stored.clear();
    } else if (text[0] == '<') {
        // For "<rain>" the '>' is at index 5, so the four characters from index 1 are taken and
        // "\rain" is stored. Without a '>' everything after the '<' is the name.
        const char* close = std::strrchr(text, '>');
        const size_t end = close && close > text ? static_cast<size_t>(close - text) : std::strlen(text);
        stored.assign(1, '\\');
        stored.append(text + 1, end - 1);
    } else {
        stored = text;
    }
    char path[CAT_PATH_SIZE];
    SetupNamePath(path, stored.c_str(), gCliServerData.trackId, gCliServerData.layoutId, LocalBikeId());
    SetupSelection& g = gGarageSetup;
    // A setup that does not load is the bike's defaults: stored under the
    // empty name, so that no later save writes them over the rider's file.
    if (EngBikeLoadSetup(g.bike, &g.setup, path) != 0 || path[0] == '\0')
        stored.clear();
    EngBikeGetSetupRanges(g.bike, &g.setup, &gGarageSetupRanges);
    StrCopy(g.name, sizeof g.name, stored.c_str());
    // The baseline is taken after the load, so a freshly loaded setup counts as unchanged; the
    // refresh comes last to show the new values.
    gGarageBaseline = g.setup;
    gGarageDirty = 0;
    GarRefreshValues();
    return 0;
}

// The result only tells whether default.ini was written. The setup is committed and the screen
// changes in either case.
int GarCommitSetup(int toBikeInfo)
{
    gLocalSetup = gGarageSetup;
    SetupSelection& local = gLocalSetup;
    EngBikeSetSetup(local.bike, &local.setup);
    if (const RiderSlot* s = CliLocalSlot())
        EngNetClientSendEnteringInfo(s->entityKey, static_cast<int>(sizeof local.setup), &local.setup);

    // A first visit has no setup folder yet: make it, so its defaults stay.
    char folder[CAT_PATH_SIZE], file[CAT_PATH_SIZE];
    // The order matters: folder is filled by the second call and read by the third, and a failure
    // stops the chain before that.
    int failed = MakeSetupFolders() != 0 || CurrentSetupFolder(folder) != 0 ||
                 CatFormatPath(file, "%s\\default.ini", folder) != 0;
    if (!failed) {
        RaceEventHeader header{};
        RaceCliGetHeader(&header);
        // Only a testing day records the current setup's own name, under a key picked by the
        // weather; the four session choices are written for every kind of event.
        if (header.kind == RACE_KIND_TESTING_DAY) {
            int session = 0, state = 0, weather = 0;
            float air = 0, track = 0, wind = 0, direction = 0;
            RaceCliGetCurrentSession(&session, &state);
            RaceCliGetSessionConditions(session, &weather, &air, &track, &wind, &direction);
            failed |= EngIniWriteString(file, "setup", weather == 2 ? "wet_testing" : "testing", local.name) != 0;
        }
        // With |= the call on the right runs even after an earlier failure, so one bad write does
        // not hold back the others.
        failed |= EngIniWriteString(file, "setup", "qualify", local.qualify) != 0;
        failed |= EngIniWriteString(file, "setup", "race", local.race) != 0;
        failed |= EngIniWriteString(file, "setup", "wet_qualify", local.wetQualify) != 0;
        failed |= EngIniWriteString(file, "setup", "wet_race", local.wetRace) != 0;
    }
    if (toBikeInfo == 1)
        GamScreenReplaceTop("bike_info", 1);
    else
        GamScreenBack();
    return failed ? 1 : 0;
}
