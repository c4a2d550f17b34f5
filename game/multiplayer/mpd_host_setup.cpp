/*
 * Runs the page on which a player sets up a session to host. The page's values live in one static
 * block: opening the dialog loads them from the profile, spins and edits change them, and closing
 * writes them back. Continuing copies them into the shared host settings, turning presets into
 * real values, and moves on to the race setup screen. The password is the exception, as it is
 * neither loaded from nor written to the profile.
 */
#include "game/multiplayer/mpd_host_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

constexpr int NAME_SIZE = 64;
constexpr int LOCATION_SIZE = 32;
constexpr int PASSWORD_SIZE = 32;
constexpr int CLIENTS_MIN = 2, CLIENTS_MAX = 24;
constexpr int BANDWIDTH_MAX = 4, PING_MAX = 10, RATING_MAX = 4;
constexpr int PING_STEP_MS = 50;

// Indexed directly by preset, so each table needs one entry more than its maximum: five texts for
// 0 to 4. A larger maximum needs a new text here as well.
const char* const kBandwidthKeys[] = {"CC_VeryLow", "CC_Low", "CC_Medium", "CC_High", "CC_VeryHigh"};
const char* const kRatingTexts[] = {"--", "D [800 - 1199]", "C [1200 - 1599]", "B [1600 - 1999]", "A [2000+]"};

// Bandwidth, ping and rating are kept, and saved in the profile, as preset numbers and not as the
// values they stand for.
struct {
    int dialog;
    char name[NAME_SIZE];
    char location[LOCATION_SIZE];
    char password[PASSWORD_SIZE];
    int passwordFlag;
    int maxClients;
    int bandwidth; // preset 0..4
    int ping;      // preset 0..10, times 50 ms
    int rating;    // class 0..4
} sHost;

void ProfilePath(char* path)
{
    GamProfilePath(path, "profile.ini");
}

void ShowValues(int dialog)
{
    EngGuiSetItemInt(GamDialogItem(dialog, "ID_MAXCLIENT"), sHost.maxClients);
    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_BANDWIDTH"), kBandwidthKeys[sHost.bandwidth]);
    // Preset 0 shows "--" in place of a time; preset 3 shows 150.
    char ping[16] = "--";
    if (sHost.ping > 0)
        std::snprintf(ping, sizeof ping, "%d", sHost.ping * PING_STEP_MS);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_MAXPING"), ping);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_RATING"), kRatingTexts[sHost.rating]);
}

// A hand-edited profile may hold anything; every spin must still show a
// value it has a text for.
void Load(int dialog)
{
    char path[260];
    ProfilePath(path);
    // Each default is set before its key is read, and the name is read over it.
    StrCopy(sHost.name, sizeof sHost.name, "unnamedSession");
    EngIniReadString(path, "ui", "hostsetup_name", sHost.name, sizeof sHost.name);
    sHost.name[sizeof sHost.name - 1] = '\0';
    EngGuiSetItemText(GamDialogItem(dialog, "ID_SESSIONNAME"), sHost.name);

    // The password starts empty each time the page opens.
    sHost.password[0] = '\0';
    sHost.passwordFlag = 0;
    EngGuiSetItemText(GamDialogItem(dialog, "ID_PASSWORD"), "");

    sHost.maxClients = CLIENTS_MAX;
    EngIniReadInt(path, "ui", "hostsetup_maxclients", &sHost.maxClients);
    sHost.bandwidth = 2;
    sHost.ping = 0;
    sHost.rating = 0;
    sHost.location[0] = '\0';
    EngIniReadInt(path, "ui", "hostsetup_bandwidth", &sHost.bandwidth);
    EngIniReadInt(path, "ui", "hostsetup_maxping", &sHost.ping);
    EngIniReadInt(path, "ui", "hostsetup_rating", &sHost.rating);
    EngIniReadString(path, "ui", "hostsetup_location", sHost.location, sizeof sHost.location);
    sHost.location[sizeof sHost.location - 1] = '\0';
    // Must come before ShowValues, which uses the bandwidth and rating as table indexes: a stored
    // bandwidth of 9 becomes 4 and -3 becomes 0, where either would otherwise read outside the
    // table.
    sHost.maxClients = std::clamp(sHost.maxClients, CLIENTS_MIN, CLIENTS_MAX);
    sHost.bandwidth = std::clamp(sHost.bandwidth, 0, BANDWIDTH_MAX);
    sHost.ping = std::clamp(sHost.ping, 0, PING_MAX);
    sHost.rating = std::clamp(sHost.rating, 0, RATING_MAX);
    ShowValues(dialog);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_LOCATION"), sHost.location);
}

void Store()
{
    char path[260];
    ProfilePath(path);
    // Brackets the six writes so that they are committed together. The commit is made only if the
    // hold began, since otherwise there is nothing to commit.
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteString(path, "ui", "hostsetup_name", sHost.name);
    EngIniWriteInt(path, "ui", "hostsetup_maxclients", sHost.maxClients);
    EngIniWriteInt(path, "ui", "hostsetup_bandwidth", sHost.bandwidth);
    EngIniWriteInt(path, "ui", "hostsetup_maxping", sHost.ping);
    EngIniWriteInt(path, "ui", "hostsetup_rating", sHost.rating);
    EngIniWriteString(path, "ui", "hostsetup_location", sHost.location);
    if (held)
        IniHoldCommit();
}

