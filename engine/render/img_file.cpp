// Image files: the open, decode, copy and close steps shared by every format,
// the TGA, BMP and DDS readers, and the TGA and BMP writers. JPEG lives in
// img_jpeg.cpp.
#include "engine/render/img_file.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"

#include <squish.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// ---- Reading helpers --------------------------------------------------------

static uint16_t Le16(const uint8_t* p)
{
    // The bytes promote to int before the shift, so the bytes 34 12 (hex) read as 0x1234 whatever
    // the machine's own byte order.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

static uint32_t Le32(const uint8_t* p)
{
    // The casts come before the shifts because a plain byte promotes to signed int, where a high
    // byte of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The whole open file; the decoders read it again from its start.
static std::vector<uint8_t> ReadWhole(int file)
{
    std::vector<uint8_t> data;
    // Whence 2 is the end of the file and 0 the start, as with fseek, so the position after this
    // seek is the file's size.
    VfsSeek(file, 0, 2);
    const int size = VfsTell(file);
    VfsSeek(file, 0, 0);
    // A size of zero or less leaves the vector empty, and the decoders turn that down through
    // their minimum header size.
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        data.resize(static_cast<size_t>(VfsRead(file, size, data.data())));
    }
    VfsSeek(file, 0, 0);
    return data;
}

static bool SideOk(int v)
{
    // Zero and negative sides fail here too, which lets the decoders divide by row sizes and
    // allocate width times height without further checks.
    return v > 0 && v <= IMG_MAX_SIDE;
}

// Whether the open file holds at least bytes; its position is kept. A
// header's sides are held to the data behind them before a buffer of that
// size is made and zeroed: a few bytes could otherwise ask for a gigabyte.
static bool HoldsBytes(int file, uint64_t bytes)
{
    const int at = VfsTell(file);
    VfsSeek(file, 0, 2);
    const int size = VfsTell(file);
    VfsSeek(file, at, 0);
    // A negative size is ruled out before the cast, since it would otherwise turn into a huge
    // unsigned number and pass the test.
    return size >= 0 && static_cast<uint64_t>(size) >= bytes;
}

static uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    // Packs to 0xAARRGGBB: b 1, g 2, r 3, a 4 give 0x04030201, the layout Image::pixels holds.
    return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(a) << 24;
}

// Destination row of picture row y (0 = top).
static uint32_t* DestRow(uint32_t* destination, int rowLength, int height, int y, int flags)
{
    // With the bottom-up flag and a height of 4, picture row 0 lands in destination row 3 and
    // picture row 3 in row 0.
    const int row = (flags & IMG_FLAG_BOTTOM_UP) ? height - 1 - y : y;
    return destination + static_cast<size_t>(row) * static_cast<size_t>(rowLength);
}

// ---- TGA --------------------------------------------------------------------
// Header, 18 bytes: id length, colour-map type, image type, map first entry
// (2), map length (2), map entry size, x and y origin (2 + 2), width (2),
// height (2), pixel depth, descriptor (0x20 top row first, 0x10 right to left).

int ImgReadTgaHeader(Image* image)
{
    uint8_t h[18];
    if (VfsRead(image->file, 18, h) != 18)
        return 1;
    const int type = h[2], depth = h[16];
    // Types 2 and 3 are raw colour and grey, 10 and 11 their run-length forms. Colour-mapped
    // pictures are refused, because the decoder skips a colour map and has no lookup for it.
    if (type != 2 && type != 3 && type != 10 && type != 11)
        return 1;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return 1;
    image->width = Le16(h + 12);
    image->height = Le16(h + 14);
    if (!SideOk(image->width) || !SideOk(image->height))
        return 1;
    // Raw rows take every texel; a run-length row at least a packet head and
    // a texel for every 128 of them.
    const uint64_t bpp = static_cast<uint64_t>(depth / 8), w = static_cast<uint64_t>(image->width);
    // The smallest size a row can have, so a valid file is not turned away. At width 300 and 24
    // bits a run-length row needs at least (300 + 127) / 128 = 3 packets of 1 + 3 bytes, 12 in
    // all, against 900 raw bytes. The decoder still checks each packet against the data.
    const uint64_t row = type >= 10 ? (w + 127) / 128 * (1 + bpp) : w * bpp;
    // Entry bits round up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2 bytes.
    // ImgDecodeTga computes the same skip, and the two must stay in step.
    const uint64_t colourMap = h[1] != 0 ? static_cast<uint64_t>(Le16(h + 5)) * ((h[7] + 7) / 8) : 0;
    return HoldsBytes(image->file, 18 + h[0] + colourMap + row * static_cast<uint64_t>(image->height)) ? 0 : 1;
}

