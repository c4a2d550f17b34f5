// Dialog and UI-query mailboxes, the network event adapters and the rings of
// received chat and data messages.
#include "engine/runtime/mod_events.h"

#include <cstring>

#include "engine/runtime/mod_load.h"
#include "engine/runtime/world_tick.h"
#include "engine/core/str.h"
#include "engine/net/net_client.h"
#include "engine/net/net_server.h"

// A message can be fetched until ten newer ones of its kind have been stored; the eleventh
// overwrites the first.
constexpr int MOD_RING_SIZE = 10;

// Static storage starts zeroed, which the rings rely on: unused entries carry sequence 0, and the
// counters are raised before use, so the first message of each kind gets 1.
static struct {
    // Dialog mailbox: filled only for the GE_UI_EVENT it announces.
    int dialog;
    int message;
    int parameter;
    // Borrowed from the caller of ModSendDialogEvent, not copied, so the string must stay alive
    // until that call returns.
    const char* text;
    int uiAnswer[4]; // kept until the next answer
    ChatRingEntry chat[MOD_RING_SIZE];
    DataRingEntry data[MOD_RING_SIZE];
    int chatCount; // sequence of the last chat message stored
    int dataCount;
} sEv;

int ModSendDialogEvent(int dialog, int message, int parameter, const char* text)
{
    // All four values must be in place before ModCallGame, because the module reads them back
    // through ModGetDialogEvent while that call is still running.
    sEv.dialog = dialog;
    sEv.message = message;
    sEv.parameter = parameter;
    sEv.text = text;
    const int result = ModCallGame(GE_UI_EVENT, UI_EVENT_DIALOG, 0);
    sEv.dialog = sEv.message = sEv.parameter = 0;
    // Dropping the pointer keeps a later ModGetDialogEvent from reading a string whose owner may
    // have freed it.
    sEv.text = nullptr;
    return result;
}

int ModGetDialogEvent(int* dialog, int* message, int* parameter, char* text)
{
    *dialog = sEv.dialog;
    *message = sEv.message;
    *parameter = sEv.parameter;
    StrCopy(text, MOD_DIALOG_TEXT_SIZE, sEv.text ? sEv.text : "");
    return 0;
}

int ModQueryUi(int* back, int* second, int* accept, int* alternate)
{
    // The module answers by calling ModSetUiQueryResult during this call, so the answer is copied
    // out afterwards. If it stores nothing, or no module is bound, the outputs receive the
    // previous answer.
    const int result = ModCallGame(GE_UI_EVENT, UI_EVENT_QUERY, 0);
    *back = sEv.uiAnswer[0];
    *second = sEv.uiAnswer[1];
    *accept = sEv.uiAnswer[2];
    *alternate = sEv.uiAnswer[3];
    return result;
}

int ModSetUiQueryResult(int back, int second, int accept, int alternate)
{
    sEv.uiAnswer[0] = back;
    sEv.uiAnswer[1] = second;
    sEv.uiAnswer[2] = accept;
    sEv.uiAnswer[3] = alternate;
    return 0;
}

int ModOnServerEvent(int type, int a, int b, int c)
{
    // Most cases only rename the event and forward a and b, passing 0 for an argument the command
    // does not use. The third value, c, is used only by the two frame events. A forwarded case
    // yields 1 when no module is bound, the same value as an unknown type.
    switch (type) {
    case NET_SRV_EV_START:
        return ModCallGame(GE_SRV_EVENT_START, a, b);
    case NET_SRV_EV_CONNECT:
        return ModCallGame(GE_SRV_CLIENT_CONNECT, a, b);
    case NET_SRV_EV_SYNC:
        return ModCallGame(GE_SRV_CLIENT_SYNC, a, 0);
    case NET_SRV_EV_CHANGE_REQUEST:
        return ModCallGame(GE_SRV_SPECTATOR_JOIN, a, 0);
    case NET_SRV_EV_CHANGED:
        return ModCallGame(GE_SRV_SEND_TYRE_SETS, a, 0);
    case NET_SRV_EV_ENTERING:
        return ModCallGame(GE_SRV_CLIENT_BIKES, a, 0);
    case NET_SRV_EV_DROP:
        return ModCallGame(GE_SRV_CLIENT_DISCONNECT, a, b);
    case NET_SRV_EV_STOP:
        return ModCallGame(GE_SRV_SAVE_TESTING, a, 0);
    case NET_SRV_EV_POLL:
        return ModCallGame(GE_SRV_CLIENT_REQUEST, 0, 0);
    case NET_SRV_EV_ADMIN:
        return ModCallGame(GE_SRV_RACE_CONTROL, a, 0);
    case NET_SRV_EV_STEP:
        return ModCallGame(GE_SRV_ENTRIES_TICK, a, 0);
    case NET_SRV_EV_FRAME:
        // a is the tick less the remainder carried from the last one, b the
        // tick, c the server clock.
        return WorldTickServer(a, b, c);
    case NET_SRV_EV_ENTITY_DATA:
        return ModCallGame(GE_SRV_SEND_ENTRY, a, 0);
    case NET_SRV_EV_CLIENT_TILE:
        return ModCallGame(GE_SRV_FORWARD_REQUEST, a, b);
    case NET_SRV_EV_DATA:
        return ModCallGame(GE_SRV_STORE_TYRE_SET, a, 0);
    case NET_SRV_EV_STATUS:
        return ModCallGame(GE_SRV_DUMP_STATUS, 0, 0);
    case NET_SRV_EV_HUB_TILE:
        // The module's result is dropped here and for the hub message below; the network layer
        // gets 1 whatever the module returns.
        ModCallGame(GE_SRV_EVENT_17, a, b);
        return 1;
    case NET_SRV_EV_HUB_MESSAGE:
        ModCallGame(GE_SRV_EVENT_18, 0, 0);
        return 1;
    case NET_SRV_EV_HUB_FRAME:
        // Passes b and c rather than a and b, and reports 0 whatever the module returns.
        ModCallGame(GE_SRV_FRAME, b, c);
        return 0;
    default:
        return 1;
    }
}

