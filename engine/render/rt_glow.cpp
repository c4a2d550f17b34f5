// The glow chain, the separable blur and the full-target quads. Every pass
// sets the full-screen state itself and writes what it changes into the
// state record, so that the setters stay truthful afterwards.
#include "engine/render/rt_glow.h"

#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_target.h"
#include "engine/render/shd_programs.h"

namespace {

// The corners span -1..1, so the quad fills the viewport only while projection and modelview are
// identity. Texture coordinate (0, 0) lies at the lower left, so the picture is not flipped.
void Quad(int textured)
{
    GlExtProcs& gl = gGlProcs;
    static const float kVertices[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    static const float kCoords[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    gl.glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        if (textured)
            gl.glTexCoord2f(kCoords[i][0], kCoords[i][1]);
        gl.glVertex3f(kVertices[i][0], kVertices[i][1], 0.5f);
    }
    gl.glEnd();
}

// The quads sample with linear filters, but a texture drawn through them
// keeps its own filters for everything else: a mipmapped layer texture baked
// into the terrain's far texture must still be read through its mipmaps.
struct Filters {
    // These defaults equal what LinearFilters sets, so a value the query leaves unwritten makes
    // RestoreFilters do nothing.
    GLint min = GL_LINEAR, mag = GL_LINEAR;
};

// Acts on the 2D texture bound to the active unit and returns its earlier filters. The same
// texture must be bound on the active unit when RestoreFilters gets them back.
Filters LinearFilters()
{
    GlExtProcs& gl = gGlProcs;
    Filters was;
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &was.min);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &was.mag);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return was;
}

void RestoreFilters(const Filters& was)
{
    GlExtProcs& gl = gGlProcs;
    // The texture is at GL_LINEAR now, so only a different earlier filter needs writing, such as
    // GL_LINEAR_MIPMAP_LINEAR.
    if (was.min != GL_LINEAR)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, was.min);
    if (was.mag != GL_LINEAR)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, was.mag);
}

// Replaces the matrices without saving them, so whoever draws in 3D afterwards must load its own
// again. Modelview is left as the current matrix mode.
void IdentityMatrices()
{
    GlExtProcs& gl = gGlProcs;
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
}

// Must run after the target is pushed, because the viewport comes from the current target; with
// none, the viewport stays as it is. White keeps fixed-function texturing from tinting the
// picture. Blending ends up off, so a pass that blends has to turn it on afterwards.
void FullScreenState()
{
    const RenderTarget* t = RtCurrent();
    if (t)
        gGlProcs.glViewport(0, 0, t->width, t->height);
    IdentityMatrices();
    GlSetDepthWriteOff(1);
    GlSetDepthTestOff(1);
    GlSetLighting(0);
    gGlProcs.glColor3f(1, 1, 1);
    GlSetBlend(0);
}

// Pushes a target alone with no cube face selected.
void PushAlone(RenderTarget* target)
{
    RtPushTarget(target);
    RtSelectFace(-1);
}

// Uniform calls write to the program in use, so it is selected before its sampler is set to unit
// 0, where RtDrawTexturedQuad binds the texture. A program name of 0 selects fixed function and
// sets nothing.
void UseWithTexture(const ShdProgram& program, const char* sampler)
{
    GlUseProgram(static_cast<int>(program.gl.program));
    if (program.gl.program)
        gGlProcs.glUniform1iARB(gGlProcs.glGetUniformLocationARB(program.gl.program, sampler), 0);
}

// Needs the program already in use, so it follows UseWithTexture. A 256-texel side gives a step of
// 1/256 in texture coordinates; the size test avoids a division by zero.
void SetTexelSize(const ShdProgram& program, int size)
{
    if (program.gl.program && size > 0)
        gGlProcs.glUniform1fARB(gGlProcs.glGetUniformLocationARB(program.gl.program, "texel_size"),
                                1.0f / static_cast<float>(size));
}

// Gives the four targets an index so that creation and deletion can loop over them. i must be
// 0..3; it is not checked.
RenderTarget* GlowTargets(TargetSet* set, int i)
{
    RenderTarget* t[4] = {&set->glowFull, &set->glowHalf, &set->glowQuarterA, &set->glowQuarterB};
    return t[i];
}

} // namespace

