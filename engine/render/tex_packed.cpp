// Packed and embedded textures: inflate, resample, upload, and the cache path
// that compresses a texture's mip chain once per name and stamp.
#include "engine/render/tex_packed.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"

#include "engine/core/vfs.h"
#include "engine/render/gl_front.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_object.h"

#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns packed pixel blocks into GL textures and, at effective quality 4, into DXT level streams
// kept in a texture cache. Loading reads a block at the file's position and returns its bytes with
// a kind; creation uses that kind to choose between uploading DXT levels and inflating, optionally
// resampling and uploading pixels, so data and kind must stay paired between the two calls. A
// cache hit skips the deflated bytes, while a miss inflates them, compresses the mip chain and
// stores the result under name and stamp. The counter here is the only state this code owns; cache
// entries are changed through pointers from the cache.
static struct {
    int compressions;
} sPacked;

int TexPackedCompressions()
{
    return sPacked.compressions;
}

// Bytes per texel and faces of a pixel format; 0 for an unknown one.
static int FormatBytes(int format, int* faces)
{
    *faces = format >= TEX_PACKED_CUBE_RGBA ? 6 : 1;
    // The face count is already set for an unknown format too, so callers test the returned byte
    // count before they use it.
    switch (format) {
    case TEX_PACKED_RGBA:
    case TEX_PACKED_CUBE_RGBA:
        return 4;
    case TEX_PACKED_RGB:
    case TEX_PACKED_CUBE_RGB:
        return 3;
    case TEX_PACKED_ALPHA:
    case TEX_PACKED_BYTE:
        return 1;
    default:
        return 0;
    }
}

int TexInflate(uint8_t** outPixels, const uint8_t* data, int length, int width, int height, int* outFormat,
               int intoExisting)
{
    if (!outPixels || !data || length < 8 || width <= 0 || height <= 0)
        return 1;
    int32_t format;
    // Copied out because the data pointer need not be aligned for an int.
    std::memcpy(&format, data, 4);
    int faces = 1;
    const int bytes = FormatBytes(format, &faces);
    if (bytes == 0)
        return 1;
    // Compared by division: four factors of two large sides overflow 64 bits.
    if (static_cast<int64_t>(width) * height > INT_MAX / (bytes * faces))
        return 1;
    // After the check above this is at most INT_MAX, so the narrowing casts for zlib lose nothing.
    // A 1024 x 1024 RGBA cube map gives 4 * 6 * 1048576 = 25165824 bytes.
    const int64_t size = static_cast<int64_t>(bytes) * faces * width * height;
    // Deflate packs at most 1032 bytes into one: pixels the stream cannot
    // hold are refused before their buffer is made.
    if (size > (static_cast<int64_t>(length) - 8 + 1) * 1032)
        return 1;
    // Decoding goes into a buffer of its own even with intoExisting, so a damaged stream leaves
    // the caller's pixels untouched.
    uint8_t* pixels = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(size), 1));
    if (!pixels)
        return 1;
    // The zeroed struct selects zlib's default allocator, and the negative window size means raw
    // deflate without a zlib header, matching TexWritePackedBlock.
    z_stream z{};
    int result = inflateInit2(&z, -15);
    if (result == Z_OK) {
        z.next_in = const_cast<Bytef*>(data + 8);
        z.avail_in = static_cast<uInt>(length - 8);
        z.next_out = pixels;
        z.avail_out = static_cast<uInt>(size);
        result = inflate(&z, Z_SYNC_FLUSH);
        inflateEnd(&z);
    }
    // A stream that stops short or runs on is damaged.
    if (result != Z_STREAM_END || z.avail_out != 0) {
        // A failed inflateInit2 also ends up here, since its result is not Z_STREAM_END.
        MemFree(pixels);
        return 1;
    }
    if (outFormat)
        *outFormat = format;
    // The caller's buffer must hold the full decoded size, as no capacity is passed in. With a
    // null *outPixels the pixels are dropped and the call only checks that the block decodes.
    if (intoExisting) {
        if (*outPixels)
            std::memcpy(*outPixels, pixels, static_cast<size_t>(size));
        MemFree(pixels);
    } else {
        *outPixels = pixels;
    }
    return 0;
}