// Copies the bytes instead of casting the pointer, since a field inside a received record need not
// be aligned for an int. The value is taken in the machine's own byte order.
static int32_t ReadInt32(const uint8_t* bytes)
{
    int32_t value;
    memcpy(&value, bytes, sizeof(value));
    return value;
}

// Client ids start at 11 and grow for as long as a server runs; -1 is the
// server itself.
static bool SenderFits(int32_t sender)
{
    return sender >= -1;
}

static int StoreChat(const uint8_t* record, int size)
{
    // Eight bytes cover the sender and the flag. A record of exactly 8 is accepted and gives an
    // empty text, and the check keeps size - 8 below from going negative.
    if (!record || size < 8)
        return 1;
    const int32_t sender = ReadInt32(record);
    if (!SenderFits(sender))
        return 1;
    // The counter rises only after the checks, so a refused record uses up no sequence and
    // overwrites no entry. The slot is the sequence modulo 10: message 9 goes to slot 9, message
    // 10 to slot 0 and message 11 to slot 1, replacing message 1.
    const int sequence = ++sEv.chatCount;
    ChatRingEntry& entry = sEv.chat[sequence % MOD_RING_SIZE];
    entry.sequence = sequence;
    entry.sender = sender;
    entry.flag = ReadInt32(record + 4);
    // A text longer than the entry is cut; one not ended within the record
    // ends with it.
    const char* text = reinterpret_cast<const char*>(record + 8);
    // The search for the end stops at the record's last byte: a record of 12 bytes yields at most
    // 4 characters, even without a closing zero.
    const size_t length = strnlen(text, static_cast<size_t>(size - 8));
    const size_t kept = length < MOD_CHAT_TEXT_SIZE - 1 ? length : MOD_CHAT_TEXT_SIZE - 1;
    memcpy(entry.text, text, kept);
    entry.text[kept] = 0;
    // The entry is complete before the module hears of it, so the module can fetch it with this
    // sequence during the call.
    return ModCallGame(GE_CLI_CHAT, sequence, 0);
}

static int StoreData(const uint8_t* record, int size)
{
    // Twelve bytes cover the sender, the value and the length; the payload starts right behind
    // them.
    if (!record || size < 12)
        return 1;
    const int32_t sender = ReadInt32(record);
    const int32_t length = ReadInt32(record + 8);
    // A payload cut short would be a different setup: refuse it whole.
    if (!SenderFits(sender) || length < 0 || length > MOD_DATA_SIZE || length > size - 12)
        return 1;
    // Data messages are numbered apart from chat, so the same sequence can exist in both rings.
    const int sequence = ++sEv.dataCount;
    DataRingEntry& entry = sEv.data[sequence % MOD_RING_SIZE];
    entry.sequence = sequence;
    entry.sender = sender;
    entry.value = ReadInt32(record + 4);
    entry.length = length;
    // The length has passed both limits by now: with a size of 20 a length of 8 fits and 9 was
    // refused. Only these bytes are written, so the rest of the field may still hold an older
    // payload and readers must go by the length.
    memcpy(entry.data, record + 12, static_cast<size_t>(length));
    return ModCallGame(GE_CLI_SHARED_DATA, sequence, 0);
}

