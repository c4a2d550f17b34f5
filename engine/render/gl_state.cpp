// Compare-first GL state setters over the current context's record.
#include "engine/render/gl_state.h"

// Sends state changes to GL through a record of what the current context holds, so that many
// repeated settings cost no driver call. The record is right only while changes go through these
// functions; a direct GL call leaves it stale and can make a later setter skip a needed change. A
// result of 1 often means that nothing had to change, so it is not an error by itself.
// GlInitDefaultState brings a context and its record into step before the setters are used, and
// gGlState must be set for nearly all of them.
GlState* gGlState;

// Only mode 1 blends; any other value, 2 included, turns blending off.
int GlSetBlend(int mode)
{
    const int want = mode == 1 ? 1 : 0;
    if (gGlState->blendMode == want)
        return 1;
    if (want) {
        gGlProcs.glEnable(GL_BLEND);
        gGlProcs.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gGlProcs.glDisable(GL_BLEND);
    }
    gGlState->blendMode = want;
    return 0;
}

int GlSetAlphaTest(int on, float reference)
{
    const int want = on ? 1 : 0;
    if (gGlState->alphaTest == want)
        return 1;
    if (want) {
        gGlProcs.glEnable(GL_ALPHA_TEST);
        // A fragment whose alpha equals the reference still passes.
        gGlProcs.glAlphaFunc(GL_GEQUAL, reference);
    } else {
        gGlProcs.glDisable(GL_ALPHA_TEST);
    }
    gGlState->alphaTest = want;
    return 0;
}

// Only exactly 1 turns writes off, whereas GlSetDepthTestOff accepts any non-zero value.
int GlSetDepthWriteOff(int off)
{
    const int want = off == 1 ? 1 : 0;
    if (gGlState->depthWritesOff == want)
        return 1;
    // GL's mask says whether writing is allowed, the opposite sense of the recorded flag.
    gGlProcs.glDepthMask(want ? GL_FALSE : GL_TRUE);
    gGlState->depthWritesOff = want;
    return 0;
}

// With the test disabled GL writes no depth either, whatever the depth mask says.
int GlSetDepthTestOff(int off)
{
    const int want = off ? 1 : 0;
    if (gGlState->depthTestOff == want)
        return 1;
    if (want)
        gGlProcs.glDisable(GL_DEPTH_TEST);
    else
        gGlProcs.glEnable(GL_DEPTH_TEST);
    gGlState->depthTestOff = want;
    return 0;
}

// recorded points at the field of the current record that belongs to cap; it is updated together
// with GL. Only exactly 1 counts as on.
static int SetCap(int* recorded, int on, GLenum cap)
{
    const int want = on == 1 ? 1 : 0;
    if (*recorded == want)
        return 1;
    if (want)
        gGlProcs.glEnable(cap);
    else
        gGlProcs.glDisable(cap);
    *recorded = want;
    return 0;
}

int GlSetLighting(int on)
{
    return SetCap(&gGlState->lighting, on, GL_LIGHTING);
}

int GlSetFogEnabled(int on)
{
    return SetCap(&gGlState->fog, on, GL_FOG);
}

int GlUseProgram(int program)
{
    // Program 0 is valid and returns to fixed function; negative names are refused.
    if (program < 0 || gGlState->program == program)
        return 1;
    // Without GLSL there is no program to use; fixed function stays.
    if (!gGlProcs.glUseProgramObjectARB)
        return 1;
    gGlProcs.glUseProgramObjectARB(static_cast<GLhandleARB>(program));
    gGlState->program = program;
    return 0;
}

// Without a record (no context made current through the renderer) the
// call is made every time.
void GlSelectUnit(int unit)
{
    // Without multitexture unit 0 is the only one, and the entry point may be null.
    if (!gGlCaps.multitexture || (gGlState && gGlState->activeUnit == unit))
        return;
    // The units are numbered in sequence, so 2 selects GL_TEXTURE2_ARB.
    gGlProcs.glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    if (gGlState)
        gGlState->activeUnit = unit;
}

// The client unit decides where texture coordinate arrays go. GL keeps it apart from the active
// unit, so it has its own field in the record.
void GlSelectClientUnit(int unit)
{
    if (!gGlCaps.multitexture || (gGlState && gGlState->clientActiveUnit == unit))
        return;
    gGlProcs.glClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    if (gGlState)
        gGlState->clientActiveUnit = unit;
}

// The index serves both as the row in material and as the bit in materialKnown.
static int MaterialIndex(GLenum name)
{
    switch (name) {
    case GL_AMBIENT:
        return 0;
    case GL_DIFFUSE:
        return 1;
    case GL_SPECULAR:
        return 2;
    case GL_EMISSION:
        return 3;
    // GL_AMBIENT_AND_DIFFUSE ends here too, as it would cover two rows at once.
    default:
        return -1;
    }
}

int GlSetMaterial(GLenum name, const float value[4])
{
    const int i = MaterialIndex(name);
    if (i < 0)
        return 1;
    float* held = gGlState->material[i];
    const int bit = 1 << i;
    // The known bit is needed because a fresh record holds zeros while GL has its own defaults.
    // For GL_SPECULAR i is 2 and the bit is 4; without it a first request for black would be
    // skipped.
    if ((gGlState->materialKnown & bit) && held[0] == value[0] && held[1] == value[1] && held[2] == value[2] &&
        held[3] == value[3])
        return 1;
    gGlProcs.glMaterialfv(GL_FRONT_AND_BACK, name, value);
    for (int k = 0; k < 4; k++)
        held[k] = value[k];
    gGlState->materialKnown |= bit;
    return 0;
}

