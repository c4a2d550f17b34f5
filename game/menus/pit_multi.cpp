// The race pit "multi_pit": a frame with three tabs, the buttons to the
// track, garage, settings and replay, the live session and weather lines;
// the event information with its session requests; the results with their
// session and view pull-downs routing to the result tables, and their
// export; and the confirmation of leaving the event.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/showroom.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/menus/rsu_track.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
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

int gPitTab;

namespace {

enum PitDialog {
    PIT_FRAME,
    PIT_INFO,
    PIT_RESULTS,
    PIT_EXPORT,
    PIT_TRACK,
    PIT_ENTRIES,
    PIT_GRID,
    PIT_CLASSIFICATION,
    PIT_PRACTICE,
    PIT_ANALYSIS,
    PIT_IDEAL,
    PIT_PENALTIES,
    PIT_EXIT,
    PIT_DIALOGS
};

const PitDialogRow kDialogs[PIT_DIALOGS] = {
    {"idd_multi_pit", PitMultiProc},
    {"idd_race_info", PitRaceInfoProc},
    {"idd_race_results", PitRaceResultsProc},
    {"idd_export_save", ExpExportDialogProc},
    {"idd_track_info_pit", RsuTrackInfoPitProc},
    {"idd_race_entries", PitRaceEntriesProc},
    {"idd_race_startinggrid", PitStartingGridProc},
    {"idd_race_classification", PitClassificationProc},
    {"idd_race_practice", PitPracticeProc},
    {"idd_race_analysis", PitAnalysisProc},
    {"idd_race_ideallaptime", PitIdealLapProc},
    {"idd_race_penalties", PitPenaltiesProc},
    {"idd_raceexit", PitExitConfirmProc},
};

int sDialogs[PIT_DIALOGS];

const char* const kSessionKeys[] = {"CC_entries", "CC_practice", "CC_qualify", "CC_warmup", "CC_race"};
const char* const kTimedViews[] = {"CC_classification", "CC_analysis", "CC_ideallaptime"};
const char* const kRaceViews[] = {"CC_startinggrid", "CC_classification", "CC_fastestlap", "CC_analysis",
                                  "CC_penalties"};

void Word(const char* key, char* out, int size)
{
    CliText(key, out, size);
}

// The result table of (scope, view, session), PIT_DIALOGS for none.
int ViewDialog(int scope, int view, int session)
{
    if (scope == 0)
        return view == 0 ? PIT_ENTRIES : PIT_DIALOGS;
    if (scope != 1)
        return PIT_DIALOGS;
    if (session >= 1 && session <= 3) {
        static const int views[] = {PIT_PRACTICE, PIT_ANALYSIS, PIT_IDEAL};
        return view >= 0 && view < 3 ? views[view] : PIT_DIALOGS;
    }
    if (session == 4) {
        static const int views[] = {PIT_GRID, PIT_CLASSIFICATION, PIT_PRACTICE, PIT_ANALYSIS, PIT_PENALTIES};
        return view >= 0 && view < 5 ? views[view] : PIT_DIALOGS;
    }
    return PIT_DIALOGS;
}

int InWorld()
{
    int summary = 0, result = 0, detail = 0, extra = 0;
    EngNetClientGetState(&summary, &result, &detail, &extra);
    return summary == NET_SUMMARY_IN_WORLD;
}

void SetButton(int dialog, const char* name, bool shown, bool enabled)
{
    const int item = GamDialogItem(dialog, name);
    if (shown)
        EngGuiShowItem(item);
    else
        EngGuiHideItem(item);
    EngGuiEnableItem(item, enabled ? 1 : 0);
}

void UpdateButtons(int dialog)
{
    int session = 0, phase = 0;
    RaceCliGetCurrentSession(&session, &phase);
    const bool inWorld = InWorld() != 0;
    if (gLocalClient.spectator) {
        SetButton(dialog, "ID_JOIN", true, inWorld && session != 4);
        EngGuiHideItem(GamDialogItem(dialog, "ID_TOTRACK"));
        EngGuiHideItem(GamDialogItem(dialog, "ID_GARAGE"));
        return;
    }
    EngGuiHideItem(GamDialogItem(dialog, "ID_JOIN"));
    EngGuiShowItem(GamDialogItem(dialog, "ID_GARAGE"));
    bool enabled = inWorld && session != 0;
    const RiderSlot* local = CliLocalSlot();
    int status = 0, reason = 0;
    if (local && RaceCliGetEntryStatus(local->raceNumber, session, &status, &reason) == 0 &&
        status != RIDER_STATUS_RUNNING)
        enabled = false;
    if (session >= 1 && session <= 3 && phase == RACE_PHASE_SESSION_COMPLETE)
        enabled = false;
    if (session == 4 &&
        (phase == RACE_PHASE_RUNNING || phase == RACE_PHASE_START_SEQUENCE || phase == RACE_PHASE_WARMUP_LAP ||
         phase == RACE_PHASE_RACE_OVER || phase == RACE_PHASE_COMPLETE))
        enabled = false;
    SetButton(dialog, "ID_TOTRACK", true, enabled);
}

void FillEventInfo(int dialog)
{
    PitFillEventSettings(dialog);
    RaceEventHeader h{};
    RaceCliGetHeader(&h);
    auto set = [dialog](const char* item, const char* text) { EngGuiSetItemText(GamDialogItem(dialog, item), text); };
    char text[128];
    struct Length {
        const char* item;
        const char* start;
        int minutes;
    };
    char minute[64];
    Word("CC_minute", minute, sizeof minute);
    for (const Length& l : {Length{"ID_PRACTICELENGTH", "ID_PRACTICESTART", h.practiceMinutes},
                            Length{"ID_QUALIFYLENGTH", "ID_QUALIFYSTART", h.qualifyMinutes},
                            Length{"ID_WARMUPLENGTH", "ID_WARMUPSTART", h.warmupMinutes}}) {
        if (l.minutes == 0) {
            set(l.item, "-");
            EngGuiEnableItem(GamDialogItem(dialog, l.start), 0);
        } else {
            std::snprintf(text, sizeof text, "%d %s", l.minutes, minute);
            set(l.item, text);
        }
    }
    set("ID_SIGHTINGLAP", h.sightingLap ? "On" : "Off");
    set("ID_WARMUPLAP", h.warmupLap ? "On" : "Off");
    if (h.raceLaps == 0) {
        set("ID_RACELENGTH", "-");
        EngGuiEnableItem(GamDialogItem(dialog, "ID_RACESTART"), 0);
    } else {
        char laps[64];
        Word(h.raceLaps == 1 ? "CC_lap" : "CC_laps", laps, sizeof laps);
        std::snprintf(text, sizeof text, "%d %s", h.raceLaps, laps);
        set("ID_RACELENGTH", text);
    }
}

// The selection's texts for the pull-downs.
void SelectionFromCurrent()
{
    int s = 0, phase = 0;
    RaceCliGetCurrentSession(&s, &phase);
    PitResultsSelection& r = gPitResults;
    if (s >= 1 && s <= 4) {
        r.scope = 1;
        r.session = s;
        r.view = s == 4 ? 1 : 0;
    } else {
        r.scope = r.session = r.view = 0;
    }
    r.seenSession = s;
}

void ExportSelection()
{
    const PitResultsSelection& r = gPitResults;
    int kind = -1;
    if (r.scope == 0) {
        kind = EXPORT_DOC_ENTRY_LIST;
    } else if (r.session >= 1 && r.session <= 3 && r.view >= 0 && r.view <= 2) {
        static const int kinds[] = {EXPORT_DOC_CLASSIFICATION, EXPORT_DOC_ANALYSIS, EXPORT_DOC_IDEAL_LAP};
        kind = kinds[r.view];
    } else if (r.session == 4 && r.view >= 0 && r.view <= 4) {
        static const int kinds[] = {EXPORT_DOC_STARTING_GRID, EXPORT_DOC_RACE_CLASSIFICATION, EXPORT_DOC_CLASSIFICATION,
                                    EXPORT_DOC_ANALYSIS, EXPORT_DOC_PENALTIES};
        kind = kinds[r.view];
    }
    if (kind < 0)
        return;
    gExportRequest.kind = kind;
    gExportRequest.session = r.session;
    gExportRequest.units = gProfileSettings.units;
    EngGuiDialogShow(sDialogs[PIT_EXPORT], 1, 0);
}

} // namespace

