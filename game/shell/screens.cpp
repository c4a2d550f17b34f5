/*
 * Keeps a stack of layers, each with a current set of screens and a history of earlier sets, and
 * calls the screens' enter, update and leave functions as the sets change. Paths such as
 * "home/settings" become 1-based table rows; the navigation calls build a new set from them,
 * record the old one where history is wanted, and leave and enter just the screens that differ.
 * Going back searches the top layer's history, then drops layers until one below has a set to
 * return to. The state is one static object without locking, so calls must come from one thread.
 */
#include "game/shell/screens.h"

#include <cstring>

#include "engine/core/str.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/profiles.h"

// clang-format off
ScreenDef gScreenDefs[] = {
    {"splash",           nullptr,                     nullptr,                      nullptr,                     -1,  1},
    {"home",             nullptr,                     nullptr,                      nullptr,                      1,  1},
    {"viewer",           nullptr,                     nullptr,                      nullptr,                      1,  1},
    {"pit",              nullptr,                     nullptr,                      nullptr,                      0,  0},
    {"background",       nullptr,                     nullptr,                      nullptr,                      0,  0},
    {"chat",             nullptr,                     nullptr,                      nullptr,                      0,  0},
    {"main_menu",        nullptr,                     nullptr,                      nullptr,                      1,  1},
    {"settings",         nullptr,                     nullptr,                      nullptr,                      0,  0},
    {"multisetup",       nullptr,                     nullptr,                      nullptr,                      1,  1},
    {"world_connection", nullptr,                     nullptr,                      nullptr,                     -1,  1},
    {"multi_world",      nullptr,                     nullptr,                      nullptr,                      1,  1},
    {"hostsetup",        nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"time_trial",       nullptr,                     nullptr,                      nullptr,                      1, -1},
    {"profiles",         PrfScreenEnter,              PrfScreenUpdate,              PrfScreenLeave,               0,  1},
    {"view_replay",      nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"best_laps",        nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"multi_pit",        nullptr,                     nullptr,                      nullptr,                      1, -1},
    {"testing_setup",    nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"setup",            nullptr,                     nullptr,                      nullptr,                      0,  0},
    {"replay",           nullptr,                     nullptr,                      nullptr,                      0, -1},
    {"connection",       nullptr,                     nullptr,                      nullptr,                     -1, -1},
    {"data_mismatch",    nullptr,                     nullptr,                      nullptr,                      0,  0},
    {"mtrack",           nullptr,                     nullptr,                      nullptr,                      0, -1},
    {"mtrackm",          nullptr,                     nullptr,                      nullptr,                      0, -1},
    {"multi_racesetup",  nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"bike_choose",      nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"bike_info",        nullptr,                     nullptr,                      nullptr,                      0,  1},
    {"password",         nullptr,                     nullptr,                      nullptr,                     -1,  0},
    {"photo",            nullptr,                     nullptr,                      nullptr,                      1,  1},
    {"testingday_pit",   nullptr,                     nullptr,                      nullptr,                      1, -1},
    {nullptr,            nullptr,                     nullptr,                      nullptr,                      0,  0},
};

// The null name ends the table. Open layers refer to a mode by its position here plus one, so rows
// must not move while a layer is open. Null functions are skipped, and such a mode can still be
// opened.
LayerMode gLayerModes[] = {
    {"ui",       nullptr,          nullptr},
    {"race",     nullptr,          nullptr},
    {"spectate", nullptr,          nullptr},
    {nullptr,    nullptr,          nullptr},
};
// clang-format on

namespace {

// A set of screens: a layer's current set, or one entry of its history.
struct ScreenHistoryEntry {
    // 0 in a cleared layer, which has no screens until its first set is entered.
    int screenCount;
    int screens[SCREEN_SET_MAX]; // 1-based table rows, bottom first
    int topLevel;                // historyLevel of the top screen
    int enterArg;                // the argument the set was entered with
};

struct ScreenLayer {
    // 0 in a cleared slot; an open layer holds 1 or more, and going back subtracts 1 to find the
    // mode.
    int modeIndex; // 1-based row of the layer-mode table
    ScreenHistoryEntry current;
    int historyCount;
    ScreenHistoryEntry history[SCREEN_HISTORY_MAX]; // oldest first
};

// Longest screen name a path piece is compared with; longer pieces name no
// screen.
constexpr int SCREEN_NAME_SIZE = 128;

} // namespace