static uint32_t TgaTexel(const uint8_t* p, int depth)
{
    switch (depth) {
    case 8:
        return Bgra(p[0], p[0], p[0], 255);
    case 16: {
        const int w = Le16(p);
        // Widens 5 bits to 8 with rounding, so that both ends are reached: 0 gives 23 >> 6 = 0, 16
        // gives 8455 >> 6 = 132 and 31 gives 16360 >> 6 = 255.
        auto expand = [](int c) { return static_cast<uint8_t>((c * 527 + 23) >> 6); };
        // Blue sits in the low five bits, then green, then red. The top bit is ignored and the
        // texel comes out opaque.
        return Bgra(expand(w & 31), expand(w >> 5 & 31), expand(w >> 10 & 31), 255);
    }
    case 24:
        return Bgra(p[0], p[1], p[2], 255);
    default:
        return Bgra(p[0], p[1], p[2], p[3]);
    }
}

int ImgDecodeTga(Image* image, uint32_t* destination, int rowLength, int flags)
{
    // Works on its own copy of the file, so the handle's position after the header pass does not
    // matter. The size comes from the record, so ImgReadTgaHeader must have filled it first; type,
    // depth and descriptor are read again from the data.
    const std::vector<uint8_t> data = ReadWhole(image->file);
    if (data.size() < 18)
        return 1;
    const uint8_t* h = data.data();
    const int type = h[2], depth = h[16], descriptor = h[17];
    const int width = image->width, height = image->height;
    // A colour map is skipped, never taken for texels.
    size_t pos = 18 + h[0];
    if (h[1] != 0)
        pos += static_cast<size_t>(Le16(h + 5)) * ((h[7] + 7) / 8);
    if (pos > data.size())
        return 1;
    const size_t bpp = depth / 8;
    const bool rle = type >= 10;
    // A row is unpacked here in file order first, because its place and direction in the
    // destination depend on the descriptor and the flags.
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int fileRow = 0; fileRow < height; fileRow++) {
        int x = 0;
        while (x < width) {
            if (!rle) {
                // The bounds tests subtract pos from the size rather than adding to pos. That
                // cannot wrap, because pos starts no larger than the size and moves on past bytes
                // already checked.
                if (data.size() - pos < bpp * width)
                    return 1;
                for (; x < width; x++, pos += bpp)
                    row[x] = TgaTexel(&data[pos], depth);
                break;
            }
            if (pos >= data.size())
                return 1;
            const int p = data[pos++];
            // The low seven bits hold the count less one, so a packet covers 1 to 128 texels: 0x83
            // is a run of 4, 0x03 is 4 literal texels.
            const int count = (p & 0x7F) + 1;
            // A packet past its row would run over the texels.
            if (count > width - x)
                return 1;
            // With the top bit set a single stored texel is repeated; otherwise count texels
            // follow one after another.
            if (p & 0x80) {
                if (data.size() - pos < bpp)
                    return 1;
                const uint32_t t = TgaTexel(&data[pos], depth);
                pos += bpp;
                for (int i = 0; i < count; i++)
                    row[x++] = t;
            } else {
                if (data.size() - pos < bpp * count)
                    return 1;
                for (int i = 0; i < count; i++, pos += bpp)
                    row[x++] = TgaTexel(&data[pos], depth);
            }
        }
        // Without the 0x20 bit the file starts at the bottom, so in a picture 4 rows high file row
        // 0 is picture row 3. DestRow then applies the caller's own row order on top of that.
        const int pictureRow = (descriptor & 0x20) ? fileRow : height - 1 - fileRow;
        uint32_t* out = DestRow(destination, rowLength, height, pictureRow, flags);
        for (int i = 0; i < width; i++)
            out[i] = (descriptor & 0x10) ? row[width - 1 - i] : row[i];
    }
    return 0;
}

