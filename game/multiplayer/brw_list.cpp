// The server lists of the browser page, one handler for the LAN list and the
// master-server list: rows are built from the engine's records ten at a
// time as the list grows, filtered by name, players and installed content,
// and sorted by the list item itself. Each row keeps the server's position
// in the engine's list, which every action fetches again.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/brw_browser.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

constexpr int kBatch = 10;
constexpr int kTextSize = 256;
constexpr int kUnknownPing = 2147483647;
// The master-server client gives up a listing 30 s after the request. A
// master that answers ends it at its last page, even an empty one, long
// before; a listing that ran nearly that long without a single server heard
// nothing. The margin covers the frames between the two clocks.
constexpr int kMasterSilentMs = 25000;

enum Column {
    COL_NAME = 0,
    COL_DEDICATED = 1,
    COL_PASSWORD = 2,
    COL_PLAYERS = 3,
    COL_TRACK = 4,
    COL_CONTENT = 5,
    COL_LENGTH = 6,
    COL_HARDCORE = 7,
    COL_WEATHER = 8,
    COL_SESSION = 9,
    COL_PING = 10,
    COL_RATING = 11,
};

bool IsWorld(int dialog)
{
    return dialog == gBrwPage.world;
}

bool Busy(bool world)
{
    return world ? EngMstIsListing() != 0 : EngLanIsSearching() != 0;
}

void Cell(int list, int row, int column, const char* text, int value)
{
    EngGuiListSetCellText(list, row, column, text);
    EngGuiListSetCellData(list, row, column, value);
}

void PingCell(int list, int row, int ping)
{
    char text[16];
    if (ping < 0)
        Cell(list, row, COL_PING, "---", kUnknownPing);
    else {
        std::snprintf(text, sizeof text, "%d", ping);
        Cell(list, row, COL_PING, text, ping);
    }
}

// Whether the folded name holds the folded filter as one run.
bool NameMatches(const char* name, const char* filter)
{
    const size_t n = std::strlen(name), f = std::strlen(filter);
    for (size_t at = 0; at + f <= n; at++) {
        size_t i = 0;
        while (i < f && StrFoldAZ(name[at + i]) == StrFoldAZ(filter[i]))
            i++;
        if (i == f)
            return true;
    }
    return false;
}

// The allowed content in brief: the first item of the category list (else
// of the bike list), with "/..." when more follow; "Open" for neither.
void ContentSummary(const BrwHostData& h, char* text, int size)
{
    const char* list = h.categoryList[0] != '\0' ? h.categoryList : h.bikeList;
    if (list[0] == '\0') {
        StrCopy(text, size, "Open");
        return;
    }
    const char* slash = std::strchr(list, '/');
    if (slash == nullptr) {
        StrCopy(text, size, list);
        return;
    }
    std::snprintf(text, static_cast<size_t>(size), "%.*s/...", static_cast<int>(slash - list), list);
}

const char* HardcoreText(int code)
{
    static const char* const texts[8] = {"", "C", "A", "C+A", "T", "C+T", "A+T", "+"};
    return code >= 0 && code < 8 ? texts[code] : "";
}

