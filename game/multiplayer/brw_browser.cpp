// The "multisetup" page: its tab dialog, the three actions on a listed server
// (join, bike choice, spectate) with the rules that decide where each goes
// next, the server information dialog and the two error dialogs. The lists
// themselves are brw_list.cpp's.
#include "game/multiplayer/brw_browser.h"

#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_files.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Takes a server the player picked in either list to the next page, or to an error dialog.
// gBrwPage holds the state the dialogs share: the tab in use, the selected row, the chosen
// server's position and the dialog handles. A button on the tab dialog runs BrwRunRowAction, which
// turns the row into a position, fetches the record again, sets the connect target and then hands
// over to RiderJoin, Spectate or the bike choice. The information and error dialogs start from
// chosenServer instead, so it must be set before one is shown. The connect target must be set
// before the password checks, which read the stored password.
BrwPage gBrwPage = {
    1, 0, "", 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BRW_MASTER_IDLE, 0, -1, 0, 0, BRW_ACTION_JOIN};

namespace {

constexpr int kTextSize = 256;

void SetText(int dialog, const char* name, const char* text)
{
    EngGuiSetItemText(GamDialogItem(dialog, name), text);
}

// A profile key read over value (a missing key keeps it), and written.
void ReadProfileInt(const char* section, const char* key, int* value)
{
    char path[260];
    GamProfilePath(path, "profile.ini");
    int read = 0;
    if (EngIniReadInt(path, section, key, &read) == 0)
        *value = read;
}

void WriteProfileInt(const char* section, const char* key, int value)
{
    char path[260];
    GamProfilePath(path, "profile.ini");
    EngIniWriteInt(path, section, key, value);
}

// Copies the texts by value because the callers' records are locals, gone by the time the password
// page uses them.
void FillPendingServer(const ServerListEntry& s, const BrwHostData& h)
{
    PasswordPageServer& p = gPasswordPageServer;
    StrCopy(p.serverName, sizeof p.serverName, s.name);
    StrCopy(p.trackId, sizeof p.trackId, h.trackId);
    StrCopy(p.layoutId, sizeof p.layoutId, h.layoutId);
    StrCopy(p.categoryList, sizeof p.categoryList, h.categoryList);
    StrCopy(p.bikeList, sizeof p.bikeList, h.bikeList);
}

// Gives the bike choice page the server's track and content lists; call it before moving to
// "home/bike_choose", or the page filters by an earlier server.
void FillSessionContent(const BrwHostData& h)
{
    BikeChoiceFilter& f = gBikeChoiceFilter;
    StrCopy(f.trackId, sizeof f.trackId, h.trackId);
    StrCopy(f.layoutId, sizeof f.layoutId, h.layoutId);
    StrCopy(f.categoryList, sizeof f.categoryList, h.categoryList);
    StrCopy(f.bikeList, sizeof f.bikeList, h.bikeList);
}

// The connect target of a server, with the password given.
void SetConnectTarget(const ServerListEntry& s, const char* password)
{
    // The sizes are those of the record's fields, so the target's fields must be at least as
    // large.
    std::memcpy(gJoinTarget.address, s.address, sizeof s.address);
    std::memcpy(gJoinTarget.address2, s.secondAddress, sizeof s.secondAddress);
    // Stored even when empty: RiderJoin and Spectate read it to decide whether to ask, and a
    // password left from an earlier server must not answer for this one.
    StrCopy(gCliJoinPassword, sizeof gCliJoinPassword, password);
}

void ShowModal(int dialog)
{
    // The 1 sets these dialogs apart from the tab dialogs, which are shown with 0.
    EngGuiDialogShow(dialog, 1, 0);
}

// The rider join once the server is fetched and the connect target set; the
// information dialog hides itself (cover) before an error dialog shows.
void RiderJoin(const ServerListEntry& s, const BrwHostData& h, int position, int cover)
{
    // Nonzero means that no bike fits the server's lists. This comes before the password check, so
    // nobody is asked for a password to a server they have no bike for.
    if (CatAnyBikeMatches(h.categoryList, h.bikeList) != 0) {
        // The error dialog fetches its server from this position when it is activated, so it must
        // be set before the dialog is shown.
        gBrwPage.chosenServer = position;
        if (cover)
            EngGuiDialogHide(cover);
        ShowModal(gBrwPage.bikesError);
        return;
    }
    // Only an empty password leads to the page. A typed one goes on unchecked, and the server is
    // the one to refuse it.
    if (s.passwordFlag != 0 && gCliJoinPassword[0] == '\0') {
        FillPendingServer(s, h);
        GamScreenGoTo("home/password", BRW_ACTION_JOIN);
        return;
    }
    // Some bike fits, but not the one in the profile, so the rider picks another before
    // connecting.
    if (CatBikeNameMatches(gProfileSettings.bikeId, h.categoryList, h.bikeList) != 0) {
        FillSessionContent(h);
        GamScreenGoTo("home/bike_choose", 2);
        return;
    }
    GamScreenPushLayer("race", "connection", 0);
}

void Spectate(const ServerListEntry& s, const BrwHostData& h)
{
    // Spectators need no bike, so unlike RiderJoin this looks only at the password.
    if (s.passwordFlag == 0 || gCliJoinPassword[0] != '\0') {
        GamScreenPushLayer("spectate", "connection", 0);
        return;
    }
    FillPendingServer(s, h);
    GamScreenGoTo("home/password", BRW_ACTION_SPECTATE);
}

void DisplayList(const char* list, char* text, int size)
{
    CatListToDisplayText(list, text, size);
}

} // namespace

