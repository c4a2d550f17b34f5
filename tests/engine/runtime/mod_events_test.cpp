// The engine's callbacks into the game module: dialog and UI-query
// mailboxes, the vehicle tick, the network event adapters and the rings of
// received chat and data messages, seen from a game module of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/engine_call_cases.h"
#include "engine/runtime/mod_adapters.h"
#include "engine/runtime/mod_events.h"
#include "engine/runtime/mod_load.h"
#include "engine/physics/phys_world.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"

namespace {

// One received GameEntry call. The defaulted comparison lets whole lists be checked at once, so a
// missing, extra or reordered command fails a test.
struct Command {
    int command, a, b;
    bool operator==(const Command&) const = default;
};

std::vector<Command> gCommands;
// While this is empty TestGameEntry answers 7, a value the tests expect only where an adapter
// hands the module's own answer back. Handlers capture locals of their test by reference, so SetUp
// drops the previous one.
std::function<int(int, int, int)> gOnCommand; // the game module's answer

// Records the call before running the handler, so commands that a handler causes itself are listed
// after the one it is answering.
int TestGameEntry(int command, int a, int b)
{
    gCommands.push_back({command, a, b});
    return gOnCommand ? gOnCommand(command, a, b) : 7;
}

// The initialisers are positional and must keep the order of GameModuleExports. Only the last
// slot, the command entry, belongs to this test.
const GameModuleExports kTestModule = {
    ModGetInterfaceVersion, ModGetWindowTitle, ModGetIconFile,      ModGetModId,      ModGetDataVersion,
    ModGetFolderTitle,      ModSetEngineCall,  ModGetVersionString, ModGetServerName, TestGameEntry,
};

// Links the test's module and loads it before each test. The linked module and the stored engine
// call outlive a test, so both are taken back afterwards.
class ModEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCommands.clear();
        gOnCommand = nullptr;
        ModSetLinkedModule(&kTestModule);
        char text[MOD_TEXT_SIZE][4];
        int version = 0;
        ASSERT_EQ(ModLoad("", text[0], &version, text[1], text[2], text[3]), 0);
    }
    void TearDown() override
    {
        ModSetLinkedModule(nullptr);
        ModStoreEngineCall(nullptr);
    }
};

// The starting values differ from what the tests expect to read, so a field the read leaves alone
// shows up in a comparison.
struct DialogEvent {
    int dialog = -1, message = -1, parameter = -1;
    std::string text = "<unread>";
};

DialogEvent ReadDialogEvent()
{
    DialogEvent e;
    char text[MOD_DIALOG_TEXT_SIZE];
    // Filled without any terminating zero, so the string assignment below depends on the read
    // writing its own, even for an empty text.
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(EngModGetDialogEvent(&e.dialog, &e.message, &e.parameter, text), 0);
    e.text = text;
    return e;
}

TEST_F(ModEventsTest, DialogMessageParkedForItsCommand)
{
    std::vector<DialogEvent> read;
    gOnCommand = [&](int command, int a, int) {
        // The first argument tells the two uses of GE_UI_EVENT apart: 0 announces a dialog
        // message, 1 asks a UI query. The mailbox has to be read here, while the command is still
        // running.
        if (command == GE_UI_EVENT && a == 0)
            read.push_back(ReadDialogEvent());
        return 1;
    };
    EXPECT_EQ(ModSendDialogEvent(5, 9, 2, "ID_BACK"), 1);
    EXPECT_EQ(ModSendDialogEvent(5, 1, 0, nullptr), 1);
    // 150 characters are more than the mailbox holds. The first MOD_DIALOG_TEXT_SIZE - 1 are kept
    // and the last place goes to the terminating zero.
    const std::string longName(150, 'n');
    ModSendDialogEvent(5, 9, 0, longName.c_str());
    // The commands carry no event values: dialog, message, parameter and text reach the module
    // through the mailbox alone.
    EXPECT_EQ(gCommands, (std::vector<Command>{{GE_UI_EVENT, 0, 0}, {GE_UI_EVENT, 0, 0}, {GE_UI_EVENT, 0, 0}}));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].dialog, 5);
    EXPECT_EQ(read[0].message, 9);
    EXPECT_EQ(read[0].parameter, 2);
    EXPECT_EQ(read[0].text, "ID_BACK");
    EXPECT_EQ(read[1].text, "");
    EXPECT_EQ(read[2].text, std::string(MOD_DIALOG_TEXT_SIZE - 1, 'n'));
    // Outside its command the mailbox is empty.
    const DialogEvent after = ReadDialogEvent();
    EXPECT_EQ(after.dialog, 0);
    EXPECT_EQ(after.message, 0);
    EXPECT_EQ(after.parameter, 0);
    EXPECT_EQ(after.text, "");
}

