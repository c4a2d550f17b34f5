// One set of model parts of a bike with its rider: the engine instances of
// chassis, wheels, tyres, steering and suspension, rider and helmet, and the
// node, material and link handles and numbers the pose drives them with.
// Every member starts zero and stays zero when its part did not load; the
// engine refuses zero handles without effect.
#pragma once

#include "engine/core/maths.h"

// Axis codes of turned nodes: bits 0-1 the axis, bit 2 negates it.
enum BgfxAxis {
    BGFX_AXIS_X = 0,
    BGFX_AXIS_Y = 1,
    BGFX_AXIS_Z = 2,
    BGFX_AXIS_NEG = 4,
};

// A node the pose turns about an axis, at most by maxRot degrees.
struct BgfxTurnedNode {
    int node;
    int axis;
    float maxRot;
};

// Where a hand holds a grip or a foot rests on a peg.
struct BgfxHold {
    int type;
    Vec3 pos;
    Vec3 dir;
};

enum {
    BGFX_COMPOUNDS = 10, // tyre compounds with their own texture frames
    BGFX_RIDER_TRACKS = 41,
};

struct BgfxParts {
    int chassis;
    Vec3 chassisXform;
    int wheel[2]; // front, rear
    int rimNode[2];
    int rimBlurNode[2];
    Vec3 frontWheelXform;
    Vec3 rearWheelXform;
    int tyre[2];
    int tyreShadowHelper[2];
    int steer;
    Vec3 steerXform;
    int frontSusp;
    Vec3 frontSuspXform;
    int rearSusp;
    Vec3 rearSuspXform;
    BgfxTurnedNode throttleGrip;   // in steer
    BgfxTurnedNode brakeLever;     // in steer
    BgfxTurnedNode rearBrakeLever; // in steer, on the bars
    BgfxTurnedNode rearBrakePedal; // in chassis
    int pedalLink;                 // on chassis, towards masterCylinder
    Vec3 masterCylinder;
    BgfxTurnedNode clutchLever; // in steer
    BgfxTurnedNode shifter;     // in chassis
    int clutchNode;             // in chassis, turned without a limit
    int clutchAxis;
    Vec3 shockLink;
    int shockAttach;  // link on chassis
    int shockRefNode; // in chassis
    int shockSlideAxis;
    float shockRefLength;
    float shockSlideScale;
    int chainAttach; // link on the rear wheel
    int chainNoRot;  // 1: the chain link was made without a rotation
    Vec3 chainEngine;
    int tyreSideMaterial[2];
    int tyreTreadMaterial[2];
    int sideFrame[2][BGFX_COMPOUNDS]; // texture frame per wheel and compound
    int treadFrame[2][BGFX_COMPOUNDS];
    int chainMaterial; // in the rear wheel
    int chainAxis;     // texture axis: u 0, v 1, u- 2, v- 3
    float chainRatio;
    int brakeLightMaterial; // in chassis
    int rainLightMaterial;  // in chassis

    // The rider block.
    int riderLoaded; // 1 once the rider step ran for this set
    int rider;
    int helmet; // hung on the rider's helmet link node
    Vec3 riderXform;
    int visorMaterial; // in helmet
    int suitMaterial;  // in rider
    // Animation indices in rider (0 absent), in the order of the track table.
    int animLeanBraking;
    int animLean;
    int animLeanAccel;
    int animHeadBraking;
    int animHead;
    int animHeadAccel;
    int animLeanStanding;
    int animHeadStanding;
    int hasStandingAnims;
    int animDangleLeft;
    int animDangleRight;
    int hasDanglingAnims;
    int animClutch;
    int animClutchBlend;
    int animRaiseArm;
    int animComplaint;
    int animFrustration;
    int animCelebration;
    int animThrottle;
    int animFrontBrake;
    int animFrontBrakeBlend;
    int animLeftFootStop;
    int animRightFootStop;
    int animBothFeetStop;
    int animLeftFootStart;
    int animRightFootStart;
    int animBothFeetStart;
    int animPushForwards;
    int animPushBackwards;
    int animLookBackLeft;
    int animLookBackLeftStop;
    int animLookBackRight;
    int animLookLeft;
    int animLookRight;
    int animTearoff;
    int animTearoffSpeed;
    int animDetachLeft;
    int animDetachRight;
    int animSlide;
    int animSlideStop;
    int animHighsideDetach;
    int animHighsideMidair;
    int animHighsideLand;
    float maxLean;
    int leftHandLink;
    int rightHandLink;
    int leftBootLink;
    int rightBootLink;
    BgfxHold leftGrip;
    BgfxHold rightGrip;
    int leftKneeLink;
    Vec3 leftKneePos;
    int leftKneeNode;
    int rightKneeLink;
    Vec3 rightKneePos;
    int rightKneeNode;
    BgfxHold leftPeg;
    BgfxHold rightPeg;
};
