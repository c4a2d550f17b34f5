// The pages between pressing start and arriving in the pit: the connection
// page follows the network client, names why a connection ended, shows a
// tip, drives the world build while the client enters and opens the pit
// that fits the event; the data-mismatch page lists what differs from the
// server's content.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/multiplayer/brw_browser.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_world.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_random.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

int gTipCount;

static struct {
    int connection;
    int mismatch;
} sConn;

namespace {

constexpr int kTextSize = 256;

void Lookup(const char* key, char* out, int size)
{
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    StrCopy(out, size, text);
}

void SetText(int dialog, const char* item, const char* text)
{
    EngGuiSetItemText(GamDialogItem(dialog, item), text);
}

void SetKey(int dialog, const char* item, const char* key)
{
    EngGuiSetItemTextId(GamDialogItem(dialog, item), key);
}

// The engine hands out each collected entry's text, not its key: it is
// shown as it is, in a buffer as long as the engine's longest text.
void ShowRandomTip(int dialog)
{
    const int tip = GamDialogItem(dialog, "ID_TIP");
    if (gTipCount <= 0) {
        EngGuiSetItemText(tip, "");
        return;
    }
    int index = static_cast<int>(GamRandomFloat() * static_cast<float>(gTipCount));
    if (index >= gTipCount)
        index = gTipCount - 1;
    if (index < 0)
        index = 0;
    char text[2048] = "";
    EngGuiCollectedString(index, text);
    text[sizeof text - 1] = '\0';
    EngGuiSetItemText(tip, text);
}

// A copy here of one of the server's bikes that this side's engine would
// not build is no difference to list: the rider must mend his own files, so
// the page names the first such bike ("%s" in the language's text spliced,
// not formatted, so that the text's own '%' signs stand). False when the
// list holds none.
bool ShowUnbuiltCopy(int dialog)
{
    for (int i = 0; i < CliMismatchCount(); ++i) {
        MismatchRow r;
        std::memcpy(&r, CliMismatchRow(i), sizeof r);
        r.name[sizeof r.name - 1] = '\0';
        if (r.kind != MISMATCH_BIKE_NOT_BUILT)
            continue;
        char pattern[kTextSize], text[kTextSize + sizeof r.name];
        Lookup("CC_copynotbuilt", pattern, sizeof pattern);
        const char* at = std::strstr(pattern, "%s");
        if (at)
            std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(at - pattern), pattern, r.name, at + 2);
        else
            std::snprintf(text, sizeof text, "%s %s", pattern, r.name);
        SetText(dialog, "ID_MESSAGE", text);
        SetText(dialog, "ID_INFO", "");
        return true;
    }
    return false;
}

