// The screen's shader programs: the glow chain's blur pair and bright pass
// and the rain drops' mask and refraction, whole sources drawn with
// fixed-function vertices; and the drop passes' program switches.
#include "engine/render/shd_catalogue.h"

#include "engine/render/gl_state.h"

// Holds complete GLSL sources for the glow and rain drop programs and switches GL state around the
// two drop passes. The table rows have no uniform list, so no locations are stored and the drop
// calls look uniforms up by name each time. ShdAcquireDropProgram must have succeeded first; then
// ShdBeginDropMask, ShdBeginDropRefraction and ShdEndDrops run in that order around the draws.
// They share gGlState, the record of GL's state, which has to be updated by hand wherever GL is
// called directly.
const char kDropRefractionVertex[] = "#version 110\n"
                                     "void main()\n"
                                     "{\n"
                                     "    gl_Position = ftransform();\n"
                                     "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                     "    gl_FrontColor = gl_Color;\n"
                                     "}\n";

namespace {

// The nine weights sum to 1 (twice 0.393 plus 0.214), so the blur spreads light without
// brightening or darkening the image; any change must keep that sum. For steps of one texel,
// texel_size is one over the texture's width: at 1/256 the samples reach 4/256 to either side.
const char kBlurH[] = "uniform sampler2D tex;\n"
                      "uniform float texel_size;\n"
                      "void main()\n"
                      "{\n"
                      "    vec2 t = gl_TexCoord[0].st;\n"
                      "    vec2 o = vec2(texel_size, 0.0);\n"
                      "    gl_FragColor = texture2D(tex, t - 4.0 * o) * 0.023 + texture2D(tex, t - 3.0 * o) * 0.061 +\n"
                      "                   texture2D(tex, t - 2.0 * o) * 0.123 + texture2D(tex, t - o) * 0.186 +\n"
                      "                   texture2D(tex, t) * 0.214 + texture2D(tex, t + o) * 0.186 +\n"
                      "                   texture2D(tex, t + 2.0 * o) * 0.123 + texture2D(tex, t + 3.0 * o) * 0.061 +\n"
                      "                   texture2D(tex, t + 4.0 * o) * 0.023;\n"
                      "}\n";

// Uses the same weights as the horizontal pass, so that both together give an even blur with 18
// lookups instead of 81. Here texel_size steps along the height, so a texture that is not square
// needs a different value from kBlurH.
const char kBlurV[] = "uniform sampler2D tex;\n"
                      "uniform float texel_size;\n"
                      "void main()\n"
                      "{\n"
                      "    vec2 t = gl_TexCoord[0].st;\n"
                      "    vec2 o = vec2(0.0, texel_size);\n"
                      "    gl_FragColor = texture2D(tex, t - 4.0 * o) * 0.023 + texture2D(tex, t - 3.0 * o) * 0.061 +\n"
                      "                   texture2D(tex, t - 2.0 * o) * 0.123 + texture2D(tex, t - o) * 0.186 +\n"
                      "                   texture2D(tex, t) * 0.214 + texture2D(tex, t + o) * 0.186 +\n"
                      "                   texture2D(tex, t + 2.0 * o) * 0.123 + texture2D(tex, t + 3.0 * o) * 0.061 +\n"
                      "                   texture2D(tex, t + 4.0 * o) * 0.023;\n"
                      "}\n";

// The threshold is a plain global, set in main: luminance exactly at it
// gives sign(0) = 0, so only brighter texels pass.
const char kBrightPass[] = "uniform sampler2D baseImage;\n"
                           "float threshold;\n"
                           "void main()\n"
                           "{\n"
                           "    threshold = 1.0;\n"
                           "    vec4 c = texture2D(baseImage, gl_TexCoord[0].st);\n"
                           "    float Y = dot(vec3(0.2125, 0.7154, 0.0721), c.rgb);\n"
                           "    gl_FragColor = vec4(c.rgb * sign(max(Y - threshold, 0.0)), 1.0);\n"
                           "}\n";

const char kDropMask[] = "#version 110\n"
                         "uniform sampler2D drop;\n"
                         "uniform float threshold;\n"
                         "void main()\n"
                         "{\n"
                         "    vec4 c = texture2D(drop, gl_TexCoord[0].st);\n"
                         "    c.rgb *= gl_Color.a;\n"
                         "    gl_FragColor = c;\n"
                         "}\n";

// Neighbour heights below the threshold count as flat glass; the surface
// normal bends the background lookup, and only drop texels are kept.
const char kDropRefraction[] =
    "#version 130\n"
    "uniform sampler2D drop;\n"
    "uniform sampler2D background;\n"
    "uniform float threshold;\n"
    "uniform float RefFactorMin;\n"
    "uniform float RefFactor;\n"
    "uniform float FresExp;\n"
    "float Above(float s) { return s < threshold ? 0.0 : s; }\n"
    "void main()\n"
    "{\n"
    "    vec2 t = gl_TexCoord[0].st;\n"
    "    float h = texture(drop, t).r;\n"
    "    float sL = Above(textureOffset(drop, t, ivec2(-1, 0)).r);\n"
    "    float sR = Above(textureOffset(drop, t, ivec2(1, 0)).r);\n"
    "    float sD = Above(textureOffset(drop, t, ivec2(0, -1)).r);\n"
    "    float sU = Above(textureOffset(drop, t, ivec2(0, 1)).r);\n"
    "    vec3 va = normalize(vec3(2.0, 0.0, sR - sL));\n"
    "    vec3 vb = normalize(vec3(0.0, 2.0, sU - sD));\n"
    "    vec3 N = cross(va, vb);\n"
    "    vec4 c = texture(background, t - 0.5 * N.xy);\n"
    "    float fres = RefFactorMin + (RefFactor - RefFactorMin) * pow(1.0 - abs(N.z), FresExp);\n"
    "    c.a = fres * (h >= threshold ? 1.0 : 0.0);\n"
    "    gl_FragColor = c;\n"
    "}\n";

// clang-format off
const ShdProgramDef kPrograms[] = {
    {"PrgBlurH", &PrgBlurH, SHD_FAMILY_BLUR, VS_NONE, nullptr, nullptr, kBlurH},
    {"PrgBlurV", &PrgBlurV, SHD_FAMILY_BLUR, VS_NONE, nullptr, nullptr, kBlurV},
    {"PrgBrightPass", &PrgBrightPass, SHD_FAMILY_BRIGHT, VS_NONE, nullptr, nullptr, kBrightPass},
    {"PrgDropMask", &PrgDropMask, SHD_FAMILY_DROP, VS_NONE, nullptr, nullptr, kDropMask},
    {"PrgDropRefraction", &PrgDropRefraction, SHD_FAMILY_DROP, VS_DROP, nullptr, nullptr, kDropRefraction},
};
// clang-format on

} // namespace

