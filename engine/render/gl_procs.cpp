// Extension probe, capability flags, the entry-point table and the GLSL
// program builder.
#include "engine/render/gl_procs.h"

#include "engine/platform/plat_window.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

// Fills the table of GL entry points, decides which optional features may be used and builds GLSL
// programs from that result. GlResolveCoreProcs has to run first, with a context current, because
// GlLoadExtensions reads the driver's strings and limits through the core entries it stores. The
// probe goes by the extension list first and then by whether the entry points resolve, and leaves
// its verdict in gGlCaps. GlBuildProgram trusts the glsl flag from there and does not test single
// pointers.
GlExtProcs gGlProcs;
GlCaps gGlCaps;

// Static storage starts it at null, so the driver's own list is used until a hook is set.
static struct {
    GlExtensionListHook listHook;
} sExt;

// The hook is read only while GlLoadExtensions runs: setting it later changes nothing in gGlCaps
// until the next probe.
void GlSetExtensionListHook(GlExtensionListHook hook)
{
    sExt.listHook = hook;
}

// Zero means found, so callers compare with == 0 and a plain truth test would read the answer
// backwards.
int GlHasExtension(const char* name, const char* list)
{
    // An empty name would match at every position, and a name with a space could match across two
    // neighbouring entries.
    if (!name || !list || !name[0] || std::strchr(name, ' '))
        return 1;
    const size_t length = std::strlen(name);
    // A hit inside a longer name is skipped and the search goes on one character later. Looking
    // for GL_EXT_texture in "GL_EXT_texture3D GL_EXT_texture" rejects offset 0, where the 15th
    // character is '3', and accepts offset 17.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        // The test against list comes first, so p[-1] is not read before the start of the string.
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return 0;
    }
    return 1;
}

bool GlSoftwareRasteriser(const char* renderer)
{
    if (!renderer)
        return false;
    const std::string_view text(renderer);
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // Searches for a substring, since drivers often put a version or device text around the name.
    for (std::string_view name : {"llvmpipe", "softpipe", "swiftshader"})
        if (std::search(text.begin(), text.end(), name.begin(), name.end(), sameLetter) != text.end())
            return true;
    return false;
}

// F is deduced from the slot, so the signature comes from the entry-point list in the header. Null
// is stored like any other result and callers test the slot. A non-null address alone does not
// prove support on some window systems, which is why the extension list is asked first.
template <class F> static void Resolve(F*& slot, const char* name)
{
    slot = reinterpret_cast<F*>(PlatGlGetProcAddress(name));
}