// ---- Event ------------------------------------------------------------------------------

// The rider's join request: the profile's choices, as the join fills it.
int PitJoinEvent()
{
    const ProfileSettings& p = gProfileSettings;
    if (CatBikeNameMatches(p.bikeId, gCliServerData.categories, gCliServerData.allowedBikes) != 0) {
        BikeChoiceFilter& f = gBikeChoiceFilter;
        StrCopy(f.trackId, sizeof f.trackId, gCliServerData.trackId);
        StrCopy(f.layoutId, sizeof f.layoutId, gCliServerData.layoutId);
        StrCopy(f.categoryList, sizeof f.categoryList, gCliServerData.categories);
        StrCopy(f.bikeList, sizeof f.bikeList, gCliServerData.allowedBikes);
        GamScreenGoTo("chat/home/bike_choose", BIKE_CHOICE_CHANGE);
        return 0;
    }
    JoinRequest j;
    CliFillJoinRequest(&j, 0);
    EngNetClientSendChangeRequest(&j, static_cast<int>(sizeof j));
    return 0;
}

// A session start (command 1 with the session) or a track reset (3).
int PitRequestRaceControl(int command, int session)
{
    int privileges = 0;
    EngNetClientGetPrivileges(&privileges);
    const int32_t data = session;
    const int size = command == 1 ? static_cast<int>(sizeof data) : 0;
    if (privileges > 0)
        EngNetClientSendBossMessage(command, size ? &data : nullptr, size);
    else
        EngNetClientSendPollCreate(10, command, 50, size ? &data : nullptr, size);
    return 0;
}

