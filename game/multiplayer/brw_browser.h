// The server browser: the "multisetup" page with its world and LAN lists,
// the server information and error dialogs, and the "password" page. The
// pages never connect themselves: they fill the connect target, the pending
// server and the bike choice's filter, and move the screen stack on.
#pragma once

#include "game/shell/event_settings.h"
#include "interface/net_records.h"

// How much of a server's host data each reader looks at: the page and its
// dialogs the first 100 bytes, the list rows up to all 300.
constexpr int BRW_HOST_DATA_PAGE = 100;
constexpr int BRW_HOST_DATA_LIST = SERVER_LIST_HOST_DATA_SIZE;
constexpr int BRW_FILTER_SIZE = 100; // 99 characters and the zero
constexpr int BRW_PASSWORD_SIZE = 100;

// Filter bits of the lists.
constexpr int BRW_FILTER_EMPTY = 1;   // hide servers without players
constexpr int BRW_FILTER_MISSING = 2; // hide servers whose track or bikes are not installed

// The page's state; it outlives the page, so that going back shows the
// same tab, filters and sort.
struct BrwPage {
    int worldFlag;  // 1: master-server list; 0: LAN list
    int filterBits; // BRW_FILTER_*
    char filterText[BRW_FILTER_SIZE];
    int worldGuideSeen;
    // The guide shown instead while no master server is set.
    int localGuideSeen;
    int fetchPosition; // records of the engine's list looked at since the last reset
    int rowCount;      // rows kept
    int selectedRow;   // row id, -1 for none
    int sortColumn;    // 0 none, else column + 1
    int sortDirection; // 1 descending
    int chosenServer;  // position in the engine's list the dialogs show
    int trackInstalled;
    int browser, lan, world, info, info2, trackError, bikesError; // dialog handles
    int masterState;                                              // BrwMasterState of the world list's last request
    int masterAskedMs;                                            // the game's clock at that request
    int masterShown;    // the state the world list's line says, -1 for none yet
    int lanSearched;    // 1: the LAN list's last search started (it could end with none)
    int lanSilentShown; // 1: the LAN list's line says that no server answered
    int joinAction;     // BrwAction of the last row acted on: what a password typed again goes on with
};
extern BrwPage gBrwPage;

// What became of the world list's request to the master server, so that an
// empty list that was never fetched says why.
enum BrwMasterState {
    BRW_MASTER_IDLE = 0,    // not asked yet
    BRW_MASTER_NOT_SET = 1, // no master server in the settings: no list client
    BRW_MASTER_NO_PORT = 2, // a master is set, but the list client's port is held
    BRW_MASTER_LISTING = 3,
    BRW_MASTER_LISTED = 4, // the master answered (perhaps with no servers)
    BRW_MASTER_SILENT = 5, // the listing ran out without any answer
};
// Opens the master-server client when it is not open and asks it for a
// fresh list; notes what became of it. 0, or 1 when no list was asked for.
int BrwAskMaster();

// One server's description as the readers of the page take it from the host
// data; a byte past the limit reads -1, a text past it "".
struct BrwHostData {
    int dedicated;
    char trackId[40];
    char layoutId[40];
    char categoryList[100];
    char bikeList[100];
    int eventKind; // EventKind
    int practiceMinutes, qualifyMinutes, warmupMinutes;
    int lapFlags; // bit 1 sighting lap, bit 0 warm-up lap
    int raceLength;
    int lapsFlag; // 1: the race length counts laps; 0: a percentage
    int session;
    int realisticWeather, conditions;
    int forceCockpit, noAids, limitedTyreSets;
};
// Reads the first limit bytes of the server's host data. 0.
int BrwReadHostData(const ServerListEntry* server, int limit, BrwHostData* data);

// Copies the server at position of the master list (world 1) or the LAN
// list into *server: 0, or 1 with *server zeroed when the list holds no
// record there (it was refreshed meanwhile).
int BrwFetchServer(int world, int position, ServerListEntry* server);

// "Open" for no lists; else the category list's display form, " + " and the
// bike list's; or the bike list's alone. 0.
int BrwContentText(const BrwHostData* data, char* text, int size);

// A language text cut to size bytes.
void BrwLookup(const char* key, char* out, int size);

// The actions on a list row.
enum BrwAction {
    BRW_ACTION_JOIN = 0,
    BRW_ACTION_BIKE_CHOICE = 1,
    BRW_ACTION_SPECTATE = 2,
};
// Runs the action on row of list item, with the password typed into the
// password box: the track check, the connect target, then where the action
// leads. 0.
int BrwRunRowAction(int action, int list, int passwordBox, int row);
// Forgets the selection of the list after a stale fetch or a filter change,
// and starts its fill again from the first record.
void BrwResetList();

// Dialog handlers: (dialog, GuiMessage, argument, control name) -> 1 when
// handled.
int BrwBrowserProc(int dialog, int message, int arg, const char* text);
int BrwLanProc(int dialog, int message, int arg, const char* text);
int BrwServerInfoPanel(int dialog, int message, int arg, const char* text);
int BrwTrackErrorProc(int dialog, int message, int arg, const char* text);
int BrwBikesErrorProc(int dialog, int message, int arg, const char* text);
int BrwPasswordProc(int dialog, int message, int arg, const char* text);

// The "multisetup", "multi_world" and "password" screens.
int BrwOpenMultiSetup(int arg);
int BrwUpdateMultiSetup();
int BrwCloseMultiSetup();
int BrwOpenMultiWorld(int arg);
int BrwUpdateMultiWorld();
int BrwCloseMultiWorld();
int BrwOpenPassword(int mode);
// From the connection page of a join the server refused for its password:
// back to the page the join came from, then the password page again for the
// same server and action, its field empty. 0.
int BrwPasswordAgain();
int BrwUpdatePassword();
int BrwClosePassword();
// Binds the three screens into the shell's table.
void BrwBindBrowser();
