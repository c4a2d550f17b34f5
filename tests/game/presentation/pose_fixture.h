// The pose's calls written as a readable log while they run (vectors and
// matrices live in the caller's buffers only during the call), a part set
// whose every handle, node, material and track has its own number, and the
// track numbers' names, so that a log line says which track it sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/presentation/bike_gfx.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "tests/fake_engine/fake_engine.h"

namespace posefix {

// Turns the engine calls made while a bike and rider are posed into text lines that a test can
// compare. StartPoseLog routes each opcode in kPoseOps to LogPoseCall and resets gLog and gWorld.
// From then on such a call is printed as its kinds string says, answered from gWorld and appended
// to gLog, where LinesOf finds it by prefix. FullParts and UprightTelemetry supply the input.
// FullParts and TrackNameOf share one numbering, 101 plus the row in kTrackNames, which is how a
// bare track number becomes a name in the log.
struct TrackName {
    // A pointer to member lets FullParts fill the track fields in a loop over the table instead of
    // naming each one.
    int BgfxParts::*member;
    const char* name;
};

// The row decides the number: row 10, Clutch, becomes track 111. The table needs a row for each of
// the BGFX_RIDER_TRACKS tracks, because rows left out at the end would be zero-filled and
// FullParts would write through a null member pointer.
inline const TrackName kTrackNames[BGFX_RIDER_TRACKS] = {
    {&BgfxParts::animLeanBraking, "leaning braking"},
    {&BgfxParts::animLean, "leaning"},
    {&BgfxParts::animLeanAccel, "leaning accelerating"},
    {&BgfxParts::animHeadBraking, "headlean braking"},
    {&BgfxParts::animHead, "headlean"},
    {&BgfxParts::animHeadAccel, "headlean accelerating"},
    {&BgfxParts::animLeanStanding, "leaning standing"},
    {&BgfxParts::animHeadStanding, "headlean standing"},
    {&BgfxParts::animDangleLeft, "dangling leg left"},
    {&BgfxParts::animDangleRight, "dangling leg right"},
    {&BgfxParts::animClutch, "Clutch"},
    {&BgfxParts::animClutchBlend, "Clutch Blend"},
    {&BgfxParts::animRaiseArm, "Raise Arm"},
    {&BgfxParts::animComplaint, "Complaint"},
    {&BgfxParts::animFrustration, "Frustration"},
    {&BgfxParts::animCelebration, "Celebration"},
    {&BgfxParts::animThrottle, "Throttle"},
    {&BgfxParts::animFrontBrake, "Front Brake"},
    {&BgfxParts::animFrontBrakeBlend, "Front Brake Blend"},
    {&BgfxParts::animLeftFootStop, "left foot stop"},
    {&BgfxParts::animRightFootStop, "right foot stop"},
    {&BgfxParts::animBothFeetStop, "both feet stop"},
    {&BgfxParts::animLeftFootStart, "left foot start"},
    {&BgfxParts::animRightFootStart, "right foot start"},
    {&BgfxParts::animBothFeetStart, "both feet start"},
    {&BgfxParts::animPushForwards, "push forwards"},
    {&BgfxParts::animPushBackwards, "push backwards"},
    {&BgfxParts::animLookBackLeft, "LookBack Left"},
    {&BgfxParts::animLookBackLeftStop, "LookBack Left Stop"},
    {&BgfxParts::animLookBackRight, "LookBack Right"},
    {&BgfxParts::animLookLeft, "look left"},
    {&BgfxParts::animLookRight, "look right"},
    {&BgfxParts::animTearoff, "Tearoff"},
    {&BgfxParts::animTearoffSpeed, "Tearoff Speed"},
    {&BgfxParts::animDetachLeft, "Detach Left"},
    {&BgfxParts::animDetachRight, "Detach Right"},
    {&BgfxParts::animSlide, "Slide"},
    {&BgfxParts::animSlideStop, "Slide Stop"},
    {&BgfxParts::animHighsideDetach, "highside detach"},
    {&BgfxParts::animHighsideMidair, "highside midair"},
    {&BgfxParts::animHighsideLand, "highside land"},
};

// Instances of the full set.
enum {
    // Counting starts at 1 so that 0 stays free for "no instance". The last one, kHelmet, is 12,
    // which keeps instances below the nodes that start at 20.
    kChassis = 1,
    kWheel0,
    kWheel1,
    kTyre0,
    kTyre1,
    kHelper0,
    kHelper1,
    kSteer,
    kFrontSusp,
    kRearSusp,
    kRider,
    kHelmet,
};

// Every member the pose reads, with numbers of its own: nodes from 20,
// materials from 40, links from 60, tracks from 101 in table order.
inline BgfxParts FullParts()
{
    // Zeroed first, so a member not set below reads as 0.
    BgfxParts p = {};
    p.chassis = kChassis;
    p.chassisXform = {0, 0.1f, 0};
    p.wheel[0] = kWheel0;
    p.wheel[1] = kWheel1;
    p.rimNode[0] = 20;
    p.rimNode[1] = 21;
    p.rimBlurNode[0] = 22;
    p.rimBlurNode[1] = 23;
    p.tyre[0] = kTyre0;
    p.tyre[1] = kTyre1;
    p.tyreShadowHelper[0] = kHelper0;
    p.tyreShadowHelper[1] = kHelper1;
    p.steer = kSteer;
    p.frontSusp = kFrontSusp;
    p.rearSusp = kRearSusp;
    // The controls differ in axis, and two carry the negative bit, so that mixed-up controls can
    // be told apart.
    p.throttleGrip = {24, BGFX_AXIS_X, 90};
    p.brakeLever = {25, BGFX_AXIS_Y, 20};
    p.rearBrakeLever = {26, BGFX_AXIS_Z, 20};
    p.rearBrakePedal = {27, BGFX_AXIS_X | BGFX_AXIS_NEG, 15};
    p.pedalLink = 60;
    p.masterCylinder = {0, 0.3f, -0.2f};
    p.clutchLever = {28, BGFX_AXIS_Y | BGFX_AXIS_NEG, 25};
    p.shifter = {29, BGFX_AXIS_X, 12};
    p.clutchNode = 30;
    p.clutchAxis = BGFX_AXIS_X;
    p.shockLink = {0, 0.1f, 0.05f};
    p.shockAttach = 61;
    p.shockRefNode = 31;
    p.shockSlideAxis = BGFX_AXIS_Y | BGFX_AXIS_NEG;
    p.shockRefLength = 0.3f;
    p.shockSlideScale = 2;
    p.chainAttach = 62;
    p.chainEngine = {0, 0.35f, 0.1f};
    // Side walls take materials 40 and 41 and treads 42 and 43, which is why the chain continues
    // at 44.
    for (int i = 0; i < 2; i++) {
        p.tyreSideMaterial[i] = 40 + i;
        p.tyreTreadMaterial[i] = 42 + i;
        // The frame equals the compound number, so a frame in the log can be read directly as the
        // compound that was chosen.
        for (int c = 0; c < BGFX_COMPOUNDS; c++) {
            p.sideFrame[i][c] = c;
            p.treadFrame[i][c] = c;
        }
    }
    p.chainMaterial = 44;
    p.chainAxis = 1;
    p.chainRatio = 0.5f;
    p.brakeLightMaterial = 45;
    p.rainLightMaterial = 46;
    p.riderLoaded = 1;
    p.rider = kRider;
    p.helmet = kHelmet;
    p.riderXform = {0, 0.2f, 0};
    p.visorMaterial = 47;
    p.suitMaterial = 48;
    // Writes through the member pointers: row 0, leaning braking, gets 101, and so on in table
    // order.
    for (int t = 0; t < BGFX_RIDER_TRACKS; t++)
        p.*kTrackNames[t].member = 101 + t;
    p.hasStandingAnims = 1;
    p.hasDanglingAnims = 1;
    p.maxLean = 50;
    p.leftHandLink = 63;
    p.rightHandLink = 64;
    p.leftBootLink = 65;
    p.rightBootLink = 66;
    // Left and right grips, like the pegs below, mirror each other in x, so a swapped side shows
    // up as a wrong sign.
    p.leftGrip = {2, {-0.3f, 0, 0}, {1, 0, 0}};
    p.rightGrip = {2, {0.3f, 0, 0}, {1, 0, 0}};
    p.leftKneeLink = 67;
    p.leftKneePos = {0, -0.05f, 0};
    p.leftKneeNode = 32;
    p.rightKneeLink = 68;
    p.rightKneePos = {0, -0.05f, 0};
    p.rightKneeNode = 33;
    p.leftPeg = {1, {-0.2f, 0.3f, -0.3f}, {0, 1, 0}};
    p.rightPeg = {1, {0.2f, 0.3f, -0.3f}, {0, 1, 0}};
    return p;
}

// The inverse of the numbering in FullParts: 111 gives 'Clutch' in quotes. A number outside the
// range, such as 0, is printed as it is, so an unset track is visible in the log instead of
// reading past the table.
inline std::string TrackNameOf(int track)
{
    if (track >= 101 && track < 101 + BGFX_RIDER_TRACKS)
        return std::string("'") + kTrackNames[track - 101].name + "'";
    return std::to_string(track);
}

// How the log shows an opcode: i int, f float, t a track, v a vector or
// "-", m a matrix, o an out handle; opcodes not listed are not logged.
struct PoseOp {
    int opcode;
    const char* name;
    // One letter per argument slot, starting at slot 0. Slots after the last letter are not
    // printed, which is how output buffers such as slot 2 of NodeWorld stay out of the line.
    const char* kinds;
};

// This list also decides which opcodes get the handler, so a new row is enough to have a call
// logged, unless it must also write an answer; that needs a branch in LogPoseCall.
inline const PoseOp kPoseOps[] = {
    {EC_MDL_SET_MATRIX, "SetMatrix", "im"},
    {EC_MDL_SET_MORPH_WEIGHT, "Morph", "iif"},
    {EC_MDL_SET_NODE_OFFSET, "NodeOffset", "iifff"},
    {EC_MDL_SET_NODE_ROTATION, "NodeRotation", "iifff"},
    {EC_MDL_SET_NODE_MATRIX, "NodeHidden", "iii"},
    {EC_MDL_SET_FRAME_ALL, "FrameAll", "ii"},
    {EC_MDL_MAT_SET_FRAME, "MatFrame", "iii"},
    {EC_MDL_MAT_LAYER_SET_FRAME, "LayerFrame", "iiii"},
    {EC_MDL_MAT_SET_UV_OFFSET, "UvOffset", "iiff"},
    {EC_MDL_MAT_SET_EMISSION, "Emission", "iifff"},
    {EC_MDL_SET_HIDDEN, "Hidden", "ii"},
    {EC_MDL_ANIM_STOP, "Stop", "it"},
    {EC_MDL_ANIM_SET_STATE, "State", "iti"},
    {EC_MDL_ANIM_SET_POSITION, "Position", "itf"},
    {EC_MDL_ANIM_SET_VALUE, "Value", "itf"},
    {EC_MDL_SET_SLOT_WEIGHT, "SlotWeight", "iif"},
    {EC_MDL_SET_ATTACHMENT, "Link", "iiivvvf"},
    {EC_MDL_GET_NODE_WORLD_MATRIX, "NodeWorld", "ii"},
    {EC_PHY_TRACK_CONTACT_QUERY, "TrackContact", "ifff"},
    {EC_PHY_TRACK_LAYER_QUERY, "TrackLayer", "iiff"},
    {EC_MDL_CREATE_SPHERE, "Sphere", "ofii"},
    {EC_MDL_CREATE_CYLINDER, "Cylinder", "offiim"},
    {EC_MDL_EDIT_PRIMITIVE, "EditPrimitive", "iff"},
    {EC_MDL_CREATE_BOX, "Box", "offfim"},
};

// A float as the log writes it: four decimals, no negative zero.
inline std::string Num(float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(f));
    std::string s = buf;
    // A tiny negative value such as -0.00001 rounds to "-0.0000". Without this, rounding noise
    // around zero would make equal poses compare as different text.
    if (s == "-0.0000")
        s = "0.0000";
    return s;
}

