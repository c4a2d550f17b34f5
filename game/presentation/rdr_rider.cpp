// Posing the rider from the telemetry: the animation tracks blended for the
// feet, the body and head lean, the look, the gesture of the moment and the
// hands on the levers; the links that keep hands on the grips, boots on the
// pegs and knees above the track; the knee sliders' contact; visor and suit.
// Every track is stopped and set again each frame, so nothing carries over.
#include <algorithm>
#include <cmath>

#include "engine/core/maths.h"
#include "game/presentation/bgfx_links.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/settings.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

namespace {

// The 41 tracks, stopped together every frame.
int BgfxParts::*const kTracks[BGFX_RIDER_TRACKS] = {
    &BgfxParts::animLeanBraking,
    &BgfxParts::animLean,
    &BgfxParts::animLeanAccel,
    &BgfxParts::animHeadBraking,
    &BgfxParts::animHead,
    &BgfxParts::animHeadAccel,
    &BgfxParts::animLeanStanding,
    &BgfxParts::animHeadStanding,
    &BgfxParts::animDangleLeft,
    &BgfxParts::animDangleRight,
    &BgfxParts::animClutch,
    &BgfxParts::animClutchBlend,
    &BgfxParts::animRaiseArm,
    &BgfxParts::animComplaint,
    &BgfxParts::animFrustration,
    &BgfxParts::animCelebration,
    &BgfxParts::animThrottle,
    &BgfxParts::animFrontBrake,
    &BgfxParts::animFrontBrakeBlend,
    &BgfxParts::animLeftFootStop,
    &BgfxParts::animRightFootStop,
    &BgfxParts::animBothFeetStop,
    &BgfxParts::animLeftFootStart,
    &BgfxParts::animRightFootStart,
    &BgfxParts::animBothFeetStart,
    &BgfxParts::animPushForwards,
    &BgfxParts::animPushBackwards,
    &BgfxParts::animLookBackLeft,
    &BgfxParts::animLookBackLeftStop,
    &BgfxParts::animLookBackRight,
    &BgfxParts::animLookLeft,
    &BgfxParts::animLookRight,
    &BgfxParts::animTearoff,
    &BgfxParts::animTearoffSpeed,
    &BgfxParts::animDetachLeft,
    &BgfxParts::animDetachRight,
    &BgfxParts::animSlide,
    &BgfxParts::animSlideStop,
    &BgfxParts::animHighsideDetach,
    &BgfxParts::animHighsideMidair,
    &BgfxParts::animHighsideLand,
};

// Animation states, numbered as the seated rider's gestures that have a
// track of their own; the falls come last.
enum RdrAnimState {
    RDR_STATE_NONE = 0,
    RDR_STATE_PUSH_FORWARDS = 1,
    RDR_STATE_PUSH_BACKWARDS = 2,
    RDR_STATE_LOOK_BACK_LEFT = 3,
    RDR_STATE_LOOK_BACK_RIGHT = 4,
    RDR_STATE_TEAROFF = 5,
    RDR_STATE_COMPLAINT = 6,
    RDR_STATE_CELEBRATION = 7,
    RDR_STATE_FRUSTRATION = 8,
    RDR_STATE_FIRST_FALL = 9, // detaching to the left, then the other falls
    RDR_STATE_LAST = 15,
};

// The one track of each animation state 1..15 (state 3 adds its stop track
// and state 5 its speed track).
int BgfxParts::*const kStateTracks[16] = {
    nullptr,
    &BgfxParts::animPushForwards,
    &BgfxParts::animPushBackwards,
    &BgfxParts::animLookBackLeft,
    &BgfxParts::animLookBackRight,
    &BgfxParts::animTearoff,
    &BgfxParts::animComplaint,
    &BgfxParts::animCelebration,
    &BgfxParts::animFrustration,
    &BgfxParts::animDetachLeft,
    &BgfxParts::animDetachRight,
    &BgfxParts::animSlide,
    &BgfxParts::animSlideStop,
    &BgfxParts::animHighsideDetach,
    &BgfxParts::animHighsideMidair,
    &BgfxParts::animHighsideLand,
};

void Start(int rider, int track)
{
    EngMdlAnimSetState(rider, track, 1);
}

void Play(int rider, int track, float position, float value)
{
    EngMdlAnimSetState(rider, track, 1);
    EngMdlAnimSetPosition(rider, track, position);
    EngMdlAnimSetValue(rider, track, value);
}

// The slot-1 weight as a foot goes down or comes up: a half cosine over the
// first half of the way, then whole.
float FootWeight(float x)
{
    return x < 0.5f ? 0.5f * (1 - std::cos(x / 0.5f * static_cast<float>(MTH_PI))) : 1;
}

float Feet(int rider, const BgfxParts* p, const BikeTelemetry* tel)
{
    const float e = TelFootPhase(tel), s = TelFootSide(tel), share = std::fabs(s);
    if (std::fabs(e) >= 1) {
        const int side = TelDangleSide(tel);
        const int track = side == -1 ? p->animDangleLeft : side == 1 ? p->animDangleRight : 0;
        if (side != -1 && side != 1)
            return 0;
        Start(rider, track);
        EngMdlAnimSetValue(rider, track, 1);
        return TelDangleSlotWeight(tel);
    }
    if (e < 0) {
        Play(rider, s < 0 ? p->animLeftFootStop : p->animRightFootStop, 1 + e, share);
        Play(rider, p->animBothFeetStop, 1 + e, 1 - share);
        return FootWeight(1 + e);
    }
    Play(rider, s < 0 ? p->animLeftFootStart : p->animRightFootStart, e, share);
    Play(rider, p->animBothFeetStart, e, 1 - share);
    return FootWeight(1 - e);
}

// The body or head pair for the fore-aft position, played at position.
void Lean(int rider, int braking, int middle, int accel, float foreAft, float g, float position)
{
    if (foreAft < 0) {
        const float a = 1 + foreAft;
        Play(rider, braking, position, (1 - a) * (1 - g));
        Play(rider, middle, position, a * (1 - g));
    } else {
        const float a = foreAft / 2;
        Play(rider, middle, position, (1 - a) * (1 - g));
        Play(rider, accel, position, a * (1 - g));
    }
}

void StateTrack(int rider, const BgfxParts* p, const BikeTelemetry* tel, int state)
{
    const float pos = TelAnimPos(tel);
    const float w = TelAnimHasWeight(tel) ? TelAnimWeight(tel) : 1;
    if (state == RDR_STATE_LOOK_BACK_LEFT) {
        const float r = std::fabs(TelFootPhase(tel));
        Play(rider, p->animLookBackLeft, pos, w * r);
        Play(rider, p->animLookBackLeftStop, pos, w * (1 - r));
    } else if (state == RDR_STATE_TEAROFF && TelRiderForeAft(tel) >= 1) {
        const float r = TelRiderForeAft(tel) - 1;
        Play(rider, p->animTearoff, pos, w * (1 - r));
        Play(rider, p->animTearoffSpeed, pos, w * r);
    } else {
        Play(rider, p->*kStateTracks[state], pos, w);
    }
}

// A hand on its lever: the blend track reaches over, the lever track pulls.
// In the first half of the reach the throttle hand (when given) still
// holds the grip.
void HandOnLever(int rider, int blend, int lever, float leverPos, int blending, float u, int throttle,
                 float throttlePos)
{
    if (!blending) {
        Play(rider, blend, 1, 0);
        Play(rider, lever, leverPos, 1);
    } else if (u < 0.5f) {
        Play(rider, blend, u / 0.5f, u / 0.5f);
        if (throttle != 0)
            Play(rider, throttle, throttlePos, 1 - u / 0.5f);
    } else {
        const float v = 1 - (u - 0.5f) / 0.5f;
        Play(rider, blend, 1, v);
        Play(rider, lever, leverPos, 1 - v);
    }
}

// A hand or boot link: held at its target through pose, or off (held 0).
// With the link markers shown they move in place of the link.
void Hold(int rider, int link, const BgfxHold& target, const float* pose, int held, float weight)
{
    Mat4 m;
    std::copy(pose, pose + 16, m.m);
    Vec3 point, dir;
    Mat4TransformPoint(&point, &m, &target.pos);
    Mat4RotateVec(&dir, &m, &target.dir);
    if (gGlobalSettings.debugLinks == 1) {
        BgfxUpdateAttachment(rider, link, &point, &dir);
        return;
    }
    if (!held) {
        EngMdlSetAttachment(rider, link, 0, nullptr, nullptr, nullptr, 0);
        return;
    }
    EngMdlSetAttachment(rider, link, target.type, &point, &dir, nullptr, weight);
}

void Knee(BikeGfx* owner, const BgfxParts* p, int side)
{
    const int rider = p->rider;
    const int link = side == 0 ? p->leftKneeLink : p->rightKneeLink;
    Mat4 node;
    Mat4Identity(&node);
    Vec3 knee;
    float distance = 0, lateral = 0;
    SurfaceContact c = {};
    if (EngMdlGetNodeWorldMatrix(rider, side == 0 ? p->leftKneeNode : p->rightKneeNode, node.m) != 0) {
        EngMdlSetAttachment(rider, link, 0, nullptr, nullptr, nullptr, 0);
        return;
    }
    Mat4TransformPoint(&knee, &node, side == 0 ? &p->leftKneePos : &p->rightKneePos);
    if (EngPhyTrackContactQuery(CLIENT_WORLD, knee.x, knee.z, knee.y, &distance, &lateral) != 0 ||
        EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, &c) != 0) {
        EngMdlSetAttachment(rider, link, 0, nullptr, nullptr, nullptr, 0);
        return;
    }
    const Vec3 at = {c.x, c.height, c.z};
    const Vec3 normal = {c.normal[0], c.normal[1], c.normal[2]};
    if (gGlobalSettings.debugLinks == 1)
        BgfxUpdateAttachment(rider, link, &at, &normal);
    else
        EngMdlSetAttachment(rider, link, 4, &at, &normal, nullptr, 0);
    // The slider touches paved and kerb-like surfaces only.
    const int cls = c.cls;
    const bool hard = SurfaceClassPaved(cls);
    const float behind = (knee.x - at.x) * normal.x + (knee.y - at.y) * normal.y + (knee.z - at.z) * normal.z;
    if (hard && behind <= 0) {
        owner->kneeContact[side] = 1;
        owner->kneeContactPos[side] = at;
    }
}

