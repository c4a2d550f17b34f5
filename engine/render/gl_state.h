// The GL state cache: the fixed-function state the renderer switches often,
// remembered per context so that a setter asked for the value GL already has
// makes no call. gGlState is the record of the current context (null while
// none is current).
#pragma once

#include "engine/render/gl_procs.h"

constexpr int GL_STATE_UNITS = 8;

struct GlTexUnitState {
    int texture2d;
    int cubeMap;
    GLuint bound2d;
    int coordArray;
    int texGen;
};

struct GlState {
    float clearColor[4];
    int lighting;
    int fog;
    float fogColor[3];
    int depthTestOff;
    int depthWritesOff;
    int blendMode;
    int alphaTest;
    int normalArray;
    int normalPointerValid;
    int colorArray;
    int colorPointerValid;
    int vertexArray;
    GlTexUnitState units[GL_STATE_UNITS];
    GLuint arrayBuffer;
    GLuint elementBuffer;
    int program;
    int activeUnit;       // the unit glActiveTexture selected
    int clientActiveUnit; // the unit glClientActiveTexture selected
    float material[4][4]; // front-and-back ambient, diffuse, specular, emission
    float shininess;
    int materialKnown; // bit n: material[n] holds GL's value; bit 4 the shininess
};

extern GlState* gGlState;

// Compare-first setters: 1 when the record already held the value (no GL
// call), else 0.
int GlSetBlend(int mode);
int GlSetAlphaTest(int on, float reference);
int GlSetDepthWriteOff(int off);
int GlSetDepthTestOff(int off);
int GlSetLighting(int on);
int GlSetFogEnabled(int on);
// A negative program is refused (1).
int GlUseProgram(int program);

// Select the texture unit that later per-unit calls act on, server side
// (binds, enables, texture environment and matrix) and client side (coord
// arrays); no call when the unit is selected already or without multitexture.
void GlSelectUnit(int unit);
void GlSelectClientUnit(int unit);

// Front-and-back material: a colour (GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR or
// GL_EMISSION; another name is refused, 1) and the shininess; 1 when GL
// already held the value (no call), else 0.
int GlSetMaterial(GLenum name, const float value[4]);
int GlSetShininess(float value);
// After drawing with GL_COLOR_MATERIAL on: the colours glColor drove are no
// longer known, and the next GlSetMaterial calls GL.
void GlForgetMaterial();

// Binds a 2D texture on unit 0; 1 for a negative name, 0 otherwise (no call
// when unit 0 already holds it).
int GlBindTexture(int texture);
int GlSetFogColor(const float colour[3]);
int GlSetClearColor(float red, float green, float blue);
int GlSetClearColorA(float red, float green, float blue, float alpha);
// Switches 2D texturing off on every unit but unit 0, which keeps it when
// keepUnit0 is 1.
int GlDisableTexUnits(int keepUnit0);
// Resets the record and the current context's state to the renderer's
// defaults for a width x height drawable.
int GlInitDefaultState(GlState* state, int width, int height, int unclampColours);