// "ID_MESSAGE" and "ID_INFO" for a connection that ended.
void ShowRefusal(int dialog, int result, int detail, int extra)
{
    static const char* const kGameRefusals[] = {
        "CC_wrongcategory", "CC_racestarted", "CC_pitlanefull",       nullptr, "CC_wrongrating", "CC_notwhitelisted",
        "CC_blacklisted",   "CC_noname",      "CC_serverbikenotbuilt"};
    static const char* const kMismatches[] = {"Track Mismatch", "Bike Mismatch", "Tyres Mismatch", "Rider Mismatch"};
    static const char* const kBans[] = {"CC_banadmin", "CC_banpoll", "CC_banping"};
    switch (result) {
    case NET_REFUSE_GAME:
        if (extra == 4)
            SetText(dialog, "ID_MESSAGE", "Internal Error 1");
        else if (extra == 5)
            SetText(dialog, "ID_MESSAGE", "Bike Unknown to Server");
        else if (extra == 9)
            SetText(dialog, "ID_MESSAGE", "Internal Error 2");
        else if (extra >= 6 && extra <= 14 && kGameRefusals[extra - 6])
            SetKey(dialog, "ID_MESSAGE", kGameRefusals[extra - 6]);
        else
            SetText(dialog, "ID_MESSAGE", "error");
        break;
    case NET_REFUSE_FULL:
        SetKey(dialog, "ID_MESSAGE", "CC_serverfull");
        break;
    case NET_REFUSE_PASSWORD:
        SetKey(dialog, "ID_MESSAGE", "CC_wrongpassword");
        break;
    case NET_REFUSE_BANNED:
        SetKey(dialog, "ID_MESSAGE", "CC_banned");
        if (extra >= 0 && extra <= 2)
            SetKey(dialog, "ID_INFO", kBans[extra]);
        else
            SetText(dialog, "ID_INFO", "");
        return;
    case NET_REFUSE_TIMEOUT:
        SetKey(dialog, "ID_MESSAGE", "CC_timeout");
        break;
    case NET_REFUSE_NO_SOCKET: {
        // Not a refusal: this machine's own port, which the user can move.
        char text[kTextSize] = "No network socket";
        if (extra > 0)
            std::snprintf(text, sizeof text, "Client port %d is taken", extra);
        SetText(dialog, "ID_MESSAGE", text);
        SetText(dialog, "ID_INFO", extra > 0 ? "-clientport <port> moves it" : "");
        return;
    }
    case NET_REFUSE_MISMATCH:
        if (detail == 0)
            SetText(dialog, "ID_MESSAGE", "Data Mismatch");
        else if (detail == 1 && extra >= 0 && extra <= 3)
            SetText(dialog, "ID_MESSAGE", kMismatches[extra]);
        else if (detail == 2) {
            if (!ShowUnbuiltCopy(dialog))
                GamScreenGoTo("data_mismatch", 0);
            return;
        } else if (detail != 1)
            return;
        break;
    default:
        return;
    }
    SetText(dialog, "ID_INFO", "");
}

// The display name of catalogue entry index, "" when out of range.
template <typename T> const char* NameAt(const CatArray<T>& cat, int index)
{
    return index >= 0 && index < cat.count ? cat.items[index].name : "";
}

} // namespace

int MenuConnectionSyncText(int stage, int a, int b, char* text, int size)
{
    if (size <= 0)
        return 1;
    text[0] = '\0';
    static const char* const kPlain[] = {nullptr,
                                         "CC_SyncTrackData",
                                         "CC_SyncInit",
                                         "CC_SyncBikeData",
                                         "CC_SyncTyreData",
                                         nullptr,
                                         "CC_SyncTrackGraphics",
                                         "CC_SyncMisc",
                                         "CC_SyncBikeGraphics",
                                         "CC_SyncRaceData",
                                         "CC_SyncCommunication",
                                         "CC_SyncData",
                                         "CC_SyncCommunication",
                                         nullptr,
                                         "CC_SyncCommunication",
                                         nullptr,
                                         nullptr,
                                         "CC_SyncCommunication",
                                         "CC_SyncData"};
    char word[kTextSize] = "";
    if (stage == 0) {
        StrCopy(text, size, "Waiting");
    } else if (stage > 0 && stage < static_cast<int>(sizeof kPlain / sizeof kPlain[0]) && kPlain[stage]) {
        Lookup(kPlain[stage], text, size);
    } else if (stage == 5) {
        const char* key = nullptr;
        const char* name = "";
        switch (a) {
        case 0:
            key = "CC_SyncCachingBike";
            name = NameAt(gBikes, b);
            break;
        case 1:
            key = "CC_SyncCachingRider";
            name = NameAt(gRiderModels, b);
            break;
        case 2:
            key = "CC_SyncCachingAnimation";
            name = NameAt(gAnimations, b);
            break;
        case 3:
            key = "CC_SyncCachingHelmet";
            name = NameAt(gHelmets, b);
            break;
        case 4:
            key = "CC_SyncCachingStand";
            name = b >= 0 && b < gStands.count ? gStands.items[b].folder : "";
            break;
        case 256:
            key = "CC_SyncCachingTempBike";
            name = NameAt(gBikes, b);
            break;
        default:
            break;
        }
        if (key) {
            Lookup(key, word, sizeof word);
            std::snprintf(text, static_cast<size_t>(size), "%s %s", word, name);
        }
    } else if (stage == 13 || stage == 15 || stage == 16) {
        const char* key = stage == 13   ? (b != 0 ? "CC_SyncClientData" : "CC_SyncClientConnection")
                          : stage == 15 ? "CC_SyncClientSpectatorJoin"
                          : b == 3      ? "CC_SyncClientEjected"
                                        : "CC_SyncClientDisconnected";
        Lookup(key, word, sizeof word);
        std::snprintf(text, static_cast<size_t>(size), "%s %d", word, a);
    } else if (stage == 19) {
        if ((a & 0xff) < 4) {
            Lookup("CC_SyncDynamicTrackSurfaceData", word, sizeof word);
            std::snprintf(text, static_cast<size_t>(size), "%s %d", word, b);
        }
    } else {
        StrCopy(text, size, "???");
    }
    return 0;
}

