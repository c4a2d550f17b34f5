// The replay screen's control bar "idd_replay": the playback buttons, the
// position slider over the marked range, the two marker buttons, the rider
// pull-down, the speed text, live following, save, settings and the way back.
#include <cstdio>
#include <initializer_list>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

constexpr int SLIDER_STEPS = 1000;

struct ButtonCommand {
    const char* item;
    int command;
};
// clang-format off
const ButtonCommand kButtons[] = {
    {"ID_START", RPL_CMD_TO_START},           {"ID_REWIND", RPL_CMD_REWIND},
    {"ID_REWIND_FRAME", RPL_CMD_STEP_BACK},   {"ID_REWIND_SLOW", RPL_CMD_SLOW_BACKWARD},
    {"ID_PLAY_PAUSE", RPL_CMD_PLAY_PAUSE},    {"ID_ADVANCE_FRAME", RPL_CMD_STEP_FORWARD},
    {"ID_SLOW_MOTION", RPL_CMD_SLOW_FORWARD}, {"ID_FAST_FORWARD", RPL_CMD_FAST_FORWARD},
    {"ID_END", RPL_CMD_TO_END},
};
// clang-format on

int Item(int dialog, const char* name)
{
    int item = 0;
    EngGuiFindItem(dialog, name, &item);
    return item;
}

void ShowItem(int dialog, const char* name, bool shown)
{
    if (shown)
        EngGuiShowItem(Item(dialog, name));
    else
        EngGuiHideItem(Item(dialog, name));
}

void FillRiders(int dialog)
{
    const int pull = Item(dialog, "ID_CHANGE_DRIVER");
    EngGuiPullClear(pull);
    char text[64] = "--";
    for (int n = 0;; ++n) {
        const int slot = PitNthRiderSlot(n);
        if (slot < 0 || (n > 0 && slot == PitNthRiderSlot(n - 1)))
            break;
        const RiderSlot& s = gRiderSlots[slot];
        char entry[64];
        int raceNumber = 0;
        char names[8][RPL_NAME_SIZE] = {};
        if (s.replayRow < 0 || RplGetRiderNames(s.replayRow, &raceNumber, names) != 0)
            names[0][0] = '\0';
        names[0][RPL_NAME_SIZE - 1] = '\0';
        std::snprintf(entry, sizeof entry, "%d %s", s.raceNumber, names[0]);
        EngGuiPullAddItem(pull, entry);
        if (slot == gReplayView.targetSlot)
            StrCopy(text, sizeof text, entry);
    }
    if (gReplayView.targetSlot < 0)
        EngGuiPullAddItem(pull, "--");
    EngGuiPullSelectText(pull, text);
}

void Draw(int dialog)
{
    const ReplayClock& c = gReplayClock;
    FillRiders(dialog);
    char speed[2048] = "";
    if (c.live)
        EngGuiTextLookup("live_replay", speed);
    else if (c.slowMotion)
        std::snprintf(speed, sizeof speed, c.speed < 0 ? "-1/%dx" : "1/%dx", c.speed < 0 ? -c.speed : c.speed);
    else
        std::snprintf(speed, sizeof speed, "%dx", c.speed);
    speed[sizeof speed - 1] = '\0';
    EngGuiSetItemText(Item(dialog, "ID_REPLAYSPEED"), speed);
    EngGuiSliderSetValue(Item(dialog, "ID_REPLAY_SLIDER"), RplClockPerMille(&c, c.clockMs));
    if (c.startMarker >= 0)
        EngGuiSliderSetValue(Item(dialog, "ID_MARKER_START"), RplClockPerMille(&c, c.startMarker));
    if (c.endMarker >= 0)
        EngGuiSliderSetValue(Item(dialog, "ID_MARKER_END"), RplClockPerMille(&c, c.endMarker));
    EngGuiShowPointer(RplMouseLookActive() ? 0 : 1);
}

void ToggleMarker(int dialog, int* marker, const char* slider)
{
    if (*marker >= 0) {
        *marker = -1;
        ShowItem(dialog, slider, false);
        return;
    }
    *marker = gReplayClock.clockMs;
    EngGuiSliderSetValue(Item(dialog, slider), RplClockPerMille(&gReplayClock, *marker));
    ShowItem(dialog, slider, true);
}

