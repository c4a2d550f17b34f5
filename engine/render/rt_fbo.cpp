// The FBO back end of render targets.
#include "engine/render/rt_fbo.h"

#include "engine/core/handle_table.h"
#include "engine/render/gl_log.h"
#include "engine/render/tex_object.h"

#include <algorithm>

// Builds, binds, resolves and deletes frame buffer objects whose GL names sit in records found by
// handle in sFboTable. Creation adds a record, fills it with GL objects, checks completeness and
// hands the handle out only when the driver accepts the result; otherwise the objects and the
// record go again. A multisampled target has two frame buffers: drawing goes into msFrameBuffer,
// and RtFboResolve copies its colour into frameBuffer. A caller therefore binds, picks a face if
// the target is a cube, draws, resolves and only then reads the picture.
static HandleTable* sFboTable;

// Doubles from 1 until v is reached, so 600 gives 1024, 1024 stays 1024, and zero or less gives 1.
// The bound on p stops the shift at 2^30, before a signed int could overflow.
static int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Sample count of a new FBO: 1 or less is single-sampled.
static int SampleCount(int requested)
{
    if (!gGlCaps.fboMultisample)
        return 1;
    // A request for 8 where the driver's limit is 4 gives 4. The creators test the result, not the
    // request, to choose between the plain and the multisampled path.
    return std::min(requested, gGlCaps.maxSamples);
}

// Leaves the new renderbuffer bound; the caller still has to attach it to the bound frame buffer.
// Colour and depth of one frame buffer must agree in sample count, so both are made with the same
// samples value.
static GLuint NewRenderbuffer(int samples, GLenum format, int width, int height)
{
    GlExtProcs& p = gGlProcs;
    GLuint rb = 0;
    p.glGenRenderbuffersEXT(1, &rb);
    p.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
    if (samples > 1)
        p.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, width, height);
    else
        p.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
    return rb;
}

// Takes the name by reference and zeroes it, so a record cleaned twice does not delete the same
// name again.
static void DeleteFramebuffer(GLuint& fb)
{
    if (fb)
        gGlProcs.glDeleteFramebuffersEXT(1, &fb);
    fb = 0;
}

static void DeleteRenderbuffer(GLuint& rb)
{
    if (rb)
        gGlProcs.glDeleteRenderbuffersEXT(1, &rb);
    rb = 0;
}

// Every object of the record goes, whichever kind it is.
static void DeleteObjects(FboRecord* r)
{
    DeleteRenderbuffer(r->depthRenderbuffer);
    DeleteRenderbuffer(r->colourRenderbuffer);
    DeleteRenderbuffer(r->msColourRenderbuffer);
    DeleteFramebuffer(r->msFrameBuffer);
    DeleteFramebuffer(r->frameBuffer);
    // Only a texture made by RtCreateFbo is deleted; one given by the caller is merely forgotten.
    // Renderbuffer-only records have hasTexture 0 and skip this.
    if (r->hasTexture && !r->textureGiven && r->texture)
        TexDelete(r->texture);
    r->texture = 0;
}

static bool Complete(GLuint fb)
{
    GlExtProcs& p = gGlProcs;
    p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    const GLenum status = p.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        GlLog("frame buffer incomplete: 0x%x\n", static_cast<unsigned>(status));
        return false;
    }
    return true;
}

// The frame buffer bound now, given back after a creation so that a target
// being drawn into stays bound.
static GLuint BoundFramebuffer()
{
    GLint fb = 0;
    gGlProcs.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    return static_cast<GLuint>(fb);
}

// The objects go first because their names are read from the record, which must not be used once
// HndRemove has run. It works on a half-built record too, since names not made yet are still zero.
static int Fail(int handle, FboRecord* r, GLuint restore, int* outHandle)
{
    DeleteObjects(r);
    HndRemove(sFboTable, handle);
    gGlProcs.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gGlProcs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, restore);
    *outHandle = 0;
    return 1;
}

// The multisampled frame buffer is checked as well; the caller's binding
// comes back either way.
static int Finish(int handle, FboRecord* r, bool ok, GLuint restore, int* outHandle)
{
    // Testing ok first keeps a refusal of frameBuffer from being overwritten by a good result for
    // msFrameBuffer.
    if (ok && r->msFrameBuffer)
        ok = Complete(r->msFrameBuffer);
    if (!ok)
        return Fail(handle, r, restore, outHandle);
    gGlProcs.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gGlProcs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, restore);
    *outHandle = handle;
    return 0;
}

// A zero-filled record, or null when nothing can be made of that size.
static FboRecord* AddRecord(int* handle, int width, int height)
{
    if (!gGlCaps.fbo || width <= 0 || height <= 0)
        return nullptr;
    return static_cast<FboRecord*>(HndAdd(sFboTable, handle, sizeof(FboRecord)));
}