void ImgResample(int sourceWidth, int sourceHeight, const uint8_t* source, int destinationWidth, int destinationHeight,
                 uint8_t* destination, int bytes)
{
    // Unusable arguments return without a word and leave the destination unwritten.
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0 || bytes < 1 ||
        bytes > 4)
        return;
    const float sx = static_cast<float>(sourceWidth) / destinationWidth;
    const float sy = static_cast<float>(sourceHeight) / destinationHeight;
    // Shrinking averages the whole source footprint: from 4 to 2 texels, output 0 covers 0..2,
    // texels 0 and 1 equally. Enlarging uses a window one texel wide, which blends neighbours
    // linearly: from 2 to 4, output 0 covers -0.25..0.75, a quarter of texel -1 (wrapped to 1) and
    // three quarters of texel 0.
    const float halfX = destinationWidth < sourceWidth ? sx / 2 : 0.5f;
    const float halfY = destinationHeight < sourceHeight ? sy / 2 : 0.5f;
    // C++ % keeps the sign of the dividend, hence the second step: for n = 4, -1 becomes -1 + 4 =
    // 3 and 5 becomes 1.
    auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    for (int y = 0; y < destinationHeight; y++) {
        const float cy = (y + 0.5f) * sy;
        const float y0 = cy - halfY, y1 = cy + halfY;
        for (int x = 0; x < destinationWidth; x++) {
            const float cx = (x + 0.5f) * sx;
            const float x0 = cx - halfX, x1 = cx + halfX;
            float sum[4] = {}, weights = 0;
            for (float a = y0; a < y1;) {
                // Each step ends at the next texel edge or at the window's end, so a window 0.5..2
                // splits into 0.5..1 and 1..2.
                const float b = std::fmin(std::floor(a) + 1.0f, y1);
                const int row = wrap(static_cast<int>(std::floor(a)), sourceHeight);
                for (float c = x0; c < x1;) {
                    const float d = std::fmin(std::floor(c) + 1.0f, x1);
                    // The weight is the area of this texel that lies inside the window.
                    const float w = (b - a) * (d - c);
                    const uint8_t* t = source + (static_cast<size_t>(row) * sourceWidth +
                                                 wrap(static_cast<int>(std::floor(c)), sourceWidth)) *
                                                    bytes;
                    for (int k = 0; k < bytes; k++)
                        sum[k] += w * t[k];
                    weights += w;
                    c = d;
                }
                a = b;
            }
            uint8_t* out = destination + (static_cast<size_t>(y) * destinationWidth + x) * bytes;
            for (int k = 0; k < bytes; k++)
                out[k] = static_cast<uint8_t>(weights > 0 ? (sum[k] + 0.5f) / weights : 0);
        }
    }
}

// Makes a new buffer for 4-byte texels as well, so the callers here use RGBA pixels directly and
// call this only for narrower ones.
uint8_t* TexWidenToRgba(const uint8_t* pixels, size_t count, int bytes)
{
    uint8_t* out = static_cast<uint8_t*>(MemAllocArray(count, 4));
    if (!out)
        return nullptr;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* s = pixels + i * bytes;
        uint8_t* d = out + i * 4;
        if (bytes == 1)
            d[0] = d[1] = d[2] = 255, d[3] = s[0];
        else
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = bytes == 4 ? s[3] : 255;
    }
    return out;
}