int GlResolveCoreProcs()
{
    // Collects misses without stopping, so the remaining entries are still filled after one is
    // absent.
    int missing = 0;
// The field and the string looked up come from the same token, so they cannot drift apart when the
// list is edited.
#define GL_RESOLVE_CORE(name, ret, params)                                                                             \
    Resolve(gGlProcs.name, #name);                                                                                     \
    missing |= gGlProcs.name == nullptr;
    GL_CORE_PROCS(GL_RESOLVE_CORE)
#undef GL_RESOLVE_CORE
    return missing;
}

// Resolves the named entry points of one extension; when any is missing the
// feature cannot be used, so the flag is cleared rather than left to crash
// on a null call later. An int, 1 when found: the flags are these joined
// by '&', which resolves every entry where '&&' would stop at the first
// missing one.
#define GL_RESOLVE(name) (Resolve(gGlProcs.name, #name), gGlProcs.name != nullptr ? 1 : 0)

static int ReadInt(GLenum name)
{
    // GL leaves the value untouched when it rejects a query, so an unknown limit reads as 0.
    GLint value = 0;
    gGlProcs.glGetIntegerv(name, &value);
    return value;
}

// glGetString gives null on an error; the empty string instead keeps the log's %s and the searches
// valid.
static const char* GlString(GLenum name)
{
    const GLubyte* s = gGlProcs.glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The result is 0 on every path, so what was found has to be read from gGlCaps. It starts from
// cleared flags and pointers, which makes a repeated probe independent of the last one.
int GlLoadExtensions()
{
    // Entry points of an earlier probe may belong to features now refused.
#define GL_CLEAR_EXT(name, ret, params) gGlProcs.name = nullptr;
    GL_EXT_PROCS(GL_CLEAR_EXT)
#undef GL_CLEAR_EXT
    gGlCaps = GlCaps{};
    // Without these two nothing can be asked, and every flag and limit stays 0, textureUnits
    // included.
    if (!gGlProcs.glGetString || !gGlProcs.glGetIntegerv)
        return 0;
    const char* ext = GlString(GL_EXTENSIONS);
    // The hook may answer null: GlHasExtension then reports every extension as absent, and the log
    // line below prints an empty list.
    if (sExt.listHook)
        ext = sExt.listHook(ext);
    GlLog("vendor: %s\n", GlString(GL_VENDOR));
    GlLog("version: %s\n", GlString(GL_VERSION));
    const char* renderer = GlString(GL_RENDERER);
    GlLog("renderer: %s\n", renderer);
    GlLog("extensions: %s\n", ext ? ext : "");
    const RendererSettings& rs = gRendererSettings;
    GlCaps& c = gGlCaps;

    // No flag records this one. The pointer itself, null after the clearing above, tells whether
    // it can be called.
    if (GlHasExtension("GL_EXT_blend_minmax", ext) == 0)
        GL_RESOLVE(glBlendEquationEXT);
    if (GlHasExtension("GL_ARB_texture_compression", ext) == 0) {
        c.textureCompression = GL_RESOLVE(glCompressedTexImage2DARB);
        // S3TC data is uploaded through the compressed-image entry point, so the format is of no
        // use without it.
        if (c.textureCompression && GlHasExtension("GL_EXT_texture_compression_s3tc", ext) == 0)
            c.s3tc = 1;
    }
    if (GlHasExtension("GL_EXT_compiled_vertex_array", ext) == 0)
        c.compiledArrays = GL_RESOLVE(glLockArraysEXT) & GL_RESOLVE(glUnlockArraysEXT);
    if (GlHasExtension("GL_EXT_draw_range_elements", ext) == 0) {
        // Here too the pointer stands in for a flag; the two limits stay 0 without the extension.
        GL_RESOLVE(glDrawRangeElementsEXT);
        c.maxElementsVertices = ReadInt(GL_MAX_ELEMENTS_VERTICES);
        c.maxElementsIndices = ReadInt(GL_MAX_ELEMENTS_INDICES);
        GlLog("max vertices: %d\n", c.maxElementsVertices);
        GlLog("max indices: %d\n", c.maxElementsIndices);
    }
    // The novbo setting skips the lookup altogether, so the pointers stay null as well, and the
    // pbo test below fails with it.
    if (!rs.novbo && GlHasExtension("GL_ARB_vertex_buffer_object", ext) == 0) {
        c.vbo = GL_RESOLVE(glBindBufferARB) & GL_RESOLVE(glGenBuffersARB) & GL_RESOLVE(glDeleteBuffersARB) &
                GL_RESOLVE(glBufferDataARB) & GL_RESOLVE(glBufferSubDataARB) & GL_RESOLVE(glMapBufferARB) &
                GL_RESOLVE(glUnmapBufferARB);
    }
    // Pixel buffers add only new binding targets to the buffer calls resolved above, hence the
    // dependence on vbo.
    if (!rs.nopbo && c.vbo && GlHasExtension("GL_ARB_pixel_buffer_object", ext) == 0)
        c.pbo = 1;
    // Plain GL has one unit, so that is the count without multitexture.
    c.textureUnits = 1;
    if (GlHasExtension("GL_ARB_multitexture", ext) == 0) {
        c.textureUnits = ReadInt(GL_MAX_TEXTURE_UNITS_ARB);
        GlLog("max texture units: %d\n", c.textureUnits);
        c.multitexture =
            GL_RESOLVE(glActiveTextureARB) & GL_RESOLVE(glClientActiveTextureARB) & GL_RESOLVE(glMultiTexCoord2fvARB);
        // The reported count is unusable if a call is missing. A driver that reports 4 units but
        // lacks glMultiTexCoord2fvARB ends with 1, although the log already says 4.
        if (!c.multitexture)
            c.textureUnits = 1;
    }
    // The comparison turns the 0-for-found result into a 1-for-present flag. Features tested this
    // way have no entry points of their own in the table.
    c.envCombine = GlHasExtension("GL_ARB_texture_env_combine", ext) == 0;
    c.separateSpecular = GlHasExtension("GL_EXT_separate_specular_color", ext) == 0;
    c.maxTextureSize = ReadInt(GL_MAX_TEXTURE_SIZE);
    GlLog("texture max size: %d\n", c.maxTextureSize);
    c.edgeClamp = GlHasExtension("GL_EXT_texture_edge_clamp", ext) == 0;
    c.rescaleNormal = GlHasExtension("GL_EXT_rescale_normal", ext) == 0;
    if (GlHasExtension("GL_ARB_texture_cube_map", ext) == 0) {
        c.maxCubeSize = ReadInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB);
        c.cubeMap = 1;
        GlLog("max cubemap texture size: %d\n", c.maxCubeSize);
    }
    c.nonPowerOfTwo = GlHasExtension("GL_ARB_texture_non_power_of_two", ext) == 0;
    if (!rs.nofbo && GlHasExtension("GL_EXT_framebuffer_object", ext) == 0) {
        c.fbo = GL_RESOLVE(glGenFramebuffersEXT) & GL_RESOLVE(glBindFramebufferEXT) &
                GL_RESOLVE(glFramebufferTexture2DEXT) & GL_RESOLVE(glDeleteFramebuffersEXT) &
                GL_RESOLVE(glGenRenderbuffersEXT) & GL_RESOLVE(glBindRenderbufferEXT) &
                GL_RESOLVE(glRenderbufferStorageEXT) & GL_RESOLVE(glFramebufferRenderbufferEXT) &
                GL_RESOLVE(glDeleteRenderbuffersEXT) & GL_RESOLVE(glCheckFramebufferStatusEXT);
        // Both are required: a multisampled renderbuffer cannot be sampled as a texture, and the
        // blit is what resolves it into one that can.
        if (GlHasExtension("GL_EXT_framebuffer_multisample", ext) == 0 &&
            GlHasExtension("GL_EXT_framebuffer_blit", ext) == 0) {
            c.fboMultisample = GL_RESOLVE(glRenderbufferStorageMultisampleEXT) & GL_RESOLVE(glBlitFramebufferEXT);
            c.maxSamples = ReadInt(GL_MAX_SAMPLES_EXT);
            GlLog("max samples: %d\n", c.maxSamples);
        }
    }
    if (GlHasExtension("GL_EXT_texture_filter_anisotropic", ext) == 0) {
        // Anisotropic filtering costs a graphics card next to nothing, but a
        // software rasteriser runs its elliptical filter per pixel and takes
        // seconds to minutes a frame over grazing road: there it goes unused.
        if (GlSoftwareRasteriser(renderer)) {
            // The flag and the maximum keep the 0 of the reset, as if the extension were absent.
            GlLog("anisotropic filtering not used on a software rasteriser\n");
        } else {
            gGlProcs.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &c.maxAnisotropy);
            GlLog("max texture max anisotropy: %f\n", c.maxAnisotropy);
            c.anisotropy = 1;
        }
    }
    c.generateMipmap = GlHasExtension("GL_SGIS_generate_mipmap", ext) == 0;
    // GlInitDefaultState tests this pointer rather than the flag before it lifts colour clamping.
    if (GlHasExtension("GL_ARB_color_buffer_float", ext) == 0)
        c.colorBufferFloat = GL_RESOLVE(glClampColorARB);
    c.textureFloat = GlHasExtension("GL_ARB_texture_float", ext) == 0;
    // GLSL needs all four. Returning here leaves the flag, both texture limits and the program
    // entry points at zero, so GlBuildProgram fails and GlUseProgram stays on fixed function.
    if (GlHasExtension("GL_ARB_shading_language_100", ext) != 0 || GlHasExtension("GL_ARB_shader_objects", ext) != 0 ||
        GlHasExtension("GL_ARB_vertex_shader", ext) != 0 || GlHasExtension("GL_ARB_fragment_shader", ext) != 0)
        return 0;
    // One missing entry makes the whole flag 0 while the others remain filled, so a single
    // non-null pointer does not show that programs can be built.
    c.glsl = GL_RESOLVE(glCreateProgramObjectARB) & GL_RESOLVE(glCreateShaderObjectARB) &
             GL_RESOLVE(glShaderSourceARB) & GL_RESOLVE(glCompileShaderARB) & GL_RESOLVE(glGetInfoLogARB) &
             GL_RESOLVE(glAttachObjectARB) & GL_RESOLVE(glLinkProgramARB) & GL_RESOLVE(glUseProgramObjectARB) &
             GL_RESOLVE(glGetUniformLocationARB) & GL_RESOLVE(glGetAttribLocationARB) & GL_RESOLVE(glUniform1iARB) &
             GL_RESOLVE(glUniform1fARB) & GL_RESOLVE(glUniform2fvARB) & GL_RESOLVE(glUniform3fARB) &
             GL_RESOLVE(glUniformMatrix3fvARB) & GL_RESOLVE(glUniformMatrix4fvARB) &
             GL_RESOLVE(glEnableVertexAttribArrayARB) & GL_RESOLVE(glDisableVertexAttribArrayARB) &
             GL_RESOLVE(glVertexAttribPointerARB) & GL_RESOLVE(glDeleteObjectARB) &
             GL_RESOLVE(glGetObjectParameterivARB);
    c.maxTextureImageUnits = ReadInt(GL_MAX_TEXTURE_IMAGE_UNITS_ARB);
    GlLog("max texture image units: %d\n", c.maxTextureImageUnits);
    c.maxTextureCoords = ReadInt(GL_MAX_TEXTURE_COORDS_ARB);
    GlLog("max texture coords: %d\n", c.maxTextureCoords);
    return 0;
}