// The null pixel pointer reserves storage without filling it, so the contents are undefined until
// something is drawn. Float colour has 16 bits per channel and keeps values above 1, which RGBA8
// would clamp.
static void DefineLevel0(GLenum target, int width, int height, int floatColour)
{
    gGlProcs.glTexImage2D(target, 0, floatColour ? GL_RGBA16F_ARB : GL_RGBA8, width, height, 0, GL_RGBA,
                          floatColour ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
}

// Works in a fixed order: the texture settles the final size, the renderbuffers are made at that
// size, and the completeness check comes last. *handle stays 0 on failure, and *texture is written
// only on success, so the caller's texture name survives a failed call.
int RtCreateFbo(int* handle, GLuint* texture, int textureGiven, int width, int height, int cube, int samples,
                int floatColour, int depth, int mipmapped)
{
    *handle = 0;
    int h = 0;
    FboRecord* r = texture ? AddRecord(&h, width, height) : nullptr;
    if (!r)
        return 1;
    GlExtProcs& p = gGlProcs;
    const GLuint restore = BoundFramebuffer();
    const int s = SampleCount(samples);
    const GLenum colourFormat = floatColour ? GL_RGBA16F_ARB : GL_RGBA8;
    r->hasTexture = 1;
    r->textureGiven = textureGiven ? 1 : 0;
    r->cube = cube ? 1 : 0;
    p.glGenFramebuffersEXT(1, &r->frameBuffer);
    if (cube) {
        // Cube faces must be square, so width alone sets the size and height only has to be
        // positive. Without non-power-of-two support a width of 200 becomes 256.
        const int size = gGlCaps.nonPowerOfTwo ? width : NextPowerOfTwo(width);
        if (textureGiven)
            r->texture = *texture;
        else if (TexCreateCubeMap(&r->texture, size, mipmapped) != 0)
            return Fail(h, r, restore, handle);
        // The faces are defined through the current cube binding, so the bind must come first. A
        // given texture is redefined as well, and loses what its faces held at level 0.
        TexBindCubeMap(r->texture);
        for (int face = 0; face < 6; face++)
            DefineLevel0(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, size, size, floatColour);
        r->width = r->height = size;
    } else {
        // Where powers of two are needed, 800 x 600 becomes 1024 x 1024. Code that needs the true
        // size has to read it from the record.
        r->width = gGlCaps.nonPowerOfTwo ? width : NextPowerOfTwo(width);
        r->height = gGlCaps.nonPowerOfTwo ? height : NextPowerOfTwo(height);
        if (textureGiven) {
            // A given 2D texture gets no storage here, unlike a given cube map. It must already
            // have a level 0 of the record's size to fit the other attachments.
            r->texture = *texture;
        } else {
            TexCreateEmpty(&r->texture, TEX_CLAMP_S | TEX_CLAMP_T, mipmapped);
            DefineLevel0(GL_TEXTURE_2D, r->width, r->height, floatColour);
        }
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->frameBuffer);
        p.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, r->texture, 0);
    }
    if (s > 1) {
        // With multisampling the renderbuffers belong to msFrameBuffer alone. frameBuffer keeps
        // just the texture and needs no depth, because the resolve copies only colour.
        p.glGenFramebuffersEXT(1, &r->msFrameBuffer);
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->msFrameBuffer);
        r->colourRenderbuffer = NewRenderbuffer(s, colourFormat, r->width, r->height);
        p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                       r->colourRenderbuffer);
        if (depth) {
            r->depthRenderbuffer = NewRenderbuffer(s, GL_DEPTH_COMPONENT24, r->width, r->height);
            p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                           r->depthRenderbuffer);
        }
    } else if (depth) {
        // For a cube nothing has bound frameBuffer yet at this point, and the attachment below
        // acts on whatever is bound.
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->frameBuffer);
        r->depthRenderbuffer = NewRenderbuffer(1, GL_DEPTH_COMPONENT24, r->width, r->height);
        p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       r->depthRenderbuffer);
    }
    // A cube FBO has no colour attachment until a face is chosen; face 0
    // stands in for the check only.
    bool ok;
    if (cube) {
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->frameBuffer);
        p.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                                    r->texture, 0);
        ok = Complete(r->frameBuffer);
        p.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 0);
    } else {
        ok = Complete(r->frameBuffer);
    }
    if (Finish(h, r, ok, restore, handle) != 0)
        return 1;
    *texture = r->texture;
    return 0;
}

