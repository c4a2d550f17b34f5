/*
 * Fills four short text rows from the race queries, stamps them into a board model's texture, and
 * turns that board towards the approaching rider. PitboardLoad reads the model and layouts, and
 * HudSetupPitboard then derives the board's place and the refresh point. HudDrawPitboard runs per
 * frame: crossing the refresh point rebuilds the rows, and the distance to the board decides
 * whether it is shown. The overlay draws the same rows as sprites and relies on the visible flag
 * that the frame's HudDrawPitboard left behind. All of it shares gPitboard, where a handle of 0
 * means nothing is loaded.
 */
#include "game/ontrack/pitboard.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_classify.h"
#include "game/race/race_event.h"
#include "game/race/race_flags.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/game_globals.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

Pitboard gPitboard;

namespace {

// BoardPaint formats with this size into its caller's buffer, so a buffer handed to it must be at
// least this long. The extra 64 leaves room for the fixed folder in front of a config string.
constexpr int PATH_SIZE = ENG_CFG_TEXT_SIZE + 64;
// Room for the model name a paint file's header holds.
constexpr int PAINT_HEADER_SIZE = 100;
constexpr int SESSION_RACE = 4;
// Beyond this distance after the finish line the refresh point lies between
// the line and the window instead of after the window.
constexpr float NEAR_FINISH = 1200.0f;
// Degrees, measured from the track direction at the board.
constexpr float BOARD_TURN_LIMIT = 40.0f;
constexpr const char* BOARD_MODEL = "misc\\pitboard\\pitboard.edf";

// The paint file the board is created with: the user's, the program's, then
// the rider's bike paint; "" for none.
void BoardPaint(char* path, int bike, const char* paint)
{
    // The model name itself is not used; the read serves as a test that the paint file is there,
    // with 0 taken as found.
    char header[PAINT_HEADER_SIZE];
    std::snprintf(path, PATH_SIZE, "%smisc\\pitboard\\pitboard.pnt", gGameFolders.userDir);
    if (EngMdlGetPaintModel(header, path) == 0)
        return;
    std::snprintf(path, PATH_SIZE, "misc\\pitboard\\pitboard.pnt");
    if (EngMdlGetPaintModel(header, path) == 0)
        return;
    // From here an early return or a search without a match leaves "", which ReadBoard turns into
    // a null paint.
    path[0] = '\0';
    if (paint == nullptr || bike < 0 || bike >= gBikes.count)
        return;
    for (int i = 0; i < gBikePaints.count; ++i) {
        const PaintInfo& p = gBikePaints.items[i];
        if (p.owner == bike && StrICmp1252(p.file, paint) == 0) {
            std::snprintf(path, PATH_SIZE, "%sbikes\\%s\\paints\\%s.pnt", p.root, gBikes.items[bike].folder, p.file);
            return;
        }
    }
}

// The model comes first because the material lookup and the glyph texture need its handle. Without
// the config file the layout keeps the zeros left by HudFreePitboard.
void ReadBoard(const char* paintPath)
{
    Pitboard& b = gPitboard;
    EngMdlCreateFromFile(&b.model, BOARD_MODEL, "", paintPath[0] != '\0' ? paintPath : nullptr, 0);
    int cfg = 0;
    if (EngCfgOpen(&cfg, "misc\\pitboard\\pitboard.cfg") == 0) {
        char text[ENG_CFG_TEXT_SIZE];
        EngCfgReadString(cfg, text, "texture");
        EngMdlFindMaterial(&b.material, b.model, text);
        int spacing = 0;
        EngCfgReadInt(cfg, &spacing, "spacing");
        EngCfgReadString(cfg, text, "font");
        char path[PATH_SIZE];
        std::snprintf(path, sizeof path, "misc\\pitboard\\%s", text);
        // With no font named, the path would be just the folder, so the texture call is skipped
        // and the stamp stays 0.
        if (text[0] != '\0')
            EngMdlMatSetTexture(b.model, b.material, path, spacing, &b.stamp);
        EngCfgReadInt(cfg, &b.stride, "stride");
        EngCfgReadInt(cfg, &b.rowLength, "maxrowlength");
        EngCfgReadString(cfg, text, "fontstring");
        StrCopy(b.fontString, sizeof b.fontString, text);
        // Keys run from string0posx to string3posy, one pair for each row.
        for (int r = 0; r < PITBOARD_ROWS; ++r) {
            char key[32];
            std::snprintf(key, sizeof key, "string%dposx", r);
            EngCfgReadInt(cfg, &b.rowPos[r][0], key);
            std::snprintf(key, sizeof key, "string%dposy", r);
            EngCfgReadInt(cfg, &b.rowPos[r][1], key);
        }
        EngCfgReadFloat(cfg, &b.gripX, "handgripx");
        EngCfgReadFloat(cfg, &b.gripY, "handgripy");
        EngCfgClose(cfg);
    }
    // Hidden whether or not the config was found; PlaceBoard reveals it once there is something to
    // show.
    EngMdlSetHidden(b.model, 1);
}

// The overlay has its own font, character set and positions, so its glyph order may differ from
// the board's. A missing file leaves both sprite handles at 0.
void ReadOverlay(const char* paintPath)
{
    PitboardOverlay& o = gPitboard.overlay;
    int cfg = 0;
    if (EngCfgOpen(&cfg, "misc\\hud\\pitboard.cfg") != 0)
        return;
    char text[ENG_CFG_TEXT_SIZE], path[PATH_SIZE];
    EngCfgReadString(cfg, text, "sprite");
    std::snprintf(path, sizeof path, "misc\\hud\\%s", text);
    if (text[0] != '\0')
        EngSprLoadFrom(&o.background, path, paintPath);
    EngCfgReadString(cfg, text, "font");
    std::snprintf(path, sizeof path, "misc\\hud\\%s", text);
    if (text[0] != '\0')
        EngSprLoad(&o.font, path);
    EngCfgReadString(cfg, text, "fontstring");
    StrCopy(o.fontString, sizeof o.fontString, text);
    EngCfgReadFloat(cfg, &o.left, "pos/left");
    EngCfgReadFloat(cfg, &o.top, "pos/top");
    EngCfgReadFloat(cfg, &o.right, "pos/right");
    EngCfgReadFloat(cfg, &o.bottom, "pos/bottom");
    for (int r = 0; r < PITBOARD_ROWS; ++r) {
        char key[32];
        std::snprintf(key, sizeof key, "string%d2dposx", r);
        EngCfgReadFloat(cfg, &o.rows[r][0], key);
        std::snprintf(key, sizeof key, "string%d2dposy", r);
        EngCfgReadFloat(cfg, &o.rows[r][1], key);
    }
    EngCfgReadFloat(cfg, &o.glyphX, "fontsizex");
    EngCfgReadFloat(cfg, &o.glyphY, "fontsizey");
    EngCfgClose(cfg);
}

float CentreLength()
{
    float length = 0.0f;
    EngPhyTrackGetCentreLength(CLIENT_WORLD, &length);
    return length;
}

// Corrects by one lap at most, so v must lie within one length of the valid range: with a length
// of 2000, -450 becomes 1550 and 2100 becomes 100.
float Wrap(float v, float length)
{
    if (v < 0.0f)
        return v + length;
    if (v > length)
        return v - length;
    return v;
}

// The first place of c in set, -1 when absent.
int CellOf(const char* set, char c)
{
    // strchr also matches the terminator, which would yield a cell one past the end of the set.
    if (c == '\0')
        return -1;
    const char* at = std::strchr(set, c);
    return at != nullptr ? static_cast<int>(at - set) : -1;
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format.
void SetRow(int row, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetRow(int row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Text beyond nine characters is cut, since a row holds ten bytes with its terminator.
    std::vsnprintf(gPitboard.rows[row], PITBOARD_ROW_SIZE, format, args);
    va_end(args);
}

void SetRowText(int row, const char* text)
{
    StrCopy(gPitboard.rows[row], PITBOARD_ROW_SIZE, text);
}

// Rows outside a race: lap, lap time, then the gap to the own best
// (session 0) or the position and the gap to the leader's best.
void PracticeRows(int number, int session)
{
    // No completed lap means nothing to report, so the board stays away until a later refresh.
    int laps = 0;
    RaceCliGetLapCount(number, session, &laps);
    if (laps == 0) {
        gPitboard.showing = 0;
        return;
    }
    char text[64];
    SetRow(0, "L%d", laps);
    LapRecord last{};
    RaceCliGetLastLap(number, session, &last);
    // Without a valid time row 1 stays blank, because RebuildRows cleared it beforehand.
    if (last.lapTime > 0.0f) {
        TxtFormatSecondsTenths2(text, last.lapTime);
        SetRowText(1, text);
    }
    if (session == 0) {
        LapRecord best{};
        int bestNumber = 0;
        RaceCliGetBestLap(number, session, &best, &bestNumber);
        // When the best lap is the one just completed, the gap would be zero and is left out.
        if (last.lapTime > 0.0f && bestNumber != laps) {
            TxtFormatGapTenths(text, last.lapTime - best.lapTime);
            SetRowText(2, text);
        }
    } else {
        // Places count from 0, so the leader reads P1.
        int place = 0;
        RaceCliFindClassPosition(number, session, &place);
        SetRow(2, "P%d", place + 1);
        int leader = 0;
        // The gap compares the rider's last lap with the best lap of the entry in first place. The
        // leader himself gets no gap row.
        if (place != 0 && last.lapTime > 0.0f && RaceCliGetClassifiedEntry(session, 0, &leader) == 0) {
            LapRecord best{};
            int bestNumber = 0;
            RaceCliGetBestLap(leader, session, &best, &bestNumber);
            TxtFormatGapTenths(text, last.lapTime - best.lapTime);
            SetRowText(3, text);
        }
    }
    gPitboard.showing = 1;
}

void RaceRows(int number, int session)
{
    int laps = 0, down = 0, raceLaps = 0;
    float seconds = 0.0f;
    RaceCliGetLapCount(number, session, &laps);
    // Laps down shorten the rider's own race; a failed query counts him as on the lead lap.
    if (RaceCliGetRaceGap(number, session, 0, &seconds, &down) != 0)
        down = 0;
    RaceCliGetRaceLaps(session, &raceLaps);
    // The lap under way is not counted. In a 10-lap race with 3 laps done and 1 lap down, 10 - (3
    // + 1 + 1) gives 5 to go; 0 means he is on his last lap.
    const int toGo = raceLaps - (laps + 1 + down);
    // Negative once his laps are used up: 10 of 10 done gives -1, and the board is withdrawn.
    if (toGo < 0) {
        gPitboard.showing = 0;
        return;
    }
    if (toGo == 0)
        SetRowText(0, "LL");
    else
        SetRow(0, "%2dL", toGo);
    // A pending drive-through takes the place of the position, and both gap rows stay blank.
    int pending = 0;
    RaceCliHasPendingDriveThrough(number, &pending);
    if (pending) {
        SetRowText(1, "PIT");
    } else {
        int place = 0;
        RaceCliFindClassPosition(number, session, &place);
        SetRow(1, "P%d", place + 1);
        char text[64];
        int behind = 0;
        // Offset -1 fills row 2 and offset 1 fills row 3. A lap difference takes precedence over
        // the time, and a time gap of zero or less leaves row 2 blank.
        if (RaceCliGetRaceGap(number, session, -1, &seconds, &behind) == 0) {
            if (behind != 0) {
                SetRow(2, ">%dL", behind);
            } else if (seconds > 0.0f) {
                TxtFormatGapArrow(text, seconds);
                SetRowText(2, text);
            }
        }
        if (RaceCliGetRaceGap(number, session, 1, &seconds, &behind) == 0) {
            if (behind != 0) {
                // The lap count is negated for display, so -2 is written as <2L.
                SetRow(3, "<%dL", -behind);
            } else {
                TxtFormatGapArrow(text, seconds);
                SetRowText(3, text);
            }
        }
    }
    gPitboard.showing = 1;
}

void RebuildRows(int number)
{
    Pitboard& b = gPitboard;
    // The row builders write just the rows they have data for, so text from the previous lap would
    // otherwise remain.
    std::memset(b.rows, 0, sizeof b.rows);
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    // Race rows need both the race session of a weekend and its running phase. In the other race
    // phases the board is taken down.
    if (header.kind != RACE_KIND_RACE_WEEKEND || session != SESSION_RACE)
        PracticeRows(number, session);
    else if (state == RACE_PHASE_RUNNING)
        RaceRows(number, session);
    else
        b.showing = 0;
    if (!b.showing)
        return;
    // Blank rows are drawn too, which wipes their old cells from the texture. Passing the row
    // through "%s" keeps its characters from being read as a format.
    for (int r = 0; r < PITBOARD_ROWS; ++r)
        HudDrawPitboardText(b.model, b.material, b.rowPos[r][0], b.rowPos[r][1], b.stamp, b.stride, b.fontString,
                            b.rowLength, "%s", b.rows[r]);
}

// The board at its place, turned towards the rider within its side's range.
void PlaceBoard(const float* riderPose)
{
    Pitboard& b = gPitboard;
    SurfaceContact at{};
    // Turns track distance and lateral offset into a world point and the track's direction there.
    EngPhyTrackLayerQuery(CLIENT_WORLD, 0, b.distance, b.lateral, &at);
    Vec3 forward{at.direction[0], 0.0f, at.direction[2]};
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // The direction is flattened to the ground plane so that a slope does not tilt the board; the
    // test avoids dividing by zero.
    if (length > 0.0f) {
        forward.x /= length;
        forward.z /= length;
    }
    Mat4 toZ;
    Mat4Identity(&toZ);
    Mat4FromDirection(&toZ, &forward, 0.0f);
    Mat4 pose;
    Mat4Transpose(&pose, &toZ);
    // The translation sits in elements 3, 7 and 11, with the height offset added to the ground
    // height.
    pose.m[3] = at.x;
    pose.m[7] = at.height + b.height;
    pose.m[11] = at.z;
    pose.m[12] = pose.m[13] = pose.m[14] = 0.0f;
    pose.m[15] = 1.0f;

    // Height is dropped, so the turn depends on the horizontal bearing alone.
    const Vec3 toBoard{pose.m[3] - riderPose[3], 0.0f, pose.m[11] - riderPose[11]};
    Vec3 local;
    Mat4RotateVecInv(&local, &pose, &toBoard);
    float angle = static_cast<float>(std::atan2(local.x, local.z) * MTH_RAD_TO_DEG);
    // Side 1 turns within 0 to 40 degrees and the other side within -40 to 0. On side 1 an angle
    // of 55 becomes 40 and one of -10 becomes 0.
    if (b.side == 1)
        angle = angle < 0.0f ? 0.0f : (angle > BOARD_TURN_LIMIT ? BOARD_TURN_LIMIT : angle);
    else
        angle = angle > 0.0f ? 0.0f : (angle < -BOARD_TURN_LIMIT ? -BOARD_TURN_LIMIT : angle);
    Mat4RotateY(&pose, angle);
    // The grip offset comes after the turn, and its x is mirrored between the sides.
    Mat4 grip;
    Mat4Identity(&grip);
    grip.m[3] = b.side == 1 ? -b.gripX : b.gripX;
    grip.m[7] = b.gripY;
    Mat4Mul(&pose, &pose, &grip);
    EngMdlSetMatrix(b.model, pose.m);
    EngMdlSetHidden(b.model, 0);
}

} // namespace

int PitboardLoad(int bike, const char* paint)
{
    // Releasing first keeps a reload from losing the old handles and resets the fields that the
    // readers may leave untouched.
    HudFreePitboard();
    char paintPath[PATH_SIZE];
    BoardPaint(paintPath, bike, paint);
    ReadBoard(paintPath);
    ReadOverlay(paintPath);
    HudResetPitboard();
    return 0;
}

int HudSetupPitboard()
{
    Pitboard& b = gPitboard;
    const RiderSlot* slot = CliLocalSlot();
    b.side = 0;
    b.height = b.distance = b.lateral = 0.0f;
    // Without a local rider the board data stays at zero and the refresh point is still computed
    // from it.
    if (slot != nullptr)
        RaceCliGetEntryPitBoard(slot->raceNumber, &b.side, &b.height, &b.distance, &b.lateral);
    const float length = CentreLength();
    // The window start and end are wrapped into the lap, so a can be larger than end when the
    // window crosses distance zero.
    float a = b.distance - PITBOARD_SHOW_BEFORE;
    if (a < 0.0f)
        a += length;
    float end = b.distance + PITBOARD_SHOW_AFTER;
    if (end > length)
        end -= length;
    // c and e are the signed distances of the window's start and end from the finish line,
    // negative before it and positive after it.
    float finish = 0.0f, c = 0.0f, e = 0.0f;
    RaceCliGetFinishLinePos(&finish);
    RaceTrackDelta(CLIENT_WORLD, &c, a, finish);
    RaceTrackDelta(CLIENT_WORLD, &e, end, finish);
    float r = 0.0f;
    // Example: on a 2000 m lap with the finish at 300 and the board at 400, the window runs from
    // 150 to 450. c is -150 and e is 150, so r = 450 + (2000 - 300) / 2 = 1300, the middle of the
    // lap outside the window.
    if (c < 0.0f && e > 0.0f)
        r = end + (length + c - e) / 2; // the window spans the finish line
    else if (c > 0.0f && e < 0.0f)
        r = c <= -e && c <= NEAR_FINISH ? finish + e / 2 : finish + c / 2;
    else if (c <= 0.0f || e <= 0.0f)
        r = finish + (length + e) / 2; // the window lies before the line
    else if (c <= NEAR_FINISH)
        r = end + (length - e) / 2; // shortly after the line
    else
        r = finish + c / 2;
    // The sums above can leave the lap at either end, while HudDrawPitboard compares against a
    // distance within it.
    b.refreshPoint = Wrap(r, length);
    HudResetPitboard();
    return 0;
}

// Leaves the model's own hidden state alone; with showing at 0, the next HudDrawPitboard that
// finds the rider's position hides it.
int HudResetPitboard()
{
    gPitboard.showing = 0;
    gPitboard.visible = 0;
    gPitboard.started = 0;
    return 0;
}

int HudDrawPitboard()
{
    Pitboard& b = gPitboard;
    const RiderSlot* slot = CliLocalSlot();
    if (slot == nullptr)
        return 1;
    const float* pose = slot->telemetry.chassisPose;
    float d = 0.0f, lateral = 0.0f;
    // The query takes x, z and then the height, hence the order 3, 11, 7.
    if (EngPhyTrackContactQuery(CLIENT_WORLD, pose[3], pose[11], pose[7], &d, &lateral) != 0)
        return 1;
    // Fires on the frame that passes the point: last 1299.2, now 1300.4, point 1300. The started
    // flag skips the first frame, when lastDistance holds no reading from this outing.
    if (b.started && d >= b.refreshPoint && b.refreshPoint > b.lastDistance)
        RebuildRows(slot->raceNumber);
    b.lastDistance = d;
    b.started = 1;
    float fromBoard = 0.0f;
    RaceTrackDelta(CLIENT_WORLD, &fromBoard, d, b.distance);
    // With the board at 1200, a rider at 1000 is at -200 and sees it; at 1260 he is 60 past and it
    // is hidden.
    b.visible = b.showing && -PITBOARD_SHOW_BEFORE < fromBoard && fromBoard < PITBOARD_SHOW_AFTER ? 1 : 0;
    if (b.visible)
        PlaceBoard(pose);
    else
        EngMdlSetHidden(b.model, 1);
    return 0;
}

int HudDrawPitboardText(int model, int material, int x, int y, int stamp, int stride, const char* fontString,
                        int rowLength, const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so it is cut to what the buffer
    // holds; an error counts as empty.
    const int length = written < 0 ? 0 : (written >= static_cast<int>(sizeof text) ? sizeof text - 1 : written);
    const int n = length < rowLength ? length : (rowLength < 0 ? 0 : rowLength);
    // A row never shows more cells than the longest text, and stops where
    // the board file's stride runs a cell past any pixel position: a huge
    // "maxrowlength" or "stride" would otherwise cost billions of calls or
    // overflow the position.
    const int cells = rowLength < static_cast<int>(sizeof text) - 1 ? rowLength : sizeof text - 1;
    for (int i = 0; i < cells; ++i) {
        const int64_t cx = static_cast<int64_t>(x) + static_cast<int64_t>(i) * stride;
        if (cx < INT_MIN || cx > INT_MAX)
            break;
        // Cells past the text and characters not in the set get -1 and are restored to the
        // original texture. With a row length of 6, "L12" stamps three cells and clears three.
        const int cell = i < n ? CellOf(fontString, text[i]) : -1;
        if (cell >= 0)
            EngMdlTexStampCopy(model, material, static_cast<int>(cx), y, stamp, cell);
        else
            EngMdlTexRestoreRect(model, material, static_cast<int>(cx), y, stamp);
    }
    return rowLength;
}

int HudDrawPitboardOverlay()
{
    const PitboardOverlay& o = gPitboard.overlay;
    if (!gPitboard.visible)
        return 0;
    EngSprDraw(o.background, o.left, o.top, o.right, o.bottom);
    for (int r = 0; r < PITBOARD_ROWS; ++r) {
        const char* row = gPitboard.rows[r];
        for (int a = 0; a < PITBOARD_ROW_SIZE && row[a] != '\0'; ++a) {
            // A character without a glyph is skipped but still takes up its width, since x follows
            // the index in the row.
            const int j = CellOf(o.fontString, row[a]);
            if (j < 0)
                continue;
            const float x = o.rows[r][0] + static_cast<float>(a) * o.glyphX, y = o.rows[r][1];
            EngSprDrawFrame(o.font, j, x, y, x + o.glyphX, y + o.glyphY);
        }
    }
    return 0;
}

// Clearing visible stops the overlay as well. The rows and showing are kept, so the next
// HudDrawPitboard can bring the board back.
int HudHidePitboard()
{
    EngMdlSetHidden(gPitboard.model, 1);
    gPitboard.visible = 0;
    return 0;
}

int HudFreePitboard()
{
    Pitboard& b = gPitboard;
    if (b.model != 0)
        EngMdlDelete(b.model);
    if (b.overlay.background != 0)
        EngSprRelease(b.overlay.background);
    if (b.overlay.font != 0)
        EngSprRelease(b.overlay.font);
    // Zeroing comes after the releases because it discards the handles; a second call then finds
    // nothing to release.
    b = Pitboard{};
    return 0;
}
