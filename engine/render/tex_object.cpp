// Texture objects on the current context: creation paths, the quality table,
// filters, pixel-buffer streaming and deletion.
#include "engine/render/tex_object.h"

#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Creates, fills and deletes GL textures, choosing formats and filters from the render options and
// the driver's capabilities. The 2D creation functions generate and bind a name, set its
// parameters, send the levels and store the name in out, leaving the texture bound. Levels made in
// software come from TexWalkMipChain, whose callbacks send them to GL one by one. The static
// helpers and the upload functions for levels and cube faces act on whatever is bound, so binding
// must come first. TexDelete also clears the name from the bindings recorded in gGlState.
int TexQualityOption()
{
    return std::clamp(gRenderOptions.words[0].i, 0, 4);
}

// The order of the two tests lets one fallback lead to the next: 4 without S3TC becomes 3, and 3
// without any texture compression becomes 0. TEX_NEVER_COMPRESS wins over the option and gives the
// plain 8-bit formats.
int TexEffectiveQuality(int quality, int uploadOptions)
{
    if (uploadOptions & TEX_NEVER_COMPRESS)
        return 1;
    quality = std::clamp(quality, 0, 4);
    if (quality == 4 && !gGlCaps.s3tc)
        quality = 3;
    if (quality == 3 && !gGlCaps.textureCompression)
        quality = 0;
    return quality;
}

// An opaque RGBA picture gets an RGB format, so its alpha is dropped on upload. Alpha textures
// ignore the quality. Quality 0 names an unsized format and leaves the precision to the driver.
GLenum TexInternalFormat(int pixelType, int quality, int opaque)
{
    if (pixelType == TEX_PIXELS_ALPHA)
        return GL_ALPHA8;
    const bool rgb = pixelType == TEX_PIXELS_RGB || opaque;
    switch (quality) {
    case 1:
        return rgb ? GL_RGB8 : GL_RGBA8;
    case 2:
        return rgb ? GL_RGB5_A1 : GL_RGBA4;
    case 3:
        return rgb ? GL_COMPRESSED_RGB_ARB : GL_COMPRESSED_RGBA_ARB;
    case 4:
        return rgb ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return rgb ? GL_RGB : GL_RGBA;
    }
}

static GLenum PixelFormat(int pixelType)
{
    return pixelType == TEX_PIXELS_RGBA ? GL_RGBA : pixelType == TEX_PIXELS_RGB ? GL_RGB : GL_ALPHA;
}

// Without edge clamping the older GL_CLAMP is used, which with linear filtering can blend the
// border colour into the edge texels.
static GLint ClampMode()
{
    return gGlCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}

static void SetAnisotropy(GLenum target)
{
    if (!gGlCaps.anisotropy)
        return;
    // The option is capped by the driver's limit: 16 asked with a limit of 8 sets 8. Below 2
    // nothing is set and the texture keeps GL's default of 1.
    const float a = std::min(gRenderOptions.words[3].f, gGlCaps.maxAnisotropy);
    if (a >= 2.0f)
        gGlProcs.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
}

// Wrap modes from the wrap flags, linear magnification and the given
// minification of the bound 2D texture.
static void SetParams(int wrapFlags, GLint minFilter)
{
    auto& p = gGlProcs;
    p.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (wrapFlags & TEX_CLAMP_S) ? ClampMode() : GL_REPEAT);
    p.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (wrapFlags & TEX_CLAMP_T) ? ClampMode() : GL_REPEAT);
    p.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minification expects mip levels, so a texture with a single level would be
    // incomplete without this.
    p.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