// A dialog service that posts the opening message while it opens.
int OpeningGuiDialogOpen(int* handle, const char* name, int (*report)(int, int, int, const char*))
{
    *handle = strcmp(name, "idd_options") == 0 ? 4 : 0;
    // The handle is stored before the report, and a name other than idd_options yields handle 0
    // and no message.
    if (*handle)
        report(*handle, 1, 0, nullptr);
    return 0;
}

// Replaces a single opcode and forwards the others to EngineCallV. The types listed for EcRunCase
// must match the arguments the caller passes, since a va_list carries no types. Once the list has
// been handed on, only va_end may touch it, so the result waits in a local.
int EngineWithDialogs(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    const int result = opcode == EC_GUI_DIALOG_OPEN
                           ? EcRunCase<EcGuiDialogOpen<OpeningGuiDialogOpen>, int*, const char*>(&args)
                           : EngineCallV(opcode, args);
    va_end(args);
    return result;
}

// The handler is entered twice, one run inside the other. Dialog 3's click opens idd_options, the
// service reports (4, 1, 0, null) at once, and that arrives as a second GE_UI_EVENT before
// EngGuiDialogOpen returns. The inner run reads dialog 4, skips the branch for dialog 3 and so
// ends the nesting.
TEST_F(ModEventsTest, DialogOpenedInsideACommandReportsBeforeTheCallReturns)
{
    ModStoreEngineCall(EngineWithDialogs);
    std::vector<DialogEvent> read;
    int opened = 0;
    gOnCommand = [&](int command, int a, int) {
        if (command != GE_UI_EVENT || a != 0)
            return 0;
        read.push_back(ReadDialogEvent());
        // A click on dialog 3 opens another dialog from its handler.
        if (read.back().dialog == 3) {
            EXPECT_EQ(EngGuiDialogOpen(&opened, "idd_options"), 0);
            EXPECT_EQ(read.size(), 2u); // the opening message arrived already
        }
        return 1;
    };
    ModSendDialogEvent(3, 9, 0, "ID_OPTIONS");
    EXPECT_EQ(opened, 4);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].text, "ID_OPTIONS");
    EXPECT_EQ(read[1].dialog, 4);
    EXPECT_EQ(read[1].message, 1);
    EXPECT_EQ(read[1].text, "");
}

TEST_F(ModEventsTest, UiQueryAnswerStaysUntilTheNext)
{
    ModStoreEngineCall(EngineCall);
    // The nines make it visible that a query writes all four outputs, even when the module sets no
    // answer and zeros come back.
    int v[4] = {9, 9, 9, 9};
    gOnCommand = [](int, int, int) { return 3; };
    EXPECT_EQ(ModQueryUi(&v[0], &v[1], &v[2], &v[3]), 3);
    EXPECT_EQ(gCommands, (std::vector<Command>{{GE_UI_EVENT, 1, 0}}));
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{0, 0, 0, 0}));

    // The module answers by storing four values during the command. The 0 returned by
    // EngModSetUiQueryResult becomes the command's answer and so the result of ModQueryUi.
    gOnCommand = [](int, int, int) { return EngModSetUiQueryResult(1, 1, 0, 1); };
    EXPECT_EQ(ModQueryUi(&v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{1, 1, 0, 1}));
    // With no handler nothing stores a new answer, so this query gives 1, 1, 0, 1 again: a query
    // does not clear the stored values first.
    gOnCommand = nullptr;
    ModQueryUi(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{1, 1, 0, 1}));
}

