/*
 * Runs the overlay over a connected client's game: a switch that opens the chat, the chat window,
 * the client list, the setup chooser and the vote window. The dialogs share one block of handles
 * and window state, and the handlers steer each other through it. The switch shows or hides the
 * chat; the chat's activation brings up the client list, and its drawing shows or hides the vote
 * window. Contents are refreshed on draw messages from the message log, the client list and the
 * network layer, so actions here send a request and wait for that state to change.
 */
#include "game/multiplayer/mpd_chat.h"

#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/setup_names.h"
#include "game/multiplayer/mp_records.h"
#include "interface/engine_call.h"
#include "interface/net_records.h"
#include "interface/input_records.h"

namespace {

constexpr int CHAT_LINE_SIZE = 100;
constexpr int SETUP_NAME_LENGTH = 100;
// Below this many rated races the list shows dashes in place of the rating: 9 races give "----",
// 10 give the number.
constexpr int RATED_RACES_SHOWN = 10;
constexpr int POLL_BYTES = 1000;
constexpr uint32_t VOTE_YES = 0xFF00FF00u, VOTE_NO = 0xFF0000FFu, VOTE_NONE = 0xFF7F7F7Fu;

// Dialog handles are 0 while the screen is closed. The chosen client is held by id and not by row,
// since rows move when somebody joins or leaves.
struct {
    int background;
    int chatSwitch, chat, clients, setupShare, poll;
    int chatOpen;
    int clientsShown;
    int lastShown;   // the newest log sequence the chat window holds
    int selected;    // client id, -1 none
    int shareTarget; // client id the chosen setup goes to
} sPages;

// A message may come without an item; a null item matches no name.
bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

// ---- Client list -------------------------------------------------------------------

// "---" for a spectator, and for a rider whose bike has no slot here.
void RaceNumberText(int spectator, int slot, char* out, int size)
{
    // Slots are numbered from 1, so 0 means no slot and slot 3 reads gRiderSlots[2]. The range is
    // tested before the table is read.
    if (spectator || slot < 1 || slot > CLI_SLOTS || !gRiderSlots[slot - 1].inUse)
        StrCopy(out, size, "---");
    else
        std::snprintf(out, static_cast<size_t>(size), "%d", gRiderSlots[slot - 1].raceNumber);
}

void RatingText(int spectator, int rating, int races, char* out, int size)
{
    if (spectator)
        out[0] = '\0';
    else if (races >= RATED_RACES_SHOWN)
        std::snprintf(out, static_cast<size_t>(size), "%d", rating);
    else
        StrCopy(out, size, "----");
}

// Both the own row and the list of the others use this column order: race number, name, ping,
// rating.
void FillRow(int list, int row, const char* number, const char* name, const char* ping, const char* rating)
{
    EngGuiListSetCellText(list, row, 0, number);
    EngGuiListSetCellText(list, row, 1, name);
    EngGuiListSetCellText(list, row, 2, ping);
    EngGuiListSetCellText(list, row, 3, rating);
}

// Fills the one-row list of the local client, then the list of the others. Rows are overwritten in
// place from row 0 and the surplus is cut afterwards, so the lists need not be emptied on each
// draw.
void DrawClients(int dialog)
{
    char number[16], ping[16], rating[16];
    const LocalClient& me = gLocalClient;
    // gLocalRiderSlot is used only while a local slot exists; otherwise 0 makes the text "---".
    RaceNumberText(me.spectator, CliLocalSlot() ? gLocalRiderSlot : 0, number, sizeof number);
    int ms = 0;
    // Client id -1 asks for the local client's own ping.
    EngNetClientGetPing(-1, &ms);
    std::snprintf(ping, sizeof ping, "%d", ms);
    RatingText(me.spectator, me.rating, me.ratedRaces, rating, sizeof rating);
    const int local = GamDialogItem(dialog, "ID_LOCAL");
    FillRow(local, 0, number, me.name, ping, rating);
    EngGuiListTruncate(local, 1);

    const int list = GamDialogItem(dialog, "ID_LIST");
    int rows = 0, selectedRow = -1;
    for (const ClientListEntry& c : gClientList) {
        if (!c.inUse)
            continue;
        RaceNumberText(c.spectator, c.slot, number, sizeof number);
        // A client still synchronising has "sync" in the ping column.
        if (c.synced) {
            ms = 0;
            EngNetClientGetPing(c.clientId, &ms);
            std::snprintf(ping, sizeof ping, "%d", ms);
        } else {
            StrCopy(ping, sizeof ping, "sync");
        }
        RatingText(c.spectator, c.rating, c.ratedRaces, rating, sizeof rating);
        FillRow(list, rows, number, c.name, ping, rating);
        // The id travels with the row so that the select handler can turn a clicked row back into
        // a client.
        EngGuiListSetRowData(list, rows, c.clientId);
        if (c.clientId == sPages.selected)
            selectedRow = rows;
        ++rows;
    }
    // Removes rows left from a longer list: going from five clients to three rewrites rows 0 to 2
    // and cuts 3 and 4.
    EngGuiListTruncate(list, rows);
    EngGuiListSetSelection(list, selectedRow);
    // The selected client is no longer listed. Forgetting the id keeps the kick, eject and share
    // buttons from acting on somebody who has left.
    if (selectedRow < 0)
        sPages.selected = -1;

    const int share = GamDialogItem(dialog, "ID_SETUPSHARE");
    if (me.spectator)
        EngGuiHideItem(share);
    else
        EngGuiShowItem(share);
}

// Kick (ban 0) or eject (ban 1): at once with privileges, else put to a vote.
void RemoveSelected(int ban)
{
    const int id = sPages.selected;
    if (id < 0)
        return;
    // Starts at 0, so without a reported privilege the request becomes a vote.
    int privileges = 0;
    EngNetClientGetPrivileges(&privileges);
    // A vote is raised only for a client still in the list, who may have left since the last draw.
    // The poll kind is 1 for an eject and 2 for a kick.
    if (privileges > 0)
        EngNetClientSendEjectRequest(id, ban);
    else if (CliFindListed(id))
        EngNetClientSendPollCreate(ban ? 1 : 2, id, 60, nullptr, 0);
}

// ---- Setup sharing -------------------------------------------------------------------

int AddSetupName(const CatListEntry* entry, void* context)
{
    // Takes the last dot, so "wet.v2.stp" is listed as "wet.v2". Files without the ending are
    // passed over, with the same return value as those added.
    const char* dot = std::strrchr(entry->name, '.');
    if (!dot || StrICmp1252(dot + 1, "stp") != 0)
        return 0;
    char name[SETUP_NAME_LENGTH];
    const size_t length = static_cast<size_t>(dot - entry->name);
    // A bare ".stp" has no name to show. A name of 100 characters or more is left out and not
    // shortened, because the row text is later used to find the file again.
    if (length == 0 || length >= sizeof name)
        return 0;
    std::memcpy(name, entry->name, length);
    name[length] = '\0';
    int row = 0;
    // context points to the list handle that ListSetups passed in.
    EngGuiListAddRow(*static_cast<int*>(context), &row, name);
    return 0;
}

void ListSetups(int dialog)
{
    // The list is emptied before anything can fail, so without a local slot or a folder it stays
    // empty and shows no setups of an earlier bike. The folder depends on track, layout and bike.
    int list = GamDialogItem(dialog, "ID_LIST");
    EngGuiListTruncate(list, 0);
    const RiderSlot* local = CliLocalSlot();
    char folder[260];
    if (!local || SetupFolderPath(folder, gCliServerData.trackId, gCliServerData.layoutId, local->bikeId) != 0)
        return;
    CatForEachListedEntry(folder, "stp", AddSetupName, &list);
}

// Turns the selected row's name back into a file path, loads that setup and sends it to
// shareTarget. The dialog closes only after sending; on a failed load it stays open for another
// choice.
void ShareSelected(int dialog)
{
    const int list = GamDialogItem(dialog, "ID_LIST");
    int row = -1;
    EngGuiListGetSelection(list, &row);
    const RiderSlot* local = CliLocalSlot();
    if (row < 0 || !local)
        return;
    // The record is static, so it keeps its contents between calls. It is sent whole, and without
    // the clearing, bytes of an earlier share would go out with it.
    static SharedSetupMessage m;
    std::memset(&m, 0, sizeof m);
    EngGuiListGetCellText(list, row, 0, sizeof m.setupName, m.setupName);
    m.setupName[sizeof m.setupName - 1] = '\0';
    StrCopy(m.bikeId, sizeof m.bikeId, local->bikeId);
    // The order of the checks matters: the name is tested before it becomes part of a path, and
    // the path must be built before the load reads it.
    char file[260];
    // What goes out must be a setup that was read whole, never a half-read
    // record.
    if (!SetupPlainNameValid(m.setupName) ||
        SetupNamePath(file, m.setupName, gCliServerData.trackId, gCliServerData.layoutId, m.bikeId) != 0 ||
        EngBikeLoadSetup(gLocalSetup.bike, &m.setup, file) != 0) {
        char text[256];
        CliText("CC_SetupNotShared", text, sizeof text);
        CliLogMessage("", text, static_cast<int>(CLI_RED));
        return;
    }
    EngNetClientSendData(DATA_SHARED_SETUP, &m, static_cast<int>(sizeof m), sPages.shareTarget);
    EngGuiDialogHide(dialog);
}

// ---- Poll window -----------------------------------------------------------------------

void DrawPoll(int dialog)
{
    int id = 0, open = 0, creator = 0, kind = 0, value = 0;
    // Also static, and cleared on each draw so that nothing of an earlier poll is left in it.
    static uint8_t bytes[POLL_BYTES];
    std::memset(bytes, 0, sizeof bytes);
    char who[128] = "", what[700] = "";
    EngNetClientGetPollState(&id, &open);
    // When no poll can be read both texts stay empty, which also wipes the previous poll from the
    // window.
    if (EngNetClientGetPoll(id, &creator, &kind, &value, bytes) == 0) {
        CliPollDisplayName(creator, who, sizeof who);
        // Only a ban or kick whose text cannot be made shows the error; for other kinds the window
        // shows whatever is in the text buffer.
        if (CliPollText(kind, value, bytes, what, sizeof what) != 0 && (kind == NET_POLL_BAN || kind == NET_POLL_KICK))
            StrCopy(what, sizeof what, "Internal Error");
    }
    EngGuiSetItemText(GamDialogItem(dialog, "ID_POLLCREATOR"), who);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_POLLMESSAGE"), what);

    int mayVote = 0, own = 0;
    EngNetClientGetPollVotes(&mayVote, &own);
    char vote[128] = "-";
    uint32_t colour = VOTE_NONE;
    // The own vote reads 2 for yes and 1 for no, the values MpdPollProc sends. Anything else shows
    // "-" in the neutral colour.
    if (own == 2) {
        CliText("CC_Yes", vote, sizeof vote);
        colour = VOTE_YES;
    } else if (own == 1) {
        CliText("CC_No", vote, sizeof vote);
        colour = VOTE_NO;
    }
    const int voteItem = GamDialogItem(dialog, "ID_VOTE");
    EngGuiSetItemText(voteItem, vote);
    EngGuiTextSetColor(voteItem, static_cast<int>(colour));
    // Set on each draw, so both buttons follow the right to vote as it changes.
    EngGuiEnableItem(GamDialogItem(dialog, "ID_YES"), mayVote ? 1 : 0);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_NO"), mayVote ? 1 : 0);
}

// ---- Chat window -----------------------------------------------------------------------

void ShowClients()
{
    // Applies the stored checkbox choice, so the list comes back as the player left it when the
    // chat opens again.
    if (sPages.clientsShown)
        EngGuiDialogShow(sPages.clients, 0, 1);
    else
        EngGuiDialogHide(sPages.clients);
}

void DrawChat(int dialog)
{
    const int table = GamDialogItem(dialog, "ID_CHATTABLE");
    MessageLogState& st = gMessageLogState;
    // A new race world starts the log again from 1 under a window that
    // stayed open: its lines follow the old ones rather than never showing.
    if (st.sequence < sPages.lastShown)
        sPages.lastShown = 0;
    for (int i = 0; i < st.count; ++i) {
        const MessageLogLine* l = CliLogLine(i);
        if (!l || l->sequence <= sPages.lastShown)
            continue;
        // Holds the longer of the two forms below. The name's and text's own sizes already count
        // their terminators, and the 8 spare bytes cover the marker, spaces and colon.
        char piece[sizeof l->name + sizeof l->text + 8];
        const int colour = static_cast<int>(l->colour);
        // A line with a sender takes two paragraphs, the name and then the text; a line without
        // one is a notice marked with "!".
        if (l->name[0]) {
            std::snprintf(piece, sizeof piece, " > %s:", l->name);
            EngGuiEditAddParagraph(table, piece, colour);
            EngGuiEditAddParagraph(table, l->text, colour);
        } else {
            std::snprintf(piece, sizeof piece, " ! %s", l->text);
            EngGuiEditAddParagraph(table, piece, colour);
        }
        sPages.lastShown = l->sequence;
        // Drawing a line counts as reading it. The chat switch compares lastSeen with the log to
        // decide whether to light up or open the window.
        st.lastSeen = l->sequence;
    }
    int pollId = 0, open = 0;
    EngNetClientGetPollState(&pollId, &open);
    if (open == 1)
        EngGuiDialogShow(sPages.poll, 0, 1);
    else
        EngGuiDialogHide(sPages.poll);
}

// Hiding and clearing chatOpen belong together: with the flag left set, the next click on the
// switch would hide a window already hidden.
void HideChat()
{
    EngGuiDialogHide(sPages.chat);
    sPages.chatOpen = 0;
}

} // namespace