int MenuConnectionShowWelcome()
{
    char welcome[1024] = "";
    EngNetClientGetServerName(welcome);
    welcome[sizeof welcome - 1] = '\0';
    const char* line = welcome;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        char text[kTextSize];
        StrCopy(text, sizeof text, "");
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(length), line);
        CliLogMessage("", text, static_cast<int>(0xff0000ffu));
        if (!end)
            break;
        line = end + 1;
    }
    return 0;
}

int MenuConnectionFollow(int dialog)
{
    // A bike the engine would not build ends the start here, with why,
    // until Cancel goes back to the page it came from.
    if (gCliBikeRefused[0]) {
        SetKey(dialog, "ID_MESSAGE", "CC_bikenotbuilt");
        char text[kTextSize];
        std::snprintf(text, sizeof text, "bikes/%s: log.txt names the file, key and value", gCliBikeRefused);
        SetText(dialog, "ID_INFO", text);
        return 0;
    }
    int summary = 0, result = 0, detail = 0, extra = 0;
    EngNetClientGetState(&summary, &result, &detail, &extra);
    switch (summary) {
    case NET_SUMMARY_NONE:
        // A join from the command line ends with its failure, unless there
        // is a list of what differs to show.
        if (result != 0 && CliJoinFailed(result, detail, extra) && !(result == NET_REFUSE_MISMATCH && detail == 2))
            return GamScreenBack();
        ShowRefusal(dialog, result, detail, extra);
        // An ended join is the page's one matter: no tip of the menus under
        // it. A wrong password can be typed again from here.
        if (result != 0) {
            SetText(dialog, "ID_TIP", "");
            if (result == NET_REFUSE_PASSWORD)
                EngGuiShowItem(GamDialogItem(dialog, "ID_RETRY"));
        }
        return 0;
    case NET_SUMMARY_CONNECTING:
    case NET_SUMMARY_CONNECTED:
        SetKey(dialog, "ID_MESSAGE", summary == NET_SUMMARY_CONNECTING ? "connecting" : "connected");
        SetText(dialog, "ID_INFO", "");
        return 0;
    case NET_SUMMARY_ENTERING: {
        SetKey(dialog, "ID_MESSAGE", "syncing");
        int a = 0, b = 0;
        const int stage = CliJoinBuild(&a, &b);
        char text[kTextSize];
        MenuConnectionSyncText(stage, a, b, text, sizeof text);
        SetText(dialog, "ID_INFO", text);
        return 0;
    }
    case NET_SUMMARY_IN_WORLD:
        gCliWorldEntered = 1;
        gLocalClient.entered = 1;
        switch (gCliServerData.eventKind) {
        case 0:
            return GamScreenGoTo("pit/time_trial", 0);
        case 1:
            return GamScreenGoTo("pit/multi_pit", 0);
        case 2:
            MenuConnectionShowWelcome();
            return GamScreenGoTo("chat/pit/multi_pit", 1);
        case 3:
            MenuConnectionShowWelcome();
            return GamScreenGoTo("chat/pit/testingday_pit", 0);
        default:
            return 0;
        }
    default:
        return 0;
    }
}