// Textures without mip levels get plain linear filtering and no anisotropy. For the others the
// option word picks blending between two levels or the nearest level alone.
static void SetFilters(int wrapFlags, int mipmapped)
{
    if (!mipmapped) {
        SetParams(wrapFlags, GL_LINEAR);
        return;
    }
    SetParams(wrapFlags, gRenderOptions.words[2].i ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    SetAnisotropy(GL_TEXTURE_2D);
}

// Leaves the new texture bound, which the parameter and upload calls after it rely on.
static GLuint GenAndBind()
{
    GLuint name = 0;
    gGlProcs.glGenTextures(1, &name);
    GlBindTexture(static_cast<int>(name));
    return name;
}

static bool IsS3tc(GLenum format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

void TexUploadLevel(GLenum target, int level, GLenum internalFormat, int width, int height, const uint8_t* pixels,
                    GLenum pixelFormat)
{
    // S3TC formats are compressed here in software instead of by the driver. Alpha pixels are kept
    // out because TexCompressLevel refuses them and would leave blocks empty.
    if (IsS3tc(internalFormat) && pixelFormat != GL_ALPHA) {
        std::vector<uint8_t> blocks;
        TexCompressLevel(pixels, width, height, pixelFormat == GL_RGB ? TEX_PIXELS_RGB : TEX_PIXELS_RGBA,
                         internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT ? TEX_DXT5 : TEX_DXT1, &blocks);
        // GL has taken the data when the call returns, so the local vector may go.
        gGlProcs.glCompressedTexImage2DARB(target, level, internalFormat, width, height, 0,
                                           static_cast<GLsizei>(blocks.size()), blocks.data());
        return;
    }
    gGlProcs.glTexImage2D(target, level, static_cast<GLint>(internalFormat), width, height, 0, pixelFormat,
                          GL_UNSIGNED_BYTE, pixels);
}

namespace {
// Carries the fixed arguments of an upload through the void pointer of TexWalkMipChain to
// UploadOne.
struct UploadContext {
    GLenum target;
    GLenum internalFormat;
    GLenum pixelFormat;
};

void UploadOne(void* context, int level, int width, int height, const uint8_t* pixels)
{
    const UploadContext* c = static_cast<const UploadContext*>(context);
    TexUploadLevel(c->target, level, c->internalFormat, width, height, pixels, c->pixelFormat);
}
} // namespace

int TexUploadMipChain(GLenum target, GLenum internalFormat, int width, int height, const uint8_t* pixels, int pixelType,
                      int keepCoverage)
{
    // Can live on the stack because the walk makes its callbacks before it returns.
    UploadContext c{target, internalFormat, PixelFormat(pixelType)};
    return TexWalkMipChain(pixels, width, height, pixelType, keepCoverage, gRendererSettings.colormipmaps, UploadOne,
                           &c);
}

// The arguments are checked before a name is generated, so these early returns leave nothing to
// delete. If the walk fails midway, the half-filled texture is deleted and out stays 0.
int TexCreate2D(GLuint* out, int width, int height, const uint8_t* pixels, int wrapFlags, int mipMode, int pixelType,
                int uploadOptions)
{
    if (!out)
        return 1;
    *out = 0;
    if (width <= 0 || height <= 0 || pixelType < 0 || pixelType > 2)
        return 1;
    const GLuint name = GenAndBind();
    SetFilters(wrapFlags, mipMode != TEX_MIP_NONE);
    const int quality = TexEffectiveQuality(TexQualityOption(), uploadOptions);
    const GLenum format = TexInternalFormat(pixelType, quality, uploadOptions & TEX_OPAQUE);
    if (mipMode == TEX_MIP_NONE) {
        TexUploadLevel(GL_TEXTURE_2D, 0, format, width, height, pixels, PixelFormat(pixelType));
    } else if (TexUploadMipChain(GL_TEXTURE_2D, format, width, height, pixels, pixelType,
                                 mipMode == TEX_MIP_KEEP_COVERAGE) != 0) {
        TexDelete(name);
        return 1;
    }
    *out = name;
    return 0;
}

// Makes a name with parameters but no storage, and leaves it bound; the caller has to upload the
// levels. With mipmapped set, the texture is incomplete until its whole chain is there.
int TexCreateEmpty(GLuint* out, int wrapFlags, int mipmapped)
{
    if (!out)
        return 1;
    *out = GenAndBind();
    SetParams(wrapFlags, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    return 0;
}

namespace {
void UploadRgba8(void*, int level, int width, int height, const uint8_t* pixels)
{
    gGlProcs.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}
} // namespace

// Unlike TexCreate2D this ignores the quality and filter options: the format is GL_RGBA8, and a
// chain is filtered between levels with no anisotropy set.
int TexCreateRgbaMipmapped(GLuint* out, int width, int height, const uint8_t* pixels, int wrapFlags, int mipMode)
{
    if (!out)
        return 1;
    *out = 0;
    if (width <= 0 || height <= 0)
        return 1;
    GLuint name = 0;
    // The uploads below go to the texture this call leaves bound.
    TexCreateEmpty(&name, wrapFlags, mipMode != TEX_MIP_NONE);
    if (mipMode == TEX_MIP_NONE) {
        UploadRgba8(nullptr, 0, width, height, pixels);
    } else if (TexWalkMipChain(pixels, width, height, TEX_PIXELS_RGBA, mipMode == TEX_MIP_KEEP_COVERAGE,
                               gRendererSettings.colormipmaps, UploadRgba8, nullptr) != 0) {
        TexDelete(name);
        return 1;
    }
    *out = name;
    return 0;
}

int TexCreateAlpha(GLuint* out, int width, int height, const uint8_t* pixels)
{
    if (!out)
        return 1;
    *out = 0;
    if (width <= 0 || height <= 0)
        return 1;
    const GLuint name = GenAndBind();
    SetParams(TEX_CLAMP_S, GL_LINEAR);
    auto& p = gGlProcs;
    // Rows of one byte per texel come without padding. Under GL's default alignment of 4, a row 5
    // wide would be taken as 8 bytes and the picture would skew. The setting remains at 1
    // afterwards.
    p.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    p.glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    *out = name;
    return 0;
}

int TexCreateAuto(GLuint* out, int width, int height, const uint8_t* pixels, int usePixelBuffer, int driverMipmaps)
{
    if (!out)
        return 1;
    *out = 0;
    if (width <= 0 || height <= 0)
        return 1;
    const GLuint name = GenAndBind();
    auto& p = gGlProcs;
    // Without driver support the minification below stays GL_LINEAR, so the single level is still
    // a complete texture.
    const bool driver = driverMipmaps && gGlCaps.generateMipmap;
    SetParams(TEX_CLAMP_S | TEX_CLAMP_T, driver ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // Must precede the upload, because it is the change of level 0 that makes the driver build the
    // other levels.
    if (driver)
        p.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    // A null pointer makes glTexImage2D reserve storage without filling it; TexUpdateRgba can send
    // the pixels later. Without buffer support the pixels go up at once, even if a buffer was
    // asked for.
    const bool later = usePixelBuffer && gGlCaps.pbo;
    p.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, later ? nullptr : pixels);
    *out = name;
    return 0;
}

static GLenum DxtFormat(int dxtKind)
{
    return dxtKind == TEX_DXT1         ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT
           : dxtKind == TEX_DXT1_ALPHA ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                       : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// The stream holds levels from largest to smallest, each a 4-byte count followed by its blocks.
// Levels above the limit are stepped over and the first that fits becomes GL level 0. With DXT1 at
// 256x256 and a limit of 128, the 32768-byte level is skipped and the 8192-byte one of 128x128 is
// sent first.
int TexCreateDxtLevels(GLuint* out, int width, int height, int maxWidth, int maxHeight, const uint8_t* stream,
                       int streamBytes, int wrapFlags, int mipmapped, int dxtKind)
{
    if (!out)
        return 1;
    *out = 0;
    if (width <= 0 || height <= 0 || !stream || streamBytes < 0 || dxtKind < TEX_DXT1 || dxtKind > TEX_DXT5 ||
        !gGlProcs.glCompressedTexImage2DARB)
        return 1;
    const GLenum format = DxtFormat(dxtKind);
    const bool limit = maxWidth != 0 || maxHeight != 0;
    const GLuint name = GenAndBind();
    SetFilters(wrapFlags, mipmapped);
    int glLevel = 0, pos = 0;
    int w = width, h = height;
    const uint8_t* last = nullptr;
    int lastW = 0, lastH = 0, lastBytes = 0;
    for (;;) {
        int32_t count = 0;
        // Too few bytes for another count ends the stream, and the levels sent so far are kept.
        if (streamBytes - pos < 4)
            break;
        std::memcpy(&count, stream + pos, 4);
        pos += 4;
        // The count must be exactly what the level's size calls for, which also rules out negative
        // values, and must fit in the rest of the stream. That keeps pos within streamBytes.
        if (count != TexDxtLevelBytes(w, h, dxtKind) || count > streamBytes - pos) {
            TexDelete(name);
            return 1;
        }
        // Noted for skipped levels too, so the smallest one seen is at hand if none fits the
        // limit.
        last = stream + pos, lastW = w, lastH = h, lastBytes = count;
        if (!limit || (w <= maxWidth && h <= maxHeight)) {
            gGlProcs.glCompressedTexImage2DARB(GL_TEXTURE_2D, glLevel++, format, w, h, 0, count, last);
            // Without mip levels the first level that fits is the whole texture.
            if (!mipmapped)
                break;
        }
        if (w == 1 && h == 1)
            break;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        pos += count;
    }
    if (glLevel == 0) {
        // Every level was over the limit: the smallest one stands in.
        if (!last) {
            TexDelete(name);
            return 1;
        }
        gGlProcs.glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, format, lastW, lastH, 0, lastBytes, last);
    }
    *out = name;
    return 0;
}

// Takes one level, and byteCount must match its size exactly: 64x64 is 16 * 16 blocks of 8 bytes,
// 2048 in all.
int TexCreateDxt1(GLuint* out, int width, int height, const uint8_t* blocks, int byteCount)
{
    if (!out)
        return 1;
    *out = 0;
    if (!gGlCaps.s3tc || !gGlProcs.glCompressedTexImage2DARB || width <= 0 || height <= 0 ||
        byteCount != TexDxtLevelBytes(width, height, TEX_DXT1))
        return 1;
    const GLuint name = GenAndBind();
    SetParams(TEX_CLAMP_S | TEX_CLAMP_T, GL_LINEAR);
    gGlProcs.glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, width, height, 0, byteCount,
                                       blocks);
    *out = name;
    return 0;
}

// Always binds on unit 0, which stays selected. The bind goes straight to GL, as gGlState records
// 2D bindings in bound2d.
void TexBindCubeMap(GLuint texture)
{
    GlSelectUnit(0);
    gGlProcs.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
}

// Sets parameters but gives the faces no storage; TexUploadCubeFace does that, and its mipmapped
// argument should agree with the one here. The new cube map is left bound on unit 0.
int TexCreateCubeMap(GLuint* out, int size, int mipmapped)
{
    if (!out)
        return 1;
    *out = 0;
    if (!gGlCaps.cubeMap || size <= 0 || size > gGlCaps.maxCubeSize)
        return 1;
    auto& p = gGlProcs;
    GLuint name = 0;
    p.glGenTextures(1, &name);
    TexBindCubeMap(name);
    p.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    p.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, ClampMode());
    p.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, ClampMode());
    if (mipmapped) {
        p.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        SetAnisotropy(GL_TEXTURE_CUBE_MAP);
    } else {
        p.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    *out = name;
    return 0;
}

namespace {
struct CubeFace {
    GLenum target;
};

// The source has four bytes per texel but the stored format is GL_RGB, so alpha is dropped.
void UploadFace(void* context, int level, int width, int height, const uint8_t* pixels)
{
    gGlProcs.glTexImage2D(static_cast<CubeFace*>(context)->target, level, GL_RGB, width, height, 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, pixels);
}
} // namespace

// Writes to the cube map bound at the time, so TexBindCubeMap has to come first. A face outside 0
// to 5 is ignored.
void TexUploadCubeFace(int size, const uint8_t* pixels, int face, int mipmapped)
{
    if (face < 0 || face > 5 || size <= 0)
        return;
    // The six face targets are consecutive in GL, in the order +X, -X, +Y, -Y, +Z, -Z, so face 3
    // is -Y.
    CubeFace c{static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)};
    if (mipmapped)
        TexWalkMipChain(pixels, size, size, TEX_PIXELS_RGBA, 0, gRendererSettings.colormipmaps, UploadFace, &c);
    else
        UploadFace(&c, 0, size, size, pixels);
}