// The last column holds a full source here, not just a body, and the null columns mean that
// ShdLocation answers -1 for these programs.
std::span<const ShdProgramDef> ShdScreenCatalogue()
{
    return kPrograms;
}

int ShdBeginDropMask()
{
    if (!gGlCaps.glsl || !gGlState)
        return 1;
    // The program has to be current before the next call, because glUniform1iARB writes to
    // whichever program is in use.
    GlUseProgram(static_cast<int>(PrgDropMask.gl.program));
    // The drop texture is read from unit 0, where the caller has to bind it.
    gGlProcs.glUniform1iARB(gGlProcs.glGetUniformLocationARB(PrgDropMask.gl.program, "drop"), 0);
    return 0;
}

// Leaves unit 0 active, with the background on unit 1. The factors set how opaque a drop gets as
// its surface tilts: with a minimum of 0.2, a factor of 1.0, an exponent of 2 and N.z = 0.5, alpha
// is 0.2 + 0.8 * 0.25 = 0.4. Texels below the threshold get alpha 0.
int ShdBeginDropRefraction(GLuint background, float threshold, float refFactorMin, float refFactor, float fresExp)
{
    if (!gGlCaps.glsl || !gGlState)
        return 1;
    GlExtProcs& gl = gGlProcs;
    // Enabling and binding act on the active unit, so unit 1 is selected first.
    GlSelectUnit(1);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, background);
    // The two GL calls above bypass the record, so it is brought into line here for later code
    // that relies on it.
    gGlState->units[1].texture2d = 1;
    gGlState->units[1].bound2d = background;
    GlSelectUnit(0);
    const GLuint p = PrgDropRefraction.gl.program;
    GlUseProgram(static_cast<int>(p));
    gl.glUniform1iARB(gl.glGetUniformLocationARB(p, "drop"), 0);
    gl.glUniform1iARB(gl.glGetUniformLocationARB(p, "background"), 1);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(p, "threshold"), threshold);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(p, "RefFactorMin"), refFactorMin);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(p, "RefFactor"), refFactor);
    gl.glUniform1fARB(gl.glGetUniformLocationARB(p, "FresExp"), fresExp);
    return 0;
}

int ShdEndDrops()
{
    if (!gGlCaps.glsl || !gGlState)
        return 1;
    GlUseProgram(0);
    GlSelectUnit(1);
    gGlProcs.glDisable(GL_TEXTURE_2D);
    // Only the enable flag is cleared: the background is still bound on unit 1, so bound2d remains
    // true to GL.
    gGlState->units[1].texture2d = 0;
    GlSelectUnit(0);
    return 0;
}
