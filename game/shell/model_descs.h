// What the presentation reads ahead into the catalogue records before a
// session: a bike's and a tyre's models as shared engine resources with the
// node and material names and numbers of their gfx.cfg, a rider model's
// links and limits, and a bike's exhaust. Kept here so the catalogue can
// hold them; the presentation fills and releases them.
#pragma once

#include "engine/core/maths.h"
#include "game/shell/sound_descs.h"

enum {
    DESC_NAME_SIZE = 100,     // node, material and scene names
    DESC_TEMP_NAME_SIZE = 32, // a substitute model's folder name
    DESC_COMPOUNDS = 10,      // tyre compounds with their own texture frames
    DESC_CONSTRAINTS = 20,    // node limits kept of a rider model
    DESC_ANIMATIONS = 100,    // animation files kept of a set
};

// How far a description of a bike or tyre model is read ahead.
enum DescModelState {
    DESC_NONE = 0,      // not preloaded
    DESC_FULL = 1,      // the "model" keys of the item's own file
    DESC_OWN_LIGHT = 2, // the "temporary" keys of the item's own file
    DESC_SHARED = 3,    // the substitute of the shared list named by tempName
};

// A node turned about an axis by at most maxRot degrees.
struct TurnedNodeDesc {
    char name[DESC_NAME_SIZE];
    int axis;
    float maxRot;
};

// A grip or a peg.
struct HoldDesc {
    int type;
    Vec3 pos;
    Vec3 dir;
};

// All handles are engine resources, 0 for none.
struct BikeModelDesc {
    int state; // DescModelState
    char tempName[DESC_TEMP_NAME_SIZE];
    int chassisRes, chassisShadowRes, chassisAmbientRes;
    int steerRes, steerShadowRes;
    int frontSuspRes, frontSuspShadowRes;
    int rearSuspRes, rearSuspShadowRes;
    int wheelRes[2]; // front, rear
    char rimName[2][DESC_NAME_SIZE];
    char rimBlurName[2][DESC_NAME_SIZE];
    int wheelShadowRes[2];
    TurnedNodeDesc throttleGrip, brakeLever, rearBrakeLever, rearBrakePedal;
    int hasPedalLink;
    char pedalLinkName[DESC_NAME_SIZE];
    Vec3 pedalLinkPos;
    Vec3 masterCylinder;
    TurnedNodeDesc clutchLever, shifter;
    char clutchName[DESC_NAME_SIZE];
    int clutchAxis;
    int hasShock;
    char shockName[DESC_NAME_SIZE];
    char shockRefName[DESC_NAME_SIZE];
    Vec3 shockPos, shockRot, shockLink;
    int shockSlideAxis;
    float shockSlideScale;
    float shockRefLength;
    int hasChain;
    char chainName[DESC_NAME_SIZE];
    Vec3 chainPos, chainRot, chainEngine;
    char chainTexture[DESC_NAME_SIZE];
    int chainAxis;
    float chainRatio;
    char brakeLight[DESC_NAME_SIZE];
    char rainLight[DESC_NAME_SIZE];
    HoldDesc leftGrip, rightGrip, leftPeg, rightPeg;
    Vec3 chassisXform, frontWheelXform, rearWheelXform, steerXform, frontSuspXform, rearSuspXform, riderXform;
};

struct TyreModelDesc {
    char tempName[DESC_TEMP_NAME_SIZE];
    int state; // DescModelState
    int wheelRes[2];
    char sideTexture[2][DESC_NAME_SIZE];
    int sideFrame[2][DESC_COMPOUNDS];
    char treadTexture[2][DESC_NAME_SIZE];
    int treadFrame[2][DESC_COMPOUNDS];
    int wheelShadowRes[2];
    int wheelAmbientRes[2];
};

// A hand or a boot tied to the bike.
struct RiderLinkDesc {
    char refName[DESC_NAME_SIZE];
    Vec3 pos;
    Vec3 rot;
    char effector[DESC_NAME_SIZE];
    char root[DESC_NAME_SIZE];
};

struct RiderKneeDesc {
    char refName[DESC_NAME_SIZE];
    Vec3 pos;
    char effector[DESC_NAME_SIZE];
    char root[DESC_NAME_SIZE];
};

struct RiderConstraintDesc {
    char node[DESC_NAME_SIZE];
    float xMin, xMax, yMin, yMax, zMin, zMax;
};

// A bike's exhaust pipes as the presentation reads them from its gfx.cfg,
// once per catalogue.
struct BikeExhaustDesc {
    int loaded;
    int pipeCount;       // 0..4
    float pipePos[4][3]; // chassis coordinates
    float pipeDir[4][3];
    float smokeTopRps; // engine speeds of the exhaust smoke, rev/s
    float smokeMaxRps;
};