static GLsizeiptrARB PboBytes(int width, int height)
{
    // Widened before multiplying, so that the product is not formed in int: 32768 * 32768 * 4
    // would not fit there.
    return static_cast<GLsizeiptrARB>(width) * height * 4;
}

static void MakePbo(GLuint* out, GLenum target, int width, int height, GLenum usage)
{
    auto& p = gGlProcs;
    p.glGenBuffersARB(1, out);
    p.glBindBufferARB(target, *out);
    p.glBufferDataARB(target, PboBytes(width, height), nullptr, usage);
    // While a pixel buffer is bound, GL reads the pointers of pixel calls as offsets into it, so
    // leaving it bound would break later uploads or reads from memory.
    p.glBindBufferARB(target, 0);
}

int TexCreateUnpackPbo(GLuint* out, int width, int height)
{
    if (!out)
        return 1;
    *out = 0;
    if (!gGlCaps.pbo)
        return 1;
    MakePbo(out, GL_PIXEL_UNPACK_BUFFER_ARB, width, height, GL_STREAM_DRAW_ARB);
    return 0;
}

// On failure out is left as it was, whereas TexCreateUnpackPbo sets it to 0.
int TexCreatePackPbo(GLuint* out, int width, int height)
{
    if (!out || !gGlCaps.pbo)
        return 1;
    MakePbo(out, GL_PIXEL_PACK_BUFFER_ARB, width, height, GL_STREAM_READ_ARB);
    return 0;
}

