// Chat and polls on the race HUD: the three newest chat lines for 5 s, the
// one-line input the chat key opens, quick chat on the number keys, the
// history dialog on F5, and the poll panel that follows the server's open
// poll with the rider's own vote.
#include "game/ontrack/osc_race.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_queries.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"
#include "interface/net_records.h"

namespace {

// Turns chat keys into lines for CmdHandleChatLine and shows the message log and the open poll.
// OscRaceChatOpen has to run first, because the history key and the poll panel use the dialog
// handles it stores in gRaceHud. On a drawn frame OscRaceChatInput reads the keys,
// OscRaceChatLines fills the chat items and OscRacePollPanel rebuilds the panel. The flag
// chatInputOpen links the keys with the edit events: while it is set, number keys send no quick
// chat.
constexpr int CHAT_ITEMS = 3;
constexpr int CHAT_SHOWN_MS = 5000;
constexpr int HISTORY_LINES = 20;
constexpr int INPUT_CHARS = 100;
constexpr int QUICK_CHATS = 10;
constexpr float PRESSED = 0.5f;
constexpr int POLL_DATA_SIZE = 1000;
constexpr int POLL_TEXT_SIZE = 256;
// Language texts in a poll line are cut to this; the line holds them whole.
constexpr int POLL_WORD_SIZE = 100;
constexpr int VOTE_YES = 2, VOTE_NO = 1;
// The top byte is alpha, then come blue, green and red, so 0xff0000ff is opaque red.
constexpr uint32_t YES_COLOUR = 0xff00ff00u, NO_COLOUR = 0xff0000ffu, NONE_COLOUR = 0xff7f7f7fu;
// A name (99 characters) and a text (151) with ": " between them, whole.
constexpr int CHAT_LINE_SIZE = 256;

// The index-th of the n newest log lines, oldest first; null when the ring
// has no such line.
const MessageLogLine* Newest(int index, int n)
{
    // writeIndex is taken as one past the newest line. In a full ring of 20 with writeIndex 1 and
    // n 3, index 0 gives -2, which wraps to slot 18, and index 2 gives slot 0.
    const MessageLogState& s = gMessageLogState;
    int at = s.writeIndex + index - n;
    if (at < 0)
        at += s.count;
    if (at < 0 || at >= CLI_LOG_LINES)
        return nullptr;
    return &gMessageLog[at];
}

// The precision arguments stop the read at the end of each array, so a name or text that fills its
// array without a terminator is not overrun.
void LineText(const MessageLogLine& l, char* out, int size)
{
    if (l.name[0] != '\0')
        std::snprintf(out, static_cast<size_t>(size), "%.*s: %.*s", static_cast<int>(sizeof l.name), l.name,
                      static_cast<int>(sizeof l.text), l.text);
    else
        std::snprintf(out, static_cast<size_t>(size), "%.*s", static_cast<int>(sizeof l.text), l.text);
}

void CloseInput(int hud)
{
    EngGuiHideItem(GamDialogItem(hud, "ID_EDIT"));
    gRaceHud.chatInputOpen = 0;
}

// ---- Poll texts -------------------------------------------------------------------

// The race number and name of a client: 1 as a rider, 0 as a spectator, -1
// when it is neither ours nor listed.
int Identify(int clientId, int* raceNumber, const char** name)
{
    *raceNumber = 0;
    *name = "";
    // Our own client takes its number from the local slot. *name points into the client record,
    // not to a copy.
    if (gLocalClient.inUse && clientId == gLocalClient.clientId) {
        *name = gLocalClient.name;
        const RiderSlot* s = CliLocalSlot();
        if (gLocalClient.spectator || !s)
            return 0;
        *raceNumber = s->raceNumber;
        return 1;
    }
    for (const ClientListEntry& c : gClientList) {
        if (!c.inUse || c.clientId != clientId)
            continue;
        *name = c.name;
        // Slots count from 1, so slot 3 reads CliSlots()[2]. A slot out of range is reported as a
        // spectator, which keeps the index inside the table.
        if (c.spectator || c.slot < 1 || c.slot > CLI_SLOTS)
            return 0;
        *raceNumber = CliSlots()[c.slot - 1].raceNumber;
        return 1;
    }
    return -1;
}

// Leaves an empty string for an unknown creator, which OscRacePollPanel takes as the sign to hide
// the creator item.
void CreatorText(int creator, char* out, int size)
{
    int number = 0;
    const char* name = "";
    const int who = Identify(creator, &number, &name);
    if (who < 0)
        out[0] = '\0';
    else if (who == 0)
        std::snprintf(out, static_cast<size_t>(size), "%.*s", CLI_TEXT_SIZE, name);
    else
        std::snprintf(out, static_cast<size_t>(size), "%d %.*s", number, CLI_TEXT_SIZE, name);
}

// value changes its meaning with kind: for a ban or kick it is a client id, for a command poll it
// picks the command, whose argument is the first four bytes of data. Another kind or command
// leaves out empty.
void MessageText(int kind, int value, const uint8_t* data, char* out, int size)
{
    char key[POLL_WORD_SIZE];
    out[0] = '\0';
    int32_t d = 0;
    // Copied because a byte buffer need not be aligned for an int32; data must hold at least four
    // bytes.
    std::memcpy(&d, data, sizeof d);
    if (kind == NET_POLL_BAN || kind == NET_POLL_KICK) {
        CliText(kind == NET_POLL_BAN ? "CC_PollEject" : "CC_PollKick", key, sizeof key);
        int number = 0;
        const char* name = "";
        const int who = Identify(value, &number, &name);
        if (who < 0)
            std::snprintf(out, static_cast<size_t>(size), "%s", key);
        else if (who == 0)
            std::snprintf(out, static_cast<size_t>(size), "%s %.*s", key, CLI_TEXT_SIZE, name);
        else
            std::snprintf(out, static_cast<size_t>(size), "%s %d %.*s", key, number, CLI_TEXT_SIZE, name);
        return;
    }
    if (kind != NET_POLL_COMMAND)
        return;
    if (value == 1) {
        static const char* const sessions[] = {"CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
        CliText("CC_PollStartSession", key, sizeof key);
        // Sessions count from 1: 3 reads sessions[2], CC_Warmup. Outside 1 to 4 just the
        // start-session text is shown.
        if (d < 1 || d > 4) {
            std::snprintf(out, static_cast<size_t>(size), "%s", key);
            return;
        }
        char session[POLL_WORD_SIZE];
        CliText(sessions[d - 1], session, sizeof session);
        std::snprintf(out, static_cast<size_t>(size), "%s %s", key, session);
    } else if (value == 2) {
        char rider[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE],
             category[RACE_CATEGORY_SIZE];
        // The argument is a race number here. rider starts empty and its last byte is cleared
        // afterwards, so the %s below finds an end even if the call fills nothing.
        RaceCliGetEntryInfo(d, rider, bike, bikeShort, category);
        rider[sizeof rider - 1] = '\0';
        CliText("CC_PollDisqualify", key, sizeof key);
        std::snprintf(out, static_cast<size_t>(size), "%s %d %s", key, d, rider);
    } else if (value == 3) {
        CliText("CC_ResetTrack", out, size);
    }
}

} // namespace

void OscRaceChatOpen()
{
    RaceHudState& h = gRaceHud;
    h.chatInputOpen = 0;
    // The handle goes straight into gRaceHud, so that struct must be reset before this call, not
    // after it.
    GamOpenDialog(&h.pollDialog, "IDD_POLL_HUD", OscPollHudProc);
    h.historyShown = 0;
    GamOpenDialog(&h.historyDialog, "IDD_CHAT_HISTORY", OscChatHistoryProc);
}

void OscRaceChatClose()
{
    RaceHudState& h = gRaceHud;
    GamCloseDialog(h.historyDialog);
    GamCloseDialog(h.pollDialog);
    h.historyDialog = h.pollDialog = 0;
    h.historyShown = 0;
}

void OscRaceChatInput(int hud, int inputSuspended)
{
    if (inputSuspended)
        return;
    RaceHudState& h = gRaceHud;
    if (!gProfileSettings.disableDrivingChat) {
        // The control is an analogue value and counts as pressed above one half. Testing the open
        // flag too keeps a held key from emptying the line again on the next frame.
        if (!h.chatInputOpen && gRidingInput[CTRL_CHAT] > PRESSED) {
            const int edit = GamDialogItem(hud, "ID_EDIT");
            EngGuiSetItemText(edit, "");
            EngGuiShowItem(edit);
            EngGuiSetItemState(edit, 1);
            // Set before the number-key test below, so a number key pressed in the same frame does
            // not also send a quick chat.
            h.chatInputOpen = 1;
        }
        // The number keys type into an open line instead.
        if (!h.chatInputOpen) {
            for (int k = 0; k < QUICK_CHATS; ++k) {
                // Relies on ten consecutive key codes from KEY_1 on. The break after the first hit
                // limits this to one quick chat a frame.
                if (!EngInpWasKeyPressed(KEY_1 + k))
                    continue;
                char line[PRF_AUTOCHAT_SIZE + 1];
                StrCopy(line, sizeof line, gProfileSettings.autochat[k]);
                CmdHandleChatLine(line);
                break;
            }
        }
    }
    // Stands outside the setting test, so the history still opens when driving chat is disabled.
    if (EngInpWasKeyPressed(KEY_F5)) {
        h.historyShown = !h.historyShown;
        if (h.historyShown)
            EngGuiDialogShow(h.historyDialog, 0, 0);
        else
            EngGuiDialogHide(h.historyDialog);
    }
}

int OscRaceChatEdit(int hud, int arg, const char* item)
{
    if (item == nullptr || StrICmp1252(item, "ID_EDIT") != 0)
        return 0;
    switch (arg) {
    case 1: {
        char line[INPUT_CHARS + 1] = "";
        EngGuiEditGetText(GamDialogItem(hud, "ID_EDIT"), static_cast<int>(sizeof line), line);
        line[sizeof line - 1] = '\0';
        CmdHandleChatLine(line);
        CloseInput(hud);
        break;
    }
    case 2:
        CloseInput(hud);
        break;
    case 3:
        // Typing also marks the line open, so digits typed into it are not taken as quick chats.
        gRaceHud.chatInputOpen = 1;
        break;
    default:
        break;
    }
    return 1;
}

void OscRaceChatLines(int hud)
{
    char name[24];
    // k runs on through both loops below, so the last one hides just the items left over: all
    // three when driving chat is disabled.
    int k = 1;
    if (!gProfileSettings.disableDrivingChat) {
        const int n = std::min(CHAT_ITEMS, gMessageLogState.count);
        // Counts the fresh lines among the newest three, then fetches that many from the end of
        // the log, which relies on log times in ascending order. Ages of 7, 4 and 1 s give r = 2:
        // the 4 s line goes to ID_CHAT1, the 1 s line to ID_CHAT2, and ID_CHAT3 is hidden.
        int r = 0;
        for (int i = 0; i < n; ++i) {
            const MessageLogLine* l = Newest(i, n);
            if (l && gGameClocks.runMs - l->time < CHAT_SHOWN_MS)
                ++r;
        }
        for (int i = 0; i < r; ++i, ++k) {
            const MessageLogLine* l = Newest(i, r);
            std::snprintf(name, sizeof name, "ID_CHAT%d", k);
            const int item = GamDialogItem(hud, name);
            if (!l) {
                EngGuiHideItem(item);
                continue;
            }
            char text[CHAT_LINE_SIZE];
            LineText(*l, text, sizeof text);
            EngGuiSetItemText(item, text);
            EngGuiTextSetColor(item, static_cast<int>(l->colour | 0xff000000u));
            EngGuiShowItem(item);
            gLastShownChatSeq = l->sequence;
        }
    }
    for (; k <= CHAT_ITEMS; ++k) {
        std::snprintf(name, sizeof name, "ID_CHAT%d", k);
        EngGuiHideItem(GamDialogItem(hud, name));
    }
}

void OscRacePollPanel()
{
    const int dialog = gRaceHud.pollDialog;
    // Hidden first, so that the early returns below leave no panel of a closed poll on screen; the
    // last call shows it again.
    EngGuiDialogHide(dialog);
    int id = 0, open = 0;
    if (EngNetClientGetPollState(&id, &open) != 0 || !open)
        return;
    int creator = 0, kind = 0, value = 0;
    static uint8_t data[POLL_DATA_SIZE];
    // Cleared because MessageText reads the first four bytes even when the poll brought no data.
    std::memset(data, 0, sizeof data);
    if (EngNetClientGetPoll(id, &creator, &kind, &value, data) != 0)
        return;
    char text[POLL_TEXT_SIZE];
    CreatorText(creator, text, sizeof text);
    const int creatorItem = GamDialogItem(dialog, "ID_POLLCREATOR");
    if (text[0] != '\0') {
        EngGuiSetItemText(creatorItem, text);
        EngGuiShowItem(creatorItem);
    } else {
        EngGuiHideItem(creatorItem);
    }
    MessageText(kind, value, data, text, sizeof text);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_POLLMESSAGE"), text);

    int mayVote = 0, vote = 0;
    EngNetClientGetPollVotes(&mayVote, &vote);
    const int voteItem = GamDialogItem(dialog, "ID_VOTE");
    if (vote == VOTE_YES || vote == VOTE_NO) {
        CliText(vote == VOTE_YES ? "CC_Yes" : "CC_No", text, sizeof text);
        EngGuiSetItemText(voteItem, text);
        EngGuiTextSetColor(voteItem, static_cast<int>(vote == VOTE_YES ? YES_COLOUR : NO_COLOUR));
    } else {
        EngGuiSetItemText(voteItem, "-");
        EngGuiTextSetColor(voteItem, static_cast<int>(NONE_COLOUR));
    }
    const int help = GamDialogItem(dialog, "ID_VOTEHELP");
    if (mayVote)
        EngGuiShowItem(help);
    else
        EngGuiHideItem(help);
    EngGuiDialogShow(dialog, 0, 0);
}

int OscPollHudProc(int, int, int, const char*)
{
    return 0;
}

int OscChatHistoryProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    const int box = GamDialogItem(dialog, "ID_EDIT");
    // Without emptying the box, each draw would add the same lines again. The 5 s limit and the
    // driving-chat setting of the HUD lines do not apply here.
    EngGuiSetItemText(box, "");
    const int n = std::min(HISTORY_LINES, gMessageLogState.count);
    for (int i = 0; i < n; ++i) {
        const MessageLogLine* l = Newest(i, n);
        if (!l)
            continue;
        char text[CHAT_LINE_SIZE];
        LineText(*l, text, sizeof text);
        EngGuiEditAddParagraph(box, text, static_cast<int>(l->colour | 0xff000000u));
    }
    return 0;
}
