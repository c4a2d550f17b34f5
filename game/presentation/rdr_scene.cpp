// The riders of the event in the race scene: riding, parked in their pit
// stall or hidden, and the name tags over the others' bikes.
#include "game/presentation/rdr_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/presentation/rdr_visual.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// Each call walks the client's slots and sends every rider in use down one of two paths. A
// received rider with a free bike is updated, sounded and, unless local, tagged; the others go
// through Park and then have their sounds stopped. The slot callbacks supply the handles, and a
// slot that reports itself unused is skipped. Nothing is remembered here between calls: the hidden
// and playing states live in the visual, so each path sets them again.
constexpr float TAG_VALUE = 0.3f;
constexpr float TAG_HEIGHT = 2.0f;
constexpr uint32_t TAG_BACK = 0x330c0c0cu;

void ClearTag(int tagSet, const RdrSceneRider& r)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    EngFxTagSet(tagSet, r.nameTag, origin, 0.0f, "", 0, 0);
}

void SetTag(const RdrSceneSlots& slots, int index, const RdrSceneRider& r, const RdrSceneView& view)
{
    float at[3] = {};
    // Half of each wheel's position adds up to the midpoint between the two, so wheels at height
    // 0.3 put the tag at 2.3.
    for (const BikeTelemetryWheel& w : r.telemetry->wheels) {
        at[0] += w.pose[3] * 0.5f;
        at[1] += w.pose[7] * 0.5f;
        at[2] += w.pose[11] * 0.5f;
    }
    at[1] += TAG_HEIGHT;
    int place = 0;
    if (RaceCliFindClassPosition(r.raceNumber, view.session, &place) != 0)
        place = 0;
    char name[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
    RaceCliGetEntryInfo(r.raceNumber, name, bike, bikeShort, category);
    name[sizeof name - 1] = '\0';
    // The first name only: the tag stays short over the bike.
    if (char* blank = std::strchr(name, ' '))
        *blank = '\0';
    // The 16 extra characters hold the widest int (11) and the separator (3); the name's own size
    // already counts its terminator.
    char text[RACE_NAME_SIZE + 16];
    std::snprintf(text, sizeof text, "%d | %s", place + 1, name);
    EngFxTagSet(view.tagSet, r.nameTag, at, TAG_VALUE, text, static_cast<int>(OscPingColour(slots.ping(index))),
                static_cast<int>(TAG_BACK));
}

void Park(const RdrSceneSlots& slots, int index, const RdrSceneRider& r)
{
    float stall[3] = {};
    if (r.entityPresent || RaceCliGetEntryStallPos(r.raceNumber, &stall[0], &stall[1], &stall[2]) != 0) {
        RdrHide(r.visual);
        BgfxHideModelPair(r.stand);
        return;
    }
    // The order matters: park poses the telemetry that RdrUpdate reads, and RdrUpdate shows no
    // parts while the visual is still marked hidden.
    slots.park(index, stall);
    RdrClearHidden(r.visual);
    RdrUpdate(r.visual, r.telemetry, 0, nullptr, 0, 0);
}

uint32_t Pack(float r, float g, float b, uint32_t alpha)
{
    // The cast truncates, so 0.95 becomes 242; red ends up in the lowest byte and alpha in the
    // highest.
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v * 255.0f), 0, 255)); };
    return alpha << 24 | channel(b) << 16 | channel(g) << 8 | channel(r);
}

} // namespace

void RdrSceneDrawRiders(const RdrSceneSlots& slots, const RdrSceneView& view)
{
    for (int i = 0; i < slots.count; ++i) {
        RdrSceneRider r{};
        if (slots.rider(i, &r) != 0)
            continue;
        const bool isLocal = i == slots.local;
        if (r.received && r.telemetry->free) {
            RdrClearHidden(r.visual);
            if (isLocal) {
                RdrUpdate(r.visual, r.telemetry, view.cameraKind, view.dash, view.weather, view.viewId);
                // Called every frame because it also refreshes the gains of sounds that already
                // play.
                RdrStartSounds(r.visual, 0.0f, gProfileSettings.brakesVolume);
            } else {
                RdrUpdate(r.visual, r.telemetry, 0, nullptr, view.weather, 0);
                RdrStartSounds(r.visual, gProfileSettings.remoteBikesVolume, 0.0f);
            }
            BgfxHideModelPair(r.stand);
            if (isLocal)
                ClearTag(view.tagSet, r);
            else
                SetTag(slots, i, r, view);
            continue;
        }
        Park(slots, i, r);
        RdrStopSounds(r.visual);
        if (!isLocal)
            ClearTag(view.tagSet, r);
    }
}

uint32_t OscPingColour(int ping)
{
    // Ping 105 gives t 0.25 and s -0.5, half grey and half yellow; ping 255 gives s 0.5, half
    // yellow and half red.
    const float t = std::clamp((static_cast<float>(ping) - 30.0f) / 300.0f, 0.0f, 1.0f);
    const float s = 2.0f * (t - 0.5f);
    // Light grey, yellow, red.
    const float c0[3] = {0.95f, 0.95f, 0.95f}, c1[3] = {0.95f, 0.9f, 0.0f}, c2[3] = {0.95f, 0.0f, 0.0f};
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = s < 0.0f ? -s * c0[i] + (1.0f + s) * c1[i] : (1.0f - s) * c1[i] + s * c2[i];
    return Pack(c[0], c[1], c[2], 0xccu);
}