// ---- BMP --------------------------------------------------------------------
// File header, 14 bytes: "BM", file size, two reserved words, data offset;
// info header: size, width, height, planes (2), bits (2), compression, image
// size, two resolutions, colours used and important.

int ImgReadBmpHeader(Image* image)
{
    uint8_t h[54];
    if (VfsRead(image->file, 54, h) != 54)
        return 1;
    if (h[0] != 'B' || h[1] != 'M')
        return 1;
    const int bits = Le16(h + 28);
    // Besides the bit depth this tests the compression field at byte 30, which must be 0 for plain
    // texels. Palette pictures fail on the depth.
    if ((bits != 24 && bits != 32) || Le32(h + 30) != 0)
        return 1;
    // Top-down files (negative height) are not taken.
    image->width = static_cast<int32_t>(Le32(h + 18));
    image->height = static_cast<int32_t>(Le32(h + 22));
    if (!SideOk(image->width) || !SideOk(image->height))
        return 1;
    const uint64_t w = static_cast<uint64_t>(image->width);
    // Rows are padded to a multiple of 4 bytes. At 24 bits the padding equals w % 4, since 3w + w
    // is divisible by 4: width 5 takes 15 + 1 = 16 bytes, width 3 takes 9 + 3 = 12. At 32 bits no
    // padding arises.
    const uint64_t row = bits / 8 * w + (bits == 24 ? w % 4 : 0);
    return HoldsBytes(image->file, 54 + row * static_cast<uint64_t>(image->height)) ? 0 : 1;
}

int ImgDecodeBmp(Image* image, uint32_t* destination, int rowLength, int flags)
{
    const std::vector<uint8_t> data = ReadWhole(image->file);
    if (data.size() < 54)
        return 1;
    const int bits = Le16(&data[28]);
    // The header pass assumed texels right after 54 bytes; the offset the file really gives is
    // tested below, before a row is read.
    const size_t offset = Le32(&data[10]);
    const int width = image->width, height = image->height;
    const size_t bpp = bits / 8;
    // At least 3, because the header pass refused a width of 0, so the division in the check below
    // is sound. Dividing the remaining bytes by it avoids a product of row size and height.
    const size_t rowBytes = bpp * width + (bits == 24 ? width % 4 : 0);
    // Texels start at the data offset, which a palette or a longer info
    // header moves beyond the 54 header bytes.
    if (offset < 54 || offset > data.size() || (data.size() - offset) / rowBytes < static_cast<size_t>(height))
        return 1;
    for (int fileRow = 0; fileRow < height; fileRow++) {
        const uint8_t* p = &data[offset + rowBytes * fileRow];
        // The first row in the file is the bottom row of the picture, hence the reversed row
        // number before the flags are applied.
        uint32_t* out = DestRow(destination, rowLength, height, height - 1 - fileRow, flags);
        // File texels are B, G, R already. The 24-bit ones are made opaque, while the 32-bit ones
        // keep their fourth byte as alpha.
        for (int x = 0; x < width; x++, p += bpp)
            out[x] = Bgra(p[0], p[1], p[2], bits == 32 ? p[3] : 255);
    }
    return 0;
}