void SessionCell(int list, int row, const BrwHostData& h)
{
    static const char* const keys[5] = {"CC_Waiting", "CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
    char text[kTextSize];
    if (h.eventKind == EVENT_TESTING_DAY) {
        if (h.session == 0) {
            BrwLookup("CC_Waiting", text, sizeof text);
            Cell(list, row, COL_SESSION, text, 0);
        } else if (h.session == 1) {
            BrwLookup("testing_day", text, sizeof text);
            Cell(list, row, COL_SESSION, text, -1);
        }
        return;
    }
    if (h.session >= 0 && h.session < 5) {
        BrwLookup(keys[h.session], text, sizeof text);
        Cell(list, row, COL_SESSION, text, h.session);
    } else {
        EngGuiListSetCellData(list, row, COL_SESSION, h.session);
    }
}

// Fills row from server s; false when a filter skips it.
bool FillRow(int list, int row, const ServerListEntry& s, const char* filter)
{
    const BrwPage& p = gBrwPage;
    char text[kTextSize];
    if (filter[0] != '\0' && !NameMatches(s.name, filter))
        return false;
    EngGuiListSetCellText(list, row, COL_NAME, s.name);
    Cell(list, row, COL_PASSWORD, s.passwordFlag ? "+" : "", s.passwordFlag ? 1 : 0);
    if ((p.filterBits & BRW_FILTER_EMPTY) && s.players <= 0)
        return false;
    std::snprintf(text, sizeof text, "%d/%d", s.players, s.maxPlayers);
    Cell(list, row, COL_PLAYERS, text, s.players);
    PingCell(list, row, s.ping);
    static const char* const classes[5] = {"", "D", "C", "B", "A"};
    const int rating = s.option >= 1 && s.option <= 4 ? s.option : 0;
    Cell(list, row, COL_RATING, classes[rating], rating);

    BrwHostData h;
    BrwReadHostData(&s, BRW_HOST_DATA_LIST, &h);
    Cell(list, row, COL_DEDICATED, h.dedicated > 0 ? "+" : "", h.dedicated > 0 ? 1 : 0);
    int index = -1;
    const bool installed = CatFindTrack(&index, h.trackId, h.layoutId) == 0;
    if (!installed && (p.filterBits & BRW_FILTER_MISSING))
        return false;
    if (installed)
        StrCopy(text, sizeof text, gTracks.items[index].shortName);
    else if (h.layoutId[0] != '\0')
        std::snprintf(text, sizeof text, "%s - %s *", h.trackId, h.layoutId);
    else
        std::snprintf(text, sizeof text, "%s *", h.trackId);
    Cell(list, row, COL_TRACK, text, installed ? 0 : 1);
    if ((p.filterBits & BRW_FILTER_MISSING) && CatAnyBikeMatches(h.categoryList, h.bikeList) != 0)
        return false;
    ContentSummary(h, text, sizeof text);
    EngGuiListSetCellText(list, row, COL_CONTENT, text);

    if (h.eventKind == EVENT_TESTING_DAY)
        Cell(list, row, COL_LENGTH, "-", 0);
    else if (h.lapsFlag == 1) {
        std::snprintf(text, sizeof text, "%d L", h.raceLength);
        Cell(list, row, COL_LENGTH, text, h.raceLength + 1000);
    } else {
        std::snprintf(text, sizeof text, "%d%%", h.raceLength);
        Cell(list, row, COL_LENGTH, text, h.raceLength);
    }
    SessionCell(list, row, h);

    static const char* const weather[3] = {"S", "C", "R"};
    if (h.realisticWeather > 0)
        Cell(list, row, COL_WEATHER, "", 0);
    else
        Cell(list, row, COL_WEATHER, h.conditions >= 0 && h.conditions < 3 ? weather[h.conditions] : "",
             h.conditions + 1);
    const int code = (h.forceCockpit > 0 ? 1 : 0) | (h.noAids > 0 ? 2 : 0) | (h.limitedTyreSets > 0 ? 4 : 0);
    Cell(list, row, COL_HARDCORE, HardcoreText(code), code);
    return true;
}

// Says why the list is empty on the line over it (a language key), or
// hides the line (no key): over the rows it would take their clicks.
void SayOverList(int dialog, const char* key)
{
    const int line = GamDialogItem(dialog, "ID_MESSAGE");
    if (key == nullptr) {
        EngGuiSetItemText(line, "");
        EngGuiHideItem(line);
    } else {
        EngGuiSetItemTextId(line, key);
        EngGuiShowItem(line);
    }
}

// The world list's line over the list: why it is empty when the master list
// was never fetched; nothing while it is fetched or was.
void ShowMasterState(int dialog)
{
    BrwPage& p = gBrwPage;
    if (p.masterState == BRW_MASTER_LISTING && !EngMstIsListing())
        p.masterState = p.fetchPosition == 0 && gGameClocks.runMs - p.masterAskedMs >= kMasterSilentMs
                            ? BRW_MASTER_SILENT
                            : BRW_MASTER_LISTED;
    if (p.masterShown == p.masterState)
        return;
    p.masterShown = p.masterState;
    SayOverList(dialog, p.masterState == BRW_MASTER_NOT_SET   ? "CC_nomasterserver"
                        : p.masterState == BRW_MASTER_NO_PORT ? "CC_masterunavailable"
                        : p.masterState == BRW_MASTER_SILENT  ? "CC_masternoanswer"
                                                              : nullptr);
}

// The LAN list's line once a search that ran has ended without a single
// answer; gone again when a late answer comes in.
void ShowLanState(int dialog)
{
    BrwPage& p = gBrwPage;
    const int silent = p.lanSearched && p.fetchPosition == 0 && !EngLanIsSearching() ? 1 : 0;
    if (silent == p.lanSilentShown)
        return;
    p.lanSilentShown = silent;
    SayOverList(dialog, silent ? "CC_lannoanswer" : nullptr);
}

void Draw(int dialog)
{
    BrwPage& p = gBrwPage;
    const bool world = IsWorld(dialog);
    const int list = GamDialogItem(dialog, "ID_SESSIONLIST");
    EngGuiEnableItem(GamDialogItem(dialog, "ID_REFRESHLIST"), Busy(world) ? 0 : 1);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_SERVERINFO"), p.selectedRow >= 0 ? 1 : 0);

    ServerListEntry s;
    if (world) {
        // Master-list pings are measured after the rows are made.
        for (int row = 0; row < p.rowCount; row++) {
            int position = 0;
            EngGuiListGetRowData(list, row, &position);
            if (BrwFetchServer(1, position, &s) == 0)
                PingCell(list, row, s.ping);
        }
    }
    char filter[BRW_FILTER_SIZE];
    StrCopy(filter, sizeof filter, p.filterText);

    static ServerListEntry batch[kBatch];
    for (;;) {
        int copied = 0;
        std::memset(batch, 0, sizeof batch);
        if (world)
            EngMstGetServers(p.fetchPosition, batch, kBatch, &copied);
        else
            EngLanGetServers(p.fetchPosition, batch, kBatch, &copied);
        if (copied <= 0)
            break;
        if (copied > kBatch)
            copied = kBatch;
        for (int i = 0; i < copied; i++) {
            if (!FillRow(list, p.rowCount, batch[i], filter))
                continue;
            EngGuiListSetRowData(list, p.rowCount, p.fetchPosition + i);
            p.rowCount++;
        }
        p.fetchPosition += copied;
    }
    EngGuiListTruncate(list, p.rowCount);
    if (world)
        ShowMasterState(dialog);
    else
        ShowLanState(dialog);
}

// Clears the selection and starts the fill again.
void Restart(int dialog)
{
    EngGuiListSetSelection(GamDialogItem(dialog, "ID_SESSIONLIST"), -1);
    BrwResetList();
}

void StartSearch(int dialog)
{
    // The port is held when this machine hosts on the LAN port: say so over
    // the empty list rather than show nothing. A refresh opens the socket
    // again (an open one stays as it is), so the list fills once the port
    // is free.
    EngLanOpen();
    BrwPage& p = gBrwPage;
    p.lanSearched = EngLanStartSearch() == 0 ? 1 : 0;
    p.lanSilentShown = 0;
    SayOverList(dialog, p.lanSearched ? nullptr : "CC_lanunavailable");
}

int Click(int dialog, const char* text)
{
    BrwPage& p = gBrwPage;
    const bool world = IsWorld(dialog);
    if (StrICmp1252(text, "ID_HOST") == 0) {
        GamScreenGoTo("home/hostsetup", 0);
        return 1;
    }
    if (StrICmp1252(text, "ID_REFRESHLIST") == 0) {
        if (Busy(world))
            return 1;
        Restart(dialog);
        if (world) {
            BrwAskMaster();
        } else {
            StartSearch(dialog);
        }
        return 1;
    }
    if (StrICmp1252(text, "ID_SERVERINFO") == 0) {
        if (p.selectedRow < 0)
            return 1;
        const int list = GamDialogItem(dialog, "ID_SESSIONLIST");
        int position = 0;
        EngGuiListGetRowData(list, p.selectedRow, &position);
        ServerListEntry s;
        if (BrwFetchServer(world ? 1 : 0, position, &s) != 0) {
            Restart(dialog);
            return 1;
        }
        p.chosenServer = position;
        BrwHostData h;
        BrwReadHostData(&s, BRW_HOST_DATA_PAGE, &h);
        EngGuiDialogShow(h.eventKind == EVENT_TESTING_DAY ? p.info2 : p.info, 1, 0);
        return 1;
    }
    return 0;
}

} // namespace

