// The state operations of the shadow, track, particle and vegetation code,
// and the fixed-function draws that run without a pass program.
#include "engine/render/mtl_passes.h"
#include "engine/render/mtl_passes_detail.h"

namespace mtl_passes_detail {

// Sets up texture units, vertex arrays and blending for draws without a pass program of their own,
// and submits index ranges through this helper. The functions named Begin only prepare state,
// which then holds for later draws such as MtlDrawRange. Shadow blending has to be closed by the
// matching End call, since the maximum mode also changes the blend equation. The shadow mask's
// inversion is a shared setting, read when the multiply blend is set.
void Draw(const MeshBuffer* b, const MtlRange& r)
{
    GlDrawIndexed(b, r.firstTriangle, r.triangleCount, r.firstVertex, r.vertexCount);
}

// With withTexture at 0 the texture is ignored and unit 0 stays zeroed like the rest. Callers that
// keep the current program pass -1 for program.
void SetupFixed(const MeshBuffer* b, GLuint texture, int withTexture, int program, int source)
{
    TexUnitSetup s;
    MtlZero(&s);
    s.program = program;
    if (withTexture)
        s.units[0] = TexUnitDesc{1, texture, 0, source};
    GlSetupTexUnits(b, &s);
}

// GL tracks the active unit for texture state and for client arrays separately, so both are moved.
void SelectUnit0()
{
    GlSelectUnit(0);
    GlSelectClientUnit(0);
}

} // namespace mtl_passes_detail

using mtl_passes_detail::Draw;
using mtl_passes_detail::SelectUnit0;
using mtl_passes_detail::SetupFixed;

namespace {

int sMaskInverted = 0; // MtlSetShadowMaskInverted

// planes holds eight floats, four for S and then four for T. Null leaves the planes already loaded
// in force.
void ShadowTexture(const MeshBuffer* b, GLuint texture, const float* planes)
{
    GlSetupVertexArrays(b, 3);
    TexUnitSetup s;
    MtlZero(&s);
    s.program = 0;
    s.units[0] = TexUnitDesc{1, texture, 0, 8};
    GlSetupTexUnits(b, &s);
    // glTexGen acts on the active unit, so unit 0 must be selected before the planes are loaded.
    SelectUnit0();
    if (planes) {
        gGlProcs.glTexGenfv(GL_S, GL_OBJECT_PLANE, planes);
        gGlProcs.glTexGenfv(GL_T, GL_OBJECT_PLANE, planes + 4);
    }
}

void BlendEquation(GLenum mode)
{
    // Where the extension is absent the equation stays as it is.
    if (gGlProcs.glBlendEquationEXT)
        gGlProcs.glBlendEquationEXT(mode);
}

} // namespace

// Draws nothing itself; blending stays on until MtlEndShadowBlend.
void MtlBeginShadowMultiply(const MeshBuffer* b, GLuint texture, const float* planes, float intensity)
{
    if (!b || !gGlState)
        return;
    ShadowTexture(b, texture, planes);
    MtlSetShadowMultiplyBlend();
    gGlProcs.glColor3f(intensity, intensity, intensity);
}

// Must be closed with MtlEndShadowMax, which also restores the equation.
void MtlBeginShadowMax(const MeshBuffer* b, GLuint texture, const float* planes, float intensity)
{
    if (!b || !gGlState)
        return;
    ShadowTexture(b, texture, planes);
    MtlSetShadowMaxBlend();
    gGlProcs.glColor3f(intensity, intensity, intensity);
}

void MtlSetShadowMaskInverted(int on)
{
    // Takes effect at the next MtlSetShadowMultiplyBlend; a blend already set does not change.
    sMaskInverted = on ? 1 : 0;
}

void MtlSetShadowMultiplyBlend()
{
    GlSetBlend(1);
    // Lit L times (1 - s) is, inverted, m + s (1 - m) with m = 1 - L.
    if (sMaskInverted)
        gGlProcs.glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
    else
        gGlProcs.glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
}

void MtlSetShadowMaxBlend()
{
    GlSetBlend(1);
    // Overlapping shadows of 0.3 and 0.5 leave 0.5 instead of adding up. GL ignores the blend
    // factors in this mode, so none are set.
    BlendEquation(GL_MAX_EXT);
}

