// What every event pit shares: the spectator's join, race-control requests,
// the event settings, the tabs and buttons of an event panel, the live
// session and weather lines, opening and closing a pit screen's dialogs,
// and the confirmation of leaving the event.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/menus/rsu_track.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// ---- Event ------------------------------------------------------------------------------

// The rider's join request: the profile's choices, as the join fills it.
int PitJoinEvent()
{
    const ProfileSettings& p = gProfileSettings;
    // A nonzero result means the profile's bike is not one the event's categories and bike list
    // take. No request is sent then: the filter gets the event's track, layout and both lists, and
    // the player goes to the bike choice instead.
    if (CatBikeNameMatches(p.bikeId, gCliServerData.categories, gCliServerData.allowedBikes) != 0) {
        BikeChoiceFilter& f = gBikeChoiceFilter;
        StrCopy(f.trackId, sizeof f.trackId, gCliServerData.trackId);
        StrCopy(f.layoutId, sizeof f.layoutId, gCliServerData.layoutId);
        StrCopy(f.categoryList, sizeof f.categoryList, gCliServerData.categories);
        StrCopy(f.bikeList, sizeof f.bikeList, gCliServerData.allowedBikes);
        GamScreenGoTo("chat/home/bike_choose", BIKE_CHOICE_CHANGE);
        return 0;
    }
    // Reached only with a bike the event takes. The request goes out as the raw bytes of the whole
    // structure, so its layout is part of what the server receives.
    JoinRequest j;
    CliFillJoinRequest(&j, 0);
    EngNetClientSendChangeRequest(&j, static_cast<int>(sizeof j));
    return 0;
}

// A session start (command 1 with the session) or a track reset (3).
int PitRequestRaceControl(int command, int session)
{
    // Starts at 0 so that a query that writes nothing counts as no privileges and the command goes
    // to the vote, not out as an order.
    int privileges = 0;
    EngNetClientGetPrivileges(&privileges);
    const int32_t data = session;
    // Only a session start carries data, the four bytes of the session number. For a track reset
    // the size is 0 and the pointer null, so the session argument is ignored; PitEventInfoMessage
    // passes 0 there.
    const int size = command == 1 ? static_cast<int>(sizeof data) : 0;
    if (privileges > 0)
        EngNetClientSendBossMessage(command, size ? &data : nullptr, size);
    else
        EngNetClientSendPollCreate(10, command, 50, size ? &data : nullptr, size);
    return 0;
}

// Writes each setting as text into the dialog's items, mostly from the server data; only the
// event's name comes from the race copy's header.
int PitFillEventSettings(int dialog)
{
    RaceEventHeader h{};
    RaceCliGetHeader(&h);
    // The header starts zeroed and its last byte is forced to zero, so the name is a terminated
    // string even when it fills the whole array or when nothing was fetched.
    h.name[sizeof h.name - 1] = '\0';
    const ServerData& d = gCliServerData;
    auto set = [dialog](const char* item, const char* text) { EngGuiSetItemText(GamDialogItem(dialog, item), text); };
    set("ID_EVENTNAME", h.name);
    set("ID_DAMAGE", d.damage ? "Off" : "On");
    set("ID_REALISTICWEATHER", d.realisticWeather ? "On" : "Off");
    set("ID_FORCECOCKPIT", d.forceCockpit ? "On" : "Off");
    set("ID_AIDS", d.noAids ? "Off" : "On");
    set("ID_TYRESETS", d.limitedTyreSets ? "Limited" : "Free");
    // The text buffer holds both display names at their longest: 255 + 3 for the separator + 255
    // is 513 characters, below 600. The lists are converted from local copies, so the server data
    // keeps its own.
    char categories[256] = "", bikes[256] = "", text[600];
    char lists[2][100];
    StrCopy(lists[0], sizeof lists[0], d.categories);
    StrCopy(lists[1], sizeof lists[1], d.allowedBikes);
    CatListToDisplayText(lists[0], categories, sizeof categories);
    CatListToDisplayText(lists[1], bikes, sizeof bikes);
    // The copied lists decide the form, not their display texts: both filled gives "categories +
    // bikes", one filled gives that one alone, and two empty lists mean no restriction, shown as
    // "Open".
    if (lists[0][0] && lists[1][0])
        std::snprintf(text, sizeof text, "%s + %s", categories, bikes);
    else if (lists[1][0])
        StrCopy(text, sizeof text, bikes);
    else if (lists[0][0])
        StrCopy(text, sizeof text, categories);
    else
        StrCopy(text, sizeof text, "Open");
    set("ID_CATEGORY", text);
    return 0;
}

