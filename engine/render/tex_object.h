// Texture objects: every GL texture the renderer makes from pixels in memory
// (2D with a software mip chain and optional block compression, alpha,
// cube maps, pre-compressed DXT levels, empty render-target textures,
// driver-mipmapped streaming textures), pixel-buffer objects and deletion.
// Every name returned belongs to the caller.
#pragma once

#include "engine/render/gl_procs.h"
#include "engine/render/tex_mip.h"

// Wrap flags: a set bit clamps that coordinate.
constexpr int TEX_CLAMP_S = 1;
constexpr int TEX_CLAMP_T = 2;
// Mip modes.
constexpr int TEX_MIP_NONE = 0;
constexpr int TEX_MIP_CHAIN = 1;
constexpr int TEX_MIP_KEEP_COVERAGE = 2;
// Upload options.
constexpr int TEX_NEVER_COMPRESS = 1;
constexpr int TEX_OPAQUE = 2;

// Texture quality after the never-compress option and the driver's
// compression support: 0..4.
int TexEffectiveQuality(int quality, int uploadOptions);
// The quality as RenderOptions asks for it (word 0), clamped to 0..4.
int TexQualityOption();
// Internal format for a pixel type at an effective quality.
GLenum TexInternalFormat(int pixelType, int quality, int opaque);

int TexCreate2D(GLuint* out, int width, int height, const uint8_t* pixels, int wrapFlags, int mipMode, int pixelType,
                int uploadOptions);
int TexCreateRgbaMipmapped(GLuint* out, int width, int height, const uint8_t* pixels, int wrapFlags, int mipMode);
int TexCreateAlpha(GLuint* out, int width, int height, const uint8_t* pixels);
int TexCreateAuto(GLuint* out, int width, int height, const uint8_t* pixels, int usePixelBuffer, int driverMipmaps);
int TexCreateEmpty(GLuint* out, int wrapFlags, int mipmapped);
// Nearest filtering both ways for an existing 2D texture.
void TexSetNearest(GLuint texture);
// A DXT level stream of streamBytes: per level an int byte count and the
// blocks, largest first. Levels larger than a limit (max width or height
// non-zero) are skipped, but a texture always gets one level. 1 when a
// level's count does not match its size or the stream ends early.
int TexCreateDxtLevels(GLuint* out, int width, int height, int maxWidth, int maxHeight, const uint8_t* stream,
                       int streamBytes, int wrapFlags, int mipmapped, int dxtKind);
int TexCreateDxt1(GLuint* out, int width, int height, const uint8_t* blocks, int byteCount);

int TexCreateCubeMap(GLuint* out, int size, int mipmapped);
// Binds a cube map on unit 0: the unit left active by the last draw may be
// one whose cube binding a material pass relies on.
void TexBindCubeMap(GLuint texture);
// Face 0..5 = +X, -X, +Y, -Y, +Z, -Z of the bound cube map.
void TexUploadCubeFace(int size, const uint8_t* pixels, int face, int mipmapped);

int TexCreateUnpackPbo(GLuint* out, int width, int height);
int TexCreatePackPbo(GLuint* out, int width, int height);
void TexDeletePbo(GLuint buffer);
void TexUpdateRgba(GLuint texture, GLuint unpackBuffer, int width, int height, const uint8_t* pixels);
// Lower-left width x height pixels of the current target as B, G, R, A.
void TexReadPixelsPbo(GLuint packBuffer, int width, int height, uint8_t* destination);
void TexUpdateSubImage(GLuint texture, int x, int y, int width, int height, int rowLength, const uint8_t* pixels);
void TexDelete(GLuint texture);
int TexGetMaxAnisotropy(float* out);

void TexUploadLevel(GLenum target, int level, GLenum internalFormat, int width, int height, const uint8_t* pixels,
                    GLenum pixelFormat);
// 0, or 1 when an intermediate level could not be allocated.
int TexUploadMipChain(GLenum target, GLenum internalFormat, int width, int height, const uint8_t* pixels, int pixelType,
                      int keepCoverage);