// ---- DDS --------------------------------------------------------------------
// "DDS " then 124 header bytes: size, flags, height, width, pitch, depth, mip
// count, 11 reserved, pixel format (size, flags, FourCC, bits, 4 masks) at
// 76, four caps and one reserved. Only the top level is read.

// The squish flag of the header's block format, or 0 for one we do not read.
static int DdsFourCc(const uint8_t* h)
{
    // The FourCC lies 8 bytes into the pixel format, which starts at byte 76 of the file.
    if (std::memcmp(h + 84, "DXT1", 4) == 0)
        return squish::kDxt1;
    if (std::memcmp(h + 84, "DXT3", 4) == 0)
        return squish::kDxt3;
    if (std::memcmp(h + 84, "DXT5", 4) == 0)
        return squish::kDxt5;
    return 0;
}

int ImgReadDdsHeader(Image* image)
{
    uint8_t h[128];
    if (VfsRead(image->file, 128, h) != 128 || std::memcmp(h, "DDS ", 4) != 0)
        return 1;
    // The pixel format flags must be exactly 4, the FourCC bit, so uncompressed pictures and other
    // flag mixes are refused.
    if (Le32(h + 4) != 124 || Le32(h + 80) != 4 || DdsFourCc(h) == 0)
        return 1;
    // Height comes before width in this header, the reverse of TGA and BMP.
    image->height = static_cast<int32_t>(Le32(h + 12));
    image->width = static_cast<int32_t>(Le32(h + 16));
    // Sides must be multiples of 4 because the decoder writes whole 4 x 4 blocks with no clipping;
    // a partial block would run past the row or the last line.
    if (!SideOk(image->width) || !SideOk(image->height) || image->width % 4 || image->height % 4)
        return 1;
    const uint64_t blocks = static_cast<uint64_t>(image->width / 4) * static_cast<uint64_t>(image->height / 4);
    // A DXT1 block takes 8 bytes, DXT3 and DXT5 blocks 16. A 64 x 64 DXT1 picture has 256 blocks
    // and needs 128 + 2048 = 2176 bytes; any mip levels behind them are not asked for.
    return HoldsBytes(image->file, 128 + blocks * (DdsFourCc(h) == squish::kDxt1 ? 8 : 16)) ? 0 : 1;
}

int ImgDecodeDds(Image* image, uint32_t* destination, int rowLength, int flags)
{
    const std::vector<uint8_t> data = ReadWhole(image->file);
    if (data.size() < 128)
        return 1;
    const int format = DdsFourCc(data.data());
    const int width = image->width, height = image->height;
    // An unknown format also gets 16 here, but the test below refuses it before a block is read.
    const size_t blockBytes = format == squish::kDxt1 ? 8 : 16;
    const size_t blocks = static_cast<size_t>(width / 4) * static_cast<size_t>(height / 4);
    if (format == 0 || (data.size() - 128) / blockBytes < blocks)
        return 1;
    const uint8_t* block = &data[128];
    // One unpacked block: 16 texels of 4 bytes, in R, G, B, A order.
    uint8_t rgba[64];
    for (int by = 0; by < height / 4; by++) {
        // Blocks lie in the file left to right, then top to bottom, so the pointer simply moves on
        // by one block per step.
        for (int bx = 0; bx < width / 4; bx++, block += blockBytes) {
            squish::Decompress(rgba, block, format);
            for (int j = 0; j < 4; j++) {
                uint32_t* out = DestRow(destination, rowLength, height, by * 4 + j, flags) + bx * 4;
                for (int i = 0; i < 4; i++) {
                    const uint8_t* t = rgba + (j * 4 + i) * 4;
                    // squish gives red first, so red and blue change places on the way to the B,
                    // G, R, A layout.
                    out[i] = Bgra(t[2], t[1], t[0], t[3]);
                }
            }
        }
    }
    return 0;
}

// ---- Open, decode, copy, close ----------------------------------------------

