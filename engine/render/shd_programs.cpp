// The shader catalogue. Each entry names its vertex stage kind, the texture
// coordinates that stage hands on, the samplers and uniforms it declares and
// the fragment colour; the sources are put together from those parts and a
// shared prelude of the lighting, shadow, wet and fog terms, so that every
// program computes those terms the same way.
#include "engine/render/shd_programs.h"

#include "engine/render/gl_log.h"
#include "engine/render/gl_state.h"

#include <cstring>
#include <string>

ShdProgram PrgShadow, PrgExtraMul, PrgExtraMix, PrgShadowExtraMul, PrgShadowExtraMix, PrgPlanar, PrgPlanarShadow,
    PrgTrailShadow, PrgLayerShadow, PrgTrack, PrgTrackShadow, PrgTrackLayer1, PrgTrackLayer2, PrgTrackShadowLayer1,
    PrgTrackShadowLayer2, PrgTrackBase, PrgTrackBaseLayer2, PrgTrackBaseShadow, PrgTrackBaseShadowLayer2;
ShdProgram PrgEnvReflectSpec, PrgEnvReflectSpecAlt, PrgEnvSpec, PrgEnvSpecAlt, PrgEnvSpecShadow, PrgEnvSpecOnly,
    PrgEnvReflectOnly;
ShdProgram PrgBump, PrgBumpShadow, PrgBumpExtraMul, PrgBumpExtraMix, PrgBumpShadowExtraMul, PrgBumpShadowExtraMix,
    PrgBumpShadowMask, PrgBumpShadowExtraMaskMul, PrgBumpShadowExtraMaskMix, PrgBumpReflect, PrgBumpReflectAdd,
    PrgTrackBumpShadow, PrgTrackBumpShadowLayer1, PrgTrackBumpShadowLayer2, PrgTrackBumpReflShadow,
    PrgTrackBumpReflShadowLayer1, PrgTrackBumpReflShadowLayer2, PrgPlanarBumpShadow, PrgPlanarBumpShadowExtraMul,
    PrgPlanarBumpShadowExtraMix, PrgPlanarBumpShadowMask, PrgPlanarBumpShadowExtraMaskMul,
    PrgPlanarBumpShadowExtraMaskMix;
ShdProgram PrgShadowMask, PrgPlanarShadowMask;
ShdProgram PrgBlurH, PrgBlurV, PrgBrightPass, PrgDropMask, PrgDropRefraction;

