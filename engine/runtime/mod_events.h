// The engine's callbacks into the game module that carry more than two ints:
// dialog messages and the UI query of the GUI, the events of the network
// server and client, and the rings of received chat and data messages. Each
// parks its data in a mailbox for the one GameEntry call that the game module
// reads it back in, through the EngineCall services declared here.
#pragma once

#include <cstdint>

#include "interface/game_entry.h"

// ---- Dialogs and the UI query ---------------------------------------------

// The GUI's callback for every message of a dialog the game module opened:
// parks (dialog, message, parameter, text or null) for GE_UI_EVENT with
// a = 0 and returns the game module's result (1 = handled).
int ModSendDialogEvent(int dialog, int message, int parameter, const char* text);

// EC_MOD_GET_DIALOG_EVENT: the parked message; text (MOD_DIALOG_TEXT_SIZE
// bytes) is "" when none was parked and cut to fit. Zeros outside a
// GE_UI_EVENT. 0.
int ModGetDialogEvent(int* dialog, int* message, int* parameter, char* text);

// The GUI's query for the active UI actions: GE_UI_EVENT with a = 1, then
// the answer the game module stored, which stays until the next one (zeros
// before the first). Returns the game module's result.
int ModQueryUi(int* back, int* second, int* accept, int* alternate);

// EC_MOD_SET_UI_QUERY_RESULT: stores the game module's answer. 0.
int ModSetUiQueryResult(int back, int second, int accept, int alternate);

// ---- Network events -------------------------------------------------------

// The network server's callback: maps its event types (NetServerEvent) to
// GameEntry commands. NET_SRV_EV_FRAME is the server world's tick
// (WorldTickServer(a, b, c)) and returns the world's remainder in ms;
// unknown types return 1.
int ModOnServerEvent(int type, int a, int b, int c);

// The network client's callback: maps its event types (NetClientEvent) to
// GameEntry commands. For NET_CLI_EV_CHAT and NET_CLI_EV_DATA, record is the
// received record and a its size in bytes:
//   chat: int32 sender id (-1 the server), int32 flag, text ended by a zero;
//   data: int32 sender id, int32 value, int32 length, length bytes.
// The record is stored in its ring and the game module told its sequence; a
// record whose sender is below -1, whose payload exceeds the ring's
// field or the record, or that is too short for its ints, is refused with
// 1. NET_CLI_EV_FRAME is the client world's tick (WorldTickClient(a, b)),
// NET_CLI_EV_FRAME_REST its rest (WorldTickClientRest(a)), both returning the
// world's remainder; unknown types return 1.
int ModOnClientEvent(int type, int a, int b, const void* record);

// What a ring keeps of one received chat message.
struct ChatRingEntry {
    int32_t sequence; // 1 for the first message; 0 marks an entry never used
    int32_t sender;
    int32_t flag;
    char text[MOD_CHAT_TEXT_SIZE];
};

// What a ring keeps of one received data message.
struct DataRingEntry {
    int32_t sequence;
    int32_t sender;
    int32_t value;
    int32_t length;
    uint8_t data[MOD_DATA_SIZE];
};

// EC_MOD_GET_CHAT_MESSAGE: sender, flag and text (MOD_CHAT_TEXT_SIZE bytes)
// of the message with that sequence; 0, or 1 with the outputs untouched when
// the ring no longer (or never) held it.
int ModGetChatMessage(int sequence, int* sender, int* flag, char* text);

// EC_MOD_GET_DATA_MESSAGE: sender, value, length and payload (up to
// MOD_DATA_SIZE bytes) of the message with that sequence; 0, or 1 untouched.
int ModGetDataMessage(int sequence, int* sender, int* value, int* length, uint8_t* data);

// ---- Spare services -------------------------------------------------------

// EC_MOD_GET_ENGINE_STRING: an empty text and 0 into the outputs. 0.
int ModGetEngineString(char* text, int unused, int* value);
// EC_MOD_NOOP: nothing. 0.
int ModNoop(void* a, void* b);