static int TypeOfPath(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // A dot before the last separator belongs to a directory name: "a.tga/file" has no type. Both
    // slash styles count as separators.
    if (!dot || (slash && slash > dot) || (back && back > dot))
        return IMAGE_NONE;
    // The order must follow ImageType from 1 on, as the index plus one is returned: "bmp" at index
    // 1 gives IMAGE_BMP, 2. The match is exact apart from case, so "jpeg" is not taken.
    static const char* const kExtensions[] = {"tga", "bmp", "jpg", "dds"};
    for (int i = 0; i < 4; i++) {
        if (strcasecmp(dot + 1, kExtensions[i]) == 0)
            return i + 1;
    }
    return IMAGE_NONE;
}

// Header reader and decoder by image type.
static const struct {
    // Fills width and height from the open file, or returns nonzero to refuse it. The table is
    // indexed by ImageType, so its rows must keep the enum's order; the null row stands for
    // IMAGE_NONE.
    int (*header)(Image*);
    // Takes the destination, the row length in texels and the flags, and relies on the size the
    // header reader stored.
    int (*decode)(Image*, uint32_t*, int, int);
} kReaders[] = {{nullptr, nullptr},
                {ImgReadTgaHeader, ImgDecodeTga},
                {ImgReadBmpHeader, ImgDecodeBmp},
                {ImgReadJpegHeader, ImgDecodeJpeg},
                {ImgReadDdsHeader, ImgDecodeDds}};

int ImgOpen(Image* image, const char* path, int headerOnly)
{
    // The record is overwritten without releasing what it held, so an image that is still open has
    // to go through ImgClose before it is opened again.
    if (!image)
        return 1;
    *image = Image{};
    if (!path)
        return 1;
    const int type = TypeOfPath(path);
    if (type == IMAGE_NONE || VfsOpen(&image->file, path) != 0)
        return 1;
    // The handle is closed directly here because the type is still IMAGE_NONE, and ImgClose would
    // take that to mean that no file is open.
    if (kReaders[type].header(image) != 0) {
        VfsClose(image->file);
        *image = Image{};
        return 1;
    }
    // Set before decoding, since ImgDecode picks its reader by the type and ImgClose needs it to
    // close the file.
    image->type = type;
    if (!headerOnly && ImgDecode(image) != 0) {
        ImgClose(image);
        return 1;
    }
    return 0;
}

int ImgDecode(Image* image)
{
    if (!image || image->type <= IMAGE_NONE || image->type > IMAGE_DDS)
        return 1;
    // The old texels go first, so a repeated decode does not hold two copies at once, and a failed
    // one leaves the image without texels.
    MemFree(image->pixels);
    image->pixels = nullptr;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    uint32_t* pixels = static_cast<uint32_t*>(MemAllocZero(count, 4));
    if (!pixels)
        return 1;
    // A decoder may stop after writing some rows, so the buffer is handed to the image on success
    // alone.
    if (kReaders[image->type].decode(image, pixels, image->width, 0) != 0) {
        MemFree(pixels);
        return 1;
    }
    image->pixels = pixels;
    return 0;
}