TEST_F(ModEventsTest, VehicleTickReadInsideItsCommandOnly)
{
    ModStoreEngineCall(EngineCall);
    int inside[4] = {};
    gOnCommand = [&](int command, int, int) {
        EXPECT_EQ(command, GE_VEHICLE_TICK);
        // Adding 5 checks two things in one number: the read must return 0 and the module's answer
        // must come back from ModSendVehicleTick, or the sum is not 5.
        return EngModGetVehicleTick(&inside[0], &inside[1], &inside[2], &inside[3]) + 5;
    };
    EXPECT_EQ(ModSendVehicleTick(1, 0, 42, 1234), 5);
    EXPECT_EQ(std::vector<int>(inside, inside + 4), (std::vector<int>{1, 0, 42, 1234}));
    // After the command the read still writes its outputs, turning the nines into zeros instead of
    // leaving them or repeating the last tick.
    int outside[4] = {9, 9, 9, 9};
    EngModGetVehicleTick(&outside[0], &outside[1], &outside[2], &outside[3]);
    EXPECT_EQ(std::vector<int>(outside, outside + 4), (std::vector<int>{0, 0, 0, 0}));
}

// ExpectEvents takes a negative command to mean that the list must stay empty. The event's result
// is compared all the same.
constexpr Command NONE = {-1, 0, 0};

struct EventCase {
    int type;
    Command command; // what the game module receives, NONE for nothing
    int result;
};

// Sends each case's event with the values (11, 22, 33) through send.
template <size_t N, class Send> void ExpectEvents(const EventCase (&cases)[N], Send send)
{
    // The list is cleared for each case, so a stray command cannot be blamed on the next one. The
    // type is added to the messages because the cases share the same two checks.
    for (const EventCase& c : cases) {
        gCommands.clear();
        EXPECT_EQ(send(c.type), c.result) << c.type;
        EXPECT_EQ(gCommands, c.command.command < 0 ? std::vector<Command>{} : std::vector<Command>{c.command})
            << c.type;
    }
}

TEST_F(ModEventsTest, ServerEventsBecomeCommands)
{
    // An argument the command does not use is expected as 0. Type 19 skips the first value: (11,
    // 22, 33) becomes GE_SRV_FRAME with 22 and 33, and its result is 0 although the module
    // answered 7. Types 17 and 18 reach the module too, yet return 1. Type 12 steps physics and is
    // tested with the network ticks.
    const EventCase cases[] = {
        {0, {GE_SRV_EVENT_START, 11, 22}, 7},
        {1, NONE, 1},
        {2, {GE_SRV_CLIENT_CONNECT, 11, 22}, 7},
        {3, {GE_SRV_CLIENT_SYNC, 11, 0}, 7},
        {4, {GE_SRV_SPECTATOR_JOIN, 11, 0}, 7},
        {5, {GE_SRV_SEND_TYRE_SETS, 11, 0}, 7},
        {6, {GE_SRV_CLIENT_BIKES, 11, 0}, 7},
        {7, {GE_SRV_CLIENT_DISCONNECT, 11, 22}, 7},
        {8, {GE_SRV_SAVE_TESTING, 11, 0}, 7},
        {9, {GE_SRV_CLIENT_REQUEST, 0, 0}, 7},
        {10, {GE_SRV_RACE_CONTROL, 11, 0}, 7},
        {11, {GE_SRV_ENTRIES_TICK, 11, 0}, 7},
        {13, {GE_SRV_SEND_ENTRY, 11, 0}, 7},
        {14, {GE_SRV_FORWARD_REQUEST, 11, 22}, 7},
        {15, {GE_SRV_STORE_TYRE_SET, 11, 0}, 7},
        {16, {GE_SRV_DUMP_STATUS, 0, 0}, 7},
        {17, {GE_SRV_EVENT_17, 11, 22}, 1},
        {18, {GE_SRV_EVENT_18, 0, 0}, 1},
        {19, {GE_SRV_FRAME, 22, 33}, 0},
        {20, NONE, 1},
        {-1, NONE, 1},
    };
    ExpectEvents(cases, [](int type) { return ModOnServerEvent(type, 11, 22, 33); });
}

