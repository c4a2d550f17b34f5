// The running dedicated server: the restart of an ended event on the next
// track of the rotation, the console's own commands and the stop.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cmd_tokens.h"
#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_control.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/race/race_event.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"

namespace {

// The network layer's session blob; the event settings are its start.
constexpr int SERVER_DATA_ROOM = 1000;
constexpr int CONSOLE_LINE_SIZE = 100;
constexpr int WORD_SIZE = 80;

struct {
    int skipped; // rotation rows passed over in a row because they did not load
} sTick;

void FetchSettings(EventSettings* out)
{
    // The engine call is given no size, so it gets room for a full blob and only the leading
    // EventSettings is copied out. Clearing first keeps bytes of an earlier fetch from passing as
    // current ones.
    static uint8_t data[SERVER_DATA_ROOM];
    std::memset(data, 0, sizeof data);
    EngNetServerGetServerData(data);
    std::memcpy(out, data, sizeof *out);
}

void ChangeWorld(const EventSettings& settings)
{
    EngNetServerChangeWorld(&settings, static_cast<int>(sizeof settings));
}

// The next row of the rotation into the settings, then the world change.
void Rotate()
{
    EventSettings s;
    FetchSettings(&s);
    DedRotation& r = gDedRotation;
    // With no rotation the fetched settings go back unchanged, so the event restarts on the same
    // track.
    if (r.count > 0) {
        r.current = (r.current + 1) % r.count;
        // Shuffling comes before the row is picked, so row 0 is already of the new order: with
        // three rows, current 2 wraps to 0 and the rows are reordered first.
        if (r.current == 0 && r.shuffle == 2)
            DedShuffleTracks();
        const DedRotationRow& row = r.rows[r.current];
        StrCopy(s.trackId, sizeof s.trackId, row.trackId);
        StrCopy(s.layoutId, sizeof s.layoutId, row.layoutId);
        // Cleared first, so the previous track's paint cannot stay when a "*" row has no valid
        // index or the event is of another kind.
        s.trackPaint[0] = '\0';
        if (std::strcmp(row.paint, "*") != 0) {
            StrCopy(s.trackPaint, sizeof s.trackPaint, row.paint);
        } else if (row.trackIndex >= 0 && row.trackIndex < gTracks.count) {
            const TrackInfo& t = gTracks.items[row.trackIndex];
            if (s.eventKind == EVENT_RACE_WEEKEND)
                StrCopy(s.trackPaint, sizeof s.trackPaint, t.paintRace);
            else if (s.eventKind == EVENT_TESTING_DAY)
                StrCopy(s.trackPaint, sizeof s.trackPaint, t.paintTesting);
        }
    }
    ChangeWorld(s);
}

} // namespace

int DedTick(int elapsedMs)
{
    DedRotation& r = gDedRotation;
    // A rotation row whose track did not load is passed over at once; when
    // none loads the server stays as it is.
    if (gSrvEventState.trackFailed) {
        r.restartTimerMs = 0;
        // The count ends the search: with three rows, two are passed over in a row and then no
        // more are tried. It returns to 0 below, on a tick without a failed track.
        if (r.count > 1 && sTick.skipped < r.count - 1) {
            ++sTick.skipped;
            Rotate();
        }
        return 0;
    }
    sTick.skipped = 0;
    if (!SrvIsEventOver()) {
        // Held at 0 while the event runs, so the delay counts from its end.
        r.restartTimerMs = 0;
        return 0;
    }
    if (gDedSettings.pause || r.restartDelaySec == 0)
        return 0;
    r.restartTimerMs += elapsedMs;
    // Widened before multiplying, as a delay above 2147483 s would overflow an int in ms. A delay
    // of 300 rotates on the first tick whose sum passes 300000.
    if (r.restartTimerMs > static_cast<int64_t>(r.restartDelaySec) * 1000) {
        Rotate();
        r.restartTimerMs = 0;
    }
    return 0;
}

int DedCommand()
{
    char line[CONSOLE_LINE_SIZE] = "";
    EngSysConsoleGetInput(line);
    line[sizeof line - 1] = '\0';
    char first = 0;
    const char* after = CmdReadChar(&first, line);
    if (!after || first != '!') {
        CmdConsoleCommand(line);
        return 0;
    }
    char word[WORD_SIZE];
    const char* rest = CmdReadWord(word, sizeof word, after);
    if (!word[0])
        return 1;
    if (StrICmp1252(word, "restart") == 0) {
        // Sends the current settings back as they are: the same track, with the rotation's row
        // left alone.
        EventSettings s;
        FetchSettings(&s);
        ChangeWorld(s);
        return 0;
    }
    const bool white = StrICmp1252(word, "whitelist") == 0;
    if (white || StrICmp1252(word, "blacklist") == 0) {
        char next[WORD_SIZE];
        CmdReadWord(next, sizeof next, rest);
        if (!next[0])
            return 1;
        if (StrICmp1252(next, "update") == 0) {
            if (white)
                EntReadWhitelist();
            else
                EntReadBlacklist();
        }
        return 0;
    }
    // An unknown "!" word is passed on with the whole line, its "!" included.
    CmdConsoleCommand(line);
    return 0;
}

int DedShutdown()
{
    // The network server is stopped before the catalogues and the blacklist are freed; keep this
    // order, so that they do not go while it runs.
    EngNetStopServer();
    CatFreeTracks();
    CatFreeTyres();
    CatFreeRiderSets();
    CatFreeBikes();
    EntFreeBlacklist();
    RaceSrvClear();
    return 0;
}

void DedBindEntries()
{
    // The lambdas fit the handlers to the table's two-int form; the event start reports 0 whatever
    // SrvStartEvent did.
    GameEntryBind(GE_SRV_EVENT_START, [](int a, int) {
        SrvStartEvent(a);
        return 0;
    });
    GameEntryBind(GE_SRV_ENTRIES_TICK, [](int a, int) { return SrvUpdateEntries(a); });
    GameEntryBind(GE_SRV_CLIENT_REQUEST, [](int, int) { return SrvOnPollCreate(); });
    GameEntryBind(GE_SRV_RACE_CONTROL, [](int a, int) { return SrvOnRaceControlRequest(a); });
    GameEntryBind(GE_DED_INIT, [](int, int) { return DedStart(); });
    GameEntryBind(GE_DED_FRAME, [](int a, int) { return DedTick(a); });
    GameEntryBind(GE_DED_CONSOLE, [](int, int) { return DedCommand(); });
    GameEntryBind(GE_DED_SHUTDOWN, [](int, int) { return DedShutdown(); });
}