int ImgCopyRegion(Image* image, void* destination, int rowLength, int x, int y, int width, int height, int channelMode,
                  int flags)
{
    if (!image || !destination || channelMode < 0 || channelMode > 3)
        return 1;
    // An image opened with headerOnly is decoded at its first copy; later copies reuse the texels.
    if (!image->pixels && ImgDecode(image) != 0)
        return 1;
    // Comparing width with image->width - x, after x is known not to be negative, avoids the
    // overflow that x + width could reach.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > image->width - x || height > image->height - y)
        return 1;
    if (rowLength == 0)
        rowLength = width;
    if (rowLength < width)
        return 1;
    // Red and alpha modes write one byte per texel, the other two write four. rowLength counts
    // texels in every mode, so the stride in bytes is rowLength times this.
    const int bytes = channelMode >= IMG_CHANNELS_RED ? 1 : 4;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int j = 0; j < height; j++) {
        // The flip is within the rectangle, not the whole image: with a height of 3, the
        // rectangle's top line goes to destination row 2.
        const int row = (flags & IMG_FLAG_BOTTOM_UP) ? height - 1 - j : j;
        uint8_t* d = out + static_cast<size_t>(row) * rowLength * bytes;
        const uint32_t* s = image->pixels + static_cast<size_t>(y + j) * image->width + x;
        for (int i = 0; i < width; i++) {
            const uint32_t t = s[i];
            const uint8_t b = t & 0xFF, g = t >> 8 & 0xFF, r = t >> 16 & 0xFF, a = t >> 24;
            switch (channelMode) {
            case IMG_CHANNELS_BGRA:
                // Copies the packed value as it lies in memory, which is B, G, R, A on a
                // little-endian machine.
                std::memcpy(d + i * 4, &t, 4);
                break;
            case IMG_CHANNELS_RGBA:
                d[i * 4] = r, d[i * 4 + 1] = g, d[i * 4 + 2] = b, d[i * 4 + 3] = a;
                break;
            case IMG_CHANNELS_RED:
                d[i] = r;
                break;
            default:
                d[i] = a;
                break;
            }
        }
    }
    return 0;
}

int ImgCopyAll(Image* image, void* destination, int rowLength, int channelMode, int flags)
{
    if (!image)
        return 1;
    if (!image->pixels && ImgDecode(image) != 0)
        return 1;
    // Goes through the region copy with the full rectangle, so the row length, channel and flip
    // rules are the same.
    return ImgCopyRegion(image, destination, rowLength, 0, 0, image->width, image->height, channelMode, flags);
}

int ImgClose(Image* image)
{
    if (!image)
        return 0;
    // A type other than IMAGE_NONE means ImgOpen kept the handle. Clearing the record afterwards
    // makes a second close skip this step.
    if (image->type != IMAGE_NONE)
        VfsClose(image->file);
    MemFree(image->pixels);
    *image = Image{};
    return 0;
}

// ---- Writers ----------------------------------------------------------------

void ImgWriterTexel(const uint8_t* pixels, int width, int height, int x, int y, int channelOrder, int flags,
                    uint8_t out[4])
{
    // The bottom-up flag describes the source here: output row 0 of a picture 4 rows high is
    // fetched from source row 3.
    const int row = (flags & IMG_FLAG_BOTTOM_UP) ? height - 1 - y : y;
    const int col = (flags & IMG_FLAG_MIRROR) ? width - 1 - x : x;
    const uint8_t* t = pixels + (static_cast<size_t>(row) * width + col) * 4;
    const bool rgba = channelOrder == IMG_ORDER_RGBA;
    // Output is blue first, so red and blue are swapped when the source is R, G, B, A and copied
    // straight otherwise.
    out[0] = rgba ? t[2] : t[0];
    out[1] = t[1];
    out[2] = rgba ? t[0] : t[2];
    out[3] = t[3];
}

// Closes the file; 1 when a write before or the close failed.
static int Finish(FILE* f, bool failed)
{
    // fclose writes out what stdio still buffers, so a full disk may show up here first, after
    // fwrite calls that all succeeded.
    if (std::fclose(f) != 0)
        failed = true;
    return failed ? 1 : 0;
}

static void Put16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