int TexCreateFromPacked(GLuint* out, int width, int height, int wantedWidth, int wantedHeight, const uint8_t* data,
                        int length, int kind, int wrapFlags, int mipMode, int opaque, int neverCompress,
                        int driverMipmaps)
{
    if (!out)
        return 1;
    *out = 0;
    // The data are already a level stream: the wanted size only limits which levels are used, and
    // nothing is resampled. Kinds 1..3 become DXT kinds 0..2, the same shift CompressChain
    // applies.
    if (kind >= TEX_KIND_DXT1 && kind <= TEX_KIND_DXT5)
        return TexCreateDxtLevels(out, width, height, wantedWidth, wantedHeight, data, length, wrapFlags, mipMode != 0,
                                  kind - 1);
    if (kind != TEX_KIND_PACKED)
        return 1;
    uint8_t* pixels = nullptr;
    int format = 0;
    if (TexInflate(&pixels, data, length, width, height, &format, 0) != 0)
        return 1;
    int status = 0;
    int faces = 1;
    const int bytes = FormatBytes(format, &faces);
    // Cube maps return from this branch, so the wanted size, wrap flags and compression options
    // have no effect on them. Their faces lie one after another in the buffer, in upload order.
    if (faces == 6) {
        uint8_t* rgba = bytes == 4 ? pixels : TexWidenToRgba(pixels, static_cast<size_t>(width) * width * 6, 3);
        // TexUploadCubeFace takes no texture name and writes to the bound cube map, so the loop
        // relies on the new texture being bound after creation.
        status = rgba ? TexCreateCubeMap(out, width, mipMode != 0) : 1;
        if (status == 0) {
            const size_t face = static_cast<size_t>(width) * width * 4;
            for (int f = 0; f < 6; f++)
                TexUploadCubeFace(width, rgba + face * f, f, mipMode != 0);
        }
        // For RGBA input both pointers are the same buffer, which must be freed only once.
        if (rgba != pixels)
            MemFree(rgba);
        MemFree(pixels);
        return status;
    }
    int w = width, h = height;
    // Both wanted sides must be positive; if either is 0 the texture keeps its own size.
    if (wantedWidth > 0 && wantedHeight > 0 && (wantedWidth != width || wantedHeight != height)) {
        uint8_t* resized =
            static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(wantedWidth) * wantedHeight * bytes, 1));
        if (!resized) {
            MemFree(pixels);
            return 1;
        }
        ImgResample(width, height, pixels, wantedWidth, wantedHeight, resized, bytes);
        MemFree(pixels);
        // From here on pixels is the resized buffer, so the single free at the end serves both
        // cases.
        pixels = resized;
        w = wantedWidth, h = wantedHeight;
    }
    if (driverMipmaps) {
        // TexCreateAuto is given no pixel type, so RGB and one-byte texels are widened to RGBA
        // first.
        uint8_t* rgba = bytes == 4 ? pixels : TexWidenToRgba(pixels, static_cast<size_t>(w) * h, bytes);
        status = rgba ? TexCreateAuto(out, w, h, rgba, 1, mipMode) : 1;
        if (rgba != pixels)
            MemFree(rgba);
    } else {
        const int type = bytes == 4 ? TEX_PIXELS_RGBA : bytes == 3 ? TEX_PIXELS_RGB : TEX_PIXELS_ALPHA;
        status = TexCreate2D(out, w, h, pixels, wrapFlags, mipMode, type,
                             (neverCompress ? TEX_NEVER_COMPRESS : 0) + (opaque ? TEX_OPAQUE : 0));
    }
    MemFree(pixels);
    return status;
}

// ---- Embedded blocks and the cache path ------------------------------------

static int CacheKind(const TexRecord* record, int format)
{
    // Any of these flags yields quality 1, which fails the test for 4 below and keeps the texture
    // packed.
    const int effective =
        (record->flags & (0x20 | 0x40 | 0x80 | 0x100 | 0x1000)) ? 1 : TexEffectiveQuality(TexQualityOption(), 0);
    // The name is part of the cache key, so a nameless record cannot be cached.
    if (effective != 4 || !record->name[0])
        return TEX_KIND_PACKED;
    if (format == TEX_PACKED_RGB)
        return TEX_KIND_DXT1;
    // One-byte and cube formats stay packed whatever the quality.
    if (format != TEX_PACKED_RGBA)
        return TEX_KIND_PACKED;
    // Only RGBA gets this far. Mode 0 gives plain DXT1, 1 gives DXT1 with alpha, and 2 and 3 both
    // give DXT5.
    const int alphaMode = record->flags & 3;
    return alphaMode == 0 ? TEX_KIND_DXT1 : alphaMode == 1 ? TEX_KIND_DXT1_ALPHA : TEX_KIND_DXT5;
}