int PitTabsMessage(const PitTabSet& tabs, int dialog, int message, int arg, const char* item)
{
    char path[CAT_PATH_SIZE];
    // A reference to the caller's variable, so the tab chosen here is what the panel's owner sees,
    // and it outlives the dialog.
    int& current = *tabs.current;
    switch (message) {
    case GUI_MSG_OPEN:
        // The tab is set to 0 before the read, as the value to keep when the profile has no entry.
        // The range check matters because activate and deactivate index the items and dialogs with
        // it unchecked: a stored 3 in a panel of three tabs falls back to 0.
        current = 0;
        MenuProfilePath(path);
        EngIniReadInt(path, "ui", tabs.key, &current);
        if (current < 0 || current >= tabs.count)
            current = 0;
        return 1;
    case GUI_MSG_CLOSE:
        MenuProfilePath(path);
        EngIniWriteInt(path, "ui", tabs.key, current);
        return 1;
    case GUI_MSG_ACTIVATE:
        EngGuiSetItemState(GamDialogItem(dialog, tabs.items[current]), 1);
        return 1;
    case GUI_MSG_DEACTIVATE:
        EngGuiDialogHide(tabs.dialogs[current]);
        return 1;
    case GUI_MSG_TAB:
        // A tab message arrives for the tab being left as well as the one being entered. A nonzero
        // arg hides that tab's dialog and leaves the current tab alone; arg 0 shows the dialog and
        // makes the tab current, so only an entered tab is ever stored on close.
        for (int t = 0; t < tabs.count; ++t) {
            if (StrICmp1252(item, tabs.items[t]) != 0)
                continue;
            const int shown = tabs.dialogs[t];
            if (arg != 0) {
                EngGuiDialogHide(shown);
                return 1;
            }
            // Refilled at every showing, so the page follows the track and layout the server data
            // holds at that moment.
            if (t == tabs.trackTab)
                RsuFillTrackInfo(shown, gCliServerData.trackId, gCliServerData.layoutId);
            EngGuiDialogShow(shown, 0, 0);
            current = t;
            return 1;
        }
        return 0;
    default:
        return -1;
    }
}

// The first matching name wins, and each branch ends in the shared return of 1. Back does not
// leave by itself: it shows the confirmation, and PitExitConfirmProc does the leaving.
int PitEventButtonClick(int exitDialog, const char* item)
{
    if (StrICmp1252(item, "ID_BACK") == 0)
        EngGuiDialogShow(exitDialog, 1, 0);
    else if (StrICmp1252(item, "ID_TOTRACK") == 0)
        GamScreenGoTo("mtrackm", 1);
    else if (StrICmp1252(item, "ID_SETTINGS") == 0)
        GamScreenGoTo("chat/pit/settings", 0);
    else if (StrICmp1252(item, "ID_REPLAY") == 0)
        GamScreenGoTo("chat/replay", 3);
    else if (StrICmp1252(item, "ID_GARAGE") == 0)
        GamScreenGoTo("chat/pit/setup", 0);
    else if (StrICmp1252(item, "ID_JOIN") == 0)
        PitJoinEvent();
    else
        return 0;
    return 1;
}

int PitEventPanelMessage(const PitTabSet& tabs, int exitDialog, int dialog, int message, int arg, const char* item)
{
    // The tabs answer first, and their 0 for an unknown tab is final too. Only -1 lets the message
    // go on to escape and the buttons.
    if (const int handled = PitTabsMessage(tabs, dialog, message, arg, item); handled >= 0)
        return handled;
    if (message == GUI_MSG_ESCAPE) {
        EngGuiDialogShow(exitDialog, 1, 0);
        return 1;
    }
    if (message == GUI_MSG_CLICK)
        return PitEventButtonClick(exitDialog, item);
    return -1;
}

int PitEventTabsMessage(const int* tabDialogs, const char* key, int* current, int exitDialog, int dialog, int message,
                        int arg, const char* item)
{
    // The order must match the caller's tabDialogs, which are paired with these items by index.
    // Index 2, the track information, is also given as the track tab below.
    static const char* const kTabs[] = {"ID_EVENTINFO", "ID_RESULTS", "ID_TRACKINFO"};
    const PitTabSet tabs = {kTabs, tabDialogs, 3, 2, key, current};
    if (const int handled = PitEventPanelMessage(tabs, exitDialog, dialog, message, arg, item); handled >= 0)
        return handled;
    // Only a draw is handed back to the panel; any other leftover message becomes 0, so the panel
    // can treat -1 as "draw now".
    return message == GUI_MSG_DRAW ? -1 : 0;
}