void MtlEndShadowBlend()
{
    GlSetBlend(0);
}

void MtlEndShadowMax()
{
    // Without this, later blended draws would still take the maximum.
    BlendEquation(GL_FUNC_ADD_EXT);
    GlSetBlend(0);
}

// Sets no blending of its own, so the caller's blend state applies.
void MtlDrawTrackShadow(const MeshBuffer* b, MtlRange r, GLuint texture, const float* planes, float intensity)
{
    if (!b || !gGlState)
        return;
    ShadowTexture(b, texture, planes);
    GlExtProcs& gl = gGlProcs;
    // Only S and T are generated, and the identity matrix passes them on unchanged, so the planes
    // alone place the shadow.
    gl.glDisable(GL_TEXTURE_GEN_R);
    gl.glDisable(GL_TEXTURE_GEN_Q);
    gl.glMatrixMode(GL_TEXTURE);
    gl.glLoadIdentity();
    // Back to the modelview: the next caller's matrix loads must not land on
    // the texture matrix.
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glColor3f(intensity, intensity, intensity);
    Draw(b, r);
}

void MtlBeginSortedLayer()
{
    GlSetBlend(0);
    GlSetAlphaTest(0, 0.5f);
    GlSetDepthWriteOff(0);
    gGlProcs.glColor4f(1, 1, 1, 0);
}

void MtlBeginFlatPass(const MeshBuffer* b)
{
    MtlBeginSortedLayer();
    // A null buffer still gets the state reset, just no vertex arrays.
    if (b)
        GlSetupVertexArrays(b, 3);
}

// Sets up no vertex arrays, so it relies on an earlier call such as MtlBeginFlatPass.
void MtlDrawUntextured(const MeshBuffer* b, MtlRange r)
{
    if (!b)
        return;
    SetupFixed(b, 0, 0);
    Draw(b, r);
}

void MtlDrawTextured(const MeshBuffer* b, MtlRange r, GLuint texture)
{
    if (!b)
        return;
    SetupFixed(b, texture, 1);
    Draw(b, r);
}

// The helpers below draw under whatever program their caller made current.
void MtlDrawPositionsOnly(const MeshBuffer* b, MtlRange r)
{
    if (!b)
        return;
    GlSetupVertexArrays(b, 3);
    SetupFixed(b, 0, 0, -1);
    Draw(b, r);
}

void MtlDrawTexturedUv1(const MeshBuffer* b, MtlRange r, GLuint texture)
{
    if (!b)
        return;
    GlSetupVertexArrays(b, 3);
    SetupFixed(b, texture, 1, -1, 1);
    Draw(b, r);
}

void MtlDrawTexturedUv2(const MeshBuffer* b, MtlRange r, GLuint texture)
{
    if (!b)
        return;
    GlSetupVertexArrays(b, 3);
    SetupFixed(b, texture, 1, -1, 2);
    Draw(b, r);
}

void MtlDrawNormalsOnly(const MeshBuffer* b, MtlRange r)
{
    if (!b)
        return;
    GlSetupVertexArrays(b, 2);
    SetupFixed(b, 0, 0);
    Draw(b, r);
}

void MtlDrawColored(const MeshBuffer* b, MtlRange r)
{
    if (!b)
        return;
    GlSetupVertexArrays(b, 1);
    SetupFixed(b, 0, 0);
    Draw(b, r);
}

void MtlDrawColoredTextured(const MeshBuffer* b, MtlRange r, GLuint texture)
{
    if (!b)
        return;
    GlSetupVertexArrays(b, 1);
    SetupFixed(b, texture, 1);
    Draw(b, r);
}

void MtlBeginVegetation(const MeshBuffer* b, GLuint texture)
{
    if (!b || !gGlState)
        return;
    GlSetupVertexArrays(b, 0);
    SetupFixed(b, texture, 1);
    // White keeps the colour of an earlier draw from tinting the texture.
    gGlProcs.glColor4f(1, 1, 1, 1);
}

// Submits under whatever state is current, so several ranges can follow one Begin call.
void MtlDrawRange(const MeshBuffer* b, MtlRange r)
{
    if (b)
        Draw(b, r);
}