// ---- Screens ----------------------------------------------------------------------------

int MpdOpenBackground(int)
{
    sPages.background = 0;
    GamOpenDialog(&sPages.background, "idd_background", MpdBackgroundProc);
    EngGuiDialogShow(sPages.background, 2, 0);
    return 0;
}

int MpdUpdateBackground()
{
    return 0;
}

int MpdCloseBackground()
{
    GamCloseDialog(sPages.background);
    sPages.background = 0;
    return 0;
}

int MpdOpenChat(int)
{
    // The handles are cleared before the dialogs are opened, so none from an earlier visit
    // remains. The other four dialogs stay hidden until a handler shows them.
    sPages.chatSwitch = sPages.chat = sPages.clients = sPages.setupShare = sPages.poll = 0;
    GamOpenDialog(&sPages.chatSwitch, "idd_chatswitch", MpdChatSwitchProc);
    GamOpenDialog(&sPages.chat, "idd_chat", MpdChatProc);
    GamOpenDialog(&sPages.clients, "idd_clients", MpdClientsProc);
    GamOpenDialog(&sPages.setupShare, "idd_setupshare", MpdSetupShareProc);
    GamOpenDialog(&sPages.poll, "idd_poll", MpdPollProc);
    EngGuiDialogShow(sPages.chatSwitch, 0, 1);
    return 0;
}

