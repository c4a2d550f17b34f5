// The frame of the race screen, drawn when the covering "idd_multi_hud"
// dialog is asked to draw: camera and light, every rider of the event and
// the name tags (rdr_scene), impacts, pitboard and trackside boards,
// the start-help marker at the grid slot, the flag posts, the scene render,
// the HUD and the race overlays: red flag and start lights near the line,
// the flag the rider is shown, the grid-slot guide, the pit-lane speed, the
// session message line, chat and polls, and the plug-ins' race data.
#include "game/ontrack/osc_race.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/sync_rider.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/pitboard.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/ontrack/tsc_scene.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "game/presentation/pfx.h"
#include "game/presentation/rdr_scene.h"
#include "game/race/race_classify.h"
#include "game/race/race_event.h"
#include "game/race/race_flags.h"
#include "game/race/race_queries.h"
#include "game/race/race_slots.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_main.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/fx_records.h"
#include "interface/input_records.h"
#include "interface/worlds.h"

// Handles the messages of the race HUD dialog and draws its frame. OscRaceHudProc resets gRaceHud
// and loads the sprites on open, calls DrawFrame on a draw message and releases the sprites on
// close. DrawFrame first prepares camera, riders, start marker and flag posts, since
// EngScnRenderFrame draws these with the scene, and then lays the 2D overlays over the result. A
// Frame value carries the session phase and the front wheel's position to the overlays. The names
// in gHudFlags are also the keys of flags.cfg and the results of OscRaceFlagName, so the three
// must agree.
HudFlag gHudFlags[HUD_FLAG_COUNT + 1] = {
    {"Yellow", 0}, {"Green", 0}, {"Blue", 0}, {"White", 0}, {"Chequered", 0}, {"Black", 0}, {"Red", 0}, {nullptr, 0},
};
RaceHudState gRaceHud;

namespace {

constexpr float NEAR_PLANE = 0.1f;
// Colours hold alpha in the top byte, then blue, green and red; 0x7f is about half opaque.
constexpr uint32_t SHADE = 0x7f000000u;
constexpr uint32_t SHADE_RED = 0x7f0000ffu;
constexpr uint32_t WHITE = 0xffffffffu;
// The line window where the red flag and the start lights are shown.
constexpr float LINE_BEFORE = -300.0f, LINE_AFTER = 50.0f;
// The start-help marker shows while the rider closes on his slot.
constexpr float HELP_FROM = -300.0f, HELP_TO = -2.0f;
constexpr float PIT_LIMIT_KMH = 80.0f, PIT_BAND_KMH = 5.0f;
constexpr float MS_TO_KMH = 3.6f;
constexpr int ZONE_PIT_LANE = 1, ZONE_PIT_ENTRY = 2, ZONE_PIT_EXIT = 3;
constexpr int POSITION_YELLOW = 1, POSITION_GREEN = 2, POSITION_BLUE = 4;
constexpr int FINISH_GREEN = 2, FINISH_BLACK = 8, FINISH_WHITE = 16, FINISH_CHEQUERED = 32, FINISH_LAST_LAP = 64;
constexpr int TEXT_CENTRE = 1;
constexpr int LINE_SIZE = 256;
// Language texts inside a line are cut to this; the line holds them whole.
constexpr int WORD_SIZE = 100;

// Takes channels from 0 to 1, cuts the fraction and clamps, so 0.75 becomes 191 and 1.2 becomes
// 255. Red lands in the lowest byte.
uint32_t Pack(float r, float g, float b, uint32_t alpha)
{
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v * 255.0f), 0, 255)); };
    return alpha << 24 | channel(b) << 16 | channel(g) << 8 | channel(r);
}

// ---- Files of the HUD ---------------------------------------------------------

