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
// handler it reaches. result says what GameEntry returns: HANDLER the
// handler's result (0 while no handler is built), ZERO 0 after the handler,
// ONE 1 without calling anything. handler is NO_HANDLER until the game
// module's subsystem that owns it is built; the comment names it.
// clang-format off
#define GAME_ENTRY_COMMANDS(X) \
    X( 0, CLIENT_INIT,              HANDLER, GamInit)                  \
    X( 1, CLIENT_FRAME,             HANDLER, NO_HANDLER) /* GamFrame */ \
    X( 2, CLIENT_SHUTDOWN,          HANDLER, NO_HANDLER) /* GamExit */ \
    X( 3, UI_EVENT,                 HANDLER, NO_HANDLER) /* GamUiEvent */ \
    X( 4, VEHICLE_TICK,             HANDLER, NO_HANDLER) /* GamTelemetrySnapshot */ \
    X( 5, SRV_EVENT_START,          ZERO,    NO_HANDLER) /* SrvStartEvent */ \
    X( 6, SRV_ENTRIES_TICK,         ZERO,    NO_HANDLER) /* SrvUpdateEntries */ \
    X( 7, SRV_FRAME,                ZERO,    NO_HANDLER) /* SrvUpdateFrame */ \
    X( 8, SRV_CLIENT_CONNECT,       HANDLER, NO_HANDLER) /* SrvOnClientConnect */ \
    X( 9, SRV_CLIENT_BIKES,         HANDLER, NO_HANDLER) /* SrvOnClientBikeList */ \
    X(10, SRV_CLIENT_DISCONNECT,    ZERO,    NO_HANDLER) /* SrvOnClientDisconnect */ \
    X(11, SRV_CLIENT_SYNC,          ZERO,    NO_HANDLER) /* SrvSendRaceDataToClient */ \
    X(12, SRV_SPECTATOR_JOIN,       HANDLER, NO_HANDLER) /* SrvOnSpectatorJoin */ \
    X(13, SRV_SEND_TYRE_SETS,       ZERO,    NO_HANDLER) /* SrvSendTyreSets */ \
    X(14, SRV_SAVE_TESTING,         ZERO,    NO_HANDLER) /* SrvSaveTestingDay */ \
    X(15, SRV_CLIENT_REQUEST,       HANDLER, NO_HANDLER) /* SrvOnPollCreate */ \
    X(16, SRV_RACE_CONTROL,         ZERO,    NO_HANDLER) /* SrvOnRaceControlRequest */ \
    X(17, SRV_SEND_ENTRY,           ZERO,    NO_HANDLER) /* SrvOnEntityData */ \
    X(18, SRV_FORWARD_REQUEST,      ZERO,    NO_HANDLER) /* SrvOnWorldDataTile */ \
    X(19, SRV_STORE_TYRE_SET,       ZERO,    NO_HANDLER) /* SrvStoreTyreSet */ \
    X(20, SRV_DUMP_STATUS,          ZERO,    NO_HANDLER) /* SrvDumpStatus */ \
    X(21, SRV_EVENT_17,             ONE,     NO_HANDLER) \
    X(22, SRV_EVENT_18,             ONE,     NO_HANDLER) \
    X(23, CLI_RIDER_AIDS,           ZERO,    NO_HANDLER) /* CliApplyRiderAids */ \
    X(24, CLI_FRAME,                ZERO,    NO_HANDLER) /* CliUpdateFrame */ \
    X(25, CLI_SYNC_DONE,            ZERO,    NO_HANDLER) /* CliOnSyncDone */ \
    X(26, CLI_RIDER_CONNECTED,      ZERO,    NO_HANDLER) /* CliOnRiderConnected */ \
    X(27, CLI_CLIENT_MESSAGE,       ZERO,    NO_HANDLER) /* CliOnClientInfo */ \
    X(28, CLI_CHAT,                 ZERO,    NO_HANDLER) /* CliOnChat */ \
    X(29, CLI_SHARED_DATA,          ZERO,    NO_HANDLER) /* CliOnSharedSetup */ \
    X(30, CLI_POLL,                 ZERO,    NO_HANDLER) /* CliOnPoll */ \
    X(31, CLI_POLL_REFUSED,         ZERO,    NO_HANDLER) /* CliShowPollRefused */ \
    X(32, CLI_DISCONNECTED,         ZERO,    NO_HANDLER) /* CliOnDisconnected */ \
    X(33, CLI_SETUP_LOCAL_ENTRY,    ZERO,    NO_HANDLER) /* CliSetupLocalEntry, only when a = 0 */ \
    X(34, CLI_LOCAL_NOT_READY,      ZERO,    NO_HANDLER) /* CliOnLocalEntryRemoved */ \
    X(35, CLI_RIDER_JOINED,         ZERO,    NO_HANDLER) /* CliOnRiderJoined */ \
    X(36, CLI_MAX_PING_WARNING,     ZERO,    NO_HANDLER) /* CliOnMaxPingWarning */ \
    X(37, CLI_EJECTED,              ZERO,    NO_HANDLER) /* CliOnEjected */ \
    X(38, CLI_BACK_TO_BIKE_CHOICE,  ZERO,    NO_HANDLER) /* CliReturnToBikeChoice */ \
    X(39, CLI_ENTRY_DATA,           ZERO,    NO_HANDLER) /* CliOnEntityDataMsg */ \
    X(40, CLI_ENTRY_REQUEST,        ZERO,    NO_HANDLER) /* CliOnWorldDataMsg */ \
    X(41, CLI_EVENT_16,             ONE,     NO_HANDLER) \
    X(42, CLI_RACE_DATA,            ZERO,    NO_HANDLER) /* CliDispatchRaceData */ \
    X(43, CLI_LEAVE_WORLD,          ZERO,    NO_HANDLER) /* CliLeaveWorld */ \
    X(44, DED_INIT,                 HANDLER, NO_HANDLER) /* DedStart */ \
    X(45, DED_FRAME,                HANDLER, NO_HANDLER) /* DedTick */ \
    X(46, DED_CONSOLE,              HANDLER, NO_HANDLER) /* DedCommand */ \
    X(47, DED_SHUTDOWN,             HANDLER, NO_HANDLER) /* DedShutdown */
// clang-format on

#define GE_ENUMERATOR(value, NAME, result, handler) GE_##NAME = value,
enum GameEntryCommand { GAME_ENTRY_COMMANDS(GE_ENUMERATOR) };
#undef GE_ENUMERATOR

constexpr int GAME_ENTRY_COMMAND_COUNT = 48;

// The command's handler with (a, b) as the table says; 1 for a command
// outside 0..47.
int GameEntry(int command, int a, int b);
