// The shader catalogue. Each entry names its vertex stage kind, the texture
// coordinates that stage hands on, the samplers and uniforms it declares and
// the fragment colour; the sources are put together from those parts and a
// shared prelude of the lighting, shadow, wet and fog terms, so that every
// program computes those terms the same way. The entries are listed in
// shd_scene_catalogue.cpp and shd_screen.cpp.
#include "engine/render/shd_programs.h"

#include "engine/render/gl_log.h"
#include "engine/render/gl_state.h"
#include "engine/render/shd_catalogue.h"

#include <cstring>
#include <string>

// Builds GLSL programs from catalogue entries and keeps them alive family by family. Acquiring a
// family for the first time generates each entry's sources, passes them through the optional hook,
// links them and stores the uniform locations in the entry's global program record; later acquires
// just count. The release that brings the count to zero deletes the family. The environment family
// is rebuilt instead of counted, and the bright-pass and drop families each hold a reference on
// the blur family too.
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

// The counts hold references per family, except that the environment family's entry is just 0 or 1
// for absent or built.
struct ShdModule {
    int counts[SHD_FAMILY_COUNT];
    ShdSourceHook hook;
};
ShdModule sShd;

// Unlisted names become sampler2D, so a new 2D sampler needs no entry here, while any other new
// uniform needs either a row or a type suffix in the catalogue.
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
    // The index counts names, not characters or spaces, so "a  b" gives (0, a) and (1, b).
    // BuildProgram and ShdLocation both rely on this numbering to agree on a uniform's slot. A
    // null or blank list makes no calls.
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
    // Without a colon, find returns npos and substr hands back the whole token.
    return token.substr(0, token.find(':'));
}