int PitEventInfoMessage(int dialog, int message, const char* item)
{
    if (message == GUI_MSG_DRAW) {
        PitShowAdminButton(dialog);
        // A rider without privileges asks by vote: the page says what was
        // asked and how the vote ended, so that the session's jump is no
        // surprise.
        EngGuiSetItemText(GamDialogItem(dialog, "ID_POLL"), gPollNotice.asked);
        EngGuiSetItemText(GamDialogItem(dialog, "ID_POLLRESULT"), gPollNotice.outcome);
        return 1;
    }
    if (message != GUI_MSG_CLICK)
        return -1;
    if (StrICmp1252(item, "ID_RESETTRACK") == 0) {
        PitRequestRaceControl(3, 0);
        return 1;
    }
    if (StrICmp1252(item, "ID_ADMIN") == 0) {
        GamScreenGoTo("chat/pit/multi_racesetup", 1);
        return 1;
    }
    return 0;
}

// Looked up again at each draw, so the button follows a change of privileges while the page is
// open. The threshold is higher than for race control: a rider with privileges of exactly 1 sends
// commands outright but does not see this button.
int PitShowAdminButton(int dialog)
{
    int privileges = 0;
    EngNetClientGetPrivileges(&privileges);
    const int admin = GamDialogItem(dialog, "ID_ADMIN");
    if (privileges > 1)
        EngGuiShowItem(admin);
    else
        EngGuiHideItem(admin);
    return 0;
}

// ---- Lines ------------------------------------------------------------------------------