int RtCreateGlowChain(TargetSet* set)
{
    if (!set)
        return 1;
    set->glowPresent = 0;
    if (!RtGlowUsable())
        return 1;
    const int w = set->main.width, h = set->main.height;
    int failed = 0;
    // A 1024 x 768 main target gives 1024 x 768, 512 x 384 and twice 256 x 192. Only the full-size
    // target takes the set's sample count, as the scene itself is drawn there. Failures are
    // gathered, and one is enough to delete all four.
    failed |= RtCreateTarget(&set->glowFull, 0, w, h, 0, set->samples, 1, 1, 0);
    failed |= RtCreateTarget(&set->glowHalf, 0, w / 2, h / 2, 0, 0, 1, 0, 0);
    failed |= RtCreateTarget(&set->glowQuarterA, 0, w / 4, h / 4, 0, 0, 1, 0, 0);
    failed |= RtCreateTarget(&set->glowQuarterB, 0, w / 4, h / 4, 0, 0, 1, 0, 0);
    // A chain with a missing target would draw texture 0 over the frame.
    if (failed) {
        for (int i = 0; i < 4; i++)
            RtDeleteTarget(GlowTargets(set, i));
        return 1;
    }
    for (int i = 0; i < 4; i++)
        GlowTargets(set, i)->aspect = set->main.aspect;
    // Acquired only once the targets exist, so that the release in RtDeleteGlowChain, guarded by
    // glowPresent, matches it one for one.
    ShdAcquireBrightPass();
    set->glowPresent = 1;
    return 0;
}

int RtDeleteGlowChain(TargetSet* set)
{
    if (!set || !set->glowPresent)
        return 1;
    for (int i = 0; i < 4; i++)
        RtDeleteTarget(GlowTargets(set, i));
    ShdReleaseBrightPass();
    set->glowPresent = 0;
    return 0;
}

// The set is found through the owner of the top stack entry, so the set's target must be current.
// The tests come before the push, so a null return leaves the stack as it was. On success glowFull
// stays pushed until RtApplyGlow pops it.
TargetSet* RtBeginGlow(float red, float green, float blue)
{
    const RtStackEntry* top = RtCurrentEntry();
    TargetSet* set = top ? top->owner : nullptr;
    if (!RtGlowUsable() || !set || !set->glowPresent)
        return nullptr;
    PushAlone(&set->glowFull);
    GlExtProcs& gl = gGlProcs;
    // With clamping on, colours would be cut to 1 and the bright pass would find nothing brighter
    // than white.
    gl.glClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
    gl.glClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
    gl.glClampColorARB(GL_CLAMP_READ_COLOR_ARB, GL_FALSE);
    GlSetClearColor(red, green, blue);
    GlClearColorDepth();
    return set;
}

// Expects glowFull on top of the stack, as RtBeginGlow left it. Before a target's texture is
// sampled the target is resolved and popped, so that multisampled drawing has reached the texture
// and no pass reads the texture it writes.
int RtApplyGlow(TargetSet* set)
{
    if (!RtGlowUsable() || !set || !set->glowPresent)
        return 1;
    // Down-sample by 2 with fixed function.
    RtResolveAndPop();
    PushAlone(&set->glowHalf);
    FullScreenState();
    // At half size, with even dimensions, a pixel centre falls on the corner shared by four
    // texels, so linear filtering averages a 2 x 2 block.
    RtDrawTexturedQuad(static_cast<int>(set->glowFull.texture));
    // Keep what is brighter than white.
    RtResolveAndPop();
    PushAlone(&set->glowQuarterA);
    UseWithTexture(PrgBrightPass, "baseImage");
    FullScreenState();
    RtDrawTexturedQuad(static_cast<int>(set->glowHalf.texture));
    GlUseProgram(0);
    // Blur across, then down.
    RtResolveAndPop();
    PushAlone(&set->glowQuarterB);
    UseWithTexture(PrgBlurH, "tex");
    // The across pass steps along x and so takes the width; the down pass below takes the height.
    SetTexelSize(PrgBlurH, set->glowQuarterB.width);
    FullScreenState();
    RtDrawTexturedQuad(static_cast<int>(set->glowQuarterA.texture));
    GlUseProgram(0);
    RtResolveAndPop();
    // glowQuarterA can be reused because its picture already lives, blurred across, in
    // glowQuarterB. The unblended quad overwrites all of it.
    PushAlone(&set->glowQuarterA);
    UseWithTexture(PrgBlurV, "tex");
    SetTexelSize(PrgBlurV, set->glowQuarterA.height);
    FullScreenState();
    RtDrawTexturedQuad(static_cast<int>(set->glowQuarterB.texture));
    GlUseProgram(0);
    // Add the blurred bright parts to the scene at four times their size.
    RtResolveAndPop();
    // glowFull is not cleared, so the scene is still there to be added to.
    PushAlone(&set->glowFull);
    FullScreenState();
    // Comes after FullScreenState, which turns blending off. With both factors one, a scene value
    // of 0.8 and a glow of 0.3 give 1.1.
    GlSetBlend(1);
    gGlProcs.glBlendFunc(GL_ONE, GL_ONE);
    RtDrawTexturedQuad(static_cast<int>(set->glowQuarterA.texture));
    GlSetBlend(0);
    // The set's own target gets a plain copy of the glowing scene.
    RtResolveAndPop();
    // Nothing is pushed here: the last pop made the target current again that was current before
    // RtBeginGlow.
    FullScreenState();
    RtDrawTexturedQuad(static_cast<int>(set->glowFull.texture));
    return 0;
}