// What the scripted engine answers: the knee nodes' world matrix, the
// track under the knees (or none), and the numbers of created primitives.
struct PoseWorld {
    // Row by row, with the translation in elements 3, 7 and 11.
    float kneeNode[16];
    // Zero makes the contact query return 1 and its log line end in "fails".
    int trackFound;
    SurfaceContact surface;
    // The number given out last; it is raised before use, so 200 here means that the next
    // primitive is 201.
    int nextPrimitive;
};

inline PoseWorld gWorld;
inline std::vector<std::string> gLog;

// The handler for each opcode in kPoseOps. It prints the arguments while the caller's pointers are
// still valid, then writes the answers into the caller's buffers, and appends the line last
// because only then is the result known.
inline int LogPoseCall(const FakeCall* call)
{
    // Stays null for an opcode that is not in the table, and the name is read from it without a
    // check, so install this handler only for opcodes listed there.
    const PoseOp* op = nullptr;
    for (const PoseOp& o : kPoseOps)
        if (o.opcode == call->opcode)
            op = &o;
    std::string line = op->name;
    for (int n = 0; op->kinds[n] != '\0'; n++) {
        const FakeSlot& s = call->slots[n];
        switch (op->kinds[n]) {
        case 'f':
            line += " " + Num(s.f);
            break;
        case 't':
            line += " " + TrackNameOf(s.i);
            break;
        case 'v': {
            const Vec3* v = static_cast<const Vec3*>(s.p);
            // A null pointer is shown as a dash, which keeps a vector left out distinct from one
            // that is all zeros.
            line += v == nullptr ? " -" : " (" + Num(v->x) + " " + Num(v->y) + " " + Num(v->z) + ")";
            break;
        }
        case 'm': {
            const float* m = static_cast<const float*>(s.p);
            line += " [";
            // Twelve elements are the first three rows; the fourth row of a 4x4 matrix is not
            // printed.
            for (int k = 0; k < 12; k++)
                line += (k ? " " : "") + Num(m[k]);
            line += "]";
            break;
        }
        // An out slot is answered here, during printing, so the caller receives the same number
        // that the line shows, for example "-> 201".
        case 'o':
            *static_cast<int*>(const_cast<void*>(s.p)) = ++gWorld.nextPrimitive;
            line += " -> " + std::to_string(gWorld.nextPrimitive);
            break;
        // Covers 'i' and any letter without a case of its own.
        default:
            line += " " + std::to_string(s.i);
            break;
        }
    }
    int result = 0;
    // Copies 16 floats, so the buffer in slot 2 must hold a whole 4x4 matrix.
    if (call->opcode == EC_MDL_GET_NODE_WORLD_MATRIX)
        std::memcpy(const_cast<void*>(call->slots[2].p), gWorld.kneeNode, sizeof gWorld.kneeNode);
    if (call->opcode == EC_PHY_TRACK_CONTACT_QUERY) {
        // Zero means success. The two outputs are written in both cases, so a caller has to go by
        // the result to know that there is no track.
        result = gWorld.trackFound ? 0 : 1;
        *static_cast<float*>(const_cast<void*>(call->slots[4].p)) = 100;
        *static_cast<float*>(const_cast<void*>(call->slots[5].p)) = 2;
    }
    if (call->opcode == EC_PHY_TRACK_LAYER_QUERY)
        *static_cast<SurfaceContact*>(const_cast<void*>(call->slots[4].p)) = gWorld.surface;
    if (result != 0)
        line += " fails";
    gLog.push_back(line);
    return result;
}