int LoadSprite(int cfg, const char* key)
{
    // A missing key, an empty name and a failed load all give 0, which DrawInRect takes as nothing
    // to draw.
    char name[ENG_CFG_TEXT_SIZE] = "";
    if (EngCfgReadString(cfg, name, key) != 0 || name[0] == '\0')
        return 0;
    char path[STR_PATH_SIZE];
    std::snprintf(path, sizeof path, "misc\\hud\\%s", name);
    int sprite = 0;
    return EngSprLoad(&sprite, path) == 0 ? sprite : 0;
}

void ReadRect(int cfg, float rect[4])
{
    static const char* const keys[] = {"pos/left", "pos/top", "pos/right", "pos/bottom"};
    // An edge that cannot be read becomes 0 without stopping the others from being read.
    for (int i = 0; i < 4; ++i)
        if (EngCfgReadFloat(cfg, &rect[i], keys[i]) != 0)
            rect[i] = 0.0f;
}

void LoadHudFiles()
{
    // If a file does not open, its rectangle and sprites keep their zeros. For gRaceHud these come
    // from the reset on open, for the gHudFlags table from its initialiser or the last
    // FreeHudFiles.
    RaceHudState& h = gRaceHud;
    int cfg = 0;
    if (EngCfgOpen(&cfg, "misc\\hud\\flags.cfg") == 0) {
        ReadRect(cfg, h.flagRect);
        for (HudFlag* f = gHudFlags; f->name; ++f)
            f->sprite = LoadSprite(cfg, f->name);
        EngCfgClose(cfg);
    }
    if (EngCfgOpen(&cfg, "misc\\hud\\startlights.cfg") == 0) {
        static const char* const keys[HUD_LIGHT_COUNT] = {"red1", "red2", "red3", "red4", "green"};
        ReadRect(cfg, h.lightRect);
        for (int i = 0; i < HUD_LIGHT_COUNT; ++i)
            h.lightSprites[i] = LoadSprite(cfg, keys[i]);
        EngCfgClose(cfg);
    }
}

void FreeHudFiles()
{
    for (HudFlag* f = gHudFlags; f->name; ++f) {
        if (f->sprite)
            EngSprRelease(f->sprite);
        // Zeroed after the release, so a second call does not release the same sprite again and a
        // failed reload leaves no stale handle.
        f->sprite = 0;
    }
    for (int& s : gRaceHud.lightSprites) {
        if (s)
            EngSprRelease(s);
        s = 0;
    }
}

void DrawInRect(int sprite, const float rect[4])
{
    if (sprite)
        EngSprDraw(sprite, rect[0], rect[1], rect[2], rect[3]);
}

int FlagSprite(const char* name)
{
    for (const HudFlag* f = gHudFlags; f->name; ++f)
        if (StrICmp1252(f->name, name) == 0)
            return f->sprite;
    return 0;
}

// ---- Overlays -------------------------------------------------------------------

struct Frame {
    // Zero-initialised for each frame; wheelDistance may be used only when wheelKnown is set.
    int session, state;
    bool raceWeekendRace;
    bool wheelKnown; // wheel 0's track position
    float wheelDistance;
    Vec3 wheel;
};

// Looks up the ground at a distance along the track and a lateral offset. The contact is cleared
// first, so nothing from an earlier query stays in it.
bool SurfaceAt(float distance, float lateral, SurfaceContact* c)
{
    *c = SurfaceContact{};
    return EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, c) == 0;
}

// World to slot coordinates of the local rider's grid slot; false when the
// slot or its ground is unknown.
struct SlotFrame {
    Mat4 rotation; // rows: right, up, forward
    Vec3 origin;
    SurfaceContact ground;
};