// Zero at program start: no layer open and the built-in tables in use. The top layer is
// layers[layerCount - 1], and slots from layerCount on are free.
static struct {
    const ScreenDef* defs;  // null: gScreenDefs
    const LayerMode* modes; // null: gLayerModes
    ScreenLayer layers[SCREEN_LAYER_MAX];
    int layerCount;
} sScr;

// Lookups go through here, while GamScreenBind writes to gScreenDefs itself whichever table is in
// use.
static const ScreenDef* ScrDefs()
{
    return sScr.defs ? sScr.defs : gScreenDefs;
}

static const LayerMode* ScrModes()
{
    return sScr.modes ? sScr.modes : gLayerModes;
}

// Counts up to the null name, so the result is also the highest valid 1-based row.
static int ScrRowCount()
{
    int n = 0;
    while (ScrDefs()[n].name)
        n++;
    return n;
}

// The row is not checked: it must lie between 1 and ScrRowCount(). 0 means "no screen" elsewhere
// and must not get here.
static const ScreenDef& ScrRow(int row)
{
    return ScrDefs()[row - 1];
}

// Points into the layer array, so after a push or a drop the pointer may no longer be the top
// layer.
static ScreenLayer* ScrTop()
{
    return sScr.layerCount > 0 ? &sScr.layers[sScr.layerCount - 1] : nullptr;
}

static void ScrEnter(int row, int arg)
{
    if (ScrRow(row).enter)
        ScrRow(row).enter(arg);
}

static void ScrLeave(int row)
{
    if (ScrRow(row).leave)
        ScrRow(row).leave();
}

// Leaves every screen of a set, top first; the set itself is kept.
static void ScrLeaveSet(const ScreenHistoryEntry& set)
{
    // The reverse of the entering order, so a screen is left before the ones it was opened above.
    for (int k = set.screenCount - 1; k >= 0; k--)
        ScrLeave(set.screens[k]);
}

// The row of a table name equal to the piece, or 0.
static int ScrFindRow(const char* piece, size_t length)
{
    // The limit leaves room for the terminator: 127 characters fit, 128 name no screen.
    if (length == 0 || length >= SCREEN_NAME_SIZE)
        return 0;
    char name[SCREEN_NAME_SIZE];
    std::memcpy(name, piece, length);
    name[length] = 0;
    const ScreenDef* defs = ScrDefs();
    for (int i = 0; defs[i].name; i++) {
        if (StrICmp1252(defs[i].name, name) == 0)
            return i + 1;
    }
    return 0;
}

// Records the layer's current set as the newest history entry when it has
// screens and a level of 0 or more. 1 when that would need a 21st entry.
static int ScrPushHistory(ScreenLayer* layer)
{
    // Tested before the room check, so a set that is not recorded passes even with a full history.
    if (layer->current.screenCount < 1 || layer->current.topLevel < 0)
        return 0;
    if (layer->historyCount >= SCREEN_HISTORY_MAX)
        return 1;
    layer->history[layer->historyCount++] = layer->current;
    return 0;
}

// The common-prefix switch: screens shared at the bottom stay untouched.
static void ScrSwitch(ScreenLayer* layer, const int* rows, int count, int arg)
{
    // Copied first, so writing cur.screens below cannot change the target even if rows points into
    // it. The count must be 1 to SCREEN_SET_MAX.
    int target[SCREEN_SET_MAX];
    std::memcpy(target, rows, sizeof(int) * count);
    ScreenHistoryEntry& cur = layer->current;
    int j = 0;
    // With background and main_menu (rows 5, 7) open and 5, 14 wanted, j stops at 1: 7 is left, 14
    // entered and 5 gets no call. A target that is just the lower part of the current set enters
    // nothing, so the uncovered screen is not told.
    while (j < count && j < cur.screenCount && cur.screens[j] == target[j])
        j++;
    for (int k = cur.screenCount - 1; k >= j; k--)
        ScrLeave(cur.screens[k]);
    for (int k = j; k < count; k++) {
        cur.screens[k] = target[k];
        ScrEnter(target[k], arg);
    }
    // Updated after the last enter call, so an enter function that asks for the top screen still
    // sees the old count.
    cur.screenCount = count;
    cur.topLevel = ScrRow(target[count - 1]).historyLevel;
    cur.enterArg = arg;
}