int ModOnClientEvent(int type, int a, int b, const void* record)
{
    // The meaning of a depends on the event: for chat and data it is the record's size in bytes,
    // elsewhere a value to forward. The record pointer is used by those two events alone.
    switch (type) {
    case NET_CLI_EV_FINISH:
        return ModCallGame(GE_CLI_SYNC_DONE, 0, 0);
    case NET_CLI_EV_LISTED:
        return ModCallGame(GE_CLI_RIDER_CONNECTED, a, b);
    case NET_CLI_EV_ENTERED:
        return ModCallGame(GE_CLI_CLIENT_MESSAGE, a, b);
    case NET_CLI_EV_DISCONNECT_INFO:
        return ModCallGame(GE_CLI_DISCONNECTED, a, b);
    case NET_CLI_EV_CHANGE_ANSWER:
        return ModCallGame(GE_CLI_SETUP_LOCAL_ENTRY, a, 0);
    case NET_CLI_EV_CHANGE_COMPLETE:
        return ModCallGame(GE_CLI_LOCAL_NOT_READY, 0, 0);
    case NET_CLI_EV_CHANGE_INFO:
        return ModCallGame(GE_CLI_RIDER_JOINED, a, 0);
    case NET_CLI_EV_MAXPING_WARNING:
        return ModCallGame(GE_CLI_MAX_PING_WARNING, 0, 0);
    case NET_CLI_EV_EJECTED:
        return ModCallGame(GE_CLI_EJECTED, 0, 0);
    case NET_CLI_EV_CHAT:
        return StoreChat(static_cast<const uint8_t*>(record), a);
    case NET_CLI_EV_DATA:
        return StoreData(static_cast<const uint8_t*>(record), a);
    case NET_CLI_EV_POLL:
        return ModCallGame(GE_CLI_POLL, a, b);
    case NET_CLI_EV_POLL_ANSWER:
        return ModCallGame(GE_CLI_POLL_REFUSED, a, b);
    case NET_CLI_EV_WORLD_CHANGED:
        return ModCallGame(GE_CLI_BACK_TO_BIKE_CHOICE, 0, 0);
    case NET_CLI_EV_ENTITY_DATA:
        return ModCallGame(GE_CLI_ENTRY_DATA, a, 0);
    case NET_CLI_EV_WORLD_TILE:
        return ModCallGame(GE_CLI_ENTRY_REQUEST, a, b);
    case NET_CLI_EV_CHECK_REQUEST:
        // Answers 1 whatever the module returns.
        ModCallGame(GE_CLI_EVENT_16, 0, 0);
        return 1;
    case NET_CLI_EV_GAME_MESSAGE:
        return ModCallGame(GE_CLI_RACE_DATA, 0, 0);
    case NET_CLI_EV_LEAVE_WORLD:
        return ModCallGame(GE_CLI_LEAVE_WORLD, 0, 0);
    case NET_CLI_EV_RIDER_AIDS:
        // The rider's controls, besides his aids, go into his bike here.
        return ModCallGame(GE_CLI_RIDER_AIDS, a, 0);
    case NET_CLI_EV_FRAME:
        // a is the tick less the carried remainder, b the client clock.
        return WorldTickClient(a, b);
    case NET_CLI_EV_FRAME_REST:
        return WorldTickClientRest(a);
    default:
        return 1;
    }
}

int ModGetChatMessage(int sequence, int* sender, int* flag, char* text)
{
    // Sequences start at 1: an entry never used holds 0 and matches nothing.
    if (sequence <= 0)
        return 1;
    // Compares the stored sequence instead of trusting the slot, so an overwritten message is
    // reported as gone rather than confused with its successor. After 12 messages the ring holds 3
    // to 12, and asking for 2 returns 1.
    for (const ChatRingEntry& entry : sEv.chat) {
        if (entry.sequence == sequence) {
            *sender = entry.sender;
            *flag = entry.flag;
            StrCopy(text, MOD_CHAT_TEXT_SIZE, entry.text);
            return 0;
        }
    }
    return 1;
}

int ModGetDataMessage(int sequence, int* sender, int* value, int* length, uint8_t* data)
{
    // Without this test a request for 0 would match an unused entry and succeed with empty data.
    if (sequence <= 0)
        return 1;
    for (const DataRingEntry& entry : sEv.data) {
        if (entry.sequence == sequence) {
            *sender = entry.sender;
            *value = entry.value;
            *length = entry.length;
            // Copies just the payload's own length and leaves the rest of the caller's buffer as
            // it was.
            memcpy(data, entry.data, static_cast<size_t>(entry.length));
            return 0;
        }
    }
    return 1;
}

int ModGetEngineString(char* text, int, int* value)
{
    // Writes a single zero byte, so the caller's buffer needs room for at least one character.
    text[0] = 0;
    *value = 0;
    return 0;
}

int ModNoop(void*, void*)
{
    return 0;
}