// ---- Shared readers ---------------------------------------------------------------

void BrwLookup(const char* key, char* out, int size)
{
    char text[2048] = "";
    // The lookup is given no size, so it writes into a large local buffer and the copy below cuts
    // the text to the caller's size.
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    StrCopy(out, size, text);
}

int BrwReadHostData(const ServerListEntry* server, int limit, BrwHostData* data)
{
    *data = BrwHostData{};
    BinBuffer b;
    // Clamps the limit to the record: -5 reads nothing, 100 stays 100, and anything above the host
    // data size becomes that size.
    const int n = limit < 0 ? 0 : limit > SERVER_LIST_HOST_DATA_SIZE ? SERVER_LIST_HOST_DATA_SIZE : limit;
    BufReaderInit(&b, server->hostData, n);
    // The data has no field names or offsets, so the reads must keep this exact order; one read
    // added or dropped shifts everything after it.
    data->dedicated = BufReadU8(&b);
    BufReadString(&b, data->trackId, sizeof data->trackId);
    BufReadString(&b, data->layoutId, sizeof data->layoutId);
    BufReadString(&b, data->categoryList, sizeof data->categoryList);
    BufReadString(&b, data->bikeList, sizeof data->bikeList);
    data->eventKind = BufReadU8(&b);
    // A testing day carries none of these six bytes. Reading them anyway would take session and
    // the conditions from the wrong places; skipped, the fields keep the 0 set above.
    if (data->eventKind != EVENT_TESTING_DAY) {
        data->practiceMinutes = BufReadU8(&b);
        data->qualifyMinutes = BufReadU8(&b);
        data->warmupMinutes = BufReadU8(&b);
        data->lapFlags = BufReadU8(&b);
        data->raceLength = BufReadU8(&b);
        data->lapsFlag = BufReadU8(&b);
    }
    data->session = BufReadU8(&b);
    data->realisticWeather = BufReadU8(&b);
    data->conditions = BufReadU8(&b);
    data->forceCockpit = BufReadU8(&b);
    data->noAids = BufReadU8(&b);
    data->limitedTyreSets = BufReadU8(&b);
    return 0;
}