static void Put32(uint8_t* p, uint32_t v)
{
    // Low byte first, the order Le32 reads back.
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int ImgWriteTga(const char* path, int bits, const uint8_t* pixels, int width, int height, int channelOrder, int flags)
{
    // Width and height are 16-bit fields in the header, so 65535 is the largest side it can
    // express.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 1;
    FILE* f = PlatFileOpen(path, "wb");
    if (!f)
        return 1;
    // Any depth other than 24, 0 included, writes 32 bits.
    const int depth = bits == 24 ? 24 : 32;
    uint8_t h[18] = {};
    h[2] = 2;
    Put16(h + 12, width);
    Put16(h + 14, height);
    h[16] = static_cast<uint8_t>(depth);
    // The low four descriptor bits give the number of alpha bits, 8 for 32-bit texels. The 0x20
    // bit stays clear, which declares the bottom row first and fits the loop below, which counts y
    // down.
    h[17] = depth == 24 ? 0 : 8;
    bool failed = std::fwrite(h, 1, 18, f) != 18;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    const int bpp = depth / 8;
    for (int y = height - 1; y >= 0 && !failed; y--) {
        uint8_t t[4];
        for (int x = 0; x < width; x++) {
            ImgWriterTexel(pixels, width, height, x, y, channelOrder, flags, t);
            // ImgWriterTexel yields B, G, R, A, so copying the first 3 bytes at 24 bits drops just
            // the alpha.
            std::memcpy(&row[static_cast<size_t>(x) * bpp], t, bpp);
        }
        failed = std::fwrite(row.data(), bpp, width, f) != static_cast<size_t>(width);
    }
    // The TGA 2.0 footer: two zero 4-byte offsets (no extension or developer area), then the
    // signature with its dot. The literal's own terminator is the 26th byte, which the format
    // requires.
    static const char kFooter[26] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    if (!failed)
        failed = std::fwrite(kFooter, 1, 26, f) != 26;
    return Finish(f, failed);
}

int ImgWriteBmp(const char* path, int bits, const uint8_t* pixels, int width, int height, int channelOrder, int flags)
{
    if (bits == 0)
        bits = 32;
    if ((bits != 24 && bits != 32) || width <= 0 || height <= 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE)
        return 1;
    // Rounds the row up to a multiple of 4: width 5 at 24 bits is 15 bytes, and (15 + 3) & ~3 =
    // 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * bits / 8 + 3) & ~3u;
    FILE* f = PlatFileOpen(path, "wb");
    if (!f)
        return 1;
    uint8_t h[54] = {};
    h[0] = 'B', h[1] = 'M';
    // Fits 32 bits thanks to the side limit: 16384 rows of 65536 bytes come to 2^30.
    Put32(h + 2, rowBytes * height + 54);
    Put32(h + 10, 54);
    Put32(h + 14, 40);
    Put32(h + 18, width);
    // A positive height declares the rows bottom first, so the loop below has to start with the
    // picture's last row.
    Put32(h + 22, height);
    Put16(h + 26, 1);
    Put16(h + 28, bits);
    Put32(h + 34, rowBytes * height);
    bool failed = std::fwrite(h, 1, 54, f) != 54;
    // Zeroed once so that the padding bytes at the end, which the texel loop does not touch, are
    // written as 0.
    std::vector<uint8_t> row(rowBytes, 0);
    const int bpp = bits / 8;
    for (int y = height - 1; y >= 0 && !failed; y--) {
        uint8_t t[4];
        for (int x = 0; x < width; x++) {
            ImgWriterTexel(pixels, width, height, x, y, channelOrder, flags, t);
            std::memcpy(&row[static_cast<size_t>(x) * bpp], t, bpp);
        }
        failed = std::fwrite(row.data(), 1, rowBytes, f) != rowBytes;
    }
    return Finish(f, failed);
}

int ImgWrite(const char* path, int kind, int bitsOrQuality, const uint8_t* pixels, int width, int height, int,
             int channelOrder, int flags)
{
    // The format writers do not test these pointers themselves, so a caller going to one directly
    // must pass valid ones.
    if (!path || !pixels)
        return 1;
    switch (kind) {
    case IMG_WRITE_TGA:
        return ImgWriteTga(path, bitsOrQuality, pixels, width, height, channelOrder, flags);
    case IMG_WRITE_BMP:
        return ImgWriteBmp(path, bitsOrQuality, pixels, width, height, channelOrder, flags);
    case IMG_WRITE_JPEG:
        return ImgWriteJpeg(path, bitsOrQuality, pixels, width, height, channelOrder, flags);
    default:
        return 1;
    }
}