void FollowLive(int dialog)
{
    ReplayClock& c = gReplayClock;
    c.live = 1;
    c.speed = 1;
    c.slowMotion = 0;
    c.remainderMs = 0;
    ShowItem(dialog, "ID_SPLIT_START", false);
    ShowItem(dialog, "ID_SPLIT_END", false);
    c.startMarker = c.endMarker = -1;
    ShowItem(dialog, "ID_MARKER_START", false);
    ShowItem(dialog, "ID_MARKER_END", false);
    const int range[2] = {0, SLIDER_STEPS};
    EngGuiSliderSetRange(Item(dialog, "ID_REPLAY_SLIDER"), range);
    PfxUnfreeze();
    RplApplyLiveTrackLayers();
}

int Click(int dialog, const char* item)
{
    for (const ButtonCommand& b : kButtons)
        if (StrICmp1252(item, b.item) == 0) {
            RplRunCommand(b.command);
            return 1;
        }
    ReplayClock& c = gReplayClock;
    if (StrICmp1252(item, "ID_SPLIT_START") == 0)
        ToggleMarker(dialog, &c.startMarker, "ID_MARKER_START");
    else if (StrICmp1252(item, "ID_SPLIT_END") == 0)
        ToggleMarker(dialog, &c.endMarker, "ID_MARKER_END");
    else if (StrICmp1252(item, "ID_LIVE") == 0)
        FollowLive(dialog);
    else if (StrICmp1252(item, "ID_SAVE") == 0)
        EngGuiDialogShow(gReplayView.saveDialog, 1, 0);
    else if (StrICmp1252(item, "ID_SETTINGS") == 0)
        GamScreenOpenAbove("background/settings", 0);
    else if (StrICmp1252(item, "ID_DONE") == 0)
        GamScreenBack();
    else
        return 0;
    return 1;
}

} // namespace

int RplControlBarProc(int dialog, int message, int arg, const char* item)
{
    ReplayClock& c = gReplayClock;
    switch (message) {
    case GUI_MSG_OPEN:
        gReplayView.barDialog = dialog;
        for (const char* slider : {"ID_MARKER_START", "ID_MARKER_END", "ID_REPLAY_SLIDER"})
            EngGuiSliderSetSteps(Item(dialog, slider), SLIDER_STEPS);
        ShowItem(dialog, "ID_MARKER_START", false);
        ShowItem(dialog, "ID_MARKER_END", false);
        ShowItem(dialog, "ID_LIVE", gReplayView.mode == RPL_MODE_LIVE);
        ShowItem(dialog, "ID_SPLIT_START", !c.live);
        ShowItem(dialog, "ID_SPLIT_END", !c.live);
        return 1;
    case GUI_MSG_ACTIVATE:
        gReplayView.currentView = 0;
        return 1;
    case GUI_MSG_DEACTIVATE:
        EngGuiShowPointer(1);
        return 1;
    case GUI_MSG_DRAW:
        Draw(dialog);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_SPACE:
        EngGuiDialogHide(dialog);
        EngGuiDialogShow(gReplayView.cleanDialog, 2, 1);
        return 1;
    case GUI_MSG_CLICK:
        return Click(dialog, item);
    case GUI_MSG_SLIDER:
        if (StrICmp1252(item, "ID_REPLAY_SLIDER") != 0)
            return 0;
        if (arg == 1) {
            c.speed = 0;
            c.slowMotion = 0;
            RplLeaveLive(dialog);
        } else if (arg == 2) {
            int value = 0;
            EngGuiSliderGetValue(Item(dialog, "ID_REPLAY_SLIDER"), &value);
            c.clockMs = RplClockFromPerMille(&c, value);
        }
        return 1;
    case GUI_MSG_PULL:
        if (StrICmp1252(item, "ID_CHANGE_DRIVER") == 0) {
            gReplayView.targetSlot = PitNthRiderSlot(arg);
            return 1;
        }
        if (StrICmp1252(item, "ID_CHANGE_CAMERA") == 0) {
            gReplayView.camera = arg;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