int BrwFetchServer(int world, int position, ServerListEntry* server)
{
    // Cleared before the call so that no old content shows through, and again on failure in case
    // the engine wrote part of a record.
    std::memset(server, 0, sizeof *server);
    int copied = 0;
    if (world)
        EngMstGetServers(position, server, 1, &copied);
    else
        EngLanGetServers(position, server, 1, &copied);
    // copied starts at 0, so a call that reports nothing counts as a failed fetch.
    if (copied == 1)
        return 0;
    std::memset(server, 0, sizeof *server);
    return 1;
}

int BrwContentText(const BrwHostData* data, char* text, int size)
{
    char categories[kTextSize], bikes[kTextSize];
    DisplayList(data->categoryList, categories, sizeof categories);
    DisplayList(data->bikeList, bikes, sizeof bikes);
    // The raw lists decide which form is used, not their display texts, so "Open" appears only
    // when the server sent neither list.
    if (data->categoryList[0] != '\0' && data->bikeList[0] != '\0')
        std::snprintf(text, static_cast<size_t>(size), "%s + %s", categories, bikes);
    else if (data->categoryList[0] != '\0')
        StrCopy(text, size, categories);
    else if (data->bikeList[0] != '\0')
        StrCopy(text, size, bikes);
    else
        StrCopy(text, size, "Open");
    return 0;
}

void BrwResetList()
{
    // Resets only the page's own state. The list item keeps its highlight until
    // EngGuiListSetSelection clears it, so callers do that too. With both counters at 0, the next
    // draw of the list reads from the first record and writes over the old rows.
    gBrwPage.selectedRow = -1;
    gBrwPage.fetchPosition = 0;
    gBrwPage.rowCount = 0;
}

int BrwRunRowAction(int action, int list, int passwordBox, int row)
{
    int missing = 0;
    int position = 0;
    // Column 4 is the track column, where FillRow stores 1 for a track that is not installed.
    EngGuiListGetCellData(list, row, 4, &missing);
    EngGuiListGetRowData(list, row, &position);
    // A missing track stops all three actions, spectating included, before anything is fetched or
    // the connect target changes.
    if (missing == 1) {
        gBrwPage.chosenServer = position;
        ShowModal(gBrwPage.trackError);
        return 0;
    }
    ServerListEntry s;
    if (BrwFetchServer(gBrwPage.worldFlag, position, &s) != 0) {
        // The list was refreshed under the row: nothing to join.
        EngGuiListSetSelection(list, -1);
        gBrwPage.selectedRow = -1;
        return 0;
    }
    char password[BRW_PASSWORD_SIZE] = "";
    EngGuiEditGetText(passwordBox, sizeof password, password);
    password[sizeof password - 1] = '\0';
    // Must come before the switch: each action tests the stored password, not the local one.
    SetConnectTarget(s, password);
    BrwHostData h;
    BrwReadHostData(&s, BRW_HOST_DATA_PAGE, &h);
    // A password typed in the list's box that the server refuses is asked
    // again on the password page, which names this server.
    gBrwPage.joinAction = action;
    if (s.passwordFlag != 0)
        FillPendingServer(s, h);
    switch (action) {
    case BRW_ACTION_JOIN:
        // Cover is 0 because a join from a row has no information dialog to hide.
        RiderJoin(s, h, position, 0);
        break;
    case BRW_ACTION_BIKE_CHOICE:
        // The same content and password checks as in RiderJoin, but this always ends at the bike
        // page, even when the profile's bike already fits.
        if (CatAnyBikeMatches(h.categoryList, h.bikeList) != 0) {
            gBrwPage.chosenServer = position;
            ShowModal(gBrwPage.bikesError);
        } else if (s.passwordFlag == 0 || gCliJoinPassword[0] != '\0') {
            FillSessionContent(h);
            GamScreenGoTo("home/bike_choose", 2);
        } else {
            FillPendingServer(s, h);
            GamScreenGoTo("home/password", BRW_ACTION_BIKE_CHOICE);
        }
        break;
    case BRW_ACTION_SPECTATE:
        Spectate(s, h);
        break;
    default:
        break;
    }
    return 0;
}

// ---- The tab dialog ------------------------------------------------------------------