// Finds the slot's place along the track, then the ground there, and builds the axes from the
// ground's direction. On false, f may be partly filled and slotDistance is untouched.
bool GridSlotFrame(int raceNumber, SlotFrame* f, float* slotDistance)
{
    float along = 0.0f, lateral = 0.0f, angle = 0.0f;
    if (RaceCliGetEntryGridSlot(raceNumber, &along, &lateral, &angle) != 0 || !SurfaceAt(along, lateral, &f->ground))
        return false;
    const Vec3 d = {f->ground.direction[0], f->ground.direction[1], f->ground.direction[2]};
    Mat4Identity(&f->rotation);
    if (Mat4FromDirection(&f->rotation, &d, 0.0f) != 0)
        return false;
    f->origin = {f->ground.x, f->ground.height, f->ground.z};
    *slotDistance = along;
    return true;
}

// Moves the point to the slot's origin before rotating, because the rotation turns about zero. In
// the result x is to the right of the slot and z ahead of it, so a wheel still short of the slot
// has a negative z.
Vec3 ToSlot(const SlotFrame& f, const Vec3& p)
{
    const Vec3 rel = {p.x - f.origin.x, p.y - f.origin.y, p.z - f.origin.z};
    Vec3 out;
    Mat4RotateVec(&out, &f.rotation, &rel);
    return out;
}

void StartHelp(const RiderSlot& local, const Frame& fr)
{
    const int model = gRaceStartHelp.model;
    // Hidden at the start, so each early return leaves the marker off; only the last line shows
    // it.
    EngMdlSetHidden(model, 1);
    if (gProfileSettings.trackHelp == 0 || !fr.raceWeekendRace || !fr.wheelKnown ||
        (fr.state != RACE_PHASE_SIGHTING_LAP && fr.state != RACE_PHASE_WARMUP_LAP))
        return;
    SlotFrame f;
    float slotDistance = 0.0f;
    if (!GridSlotFrame(local.raceNumber, &f, &slotDistance))
        return;
    float delta = 0.0f;
    RaceTrackDelta(CLIENT_WORLD, &delta, fr.wheelDistance, slotDistance);
    // delta is negative while the wheel is short of the slot: at -150 the marker shows, at -1 it
    // is gone. Written as a negated test, it also rejects a NaN.
    if (!(delta > HELP_FROM && delta < HELP_TO))
        return;
    Mat4 pose;
    // f.rotation turns world into slot coordinates, and for a pure rotation the transpose is the
    // inverse, which the model needs to go from slot to world. The origin is filled in afterwards,
    // because transposing would move it out of the last column.
    Mat4Transpose(&pose, &f.rotation);
    pose.m[3] = f.origin.x;
    pose.m[7] = f.origin.y;
    pose.m[11] = f.origin.z;
    EngMdlSetMatrix(model, pose.m);
    EngMdlSetHidden(model, 0);
}

// The flag posts show what they can; the HUD shows the rest.
void TracksideFlags(const RiderSlot& local, int* showFinish, int* showPosition, int* positionFlag, int* finishFlag)
{
    *positionFlag = *finishFlag = 0;
    RaceCliGetRiderFlags(local.raceNumber, positionFlag, finishFlag);
    if (gProfileSettings.flags2d) {
        TscHideFlagPosts();
        *showFinish = *showPosition = 1;
        return;
    }
    const float* p = local.telemetry.chassisPose;
    float distance = 0.0f, lateral = 0.0f;
    // Poses keep x, y and z in elements 3, 7 and 11, and the query takes height last, hence the
    // order 3, 11, 7. With no track position the posts cannot be chosen, so the HUD shows both
    // kinds.
    if (EngPhyTrackContactQuery(CLIENT_WORLD, p[3], p[11], p[7], &distance, &lateral) != 0) {
        *showFinish = *showPosition = 1;
        return;
    }
    // The mask holds what is left for the HUD: bit 0 the finish flag, bit 1 the position flag. A
    // mask of 2 leaves just the position flag to the HUD.
    const int mask =
        TscUpdateFlagPosts(distance, *positionFlag, *finishFlag, static_cast<float>(gGameClocks.runMs) / 1000.0f);
    *showFinish = (mask & 1) != 0;
    *showPosition = (mask & 2) != 0;
}

