// The scene's shader programs: the base set, the environment set, the bump
// family and the shadow pair, each entry written as its vertex stage kind,
// texture coordinates, uniforms and fragment body.
#include "engine/render/shd_catalogue.h"

// Assembles GLSL text for the scene's programs by joining string fragments at compile time into
// one constant table. In a row, the texture coordinate string fills gl_TexCoord slots in the
// vertex stage, and the fragment body reads the same slots back through T(k) and P(k), so the two
// strings must agree on slot numbers. The fragment macros pass values to each other by fixed
// variable names such as t0, N, E, d, S and P, which makes their order inside a body matter.
// ShdSceneCatalogue hands the finished table to the code that builds programs.
#define UV0 "gl_TexCoord[0] = gl_MultiTexCoord0;"
// Here k is the slot the fragment stage reads and m is the vertex coordinate set the mesh
// supplies, and the two often differ: UV(1, 2) becomes gl_TexCoord[1] = gl_MultiTexCoord2. The
// glossMap set therefore moves from program to program: set 1 in PrgPlanar, 2 in PrgPlanarShadow,
// 3 in PrgPlanarShadowMask, 4 in PrgPlanarBumpShadowMask and 5 in the planar programs with both
// extra texture and mask. Drawing code has to feed the set its program expects. Both arguments are
// turned into text unexpanded, so they must be plain digits, not named constants.
#define UV(k, m) "gl_TexCoord[" #k "] = gl_MultiTexCoord" #m ";"
// Multiplies the untransformed vertex position, so TexCoordProj must be a matrix that starts from
// object space, and every row using this macro has to list TexCoordProj among its uniforms. All
// four components are interpolated undivided; the division happens per fragment, which keeps the
// projection correct across large triangles. One slot serves both the shadow map and the planar
// reflection in programs that sample both. PrgLayerShadow writes its own version instead, because
// it takes the position from coordinate set 1 with w forced to 1.
#define PROJ(k) "gl_TexCoord[" #k "] = TexCoordProj * gl_Vertex;"

// Per-fragment terms of the environment set.
#define ENV_TERMS                                                                                                      \
    "vec3 L = normalize(LightPosition); vec3 N = normalize(Normal); vec3 E = normalize(EyeDir);"                       \
    "float d = max(dot(L, N), 0.0);"
// Must follow T(0) and ENV_TERMS, which declare t0, L, N and E. The alpha of specMap is handed to
// Spec as the last argument, the place the bump alpha takes in BUMP. The result stays apart in Sp
// so that it can be added after the clamped light has multiplied the texture: the highlight is not
// tinted by the texture and can push the sum above the lit colour. PrgEnvSpecShadow scales Sp by
// the shadow as well, and PrgEnvSpecOnly outputs it alone.
#define ENV_SPEC "vec4 Sp = Spec(L, N, E, texture2D(specMap, t0).a);"
// Reflects in eye space, then turns the result by CameraRot into the space the cube map is sampled
// in, so CameraRot must follow the camera or the reflections swim with the view. It needs only N
// and E, which is why PrgEnvReflectOnly declares those two itself and avoids ENV_TERMS with its
// LightPosition. The rows multiply fres by the alpha of RefMap: with fres 0.5 and alpha 0.4 the
// weight is 0.2, giving 80 percent lit colour and 20 percent reflection before any highlight is
// added.
#define ENV_REFLECT                                                                                                    \
    "vec4 R = textureCube(cubeMap, CameraRot * reflect(E, N));"                                                        \
    "float fres = Fresnel(dot(E, N), RefFactorMin, RefFactor, FresExp);"
// Bump terms: the normal from the bump map at the repeated coordinate, its
// alpha the specular mask.
#define BUMP(rep)                                                                                                      \
    "vec4 bump = texture2D(bumpMap, t0 * " rep ");"                                                                    \
    "vec3 N = normalize((bump.rgb - 0.5) * 2.0); vec3 L = normalize(LightDir); vec3 E = normalize(EyeDir);"            \
    "float d = max(dot(L, N), 0.0); vec4 Sp = Spec(L, N, E, bump.a);"