// Moves one value a single step and stops at its ends without wrapping: 24 clients stay 24 on
// another step up. Returns 0 for an item that is not one of the four spins, so the message counts
// as not handled.
int Spin(int dialog, const char* item, int right)
{
    const int step = right ? 1 : -1;
    if (!StrICmp1252(item, "ID_MAXCLIENT"))
        sHost.maxClients = std::clamp(sHost.maxClients + step, CLIENTS_MIN, CLIENTS_MAX);
    else if (!StrICmp1252(item, "ID_BANDWIDTH"))
        sHost.bandwidth = std::clamp(sHost.bandwidth + step, 0, BANDWIDTH_MAX);
    else if (!StrICmp1252(item, "ID_MAXPING"))
        sHost.ping = std::clamp(sHost.ping + step, 0, PING_MAX);
    else if (!StrICmp1252(item, "ID_RATING"))
        sHost.rating = std::clamp(sHost.rating + step, 0, RATING_MAX);
    else
        return 0;
    ShowValues(dialog);
    return 1;
}

void Continue(int dialog)
{
    // The button is disabled without a name; a click that slips through
    // still must not host a nameless session.
    if (!sHost.name[0])
        return;
    // The password is fetched only now, because the edit handler does not follow that box.
    char password[PASSWORD_SIZE] = "";
    EngGuiEditGetText(GamDialogItem(dialog, "ID_PASSWORD"), sizeof password, password);
    password[sizeof password - 1] = '\0';
    if (password[0]) {
        sHost.passwordFlag = 1;
        StrCopy(sHost.password, sizeof sHost.password, password);
    }
    HostSettings& h = gHostSettings;
    // Resets the whole record first, so that settings of a session hosted earlier do not carry
    // over into fields not set below.
    h = HostSettings{};
    StrCopy(h.sessionName, sizeof h.sessionName, sHost.name);
    h.maxClients = sHost.maxClients;
    h.passwordFlag = sHost.passwordFlag;
    StrCopy(h.password, sizeof h.password, sHost.password);
    MpdBandwidthFromPreset(sHost.bandwidth, &h.bandwidth);
    // Preset 4 gives 200 ms, and preset 0 stays 0.
    h.maxPing = sHost.ping * PING_STEP_MS;
    h.pollsDisabled = 1;
    h.ratingClass = sHost.rating;
    StrCopy(h.location, sizeof h.location, sHost.location);
    GamScreenGoTo("home/multi_racesetup", 0);
}

} // namespace

int MpdBandwidthFromPreset(int preset, int* value)
{
    // Preset 0 has no case of its own and takes the default 56, as does any number outside the
    // list. Only -1 gives 0, a preset this page cannot produce because its range starts at 0. The
    // return value is 0 in each case.
    switch (preset) {
    case -1:
        *value = 0;
        break;
    case 1:
        *value = 64;
        break;
    case 2:
        *value = 128;
        break;
    case 3:
        *value = 192;
        break;
    case 4:
        *value = 384;
        break;
    default:
        *value = 56;
        break;
    }
    return 0;
}

int MpdOpenHostSetup(int)
{
    // The old handle is cleared before opening; the values themselves are loaded by the dialog's
    // open message.
    sHost.dialog = 0;
    GamOpenDialog(&sHost.dialog, "idd_host_setup", MpdHostSetupProc);
    EngGuiDialogShow(sHost.dialog, 0, 0);
    return 0;
}

int MpdUpdateHostSetup()
{
    return 0;
}

int MpdCloseHostSetup()
{
    GamCloseDialog(sHost.dialog);
    sHost.dialog = 0;
    return 0;
}

int MpdHostSetupProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        Load(dialog);
        return 1;
    case GUI_MSG_CLOSE:
        // Saving hangs on the dialog closing and not on a button, so values are kept whether the
        // player goes back or continues.
        Store();
        return 1;
    case GUI_MSG_DRAW:
        // Checked on each draw, so the button follows the name as it is typed or erased.
        EngGuiEnableItem(GamDialogItem(dialog, "ID_CONTINUE"), sHost.name[0] ? 1 : 0);
        return 1;
    case GUI_MSG_SPIN:
        return Spin(dialog, item, arg == 1);
    case GUI_MSG_EDIT: {
        // Enter, or every change while the box has the focus.
        if (arg != 1 && arg != 3)
            return 1;
        if (!StrICmp1252(item, "ID_SESSIONNAME")) {
            // The text goes straight into the page state, which is why Continue and Store need not
            // read this box again.
            EngGuiEditGetText(GamDialogItem(dialog, item), sizeof sHost.name, sHost.name);
            sHost.name[sizeof sHost.name - 1] = '\0';
        } else if (!StrICmp1252(item, "ID_LOCATION")) {
            EngGuiEditGetText(GamDialogItem(dialog, item), sizeof sHost.location, sHost.location);
            sHost.location[sizeof sHost.location - 1] = '\0';
        }
        // Edits in other boxes, the password among them, are consumed without being stored.
        return 1;
    }
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (!StrICmp1252(item, "ID_BACK"))
            GamScreenBack();
        else if (!StrICmp1252(item, "ID_CONTINUE"))
            Continue(dialog);
        else
            return 0;
        return 1;
    default:
        return 0;
    }
}