bool NearTheLine(const Frame& fr)
{
    if (!fr.wheelKnown)
        return false;
    float line = 0.0f, delta = 0.0f;
    RaceCliGetFinishLinePos(&line);
    RaceTrackDelta(CLIENT_WORLD, &delta, fr.wheelDistance, line);
    return delta > LINE_BEFORE && delta < LINE_AFTER;
}

void RedFlagAndLights(const Frame& fr)
{
    const bool near = NearTheLine(fr);
    int grid = 0;
    if (near && RaceCliIsGridPhase(&grid) == 0 && grid)
        DrawInRect(FlagSprite("Red"), gRaceHud.flagRect);
    int lights = 0;
    // Lights count from 1, so 5 picks lightSprites[4], the green one, and 0 draws nothing. The red
    // flag above does not depend on the track-help setting, while the lights do.
    if (gProfileSettings.trackHelp != 0 && near && RaceCliGetStartLights(&lights) == 0 && lights >= 1 &&
        lights <= HUD_LIGHT_COUNT)
        DrawInRect(gRaceHud.lightSprites[lights - 1], gRaceHud.lightRect);
}

void GridGuide(const RiderSlot& local, const Frame& fr)
{
    if (!fr.raceWeekendRace || !fr.wheelKnown)
        return;
    const bool approach = fr.state == RACE_PHASE_SIGHTING_LAP || fr.state == RACE_PHASE_WARMUP_LAP;
    if (!approach && fr.state != RACE_PHASE_PRE_START)
        return;
    const bool inSlot = RaceCliCheckGridSlot(local.raceNumber) == 0;
    // In the pre-start the guide disappears once the bike stands correctly; on the approach laps
    // it stays and its backing turns from red to dark.
    if (fr.state == RACE_PHASE_PRE_START && inSlot)
        return;
    SlotFrame f;
    float slotDistance = 0.0f;
    if (!GridSlotFrame(local.raceNumber, &f, &slotDistance))
        return;
    const Vec3 wheel = ToSlot(f, fr.wheel);
    // On the approach laps the guide shows only close to the slot: from 2 behind to 0.5 ahead and
    // within half a unit to either side. The pre-start has no such limit.
    if (approach && !(wheel.z > -2.0f && wheel.z < 0.5f && wheel.x > -0.5f && wheel.x < 0.5f))
        return;
    float aspect = 0.0f;
    EngGuiGetUiAspect(&aspect);
    if (aspect <= 0.0f)
        aspect = 1.0f;
    // K converts slot units to screen units: 0.8 of track covers 0.075 of the screen, the height
    // of the slot sprite.
    constexpr float CX = 0.1f, CY = 0.8f, K = 0.075f / 0.8f;
    EngDrwRectFilled(CX - 0.045f, CY - 0.0075f * aspect, CX + 0.045f, CY + (0.075f + 0.0075f) * aspect,
                     static_cast<int>(inSlot ? SHADE : SHADE_RED));
    if (gRaceStartHelp.slotSprite)
        EngSprDraw(gRaceStartHelp.slotSprite, CX - 0.0375f, CY, CX + 0.0375f, CY + 0.075f);
    // The bike's footprint from its front wheel back, in the slot's frame.
    Mat4 bike;
    // Keeps the chassis orientation but puts the origin at the front wheel, so the corners below
    // can be given relative to that wheel, with negative z towards the rear.
    std::memcpy(bike.m, local.telemetry.chassisPose, sizeof bike.m);
    bike.m[3] = fr.wheel.x;
    bike.m[7] = fr.wheel.y;
    bike.m[11] = fr.wheel.z;
    static const Vec3 corners[4] = {{-0.1f, 0.0f, 0.0f}, {-0.1f, 0.0f, -0.5f}, {0.1f, 0.0f, -0.5f}, {0.1f, 0.0f, 0.0f}};
    // The engine reads four points of x, y and z.
    float quad[12] = {};
    for (int i = 0; i < 4; ++i) {
        Vec3 w;
        Mat4TransformPoint(&w, &bike, &corners[i]);
        const Vec3 p = ToSlot(f, w);
        // Screen y grows downwards, so a point ahead of the slot is drawn higher. A wheel 0.2 to
        // the right and 1 behind, at aspect 1, lands at x = 0.1 + 0.019 and y = 0.8 + 0.094.
        quad[3 * i] = CX + K * p.x;
        quad[3 * i + 1] = CY - K * p.z * aspect;
    }
    if (gRaceStartHelp.bikeSprite)
        EngDrwTexQuad(gRaceStartHelp.bikeSprite, quad, static_cast<int>(WHITE));
}