// Keeps the exact size asked for, since the power-of-two rule concerns textures and not
// renderbuffers. hasTexture stays 0 from the zero-filled record, which is how RtFboResolve later
// recognises this kind.
int RtCreateScreenFbo(int* handle, int width, int height, int samples)
{
    *handle = 0;
    int h = 0;
    FboRecord* r = AddRecord(&h, width, height);
    if (!r)
        return 1;
    GlExtProcs& p = gGlProcs;
    const GLuint restore = BoundFramebuffer();
    const int s = SampleCount(samples);
    r->width = width;
    r->height = height;
    p.glGenFramebuffersEXT(1, &r->frameBuffer);
    p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->frameBuffer);
    r->colourRenderbuffer = NewRenderbuffer(1, GL_RGBA8, width, height);
    p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                   r->colourRenderbuffer);
    // Depth goes to the frame buffer that is drawn into: frameBuffer here, msFrameBuffer below. In
    // the multisampled case frameBuffer holds only the colour that the resolve writes.
    if (s < 2) {
        r->depthRenderbuffer = NewRenderbuffer(1, GL_DEPTH_COMPONENT24, width, height);
        p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       r->depthRenderbuffer);
    } else {
        p.glGenFramebuffersEXT(1, &r->msFrameBuffer);
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->msFrameBuffer);
        r->msColourRenderbuffer = NewRenderbuffer(s, GL_RGBA8, width, height);
        p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                       r->msColourRenderbuffer);
        r->depthRenderbuffer = NewRenderbuffer(s, GL_DEPTH_COMPONENT24, width, height);
        p.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       r->depthRenderbuffer);
    }
    return Finish(h, r, Complete(r->frameBuffer), restore, handle);
}

static FboRecord* Find(int handle)
{
    return static_cast<FboRecord*>(HndFind(sFboTable, handle));
}

const FboRecord* RtFboFind(int handle)
{
    return Find(handle);
}

int RtFboCount()
{
    return HndCount(sFboTable);
}

void RtFboResetTable()
{
    HndFreeAll(sFboTable);
}

// A renderbuffer-only record delete through the texture path would leave its
// colour renderbuffers behind: both paths delete everything the record holds.
int RtDeleteFbo(int handle)
{
    FboRecord* r = Find(handle);
    if (!r)
        return 1;
    DeleteObjects(r);
    HndRemove(sFboTable, handle);
    return 0;
}

int RtDeleteScreenFbo(int handle)
{
    return RtDeleteFbo(handle);
}

// Prefers the multisampled frame buffer, so what is drawn after this reaches frameBuffer only
// through RtFboResolve.
int RtFboBind(int handle)
{
    const FboRecord* r = Find(handle);
    if (!r)
        return 1;
    const GLuint fb = r->msFrameBuffer ? r->msFrameBuffer : r->frameBuffer;
    if (fb)
        gGlProcs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    return 0;
}

// The handle is only checked for existence, not for being the one bound. Name 0 is the window's
// own frame buffer; an unknown handle leaves the binding alone.
int RtFboUnbind(int handle)
{
    if (!Find(handle))
        return 1;
    gGlProcs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return 0;
}

int RtFboSelectFace(int handle, int face)
{
    const FboRecord* r = Find(handle);
    if (!r)
        return 1;
    // This test comes before the range test, so a 2D target accepts any face number, even -1. On a
    // cube, -1 returns 1 and the attached face stays.
    if (!r->cube)
        return 0;
    if (face < 0 || face > 5)
        return 1;
    GlExtProcs& p = gGlProcs;
    // The attach call acts on the bound frame buffer, and the face belongs on frameBuffer, not on
    // the multisampled one. The detour ends with msFrameBuffer bound for drawing. A single-sampled
    // cube must already be bound by the caller.
    if (r->msFrameBuffer)
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->frameBuffer);
    p.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                r->texture, 0);
    if (r->msFrameBuffer)
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->msFrameBuffer);
    return 0;
}

int RtFboResolve(int handle)
{
    const FboRecord* r = Find(handle);
    if (!r)
        return 1;
    if (!r->msFrameBuffer)
        return 0;
    GlExtProcs& p = gGlProcs;
    // Reading from one frame buffer and drawing to the other makes the blit average the samples.
    // Both rectangles must have the same size for a multisampled source, so the copy never scales.
    // Depth is not copied.
    p.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, r->msFrameBuffer);
    p.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, r->frameBuffer);
    p.glBlitFramebufferEXT(0, 0, r->width, r->height, 0, 0, r->width, r->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // A renderbuffer-only target ends with frameBuffer bound for reading too, because pixels
    // cannot be read back from a multisampled frame buffer. A texture target is read through its
    // texture and keeps the split bindings.
    if (!r->hasTexture)
        p.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->frameBuffer);
    return 0;
}