int PitSessionLine(char* text, int size)
{
    static const char* const kNames[] = {"CC_Waiting", "CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
    int s = 0, phase = 0;
    RaceCliGetCurrentSession(&s, &phase);
    char name[128] = "?????", phaseText[128] = "????";
    if (s >= 0 && s <= 4)
        CliText(kNames[s], name, sizeof name);
    const char* phaseKey = nullptr;
    if (s == 0) {
        phaseText[0] = '\0';
    } else if (s >= 1 && s <= 3) {
        phaseKey = phase == RACE_PHASE_RUNNING            ? "CC_InProgress"
                   : phase == RACE_PHASE_SESSION_COMPLETE ? "CC_Complete"
                                                          : nullptr;
    } else if (s == 4) {
        switch (phase) {
        case RACE_PHASE_SIGHTING_LAP:
            phaseKey = "CC_SightingLap";
            break;
        case RACE_PHASE_WARMUP_LAP:
            phaseKey = "CC_WarmupLap";
            break;
        case RACE_PHASE_PRE_START:
            phaseKey = "CC_PreStart";
            break;
        case RACE_PHASE_RUNNING:
            phaseKey = "CC_InProgress";
            break;
        case RACE_PHASE_START_SEQUENCE:
            phaseKey = "CC_StartSequence";
            break;
        case RACE_PHASE_RACE_OVER:
            phaseKey = "CC_RaceOver";
            break;
        case RACE_PHASE_COMPLETE:
            phaseKey = "CC_Complete";
            break;
        default:
            break;
        }
    }
    if (phaseKey)
        CliText(phaseKey, phaseText, sizeof phaseText);
    char clock[128] = "";
    if (s == 4 && phase == RACE_PHASE_RUNNING) {
        // A running race counts laps instead of time, by the first classified entry. With 10 laps,
        // a leader who has done 3 gives "4 / 10", 9 gives the last-lap text and 10 the finish
        // text. With no classified entry the leader's laps stay 0, so the count starts at lap 1.
        int leader = 0, leaderLaps = 0, raceLaps = 0;
        if (RaceCliGetClassifiedEntry(4, 0, &leader) == 0)
            RaceCliGetLapCount(leader, 4, &leaderLaps);
        RaceCliGetRaceLaps(4, &raceLaps);
        if (leaderLaps == raceLaps) {
            CliText("CC_finish", clock, sizeof clock);
        } else if (leaderLaps + 1 == raceLaps) {
            CliText("CC_lastlap", clock, sizeof clock);
        } else {
            char lap[64];
            CliText("CC_lap", lap, sizeof lap);
            std::snprintf(clock, sizeof clock, "%s %d / %d", lap, leaderLaps + 1, raceLaps);
        }
    } else if (!(s == 4 && phase == RACE_PHASE_START_SEQUENCE)) {
        // Every other state shows the session clock, except the race's start sequence, which
        // leaves the clock empty so that nothing is appended.
        int ms = 0;
        RaceCliGetSessionClock(&ms);
        TxtFormatClockMs(clock, ms);
    }
    if (phaseText[0])
        std::snprintf(text, static_cast<size_t>(size), "%s : %s", name, phaseText);
    else
        StrCopy(text, size, name);
    if (clock[0]) {
        // The clock is appended behind what is already written, limited to the space left, so a
        // short buffer cuts the line instead of overrunning.
        const size_t used = std::strlen(text);
        std::snprintf(text + used, static_cast<size_t>(size) - used, "  %s", clock);
    }
    return 0;
}

int PitWeatherLine(char* text, int size)
{
    static const char* const kConditions[] = {"CC_Clear", "CC_Cloudy", "CC_Rainy"};
    static const char* const kCompass[] = {"CC_North", "CC_Northeast", "CC_East", "CC_Southeast",
                                           "CC_South", "CC_Southwest", "CC_West", "CC_Northwest"};
    int s = 0, phase = 0, weather = 0;
    RaceCliGetCurrentSession(&s, &phase);
    float air = 0, ground = 0, wind = 0, direction = 0;
    RaceCliGetSessionConditions(s, &weather, &air, &ground, &wind, &direction);
    // A code outside the three known ones shows no condition.
    char condition[128] = "";
    if (weather >= 0 && weather <= 2)
        CliText(kConditions[weather], condition, sizeof condition);
    char airWord[64], groundWord[64], temperatures[256];
    CliText("CC_airtemp", airWord, sizeof airWord);
    CliText("CC_groundtemp", groundWord, sizeof groundWord);
    // Cuts toward zero. Values that are not finite or reach a million become 0, because converting
    // them to int could be undefined.
    auto truncated = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e6 ? static_cast<int>(v) : 0; };
    const int units = gProfileSettings.units;
    // Fahrenheit adds 32 after the cut: 20.7 C gives 37.26, cut to 37, shown as 69 F.
    if (units == 1)
        std::snprintf(temperatures, sizeof temperatures, "%s: %d F - %s: %d F", airWord,
                      truncated(static_cast<double>(air) * 1.8) + 32, groundWord,
                      truncated(static_cast<double>(ground) * 1.8) + 32);
    else
        std::snprintf(temperatures, sizeof temperatures, "%s: %d C - %s: %d C", airWord, truncated(air), groundWord,
                      truncated(ground));
    // A negative or large direction is brought into 0..359 first.
    double degrees = std::isfinite(direction) ? std::fmod(static_cast<double>(direction), 360.0) : 0.0;
    // The remainder keeps the sign of the direction, so -90 stays -90 and becomes 270 here, which
    // is west.
    if (degrees < 0)
        degrees += 360.0;
    // Rounds to the nearest of eight points, 45 degrees apart. The final remainder wraps the top
    // of the circle: 350 / 45 is 7.8, rounds to 8 and becomes 0, north.
    const int point = static_cast<int>(std::lround(degrees / 45.0)) % 8;
    char compass[64];
    CliText(kCompass[point], compass, sizeof compass);
    char windText[128];
    // Wind is converted from metres per second: 10 gives 36 km/h or 22 mph. Only units 0 shows
    // km/h while only units 1 shows Fahrenheit, so any other value pairs Celsius with mph.
    if (units == 0)
        std::snprintf(windText, sizeof windText, "%d km/h %s", truncated(static_cast<double>(wind) * 3.6), compass);
    else
        std::snprintf(windText, sizeof windText, "%d mph %s", truncated(static_cast<double>(wind) * 2.23694), compass);
    std::snprintf(text, static_cast<size_t>(size), "%s, %s, %s", condition, temperatures, windText);
    return 0;
}

// ---- Screens ------------------------------------------------------------------------------

int PitOpenDialogs(const PitDialogRow* rows, int* handles, int count)
{
    for (int i = 0; i < count; ++i) {
        // Cleared before opening, so the handle is 0 and not a leftover if the open call stores
        // nothing.
        handles[i] = 0;
        GamOpenDialog(&handles[i], rows[i].name, rows[i].proc);
    }
    return 0;
}

int PitCloseDialogs(int* handles, int count)
{
    for (int i = 0; i < count; ++i) {
        GamCloseDialog(handles[i]);
        handles[i] = 0;
    }
    return 0;
}

// The index is not checked, so shown must lie within count. All dialogs are opened first, since
// one panel's messages may use the handles of others.
int PitScreenOpen(const PitDialogRow* rows, int* handles, int count, int shown)
{
    PitOpenDialogs(rows, handles, count);
    EngGuiDialogShow(handles[shown], 0, 0);
    return 0;
}

// Enter counts as yes and escape as no. Declining only hides the confirmation, leaving the pit
// screen underneath as it was; confirming goes back a screen.
int PitExitConfirmProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    case GUI_MSG_ENTER:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_NO") == 0) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_YES") == 0) {
            GamScreenBack();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