// Has to follow GlLoadExtensions, whose reset of gGlCaps would set multisampleFormat back to 0.
int DspLoadWglExtensions()
{
    gGlCaps.pbuffer = 0;
    gGlCaps.renderTexture = 0;
    gGlCaps.multisampleFormat = 1;
    return 0;
}

// Compiles one shader; its object, or 0 when it does not compile.
static GLhandleARB CompileShader(GLenum kind, const char* source, char* infoLog, int logSize)
{
    // The caller must have checked the glsl flag, as no pointer is tested here. It also lends the
    // buffer for the info log, of logSize bytes.
    GlExtProcs& p = gGlProcs;
    const GLhandleARB shader = p.glCreateShaderObjectARB(kind);
    if (!shader)
        return 0;
    // A null length array tells GL that the source ends at its terminator.
    p.glShaderSourceARB(shader, 1, &source, nullptr);
    p.glCompileShaderARB(shader);
    GLint compiled = 0;
    p.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) {
        // Terminated beforehand, so the log line stays readable if the driver writes nothing.
        infoLog[0] = '\0';
        p.glGetInfoLogARB(shader, logSize, nullptr, infoLog);
        GlLog("%s shader does not compile: %s\n", kind == GL_VERTEX_SHADER_ARB ? "vertex" : "fragment", infoLog);
        // The caller receives only 0 and could not delete the object itself.
        p.glDeleteObjectARB(shader);
        return 0;
    }
    return shader;
}