namespace {

bool MasterSet()
{
    char server[100] = "";
    // A missing key and an empty value both count as no master server.
    return EngIniReadString(GAM_MAIN_SETTINGS, "master", "server", server, sizeof server) == 0 && server[0] != '\0';
}

} // namespace

int BrwBrowserProc(int dialog, int message, int arg, const char* text)
{
    BrwPage& p = gBrwPage;
    switch (message) {
    case GUI_MSG_OPEN:
        // Each value gets its default before the profile is read, because gBrwPage still holds the
        // last opening's values and a missing key would leave them in place.
        p.worldFlag = 1;
        ReadProfileInt("ui", "browser_input", &p.worldFlag);
        // With no master server the Internet list can only say so: the
        // page opens on the local one, which works.
        if (!MasterSet())
            p.worldFlag = 0;
        p.filterBits = 0;
        ReadProfileInt("ui", "browser_filters", &p.filterBits);
        // The typed filter is not stored in the profile, unlike the filter bits, so each opening
        // starts without one.
        p.filterText[0] = '\0';
        p.worldGuideSeen = 0;
        ReadProfileInt("guide", "world", &p.worldGuideSeen);
        p.localGuideSeen = 0;
        ReadProfileInt("guide", "local", &p.localGuideSeen);
        return 1;
    case GUI_MSG_CLOSE:
        // The keys written here are the ones read on opening; a setting added to one side needs
        // the other.
        WriteProfileInt("ui", "browser_input", p.worldFlag);
        WriteProfileInt("ui", "browser_filters", p.filterBits);
        WriteProfileInt("guide", "world", p.worldGuideSeen);
        WriteProfileInt("guide", "local", p.localGuideSeen);
        return 1;
    case GUI_MSG_ACTIVATE:
        EngGuiSetItemState(GamDialogItem(dialog, p.worldFlag == 1 ? "ID_WORLD" : "ID_LOCAL"), 1);
        return 1;
    case GUI_MSG_DRAW: {
        // Worked out on every draw, so code that clears selectedRow need not touch the buttons
        // itself.
        const int on = p.selectedRow >= 0 ? 1 : 0;
        for (const char* name : {"ID_BIKECHOOSE", "ID_JOIN", "ID_SPECTATE"})
            EngGuiEnableItem(GamDialogItem(dialog, name), on);
        return 1;
    }
    case GUI_MSG_TAB:
        if (StrICmp1252(text, "ID_LOCAL") == 0) {
            // A nonzero argument means the tab is being left and its list is hidden; zero means it
            // is being entered.
            if (arg != 0) {
                EngGuiDialogHide(p.lan);
                return 1;
            }
            // Without a master server the Internet tab can list nothing:
            // the guide points at the list the page opened on.
            if (!MasterSet()) {
                if (!p.localGuideSeen)
                    EngGuiSetFocusItem(GamDialogItem(dialog, "ID_LOCAL"));
            } else if (!p.worldGuideSeen) {
                EngGuiSetFocusItem(GamDialogItem(dialog, "ID_WORLD"));
            }
            p.worldFlag = 0;
            // Both tabs share the selection and fill counters. BrwLanProc resets them on
            // activation and, for this list, starts the search.
            EngGuiDialogShow(p.lan, 0, 0);
            return 1;
        }
        if (StrICmp1252(text, "ID_WORLD") == 0) {
            if (arg != 0) {
                EngGuiDialogHide(p.world);
                return 1;
            }
            // Entering the tab counts as having seen its guide; the flag reaches the profile when
            // the dialog closes.
            if (!p.worldGuideSeen) {
                EngGuiClearFocusItem(GamDialogItem(dialog, "ID_WORLD"));
                p.worldGuideSeen = 1;
            }
            // The local guide is put up only while no master server is set, so only then is there
            // one to take down.
            if (!MasterSet() && !p.localGuideSeen)
                EngGuiClearFocusItem(GamDialogItem(dialog, "ID_LOCAL"));
            // Asked on every entry to the tab. The LAN search has no such call here because
            // BrwLanProc starts it.
            BrwAskMaster();
            p.worldFlag = 1;
            EngGuiDialogShow(p.world, 0, 0);
            return 1;
        }
        return 0;
    case GUI_MSG_GUIDE_CLICK:
        if (StrICmp1252(text, "ID_LOCAL") == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_LOCAL"));
            p.localGuideSeen = 1;
            return 1;
        }
        if (StrICmp1252(text, "ID_WORLD") != 0)
            return 0;
        EngGuiClearFocusItem(GamDialogItem(dialog, "ID_WORLD"));
        p.worldGuideSeen = 1;
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK: {
        if (StrICmp1252(text, "ID_BACK") == 0) {
            GamScreenBack();
            return 1;
        }
        const int action = StrICmp1252(text, "ID_JOIN") == 0         ? BRW_ACTION_JOIN
                           : StrICmp1252(text, "ID_BIKECHOOSE") == 0 ? BRW_ACTION_BIKE_CHOICE
                           : StrICmp1252(text, "ID_SPECTATE") == 0   ? BRW_ACTION_SPECTATE
                                                                     : -1;
        // Controls other than the three action buttons are left unhandled.
        if (action < 0)
            return 0;
        // The buttons are disabled on draw without a selection, but a click that still arrives is
        // swallowed, as row -1 must not reach BrwRunRowAction.
        if (p.selectedRow < 0)
            return 1;
        // selectedRow does not say which list it belongs to, so the row, the list and its password
        // box must all come from the tab in use.
        const int listDialog = p.worldFlag ? p.world : p.lan;
        BrwRunRowAction(action, GamDialogItem(listDialog, "ID_SESSIONLIST"), GamDialogItem(listDialog, "ID_PASSWORD"),
                        p.selectedRow);
        return 1;
    }
    default:
        return 0;
    }
}