// Needs N and E from BUMP, both in the space of the bump normal, since the dot product means
// nothing between vectors of different spaces. It is split from CUBE so the planar rows can take
// the weight without a cube lookup. CUBE already ends with it, so a body that wrote both would
// declare fres twice and fail to compile. The argument order, minimum before full factor, matches
// ENV_REFLECT and has to stay so for both sets to answer the same uniforms alike.
#define FRES "float fres = Fresnel(dot(E, N), RefFactorMin, RefFactor, FresExp);"
// The reflection is found in the bump normal's space and then carried to cube space by three dot
// products, which amount to a matrix multiply with the TangentToCubeSpace vectors as rows. With
// rows (0,0,1), (1,0,0) and (0,1,0), r = (0.6, 0, 0.8) becomes (0.8, 0.6, 0). Each row is
// normalized per fragment, because interpolation between vertices shortens them unevenly and would
// skew the direction. The rows come from the vertex stage, so every body using this macro is
// paired with VS_VTC and lists ObjToCubeSpace.
#define CUBE                                                                                                           \
    "vec3 r = reflect(E, N);"                                                                                          \
    "vec4 R = textureCube(cubeMap, vec3(dot(r, normalize(TangentToCubeSpace0)), dot(r, "                               \
    "normalize(TangentToCubeSpace1)),"                                                                                 \
    " dot(r, normalize(TangentToCubeSpace2))));" FRES
// Divides by the third component, not the fourth, so TexCoordProj has to leave its divisor in z.
// The bump normal then shifts the lookup: a flat normal (0,0,1) moves nothing, while N = (0.6, 0,
// 0.8) moves it by 0.06 of the map's width. With P.st = (2, 1) and P.z = 4 that reads (0.56, 0.25)
// instead of (0.5, 0.25). Adding the shift after the division keeps the ripple the same size in
// the map at any distance. The planar rows without a bump map call Proj and get no ripple.
#define PLANAR_R "vec4 R = texture2D(reflectionMap, P.st / P.z + 0.1 * N.xy);"
// Keeps the shadow factor in a variable because most bump rows use it twice, once inside LIT_S for
// the diffuse light and once on Sp, so the map is sampled a single time. It must come after P(k)
// and before LIT_S. The reflecting track rows use it only through LIT_S, and leave both their
// highlight and their reflection at full strength in shadow.
#define SH "vec4 S = Shade(shadowMap, P);"
// An expression rather than a statement, spliced between string pieces, so it needs S and d
// declared earlier. Ambient light stays outside the shadow factor: with ambient 0.3 and diffuse
// 0.9, S = 0 gives 0.3, S = 0.5 gives 0.75 and S = 1 gives 1.2, clamped to 1.0. The clamp comes
// before the texture multiply, so light alone cannot raise a texel above its own colour. The base,
// environment and shadow rows spell the same formula out in place, so a change to the lighting
// rule has to be made there too.
#define LIT_S "clamp(Amb() + S * Dif(d), 0.0, 1.0)"
// Equals LIT_S with a shadow factor of 1, for bump programs that have no shadow map and therefore
// no S or P. Ambient 0.2 and diffuse 0.5 give a factor of 0.7. It works on all four components, so
// alpha goes through the same arithmetic as colour; PrgBump overwrites the alpha afterwards with
// the texture's alpha times the material's, which keeps light, highlight and fog from changing how
// transparent the surface is.
#define LIT "clamp(Amb() + Dif(d), 0.0, 1.0)"
// T(0) declares t0, and BUMP, ENV_SPEC and ENV_REFLECT read it under that fixed name, so it has to
// open any body that uses them. The digit is the slot, not the mesh's coordinate set: in
// PrgBumpShadowExtraMaskMul t3 carries set 2, because UV(3, 2) put it there and slot 2 was already
// taken by the projected coordinate. Each k used here needs a matching UV0 or UV(k, m) in the same
// row, otherwise the fragment stage reads a slot nobody wrote.
#define T(k) "vec2 t" #k " = gl_TexCoord[" #k "].st;"
// The variable is called P whatever the slot, which lets SH and PLANAR_R work unchanged while the
// projected coordinate moves from slot 1 to 2 or 3 as a row carries more texture coordinates. A
// body can hold only one of these, and its k must equal the one in the row's PROJ, as PROJ(3) and
// P(3) do in PrgPlanarBumpShadowExtraMul. All four components are kept, since the divisor is among
// them. The macro names T and P are very short, so headers belong above these definitions, where
// they cannot be rewritten by them.
#define P(k) "vec4 P = gl_TexCoord[" #k "];"

namespace {

// clang-format off
const ShdProgramDef kPrograms[] = {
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
};
// clang-format on

} // namespace

// Exposes the table as a read-only view; the rows have static storage, so the view stays valid for
// the whole run and nobody frees it. Row order is the order in which a family is walked, and the
// order of names in a uniform list is the order of the stored locations. The longest lists hold 15
// names, and a list may not outgrow SHD_MAX_LOCATIONS, which is 20. A name can carry a type after
// a colon, as repetitions:float does in the bump rows, while the track rows give the bare name.
std::span<const ShdProgramDef> ShdSceneCatalogue()
{
    // The view takes its length from the array itself, so a new row is included without a count to
    // update. What a new row does need is its own ShdProgram record and a family whose build and
    // release calls should cover it.
    return kPrograms;
}
