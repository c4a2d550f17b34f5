// Trainer ghosts of the testing screen: the playback time from the session
// clock and the local lap's start, the reference ghost and the loaded slots
// sampled at it, and the fade that keeps a ghost out of the rider's way.
#include "game/ontrack/osc_trainers.h"

#include <cmath>
#include <cstring>

#include "game/multiplayer/cli_client.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// A sample of the trainer state unpacks from fewer bytes than this.
constexpr int SAMPLE_ROOM = 1000;
constexpr float MIN_OPACITY = 0.2f;

void Hide(TrainerSlot* g)
{
    if (g && g->inUse)
        RdrHide(&g->visual);
}

void HideAll(TrainerSlot* reference, TrainerSlot* other)
{
    Hide(reference);
    Hide(other);
    for (TrainerSlot& g : gTrainerSlots)
        Hide(&g);
}

} // namespace

float OscGhostOpacity(const Mat4* pose, const Vec3* ghost)
{
    // The reference point sits 1 m behind the rider, along his own forward
    // axis, so a ghost level with him counts as 1 m ahead.
    const Vec3 back{0.0f, 0.0f, -1.0f};
    Vec3 origin, d, p;
    Mat4TransformPoint(&origin, pose, &back);
    Vec3Sub(&d, ghost, &origin);
    Mat4RotateVecInv(&p, pose, &d);
    const float x = p.x, y = p.y, z = p.z;
    if (z > -2.5f && z < 2.5f)
        return (y > -1.0f && y < 1.0f && x > -1.0f && x < 1.0f) ? 0.0f : 1.0f;
    if (z >= 2.5f && z < 10.0f && y > -1.0f && y < 1.0f) {
        // A corridor ahead whose half-width grows from 1 m to 4 m: in line
        // and close the ghost is almost clear, opaque towards its edges.
        const float f = (z - 2.5f) / 7.5f;
        const float a = std::fabs(x) / (1.0f + 3.0f * f);
        const float h = std::fabs(y);
        if (a >= 1.0f || h >= 1.0f)
            return 1.0f;
        return MIN_OPACITY + (1.0f - MIN_OPACITY) * ((f * (1.0f - a) + a) * (1.0f - h) + h);
    }
    return 1.0f;
}

void OscDrawTrainers(TrainerSlot* ghost, const uint8_t* sample)
{
    static BikeTelemetry tel;
    TrrUnpackState(sample, ghost->standaloneBike, &ghost->setup, &tel);
    const RiderSlot* local = CliLocalSlot();
    float opacity = 1.0f;
    if (local) {
        Mat4 pose;
        std::memcpy(pose.m, local->telemetry.chassisPose, sizeof pose.m);
        const Vec3 at{tel.chassisPose[3], tel.chassisPose[7], tel.chassisPose[11]};
        opacity = OscGhostOpacity(&pose, &at);
    }
    if (opacity <= 0.0f) {
        RdrHide(&ghost->visual);
        return;
    }
    RdrClearHidden(&ghost->visual);
    RdrUpdate(&ghost->visual, &tel, 0, nullptr, 0, 0);
    RdrSetAlpha(&ghost->visual, opacity);
}

void OscUpdateTrainers()
{
    TrainerSlot *reference = nullptr, *other = nullptr;
    if (TrrGetGhosts(&reference, &other) != 0)
        return;
    const RiderSlot* local = CliLocalSlot();
    float start = 0.0f;
    if (!gProfileSettings.trainer || !local || RaceCliGetLapStartTime(local->raceNumber, &start) != 0) {
        HideAll(reference, other);
        return;
    }
    int clock = 0, correction = 0;
    RaceCliGetSessionClock(&clock);
    EngNetClientGetTickCorrection(&correction);
    const float t = static_cast<float>(clock + correction) / 1000.0f - start + gProfileSettings.trainerLead;

    static uint8_t sample[SAMPLE_ROOM];
    if (reference->lapTime > t) {
        // A failed read keeps whatever the last frame showed.
        if (EngTrnGetSample(reference->recording, sample, t) == 0) {
            OscDrawTrainers(reference, sample);
            Hide(other);
        }
    } else {
        Hide(reference);
        Hide(other);
    }
    for (TrainerSlot& g : gTrainerSlots) {
        if (!g.inUse)
            continue;
        if (g.lapTime > t && EngTrnGetSample(g.recording, sample, t) == 0)
            OscDrawTrainers(&g, sample);
        else
            Hide(&g);
    }
}

void OscHideTrainers()
{
    TrainerSlot *reference = nullptr, *other = nullptr;
    if (TrrGetGhosts(&reference, &other) == 0)
        HideAll(reference, other);
}