// Stores a set as the layer's current one and enters all of it bottom up.
static void ScrEnterAll(ScreenLayer* layer, const int* rows, int count, int arg)
{
    // Calls no leave function: the caller must have left the previous screens, or they would be
    // entered twice without a leave between.
    ScreenHistoryEntry& cur = layer->current;
    for (int k = 0; k < count; k++) {
        cur.screens[k] = rows[k];
        ScrEnter(rows[k], arg);
    }
    cur.screenCount = count;
    cur.topLevel = ScrRow(rows[count - 1]).historyLevel;
    cur.enterArg = arg;
}

// The path's rows into rows[SCREEN_SET_MAX]; their count, or 0 when the path
// names no screen or more than a set holds.
static int ScrParseSet(int* rows, const char* path)
{
    int count = 0;
    // The parser goes on counting past a full array, which is how an overlong path is told from
    // one that just fits.
    GamScreenParsePath(&count, rows, path);
    return count <= SCREEN_SET_MAX ? count : 0;
}

// How much of the current set stays under the path's screens: nothing for GoTo, the whole set for
// OpenAbove, all but the top screen for ReplaceTop.
enum ScrKeep { SCR_KEEP_NONE, SCR_KEEP_ALL, SCR_KEEP_BELOW_TOP };

// GoTo, OpenAbove and ReplaceTop: the new set is the kept part of the
// current one followed by the path's screens. Everything is checked before
// history or screens change.
static int ScrMove(const char* path, int arg, ScrKeep keep)
{
    ScreenLayer* layer = ScrTop();
    if (!layer)
        return 1;
    int pathRows[SCREEN_SET_MAX];
    const int pathCount = ScrParseSet(pathRows, path);
    if (pathCount == 0)
        return 1;
    const ScreenHistoryEntry& cur = layer->current;
    // With rows 5, 7 open and the path "profiles" (14), the new set is 14 when nothing is kept, 5,
    // 7, 14 when all is kept, and 5, 14 when the top is replaced.
    int keepCount = 0;
    if (keep == SCR_KEEP_ALL)
        keepCount = cur.screenCount;
    else if (keep == SCR_KEEP_BELOW_TOP && cur.screenCount > 0)
        keepCount = cur.screenCount - 1;
    if (keepCount + pathCount > SCREEN_SET_MAX)
        return 1;
    int rows[SCREEN_SET_MAX];
    std::memcpy(rows, cur.screens, sizeof(int) * keepCount);
    std::memcpy(rows + keepCount, pathRows, sizeof(int) * pathCount);
    // The last check that can refuse. It must precede the switch, which overwrites the current set
    // that history is to keep.
    if (ScrPushHistory(layer))
        return 1;
    ScrSwitch(layer, rows, keepCount + pathCount, arg);
    return 0;
}

// Splits at '/' and skips pieces that name no screen, empty ones included: "home//nosuch/settings"
// gives rows 2 and 8 and a count of 2. The count can exceed SCREEN_SET_MAX while no more than that
// many rows are stored, so callers must check it before using the rows.
int GamScreenParsePath(int* count, int* rows, const char* path)
{
    *count = 0;
    if (!path)
        return 0;
    const char* piece = path;
    for (;;) {
        const char* end = std::strchr(piece, '/');
        const size_t length = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
        const int row = ScrFindRow(piece, length);
        if (row) {
            if (*count < SCREEN_SET_MAX)
                rows[*count] = row;
            (*count)++;
        }
        if (!end)
            return 0;
        piece = end + 1;
    }
}

// Leaves history alone: the replaced set is not recorded, so going back cannot return to it
// through this call.
int GamScreenSwitch(int count, const int* rows, int arg)
{
    ScreenLayer* layer = ScrTop();
    if (!layer || count < 1 || count > SCREEN_SET_MAX)
        return 1;
    const int rowCount = ScrRowCount();
    // ScrRow does no range check, so a bad row has to be refused before any screen is left.
    for (int k = 0; k < count; k++) {
        if (rows[k] < 1 || rows[k] > rowCount)
            return 1;
    }
    ScrSwitch(layer, rows, count, arg);
    return 0;
}