// ---- Server information and errors ------------------------------------------------------

namespace {

void MinutesText(int dialog, const char* name, int minutes)
{
    char text[kTextSize] = "-";
    // 0 minutes leaves the "-"; 15 gives "15" followed by the unit in the player's language.
    if (minutes != 0) {
        char unit[64];
        BrwLookup("CC_minute", unit, sizeof unit);
        std::snprintf(text, sizeof text, "%d %s", minutes, unit);
    }
    SetText(dialog, name, text);
}

void FillInfo(int dialog, const ServerListEntry& s, const BrwHostData& h)
{
    char text[kTextSize];
    SetText(dialog, "ID_NAME", s.name);
    int index = -1;
    if (CatFindTrack(&index, h.trackId, h.layoutId) == 0) {
        SetText(dialog, "ID_TRACK", gTracks.items[index].name);
        // Kept for BrwServerInfoPanel, which tests it when join or spectate is clicked, without
        // searching the catalogue again.
        gBrwPage.trackInstalled = 1;
    } else {
        // An unknown track has no catalogue name, so its ids are shown with a star: track "oval"
        // and layout "short" give "oval - short *", and without a layout "oval *".
        if (h.layoutId[0] != '\0')
            std::snprintf(text, sizeof text, "%s - %s *", h.trackId, h.layoutId);
        else
            std::snprintf(text, sizeof text, "%s *", h.trackId);
        SetText(dialog, "ID_TRACK", text);
        gBrwPage.trackInstalled = 0;
    }
    BrwContentText(&h, text, sizeof text);
    SetText(dialog, "ID_CATEGORY", text);
    SetText(dialog, "ID_LOCATION", s.location);
    // Only race weekends have a schedule. For other kinds the items below are left untouched; the
    // list shows testing days in the second information dialog.
    if (h.eventKind != EVENT_RACE_WEEKEND_ALIAS && h.eventKind != EVENT_RACE_WEEKEND)
        return;
    MinutesText(dialog, "ID_PRACTICE", h.practiceMinutes);
    MinutesText(dialog, "ID_QUALIFY", h.qualifyMinutes);
    MinutesText(dialog, "ID_WARMUP", h.warmupMinutes);
    // The two bits are independent: a value of 2 shows the sighting lap on and the warm-up lap
    // off, 3 shows both on.
    SetText(dialog, "ID_SIGHTINGLAP", (h.lapFlags & 2) ? "On" : "Off");
    SetText(dialog, "ID_WARMUPLAP", (h.lapFlags & 1) ? "On" : "Off");
    // With the flag at 1, a length of 1 takes the singular word and 12 the plural; otherwise 50 is
    // shown as "50%".
    if (h.lapsFlag == 1) {
        char unit[64];
        BrwLookup(h.raceLength == 1 ? "CC_lap" : "CC_laps", unit, sizeof unit);
        std::snprintf(text, sizeof text, "%d %s", h.raceLength, unit);
    } else {
        std::snprintf(text, sizeof text, "%d%%", h.raceLength);
    }
    SetText(dialog, "ID_RACE", text);
}

// Fetches the chosen server; a stale position hides the dialog and forgets
// the selection. 0 when the server was fetched.
int FetchChosen(int dialog, ServerListEntry* s)
{
    if (BrwFetchServer(gBrwPage.worldFlag, gBrwPage.chosenServer, s) == 0)
        return 0;
    EngGuiDialogHide(dialog);
    // The page's selection and the list item's highlight are separate and both must go, or a row
    // would look selected while the buttons are disabled.
    gBrwPage.selectedRow = -1;
    const int list = gBrwPage.worldFlag ? gBrwPage.world : gBrwPage.lan;
    EngGuiListSetSelection(GamDialogItem(list, "ID_SESSIONLIST"), -1);
    return 1;
}

// Returns 1 when it hid the dialog, so the handlers sharing it can stop there; anything else is
// still theirs to handle.
int HideOnEscapeOrClose(int dialog, int message, const char* text)
{
    if (message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && StrICmp1252(text, "ID_CLOSE") == 0)) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}

} // namespace