TEST_F(ModEventsTest, ClientEventsBecomeCommands)
{
    // These types are sent with null data. Types 9 and 10, which bring records, are covered by the
    // ring tests, and 20 and 21, which step physics, by the network ticks. Type 16 returns 1
    // although its command is delivered.
    const EventCase cases[] = {
        {0, {GE_CLI_SYNC_DONE, 0, 0}, 7},
        {1, {GE_CLI_RIDER_CONNECTED, 11, 22}, 7},
        {2, {GE_CLI_CLIENT_MESSAGE, 11, 22}, 7},
        {3, {GE_CLI_DISCONNECTED, 11, 22}, 7},
        {4, {GE_CLI_SETUP_LOCAL_ENTRY, 11, 0}, 7},
        {5, {GE_CLI_LOCAL_NOT_READY, 0, 0}, 7},
        {6, {GE_CLI_RIDER_JOINED, 11, 0}, 7},
        {7, {GE_CLI_MAX_PING_WARNING, 0, 0}, 7},
        {8, {GE_CLI_EJECTED, 0, 0}, 7},
        {11, {GE_CLI_POLL, 11, 22}, 7},
        {12, {GE_CLI_POLL_REFUSED, 11, 22}, 7},
        {13, {GE_CLI_BACK_TO_BIKE_CHOICE, 0, 0}, 7},
        {14, {GE_CLI_ENTRY_DATA, 11, 0}, 7},
        {15, {GE_CLI_ENTRY_REQUEST, 11, 22}, 7},
        {16, {GE_CLI_EVENT_16, 0, 0}, 1},
        {17, {GE_CLI_RACE_DATA, 0, 0}, 7},
        {18, {GE_CLI_LEAVE_WORLD, 0, 0}, 7},
        {19, {GE_CLI_RIDER_AIDS, 11, 0}, 7},
        {22, NONE, 1},
        {-5, NONE, 1},
    };
    ExpectEvents(cases, [](int type) { return ModOnClientEvent(type, 11, 22, nullptr); });
}

TEST_F(ModEventsTest, NetworkTicksStepTheirWorlds)
{
    // The ticks below step physics, so it is set up first and shut down at the end. Their result
    // is the time left over, not the module's 7.
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    // 28 ms are 14 steps of 2 ms with nothing left; 29 leave 1.
    EXPECT_EQ(ModOnServerEvent(12, 28, 30, 5000), 0);
    EXPECT_EQ(ModOnServerEvent(12, 29, 30, 5030), 1);
    EXPECT_EQ(gCommands, (std::vector<Command>{{GE_SRV_FRAME, 30, 5000}, {GE_SRV_FRAME, 30, 5030}}));
    gCommands.clear();
    // The 30 in the expected GE_CLI_FRAME is not among the values passed in; the adapter supplies
    // it. Type 21 sends no command: its 13 ms are 6 steps of 2 ms with 1 left.
    EXPECT_EQ(ModOnClientEvent(20, 29, 7000, nullptr), 1);
    EXPECT_EQ(ModOnClientEvent(21, 13, 0, nullptr), 1);
    EXPECT_EQ(gCommands, (std::vector<Command>{{GE_CLI_FRAME, 30, 7000}}));
    PhyShutdown();
}

// ---- Rings ----------------------------------------------------------------

std::vector<uint8_t> ChatRecord(int32_t sender, int32_t flag, const std::string& text, bool ended = true)
{
    // Two 4-byte integers, sender then flag, precede the text. "welcome" with its zero gives 8 + 7
    // + 1 = 16 bytes.
    std::vector<uint8_t> record(8);
    memcpy(record.data(), &sender, 4);
    memcpy(record.data() + 4, &flag, 4);
    record.insert(record.end(), text.begin(), text.end());
    if (ended)
        record.push_back(0);
    return record;
}