static uint8_t* CopyOf(const uint8_t* data, int length)
{
    // Asks for at least one byte, so that a null result means failed allocation and not empty
    // data.
    uint8_t* copy = static_cast<uint8_t*>(MemAllocArray(length > 0 ? static_cast<size_t>(length) : 1, 1));
    if (copy && length > 0)
        std::memcpy(copy, data, static_cast<size_t>(length));
    return copy;
}

namespace {
struct CompressContext {
    int pixelType;
    int dxtKind;
    std::vector<uint8_t>* stream;
};

// Called for each mip level; appends the byte count and then the blocks, the layout
// TexCreateDxtLevels reads. The count is written before compression, so TexCompressLevel must
// append exactly that many bytes or the reader rejects the level.
void CompressOne(void* context, int, int width, int height, const uint8_t* pixels)
{
    CompressContext* c = static_cast<CompressContext*>(context);
    const int32_t count = TexDxtLevelBytes(width, height, c->dxtKind);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&count);
    c->stream->insert(c->stream->end(), p, p + 4);
    TexCompressLevel(pixels, width, height, c->pixelType, c->dxtKind, c->stream);
}
} // namespace

// Compresses the inflated texture into a DXT level stream.
static int CompressChain(const std::vector<uint8_t>& block, const TexRecord* record, int kind,
                         std::vector<uint8_t>* stream)
{
    uint8_t* pixels = nullptr;
    int format = 0;
    if (TexInflate(&pixels, block.data(), static_cast<int>(block.size()), record->width, record->height, &format, 0) !=
        0)
        return 1;
    // CacheKind lets only RGB and RGBA through to here, so anything but RGB is RGBA.
    CompressContext c{format == TEX_PACKED_RGB ? TEX_PIXELS_RGB : TEX_PIXELS_RGBA, kind - 1, stream};
    const int status = TexWalkMipChain(pixels, record->width, record->height, c.pixelType, (record->flags & 3) == 1,
                                       gRendererSettings.colormipmaps, CompressOne, &c);
    MemFree(pixels);
    return status;
}