void PitSpeed(const RiderSlot& local)
{
    const BikeTelemetry& t = local.telemetry;
    const float* p = t.chassisPose;
    float distance = 0.0f, lateral = 0.0f;
    if (EngPhyTrackContactQuery(CLIENT_WORLD, p[3], p[11], p[7], &distance, &lateral) != 0)
        return;
    SurfaceContact c;
    if (!SurfaceAt(distance, lateral, &c))
        return;
    // Remembers between frames that the rider has been in the pit lane. The lane raises it, while
    // the entry zone and ordinary track reset it to 0, so the exit text appears only after the
    // lane itself.
    float& top = gRaceHud.pitMaxSpeed;
    // The fraction is cut: 22.2 m/s is 79.92 km/h and shows as 79. The colour is taken from this
    // whole number, so it agrees with the text.
    const int kmh = static_cast<int>(t.speed * MS_TO_KMH);
    char key[WORD_SIZE], text[LINE_SIZE];
    uint32_t colour = 0;
    switch (c.value.zone) {
    case ZONE_PIT_LANE:
    case ZONE_PIT_ENTRY:
        top = c.value.zone == ZONE_PIT_LANE ? std::max(top, t.speed) : 0.0f;
        CliText(c.value.zone == ZONE_PIT_LANE ? "CC_pitlane" : "CC_pitin", key, sizeof key);
        std::snprintf(text, sizeof text, "%s %d", key, kmh);
        colour = OscPitSpeedColour(kmh);
        break;
    case ZONE_PIT_EXIT:
        // Only on the way out of the pit lane, not crossing the exit zone.
        if (top <= 0.0f)
            return;
        CliText("CC_pitout", text, sizeof text);
        colour = Pack(0.0f, 1.0f, 0.0f, 0xffu);
        break;
    default:
        top = 0.0f;
        return;
    }
    EngDrwRectFilled(0.04f, 0.77f, 0.16f, 0.80f, static_cast<int>(SHADE));
    EngFntDrawTextJustified(gRaceStartHelp.font, 0.1f, 0.77f, 0.03f, static_cast<int>(colour), text, TEXT_CENTRE);
}

void MessageLine(int dialog, const RiderSlot& local)
{
    const int item = GamDialogItem(dialog, "ID_MESSAGE");
    char text[LINE_SIZE];
    if (gProfileSettings.trackHelp == 0 || OscRaceMessageLine(local.raceNumber, text, sizeof text) != 0) {
        // The item keeps its text and visibility between frames, so it must be hidden when no line
        // applies.
        EngGuiHideItem(item);
        return;
    }
    EngGuiSetItemText(item, text);
    EngGuiShowItem(item);
}

// ---- The frame ------------------------------------------------------------------