namespace {

// Vertex stage kinds. Every one but VS_NONE and VS_DROP writes the clip-space
// z as the fog coordinate.
enum VertexStage {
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

struct ProgramDef {
    const char* name;
    ShdProgram* program;
    int family;
    int stage;
    const char* coords;   // vertex statements setting gl_TexCoord[k]
    const char* uniforms; // catalogue names, space separated; null keeps none
    const char* fragment; // fragment main body, or the whole source for VS_NONE / VS_DROP
};

#define UV0 "gl_TexCoord[0] = gl_MultiTexCoord0;"
#define UV(k, m) "gl_TexCoord[" #k "] = gl_MultiTexCoord" #m ";"
#define PROJ(k) "gl_TexCoord[" #k "] = TexCoordProj * gl_Vertex;"

// Shared fragment terms. A = L0.ambient x M.ambient, D = L0.diffuse x
// M.diffuse x d; the shadow map holds intensity, so S is its complement.
const char kFragmentPrelude[] =
    "vec4 FogMix(vec4 towards, vec4 c)\n"
    "{ return mix(towards, c, exp2(-gl_Fog.density * gl_FogFragCoord * 1.442695)); }\n"
    "vec4 Fog(vec4 c) { return FogMix(gl_Fog.color, c); }\n"
    "vec4 Amb() { return gl_LightSource[0].ambient * gl_FrontMaterial.ambient; }\n"
    "vec4 Dif(float d) { return gl_LightSource[0].diffuse * gl_FrontMaterial.diffuse * d; }\n"
    "vec4 Shade(sampler2D s, vec4 p) { return vec4(vec3(1.0) - texture2D(s, p.st / p.z).rgb, 1.0); }\n"
    "vec4 Proj(sampler2D s, vec4 p) { return texture2D(s, p.st / p.z); }\n"
    "vec4 WetBlend(vec4 c, vec4 r, float w, float k, float wf)\n"
    "{\n"
    "    c *= 1.0 - wf * min(w, 0.5) / 0.5;\n"
    "    return mix(c, r, k * max(w - 0.5, 0.0) / 0.5);\n"
    "}\n"
    "float Fresnel(float ne, float fmin, float fmax, float e) { return fmin + (fmax - fmin) * pow(1.0 - abs(ne), e); "
    "}\n"
    "vec4 Spec(vec3 L, vec3 N, vec3 E, float mask)\n"
    "{\n"
    "    return gl_LightSource[0].specular * gl_FrontMaterial.specular *\n"
    "           pow(max(dot(reflect(L, N), E), 0.0), gl_FrontMaterial.shininess) * mask;\n"
    "}\n";

// Per-fragment terms of the environment set.
#define ENV_TERMS                                                                                                      \
    "vec3 L = normalize(LightPosition); vec3 N = normalize(Normal); vec3 E = normalize(EyeDir);"                       \
    "float d = max(dot(L, N), 0.0);"
#define ENV_SPEC "vec4 Sp = Spec(L, N, E, texture2D(specMap, t0).a);"
#define ENV_REFLECT                                                                                                    \
    "vec4 R = textureCube(cubeMap, CameraRot * reflect(E, N));"                                                        \
    "float fres = Fresnel(dot(E, N), RefFactorMin, RefFactor, FresExp);"
// Bump terms: the normal from the bump map at the repeated coordinate, its
// alpha the specular mask.
#define BUMP(rep)                                                                                                      \
    "vec4 bump = texture2D(bumpMap, t0 * " rep ");"                                                                    \
    "vec3 N = normalize((bump.rgb - 0.5) * 2.0); vec3 L = normalize(LightDir); vec3 E = normalize(EyeDir);"            \
    "float d = max(dot(L, N), 0.0); vec4 Sp = Spec(L, N, E, bump.a);"
#define FRES "float fres = Fresnel(dot(E, N), RefFactorMin, RefFactor, FresExp);"
#define CUBE                                                                                                           \
    "vec3 r = reflect(E, N);"                                                                                          \
    "vec4 R = textureCube(cubeMap, vec3(dot(r, normalize(TangentToCubeSpace0)), dot(r, "                               \
    "normalize(TangentToCubeSpace1)),"                                                                                 \
    " dot(r, normalize(TangentToCubeSpace2))));" FRES
#define PLANAR_R "vec4 R = texture2D(reflectionMap, P.st / P.z + 0.1 * N.xy);"
#define SH "vec4 S = Shade(shadowMap, P);"
#define LIT_S "clamp(Amb() + S * Dif(d), 0.0, 1.0)"
#define LIT "clamp(Amb() + Dif(d), 0.0, 1.0)"
#define T(k) "vec2 t" #k " = gl_TexCoord[" #k "].st;"
#define P(k) "vec4 P = gl_TexCoord[" #k "];"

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

const char kDropRefractionVertex[] = "#version 110\n"
                                     "void main()\n"
                                     "{\n"
                                     "    gl_Position = ftransform();\n"
                                     "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                     "    gl_FrontColor = gl_Color;\n"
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
const ProgramDef kPrograms[] = {
    // Base set.
    {"PrgShadow", &PrgShadow, SHD_FAMILY_BASE, VS_VL, UV0 PROJ(1), "tex shadowMap LightPosition TexCoordProj",
     T(0) P(1) "gl_FragColor = Fog(texture2D(tex, t0) * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},
    {"PrgExtraMul", &PrgExtraMul, SHD_FAMILY_BASE, VS_VPC, UV0 UV(1, 1), "tex tex2",
     T(0) T(1) "gl_FragColor = Fog(texture2D(tex, t0) * texture2D(tex2, t1) * gl_Color);"},
    {"PrgExtraMix", &PrgExtraMix, SHD_FAMILY_BASE, VS_VPC, UV0 UV(1, 1), "tex tex2",
     T(0) T(1) "vec4 b = texture2D(tex, t0); vec4 e = texture2D(tex2, t1);"
     "vec4 c = mix(b, e, e.a) * gl_Color; c.a = b.a; gl_FragColor = Fog(c);"},
    {"PrgShadowExtraMul", &PrgShadowExtraMul, SHD_FAMILY_BASE, VS_VL, UV0 UV(1, 1) PROJ(2),
     "tex tex2 shadowMap LightPosition TexCoordProj",
     T(0) T(1) P(2) "vec4 c = texture2D(tex, t0) * texture2D(tex2, t1);"
     "gl_FragColor = Fog(c * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},
    {"PrgShadowExtraMix", &PrgShadowExtraMix, SHD_FAMILY_BASE, VS_VL, UV0 UV(1, 1) PROJ(2),
     "tex tex2 shadowMap LightPosition TexCoordProj",
     T(0) T(1) P(2) "vec4 e = texture2D(tex2, t1); vec4 c = mix(texture2D(tex, t0), e, e.a);"
     "gl_FragColor = Fog(c * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},
    {"PrgPlanar", &PrgPlanar, SHD_FAMILY_BASE, VS_VPC, UV0 UV(1, 1) PROJ(2),
     "tex reflectionMap glossMap TexCoordProj Wet WetFactor RefFactor",
     T(0) T(1) P(2) "vec4 c = texture2D(tex, t0) * gl_Color;"
     "c = WetBlend(c, Proj(reflectionMap, P), Wet * gl_Color.a, RefFactor * texture2D(glossMap, t1).a, WetFactor);"
     "gl_FragColor = Fog(c);"},
    {"PrgPlanarShadow", &PrgPlanarShadow, SHD_FAMILY_BASE, VS_VC, UV0 UV(1, 2) PROJ(2),
     "tex shadowMap reflectionMap glossMap LightPosition TexCoordProj Wet WetFactor RefFactor",
     T(0) T(1) P(2) "vec4 c = texture2D(tex, t0) * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0);"
     "c = WetBlend(c, Proj(reflectionMap, P), Wet * gl_Color.a, RefFactor * texture2D(glossMap, t1).a, WetFactor);"
     "gl_FragColor = Fog(c);"},
    {"PrgTrailShadow", &PrgTrailShadow, SHD_FAMILY_BASE, VS_VC, UV0 PROJ(1), "tex shadowMap LightPosition TexCoordProj",
     T(0) P(1) "vec4 A = gl_LightSource[0].ambient * gl_Color; vec4 D = gl_LightSource[0].diffuse * gl_Color * d;"
     "gl_FragColor = Fog(texture2D(tex, t0) * clamp(A + Shade(shadowMap, P) * D, 0.0, 1.0));"},
    {"PrgLayerShadow", &PrgLayerShadow, SHD_FAMILY_BASE, VS_VN,
     UV0 "gl_TexCoord[1] = TexCoordProj * vec4(gl_MultiTexCoord1.xyz, 1.0);",
     "tex shadowMap LightPosition TexCoordProj",
     T(0) P(1) "float d = max(dot(normalize(LightPosition), normalize(Normal)), 0.0);"
     "vec4 A = gl_LightSource[0].ambient * gl_Color; vec4 D = gl_LightSource[0].diffuse * gl_Color * d;"
     "gl_FragColor = Fog(texture2D(tex, t0) * clamp(A + Shade(shadowMap, P) * D, 0.0, 1.0));"},
    {"PrgTrack", &PrgTrack, SHD_FAMILY_BASE, VS_VL, UV0, "tex repetitions LightPosition",
     T(0) "gl_FragColor = Fog(texture2D(tex, t0 * repetitions) * clamp(Amb() + Dif(d), 0.0, 1.0));"},
    {"PrgTrackShadow", &PrgTrackShadow, SHD_FAMILY_BASE, VS_VL, UV0 PROJ(1),
     "tex shadowMap repetitions LightPosition TexCoordProj",
     T(0) P(1) "gl_FragColor = Fog(texture2D(tex, t0 * repetitions) *"
     " clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},
    {"PrgTrackLayer1", &PrgTrackLayer1, SHD_FAMILY_BASE, VS_VL, UV0, "tex mask repetitions LightPosition",
     T(0) "vec4 c = texture2D(tex, t0 * repetitions) * clamp(Amb() + Dif(d), 0.0, 1.0);"
     "c.a = texture2D(mask, t0).a; gl_FragColor = Fog(c);"},
    {"PrgTrackLayer2", &PrgTrackLayer2, SHD_FAMILY_BASE, VS_VL, UV0, "tex mask mask2 repetitions LightPosition",
     T(0) "vec4 c = texture2D(tex, t0 * repetitions) * clamp(Amb() + Dif(d), 0.0, 1.0);"
     "c.a = texture2D(mask, t0).a * texture2D(mask2, t0).a; gl_FragColor = Fog(c);"},
    {"PrgTrackShadowLayer1", &PrgTrackShadowLayer1, SHD_FAMILY_BASE, VS_VL, UV0 PROJ(1),
     "tex mask shadowMap repetitions LightPosition TexCoordProj",
     T(0) P(1) "vec4 c = texture2D(tex, t0 * repetitions) * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0);"
     "c.a = texture2D(mask, t0).a; gl_FragColor = Fog(c);"},
    {"PrgTrackShadowLayer2", &PrgTrackShadowLayer2, SHD_FAMILY_BASE, VS_VL, UV0 PROJ(1),
     "tex mask mask2 shadowMap repetitions LightPosition TexCoordProj",
     T(0) P(1) "vec4 c = texture2D(tex, t0 * repetitions) * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0);"
     "c.a = texture2D(mask, t0).a * texture2D(mask2, t0).a; gl_FragColor = Fog(c);"},
    {"PrgTrackBase", &PrgTrackBase, SHD_FAMILY_BASE, VS_VL, UV0,
     "tex basetex mask repetitions baserepetitions LightPosition",
     T(0) "vec4 c = mix(texture2D(basetex, t0 * baserepetitions), texture2D(tex, t0 * repetitions),"
     " texture2D(mask, t0).a);"
     "gl_FragColor = Fog(c * clamp(Amb() + Dif(d), 0.0, 1.0));"},
    {"PrgTrackBaseLayer2", &PrgTrackBaseLayer2, SHD_FAMILY_BASE, VS_VL, UV0,
     "tex basetex mask mask2 repetitions baserepetitions LightPosition",
     T(0) "vec4 c = mix(texture2D(basetex, t0 * baserepetitions), texture2D(tex, t0 * repetitions),"
     " texture2D(mask, t0).a * texture2D(mask2, t0).a);"
     "gl_FragColor = Fog(c * clamp(Amb() + Dif(d), 0.0, 1.0));"},
    {"PrgTrackBaseShadow", &PrgTrackBaseShadow, SHD_FAMILY_BASE, VS_VL, UV0 PROJ(1),
     "tex basetex mask shadowMap repetitions baserepetitions LightPosition TexCoordProj",
     T(0) P(1) "vec4 c = mix(texture2D(basetex, t0 * baserepetitions), texture2D(tex, t0 * repetitions),"
     " texture2D(mask, t0).a);"
     "gl_FragColor = Fog(c * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},
    {"PrgTrackBaseShadowLayer2", &PrgTrackBaseShadowLayer2, SHD_FAMILY_BASE, VS_VL, UV0 PROJ(1),
     "tex basetex mask mask2 shadowMap repetitions baserepetitions LightPosition TexCoordProj",
     T(0) P(1) "vec4 c = mix(texture2D(basetex, t0 * baserepetitions), texture2D(tex, t0 * repetitions),"
     " texture2D(mask, t0).a * texture2D(mask2, t0).a);"
     "gl_FragColor = Fog(c * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},

    // Environment set: lighting per fragment from the eye-space normal.
    {"PrgEnvReflectSpec", &PrgEnvReflectSpec, SHD_FAMILY_ENV, VS_VE, UV0,
     "tex specMap cubeMap RefMap CameraRot LightPosition RefFactor RefFactorMin FresExp",
     T(0) ENV_TERMS ENV_SPEC ENV_REFLECT "vec4 c = texture2D(tex, t0) * clamp(Amb() + Dif(d), 0.0, 1.0);"
     "c = mix(c, R, fres * texture2D(RefMap, t0).a) + Sp; gl_FragColor = Fog(c);"},
    {"PrgEnvReflectSpecAlt", &PrgEnvReflectSpecAlt, SHD_FAMILY_ENV, VS_VE, UV0,
     "tex specMap cubeMap RefMap CameraRot LightPosition RefFactor RefFactorMin FresExp",
     T(0) ENV_TERMS ENV_SPEC ENV_REFLECT "vec4 c = texture2D(tex, t0) * clamp(Amb() + Dif(d), 0.0, 1.0);"
     "c = mix(c, R, fres * texture2D(RefMap, t0).a) + Sp; gl_FragColor = Fog(c);"},
    {"PrgEnvSpec", &PrgEnvSpec, SHD_FAMILY_ENV, VS_VE, UV0, "tex specMap LightPosition",
     T(0) ENV_TERMS ENV_SPEC "gl_FragColor = Fog(texture2D(tex, t0) * clamp(Amb() + Dif(d), 0.0, 1.0) + Sp);"},
    {"PrgEnvSpecAlt", &PrgEnvSpecAlt, SHD_FAMILY_ENV, VS_VE, UV0, "tex specMap LightPosition",
     T(0) ENV_TERMS ENV_SPEC "gl_FragColor = Fog(texture2D(tex, t0) * clamp(Amb() + Dif(d), 0.0, 1.0) + Sp);"},
    {"PrgEnvSpecShadow", &PrgEnvSpecShadow, SHD_FAMILY_ENV, VS_VE, UV0 PROJ(1),
     "tex specMap shadowMap LightPosition TexCoordProj",
     T(0) P(1) ENV_TERMS ENV_SPEC "vec4 S = Shade(shadowMap, P);"
     "gl_FragColor = Fog(texture2D(tex, t0) * clamp(Amb() + S * Dif(d), 0.0, 1.0) + S * Sp);"},
    // An additive second pass: fading towards nothing keeps fog from adding light.
    {"PrgEnvSpecOnly", &PrgEnvSpecOnly, SHD_FAMILY_ENV, VS_VE, UV0, "specMap LightPosition",
     T(0) ENV_TERMS ENV_SPEC "gl_FragColor = FogMix(vec4(0.0), Sp);"},
    {"PrgEnvReflectOnly", &PrgEnvReflectOnly, SHD_FAMILY_ENV, VS_VE, UV0,
     "cubeMap RefMap CameraRot RefFactor RefFactorMin FresExp",
     T(0) "vec3 N = normalize(Normal); vec3 E = normalize(EyeDir);" ENV_REFLECT
     "vec4 c = R; c.a = fres * texture2D(RefMap, t0).a; gl_FragColor = Fog(c);"},

    // Bump family: every vertex stage takes the Tangent attribute.
    {"PrgBump", &PrgBump, SHD_FAMILY_BUMP, VS_VT, UV0, "tex bumpMap LightPosition repetitions:float",
     T(0) BUMP("repetitions") "vec4 b = texture2D(tex, t0); vec4 c = Fog(b * " LIT " + Sp);"
     "c.a = b.a * gl_FrontMaterial.diffuse.a; gl_FragColor = c;"},
    {"PrgBumpShadow", &PrgBumpShadow, SHD_FAMILY_BUMP, VS_VT, UV0 PROJ(1),
     "tex bumpMap shadowMap LightPosition repetitions:float TexCoordProj",
     T(0) P(1) BUMP("repetitions") SH "gl_FragColor = Fog(texture2D(tex, t0) * " LIT_S " + S * Sp);"},
    {"PrgBumpExtraMul", &PrgBumpExtraMul, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1),
     "tex tex2 bumpMap LightPosition repetitions:float",
     T(0) T(1) BUMP("repetitions") "gl_FragColor = Fog(texture2D(tex, t0) * texture2D(tex2, t1) * " LIT " + Sp);"},
    {"PrgBumpExtraMix", &PrgBumpExtraMix, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1),
     "tex tex2 bumpMap LightPosition repetitions:float",
     T(0) T(1) BUMP("repetitions") "vec4 e = texture2D(tex2, t1);"
     "gl_FragColor = Fog(mix(texture2D(tex, t0), e, e.a) * " LIT " + Sp);"},
    {"PrgBumpShadowExtraMul", &PrgBumpShadowExtraMul, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1) PROJ(2),
     "tex tex2 bumpMap shadowMap LightPosition repetitions:float TexCoordProj",
     T(0) T(1) P(2) BUMP("repetitions") SH
     "gl_FragColor = Fog(texture2D(tex, t0) * texture2D(tex2, t1) * " LIT_S " + S * Sp);"},
    {"PrgBumpShadowExtraMix", &PrgBumpShadowExtraMix, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1) PROJ(2),
     "tex tex2 bumpMap shadowMap LightPosition repetitions:float TexCoordProj",
     T(0) T(1) P(2) BUMP("repetitions") SH "vec4 e = texture2D(tex2, t1);"
     "gl_FragColor = Fog(mix(texture2D(tex, t0), e, e.a) * " LIT_S " + S * Sp);"},
    {"PrgBumpShadowMask", &PrgBumpShadowMask, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1) PROJ(2),
     "tex alphaMul bumpMap shadowMap LightPosition repetitions:float TexCoordProj",
     T(0) T(1) P(2) BUMP("repetitions") SH
     "gl_FragColor = Fog(texture2D(tex, t0) * (1.0 - 0.2 * texture2D(alphaMul, t1).a) * " LIT_S " + S * Sp);"},
    {"PrgBumpShadowExtraMaskMul", &PrgBumpShadowExtraMaskMul, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1) PROJ(2) UV(3, 2),
     "tex tex2 alphaMul bumpMap shadowMap LightPosition repetitions:float TexCoordProj",
     T(0) T(1) P(2) T(3) BUMP("repetitions") SH
     "gl_FragColor = Fog(texture2D(tex, t0) * texture2D(tex2, t1) * (1.0 - 0.2 * texture2D(alphaMul, t3).a) * " LIT_S
     " + S * Sp);"},
    {"PrgBumpShadowExtraMaskMix", &PrgBumpShadowExtraMaskMix, SHD_FAMILY_BUMP, VS_VT, UV0 UV(1, 1) PROJ(2) UV(3, 2),
     "tex tex2 alphaMul bumpMap shadowMap LightPosition repetitions:float TexCoordProj",
     T(0) T(1) P(2) T(3) BUMP("repetitions") SH "vec4 e = texture2D(tex2, t1);"
     "gl_FragColor = Fog(mix(texture2D(tex, t0), e, e.a) * (1.0 - 0.2 * texture2D(alphaMul, t3).a) * " LIT_S
     " + S * Sp);"},
    {"PrgBumpReflect", &PrgBumpReflect, SHD_FAMILY_BUMP, VS_VTC, UV0,
     "tex bumpMap cubeMap RefMap LightPosition repetitions:float RefFactor RefFactorMin FresExp ObjToCubeSpace",
     T(0) BUMP("repetitions") CUBE "vec4 c = texture2D(tex, t0) * " LIT ";"
     "gl_FragColor = Fog(mix(c, R, fres * texture2D(RefMap, t0).a) + Sp);"},
    {"PrgBumpReflectAdd", &PrgBumpReflectAdd, SHD_FAMILY_BUMP, VS_VTC, UV0,
     "tex bumpMap cubeMap RefMap LightPosition repetitions:float RefFactor RefFactorMin FresExp ObjToCubeSpace",
     T(0) BUMP("repetitions") CUBE
     "gl_FragColor = Fog(texture2D(tex, t0) * " LIT " + R * fres * texture2D(RefMap, t0).a + Sp);"},
    {"PrgTrackBumpShadow", &PrgTrackBumpShadow, SHD_FAMILY_BUMP, VS_VT, UV0 PROJ(1),
     "tex bumpMap shadowMap repetitions bumpRepetitions LightPosition TexCoordProj",
     T(0) P(1) BUMP("bumpRepetitions") SH
     "gl_FragColor = Fog(texture2D(tex, t0 * repetitions) * " LIT_S " + S * Sp);"},
    {"PrgTrackBumpShadowLayer1", &PrgTrackBumpShadowLayer1, SHD_FAMILY_BUMP, VS_VT, UV0 PROJ(1),
     "tex bumpMap shadowMap mask repetitions bumpRepetitions LightPosition TexCoordProj",
     T(0) P(1) BUMP("bumpRepetitions") SH "vec4 c = texture2D(tex, t0 * repetitions) * " LIT_S " + S * Sp;"
     "c.a = texture2D(mask, t0).a; gl_FragColor = Fog(c);"},
    {"PrgTrackBumpShadowLayer2", &PrgTrackBumpShadowLayer2, SHD_FAMILY_BUMP, VS_VT, UV0 PROJ(1),
     "tex bumpMap shadowMap mask mask2 repetitions bumpRepetitions LightPosition TexCoordProj",
     T(0) P(1) BUMP("bumpRepetitions") SH "vec4 c = texture2D(tex, t0 * repetitions) * " LIT_S " + S * Sp;"
     "c.a = texture2D(mask, t0).a * texture2D(mask2, t0).a; gl_FragColor = Fog(c);"},
    // The specular term of the reflecting track programs is not shadowed.
    {"PrgTrackBumpReflShadow", &PrgTrackBumpReflShadow, SHD_FAMILY_BUMP, VS_VTC, UV0 PROJ(1),
     "tex bumpMap cubeMap RefMap shadowMap repetitions bumpRepetitions LightPosition RefFactor RefFactorMin FresExp "
     "ObjToCubeSpace TexCoordProj",
     T(0) P(1) BUMP("bumpRepetitions") CUBE SH
     "gl_FragColor = Fog(texture2D(tex, t0 * repetitions) * " LIT_S
     " + R * fres * texture2D(RefMap, t0 * repetitions).a + Sp);"},
    {"PrgTrackBumpReflShadowLayer1", &PrgTrackBumpReflShadowLayer1, SHD_FAMILY_BUMP, VS_VTC, UV0 PROJ(1),
     "tex bumpMap cubeMap RefMap shadowMap mask repetitions bumpRepetitions LightPosition RefFactor RefFactorMin "
     "FresExp ObjToCubeSpace TexCoordProj",
     T(0) P(1) BUMP("bumpRepetitions") CUBE SH
     "vec4 c = texture2D(tex, t0 * repetitions) * " LIT_S " + R * fres * texture2D(RefMap, t0 * repetitions).a + Sp;"
     "c.a = texture2D(mask, t0).a; gl_FragColor = Fog(c);"},
    {"PrgTrackBumpReflShadowLayer2", &PrgTrackBumpReflShadowLayer2, SHD_FAMILY_BUMP, VS_VTC, UV0 PROJ(1),
     "tex bumpMap cubeMap RefMap shadowMap mask mask2 repetitions bumpRepetitions LightPosition RefFactor "
     "RefFactorMin FresExp ObjToCubeSpace TexCoordProj",
     T(0) P(1) BUMP("bumpRepetitions") CUBE SH
     "vec4 c = texture2D(tex, t0 * repetitions) * " LIT_S " + R * fres * texture2D(RefMap, t0 * repetitions).a + Sp;"
     "c.a = texture2D(mask, t0).a * texture2D(mask2, t0).a; gl_FragColor = Fog(c);"},
    {"PrgPlanarBumpShadow", &PrgPlanarBumpShadow, SHD_FAMILY_BUMP, VS_VTP, UV0 UV(1, 2) PROJ(2),
     "tex bumpMap shadowMap reflectionMap glossMap Wet WetFactor repetitions:float RefFactorMin RefFactor FresExp "
     "LightPosition TexCoordProj",
     T(0) T(1) P(2) BUMP("repetitions") SH FRES PLANAR_R "vec4 c = texture2D(tex, t0) * " LIT_S " + S * Sp;"
     "c = WetBlend(c, R, Wet * gl_Color.a, fres * texture2D(glossMap, t1).a, WetFactor); gl_FragColor = Fog(c);"},
    {"PrgPlanarBumpShadowExtraMul", &PrgPlanarBumpShadowExtraMul, SHD_FAMILY_BUMP, VS_VTP,
     UV0 UV(1, 1) UV(2, 3) PROJ(3),
     "tex tex2 bumpMap shadowMap reflectionMap glossMap Wet WetFactor repetitions:float RefFactorMin RefFactor "
     "FresExp LightPosition TexCoordProj",
     T(0) T(1) T(2) P(3) BUMP("repetitions") SH FRES PLANAR_R
     "vec4 c = texture2D(tex, t0) * texture2D(tex2, t1) * " LIT_S " + S * Sp;"
     "c = WetBlend(c, R, Wet * gl_Color.a, fres * texture2D(glossMap, t2).a, WetFactor); gl_FragColor = Fog(c);"},
    {"PrgPlanarBumpShadowExtraMix", &PrgPlanarBumpShadowExtraMix, SHD_FAMILY_BUMP, VS_VTP,
     UV0 UV(1, 1) UV(2, 3) PROJ(3),
     "tex tex2 bumpMap shadowMap reflectionMap glossMap Wet WetFactor repetitions:float RefFactorMin RefFactor "
     "FresExp LightPosition TexCoordProj",
     T(0) T(1) T(2) P(3) BUMP("repetitions") SH FRES PLANAR_R "vec4 e = texture2D(tex2, t1);"
     "vec4 c = mix(texture2D(tex, t0), e, e.a) * " LIT_S " + S * Sp;"
     "c = WetBlend(c, R, Wet * gl_Color.a, fres * texture2D(glossMap, t2).a, WetFactor); gl_FragColor = Fog(c);"},
    {"PrgPlanarBumpShadowMask", &PrgPlanarBumpShadowMask, SHD_FAMILY_BUMP, VS_VTP, UV0 UV(1, 1) PROJ(2) UV(3, 4),
     "tex alphaMul bumpMap shadowMap reflectionMap glossMap WetMap WetFactor repetitions:float RefFactorMin "
     "RefFactor FresExp LightPosition TexCoordProj",
     T(0) T(1) P(2) T(3) BUMP("repetitions") SH FRES PLANAR_R
     "vec4 c = texture2D(tex, t0) * (1.0 - 0.2 * texture2D(alphaMul, t1).a) * " LIT_S " + S * Sp;"
     "c = WetBlend(c, R, texture2D(WetMap, t1).a * gl_Color.a, fres * texture2D(glossMap, t3).a, WetFactor);"
     "gl_FragColor = Fog(c);"},
    {"PrgPlanarBumpShadowExtraMaskMul", &PrgPlanarBumpShadowExtraMaskMul, SHD_FAMILY_BUMP, VS_VTP,
     UV0 UV(1, 1) PROJ(2) UV(3, 2) UV(4, 5),
     "tex tex2 alphaMul bumpMap shadowMap reflectionMap glossMap WetMap WetFactor repetitions:float RefFactorMin "
     "RefFactor FresExp LightPosition TexCoordProj",
     T(0) T(1) P(2) T(3) T(4) BUMP("repetitions") SH FRES PLANAR_R
     "vec4 c = texture2D(tex, t0) * texture2D(tex2, t1) * (1.0 - 0.2 * texture2D(alphaMul, t3).a) * " LIT_S
     " + S * Sp;"
     "c = WetBlend(c, R, texture2D(WetMap, t3).a * gl_Color.a, fres * texture2D(glossMap, t4).a * gl_Color.a,"
     " WetFactor); gl_FragColor = Fog(c);"},
    {"PrgPlanarBumpShadowExtraMaskMix", &PrgPlanarBumpShadowExtraMaskMix, SHD_FAMILY_BUMP, VS_VTP,
     UV0 UV(1, 1) PROJ(2) UV(3, 2) UV(4, 5),
     "tex tex2 alphaMul bumpMap shadowMap reflectionMap glossMap WetMap WetFactor repetitions:float RefFactorMin "
     "RefFactor FresExp LightPosition TexCoordProj",
     T(0) T(1) P(2) T(3) T(4) BUMP("repetitions") SH FRES PLANAR_R "vec4 e = texture2D(tex2, t1);"
     "vec4 c = mix(texture2D(tex, t0), e, e.a) * (1.0 - 0.2 * texture2D(alphaMul, t3).a) * " LIT_S " + S * Sp;"
     "c = WetBlend(c, R, texture2D(WetMap, t3).a * gl_Color.a, fres * texture2D(glossMap, t4).a * gl_Color.a,"
     " WetFactor); gl_FragColor = Fog(c);"},

    // Shadow pair.
    {"PrgShadowMask", &PrgShadowMask, SHD_FAMILY_SHADOW, VS_VL, UV0 UV(1, 1) PROJ(2),
     "tex alphaMul shadowMap LightPosition TexCoordProj",
     T(0) T(1) P(2) "vec4 c = texture2D(tex, t0) * (1.0 - 0.2 * texture2D(alphaMul, t1).a);"
     "gl_FragColor = Fog(c * clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0));"},
    {"PrgPlanarShadowMask", &PrgPlanarShadowMask, SHD_FAMILY_SHADOW, VS_VC, UV0 UV(1, 1) PROJ(2) UV(3, 3),
     "tex alphaMul shadowMap reflectionMap glossMap WetMap LightPosition TexCoordProj WetFactor RefFactor",
     T(0) T(1) P(2) T(3) "vec4 c = texture2D(tex, t0) * (1.0 - 0.2 * texture2D(alphaMul, t1).a);"
     "c *= clamp(Amb() + Shade(shadowMap, P) * Dif(d), 0.0, 1.0);"
     "c = WetBlend(c, Proj(reflectionMap, P), texture2D(WetMap, t1).a * gl_Color.a,"
     " RefFactor * texture2D(glossMap, t3).a, WetFactor);"
     "gl_FragColor = Fog(c);"},

    // Post-processing and drops: fixed-function vertices, no fog, no locations kept.
    {"PrgBlurH", &PrgBlurH, SHD_FAMILY_BLUR, VS_NONE, nullptr, nullptr, kBlurH},
    {"PrgBlurV", &PrgBlurV, SHD_FAMILY_BLUR, VS_NONE, nullptr, nullptr, kBlurV},
    {"PrgBrightPass", &PrgBrightPass, SHD_FAMILY_BRIGHT, VS_NONE, nullptr, nullptr, kBrightPass},
    {"PrgDropMask", &PrgDropMask, SHD_FAMILY_DROP, VS_NONE, nullptr, nullptr, kDropMask},
    {"PrgDropRefraction", &PrgDropRefraction, SHD_FAMILY_DROP, VS_DROP, nullptr, nullptr, kDropRefraction},
};
// clang-format on

struct ShdModule {
    int counts[SHD_FAMILY_COUNT];
    ShdSourceHook hook;
};
ShdModule sShd;

const char* UniformType(const std::string& name)
{
    static const struct {
        const char* name;
        const char* type;
    } kTypes[] = {
        {"cubeMap", "samplerCube"}, {"LightPosition", "vec3"},   {"TexCoordProj", "mat4"},    {"CameraRot", "mat3"},
        {"repetitions", "vec2"},    {"baserepetitions", "vec2"}, {"bumpRepetitions", "vec2"}, {"Wet", "float"},
        {"WetFactor", "float"},     {"RefFactor", "float"},      {"RefFactorMin", "float"},   {"FresExp", "float"},
        {"ObjToCubeSpace", "mat4"},
    };
    for (const auto& t : kTypes)
        if (name == t.name)
            return t.type;
    return "sampler2D";
}

// Splits a space-separated list, calling fn(index, name).
template <typename Fn> void ForEachName(const char* list, Fn fn)
{
    int index = 0;
    for (const char* p = list; p && *p;) {
        while (*p == ' ')
            p++;
        const char* end = p;
        while (*end && *end != ' ')
            end++;
        if (end > p)
            fn(index++, std::string(p, end));
        p = end;
    }
}

// A catalogue name may carry its type after a colon where the usual one
// for that name does not hold ("repetitions:float").
std::string NameOf(const std::string& token)
{
    return token.substr(0, token.find(':'));
}

std::string Declarations(const ProgramDef& def)
{
    std::string s;
    ForEachName(def.uniforms, [&](int, const std::string& token) {
        const size_t colon = token.find(':');
        s += "uniform ";
        s += colon == std::string::npos ? UniformType(token) : token.substr(colon + 1);
        s += ' ';
        s += NameOf(token);
        s += ";\n";
    });
    return s;
}

std::string Varyings(int stage)
{
    switch (stage) {
    case VS_VL:
    case VS_VC:
        return "varying float d;\n";
    case VS_VN:
        return "varying vec3 Normal;\n";
    case VS_VE:
        return "varying vec3 EyeDir;\nvarying vec3 Normal;\n";
    case VS_VT:
    case VS_VTP:
        return "varying vec3 LightDir;\nvarying vec3 EyeDir;\n";
    case VS_VTC:
        return "varying vec3 LightDir;\nvarying vec3 EyeDir;\nvarying vec3 TangentToCubeSpace0;\n"
               "varying vec3 TangentToCubeSpace1;\nvarying vec3 TangentToCubeSpace2;\n";
    default:
        return "";
    }
}

std::string VertexSource(const ProgramDef& def)
{
    const int tangent = def.stage == VS_VT || def.stage == VS_VTP || def.stage == VS_VTC;
    std::string s = "#version 110\n" + Declarations(def) + Varyings(def.stage);
    if (tangent)
        s += "attribute vec4 Tangent;\n";
    s += "void main()\n{\n";
    s += "    gl_Position = ftransform();\n    gl_FogFragCoord = gl_Position.z;\n";
    if (def.stage == VS_VL || def.stage == VS_VC)
        s += "    d = max(dot(normalize(LightPosition), normalize(gl_NormalMatrix * gl_Normal)), 0.0);\n";
    if (def.stage == VS_VC || def.stage == VS_VPC || def.stage == VS_VN || def.stage == VS_VTP)
        s += "    gl_FrontColor = gl_Color;\n";
    if (def.stage == VS_VN)
        s += "    Normal = gl_NormalMatrix * gl_Normal;\n";
    if (def.stage == VS_VE)
        s += "    EyeDir = vec3(gl_ModelViewMatrix * gl_Vertex);\n    Normal = gl_NormalMatrix * gl_Normal;\n";
    if (tangent) {
        // The eye-space tangent frame; Tangent.w gives the handedness.
        s += "    vec3 n = normalize(gl_NormalMatrix * gl_Normal);\n"
             "    vec3 t = normalize(gl_NormalMatrix * Tangent.xyz);\n"
             "    vec3 b = cross(n, t) * Tangent.w;\n"
             "    LightDir = vec3(dot(LightPosition, t), dot(LightPosition, b), dot(LightPosition, n));\n"
             "    vec3 p = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
             "    EyeDir = vec3(dot(p, t), dot(p, b), dot(p, n));\n";
    }
    if (def.stage == VS_VTC) {
        // The object-space frame carries the rows of the object-to-cube
        // matrix into tangent space.
        s += "    vec3 on = normalize(gl_Normal);\n"
             "    vec3 ot = normalize(Tangent.xyz);\n"
             "    vec3 ob = cross(on, ot) * Tangent.w;\n"
             "    vec3 v0 = ObjToCubeSpace[0].xyz;\n"
             "    vec3 v1 = ObjToCubeSpace[1].xyz;\n"
             "    vec3 v2 = ObjToCubeSpace[2].xyz;\n"
             "    TangentToCubeSpace0 = vec3(dot(ot, v0), dot(ob, v0), dot(on, v0));\n"
             "    TangentToCubeSpace1 = vec3(dot(ot, v1), dot(ob, v1), dot(on, v1));\n"
             "    TangentToCubeSpace2 = vec3(dot(ot, v2), dot(ob, v2), dot(on, v2));\n";
    }
    s += "    ";
    s += def.coords ? def.coords : "";
    s += "\n}\n";
    return s;
}

std::string FragmentSource(const ProgramDef& def)
{
    return "#version 110\n" + Declarations(def) + Varyings(def.stage) + kFragmentPrelude + "void main()\n{\n    " +
           def.fragment + "\n}\n";
}

void DeleteProgram(ShdProgram* p)
{
    GlExtProcs& gl = gGlProcs;
    // Deleting the program in use would only defer it: leave fixed function.
    if (p->gl.program && gGlState && gGlState->program == static_cast<int>(p->gl.program))
        GlUseProgram(0);
    if (p->gl.vertexShader)
        gl.glDeleteObjectARB(p->gl.vertexShader);
    if (p->gl.fragmentShader)
        gl.glDeleteObjectARB(p->gl.fragmentShader);
    if (p->gl.program)
        gl.glDeleteObjectARB(p->gl.program);
    *p = ShdProgram{};
}

int BuildProgram(const ProgramDef& def)
{
    std::string vs, fs;
    if (def.stage == VS_NONE || def.stage == VS_DROP) {
        fs = def.fragment;
        if (def.stage == VS_DROP)
            vs = kDropRefractionVertex;
    } else {
        vs = VertexSource(def);
        fs = FragmentSource(def);
    }
    const char* v = vs.empty() ? nullptr : vs.c_str();
    const char* f = fs.c_str();
    if (sShd.hook) {
        if (v)
            v = sShd.hook(def.name, 0, v);
        f = sShd.hook(def.name, 1, f);
    }
    ShdProgram* p = def.program;
    *p = ShdProgram{};
    p->tangent = -1;
    for (int& l : p->locations)
        l = -1;
    if (GlBuildProgram(&p->gl, v, f) != 0) {
        GlLog("shader program %s was not built\n", def.name);
        return 1;
    }
    ForEachName(def.uniforms, [&](int i, const std::string& token) {
        const std::string name = NameOf(token);
        if (i >= SHD_MAX_LOCATIONS)
            return;
        p->locations[i] = gGlProcs.glGetUniformLocationARB(p->gl.program, name.c_str());
        // A name the compiler dropped means the source does not use it.
        if (p->locations[i] < 0)
            GlLog("shader program %s has no uniform %s\n", def.name, name.c_str());
    });
    if (def.family == SHD_FAMILY_BUMP) {
        p->tangent = gGlProcs.glGetAttribLocationARB(p->gl.program, "Tangent");
        if (p->tangent < 0)
            GlLog("shader program %s has no attribute Tangent\n", def.name);
    }
    return 0;
}

int BuildFamily(int family)
{
    for (const ProgramDef& def : kPrograms)
        if (def.family == family && BuildProgram(def) != 0)
            return 1;
    return 0;
}

void DeleteFamily(int family)
{
    for (const ProgramDef& def : kPrograms)
        if (def.family == family)
            DeleteProgram(def.program);
}

int Acquire(int family)
{
    if (!gGlCaps.glsl)
        return 1;
    int& count = sShd.counts[family];
    if (count > 0) {
        count++;
        return 0;
    }
    if (BuildFamily(family) != 0)
        return 1;
    count = 1;
    return 0;
}

int Release(int family)
{
    int& count = sShd.counts[family];
    if (count < 1)
        return 1;
    if (--count == 0)
        DeleteFamily(family);
    return 0;
}

} // namespace

int ShdBuildBasePrograms()
{
    return Acquire(SHD_FAMILY_BASE);
}

int ShdDeleteBasePrograms()
{
    return Release(SHD_FAMILY_BASE);
}

int ShdBuildEnvPrograms()
{
    if (!gGlCaps.glsl)
        return 1;
    // Not counted: a second build makes the set afresh.
    if (sShd.counts[SHD_FAMILY_ENV])
        DeleteFamily(SHD_FAMILY_ENV);
    sShd.counts[SHD_FAMILY_ENV] = 0;
    if (BuildFamily(SHD_FAMILY_ENV) != 0)
        return 1;
    sShd.counts[SHD_FAMILY_ENV] = 1;
    return 0;
}

int ShdDeleteEnvPrograms()
{
    DeleteFamily(SHD_FAMILY_ENV);
    sShd.counts[SHD_FAMILY_ENV] = 0;
    return 0;
}

int ShdAcquireBumpPrograms()
{
    return Acquire(SHD_FAMILY_BUMP);
}

int ShdReleaseBumpPrograms()
{
    return Release(SHD_FAMILY_BUMP);
}

int ShdAcquireShadowPrograms()
{
    return Acquire(SHD_FAMILY_SHADOW);
}

int ShdReleaseShadowPrograms()
{
    return Release(SHD_FAMILY_SHADOW);
}

int ShdAcquireBlurProgram()
{
    return Acquire(SHD_FAMILY_BLUR);
}

int ShdReleaseBlurProgram()
{
    return Release(SHD_FAMILY_BLUR);
}

int ShdAcquireBrightPass()
{
    if (Acquire(SHD_FAMILY_BRIGHT) != 0)
        return 1;
    ShdAcquireBlurProgram();
    return 0;
}

int ShdReleaseBrightPass()
{
    if (sShd.counts[SHD_FAMILY_BRIGHT] < 1)
        return 1;
    ShdReleaseBlurProgram();
    return Release(SHD_FAMILY_BRIGHT);
}

int ShdAcquireDropProgram()
{
    if (Acquire(SHD_FAMILY_DROP) != 0)
        return 1;
    ShdAcquireBlurProgram();
    return 0;
}

int ShdReleaseDropProgram()
{
    if (sShd.counts[SHD_FAMILY_DROP] < 1)
        return 1;
    ShdReleaseBlurProgram();
    return Release(SHD_FAMILY_DROP);
}

int ShdBeginDropMask()
{
    if (!gGlCaps.glsl || !gGlState)
        return 1;
    GlUseProgram(static_cast<int>(PrgDropMask.gl.program));
    gGlProcs.glUniform1iARB(gGlProcs.glGetUniformLocationARB(PrgDropMask.gl.program, "drop"), 0);
    return 0;
}

int ShdBeginDropRefraction(GLuint background, float threshold, float refFactorMin, float refFactor, float fresExp)
{
    if (!gGlCaps.glsl || !gGlState)
        return 1;
    GlExtProcs& gl = gGlProcs;
    GlSelectUnit(1);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, background);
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
    gGlState->units[1].texture2d = 0;
    GlSelectUnit(0);
    return 0;
}

int ShdLocation(const ShdProgram* program, const char* name)
{
    int found = -1;
    for (const ProgramDef& def : kPrograms)
        if (def.program == program)
            ForEachName(def.uniforms, [&](int i, const std::string& n) {
                if (i < SHD_MAX_LOCATIONS && name && NameOf(n) == name)
                    found = program->locations[i];
            });
    return found;
}

void ShdForEachProgram(int family, ShdVisitFn fn, void* user)
{
    for (const ProgramDef& def : kPrograms)
        if (def.family == family)
            fn(def.name, def.program, def.uniforms, user);
}

int ShdReferenceCount(int family)
{
    return family >= 0 && family < SHD_FAMILY_COUNT ? sShd.counts[family] : 0;
}

void ShdSetSourceHook(ShdSourceHook hook)
{
    sShd.hook = hook;
}
