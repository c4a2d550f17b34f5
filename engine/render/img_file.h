// Image files: TGA, BMP, JPEG and DDS read through the virtual file system
// into 32-bit texels, copied out in the channel and row order a texture or a
// sprite needs; TGA, BMP and JPEG written for screenshots. A bad file gets 1
// and leaves nothing half-made.
#pragma once

#include <cstdint>

enum ImageType {
    IMAGE_NONE = 0,
    IMAGE_TGA = 1,
    IMAGE_BMP = 2,
    IMAGE_JPEG = 3,
    IMAGE_DDS = 4,
};

// An image being read; texels are B, G, R, A bytes (0xAARRGGBB), top row
// first.
struct Image {
    int width, height;
    uint32_t* pixels; // owned; null until decoded
    int file;         // VFS handle, open from ImgOpen to ImgClose
    int type;         // ImageType; IMAGE_NONE when nothing is open
};

// Largest side the readers accept; larger files are refused as damaged.
constexpr int IMG_MAX_SIDE = 16384;

// Copy and decode flags.
constexpr int IMG_FLAG_MIRROR = 1;    // writers only: each row right to left
constexpr int IMG_FLAG_BOTTOM_UP = 2; // rows bottom-up

// Channel modes of ImgCopyRegion.
enum ImgChannelMode {
    IMG_CHANNELS_BGRA = 0,
    IMG_CHANNELS_RGBA = 1,
    IMG_CHANNELS_RED = 2,
    IMG_CHANNELS_ALPHA = 3,
};

// Writer kinds and channel order.
constexpr int IMG_WRITE_TGA = 1;
constexpr int IMG_WRITE_BMP = 2;
constexpr int IMG_WRITE_JPEG = 3;
constexpr int IMG_ORDER_RGBA = 1;

// Clears the record, picks the reader by the extension ("tga", "bmp", "jpg",
// "dds", any case) and reads the header; decodes too unless headerOnly. 0 or
// 1 (record cleared, file closed).
int ImgOpen(Image* image, const char* path, int headerOnly);
// Decodes the whole image into freshly allocated texels, top row first.
int ImgDecode(Image* image);
// Copies the rectangle (x, y, width, height) into destination; rowLength in
// texels (0: the rectangle's width). 1 when the image cannot be decoded or
// the rectangle leaves it.
int ImgCopyRegion(Image* image, void* destination, int rowLength, int x, int y, int width, int height, int channelMode,
                  int flags);
int ImgCopyAll(Image* image, void* destination, int rowLength, int channelMode, int flags);
// Closes the file, frees the texels and clears the record; 0.
int ImgClose(Image* image);

// Writes width x height texels of 4 bytes (R, G, B, A with channelOrder 1,
// else B, G, R, A): kind 1 TGA, 2 BMP (bits 24 or 32, 0 = 32), 3 JPEG (the
// third argument is the quality). Flag 2: the source rows are bottom-up;
// flag 1: each row is mirrored. 0, or 1 when the file cannot be made or
// written.
int ImgWrite(const char* path, int kind, int bitsOrQuality, const uint8_t* pixels, int width, int height, int ignored,
             int channelOrder, int flags);

// ---- Per format (inside the image module) ----------------------------------
// Headers read from the open file; decoders write into destination rows of
// rowLength texels, top row first unless flag 2.
int ImgReadTgaHeader(Image* image);
int ImgDecodeTga(Image* image, uint32_t* destination, int rowLength, int flags);
int ImgReadBmpHeader(Image* image);
int ImgDecodeBmp(Image* image, uint32_t* destination, int rowLength, int flags);
int ImgReadJpegHeader(Image* image);
int ImgDecodeJpeg(Image* image, uint32_t* destination, int rowLength, int flags);
int ImgReadDdsHeader(Image* image);
int ImgDecodeDds(Image* image, uint32_t* destination, int rowLength, int flags);
int ImgWriteTga(const char* path, int bits, const uint8_t* pixels, int width, int height, int channelOrder, int flags);
int ImgWriteBmp(const char* path, int bits, const uint8_t* pixels, int width, int height, int channelOrder, int flags);
int ImgWriteJpeg(const char* path, int quality, const uint8_t* pixels, int width, int height, int channelOrder,
                 int flags);

// The source texel of output (x, y) of a writer: B, G, R, A bytes.
void ImgWriterTexel(const uint8_t* pixels, int width, int height, int x, int y, int channelOrder, int flags,
                    uint8_t out[4]);