void DrawFrame(int dialog, int inputSuspended)
{
    OnTrackScreenState& s = gOscRace;
    // Without a local slot there is no bike to follow, and nothing of the frame is drawn.
    const RiderSlot* local = CliLocalSlot();
    if (!local)
        return;
    const BikeTelemetry& t = local->telemetry;

    const float far = gProfileSettings.drawDistance > 0.0f ? gProfileSettings.drawDistance : 1000.0f;
    EngScnViewSetViewport(s.view, 0.0f, 1.0f, 0.0f, 1.0f, NEAR_PLANE, far);
    TscShowRaceLine(gProfileSettings.bestline && !gCliServerData.noAids ? 1 : 0);
    EngFxTagSetShow(gCliNameTagSet, gProfileSettings.hideNames ? 0 : 1);
    SyncUpdateRemoteRiders(1);
    // A fallen rider gets zero force, so the last steering torque does not stay on the control.
    const float force[2] = {t.riderFallen ? 0.0f : t.steerTorqueMean, 0.0f};
    EngFfbSetForce(gRidingControlIds[CTRL_LEAN], force);

    DashboardData dash{};
    ViewCamera camera{};
    // Must come before the visor, riders, sounds and HUD below, which read the camera and
    // dashboard values passed here.
    OscFrameCamera(s, *local, true, &gRaceHud.lastChangeView, &dash, &camera);

    Frame fr{};
    int weather = 0;
    float air = 0.0f, ground = 0.0f, windSpeed = 0.0f, windDirection = 0.0f;
    RaceCliGetCurrentSession(&fr.session, &fr.state);
    RaceCliGetSessionConditions(fr.session, &weather, &air, &ground, &windSpeed, &windDirection);
    fr.raceWeekendRace = gRaceCli.header.kind == RACE_KIND_RACE_WEEKEND && fr.session == RACE_SESSION_RACE;
    ViewUpdateVisor(s.view, weather, &t, camera.kind);

    RdrSceneSlots slots;
    CliSceneSlots(&slots);
    RdrSceneDrawRiders(slots, {camera.kind, &dash, weather, fr.session, s.view + 1, gCliNameTagSet});

    OscFrameSounds(camera);
    HudDrawPitboard();
    TscUpdateBoards();

    const float* w = t.wheels[0].pose;
    fr.wheel = {w[3], w[7], w[11]};
    float lateral = 0.0f;
    fr.wheelKnown =
        EngPhyTrackContactQuery(CLIENT_WORLD, fr.wheel.x, fr.wheel.z, fr.wheel.y, &fr.wheelDistance, &lateral) == 0;
    // The marker and the flag posts are placed before the scene render; later changes would not
    // show in this frame.
    StartHelp(*local, fr);
    int showFinish = 0, showPosition = 0, positionFlag = 0, finishFlag = 0;
    TracksideFlags(*local, &showFinish, &showPosition, &positionFlag, &finishFlag);

    EngScnRenderFrame(gGameClocks.clientDrawTimeMs);
    OscRaceChatInput(dialog, inputSuspended);

    // An onboard camera shows the HUD only if the setting asks for it; other cameras show it
    // regardless.
    if (!camera.onboard || gProfileSettings.showHud)
        HudDraw(&t, &dash);
    HudDrawSeatAdjust();
    ViewDrawViewName();
    if (gProfileSettings.trackHelp != 0) {
        HudDrawPitboardOverlay();
        if (s.resetMessageMs > 0)
            HudDrawResetMessages(s.resetRingMs, s.resetMessage);
    }
    OscDrawBreakdownMessage(&s);
    RedFlagAndLights(fr);
    if (showFinish || showPosition) {
        const char* flag = OscRaceFlagName(positionFlag, finishFlag, showFinish, showPosition);
        if (flag[0] != '\0')
            DrawInRect(FlagSprite(flag), gRaceHud.flagRect);
    }
    if (gProfileSettings.trackHelp != 0)
        GridGuide(*local, fr);
    if (gProfileSettings.trackHelp > 1)
        PitSpeed(*local);
    MessageLine(dialog, *local);
    OscRaceChatLines(dialog);
    OscRacePollPanel();
    OscSendPluginRecords(*local);
}

} // namespace