int BrwAskMaster()
{
    BrwPage& p = gBrwPage;
    // Opening an open client answers 1 and changes nothing; a request fails
    // only while the client is not open: no master is set (the client
    // then has none to ask) or its port is held.
    EngMstStartList();
    p.masterAskedMs = gGameClocks.runMs;
    if (EngMstRequestList(0) == 0) {
        p.masterState = BRW_MASTER_LISTING;
        return 0;
    }
    char server[100];
    const int set = EngIniReadString(GAM_MAIN_SETTINGS, "master", "server", server, sizeof server) == 0;
    p.masterState = set ? BRW_MASTER_NO_PORT : BRW_MASTER_NOT_SET;
    return 1;
}

int BrwLanProc(int dialog, int message, int arg, const char* text)
{
    BrwPage& p = gBrwPage;
    const bool world = IsWorld(dialog);
    switch (message) {
    case GUI_MSG_OPEN:
        p.sortColumn = 0;
        p.sortDirection = 0;
        return 1;
    case GUI_MSG_ACTIVATE:
        BrwResetList();
        if (!world)
            StartSearch(dialog);
        EngGuiSetItemState(GamDialogItem(dialog, "ID_FILTEREMTPY"), (p.filterBits & BRW_FILTER_EMPTY) ? 1 : 0);
        EngGuiSetItemState(GamDialogItem(dialog, "ID_FILTERMISSINGCONTENTS"),
                           (p.filterBits & BRW_FILTER_MISSING) ? 1 : 0);
        return 1;
    case GUI_MSG_DEACTIVATE:
        if (!world)
            EngLanClose();
        return 1;
    case GUI_MSG_DRAW:
        Draw(dialog);
        return 1;
    case GUI_MSG_CLICK:
        return Click(dialog, text);
    case GUI_MSG_CHECKBOX: {
        const int bit = StrICmp1252(text, "ID_FILTEREMTPY") == 0             ? BRW_FILTER_EMPTY
                        : StrICmp1252(text, "ID_FILTERMISSINGCONTENTS") == 0 ? BRW_FILTER_MISSING
                                                                             : 0;
        if (bit == 0)
            return 0;
        p.filterBits ^= bit;
        Restart(dialog);
        return 1;
    }
    case GUI_MSG_EDIT: {
        if (StrICmp1252(text, "ID_FILTER") != 0)
            return 0;
        char typed[BRW_FILTER_SIZE] = "";
        EngGuiEditGetText(GamDialogItem(dialog, "ID_FILTER"), sizeof typed, typed);
        typed[sizeof typed - 1] = '\0';
        if (StrICmp1252(typed, p.filterText) != 0) {
            StrCopy(p.filterText, sizeof p.filterText, typed);
            Restart(dialog);
        }
        return 1;
    }
    case GUI_MSG_LIST_SELECT: {
        if (StrICmp1252(text, "ID_SESSIONLIST") != 0)
            return 0;
        const int list = GamDialogItem(dialog, "ID_SESSIONLIST");
        int row = -1;
        EngGuiListGetSelection(list, &row);
        if (arg == 0)
            p.selectedRow = row;
        else if (row >= 0)
            BrwRunRowAction(BRW_ACTION_JOIN, list, GamDialogItem(dialog, "ID_PASSWORD"), row);
        return 1;
    }
    case GUI_MSG_LIST_SORTBAR: {
        if (StrICmp1252(text, "ID_SESSIONLIST") != 0)
            return 0;
        const int column = arg;
        if (p.sortColumn == column + 1)
            p.sortDirection = p.sortDirection ? 0 : 1;
        else {
            p.sortColumn = column + 1;
            p.sortDirection = column == COL_PLAYERS ? 1 : 0;
        }
        const int byValue = column == COL_NAME || column == COL_TRACK || column == COL_CONTENT ? 0 : 1;
        EngGuiListSetSort(GamDialogItem(dialog, "ID_SESSIONLIST"), column, p.sortDirection, byValue);
        return 1;
    }
    default:
        return 0;
    }
}
