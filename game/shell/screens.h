// The screen manager. Every page of the game module is a row of one screen
// table with enter, update and leave; pages are composed into sets
// ("home/main_menu") and the sets live on at most two layers, the menus'
// "ui" layer and above it a "race" or "spectate" layer whose entering joins a
// server and whose leaving ends the join. Each layer keeps the history that
// Back walks. Screens ask for transitions by path; only the screens that
// change are left and entered.
#pragma once

typedef int (*ScreenEnterFn)(int arg);
typedef int (*ScreenUpdateFn)();
typedef int (*ScreenLeaveFn)();

// One row of the screen table. A screen is addressed by its 1-based row.
struct ScreenDef {
    const char* name;      // name in paths, compared case-insensitively
    ScreenEnterFn enter;   // the screen becomes part of the current set
    ScreenUpdateFn update; // once a frame while it tops the top layer
    ScreenLeaveFn leave;   // the screen stops being part of the set
    int historyLevel;      // -1: a set it tops never enters history; else the level Back compares
    int musicWish;         // 1 wants the menu music, -1 forbids it, 0 no opinion
};

// One row of the layer-mode table; enter and leave may be absent.
struct LayerMode {
    const char* name;
    int (*enter)();
    int (*leave)();
};

// The screen table, ended by a row with no name. Rows of modules the shell
// does not link stay empty until those modules bind them at start.
extern ScreenDef gScreenDefs[];
// The layer modes "ui", "race" and "spectate", ended by a row with no name.
extern LayerMode gLayerModes[];

constexpr int SCREEN_SET_MAX = 4;      // screens in one set
constexpr int SCREEN_HISTORY_MAX = 20; // history entries per layer
// A join from the command line that first asks for a password or a bike
// puts "world_connection" on a second menu layer, under the race layer it
// pushes: three deep.
constexpr int SCREEN_LAYER_MAX = 3;

// Every operation returns 0, or 1 when it refused and changed nothing. A
// path is screen names separated by '/'; names the table lacks are skipped.
// A path with no known name, a set of more than four screens and a layer past
// SCREEN_LAYER_MAX are refused.

// Rows of the path's known names in order: count receives how many there
// are, rows (SCREEN_SET_MAX ints) the first of them. Never fails.
int GamScreenParsePath(int* count, int* rows, const char* path);
// Makes the set of count rows current on the top layer with arg: the screens
// it shares at the bottom with the current set stay, the others are left
// (top first) and entered (bottom up).
int GamScreenSwitch(int count, const int* rows, int arg);
// Records the current set in history (when its level allows), then switches
// to the path's set.
int GamScreenGoTo(const char* path, int arg);
// As GamScreenGoTo, to the current screens with the path's above them.
int GamScreenOpenAbove(const char* path, int arg);
// As GamScreenGoTo, to the current screens with the top one replaced by the
// path's.
int GamScreenReplaceTop(const char* path, int arg);
// Leaves every current screen, empties the history and enters the path's,
// even those that were current before.
int GamScreenReplace(const char* path, int arg);
// Back to the newest history entry of at least the current level; without
// one the layer is left (its mode's leave runs) and the layer below returns
// to its newest set of level 1 or more. With no layer left the game quits.
int GamScreenBack();
// Opens a new top layer of the named mode with the path's set; the covered
// layer's set is recorded in its history and left.
int GamScreenPushLayer(const char* modeName, const char* path, int arg);
// The name of the screen on top of the top layer, as the table spells it;
// null with no layer. Changes nothing.
const char* GamScreenTopName();
// Runs the update of the top screen of the top layer; 1 with no layer.
int GamScreenUpdateTop();
// Whether the open screens want the menu music: -1 when any forbids it, 1
// when any wants it, else 0; 1 with no layer.
int GamScreenWantsMusic();
// No layer; both records cleared. Calls nothing.
int GamScreenReset();
// Leaves every screen of the top layer, top first, and clears both layers.
// Runs no layer mode's leave.
int GamScreenLeaveAll();

// Binds the functions of the named screen or layer mode, as GameEntry binds
// its handlers: the modules above the shell call these once at program
// start. 0, or 1 for a name the table lacks.
int GamScreenBind(const char* name, ScreenEnterFn enter, ScreenUpdateFn update, ScreenLeaveFn leave);
int GamScreenBindLayerMode(const char* name, int (*enter)(), int (*leave)());

// Test hook: the manager works on these tables in place of gScreenDefs and
// gLayerModes until called again; null restores each.
void GamScreenUseTables(const ScreenDef* defs, const LayerMode* modes);