uint32_t OscPitSpeedColour(int kmh)
{
    // h runs from -1 at 70 km/h through 0 at 75 to 1 at 80. At 72 it is -0.6, which gives red 0.4
    // and green 0.9; at 78 it is 0.6, with red 1 and green 0.3. Beyond these ends the colour stays
    // pure green or pure red.
    const float h = std::clamp((static_cast<float>(kmh) - (PIT_LIMIT_KMH - PIT_BAND_KMH)) / PIT_BAND_KMH, -1.0f, 1.0f);
    // Green, orange, red.
    if (h > 0.0f)
        return Pack(1.0f, 0.75f * (1.0f - h), 0.0f, 0xffu);
    const float g = h + 1.0f;
    return Pack(g, (1.0f - g) + 0.75f * g, 0.0f, 0xffu);
}

const char* OscRaceFlagName(int positionFlag, int finishFlag, int showFinish, int showPosition)
{
    // Flags are compared as whole values, so a combination of bits matches no name. A finish flag
    // without a name here falls through to the position flag.
    if (showFinish) {
        if (finishFlag == FINISH_GREEN)
            return "Green";
        if (finishFlag == FINISH_BLACK)
            return "Black";
        if (finishFlag == FINISH_WHITE)
            return "White";
        if (finishFlag == FINISH_CHEQUERED || finishFlag == FINISH_LAST_LAP)
            return "Chequered";
    }
    if (showPosition) {
        if (positionFlag == POSITION_YELLOW)
            return "Yellow";
        if (positionFlag == POSITION_GREEN)
            return "Green";
        if (positionFlag == POSITION_BLUE)
            return "Blue";
    }
    return "";
}

namespace {

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format string.
void Append(char* text, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* text, int size, const char* format, ...)
{
    const size_t used = std::strlen(text);
    // text must already be terminated. When it is full nothing is added; otherwise vsnprintf gets
    // just the space left, cuts what does not fit and writes the terminator.
    if (used + 1 >= static_cast<size_t>(size))
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, static_cast<size_t>(size) - used, format, args);
    va_end(args);
}

// "<laps> laps : <state>" of the sighting lap and the pre-start.
void LapsLine(char* text, int size, const char* stateKey)
{
    int laps = gRaceCli.header.raceLaps;
    char unit[WORD_SIZE], state[WORD_SIZE], count[WORD_SIZE + 16];
    CliText(laps == 1 ? "CC_lap" : "CC_laps", unit, sizeof unit);
    CliText(stateKey, state, sizeof state);
    std::snprintf(count, sizeof count, "%d %s", laps, unit);
    // The state word comes first, followed by the count, as in "<state> : 8 laps"; a single lap
    // takes the CC_lap text.
    std::snprintf(text, static_cast<size_t>(size), "%s : %s", state, count);
}

// ", +n" laps or the time gap to the rider offset places away; nothing when
// it is not known.
void AppendGap(char* text, int size, int raceNumber, int offset, const char* lapsFormat)
{
    float seconds = 0.0f;
    int laps = 0;
    if (RaceCliGetRaceGap(raceNumber, RACE_SESSION_RACE, offset, &seconds, &laps) != 0)
        return;
    char gap[TXT_TIME_TEXT_SIZE];
    // A lap difference replaces the time gap. lapsFormat is used as a printf format, so it must
    // take exactly one int.
    if (laps != 0)
        std::snprintf(gap, sizeof gap, lapsFormat, laps);
    else
        TxtFormatGap(gap, seconds);
    Append(text, size, ", %s", gap);
}

void AppendPlace(char* text, int size, int raceNumber)
{
    int place = 0;
    if (RaceCliFindClassPosition(raceNumber, RACE_SESSION_RACE, &place) != 0)
        place = 0;
    // The class position counts from 0, so 2 prints as " | 3".
    Append(text, size, " | %d", place + 1);
}

} // namespace