// The source is read only in the first pass, so it may be the destination's own texture, but not
// the temporary's. The two targets must differ. The stack ends as it began.
int RtBlurTarget(GLuint texture, RenderTarget* temporary, RenderTarget* destination)
{
    if (!gGlCaps.glsl || !temporary || !destination)
        return 1;
    PushAlone(temporary);
    UseWithTexture(PrgBlurH, "tex");
    SetTexelSize(PrgBlurH, temporary->width);
    FullScreenState();
    RtDrawTexturedQuad(static_cast<int>(texture));
    GlUseProgram(0);
    RtResolveAndPop();
    PushAlone(destination);
    UseWithTexture(PrgBlurV, "tex");
    SetTexelSize(PrgBlurV, destination->height);
    FullScreenState();
    RtDrawTexturedQuad(static_cast<int>(temporary->texture));
    GlUseProgram(0);
    RtResolveAndPop();
    return 0;
}

int RtDrawTexturedQuad(int texture)
{
    GlExtProcs& gl = gGlProcs;
    GlDisableTexUnits(1);
    // The filters below act on the active unit: unit 0.
    GlSelectUnit(0);
    // The sign test comes first, since a negative number cast to GLuint would look like a huge
    // texture name. The bind is skipped when the state record already shows this texture on unit
    // 0.
    if (texture >= 0 && static_cast<GLuint>(texture) != gGlState->units[0].bound2d) {
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        gGlState->units[0].bound2d = static_cast<GLuint>(texture);
    }
    const Filters was = LinearFilters();
    Quad(1);
    RestoreFilters(was);
    return 0;
}

// Sets no matrices, viewport or colour, so the caller must have prepared them.
int RtDrawQuad()
{
    GlDisableTexUnits(0);
    Quad(0);
    return 0;
}

int RtDrawTexturedQuadMatrix(int texture, GLuint mask, float s, float t)
{
    GlExtProcs& gl = gGlProcs;
    GlDisableTexUnits(1);
    GlSelectUnit(0);
    if (texture >= 0 && static_cast<GLuint>(texture) != gGlState->units[0].bound2d) {
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        gGlState->units[0].bound2d = static_cast<GLuint>(texture);
    }
    const Filters was = LinearFilters();
    // A diagonal matrix that scales the coordinates: s = 0.5 maps 0..1 to 0..0.5, the left half of
    // the texture. Texture matrices belong to a unit, so this one affects unit 0 and the mask
    // keeps its plain coordinates.
    const float scale[16] = {s, 0, 0, 0, 0, t, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl.glMatrixMode(GL_TEXTURE);
    gl.glLoadMatrixf(scale);
    // Without multitexture the mask is dropped and the quad is drawn with the texture's own alpha.
    const int masked = mask != 0 && gGlCaps.multitexture;
    if (masked) {
        // Colour from unit 0, alpha from the mask.
        GlSelectUnit(1);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, mask);
        gGlState->units[1].texture2d = 1;
        gGlState->units[1].bound2d = mask;
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_REPLACE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
        // The alpha source is not set because GL's default for it is this unit's texture, here the
        // mask.
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
        // Quad sends one set of coordinates, while the mask needs its own on unit 1, so the
        // corners are drawn here.
        static const float kVertices[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
        static const float kCoords[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        gl.glBegin(GL_QUADS);
        for (int i = 0; i < 4; i++) {
            gl.glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, kCoords[i]);
            gl.glMultiTexCoord2fvARB(GL_TEXTURE1_ARB, kCoords[i]);
            gl.glVertex3f(kVertices[i][0], kVertices[i][1], 0.5f);
        }
        gl.glEnd();
        // Unit 1 is still active, so these calls undo the mask's setup there and return the
        // combiner to GL's defaults, and the state record is updated to match.
        gl.glDisable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gGlState->units[1].texture2d = 0;
        gGlState->units[1].bound2d = 0;
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
        GlSelectUnit(0);
    } else {
        Quad(1);
    }
    // Needs unit 0 active, as both branches leave it: the filters go back to the base texture, and
    // the identity load below clears the scale from unit 0's texture matrix.
    RestoreFilters(was);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    return 0;
}
