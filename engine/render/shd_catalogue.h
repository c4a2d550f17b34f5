// The shader catalogue's entries as the scene's and the screen's lists
// (shd_scene_catalogue.cpp, shd_screen.cpp) give them to the builder
// (shd_programs.cpp), which puts each program's sources together.
#pragma once

#include "engine/render/shd_programs.h"

#include <span>

// Vertex stage kinds. Every one but VS_NONE and VS_DROP writes the clip-space
// z as the fog coordinate.
enum ShdVertexStage {
    VS_NONE, // fixed-function vertex processing
    VS_VL,   // per-vertex diffuse d
    VS_VC,   // d, and the vertex colour passed on
    VS_VP,   // texture coordinates only
    VS_VPC,  // VP passing the vertex colour
    VS_VN,   // eye-space normal, vertex colour
    VS_VE,   // eye-space position and normal
    VS_DROP, // the drop refraction's stage: coordinates and colour, no fog
    VS_VT,   // tangent-space LightDir and EyeDir from the Tangent attribute
    VS_VTP,  // VT passing the vertex colour
    VS_VTC,  // VT plus the tangent-to-cube-space vectors
};

struct ShdProgramDef {
    const char* name;
    ShdProgram* program;
    int family;
    int stage;
    const char* coords;   // vertex statements setting gl_TexCoord[k]
    const char* uniforms; // catalogue names, space separated; null keeps none
    const char* fragment; // fragment main body, or the whole source for VS_NONE / VS_DROP
};

// The base, environment, bump and shadow families, in catalogue order.
std::span<const ShdProgramDef> ShdSceneCatalogue();
// The blur, bright-pass and drop families, in catalogue order.
std::span<const ShdProgramDef> ShdScreenCatalogue();

// The drop refraction's vertex stage (VS_DROP).
extern const char kDropRefractionVertex[];