int OscRaceMessageLine(int raceNumber, char* text, int size)
{
    text[0] = '\0';
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    if (gRaceCli.header.kind != RACE_KIND_RACE_WEEKEND || session != RACE_SESSION_RACE)
        return 1;
    bool clock = true;
    // Track help at 1 gives the line in the sighting lap only; the other phases need another
    // setting. MessageLine has already dealt with 0.
    if (gProfileSettings.trackHelp == 1) {
        if (state != RACE_PHASE_SIGHTING_LAP)
            return 1;
        LapsLine(text, size, "CC_SightingLap");
    } else if (state == RACE_PHASE_RUNNING) {
        int finished = 0;
        // During the race the line is only for a rider who has finished: the finish text, his
        // place and the gap at offset -1, without the session clock.
        if (RaceCliIsEntryFinished(raceNumber, RACE_SESSION_RACE, &finished) != 0 || !finished)
            return 1;
        CliText("CC_Finish", text, size);
        AppendPlace(text, size, raceNumber);
        AppendGap(text, size, raceNumber, -1, "+%d");
        clock = false;
    } else if (state == RACE_PHASE_SIGHTING_LAP || state == RACE_PHASE_PRE_START) {
        LapsLine(text, size, state == RACE_PHASE_SIGHTING_LAP ? "CC_SightingLap" : "CC_PreStart");
    } else if (state == RACE_PHASE_WARMUP_LAP) {
        CliText("CC_WarmupLap", text, size);
    } else if (state == RACE_PHASE_RACE_OVER) {
        CliText("CC_RaceOver", text, size);
        AppendPlace(text, size, raceNumber);
        // Once the race is over the line carries two gaps, first the one at offset -1, then the
        // one at offset 1, and the clock follows.
        AppendGap(text, size, raceNumber, -1, "+%d");
        AppendGap(text, size, raceNumber, 1, "%d");
    } else {
        return 1;
    }
    if (clock) {
        int ms = 0;
        RaceCliGetSessionClock(&ms);
        char when[TXT_TIME_TEXT_SIZE];
        TxtFormatClockMs(when, ms);
        Append(text, size, "  %s", when);
    }
    return 0;
}

int OscRaceHudProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // The reset has to come first, because the next two calls store sprites and dialog handles
        // in this struct. It releases nothing itself; that is done on close.
        gRaceHud = RaceHudState{};
        LoadHudFiles();
        OscRaceChatOpen();
        return 1;
    case GUI_MSG_CLOSE:
        OscRaceChatClose();
        FreeHudFiles();
        return 1;
    case GUI_MSG_ACTIVATE:
        EngGuiShowPointer(0);
        EngGuiHideItem(GamDialogItem(dialog, "ID_MESSAGE"));
        EngGuiHideItem(GamDialogItem(dialog, "ID_EDIT"));
        gRaceHud.chatInputOpen = 0;
        // The poll panel is a dialog of its own, so it is hidden here until DrawFrame finds an
        // open poll.
        EngGuiDialogHide(gRaceHud.pollDialog);
        return 1;
    case GUI_MSG_DEACTIVATE:
        // These objects belong to the scene, not to the dialog, so they would stay visible after
        // the HUD loses its place unless they are switched off here.
        HudHidePitboard();
        TscHideFlagPosts();
        TscShowRaceLine(0);
        EngFxTagSetShow(gCliNameTagSet, 0);
        return 1;
    case GUI_MSG_DRAW:
        DrawFrame(dialog, arg);
        return 1;
    case GUI_MSG_ESCAPE:
        // Only the panel is opened; the HUD goes on drawing because the event is not paused.
        EngGuiDialogShow(gOscRace.panelDialog, 1, 0);
        return 1;
    case GUI_MSG_EDIT:
        return OscRaceChatEdit(dialog, arg, item);
    default:
        return 0;
    }
}