int GamScreenGoTo(const char* path, int arg)
{
    return ScrMove(path, arg, SCR_KEEP_NONE);
}

int GamScreenOpenAbove(const char* path, int arg)
{
    return ScrMove(path, arg, SCR_KEEP_ALL);
}

int GamScreenReplaceTop(const char* path, int arg)
{
    return ScrMove(path, arg, SCR_KEEP_BELOW_TOP);
}

// Unlike GoTo, it leaves and re-enters screens that both sets share and forgets the layer's
// history. The path is parsed first, so a bad one changes nothing.
int GamScreenReplace(const char* path, int arg)
{
    ScreenLayer* layer = ScrTop();
    if (!layer)
        return 1;
    int rows[SCREEN_SET_MAX];
    const int count = ScrParseSet(rows, path);
    if (count == 0)
        return 1;
    ScrLeaveSet(layer->current);
    layer->historyCount = 0;
    ScrEnterAll(layer, rows, count, arg);
    return 0;
}

// Takes the newest entry whose level is at least the current one's. With history levels 1, 0 and a
// current level of 1, the 0 is skipped and the older entry shown; both then drop out of history.
int GamScreenBack()
{
    ScreenLayer* layer = ScrTop();
    if (!layer)
        return 1;
    for (int i = layer->historyCount - 1; i >= 0; i--) {
        if (layer->history[i].topLevel >= layer->current.topLevel) {
            // A copy, because lowering historyCount frees the slot and an enter function that
            // navigates could write a new entry into it.
            const ScreenHistoryEntry entry = layer->history[i];
            layer->historyCount = i;
            ScrSwitch(layer, entry.screens, entry.screenCount, entry.enterArg);
            return 0;
        }
    }
    // No way back on this layer: drop it, and every layer below that has no
    // menu set of level 1 or more to return to. The screens of a covered
    // layer were left when the layer above opened.
    ScrLeaveSet(layer->current);
    for (;;) {
        ScreenLayer* dropped = &sScr.layers[sScr.layerCount - 1];
        const LayerMode& mode = ScrModes()[dropped->modeIndex - 1];
        // Called while the layer still counts as the top one; its slot is cleared afterwards.
        if (mode.leave)
            mode.leave();
        *dropped = {};
        sScr.layerCount--;
        if (sScr.layerCount == 0) {
            GamLastLayerLeft();
            return 0;
        }
        ScreenLayer* below = &sScr.layers[sScr.layerCount - 1];
        int found = -1;
        for (int i = below->historyCount - 1; i >= 0 && found < 0; i--) {
            if (below->history[i].topLevel >= 1)
                found = i;
        }
        // Drops this layer too. Its screens were already left when it was covered, so just its
        // mode's leave function runs.
        if (found < 0)
            continue;
        const ScreenHistoryEntry entry = below->history[found];
        below->historyCount = found;
        // The set comes back as it was shown: its top screen gets the
        // argument it was entered with, the screens under it 0. The layer's
        // own enterArg stays as it was.
        ScreenHistoryEntry& cur = below->current;
        // Enters the whole set, with no common-prefix shortcut, since none of this layer's screens
        // is running. The mode's enter function is not called again.
        for (int k = 0; k < entry.screenCount; k++) {
            cur.screens[k] = entry.screens[k];
            ScrEnter(entry.screens[k], k == entry.screenCount - 1 ? entry.enterArg : 0);
        }
        cur.screenCount = entry.screenCount;
        cur.topLevel = ScrRow(entry.screens[entry.screenCount - 1]).historyLevel;
        return 0;
    }
}

// Replaces all three functions, so a null one unbinds its step. Names match without regard to
// case; 1 when no row has the name.
int GamScreenBind(const char* name, ScreenEnterFn enter, ScreenUpdateFn update, ScreenLeaveFn leave)
{
    for (ScreenDef* d = gScreenDefs; d->name; d++) {
        if (StrICmp1252(d->name, name) == 0) {
            d->enter = enter;
            d->update = update;
            d->leave = leave;
            return 0;
        }
    }
    return 1;
}