int GlBuildProgram(ShaderProgram* out, const char* vertexSource, const char* fragmentSource)
{
    *out = ShaderProgram{};
    // The record was cleared just before, so after any failure its names are 0.
    if (!gGlCaps.glsl || (!vertexSource && !fragmentSource))
        return 1;
    GlExtProcs& p = gGlProcs;
    // GL cuts a longer log to fit, terminator included.
    char infoLog[1000];
    GLhandleARB vs = 0, fs = 0;
    // A source that was given but fails ends the build; it is not replaced by linking the other
    // stage alone.
    if (vertexSource && !(vs = CompileShader(GL_VERTEX_SHADER_ARB, vertexSource, infoLog, sizeof(infoLog)))) {
        return 1;
    }
    // The vertex shader may already exist here and has to be deleted on this path.
    if (fragmentSource && !(fs = CompileShader(GL_FRAGMENT_SHADER_ARB, fragmentSource, infoLog, sizeof(infoLog)))) {
        if (vs)
            p.glDeleteObjectARB(vs);
        return 1;
    }
    const GLhandleARB program = p.glCreateProgramObjectARB();
    GLint linked = 0;
    // If no program object was made, linked is still 0 and the clean-up below handles it like a
    // failed link.
    if (program) {
        if (vs)
            p.glAttachObjectARB(program, vs);
        if (fs)
            p.glAttachObjectARB(program, fs);
        p.glLinkProgramARB(program);
        p.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        if (!linked) {
            infoLog[0] = '\0';
            p.glGetInfoLogARB(program, sizeof(infoLog), nullptr, infoLog);
            GlLog("program does not link: %s\n", infoLog);
        }
    }
    if (!linked) {
        if (program)
            p.glDeleteObjectARB(program);
        if (vs)
            p.glDeleteObjectARB(vs);
        if (fs)
            p.glDeleteObjectARB(fs);
        return 1;
    }
    // On success the shader objects are kept beside the program, and all three pass to the caller
    // to delete.
    out->program = program;
    out->vertexShader = vs;
    out->fragmentShader = fs;
    return 0;
}