int TexLoadEmbedded(int file, int cacheIndex, int* outLength, uint8_t** outData, int* outKind, const TexRecord* record,
                    int frame)
{
    int32_t n = 0;
    if (!outLength || !outData || !outKind || VfsRead(file, 4, &n) != 4)
        return 1;
    // Success without a texture: callers need to preset the outputs to recognise this case.
    if (n == 0)
        return 0;
    // Measures what is left of the file by seeking to its end and back, so a damaged size is
    // refused before a buffer of that size is made.
    const int here = VfsTell(file);
    VfsSeek(file, 0, 2);
    const int left = VfsTell(file) - here;
    VfsSeek(file, here, 0);
    if (n < 8 || n > left)
        return 1;
    std::vector<uint8_t> block(static_cast<size_t>(n));
    // Only the header is read at first: the format decides the kind, and a cache hit never needs
    // the rest.
    VfsRead(file, 8, block.data());
    int32_t format;
    std::memcpy(&format, block.data(), 4);
    TexCacheEntry* entry = cacheIndex > 0 && record ? TexCacheGetEntry(cacheIndex) : nullptr;
    const int kind = entry ? CacheKind(record, format) : TEX_KIND_PACKED;
    // A cache file that cannot be read back sends a hit down the raw path.
    bool unreadable = false;
    char itemName[100] = {};
    if (kind != TEX_KIND_PACKED) {
        if (frame == 0) {
            std::snprintf(itemName, sizeof(itemName), "%s", record->name);
        } else {
            // Formatted wide, then cut to the field.
            char numbered[112];
            // Frame 1 of "name" becomes "name#2". At most 90 characters, the sign and an int's
            // digits fit the 112 bytes.
            std::snprintf(numbered, sizeof(numbered), "%.90s#%d", record->name, frame + 1);
            StrCopy(itemName, sizeof(itemName), numbered);
        }
        for (int i = 0; i < entry->itemCount; i++) {
            TexCacheItem& item = entry->items[i];
            // Names match regardless of case but the stamp must be identical, so a changed texture
            // under an old name misses and is compressed again.
            if (strcasecmp(item.name, itemName) != 0 || std::memcmp(item.stamp, record->stamp, 16) != 0)
                continue;
            if (TexCacheLoadItem(entry, &item) != 0) {
                unreadable = true;
                break;
            }
            // The cache keeps its own data; the caller gets a copy it may free.
            uint8_t* copy = CopyOf(item.data, item.length);
            if (!copy)
                return 1;
            // Leaves the file just behind the block, as a full read would: for n = 1000, 8 bytes
            // were read and 992 are skipped.
            VfsSeek(file, n - 8, 1);
            *outData = copy;
            *outLength = item.length;
            *outKind = item.kind;
            return 0;
        }
    }
    // An unreadable hit is kept out of here, so no second item with the same name and stamp is
    // added.
    if (kind != TEX_KIND_PACKED && !unreadable) {
        // Placed behind the header already read, which completes the block as TexInflate expects
        // it.
        VfsRead(file, n - 8, block.data() + 8);
        std::vector<uint8_t> stream;
        if (CompressChain(block, record, kind, &stream) != 0)
            return 1;
        sPacked.compressions++;
        TexCacheItem* item = TexCacheAddItem(entry);
        uint8_t* copy = CopyOf(stream.data(), static_cast<int>(stream.size()));
        if (!item || !copy) {
            MemFree(copy);
            return 1;
        }
        std::snprintf(item->name, sizeof(item->name), "%s", itemName);
        item->width = record->width;
        item->height = record->height;
        std::memcpy(item->stamp, record->stamp, 16);
        item->kind = kind;
        item->reserved = 1;
        item->length = static_cast<int>(stream.size());
        // A second copy, because the caller frees the first one independently of the cache.
        item->data = CopyOf(stream.data(), item->length);
        entry->dirty = 1;
        *outData = copy;
        *outLength = item->length;
        *outKind = kind;
        return 0;
    }
    // The raw path returns header and stream without inflating, so a damaged stream only shows
    // when TexInflate runs on it.
    VfsRead(file, n - 8, block.data() + 8);
    uint8_t* copy = CopyOf(block.data(), n);
    if (!copy)
        return 1;
    *outData = copy;
    *outLength = n;
    *outKind = TEX_KIND_PACKED;
    return 0;
}

int TexWritePackedBlock(const uint8_t* pixels, int pixelBytes, int format, std::vector<uint8_t>* out)
{
    z_stream z{};
    if (!out || pixelBytes < 0 || deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 1;
    // With room for deflateBound bytes, a single Z_FINISH call can complete the stream.
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(pixelBytes)));
    z.next_in = const_cast<Bytef*>(pixels);
    z.avail_in = static_cast<uInt>(pixelBytes);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&z, Z_FINISH);
    const size_t size = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return 1;
    // The size counts the two header words and the stream but not itself: a 100-byte stream stores
    // 108 and appends 112 bytes.
    const int32_t head[3] = {static_cast<int32_t>(size + 8), format, 0};
    const uint8_t* h = reinterpret_cast<const uint8_t*>(head);
    // Appends only after deflate has succeeded, so a failure leaves the vector as it was and
    // several blocks can be written in a row.
    out->insert(out->end(), h, h + 12);
    out->insert(out->end(), packed.begin(), packed.begin() + static_cast<long>(size));
    return 0;
}