void TexDeletePbo(GLuint buffer)
{
    if (gGlCaps.pbo && buffer)
        gGlProcs.glDeleteBuffersARB(1, &buffer);
}

static void BindUnit0(GLuint texture)
{
    GlBindTexture(static_cast<int>(texture));
    GlSelectUnit(0);
}

void TexSetNearest(GLuint texture)
{
    if (!texture)
        return;
    BindUnit0(texture);
    gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

// The buffer path updates storage that must already exist at this size or larger, as TexCreateAuto
// makes it. The path without a buffer defines level 0 anew on each call.
void TexUpdateRgba(GLuint texture, GLuint unpackBuffer, int width, int height, const uint8_t* pixels)
{
    auto& p = gGlProcs;
    BindUnit0(texture);
    if (gGlCaps.pbo && unpackBuffer) {
        p.glBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, unpackBuffer);
        // Giving the buffer fresh storage lets the driver keep the old one for an upload still in
        // progress, so mapping need not wait for it.
        p.glBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, PboBytes(width, height), nullptr, GL_STREAM_DRAW_ARB);
        void* mapped = p.glMapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, GL_WRITE_ONLY_ARB);
        // If mapping fails, the texture keeps its former picture.
        if (mapped) {
            std::memcpy(mapped, pixels, static_cast<size_t>(PboBytes(width, height)));
            p.glUnmapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB);
            // Null here is offset 0 in the bound buffer. The unmap comes first because GL may not
            // read from a buffer while it is mapped.
            p.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        p.glBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
        return;
    }
    p.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    p.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// Both paths give the same BGRA bytes. Mapping waits for the read to finish, so destination is
