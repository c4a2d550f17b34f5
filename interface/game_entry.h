// GameEntry, the engine's single entry into the game module: a command and
// two ints. Data that does not fit into the two ints waits in an engine-side
// mailbox or ring for the duration of the command and is read back through
// EngineCall; the sizes of those fields are shared here.
#pragma once

// Text of a parked dialog message, its end mark included.
constexpr int MOD_DIALOG_TEXT_SIZE = 112;
// Text of a received chat message, its end mark included.
constexpr int MOD_CHAT_TEXT_SIZE = 100;
// Payload of a received data message.
constexpr int MOD_DATA_SIZE = 1100;

// X(value, NAME, result, handler): the command GE_NAME and the game-side
// handler that binds to it. result says what GameEntry returns: HANDLER the
// handler's result (0 while none is bound), ZERO 0 after the handler, ONE 1
// without calling anything.
// clang-format off
#define GAME_ENTRY_COMMANDS(X) \
    X( 0, CLIENT_INIT,              HANDLER, GamInit) \
    X( 1, CLIENT_FRAME,             HANDLER, GamFrame) \
    X( 2, CLIENT_SHUTDOWN,          HANDLER, GamExit) \
    X( 3, UI_EVENT,                 HANDLER, GamUiEvent) \
    X( 4, VEHICLE_TICK,             HANDLER, GamTelemetrySnapshot) \
    X( 5, SRV_EVENT_START,          ZERO,    SrvStartEvent) \
    X( 6, SRV_ENTRIES_TICK,         ZERO,    SrvUpdateEntries) \
    X( 7, SRV_FRAME,                ZERO,    SrvUpdateFrame) \
    X( 8, SRV_CLIENT_CONNECT,       HANDLER, SrvOnClientConnect) \
    X( 9, SRV_CLIENT_BIKES,         HANDLER, SrvOnClientBikeList) \
    X(10, SRV_CLIENT_DISCONNECT,    ZERO,    SrvOnClientDisconnect) \
    X(11, SRV_CLIENT_SYNC,          ZERO,    SrvSendRaceDataToClient) \
    X(12, SRV_SPECTATOR_JOIN,       HANDLER, SrvOnSpectatorJoin) \
    X(13, SRV_SEND_TYRE_SETS,       ZERO,    SrvSendTyreSets) \
    X(14, SRV_SAVE_TESTING,         ZERO,    SrvSaveTestingDay) \
    X(15, SRV_CLIENT_REQUEST,       HANDLER, SrvOnPollCreate) \
    X(16, SRV_RACE_CONTROL,         ZERO,    SrvOnRaceControlRequest) \
    X(17, SRV_SEND_ENTRY,           ZERO,    SrvOnEntityData) \
    X(18, SRV_FORWARD_REQUEST,      ZERO,    SrvOnWorldDataTile) \
    X(19, SRV_STORE_TYRE_SET,       ZERO,    SrvStoreTyreSet) \
    X(20, SRV_DUMP_STATUS,          ZERO,    SrvDumpStatus) \
    X(21, SRV_EVENT_17,             ONE,     none) \
    X(22, SRV_EVENT_18,             ONE,     none) \
    X(23, CLI_RIDER_AIDS,           ZERO,    CliApplyRiderAids) /* the rider's controls as well as his aids */ \
    X(24, CLI_FRAME,                ZERO,    CliUpdateFrame) \
    X(25, CLI_SYNC_DONE,            ZERO,    CliOnSyncDone) \
    X(26, CLI_RIDER_CONNECTED,      ZERO,    CliOnRiderConnected) \
    X(27, CLI_CLIENT_MESSAGE,       ZERO,    CliOnClientInfo) \
    X(28, CLI_CHAT,                 ZERO,    CliOnChat) \
    X(29, CLI_SHARED_DATA,          ZERO,    CliOnSharedSetup) \
    X(30, CLI_POLL,                 ZERO,    CliOnPoll) \
    X(31, CLI_POLL_REFUSED,         ZERO,    CliShowPollRefused) \
    X(32, CLI_DISCONNECTED,         ZERO,    CliOnDisconnected) \
    X(33, CLI_SETUP_LOCAL_ENTRY,    ZERO,    CliSetupLocalEntry) /* only when a = 0 */ \
    X(34, CLI_LOCAL_NOT_READY,      ZERO,    CliOnLocalEntryRemoved) \
    X(35, CLI_RIDER_JOINED,         ZERO,    CliOnRiderJoined) \
    X(36, CLI_MAX_PING_WARNING,     ZERO,    CliOnMaxPingWarning) \
    X(37, CLI_EJECTED,              ZERO,    CliOnEjected) \
    X(38, CLI_BACK_TO_BIKE_CHOICE,  ZERO,    CliReturnToBikeChoice) \
    X(39, CLI_ENTRY_DATA,           ZERO,    CliOnEntityDataMsg) \
    X(40, CLI_ENTRY_REQUEST,        ZERO,    CliOnWorldDataMsg) \
    X(41, CLI_EVENT_16,             ONE,     none) \
    X(42, CLI_RACE_DATA,            ZERO,    CliDispatchRaceData) \
    X(43, CLI_LEAVE_WORLD,          ZERO,    CliLeaveWorld) \
    X(44, DED_INIT,                 HANDLER, DedStart) \
    X(45, DED_FRAME,                HANDLER, DedTick) \
    X(46, DED_CONSOLE,              HANDLER, DedCommand) \
    X(47, DED_SHUTDOWN,             HANDLER, DedShutdown)
// clang-format on

#define GE_ENUMERATOR(value, NAME, result, handler) GE_##NAME = value,
enum GameEntryCommand { GAME_ENTRY_COMMANDS(GE_ENUMERATOR) };
#undef GE_ENUMERATOR

constexpr int GAME_ENTRY_COMMAND_COUNT = 48;

// GE_UI_EVENT's a: a dialog message waits in the mailbox, or the GUI asks
// which actions the input holds.
enum UiEventKind {
    UI_EVENT_DIALOG = 0,
    UI_EVENT_QUERY = 1,
};

// The command's handler with (a, b) as the table says; 1 for a command
// outside 0..47.
int GameEntry(int command, int a, int b);

// A game-module handler of one command, given the command's two ints.
typedef int (*GameEntryHandler)(int a, int b);

// Binds handler to command; null unbinds. The game module's parts bind their
// handlers at program start, before the engine's first command, so that this
// library, which the engine links, needs none of them. 0, or 1 for a command
// outside 0..47 or one that is answered without a handler.
int GameEntryBind(int command, GameEntryHandler handler);
