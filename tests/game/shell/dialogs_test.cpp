#include "game/shell/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/shell/control_actions.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "tests/fake_engine/fake_engine.h"

// The fake engine plays the dialog runtime: an open gives the next handle
// (or 0 for a dialog that is open already), writes it into the caller's int
// and then posts the opening message through the parked-event mailbox, as
// the runtime does before its open returns.

namespace {

struct Parked {
    int dialogId;
    int message;
    int arg;
    std::string text;
};

struct Received {
    char who;
    int dialogId;
    int message;
    int arg;
    std::string text;
    bool operator==(const Received&) const = default;
};

Parked sParked;
std::vector<Received> sReceived;
int sNextHandle;
bool sRefuseOpen;

int GetDialogEvent(const FakeCall* call)
{
    *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = sParked.dialogId;
    *static_cast<int*>(const_cast<void*>(call->slots[1].p)) = sParked.message;
    *static_cast<int*>(const_cast<void*>(call->slots[2].p)) = sParked.arg;
    char* text = static_cast<char*>(const_cast<void*>(call->slots[3].p));
    std::memcpy(text, sParked.text.data(), std::min<size_t>(sParked.text.size() + 1, MOD_DIALOG_TEXT_SIZE));
    return 0;
}

int Post(int dialogId, int message, int arg, const char* text)
{
    sParked = {dialogId, message, arg, text};
    const int result = GamUiEvent(0);
    sParked = {};
    return result;
}

int OpenDialog(const FakeCall* call)
{
    int* handle = static_cast<int*>(const_cast<void*>(call->slots[0].p));
    *handle = 0;
    if (sRefuseOpen)
        return 1;
    *handle = ++sNextHandle << 12;
    Post(*handle, GUI_MSG_OPEN, 0, "");
    return 0;
}

int CloseDialog(const FakeCall* call)
{
    Post(call->slots[0].i, GUI_MSG_CLOSE, 0, "");
    return 0;
}

int HandlerA(int dialogId, int message, int arg, const char* text)
{
    sReceived.push_back({'a', dialogId, message, arg, text});
    return 1;
}

int HandlerB(int dialogId, int message, int arg, const char* text)
{
    sReceived.push_back({'b', dialogId, message, arg, text});
    return 2;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        // The registry is tried on made-up dialogs that no kit holds.
        FakeEngineRecordUiUses("");
        FakeEngineSetHandler(EC_MOD_GET_DIALOG_EVENT, GetDialogEvent);
        FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, OpenDialog);
        FakeEngineSetHandler(EC_GUI_DIALOG_CLOSE, CloseDialog);
        sParked = {};
        sReceived.clear();
        sNextHandle = 0;
        sRefuseOpen = false;
    }
    void TearDown() override
    {
        // The registry lives as long as the module: close what a test left open.
        for (int id : opened)
            GamCloseDialog(id);
        FakeEngineRecordUiUses(nullptr);
        FakeEngineStop();
    }
    int Open(const char* name, DialogHandler handler)
    {
        int id = -1;
        EXPECT_EQ(GamOpenDialog(&id, name, handler), 0);
        if (id > 0)
            opened.push_back(id);
        return id;
    }
    std::vector<int> opened;
};

} // namespace

TEST_F(Dialogs, MessagesReachTheirHandlers)
{
    const int a = Open("idd_a", HandlerA);
    const int b = Open("idd_b", HandlerB);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_STREQ(static_cast<const char*>(FakeEngineLastCall(EC_GUI_DIALOG_OPEN)->slots[1].p), "idd_b");
    // The opening message already reached each handler.
    EXPECT_EQ(sReceived, (std::vector<Received>{{'a', a, GUI_MSG_OPEN, 0, ""}, {'b', b, GUI_MSG_OPEN, 0, ""}}));
    sReceived.clear();

    EXPECT_EQ(Post(a, GUI_MSG_CLICK, 0, "ID_BACK"), 1);
    EXPECT_EQ(Post(b, GUI_MSG_PULL, 3, ""), 2);
    EXPECT_EQ(Post(b + 1, GUI_MSG_CLICK, 0, "ID_OK"), 0); // no slot: dropped
    EXPECT_EQ(sReceived, (std::vector<Received>{{'a', a, GUI_MSG_CLICK, 0, "ID_BACK"}, {'b', b, GUI_MSG_PULL, 3, ""}}));
    sReceived.clear();

    // The handler sees the closing message, then is unbound.
    EXPECT_EQ(GamCloseDialog(a), 0);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_CLOSE)->slots[0].i, a);
    EXPECT_EQ(sReceived, (std::vector<Received>{{'a', a, GUI_MSG_CLOSE, 0, ""}}));
    EXPECT_EQ(Post(a, GUI_MSG_CLICK, 0, "ID_BACK"), 0);
    EXPECT_EQ(GamCloseDialog(a), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_CLOSE), 1);
    opened = {b};
}