// filled on return; it needs width * height * 4 bytes. If mapping fails, it is left unchanged.
void TexReadPixelsPbo(GLuint packBuffer, int width, int height, uint8_t* destination)
{
    auto& p = gGlProcs;
    if (packBuffer && gGlCaps.pbo) {
        p.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, packBuffer);
        p.glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        const void* mapped = p.glMapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB);
        if (mapped) {
            std::memcpy(destination, mapped, static_cast<size_t>(PboBytes(width, height)));
            p.glUnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
        }
        p.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
        return;
    }
    p.glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, destination);
}

// Updates part of an alpha texture. A non-zero rowLength is the width in texels of the larger
// picture that pixels points into, so a 16-wide piece of a 256-wide picture passes 256. Zero means
// the rows are width texels long.
void TexUpdateSubImage(GLuint texture, int x, int y, int width, int height, int rowLength, const uint8_t* pixels)
{
    auto& p = gGlProcs;
    BindUnit0(texture);
    if (rowLength != 0)
        p.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    p.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    // Put back to 0, or later uploads would step through their rows by this picture's length.
    p.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void TexDelete(GLuint texture)
{
    if (!texture || !gGlProcs.glDeleteTextures)
        return;
    gGlProcs.glDeleteTextures(1, &texture);
    // The GL object can be deleted without a recorded state; there are then no bindings to clear.
    if (!gGlState)
        return;
    // GL unbinds a deleted texture itself and may hand out the same name again, so a unit's record
    // must not go on naming it.
    for (GlTexUnitState& unit : gGlState->units) {
        if (unit.bound2d == texture)
            unit.bound2d = 0;
    }
}

// Gives 1.0, meaning no anisotropy, where the driver lacks the extension.
int TexGetMaxAnisotropy(float* out)
{
    if (!out)
        return 1;
    *out = gGlCaps.anisotropy ? gGlCaps.maxAnisotropy : 1.0f;
    return 0;
}
