// Rider-state schema and the packers between BikeTelemetry and its image.
// The image order below is the schema's field order: changing either one
// breaks every peer and replay that shares the schema.
#include "game/multiplayer/sync_rider.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/core/state_codec.h"
#include "game/replay/rpl_sample.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"

namespace {

// Write position in the caller's two arrays. Nothing checks their size, so they must have room for
// all fields and parameters of the schema.
struct SchemaWriter {
    int* words;
    float* params;
    int fields;
    int paramCount;
};

// Packs the kind into the low 16 bits and the flags above them. Parameters are appended in one
// flat run without a count, so a field must be given exactly those its kind and flags call for.
void Field(SchemaWriter* w, int kind, int flags, std::initializer_list<float> params)
{
    w->words[w->fields++] = kind | (flags << 16);
    for (float p : params)
        w->params[w->paramCount++] = p;
}

// The unit-fraction inputs and outputs that travel as one bit at their rest
// value (special value, nothing skipped).
void RestFloat(SchemaWriter* w, float min, float rest)
{
    // The parameters are lowest value, highest, step, the rest value and the number of following
    // fields to skip.
    Field(w, SCH_FLOAT, SCHF_MARKER, {min, 1.0f, 0.01f, rest, 0.0f});
}

// One rider animation group: its state hides the other three while at 0.
void AnimationGroup(SchemaWriter* w, float stateMin, float stateMax, float progressMax)
{
    // The last two parameters say that at state 0 the next three fields are skipped. Those three
    // must therefore follow directly, and a field put between them would shift what is skipped.
    Field(w, SCH_INT, SCHF_MARKER, {stateMin, stateMax, 0.0f, 3.0f});
    Field(w, SCH_FLOAT, 0, {0.0f, progressMax, 0.01f});
    Field(w, SCH_INT, 0, {0.0f, 2.0f});
    Field(w, SCH_FLOAT, 0, {0.0f, 1.0f, 0.01f});
}

// Copies the 16 floats into a Mat4, so that the rotation helpers can work on poses kept as plain
// arrays.
Mat4 PoseOf(const float* m)
{
    Mat4 pose;
    std::memcpy(pose.m, m, sizeof pose.m);
    return pose;
}

void PutPose(float* m, const Mat4* pose)
{
    std::memcpy(m, pose->m, sizeof pose->m);
}

// GetVec reads the same three floats back in the same order; the two have to change together.
void PutVec(BinBuffer* b, const float* v)
{
    BufPutFloat(b, v[0]);
    BufPutFloat(b, v[1]);
    BufPutFloat(b, v[2]);
}

void GetVec(BinBuffer* b, float* v)
{
    BufGetFloat(b, &v[0]);
    BufGetFloat(b, &v[1]);
    BufGetFloat(b, &v[2]);
}

float Length(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

// Lists the fields in the order in which SyncPackRiderState writes their values and
// SyncDecodeRiderState reads them. One field may stand for several values: the first covers
// position and velocity, six floats. The track's limits bound both the bike's and the fallen
// rider's position.
int SyncInitRiderSchema(int* fieldCount, int* words, float* params, const float* trackMin, const float* trackMax)
{
    SchemaWriter w{words, params, 0, 0};
    Field(&w, SCH_POS_VEL, 0,
          {0.001f, trackMin[0], trackMax[0], trackMin[1], trackMax[1], trackMin[2], trackMax[2], 0.05f,
           SYNC_RIDER_VELOCITY_MAX, 0.0016f});
    // Chassis rotation together with the angular velocity that follows it in the image.
    Field(&w, SCH_ANGLES3_VALUES, 0, {0.05f, -10.0f, 10.0f, 0.001f});
    // Steering, then front and rear suspension travel.
    Field(&w, SCH_FLOAT, 0, {-1.0f, 1.0f, 0.01f});
    Field(&w, SCH_FLOAT, 0, {0.0f, 1.0f, 0.004f});
    Field(&w, SCH_FLOAT, 0, {0.0f, 1.0f, 0.004f});
    // A wheel's angle paired with its spin, front wheel first, then the rear.
    Field(&w, SCH_ANGLE_VALUE, 0, {0.1f, -100.0f, 360.0f, 1.0f});
    Field(&w, SCH_ANGLE_VALUE, 0, {0.1f, -100.0f, 360.0f, 1.0f});
    // Engine speed, followed by the bit that tells whether the engine is stopped.
    Field(&w, SCH_FLOAT, 0, {0.0f, 380.0f, 0.75f});
    Field(&w, SCH_BIT, 0, {});
    RestFloat(&w, 0.0f, 0.0f); // engine value B
    RestFloat(&w, 0.0f, 1.0f); // engine value A
    RestFloat(&w, 0.0f, 1.0f); // throttle
    RestFloat(&w, 0.0f, 0.0f); // front brake
    RestFloat(&w, 0.0f, 0.0f); // rear brake
    // Gear engage event, then the gear itself.
    Field(&w, SCH_INT, 0, {-1.0f, 1.0f});
    Field(&w, SCH_INT, 0, {0.0f, 6.0f});
    // The packer fills this slot with pitLimiterCut and the next with launchControlCut.
    RestFloat(&w, 0.0f, 0.0f); // rider value A
    RestFloat(&w, 0.0f, 0.0f); // rider value B
    // Longitudinal, lateral and load ratio, for the front wheel and then the rear.
    for (int wheel = 0; wheel < 2; ++wheel) {
        Field(&w, SCH_FLOAT, SCHF_SNAP, {-10.0f, 10.0f, 0.1f});
        Field(&w, SCH_FLOAT, SCHF_SNAP, {-10.0f, 10.0f, 0.1f});
        Field(&w, SCH_FLOAT, SCHF_SNAP, {0.0f, 2.0f, 0.01f});
    }
    // Contact line lean, rider lean and rider pitch, in that order.
    Field(&w, SCH_FLOAT, 0, {-90.0f, 90.0f, 1.0f});
    Field(&w, SCH_FLOAT, 0, {-1.0f, 1.0f, 0.01f});
    Field(&w, SCH_FLOAT, 0, {-1.0f, 2.0f, 0.01f});
    RestFloat(&w, 0.0f, 0.0f); // speed blend
    // Holds stopRatio, with -1 as the marked value and nothing skipped after it.
    Field(&w, SCH_FLOAT, SCHF_PERIODIC | SCHF_MARKER, {-1.0f, 1.0f, 0.01f, -1.0f, 0.0f});
    RestFloat(&w, -1.0f, 0.0f); // pose value 4
    // The four groups are gesture, arm raise, head turn and look, each packed as state, float,
    // int, float. They differ only in their ranges.
    AnimationGroup(&w, 0.0f, 15.0f, 1.0f);
    AnimationGroup(&w, 0.0f, 1.0f, 1.0f);
    AnimationGroup(&w, 0.0f, 2.0f, 1.0f);
    AnimationGroup(&w, -1.0f, 1.0f, 2.0f);
    Field(&w, SCH_BIT, 0, {});
    // riderFallen at 0 skips the next four fields, which are the three position axes and the
    // rotation of the rider's body. For a rider on the bike they do not travel.
    Field(&w, SCH_INT, SCHF_MARKER, {0.0f, 1.0f, 0.0f, 4.0f});
    for (int axis = 0; axis < 3; ++axis)
        Field(&w, SCH_FLOAT, 0, {trackMin[axis], trackMax[axis], 0.001f});
    Field(&w, SCH_ANGLES3, 0, {0.1f});
    *fieldCount = w.fields;
    return 0;
}

// Writes each value in the schema's order. The layout is fixed: values the schema may skip are
// still written here, and leaving them out is up to the schema's flags. A change here needs the
// same change in SyncInitRiderSchema and SyncDecodeRiderState.
int SyncPackRiderState(uint8_t* image, const BikeTelemetry* t)
{
    BinBuffer b;
    BufInit(&b, image, SYNC_RIDER_IMAGE_SIZE);
    const Mat4 chassis = PoseOf(t->chassisPose);
    // Elements 3, 7 and 11 hold the translation of a row-major pose. It goes ahead of the rotation
    // because the schema joins position with velocity.
    BufPutFloat(&b, t->chassisPose[3]);
    BufPutFloat(&b, t->chassisPose[7]);
    BufPutFloat(&b, t->chassisPose[11]);
    PutVec(&b, t->velocity);
    BufPutRotation(&b, &chassis);
    PutVec(&b, t->angularVelocity);
    BufPutFloat(&b, t->steerRatio);
    BufPutFloat(&b, t->frontTravelRatio);
    BufPutFloat(&b, t->rearTravelRatio);
    // The telemetry has no wheel angle, so it is worked out as the turn between each wheel and
    // what carries it: the front suspension for the front wheel, the swingarm for the rear.
    const Mat4 frontMount = PoseOf(t->frontSuspensionPose), frontWheel = PoseOf(t->wheels[0].pose);
    const Mat4 rearMount = PoseOf(t->swingarmPose), rearWheel = PoseOf(t->wheels[1].pose);
    BufPutFloat(&b, SyncOrientationDelta(&frontMount, &frontWheel));
    BufPutFloat(&b, t->wheels[0].spin);
    BufPutFloat(&b, SyncOrientationDelta(&rearMount, &rearWheel));
    BufPutFloat(&b, t->wheels[1].spin);
    BufPutFloat(&b, t->engineSpeed);
    BufPutInt(&b, t->engineStopped);
    BufPutFloat(&b, t->engineLimiter);
    BufPutFloat(&b, t->engineThrottle);
    BufPutFloat(&b, t->throttleInput);
    BufPutFloat(&b, t->frontBrakeInput);
    BufPutFloat(&b, t->rearBrakeInput);
    BufPutInt(&b, t->gearEngageEvent);
    BufPutInt(&b, t->gear);
    BufPutFloat(&b, t->pitLimiterCut);
    BufPutFloat(&b, t->launchControlCut);
    for (const BikeTelemetryWheel& wheel : t->wheels) {
        BufPutFloat(&b, wheel.longitudinalRatio);
        BufPutFloat(&b, wheel.lateralRatio);
        BufPutFloat(&b, wheel.loadRatio);
    }
    BufPutFloat(&b, t->contactLineLean);
    BufPutFloat(&b, t->riderLean);
    BufPutFloat(&b, t->riderPitch);
    BufPutFloat(&b, t->pitchBlend);
    BufPutFloat(&b, t->stopRatio);
    BufPutFloat(&b, t->footSide);
    BufPutInt(&b, t->gestureKind);
    BufPutFloat(&b, t->gesturePhase);
    BufPutInt(&b, t->gestureState);
    BufPutFloat(&b, t->gestureBlend);
    BufPutInt(&b, t->armRaise);
    BufPutFloat(&b, t->armRaiseTime);
    BufPutInt(&b, t->armRaiseState);
    BufPutFloat(&b, t->armRaisePhase);
    BufPutInt(&b, t->headTurnSide);
    BufPutFloat(&b, t->headTurnUnused);
    BufPutInt(&b, t->headTurnState);
    BufPutFloat(&b, t->headTurnValue);
    BufPutInt(&b, t->lookSide);
    BufPutFloat(&b, t->lookBlend);
    BufPutInt(&b, t->lookState);
    BufPutFloat(&b, t->lookBlendScaled);
    BufPutInt(&b, t->slideFlag);
    BufPutInt(&b, t->riderFallen);
    // Written even while the rider is on the bike, so that the image keeps the same layout.
    const Mat4 rider = PoseOf(t->riderPose);
    BufPutFloat(&b, t->riderPose[3]);
    BufPutFloat(&b, t->riderPose[7]);
    BufPutFloat(&b, t->riderPose[11]);
    BufPutRotation(&b, &rider);
    return 0;
}

// Reads back what SyncPackRiderState wrote, value for value. It sets only what the image holds;
// the poses of wheels and suspension come later, from SyncPoseRiderState.
int SyncDecodeRiderState(BikeTelemetry* t, const uint8_t* image)
{
    // Fields the image does not carry, such as the wheel contacts, would otherwise keep whatever
    // was in the caller's memory.
    std::memset(t, 0, sizeof *t);
    BinBuffer b;
    BufReaderInit(&b, image, SYNC_RIDER_IMAGE_SIZE);
    float position[3];
    GetVec(&b, position);
    GetVec(&b, t->velocity);
    Mat4 pose;
    BufGetRotation(&b, &pose);
    // The translation is filled in after the rotation has been read, because the position comes
    // earlier in the image.
    pose.m[3] = position[0];
    pose.m[7] = position[1];
    pose.m[11] = position[2];
    GetVec(&b, t->angularVelocity);
    // Speed is not sent but follows from the velocity: (3, 0, 4) gives 5.
    t->speed = Length(t->velocity);
    PutPose(t->chassisPose, &pose);

    // Takes values that are not wanted; they must still be read, or all later fields would be read
    // from the wrong place.
    float discarded;
    BufGetFloat(&b, &t->steerRatio);
    BufGetFloat(&b, &t->frontTravelRatio);
    BufGetFloat(&b, &t->rearTravelRatio);
    // The sender's wheel angles are not used: the geometry places the wheels.
    BufGetFloat(&b, &discarded);
    BufGetFloat(&b, &t->wheels[0].spin);
    BufGetFloat(&b, &discarded);
    BufGetFloat(&b, &t->wheels[1].spin);

    BufGetFloat(&b, &t->engineSpeed);
    BufGetInt(&b, &t->engineStopped);
    BufGetFloat(&b, &t->engineLimiter);
    BufGetFloat(&b, &t->engineThrottle);
    BufGetFloat(&b, &t->throttleInput);
    BufGetFloat(&b, &t->frontBrakeInput);
    BufGetFloat(&b, &t->rearBrakeInput);
    BufGetInt(&b, &t->gearEngageEvent);
    BufGetInt(&b, &t->gear);
    BufGetFloat(&b, &t->pitLimiterCut);
    BufGetFloat(&b, &t->launchControlCut);
    for (BikeTelemetryWheel& wheel : t->wheels) {
        BufGetFloat(&b, &wheel.longitudinalRatio);
        BufGetFloat(&b, &wheel.lateralRatio);
        BufGetFloat(&b, &wheel.loadRatio);
    }
    BufGetFloat(&b, &t->contactLineLean);
    BufGetFloat(&b, &t->riderLean);
    BufGetFloat(&b, &t->riderPitch);
    BufGetFloat(&b, &t->pitchBlend);
    BufGetFloat(&b, &t->stopRatio);
    BufGetFloat(&b, &t->footSide);
    BufGetInt(&b, &t->gestureKind);
    BufGetFloat(&b, &t->gesturePhase);
    BufGetInt(&b, &t->gestureState);
    BufGetFloat(&b, &t->gestureBlend);
    BufGetInt(&b, &t->armRaise);
    BufGetFloat(&b, &t->armRaiseTime);
    BufGetInt(&b, &t->armRaiseState);
    BufGetFloat(&b, &t->armRaisePhase);
    BufGetInt(&b, &t->headTurnSide);
    BufGetFloat(&b, &t->headTurnUnused);
    BufGetInt(&b, &t->headTurnState);
    BufGetFloat(&b, &t->headTurnValue);
    BufGetInt(&b, &t->lookSide);
    BufGetFloat(&b, &t->lookBlend);
    BufGetInt(&b, &t->lookState);
    BufGetFloat(&b, &t->lookBlendScaled);
    BufGetInt(&b, &t->slideFlag);
    BufGetInt(&b, &t->riderFallen);
    float riderPosition[3];
    // Read in every case to keep the reader in step, though the pose is kept only for a fallen
    // rider.
    GetVec(&b, riderPosition);
    Mat4 rider;
    BufGetRotation(&b, &rider);
    // On the bike the rider's body follows the chassis and its pose stays
    // unset; the fields do not even travel then.
    if (t->riderFallen) {
        rider.m[3] = riderPosition[0];
        rider.m[7] = riderPosition[1];
        rider.m[11] = riderPosition[2];
        PutPose(t->riderPose, &rider);
    }
    return 0;
}

// Turns a decoded state into full telemetry by running the bike's geometry on it. With a model,
// pose, velocity and wheel contacts come from the remote bike instead of the sender's values; with
// null the sender's stand. t and decoded may be the same record.
int SyncPoseRiderState(BikeTelemetry* t, const BikeTelemetry* decoded, int standaloneBike, const BikeSetup* setup,
                       const RemoteBikeState* model)
{
    // memcpy does not allow source and target to overlap, so the copy is left out when both are
    // the same record.
    if (t != decoded)
        std::memcpy(t, decoded, sizeof *t);
    if (model) {
        std::memcpy(t->chassisPose, model->pose, sizeof t->chassisPose);
        std::memcpy(t->velocity, model->velocity, sizeof t->velocity);
        // Worked out again because the model has just replaced the velocity.
        t->speed = Length(t->velocity);
    }
    BikePoseInput input{};
    std::memcpy(input.pose, t->chassisPose, sizeof input.pose);
    input.steerRatio = t->steerRatio;
    input.frontTravelRatio = t->frontTravelRatio;
    input.rearTravelRatio = t->rearTravelRatio;
    // The geometry seats the rider on the bike; a fallen rider keeps the
    // body pose he sent.
    float riderPose[16];
    // Saved before the geometry call, which writes into t and would replace the pose.
    std::memcpy(riderPose, t->riderPose, sizeof riderPose);
    EngBikeStandaloneGeometry(standaloneBike, t, &input, setup);
    if (t->riderFallen)
        std::memcpy(t->riderPose, riderPose, sizeof riderPose);
    if (model) {
        // Contacts do not travel in the image; the remote bike model supplies them for both
        // wheels.
        for (int i = 0; i < 2; ++i) {
            BikeTelemetryWheel& wheel = t->wheels[i];
            const RemoteBikeWheelState& contact = model->wheels[i];
            wheel.inContact = contact.contact;
            wheel.surfaceMaterial = contact.surfaceClass;
            wheel.wetness = contact.wetness;
            std::memcpy(wheel.contactPoint, contact.contactPoint, sizeof wheel.contactPoint);
            std::memcpy(wheel.contactNormal, contact.groundNormal, sizeof wheel.contactNormal);
            std::memcpy(wheel.contactVelocity, contact.contactVelocity, sizeof wheel.contactVelocity);
        }
        t->placeSequence = model->sequence;
    }
    return 0;
}

// Decodes and poses in place, for callers that hold an image and need no receipt.
int SyncUnpackRiderState(BikeTelemetry* t, const uint8_t* image, int standaloneBike, const BikeSetup* setup,
                         const RemoteBikeState* model)
{
    SyncDecodeRiderState(t, image);
    return SyncPoseRiderState(t, t, standaloneBike, setup, model);
}

// Fetches an entity once and keeps the decoded state, so that SyncFeedState and SyncPoseRiderState
// can both use it without asking the engine again. Returns 0 even when the fetch fails; callers
// must look at hasState.
int SyncReceiveRider(SyncRiderReceipt* r, SyncEntityTable table, int entityKey)
{
    *r = SyncRiderReceipt{};
    // The engine copies the unpacked image of the schema both ends build
    // from SyncInitRiderSchema.
    alignas(4) uint8_t image[SYNC_RIDER_IMAGE_SIZE] = {};
    // Both calls take the same arguments and differ only in whose entity table they read.
    const int failed = table == SYNC_SERVER_ENTITIES
                           ? EngNetServerGetEntity(entityKey, &r->active, &r->hasState, &r->flag, image,
                                                   r->acceleration, r->angularVelocity)
                           : EngNetClientGetEntity(entityKey, &r->active, &r->hasState, &r->flag, image,
                                                   r->acceleration, r->angularVelocity);
    // A failed fetch counts as no state, so the image is not decoded and the receipt's decoded
    // part stays as initialised.
    if (failed != 0)
        r->hasState = 0;
    if (r->hasState)
        SyncDecodeRiderState(&r->decoded, image);
    return 0;
}

// Builds the state that is fed to the remote bike model. Without a received state m is left as
// initialised and the function returns early; otherwise the bike is posed first, since the wheel
// angles depend on its geometry.
int SyncFeedState(RemoteBikeState* m, const SyncRiderReceipt* r, int standaloneBike, const BikeSetup* setup)
{
    *m = RemoteBikeState{};
    if (!r->hasState)
        return 0;
    BikeTelemetry t;
    // No model is passed because this state is the model's input: it has to rest on what the
    // sender reported, not on the model's own last result.
    SyncPoseRiderState(&t, &r->decoded, standaloneBike, setup, nullptr);
    m->active = 1;
    // The entity's flag becomes the model's sequence, the same member that SyncPoseRiderState
    // copies from a model into placeSequence.
    m->sequence = r->flag;
    std::memcpy(m->pose, t.chassisPose, sizeof m->pose);
    std::memcpy(m->velocity, t.velocity, sizeof m->velocity);
    // Acceleration and angular velocity come from the receipt, where the engine put them, not from
    // the decoded image.
    std::memcpy(m->acceleration, r->acceleration, sizeof m->acceleration);
    std::memcpy(m->angularVelocity, r->angularVelocity, sizeof m->angularVelocity);
    m->frontTravelRatio = t.frontTravelRatio;
    m->rearTravelRatio = t.rearTravelRatio;
    const Mat4 frontMount = PoseOf(t.frontSuspensionPose), rearMount = PoseOf(t.swingarmPose);
    const Mat4 frontWheel = PoseOf(t.wheels[0].pose), rearWheel = PoseOf(t.wheels[1].pose);
    // Measured on the geometry just computed, because SyncDecodeRiderState throws away the angles
    // the sender packed.
    m->frontWheelAngle = SyncOrientationDelta(&frontMount, &frontWheel);
    m->rearWheelAngle = SyncOrientationDelta(&rearMount, &rearWheel);
    m->spinRates[0] = t.wheels[0].spin;
    m->spinRates[1] = t.wheels[1].spin;
    m->steerRatio = t.steerRatio;
    m->fallen = t.riderFallen;
    return 0;
}
