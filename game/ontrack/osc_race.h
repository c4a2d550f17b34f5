// The race screen "mtrackm": a rider in a multiplayer event, testing day or
// race weekend. Its covering HUD dialog draws the whole frame with every
// rider of the event, name tags, flags, start lights, the grid-slot guide,
// the pit-lane speed and the session message line; chat lines, the chat
// input, the chat history and the poll panel live on the same dialog. The
// event is never paused: the pause panel only frees the pointer.
#pragma once

#include <cstdint>

#include "game/ontrack/osc_screens.h"

// The race screen's state.
extern OnTrackScreenState gOscRace;

// The screen "mtrackm": enter (argument unused), once a frame, leave. 0.
int OscRaceEnter(int arg);
int OscRaceUpdate();
int OscRaceLeave();

// Dialog callbacks of "idd_multi_hud" and of its pause panel "test_panel":
// 1 for an event handled. The poll and chat-history dialogs answer 0 to
// everything; the history rebuilds its box when drawn.
int OscRaceHudProc(int dialog, int message, int arg, const char* item);
int OscRacePanelProc(int dialog, int message, int arg, const char* item);
// "retire_confirm", asked before "To the pit" ends the rider's race: only a
// click on Yes leaves; Escape and No go back to the panel, Enter does nothing.
int OscRetireConfirmProc(int dialog, int message, int arg, const char* item);
int OscPollHudProc(int dialog, int message, int arg, const char* item);
int OscChatHistoryProc(int dialog, int message, int arg, const char* item);

// One row of the flag table: its name and its sprite (0 not loaded).
struct HudFlag {
    const char* name;
    int sprite;
};
constexpr int HUD_FLAG_COUNT = 7;
// "Yellow", "Green", "Blue", "White", "Chequered", "Black", "Red", then a
// null row.
extern HudFlag gHudFlags[HUD_FLAG_COUNT + 1];

constexpr int HUD_LIGHT_COUNT = 5; // red1..red4, green

// What the race HUD keeps between frames.
struct RaceHudState {
    float flagRect[4];  // left, top, right, bottom
    float lightRect[4]; // left, top, right, bottom
    int lightSprites[HUD_LIGHT_COUNT];
    float pitMaxSpeed; // m/s, highest seen in the pit lane; 0 elsewhere
    float lastChangeView;
    int chatInputOpen;
    int historyShown;
    int pollDialog;
    int historyDialog;
};
extern RaceHudState gRaceHud;

// The start-help resources the race screen loads for its HUD.
struct RaceStartHelp {
    int model;
    int slotSprite; // "misc\hud\start1.tga"
    int bikeSprite; // "misc\hud\start2.tga"
    int font;       // "misc\misc.fnt"
};
extern RaceStartHelp gRaceStartHelp;

// The name of the flag the HUD shows for a rider's position flag (1 yellow,
// 2 green, 4 blue) and finish flag (2 green, 8 black, 16 white, 32 or 64
// chequered) when it shows the finish kind, the position kind or both: a
// finish flag wins. Empty when none applies.
const char* OscRaceFlagName(int positionFlag, int finishFlag, int showFinish, int showPosition);
// The colour of the pit-lane speed text at kmh: green well below the 80
// km/h limit, orange at 75, red from 80 on.
uint32_t OscPitSpeedColour(int kmh);
// The session message line of the local rider (race number) into text; 0
// with the line to show, 1 when none applies.
int OscRaceMessageLine(int raceNumber, char* text, int size);

// Parts of the HUD's frame: the chat input and history keys (after the
// scene render; inputSuspended is the draw event's argument), the three
// chat lines and the poll panel.
void OscRaceChatInput(int hud, int inputSuspended);
void OscRaceChatLines(int hud);
void OscRacePollPanel();
// The HUD's input line sent an edit event (arg 1 Enter, 2 Escape, 3
// typing): 1 for the input line, 0 for other items.
int OscRaceChatEdit(int hud, int arg, const char* item);
// The two chat dialogs opened, or closed, with the HUD.
void OscRaceChatOpen();
void OscRaceChatClose();