// Works on gLayerModes even when other tables are in use; both functions are replaced, and null
// means no call.
int GamScreenBindLayerMode(const char* name, int (*enter)(), int (*leave)())
{
    for (LayerMode* m = gLayerModes; m->name; m++) {
        if (StrICmp1252(m->name, name) == 0) {
            m->enter = enter;
            m->leave = leave;
            return 0;
        }
    }
    return 1;
}

// Path, room and mode are checked first, then the covered layer is recorded and left, the mode
// entered, and the new screens entered bottom up.
int GamScreenPushLayer(const char* modeName, const char* path, int arg)
{
    int rows[SCREEN_SET_MAX];
    const int count = ScrParseSet(rows, path);
    if (count == 0 || sScr.layerCount >= SCREEN_LAYER_MAX || !modeName)
        return 1;
    // The mode is checked before the covered layer is touched, so an unknown
    // mode leaves the current screens running.
    const LayerMode* modes = ScrModes();
    int modeIndex = 0;
    for (int i = 0; modes[i].name && modeIndex == 0; i++) {
        if (StrICmp1252(modes[i].name, modeName) == 0)
            modeIndex = i + 1;
    }
    if (modeIndex == 0)
        return 1;
    ScreenLayer* covered = ScrTop();
    if (covered) {
        // A full history refuses here, before a screen is left. A covered set of negative level is
        // not recorded, so going back later finds an older set or drops that layer as well.
        if (ScrPushHistory(covered))
            return 1;
        ScrLeaveSet(covered->current);
    }
    // Runs between the old screens' leave and the new screens' enter, before the new layer is
    // counted.
    if (modes[modeIndex - 1].enter)
        modes[modeIndex - 1].enter();
    // Counted before its screens are entered, so an enter function that navigates acts on the new
    // layer. Clearing the slot gives it an empty history.
    ScreenLayer* layer = &sScr.layers[sScr.layerCount++];
    *layer = {};
    layer->modeIndex = modeIndex;
    ScrEnterAll(layer, rows, count, arg);
    return 0;
}

// The pointer is the table's own string, not a copy; null when no layer or no screen is open.
const char* GamScreenTopName()
{
    const ScreenLayer* layer = ScrTop();
    if (!layer || layer->current.screenCount == 0)
        return nullptr;
    return ScrRow(layer->current.screens[layer->current.screenCount - 1]).name;
}

int GamScreenUpdateTop()
{
    ScreenLayer* layer = ScrTop();
    if (!layer)
        return 1;
    // Just the top screen is updated; those under it in the set stay entered but get no call.
    if (layer->current.screenCount > 0) {
        const ScreenDef& top = ScrRow(layer->current.screens[layer->current.screenCount - 1]);
        if (top.update)
            top.update();
    }
    return 0;
}

// Combines the wishes of the top layer's screens: -1 beats everything, 1 beats 0. Wishes 1, 0 give
// 1 and 1, -1 give -1. With no layer open the answer is 1.
int GamScreenWantsMusic()
{
    const ScreenLayer* layer = ScrTop();
    if (!layer)
        return 1;
    int wish = 0;
    for (int k = 0; k < layer->current.screenCount; k++) {
        const int w = ScrRow(layer->current.screens[k]).musicWish;
        if (w == -1)
            return -1;
        if (w == 1)
            wish = 1;
    }
    return wish;
}

// Forgets the layers without calling any leave function; the tables in use stay as they are.
int GamScreenReset()
{
    for (ScreenLayer& layer : sScr.layers)
        layer = {};
    sScr.layerCount = 0;
    return 0;
}

int GamScreenLeaveAll()
{
    // The top layer is enough, because a covered layer's screens were left when it was covered.
    // The leave functions of layer modes are not called.
    if (ScrTop())
        ScrLeaveSet(ScrTop()->current);
    return GamScreenReset();
}

// Null selects the built-in table. Open layers keep bare row numbers, which are then read against
// the new tables, so swap them while no layer is open. The tables are not copied and must outlive
// their use.
void GamScreenUseTables(const ScreenDef* defs, const LayerMode* modes)
{
    sScr.defs = defs;
    sScr.modes = modes;
}