// A 12-byte head of sender, value and length, then the payload. The stated length and the real
// payload size are separate parameters, so a test can build a record that contradicts itself.
std::vector<uint8_t> DataRecord(int32_t sender, int32_t value, int32_t length, int payload)
{
    std::vector<uint8_t> record(12);
    memcpy(record.data(), &sender, 4);
    memcpy(record.data() + 4, &value, 4);
    memcpy(record.data() + 8, &length, 4);
    // Bytes rise by 7 and wrap at 256, so byte 37 is 259 - 256 = 3. A shifted payload would
    // therefore not match.
    for (int i = 0; i < payload; i++)
        record.push_back(static_cast<uint8_t>(i * 7));
    return record;
}

class RingTest : public ModEventsTest {
protected:
    // Hands the record to the client adapter; the sequence the game module
    // was told, 0 when it was told nothing.
    int Receive(int type, const std::vector<uint8_t>& record)
    {
        gCommands.clear();
        result_ = ModOnClientEvent(type, static_cast<int>(record.size()), 0, record.data());
        if (gCommands.empty())
            return 0;
        EXPECT_EQ(gCommands.size(), 1u);
        EXPECT_EQ(gCommands[0].command, type == 9 ? GE_CLI_CHAT : GE_CLI_SHARED_DATA);
        return gCommands[0].a;
    }
    // What the adapter returned for the last record, kept here because Receive itself returns the
    // sequence.
    int result_ = 0;
};

struct Chat {
    int sender = 99, flag = 99;
    std::string text = "<untouched>";
};

// The text goes through a local preset to "<untouched>", so a refused read always reports that.
// Sender and flag are passed straight through and keep what the caller had in them.
int ReadChat(int sequence, Chat* chat)
{
    char text[MOD_CHAT_TEXT_SIZE];
    strcpy(text, "<untouched>");
    const int result = EngModGetChatMessage(sequence, &chat->sender, &chat->flag, text);
    chat->text = text;
    return result;
}

// The ring holds ten messages. Sequences first to first + 9 fill it, and first + 10 takes the
// place of first. Numbers are checked relative to first, which only has to be above 0.
TEST_F(RingTest, EleventhChatMessageOverwritesTheFirst)
{
    ModStoreEngineCall(EngineCall);
    const int first = Receive(9, ChatRecord(-1, 0, "welcome"));
    ASSERT_GT(first, 0);
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(Receive(9, ChatRecord(i, i % 2, "message " + std::to_string(i))), first + i);
    Chat chat;
    EXPECT_EQ(ReadChat(first, &chat), 0);
    EXPECT_EQ(chat.sender, -1);
    EXPECT_EQ(chat.text, "welcome");
    EXPECT_EQ(Receive(9, ChatRecord(3, 1, "eleventh")), first + 10);
    // Restores the 99s, as the earlier successful read left -1 in sender and would hide whether
    // the refused one wrote to it.
    chat = {};
    EXPECT_EQ(ReadChat(first, &chat), 1);
    EXPECT_EQ(chat.sender, 99); // untouched
    EXPECT_EQ(chat.text, "<untouched>");
    EXPECT_EQ(ReadChat(first + 10, &chat), 0);
    EXPECT_EQ(chat.sender, 3);
    EXPECT_EQ(chat.flag, 1);
    EXPECT_EQ(chat.text, "eleventh");
    // One past the newest message, then 0 and -1, which are not sequences of any message: all are
    // refused.
    EXPECT_EQ(ReadChat(first + 11, &chat), 1);
    EXPECT_EQ(ReadChat(0, &chat), 1);
    EXPECT_EQ(ReadChat(-1, &chat), 1);
}