int BrwServerInfoPanel(int dialog, int message, int, const char* text)
{
    ServerListEntry s;
    BrwHostData h;
    if (message == GUI_MSG_ACTIVATE) {
        if (FetchChosen(dialog, &s) != 0)
            return 1;
        BrwReadHostData(&s, BRW_HOST_DATA_PAGE, &h);
        FillInfo(dialog, s, h);
        return 1;
    }
    if (HideOnEscapeOrClose(dialog, message, text))
        return 1;
    if (message != GUI_MSG_CLICK)
        return 0;
    const bool join = StrICmp1252(text, "ID_JOIN") == 0;
    if (!join && StrICmp1252(text, "ID_SPECTATE") != 0)
        return 0;
    // Tested before the fetch, since the track error dialog finds the server through chosenServer
    // by itself.
    if (!gBrwPage.trackInstalled) {
        EngGuiDialogHide(dialog);
        ShowModal(gBrwPage.trackError);
        return 1;
    }
    // Fetched again instead of kept from activation, because the list may have been refreshed
    // while the dialog was open.
    if (FetchChosen(dialog, &s) != 0)
        return 1;
    // No password box is read here, so a protected server always leads to the password page from
    // this dialog.
    SetConnectTarget(s, "");
    BrwReadHostData(&s, BRW_HOST_DATA_PAGE, &h);
    // The dialog passes its own handle so that RiderJoin can hide it before the bikes error comes
    // up.
    if (join)
        RiderJoin(s, h, gBrwPage.chosenServer, dialog);
    else
        Spectate(s, h);
    return 1;
}