// Starts the fake engine with the logger, the knee nodes at (0, 0.1, 0)
// over flat asphalt at height 0, primitives numbered from 201, and an empty
// log.
inline void StartPoseLog()
{
    FakeEngineStart();
    for (const PoseOp& o : kPoseOps)
        FakeEngineSetHandler(o.opcode, LogPoseCall);
    gLog.clear();
    // Zeroing everything first also clears the surface fields that are not set below, so nothing
    // carries over from an earlier test.
    gWorld = {};
    // An identity rotation with 0.1 in element 7, the y translation.
    const float node[16] = {1, 0, 0, 0, 0, 1, 0, 0.1f, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(gWorld.kneeNode, node, sizeof node);
    gWorld.trackFound = 1;
    gWorld.nextPrimitive = 200;
    gWorld.surface.normal[1] = 1;
    gWorld.surface.cls = 0;
}

inline void Identity(float* m)
{
    // Multiples of 5 below 16 are 0, 5, 10 and 15, the diagonal of a 4x4 matrix.
    for (int k = 0; k < 16; k++)
        m[k] = k % 5 == 0 ? 1.0f : 0.0f;
}

// A telemetry record with every pose at the identity, seated and upright.
inline BikeTelemetry UprightTelemetry()
{
    BikeTelemetry t = {};
    // The poses need this because a zeroed matrix would collapse every point to the origin.
    for (float* m : {t.chassisPose, t.steerPose, t.frontSuspensionPose, t.swingarmPose, t.linkagePose1, t.linkagePose2,
                     t.riderPose, t.wheels[0].pose, t.wheels[1].pose})
        Identity(m);
    // The one plain number that does not stay at zero.
    t.stopRatio = -1;
    return t;
}

// Log lines that start with prefix.
inline std::vector<std::string> LinesOf(const std::string& prefix)
{
    std::vector<std::string> out;
    // The match is on characters, not words: "Hidden 1" also finds "Hidden 11 0". End the prefix
    // with a space to select a single instance. A line shorter than the prefix does not match.
    for (const std::string& line : gLog)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

} // namespace posefix