TEST_F(RingTest, ChatRecordsAreBoundedOrRefused)
{
    ModStoreEngineCall(EngineCall);
    Chat chat;
    // A text over the entry is cut to 99 characters.
    int seq = Receive(9, ChatRecord(127, 0, std::string(300, 'w')));
    ASSERT_GT(seq, 0);
    EXPECT_EQ(ReadChat(seq, &chat), 0);
    EXPECT_EQ(chat.text, std::string(MOD_CHAT_TEXT_SIZE - 1, 'w'));
    // A text not ended inside its record ends with the record.
    seq = Receive(9, ChatRecord(0, 0, "abc", false));
    EXPECT_EQ(ReadChat(seq, &chat), 0);
    EXPECT_EQ(chat.text, "abc");
    // Client ids grow past one byte while a server runs: kept whole.
    for (int32_t id : {128, 300, 1000000}) {
        seq = Receive(9, ChatRecord(id, 1, "hi"));
        ASSERT_GT(seq, 0);
        EXPECT_EQ(ReadChat(seq, &chat), 0);
        EXPECT_EQ(chat.sender, id);
    }
    // Senders below the server's -1, and records too short for their ints.
    for (const auto& bad : {ChatRecord(-2, 0, "x"), ChatRecord(INT32_MIN, 0, "x"), std::vector<uint8_t>(7, 0)}) {
        EXPECT_EQ(Receive(9, bad), 0);
        EXPECT_EQ(result_, 1);
    }
    // A length of 100 with no data behind it is refused before the module hears of it.
    EXPECT_EQ(ModOnClientEvent(9, 100, 0, nullptr), 1);
    EXPECT_TRUE(gCommands.empty());
}

TEST_F(RingTest, DataRecordsAreKeptWholeOrRefused)
{
    ModStoreEngineCall(EngineCall);
    const int seq = Receive(10, DataRecord(12, 77, MOD_DATA_SIZE, MOD_DATA_SIZE));
    ASSERT_GT(seq, 0);
    int sender = 0, value = 0, length = 0;
    // One byte larger than the largest payload. The 0xEE in the extra place reveals a copy that
    // runs too far.
    std::vector<uint8_t> data(MOD_DATA_SIZE + 1, 0xEE);
    EXPECT_EQ(EngModGetDataMessage(seq, &sender, &value, &length, data.data()), 0);
    EXPECT_EQ(sender, 12);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(length, MOD_DATA_SIZE);
    EXPECT_EQ(data[MOD_DATA_SIZE - 1], static_cast<uint8_t>((MOD_DATA_SIZE - 1) * 7));
    EXPECT_EQ(data[MOD_DATA_SIZE], 0xEE); // nothing beyond the payload

    // Both lower limits are accepted: sender -1 and a payload of no bytes.
    const int empty = Receive(10, DataRecord(-1, 5, 0, 0));
    EXPECT_EQ(EngModGetDataMessage(empty, &sender, &value, &length, data.data()), 0);
    EXPECT_EQ(sender, -1);
    EXPECT_EQ(length, 0);

    // In turn: a payload one byte over the limit, 50 bytes stated with 49 present, a negative
    // length, a sender below -1, and a record one byte short of its 12-byte head.
    for (const auto& bad : {DataRecord(1, 0, MOD_DATA_SIZE + 1, MOD_DATA_SIZE + 1), DataRecord(1, 0, 50, 49),
                            DataRecord(1, 0, -1, 0), DataRecord(-2, 0, 4, 4), std::vector<uint8_t>(11, 0)}) {
        EXPECT_EQ(Receive(10, bad), 0);
        EXPECT_EQ(result_, 1);
    }
    sender = 99;
    // The refused records were not stored under the next sequence, so reading it fails and leaves
    // sender at 99.
    EXPECT_EQ(EngModGetDataMessage(empty + 1, &sender, &value, &length, data.data()), 1);
    EXPECT_EQ(sender, 99);
    // 300 does not fit in one byte, where it would turn into 44, so this shows the sender is kept
    // whole here as well.
    const int wide = Receive(10, DataRecord(300, 1, 4, 4));
    EXPECT_EQ(EngModGetDataMessage(wide, &sender, &value, &length, data.data()), 0);
    EXPECT_EQ(sender, 300);
}

// The string service succeeds with an empty text and a value of 0; the presets "old" and 5 prove
// that it writes both.
TEST_F(ModEventsTest, SpareServices)
{
    ModStoreEngineCall(EngineCall);
    char text[8] = "old";
    int value = 5;
    EXPECT_EQ(EngModGetEngineString(text, 3, &value), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(EngModNoop(text, &value), 0);
}

} // namespace