int GlSetShininess(float value)
{
    // Bit 16 follows the bits 1, 2, 4 and 8 of the four colours.
    const int bit = 1 << 4;
    if ((gGlState->materialKnown & bit) && gGlState->shininess == value)
        return 1;
    gGlProcs.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, value);
    gGlState->shininess = value;
    gGlState->materialKnown |= bit;
    return 0;
}

// For use after the material has changed outside these setters: the old values remain in the
// record but no longer match, so the next call for each is sent.
void GlForgetMaterial()
{
    gGlState->materialKnown = 0;
}

int GlBindTexture(int texture)
{
    if (texture < 0)
        return 1;
    GlTexUnitState& unit = gGlState->units[0];
    // Already bound counts as success here. The active unit is then left as it was.
    if (unit.bound2d == static_cast<GLuint>(texture))
        return 0;
    // glBindTexture acts on the active unit, so unit 0 must be selected before the bind that is
    // recorded for it.
    GlSelectUnit(0);
    gGlProcs.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    unit.bound2d = static_cast<GLuint>(texture);
    return 0;
}

int GlSetFogColor(const float colour[3])
{
    for (int i = 0; i < 3; i++)
        gGlState->fogColor[i] = colour[i];
    // GL reads four values for the fog colour, while the record keeps three.
    const float rgba[4] = {colour[0], colour[1], colour[2], 1.0f};
    gGlProcs.glFogfv(GL_FOG_COLOR, rgba);
    return 0;
}

// The recorded colour is also what GlSetViewportFill draws with, so both ways of clearing agree.
int GlSetClearColorA(float red, float green, float blue, float alpha)
{
    float* c = gGlState->clearColor;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
    gGlProcs.glClearColor(red, green, blue, alpha);
    return 0;
}

int GlSetClearColor(float red, float green, float blue)
{
    return GlSetClearColorA(red, green, blue, 1.0f);
}

// With keepUnit0 equal to 1, unit 0 is switched on if it was off, not merely left alone.
int GlDisableTexUnits(int keepUnit0)
{
    const int units = gGlCaps.multitexture ? GL_STATE_UNITS : 1;
    for (int i = 0; i < units; i++) {
        const int want = (i == 0 && keepUnit0 == 1) ? 1 : 0;
        GlTexUnitState& unit = gGlState->units[i];
        if (unit.texture2d == want)
            continue;
        // Enabling GL_TEXTURE_2D affects only the active unit, so the switch comes first; units
        // already right are passed over without one.
        GlSelectUnit(i);
        if (want)
            gGlProcs.glEnable(GL_TEXTURE_2D);
        else
            gGlProcs.glDisable(GL_TEXTURE_2D);
        unit.texture2d = want;
    }
    // Leaves unit 0 active whichever units the loop visited.
    GlSelectUnit(0);
    return 0;
}

// Calls GL directly, because the setters would compare with gGlState, which may be null or
// describe another context. The context that state belongs to must be current.
int GlInitDefaultState(GlState* state, int width, int height, int unclampColours)
{
    GlExtProcs& p = gGlProcs;
    *state = GlState{};
    p.glDepthFunc(GL_LEQUAL);
    p.glEnable(GL_DEPTH_TEST);
    p.glDepthMask(GL_TRUE);
    p.glFrontFace(GL_CCW);
    p.glEnable(GL_CULL_FACE);
    p.glCullFace(GL_BACK);
    p.glClearColor(0, 0, 0, 1);
    // The record was zeroed, so only values that differ from 0 have to be entered by hand, such as
    // this alpha and the arrays below.
    state->clearColor[3] = 1;
    p.glDisable(GL_LIGHTING);
    p.glDisable(GL_ALPHA_TEST);
    p.glDisable(GL_BLEND);
    // Matches the unit numbers of 0 in the cleared record.
    if (gGlCaps.multitexture && p.glActiveTextureARB && p.glClientActiveTextureARB) {
        p.glActiveTextureARB(GL_TEXTURE0_ARB);
        p.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    p.glDisable(GL_TEXTURE_2D);
    p.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Texel rows are packed tight: an RGB row of a width not a multiple of
    // four would otherwise be read as padded, past the end of its pixels.
    p.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    p.glDisableClientState(GL_EDGE_FLAG_ARRAY);
    p.glDisableClientState(GL_INDEX_ARRAY);
    p.glEnableClientState(GL_VERTEX_ARRAY);
    p.glEnableClientState(GL_COLOR_ARRAY);
    p.glEnableClientState(GL_NORMAL_ARRAY);
    p.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    state->vertexArray = 1;
    state->colorArray = 1;
    state->normalArray = 1;
    state->units[0].coordArray = 1;
    if (gGlState) {
        gGlState->normalPointerValid = 0;
        gGlState->colorPointerValid = 0;
    }
    p.glMatrixMode(GL_PROJECTION);
    p.glLoadIdentity();
    // Comes second so that modelview is left as the current matrix.
    p.glMatrixMode(GL_MODELVIEW);
    p.glLoadIdentity();
    p.glViewport(0, 0, width, height);
    // Lets colours outside 0 to 1 survive, which float targets can hold. The pointer is null where
    // the probe did not find the extension, and clamping then stays as it is.
    if (unclampColours && p.glClampColorARB) {
        p.glClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
        p.glClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
        p.glClampColorARB(GL_CLAMP_READ_COLOR_ARB, GL_FALSE);
    }
    return 0;
}