int PitFillEventSettings(int dialog)
{
    RaceEventHeader h{};
    RaceCliGetHeader(&h);
    h.name[sizeof h.name - 1] = '\0';
    const ServerData& d = gCliServerData;
    auto set = [dialog](const char* item, const char* text) { EngGuiSetItemText(GamDialogItem(dialog, item), text); };
    set("ID_EVENTNAME", h.name);
    set("ID_DAMAGE", d.damage ? "Off" : "On");
    set("ID_REALISTICWEATHER", d.realisticWeather ? "On" : "Off");
    set("ID_FORCECOCKPIT", d.forceCockpit ? "On" : "Off");
    set("ID_AIDS", d.noAids ? "Off" : "On");
    set("ID_TYRESETS", d.limitedTyreSets ? "Limited" : "Free");
    char categories[256] = "", bikes[256] = "", text[600];
    char lists[2][100];
    StrCopy(lists[0], sizeof lists[0], d.categories);
    StrCopy(lists[1], sizeof lists[1], d.allowedBikes);
    CatListToDisplayText(lists[0], categories, sizeof categories);
    CatListToDisplayText(lists[1], bikes, sizeof bikes);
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
    int& current = *tabs.current;
    switch (message) {
    case GUI_MSG_OPEN:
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
        for (int t = 0; t < tabs.count; ++t) {
            if (StrICmp1252(item, tabs.items[t]) != 0)
                continue;
            const int shown = tabs.dialogs[t];
            if (arg != 0) {
                EngGuiDialogHide(shown);
                return 1;
            }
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
    static const char* const kTabs[] = {"ID_EVENTINFO", "ID_RESULTS", "ID_TRACKINFO"};
    const PitTabSet tabs = {kTabs, tabDialogs, 3, 2, key, current};
    if (const int handled = PitEventPanelMessage(tabs, exitDialog, dialog, message, arg, item); handled >= 0)
        return handled;
    return message == GUI_MSG_DRAW ? -1 : 0;
}

int PitEventInfoMessage(int dialog, int message, const char* item)
{
    if (message == GUI_MSG_DRAW) {
        PitShowAdminButton(dialog);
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
        Word(kNames[s], name, sizeof name);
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
        Word(phaseKey, phaseText, sizeof phaseText);
    char clock[128] = "";
    if (s == 4 && phase == RACE_PHASE_RUNNING) {
        int leader = 0, leaderLaps = 0, raceLaps = 0;
        if (RaceCliGetClassifiedEntry(4, 0, &leader) == 0)
            RaceCliGetLapCount(leader, 4, &leaderLaps);
        RaceCliGetRaceLaps(4, &raceLaps);
        if (leaderLaps == raceLaps) {
            Word("CC_finish", clock, sizeof clock);
        } else if (leaderLaps + 1 == raceLaps) {
            Word("CC_lastlap", clock, sizeof clock);
        } else {
            char lap[64];
            Word("CC_lap", lap, sizeof lap);
            std::snprintf(clock, sizeof clock, "%s %d / %d", lap, leaderLaps + 1, raceLaps);
        }
    } else if (!(s == 4 && phase == RACE_PHASE_START_SEQUENCE)) {
        int ms = 0;
        RaceCliGetSessionClock(&ms);
        TxtFormatClockMs(clock, ms);
    }
    if (phaseText[0])
        std::snprintf(text, static_cast<size_t>(size), "%s : %s", name, phaseText);
    else
        StrCopy(text, size, name);
    if (clock[0]) {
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
        Word(kConditions[weather], condition, sizeof condition);
    char airWord[64], groundWord[64], temperatures[256];
    Word("CC_airtemp", airWord, sizeof airWord);
    Word("CC_groundtemp", groundWord, sizeof groundWord);
    auto truncated = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e6 ? static_cast<int>(v) : 0; };
    const int units = gProfileSettings.units;
    if (units == 1)
        std::snprintf(temperatures, sizeof temperatures, "%s: %d F - %s: %d F", airWord,
                      truncated(static_cast<double>(air) * 1.8) + 32, groundWord,
                      truncated(static_cast<double>(ground) * 1.8) + 32);
    else
        std::snprintf(temperatures, sizeof temperatures, "%s: %d C - %s: %d C", airWord, truncated(air), groundWord,
                      truncated(ground));
    // A negative or large direction is brought into 0..359 first.
    double degrees = std::isfinite(direction) ? std::fmod(static_cast<double>(direction), 360.0) : 0.0;
    if (degrees < 0)
        degrees += 360.0;
    const int point = static_cast<int>(std::lround(degrees / 45.0)) % 8;
    char compass[64];
    Word(kCompass[point], compass, sizeof compass);
    char windText[128];
    if (units == 0)
        std::snprintf(windText, sizeof windText, "%d km/h %s", truncated(static_cast<double>(wind) * 3.6), compass);
    else
        std::snprintf(windText, sizeof windText, "%d mph %s", truncated(static_cast<double>(wind) * 2.23694), compass);
    std::snprintf(text, static_cast<size_t>(size), "%s, %s, %s", condition, temperatures, windText);
    return 0;
}

// ---- Result views ----------------------------------------------------------------------

int PitShowResultView(int scope, int view, int session)
{
    const int d = ViewDialog(scope, view, session);
    if (d != PIT_DIALOGS)
        EngGuiDialogShow(sDialogs[d], 0, 0);
    return 0;
}

int PitHideResultView(int scope, int view, int session)
{
    const int d = ViewDialog(scope, view, session);
    if (d != PIT_DIALOGS)
        EngGuiDialogHide(sDialogs[d]);
    return 0;
}

int PitFillSessionPull(int dialog, int currentSession, int scope, int session)
{
    const int pull = GamDialogItem(dialog, "ID_PULL");
    EngGuiPullClear(pull);
    char text[128];
    Word(kSessionKeys[0], text, sizeof text);
    EngGuiPullAddItem(pull, text);
    for (int s = 1; s <= currentSession && s <= 4; ++s) {
        int active = 0;
        if (RaceCliIsSessionActive(s, &active) == 0 && active) {
            Word(kSessionKeys[s], text, sizeof text);
            EngGuiPullAddItem(pull, text);
        }
    }
    Word(kSessionKeys[scope == 1 && session >= 1 && session <= 4 ? session : 0], text, sizeof text);
    EngGuiPullSelectText(pull, text);
    return 0;
}

int PitFillViewPull(int dialog, int scope, int view, int session)
{
    const int pull = GamDialogItem(dialog, "ID_PULL2");
    EngGuiPullClear(pull);
    if (scope == 0) {
        EngGuiPullAddItem(pull, "--------");
        EngGuiPullSelectText(pull, "--------");
        return 0;
    }
    const char* const* keys = session == 4 ? kRaceViews : kTimedViews;
    const int count = session == 4 ? 5 : (session >= 1 && session <= 3 ? 3 : 0);
    char text[128], selected[128] = "";
    for (int i = 0; i < count; ++i) {
        Word(keys[i], text, sizeof text);
        EngGuiPullAddItem(pull, text);
        if (i == view)
            StrCopy(selected, sizeof selected, text);
    }
    if (selected[0])
        EngGuiPullSelectText(pull, selected);
    return 0;
}

// ---- Screen --------------------------------------------------------------------------------

int PitOpenDialogs(const PitDialogRow* rows, int* handles, int count)
{
    for (int i = 0; i < count; ++i) {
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

int PitScreenOpen(const PitDialogRow* rows, int* handles, int count, int shown)
{
    PitOpenDialogs(rows, handles, count);
    EngGuiDialogShow(handles[shown], 0, 0);
    return 0;
}

int PitMultiScreenEnter(int)
{
    return PitScreenOpen(kDialogs, sDialogs, PIT_DIALOGS, PIT_FRAME);
}

int PitMultiScreenUpdate()
{
    return 0;
}

int PitMultiScreenLeave()
{
    return PitCloseDialogs(sDialogs, PIT_DIALOGS);
}

int PitMultiProc(int dialog, int message, int arg, const char* item)
{
    const int tabDialogs[] = {sDialogs[PIT_INFO], sDialogs[PIT_RESULTS], sDialogs[PIT_TRACK]};
    const int handled =
        PitEventTabsMessage(tabDialogs, "racepit_tab", &gPitTab, sDialogs[PIT_EXIT], dialog, message, arg, item);
    if (handled >= 0)
        return handled;
    UpdateButtons(dialog);
    char line[512];
    PitSessionLine(line, sizeof line);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_RACEINFO"), line);
    PitWeatherLine(line, sizeof line);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_WEATHER"), line);
    return 1;
}

int PitRaceInfoProc(int dialog, int message, int arg, const char* item)
{
    (void)arg;
    static const char* const kStarts[] = {"ID_PRACTICESTART", "ID_QUALIFYSTART", "ID_WARMUPSTART", "ID_RACESTART"};
    if (message == GUI_MSG_OPEN) {
        FillEventInfo(dialog);
        return 1;
    }
    if (message == GUI_MSG_CLICK)
        for (int s = 0; s < 4; ++s)
            if (StrICmp1252(item, kStarts[s]) == 0) {
                PitRequestRaceControl(1, s + 1);
                return 1;
            }
    const int handled = PitEventInfoMessage(dialog, message, item);
    return handled >= 0 ? handled : 0;
}

int PitRaceResultsProc(int dialog, int message, int arg, const char* item)
{
    (void)arg;
    PitResultsSelection& r = gPitResults;
    switch (message) {
    case GUI_MSG_OPEN:
        SelectionFromCurrent();
        PitFillSessionPull(dialog, r.seenSession, r.scope, r.session);
        PitFillViewPull(dialog, r.scope, r.view, r.session);
        r.showPending = 1;
        return 1;
    case GUI_MSG_ACTIVATE:
        PitShowResultView(r.scope, r.view, r.session);
        return 1;
    case GUI_MSG_DEACTIVATE:
        PitHideResultView(r.scope, r.view, r.session);
        return 1;
    case GUI_MSG_DRAW: {
        int s = 0, phase = 0;
        RaceCliGetCurrentSession(&s, &phase);
        if (s != r.seenSession) {
            int active = 0;
            if (r.scope == 1 && (RaceCliIsSessionActive(r.session, &active) != 0 || !active)) {
                PitHideResultView(r.scope, r.view, r.session);
                r.scope = r.session = r.view = 0;
                PitFillViewPull(dialog, 0, 0, 0);
                PitShowResultView(0, 0, 0);
            }
            PitFillSessionPull(dialog, s, r.scope, r.session);
            r.seenSession = s;
        } else if (r.showPending) {
            PitShowResultView(r.scope, r.view, r.session);
            r.showPending = 0;
        }
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_EXPORT") != 0)
            return 0;
        ExportSelection();
        return 1;
    case GUI_MSG_PULL: {
        char chosen[256] = "", text[128];
        if (StrICmp1252(item, "ID_PULL") == 0) {
            EngGuiPullGetText(GamDialogItem(dialog, "ID_PULL"), chosen);
            chosen[sizeof chosen - 1] = '\0';
            PitHideResultView(r.scope, r.view, r.session);
            for (int s = 0; s <= 4; ++s) {
                Word(kSessionKeys[s], text, sizeof text);
                if (StrICmp1252(chosen, text) != 0)
                    continue;
                r.scope = s == 0 ? 0 : 1;
                r.session = s;
                r.view = s == 4 ? 1 : 0;
                break;
            }
            PitFillViewPull(dialog, r.scope, r.view, r.session);
            PitShowResultView(r.scope, r.view, r.session);
            return 1;
        }
        if (StrICmp1252(item, "ID_PULL2") == 0) {
            EngGuiPullGetText(GamDialogItem(dialog, "ID_PULL2"), chosen);
            chosen[sizeof chosen - 1] = '\0';
            PitHideResultView(r.scope, r.view, r.session);
            if (r.scope == 1) {
                const char* const* keys = r.session == 4 ? kRaceViews : kTimedViews;
                const int count = r.session == 4 ? 5 : 3;
                for (int i = 0; i < count; ++i) {
                    Word(keys[i], text, sizeof text);
                    if (StrICmp1252(chosen, text) == 0) {
                        r.view = i;
                        break;
                    }
                }
            }
            PitShowResultView(r.scope, r.view, r.session);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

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