namespace {

// An error dialog's message about the chosen server, made on activation.
int ErrorProc(int dialog, int message, const char* text, void (*line)(const BrwHostData&, char*, int))
{
    // The message is built on each activation, so one dialog serves whichever server was chosen
    // last; other messages can only close it.
    if (message != GUI_MSG_ACTIVATE)
        return HideOnEscapeOrClose(dialog, message, text);
    ServerListEntry s;
    if (FetchChosen(dialog, &s) != 0)
        return 1;
    BrwHostData h;
    BrwReadHostData(&s, BRW_HOST_DATA_PAGE, &h);
    char shown[kTextSize];
    // The two error dialogs differ only in this callback, which must end the text within the size
    // given.
    line(h, shown, sizeof shown);
    SetText(dialog, "ID_MESSAGE", shown);
    return 1;
}

void TrackLine(const BrwHostData& h, char* text, int size)
{
    // Uses the ids, as there is no catalogue name for a track that is not installed.
    if (h.layoutId[0] != '\0')
        std::snprintf(text, static_cast<size_t>(size), "%s - %s", h.trackId, h.layoutId);
    else
        StrCopy(text, size, h.trackId);
}

void ContentLine(const BrwHostData& h, char* text, int size)
{
    BrwContentText(&h, text, size);
}

} // namespace

int BrwTrackErrorProc(int dialog, int message, int, const char* text)
{
    return ErrorProc(dialog, message, text, TrackLine);
}

int BrwBikesErrorProc(int dialog, int message, int, const char* text)
{
    return ErrorProc(dialog, message, text, ContentLine);
}

// ---- The page ---------------------------------------------------------------------------

int BrwOpenMultiSetup(int)
{
    BrwPage& p = gBrwPage;
    p.masterShown = -1; // the new world list's line is the layout's own
    // Opening stores a handle in gBrwPage for the other handlers. Both lists share BrwLanProc,
    // which tells them apart by comparing the dialog with p.world.
    GamOpenDialog(&p.browser, "idd_server_browser", BrwBrowserProc);
    GamOpenDialog(&p.lan, "idd_multi_lan", BrwLanProc);
    GamOpenDialog(&p.world, "idd_multi_world", BrwLanProc);
    GamOpenDialog(&p.info, "idd_serverinfo", BrwServerInfoPanel);
    GamOpenDialog(&p.info2, "idd_serverinfo2", BrwServerInfoPanel);
    GamOpenDialog(&p.trackError, "idd_trackerror", BrwTrackErrorProc);
    GamOpenDialog(&p.bikesError, "idd_bikeserror", BrwBikesErrorProc);
    // Only the tab dialog is shown here; its tab messages show one of the lists, and the modal
    // dialogs wait until they are needed.
    EngGuiDialogShow(p.browser, 0, 0);
    return 0;
}

int BrwUpdateMultiSetup()
{
    return 0;
}

int BrwCloseMultiSetup()
{
    BrwPage& p = gBrwPage;
    // Loops over addresses so that each handle can be zeroed after closing. 0 means not open, so
    // closing again, or after BrwCloseMultiWorld has closed some of them, does nothing twice.
    for (int* d : {&p.browser, &p.lan, &p.world, &p.info, &p.info2, &p.trackError, &p.bikesError}) {
        if (*d)
            GamCloseDialog(*d);
        *d = 0;
    }
    return 0;
}

// The world list lives as a tab of "multisetup"; nothing moves to this row,
// whose enter and update have nothing of their own to do.
int BrwOpenMultiWorld(int)
{
    return 0;
}

int BrwUpdateMultiWorld()
{
    return 0;
}

// Closes the world list and the dialogs its rows bring up, those open.
int BrwCloseMultiWorld()
{
    BrwPage& p = gBrwPage;
    // Leaves the tab dialog and the LAN list open; the zeroed handles make BrwCloseMultiSetup skip
    // what was closed here.
    for (int* d : {&p.world, &p.info, &p.info2, &p.trackError, &p.bikesError}) {
        if (*d)
            GamCloseDialog(*d);
        *d = 0;
    }
    return 0;
}

void BrwBindBrowser()
{
    GamScreenBind("multisetup", BrwOpenMultiSetup, BrwUpdateMultiSetup, BrwCloseMultiSetup);
    GamScreenBind("multi_world", BrwOpenMultiWorld, BrwUpdateMultiWorld, BrwCloseMultiWorld);
    GamScreenBind("password", BrwOpenPassword, BrwUpdatePassword, BrwClosePassword);
}