std::string Declarations(const ShdProgramDef& def)
{
    // For example "Wet repetitions:float" yields "uniform float Wet;" and "uniform float
    // repetitions;". Both stages get the same declarations, so a uniform has one type across the
    // program.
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
    // Both generated stages take their varyings from here, because the linker needs matching
    // declarations. Kinds that fall to the default pass their data through built-in varyings such
    // as gl_TexCoord.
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

std::string VertexSource(const ShdProgramDef& def)
{
    // The generated body uses some uniforms by name, so the entry must list them: LightPosition
    // for VS_VL, VS_VC and the three tangent kinds, and ObjToCubeSpace for VS_VTC. Otherwise the
    // source would name something undeclared and fail to compile.
    const int tangent = def.stage == VS_VT || def.stage == VS_VTP || def.stage == VS_VTC;
    std::string s = "#version 110\n" + Declarations(def) + Varyings(def.stage);
    if (tangent)
        s += "attribute vec4 Tangent;\n";
    s += "void main()\n{\n";
    s += "    gl_Position = ftransform();\n    gl_FogFragCoord = gl_Position.z;\n";
    // Diffuse is the cosine between light and normal, cut off at 0 for surfaces facing away; a
    // light 60 degrees off the normal gives 0.5.
    if (def.stage == VS_VL || def.stage == VS_VC)
        s += "    d = max(dot(normalize(LightPosition), normalize(gl_NormalMatrix * gl_Normal)), 0.0);\n";
    if (def.stage == VS_VC || def.stage == VS_VPC || def.stage == VS_VN || def.stage == VS_VTP)
        s += "    gl_FrontColor = gl_Color;\n";
    if (def.stage == VS_VN)
        s += "    Normal = gl_NormalMatrix * gl_Normal;\n";
    if (def.stage == VS_VE)
        s += "    EyeDir = vec3(gl_ModelViewMatrix * gl_Vertex);\n    Normal = gl_NormalMatrix * gl_Normal;\n";
    // The eye sits at the origin of eye space, so EyeDir runs from the eye to the vertex. Neither
    // direction is normalised here.
    if (tangent) {
        // The eye-space tangent frame; Tangent.w gives the handedness.
        s += "    vec3 n = normalize(gl_NormalMatrix * gl_Normal);\n"
             "    vec3 t = normalize(gl_NormalMatrix * Tangent.xyz);\n"
             "    vec3 b = cross(n, t) * Tangent.w;\n"
             "    LightDir = vec3(dot(LightPosition, t), dot(LightPosition, b), dot(LightPosition, n));\n"
             "    vec3 p = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
             "    EyeDir = vec3(dot(p, t), dot(p, b), dot(p, n));\n";
    }
    // Dotting TangentToCubeSpace0 with a tangent-space vector v equals dotting v0 with ot * v.x +
    // ob * v.y + on * v.z. The fragment stage can thus carry a normal or reflection over with
    // three dot products.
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

std::string FragmentSource(const ShdProgramDef& def)
{
    // The prelude uses built-ins and its own arguments alone, so it fits behind any entry's
    // declarations. Its fog factor equals exp(-density * z), since 1.442695 is about 1 / ln 2.
    // WetBlend works in two halves: up to w = 0.5 it darkens, and above that it mixes in the
    // reflection. With k = 0.6, w = 0.25 gives no reflection and w = 0.75 gives 0.6 * 0.25 / 0.5 =
    // 0.3.
    return "#version 110\n" + Declarations(def) + Varyings(def.stage) + kFragmentPrelude + "void main()\n{\n    " +
           def.fragment + "\n}\n";
}

void DeleteProgram(ShdProgram* p)
{
    GlExtProcs& gl = gGlProcs;
    // Deleting the program in use would only defer it: leave fixed function.
    if (p->gl.program && gGlState && gGlState->program == static_cast<int>(p->gl.program))
        GlUseProgram(0);
    // GL keeps a deleted shader until the program it is attached to goes as well, so the shaders
    // may go first. Zero handles are skipped, which lets a family be deleted when some of its
    // programs were never built.
    if (p->gl.vertexShader)
        gl.glDeleteObjectARB(p->gl.vertexShader);
    if (p->gl.fragmentShader)
        gl.glDeleteObjectARB(p->gl.fragmentShader);
    if (p->gl.program)
        gl.glDeleteObjectARB(p->gl.program);
    *p = ShdProgram{};
}

int BuildProgram(const ShdProgramDef& def)
{
    std::string vs, fs;
    // These two kinds bring a complete fragment source, so neither the declarations nor the
    // prelude are added to it.
    if (def.stage == VS_NONE || def.stage == VS_DROP) {
        fs = def.fragment;
        if (def.stage == VS_DROP)
            vs = kDropRefractionVertex;
    } else {
        vs = VertexSource(def);
        fs = FragmentSource(def);
    }
    // A null vertex source, as with VS_NONE, leaves vertex processing to the fixed-function
    // pipeline.
    const char* v = vs.empty() ? nullptr : vs.c_str();
    const char* f = fs.c_str();
    // The hook sees the vertex source as 0 and the fragment source as 1, and its return value is
    // compiled in place of the original. The pointer returned for the vertex stage must survive
    // the second call, so a hook must not reuse one buffer for both.
    if (sShd.hook) {
        if (v)
            v = sShd.hook(def.name, 0, v);
        f = sShd.hook(def.name, 1, f);
    }
    // The record is overwritten without freeing GL objects, so an existing program has to go
    // through DeleteProgram first. Locations start at -1 because 0 is a valid location, whereas GL
    // ignores uniform writes to -1.
    ShdProgram* p = def.program;
    *p = ShdProgram{};
    p->tangent = -1;
    for (int& l : p->locations)
        l = -1;
    if (GlBuildProgram(&p->gl, v, f) != 0) {
        GlLog("shader program %s was not built\n", def.name);
        return 1;
    }
    // Slot i belongs to the i-th name in the entry's uniform list, so reordering that list moves
    // the slots. Names past SHD_MAX_LOCATIONS are declared in the source but get no slot.
    ForEachName(def.uniforms, [&](int i, const std::string& token) {
        const std::string name = NameOf(token);
        if (i >= SHD_MAX_LOCATIONS)
            return;
        p->locations[i] = gGlProcs.glGetUniformLocationARB(p->gl.program, name.c_str());
        // A name the compiler dropped means the source does not use it.
        if (p->locations[i] < 0)
            GlLog("shader program %s has no uniform %s\n", def.name, name.c_str());
    });
    // Tangent is looked up for the bump family alone; in other families it stays -1. A missing
    // attribute is logged and does not fail the build.
    if (def.family == SHD_FAMILY_BUMP) {
        p->tangent = gGlProcs.glGetAttribLocationARB(p->gl.program, "Tangent");
        if (p->tangent < 0)
            GlLog("shader program %s has no attribute Tangent\n", def.name);
    }
    return 0;
}

// A family's entries: each family lies whole in one of the two lists.
std::span<const ShdProgramDef> FamilyDefs(int family)
{
    // Relies on the order of the family constants: the blur family and those numbered after it are
    // in the screen list, the ones before it in the scene list.
    return family >= SHD_FAMILY_BLUR ? ShdScreenCatalogue() : ShdSceneCatalogue();
}

int BuildFamily(int family)
{
    for (const ShdProgramDef& def : FamilyDefs(family))
        if (def.family == family && BuildProgram(def) != 0)
            return 1;
    return 0;
}

void DeleteFamily(int family)
{
    for (const ShdProgramDef& def : FamilyDefs(family))
        if (def.family == family)
            DeleteProgram(def.program);
}

int Acquire(int family)
{
    // Each successful acquire needs one release. Two acquires take the count 0, 1, 2 with one
    // build, and two releases take it back with one deletion. A failed acquire leaves the count
    // alone and must not be released.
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
    // An unmatched release reports 1, so the count cannot fall below zero.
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
    // Cleared before the build, so a failed rebuild leaves the family marked absent.
    sShd.counts[SHD_FAMILY_ENV] = 0;
    if (BuildFamily(SHD_FAMILY_ENV) != 0)
        return 1;
    sShd.counts[SHD_FAMILY_ENV] = 1;
    return 0;
}

int ShdDeleteEnvPrograms()
{
    // One delete ends the set however many builds came before it.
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
    // The bright pass keeps the blur family alive for its own use. With the bright pass and the
    // drop program each acquired once, blur stands at 2, and releasing one of them leaves it built
    // for the other.
    ShdAcquireBlurProgram();
    return 0;
}

int ShdReleaseBrightPass()
{
    // Checked before the blur release, since an unmatched call would otherwise take away a blur
    // reference belonging to someone else.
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
    // Guards the shared blur reference in the same way as ShdReleaseBrightPass.
    if (sShd.counts[SHD_FAMILY_DROP] < 1)
        return 1;
    ShdReleaseBlurProgram();
    return Release(SHD_FAMILY_DROP);
}

int ShdLocation(const ShdProgram* program, const char* name)
{
    // Stays -1 for a program outside both lists, a null name, a name the entry does not list, or
    // one beyond the last slot. Types are stripped first, so "repetitions" finds
    // "repetitions:float". Each call splits the list into strings again.
    int found = -1;
    for (std::span<const ShdProgramDef> list : {ShdSceneCatalogue(), ShdScreenCatalogue()})
        for (const ShdProgramDef& def : list)
            if (def.program == program)
                ForEachName(def.uniforms, [&](int i, const std::string& n) {
                    if (i < SHD_MAX_LOCATIONS && name && NameOf(n) == name)
                        found = program->locations[i];
                });
    return found;
}

void ShdForEachProgram(int family, ShdVisitFn fn, void* user)
{
    // Visits entries whether or not they are built. The uniform list is handed over raw, so it may
    // be null and may carry type suffixes.
    for (const ShdProgramDef& def : FamilyDefs(family))
        if (def.family == family)
            fn(def.name, def.program, def.uniforms, user);
}

int ShdReferenceCount(int family)
{
    return family >= 0 && family < SHD_FAMILY_COUNT ? sShd.counts[family] : 0;
}

void ShdSetSourceHook(ShdSourceHook hook)
{
    // Read when a program is built, so programs that already exist keep their sources until their
    // family is rebuilt. Null turns the hook off.
    sShd.hook = hook;
}