void VisorAndSuit(const BgfxParts* p, const BikeTelemetry* tel, int weather)
{
    EngMdlMatSetFrame(p->helmet, p->visorMaterial, weather == 2);
    EngMdlMatLayerSetFrame(p->rider, p->suitMaterial, 0, TelSuitLayer(tel) != 0);
}

void LinksOff(const BgfxParts* p)
{
    for (int link :
         {p->leftHandLink, p->rightHandLink, p->leftKneeLink, p->rightKneeLink, p->leftBootLink, p->rightBootLink})
        EngMdlSetAttachment(p->rider, link, 0, nullptr, nullptr, nullptr, 0);
}

} // namespace

int RdrAnimStateOf(int gestureKind)
{
    switch (gestureKind) {
    case 26: // standing look back
        return RDR_STATE_LOOK_BACK_LEFT;
    case 27:
        return RDR_STATE_LOOK_BACK_RIGHT;
    case 28: // standing complaint
        return RDR_STATE_COMPLAINT;
    case 29: // standing celebration
        return RDR_STATE_CELEBRATION;
    default:
        // 1 to 15 have their own tracks (pushing, look back, tear-off,
        // complaint, celebration, frustration, the falls); 16 to 25 and the
        // held 30 and 31 have none, nor has anything else.
        return gestureKind >= RDR_STATE_PUSH_FORWARDS && gestureKind <= RDR_STATE_LAST ? gestureKind : RDR_STATE_NONE;
    }
}

