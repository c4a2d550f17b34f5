// The catalogue of GLSL programs the scene, the track layers, the glow chain
// and the rain drops draw with, built and deleted family by family; most
// families are reference counted so that they exist only while some owner
// needs them. Sources are text constants compiled at run time.
#pragma once

#include "engine/render/gl_procs.h"

constexpr int SHD_MAX_LOCATIONS = 20;

// One program: its GL objects and, where the family keeps them, the
// location of every uniform its catalogue entry names (in that order), plus
// the Tangent attribute in the bump family (-1 elsewhere).
struct ShdProgram {
    ShaderProgram gl;
    int locations[SHD_MAX_LOCATIONS];
    int tangent;
};

enum ShdFamily {
    SHD_FAMILY_BASE = 0,
    SHD_FAMILY_ENV = 1,
    SHD_FAMILY_BUMP = 2,
    SHD_FAMILY_SHADOW = 3,
    SHD_FAMILY_BLUR = 4,
    SHD_FAMILY_BRIGHT = 5,
    SHD_FAMILY_DROP = 6,
    SHD_FAMILY_COUNT = 7,
};

// Base set.
extern ShdProgram PrgShadow, PrgExtraMul, PrgExtraMix, PrgShadowExtraMul, PrgShadowExtraMix, PrgPlanar, PrgPlanarShadow,
    PrgTrailShadow, PrgLayerShadow, PrgTrack, PrgTrackShadow, PrgTrackLayer1, PrgTrackLayer2, PrgTrackShadowLayer1,
    PrgTrackShadowLayer2, PrgTrackBase, PrgTrackBaseLayer2, PrgTrackBaseShadow, PrgTrackBaseShadowLayer2;
// Environment set.
extern ShdProgram PrgEnvReflectSpec, PrgEnvReflectSpecAlt, PrgEnvSpec, PrgEnvSpecAlt, PrgEnvSpecShadow, PrgEnvSpecOnly,
    PrgEnvReflectOnly;
// Bump family.
extern ShdProgram PrgBump, PrgBumpShadow, PrgBumpExtraMul, PrgBumpExtraMix, PrgBumpShadowExtraMul,
    PrgBumpShadowExtraMix, PrgBumpShadowMask, PrgBumpShadowExtraMaskMul, PrgBumpShadowExtraMaskMix, PrgBumpReflect,
    PrgBumpReflectAdd, PrgTrackBumpShadow, PrgTrackBumpShadowLayer1, PrgTrackBumpShadowLayer2, PrgTrackBumpReflShadow,
    PrgTrackBumpReflShadowLayer1, PrgTrackBumpReflShadowLayer2, PrgPlanarBumpShadow, PrgPlanarBumpShadowExtraMul,
    PrgPlanarBumpShadowExtraMix, PrgPlanarBumpShadowMask, PrgPlanarBumpShadowExtraMaskMul,
    PrgPlanarBumpShadowExtraMaskMix;
// Shadow pair.
extern ShdProgram PrgShadowMask, PrgPlanarShadowMask;
// Post-processing and rain drops (no locations kept).
extern ShdProgram PrgBlurH, PrgBlurV, PrgBrightPass, PrgDropMask, PrgDropRefraction;

// All return 0 on success, 1 on failure.
int ShdBuildBasePrograms();
int ShdDeleteBasePrograms();
int ShdBuildEnvPrograms();
int ShdDeleteEnvPrograms();
int ShdAcquireBumpPrograms();
int ShdReleaseBumpPrograms();
int ShdAcquireShadowPrograms();
int ShdReleaseShadowPrograms();
int ShdAcquireBlurProgram();
int ShdReleaseBlurProgram();
// Also acquires (and releases) the blur pair.
int ShdAcquireBrightPass();
int ShdReleaseBrightPass();
// The drop mask, then the drop refraction program; holds the blur pair too.
int ShdAcquireDropProgram();
int ShdReleaseDropProgram();

// Drop drawing: the mask pass, the refraction pass over the background
// texture (bound to unit 1), and back to fixed function. 1 without GLSL.
int ShdBeginDropMask();
int ShdBeginDropRefraction(GLuint background, float threshold, float refFactorMin, float refFactor, float fresExp);
int ShdEndDrops();

// The stored location of a uniform the catalogue names for the program, -1
// for a name it does not name or a program whose family keeps none.
int ShdLocation(const ShdProgram* program, const char* name);

// Walks every program of a family in catalogue order: its name, record and
// catalogue uniform names (space separated, null when none are kept).
typedef void (*ShdVisitFn)(const char* name, const ShdProgram* program, const char* uniforms, void* user);
void ShdForEachProgram(int family, ShdVisitFn fn, void* user);
// References held on a counted family (the environment set: 1 while built).
int ShdReferenceCount(int family);

// Tests standing in for a broken source: given a program's name and stage
// (0 vertex, 1 fragment) and its source, returns the source to compile.
typedef const char* (*ShdSourceHook)(const char* name, int stage, const char* source);
void ShdSetSourceHook(ShdSourceHook hook);