// A parked text is cut to the mailbox's size however the engine fills it.
TEST_F(Dialogs, ParkedTextIsBounded)
{
    const int a = Open("idd_a", HandlerA);
    sReceived.clear();
    Post(a, GUI_MSG_CLICK, 0, std::string(MOD_DIALOG_TEXT_SIZE + 20, 'x').c_str());
    ASSERT_EQ(sReceived.size(), 1u);
    EXPECT_EQ(sReceived[0].text, std::string(MOD_DIALOG_TEXT_SIZE - 1, 'x'));
}

// A dialog that does not open takes no slot; fifty open ones fill the
// registry and the fifty-first opens nothing.
TEST_F(Dialogs, FiftySlots)
{
    sRefuseOpen = true;
    int id = -1;
    EXPECT_EQ(GamOpenDialog(&id, "idd_open_already", HandlerA), 0);
    EXPECT_EQ(id, 0);
    sRefuseOpen = false;
    for (int i = 0; i < DIALOG_SLOT_COUNT; i++)
        ASSERT_GT(Open("idd_many", HandlerA), 0) << i;
    const int opens = FakeEngineCountOf(EC_GUI_DIALOG_OPEN);
    id = -1;
    EXPECT_EQ(GamOpenDialog(&id, "idd_one_more", HandlerB), 1);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_OPEN), opens);
    // Id 0 names no slot while all are taken.
    EXPECT_EQ(GamCloseDialog(0), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_CLOSE), 0);
    // With one free again, closing id 0 finds that free slot and changes
    // nothing.
    const int freed = opened.back();
    opened.pop_back();
    EXPECT_EQ(GamCloseDialog(freed), 0);
    EXPECT_EQ(GamCloseDialog(0), 0);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_CLOSE)->slots[0].i, 0);
    EXPECT_GT(Open("idd_again", HandlerB), 0);
    EXPECT_EQ(GamOpenDialog(&id, "idd_one_more", HandlerB), 1);
}

namespace {

BindingDesc sEscapeBinding;
bool sEscapeKeyDown;

int GetControlDesc(const FakeCall* call)
{
    std::memcpy(const_cast<void*>(call->slots[1].p), &sEscapeBinding, sizeof(BindingDesc));
    return 0;
}

int WasKeyPressed(const FakeCall* call)
{
    return call->slots[0].i == 1 && sEscapeKeyDown;
}

} // namespace

// The Escape key always goes back; SYST_ESCAPE adds its own input unless it
// is bound to Escape itself, which would count the key twice.
TEST(UiQuery, BackAcceptAndAlternate)
{
    enum Bound { DEFAULT, ESC_KEY, JOY_BUTTON };
    struct Case {
        Bound bound;
        bool escKey;
        float escape, enter, space;
        int back, accept, alternate;
    };
    const Case cases[] = {
        {DEFAULT, true, 0, 0, 0, 1, 0, 0},    {DEFAULT, false, 0, 1, 0, 0, 1, 0},
        {DEFAULT, false, 0, 0, 1, 0, 0, 1},   {ESC_KEY, true, 1, 0, 0, 1, 0, 0},
        {ESC_KEY, false, 1, 0, 0, 0, 0, 0},   {JOY_BUTTON, false, 1, 1, 1, 1, 1, 1},
        {JOY_BUTTON, true, 0, 0, 0, 1, 0, 0}, {JOY_BUTTON, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FakeEngineStart();
        FakeEngineSetHandler(EC_INP_GET_CONTROL_DESC, GetControlDesc);
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, WasKeyPressed);
        sEscapeBinding = {};
        sEscapeBinding.source = c.bound == JOY_BUTTON ? INPUT_SOURCE_JOYSTICK : INPUT_SOURCE_KEYBOARD;
        sEscapeBinding.inputs[0].number = c.bound == ESC_KEY ? 1 : c.bound == JOY_BUTTON ? 3 : 0;
        sEscapeKeyDown = c.escKey;
        gSystemControlIds[SYST_ESCAPE] = 45;
        gSystemInput[SYST_ESCAPE] = c.escape;
        gSystemInput[SYST_ENTER] = c.enter;
        gSystemInput[SYST_SPACE] = c.space;

        EXPECT_EQ(GamUiEvent(1), 0);
        EXPECT_EQ(FakeEngineLastCall(EC_INP_GET_CONTROL_DESC)->slots[0].i, 45);
        const FakeCall* answer = FakeEngineLastCall(EC_MOD_SET_UI_QUERY_RESULT);
        ASSERT_NE(answer, nullptr);
        const int expected[] = {c.back, 1, c.accept, c.alternate};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(answer->slots[i].i, expected[i]) << "case " << (&c - cases) << " value " << i;
        EXPECT_EQ(FakeEngineCountOf(EC_MOD_GET_DIALOG_EVENT), 0);
        FakeEngineStop();
    }
    for (float& v : gSystemInput)
        v = 0;
    gSystemControlIds[SYST_ESCAPE] = 0;
}
