// The renderer's one table of GL entry points, its capability flags and the
// program builder. Every GL call of the renderer goes through gGlProcs, GL 1.1
// included, so that a test can count or stub any call; the table is resolved
// once with a context current and serves every later context of the driver.
#pragma once

#include <cstdint>

// Types and constants only: every call goes through the table below.
#include <GL/gl.h>
#include <GL/glext.h>

// Name, return type and parameters of every entry point in the table.
// clang-format off
#define GL_CORE_PROCS(X) \
    X(glGetString, const GLubyte*, (GLenum name)) \
    X(glGetIntegerv, void, (GLenum name, GLint* data)) \
    X(glGetFloatv, void, (GLenum name, GLfloat* data)) \
    X(glGetError, GLenum, ()) \
    X(glEnable, void, (GLenum cap)) \
    X(glDisable, void, (GLenum cap)) \
    X(glIsEnabled, GLboolean, (GLenum cap)) \
    X(glBlendFunc, void, (GLenum src, GLenum dst)) \
    X(glLogicOp, void, (GLenum op)) \
    X(glAlphaFunc, void, (GLenum func, GLfloat ref)) \
    X(glDepthMask, void, (GLboolean flag)) \
    X(glDepthFunc, void, (GLenum func)) \
    X(glPolygonOffset, void, (GLfloat factor, GLfloat units)) \
    X(glFrontFace, void, (GLenum mode)) \
    X(glCullFace, void, (GLenum mode)) \
    X(glClearColor, void, (GLfloat r, GLfloat g, GLfloat b, GLfloat a)) \
    X(glClear, void, (GLbitfield mask)) \
    X(glTexEnvi, void, (GLenum target, GLenum name, GLint value)) \
    X(glEnableClientState, void, (GLenum array)) \
    X(glDisableClientState, void, (GLenum array)) \
    X(glMatrixMode, void, (GLenum mode)) \
    X(glLoadIdentity, void, ()) \
    X(glViewport, void, (GLint x, GLint y, GLsizei w, GLsizei h)) \
    X(glScissor, void, (GLint x, GLint y, GLsizei w, GLsizei h)) \
    X(glColorMask, void, (GLboolean r, GLboolean g, GLboolean b, GLboolean a)) \
    X(glFogfv, void, (GLenum name, const GLfloat* values)) \
    X(glBindTexture, void, (GLenum target, GLuint texture)) \
    X(glBegin, void, (GLenum mode)) \
    X(glEnd, void, ()) \
    X(glColor3f, void, (GLfloat r, GLfloat g, GLfloat b)) \
    X(glVertex3f, void, (GLfloat x, GLfloat y, GLfloat z)) \
    X(glReadBuffer, void, (GLenum mode)) \
    X(glReadPixels, void, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)) \
    X(glFlush, void, ()) \
    X(glFinish, void, ()) \
    X(glGenTextures, void, (GLsizei n, GLuint* textures)) \
    X(glDeleteTextures, void, (GLsizei n, const GLuint* textures)) \
    X(glTexParameteri, void, (GLenum target, GLenum name, GLint value)) \
    X(glTexParameterf, void, (GLenum target, GLenum name, GLfloat value)) \
    X(glTexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    X(glTexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
    X(glPixelStorei, void, (GLenum name, GLint value)) \
    X(glGetTexLevelParameteriv, void, (GLenum target, GLint level, GLenum name, GLint* value)) \
    X(glGetTexImage, void, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels)) \
    X(glGetTexParameteriv, void, (GLenum target, GLenum name, GLint* value)) \
    X(glGetTexParameterfv, void, (GLenum target, GLenum name, GLfloat* value)) \
    X(glColor4ub, void, (GLubyte r, GLubyte g, GLubyte b, GLubyte a)) \
    X(glTexCoord2f, void, (GLfloat s, GLfloat t)) \
    X(glPolygonMode, void, (GLenum face, GLenum mode)) \
    X(glLoadMatrixf, void, (const GLfloat* m)) \
    X(glVertexPointer, void, (GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(glNormalPointer, void, (GLenum type, GLsizei stride, const void* pointer)) \
    X(glColorPointer, void, (GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(glTexCoordPointer, void, (GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(glDrawElements, void, (GLenum mode, GLsizei count, GLenum type, const void* indices)) \
    X(glTexGeni, void, (GLenum coord, GLenum name, GLint param)) \
    X(glFogi, void, (GLenum name, GLint param)) \
    X(glFogf, void, (GLenum name, GLfloat param)) \
    X(glMaterialfv, void, (GLenum face, GLenum name, const GLfloat* values)) \
    X(glColorMaterial, void, (GLenum face, GLenum mode)) \
    X(glNormal3f, void, (GLfloat x, GLfloat y, GLfloat z)) \
    X(glMaterialf, void, (GLenum face, GLenum name, GLfloat value)) \
    X(glLightfv, void, (GLenum light, GLenum name, const GLfloat* values)) \
    X(glLightModelfv, void, (GLenum name, const GLfloat* values)) \
    X(glTexGenfv, void, (GLenum coord, GLenum name, const GLfloat* values)) \
    X(glColor4f, void, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))

#define GL_EXT_PROCS(X) \
    X(glBlendEquationEXT, void, (GLenum mode)) \
    X(glCompressedTexImage2DARB, void, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)) \
    X(glLockArraysEXT, void, (GLint first, GLsizei count)) \
    X(glUnlockArraysEXT, void, ()) \
    X(glDrawRangeElementsEXT, void, (GLenum, GLuint, GLuint, GLsizei, GLenum, const void*)) \
    X(glBindBufferARB, void, (GLenum target, GLuint buffer)) \
    X(glGenBuffersARB, void, (GLsizei n, GLuint* buffers)) \
    X(glDeleteBuffersARB, void, (GLsizei n, const GLuint* buffers)) \
    X(glBufferDataARB, void, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)) \
    X(glBufferSubDataARB, void, (GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data)) \
    X(glMapBufferARB, void*, (GLenum target, GLenum access)) \
    X(glUnmapBufferARB, GLboolean, (GLenum target)) \
    X(glActiveTextureARB, void, (GLenum unit)) \
    X(glClientActiveTextureARB, void, (GLenum unit)) \
    X(glMultiTexCoord2fvARB, void, (GLenum unit, const GLfloat* v)) \
    X(glGenFramebuffersEXT, void, (GLsizei n, GLuint* ids)) \
    X(glBindFramebufferEXT, void, (GLenum target, GLuint id)) \
    X(glFramebufferTexture2DEXT, void, (GLenum, GLenum, GLenum, GLuint, GLint)) \
    X(glDeleteFramebuffersEXT, void, (GLsizei n, const GLuint* ids)) \
    X(glGenRenderbuffersEXT, void, (GLsizei n, GLuint* ids)) \
    X(glBindRenderbufferEXT, void, (GLenum target, GLuint id)) \
    X(glRenderbufferStorageEXT, void, (GLenum, GLenum, GLsizei, GLsizei)) \
    X(glFramebufferRenderbufferEXT, void, (GLenum, GLenum, GLenum, GLuint)) \
    X(glDeleteRenderbuffersEXT, void, (GLsizei n, const GLuint* ids)) \
    X(glCheckFramebufferStatusEXT, GLenum, (GLenum target)) \
    X(glRenderbufferStorageMultisampleEXT, void, (GLenum, GLsizei, GLenum, GLsizei, GLsizei)) \
    X(glBlitFramebufferEXT, void, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
    X(glClampColorARB, void, (GLenum target, GLenum clamp)) \
    X(glCreateProgramObjectARB, GLhandleARB, ()) \
    X(glCreateShaderObjectARB, GLhandleARB, (GLenum type)) \
    X(glShaderSourceARB, void, (GLhandleARB, GLsizei, const GLcharARB**, const GLint*)) \
    X(glCompileShaderARB, void, (GLhandleARB shader)) \
    X(glGetInfoLogARB, void, (GLhandleARB, GLsizei, GLsizei*, GLcharARB*)) \
    X(glAttachObjectARB, void, (GLhandleARB program, GLhandleARB shader)) \
    X(glLinkProgramARB, void, (GLhandleARB program)) \
    X(glUseProgramObjectARB, void, (GLhandleARB program)) \
    X(glGetUniformLocationARB, GLint, (GLhandleARB program, const GLcharARB* name)) \
    X(glGetAttribLocationARB, GLint, (GLhandleARB program, const GLcharARB* name)) \
    X(glUniform1iARB, void, (GLint location, GLint v)) \
    X(glUniform1fARB, void, (GLint location, GLfloat v)) \
    X(glUniform2fvARB, void, (GLint location, GLsizei count, const GLfloat* v)) \
    X(glUniform3fARB, void, (GLint location, GLfloat a, GLfloat b, GLfloat c)) \
    X(glUniformMatrix3fvARB, void, (GLint, GLsizei, GLboolean, const GLfloat*)) \
    X(glUniformMatrix4fvARB, void, (GLint, GLsizei, GLboolean, const GLfloat*)) \
    X(glEnableVertexAttribArrayARB, void, (GLuint index)) \
    X(glDisableVertexAttribArrayARB, void, (GLuint index)) \
    X(glVertexAttribPointerARB, void, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)) \
    X(glDeleteObjectARB, void, (GLhandleARB object)) \
    X(glGetObjectParameterivARB, void, (GLhandleARB object, GLenum name, GLint* value))
// clang-format on

#define GL_PROC_FIELD(name, ret, params) ret(*name) params;
struct GlExtProcs {
    GL_CORE_PROCS(GL_PROC_FIELD)
    GL_EXT_PROCS(GL_PROC_FIELD)
};
#undef GL_PROC_FIELD

extern GlExtProcs gGlProcs;

// Capability flags (0 or 1) and limits, decided once at display start.
struct GlCaps {
    int maxTextureSize;
    int multitexture;
    int textureUnits;
    int envCombine;
    int compiledArrays;
    int textureCompression;
    int s3tc;
    int anisotropy;
    float maxAnisotropy;
    int separateSpecular;
    int nonPowerOfTwo;
    int colorBufferFloat;
    int textureFloat;
    int pbuffer;
    int renderTexture;
    int fbo;
    int fboMultisample;
    int maxSamples;
    int pbo;
    int multisampleFormat;
    int cubeMap;
    int maxCubeSize;
    int generateMipmap;
    int edgeClamp;
    int rescaleNormal;
    int maxElementsVertices;
    int maxElementsIndices;
    int vbo;
    int glsl;
    int maxTextureImageUnits;
    int maxTextureCoords;
};
static_assert(sizeof(GlCaps) == 31 * 4);

extern GlCaps gGlCaps;

// The three GL names that open every shader program record.
struct ShaderProgram {
    GLuint program;
    GLuint vertexShader;
    GLuint fragmentShader;
};

// 0 when name occurs as a whole word of the space-separated list, else 1; a
// null list, an empty name or a name holding a space give 1.
int GlHasExtension(const char* name, const char* list);

// True when the GL_RENDERER string names a software rasteriser (llvmpipe,
// softpipe, SwiftShader; any case); false for a null string.
bool GlSoftwareRasteriser(const char* renderer);

// Resolves the GL 1.1 entry points of the current context; 0, or 1 when one
// is missing (no usable GL).
int GlResolveCoreProcs();

// Reads the driver's strings, fills gGlCaps and the extension entry points
// and writes the report to the renderer log. Needs a current context. 0.
int GlLoadExtensions();

// Window-system flags: swap control is SDL's, multisampled formats are
// always asked through GL attributes, pixel buffers do not exist here.
int DspLoadWglExtensions();

// Hook for tests standing in for a driver: given the driver's extension
// list, returns the list the probe uses. Null restores the driver's own.
typedef const char* (*GlExtensionListHook)(const char* driverList);
void GlSetExtensionListHook(GlExtensionListHook hook);

// Builds one GLSL program from the sources given (either may be null). 0, or
// 1 without GLSL, without any source, or when a shader does not compile or
// the program does not link (the info log goes to the renderer log and the
// objects are deleted).
int GlBuildProgram(ShaderProgram* out, const char* vertexSource, const char* fragmentSource);