int RdrPoseRider(BikeGfx* owner, BgfxParts* p, const BikeTelemetry* tel, int weather, int visibility)
{
    if (!p->riderLoaded)
        return 0;
    const int rider = p->rider;
    if (visibility == 2) {
        EngMdlSetHidden(rider, 1);
        EngMdlSetHidden(p->helmet, 1);
        return 0;
    }
    const int state = RdrAnimStateOf(TelGestureKind(tel));
    if (TelRiderDetached(tel)) {
        EngMdlSetMatrix(rider, TelRiderPose(tel));
        for (auto track : kTracks)
            EngMdlAnimStop(rider, p->*track);
        if (state >= RDR_STATE_FIRST_FALL) {
            const int track = p->*kStateTracks[state];
            Start(rider, track);
            EngMdlAnimSetPosition(rider, track, TelAnimPos(tel));
        }
        LinksOff(p);
        VisorAndSuit(p, tel, weather);
        return 0;
    }

    Mat4 placed;
    std::copy(TelRiderPose(tel), TelRiderPose(tel) + 16, placed.m);
    const Vec3 offset = p->riderXform;
    Vec3 moved;
    Mat4TransformPoint(&moved, &placed, &offset);
    placed.m[3] = moved.x;
    placed.m[7] = moved.y;
    placed.m[11] = moved.z;
    EngMdlSetMatrix(rider, placed.m);
    for (auto track : kTracks)
        EngMdlAnimStop(rider, p->*track);

    EngMdlSetSlotWeight(rider, 1, Feet(rider, p, tel));

    const float g = p->animLeanStanding != 0 ? TelStandingWeight(tel) : 0;
    const float foreAft = TelRiderForeAft(tel);
    const float bodyPos = (1 - TelRiderLateral(tel)) / 2;
    Lean(rider, p->animLeanBraking, p->animLean, p->animLeanAccel, foreAft, g, bodyPos);
    if (p->animLeanStanding != 0)
        Play(rider, p->animLeanStanding, bodyPos, g);
    // A rider without a lean limit keeps his head level.
    const float h = p->maxLean != 0 ? std::clamp(TelLeanAngle(tel) / p->maxLean, -1.0f, 1.0f) : 0;
    const float headPos = (1 - h) / 2;
    Lean(rider, p->animHeadBraking, p->animHead, p->animHeadAccel, foreAft, g, headPos);
    if (p->animLeanStanding != 0)
        Play(rider, p->animHeadStanding, headPos, g);

    const int look = TelLookSide(tel);
    if (look == 1 || look == 2) {
        const int track = look == 1 ? p->animLookLeft : p->animLookRight;
        Start(rider, track);
        EngMdlAnimSetValue(rider, track, TelLookHasWeight(tel) ? TelLookWeight(tel) : 1);
    }
    if (state >= RDR_STATE_PUSH_FORWARDS && state < RDR_STATE_FIRST_FALL)
        StateTrack(rider, p, tel, state);
    if (TelRaiseArm(tel) == 1)
        Play(rider, p->animRaiseArm, TelRaiseArmPos(tel), TelRaiseArmHasWeight(tel) ? TelRaiseArmWeight(tel) : 1);
    if (TelClutchHand(tel) == 1)
        HandOnLever(rider, p->animClutchBlend, p->animClutch, TelClutchHandPos(tel), TelClutchHandBlending(tel),
                    TelClutchHandBlend(tel), 0, 0);
    if (TelBrakeHand(tel) == 1)
        HandOnLever(rider, p->animFrontBrakeBlend, p->animFrontBrake, TelBrakeHandPos(tel), TelBrakeHandBlending(tel),
                    TelBrakeHandBlend(tel), p->animThrottle, TelThrottleLever(tel));
    else
        Play(rider, p->animThrottle, TelThrottleLever(tel), 1);

    // Hands: let go of the grip while a gesture needs the hand.
    const int hasWeight = TelAnimHasWeight(tel);
    const float animWeight = TelAnimWeight(tel);
    int leftHeld = 1, rightHeld = 1;
    float leftWeight = 0, rightWeight = 0;
    if (state == RDR_STATE_LOOK_BACK_LEFT || state == RDR_STATE_TEAROFF || state == RDR_STATE_COMPLAINT ||
        state == RDR_STATE_CELEBRATION) {
        leftHeld = hasWeight;
        leftWeight = animWeight;
    }
    if (leftHeld && TelRaiseArm(tel) == 1) {
        leftHeld = TelRaiseArmHasWeight(tel);
        leftWeight = TelRaiseArmWeight(tel);
    }
    if (state == RDR_STATE_PUSH_BACKWARDS) {
        rightHeld = hasWeight;
        rightWeight = animWeight;
    }
    Hold(rider, p->leftHandLink, p->leftGrip, TelSteerPose(tel), leftHeld, leftWeight);
    Hold(rider, p->rightHandLink, p->rightGrip, TelSteerPose(tel), rightHeld, rightWeight);

    Knee(owner, p, 0);
    Knee(owner, p, 1);

    // Boots: the left one leaves its peg only to dangle; the right one also
    // puts the foot down at a stop and pushes the bike.
    const int dangle = TelDangleSide(tel);
    int leftBootHeld = 1, rightBootHeld = 1;
    float leftBoot = 0;
    // A foot phase beyond 1 means no foot down, as 1 does.
    float rightBoot = std::max(0.0f, 1 - std::fabs(TelFootPhase(tel)));
    if (dangle == -1) {
        leftBootHeld = TelDangleHasWeight(tel);
        leftBoot = TelDangleWeight(tel);
    }
    if (state == RDR_STATE_PUSH_FORWARDS || state == RDR_STATE_PUSH_BACKWARDS) {
        rightBootHeld = hasWeight;
        rightBoot = std::max(animWeight, rightBoot);
    } else if (dangle == 1) {
        rightBootHeld = TelDangleHasWeight(tel);
        rightBoot = TelDangleWeight(tel);
    }
    Hold(rider, p->leftBootLink, p->leftPeg, TelChassisPose(tel), leftBootHeld, leftBoot);
    Hold(rider, p->rightBootLink, p->rightPeg, TelChassisPose(tel), rightBootHeld, rightBoot);

    VisorAndSuit(p, tel, weather);
    return 0;
}