int MenuConnectionScreenEnter(int arg)
{
    CliJoinBegin(arg);
    sConn.connection = 0;
    GamOpenDialog(&sConn.connection, "connection_dialog", MenuConnectionProc);
    EngGuiDialogShow(sConn.connection, 2, 0);
    return 0;
}

// The client is followed from the screen's frame rather than the dialog's
// draw, so that a join never waits on a layout that failed to open. The
// world may be built a frame before the client reports itself in it: the
// page follows on until the pit replaces it.
int MenuConnectionScreenUpdate()
{
    return MenuConnectionFollow(sConn.connection);
}

int MenuConnectionScreenLeave()
{
    GamCloseDialog(sConn.connection);
    sConn.connection = 0;
    return 0;
}

int MenuConnectionProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        gTipCount = 0;
        EngGuiCollectStrings("tip_", &gTipCount);
        return 1;
    case GUI_MSG_ACTIVATE:
        SetText(dialog, "ID_MESSAGE", "");
        EngGuiHideItem(GamDialogItem(dialog, "ID_RETRY"));
        ShowRandomTip(dialog);
        return 1;
    case GUI_MSG_DRAW:
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_RETRY") == 0) {
            BrwPasswordAgain();
            return 1;
        }
        if (StrICmp1252(item, "ID_CANCEL") != 0)
            return 0;
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}

// ---- Data mismatch ("data_mismatch") ------------------------------------------

int MenuDataMismatchFill(int dialog)
{
    static const char* const kKinds[] = {"cc_trackmismatch", "cc_bikemismatch", "cc_missingbike", "cc_tyresmismatch",
                                         "cc_ridermismatch"};
    const int list = GamDialogItem(dialog, "ID_LIST");
    EngGuiListTruncate(list, 0);
    for (int i = 0; i < CliMismatchCount(); ++i) {
        MismatchRow r;
        std::memcpy(&r, CliMismatchRow(i), sizeof r);
        r.name[sizeof r.name - 1] = '\0';
        if (r.kind < MISMATCH_TRACK || r.kind > MISMATCH_RIDER)
            continue;
        char what[kTextSize];
        Lookup(kKinds[r.kind - MISMATCH_TRACK], what, sizeof what);
        int row = 0;
        if (EngGuiListAddRow(list, &row, what) != 0)
            continue;
        if (r.kind == MISMATCH_BIKE) {
            int bike = -1;
            if (CatFindBike(&bike, r.name) == 0 && bike >= 0)
                EngGuiListSetCellText(list, row, 1, gBikes.items[bike].shortName);
        } else if (r.kind != MISMATCH_TRACK) {
            EngGuiListSetCellText(list, row, 1, r.name);
        }
        if (r.version != 0) {
            char version[24];
            std::snprintf(version, sizeof version, "%d.%d", r.version >> 8, r.version & 0xff);
            EngGuiListSetCellText(list, row, 2, version);
        }
    }
    return 0;
}

int MenuDataMismatchScreenEnter(int)
{
    sConn.mismatch = 0;
    GamOpenDialog(&sConn.mismatch, "idd_datamismatch", MenuDataMismatchProc);
    EngGuiDialogShow(sConn.mismatch, 2, 0);
    return 0;
}

int MenuDataMismatchScreenUpdate()
{
    return 0;
}

int MenuDataMismatchScreenLeave()
{
    GamCloseDialog(sConn.mismatch);
    sConn.mismatch = 0;
    return 0;
}

int MenuDataMismatchProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_ACTIVATE:
        MenuDataMismatchFill(dialog);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_CLOSE") != 0)
            return 0;
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}