int MpdUpdateChat()
{
    return 0;
}

int MpdCloseChat()
{
    // Closes in the reverse order of opening and clears the handles only after the last dialog is
    // gone.
    GamCloseDialog(sPages.poll);
    GamCloseDialog(sPages.setupShare);
    GamCloseDialog(sPages.clients);
    GamCloseDialog(sPages.chat);
    GamCloseDialog(sPages.chatSwitch);
    sPages.chatSwitch = sPages.chat = sPages.clients = sPages.setupShare = sPages.poll = 0;
    sPages.chatOpen = 0;
    return 0;
}

void MpdBindPages()
{
    GamScreenBind("background", MpdOpenBackground, MpdUpdateBackground, MpdCloseBackground);
    GamScreenBind("chat", MpdOpenChat, MpdUpdateChat, MpdCloseChat);
    GamScreenBind("hostsetup", MpdOpenHostSetup, MpdUpdateHostSetup, MpdCloseHostSetup);
}

// ---- Dialog handlers -------------------------------------------------------------------

int MpdBackgroundProc(int, int, int, const char*)
{
    return 0;
}

int MpdChatSwitchProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        sPages.chatOpen = 0;
        return 1;
    case GUI_MSG_DRAW: {
        const MessageLogState& st = gMessageLogState;
        // A line that must be seen opens the chat by itself. With mustShow 12 and lastSeen 9 the
        // window opens; drawing it brings lastSeen to at least 12, so the player can then close it
        // without it springing open again.
        if (!sPages.chatOpen && st.mustShow > st.lastSeen) {
            EngGuiDialogShow(sPages.chat, 0, 1);
            sPages.chatOpen = 1;
        }
        // The switch is lit only while the chat is closed and the log holds lines not yet drawn.
        EngGuiSetItemState(GamDialogItem(dialog, "ID_CHAT"), !sPages.chatOpen && st.lastSeen < st.sequence ? 1 : 0);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (!Is(item, "ID_CHAT"))
            return 0;
        if (sPages.chatOpen) {
            HideChat();
        } else {
            EngGuiDialogShow(sPages.chat, 0, 1);
            sPages.chatOpen = 1;
        }
        return 1;
    case GUI_MSG_ESCAPE:
        // With the chat closed, Escape is reported as not handled.
        if (!sPages.chatOpen)
            return 0;
        HideChat();
        return 1;
    default:
        return 0;
    }
}

int MpdChatProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // A new window is empty, so starting from 0 makes the first draw copy in the lines the log
        // still holds.
        sPages.lastShown = 0;
        EngGuiEditSetFlag(GamDialogItem(dialog, "ID_CHATTEXT"));
        // The flag and the checkbox must start out equal, because a later click flips the flag
        // without reading the box.
        sPages.clientsShown = 1;
        EngGuiSetItemState(GamDialogItem(dialog, "ID_CLIENTS"), 1);
        return 1;
    case GUI_MSG_ACTIVATE:
        // What is typed once the window is open is chat: no click first.
        EngGuiSetItemState(GamDialogItem(dialog, "ID_CHATTEXT"), 1);
        ShowClients();
        return 1;
    case GUI_MSG_CHECKBOX:
        if (!Is(item, "ID_CLIENTS"))
            return 0;
        sPages.clientsShown = !sPages.clientsShown;
        ShowClients();
        return 1;
    case GUI_MSG_DEACTIVATE:
        // clientsShown is left alone here, so the list returns with the chat.
        EngGuiDialogHide(sPages.clients);
        EngGuiDialogHide(sPages.poll);
        return 1;
    case GUI_MSG_DRAW:
        DrawChat(dialog);
        return 1;
    case GUI_MSG_EDIT: {
        if (!Is(item, "ID_CHATTEXT"))
            return 0;
        // Only arg 1 sends the line; other edit messages are consumed without touching the text.
        if (arg != 1)
            return 1;
        const int edit = GamDialogItem(dialog, "ID_CHATTEXT");
        char line[CHAT_LINE_SIZE] = "";
        EngGuiEditGetText(edit, sizeof line, line);
        line[sizeof line - 1] = '\0';
        CmdHandleChatLine(line);
        // The box is emptied after the line has been handled, ready for the next one.
        EngGuiSetItemText(edit, "");
        return 1;
    }
    case GUI_MSG_ESCAPE:
        HideChat();
        return 1;
    default:
        return 0;
    }
}

int MpdClientsProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        sPages.selected = -1;
        return 1;
    case GUI_MSG_ACTIVATE:
        return 1;
    case GUI_MSG_DRAW:
        DrawClients(dialog);
        return 1;
    case GUI_MSG_LIST_SELECT: {
        if (!Is(item, "ID_LIST"))
            return 0;
        const int list = GamDialogItem(dialog, "ID_LIST");
        int row = -1, id = -1;
        EngGuiListGetSelection(list, &row);
        // No selected row, or a row without readable data, clears the selection.
        if (row < 0 || EngGuiListGetRowData(list, row, &id) != 0)
            id = -1;
        sPages.selected = id;
        return 1;
    }
    case GUI_MSG_CLICK:
        if (Is(item, "ID_SETUPSHARE")) {
            if (sPages.selected >= 0) {
                // The target is fixed at this moment. The client list keeps redrawing behind the
                // chooser and may change or drop the selection meanwhile.
                sPages.shareTarget = sPages.selected;
                EngGuiDialogShow(sPages.setupShare, 1, 0);
            }
        } else if (Is(item, "ID_KICK")) {
            RemoveSelected(0);
        } else if (Is(item, "ID_EJECT")) {
            RemoveSelected(1);
        } else {
            return 0;
        }
        return 1;
    default:
        return 0;
    }
}

int MpdSetupShareProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    // The folder is read again on each activation, so setups saved since the last visit appear.
    case GUI_MSG_ACTIVATE:
        ListSetups(dialog);
        return 1;
    case GUI_MSG_LIST_SELECT:
        if (!Is(item, "ID_LIST"))
            return 0;
        // A select message with arg 1 shares at once, as the OK button does; any other only moves
        // the selection.
        if (arg == 1)
            ShareSelected(dialog);
        return 1;
    case GUI_MSG_CLICK:
        if (Is(item, "ID_OK"))
            ShareSelected(dialog);
        else if (Is(item, "ID_CANCEL"))
            EngGuiDialogHide(dialog);
        else
            return 0;
        return 1;
    default:
        return 0;
    }
}

int MpdPollProc(int dialog, int message, int, const char* item)
{
    // A click only sends the vote, 2 for yes or 1 for no. The label changes when a later draw
    // reads the own vote back from the network layer.
    switch (message) {
    case GUI_MSG_DRAW:
        DrawPoll(dialog);
        return 1;
    case GUI_MSG_CLICK:
        if (Is(item, "ID_YES"))
            EngNetClientSendVote(2);
        else if (Is(item, "ID_NO"))
            EngNetClientSendVote(1);
        else
            return 0;
        return 1;
    default:
        return 0;
    }
}
