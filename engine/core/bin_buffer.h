// A cursor over a caller's byte array, used to build and parse every binary
// record. Two families share the one record: the record family (BufPut*,
// BufGet*) copies 4-byte images with no checks, for layouts the caller sized
// itself (unpacked states, replay and trainer records); the message family
// (BufWrite*, BufRead*) is little-endian and bounds-checked, for everything
// that comes from or goes to another machine. The buffer never allocates.
#pragma once

#include <cstdint>

struct Vec3;
struct Mat4;

// Writes append at length, reads take from pos, so a written buffer reads
// back from 0 without re-initialising. Message writes stop at capacity,
// message reads at length.
struct BinBuffer {
    uint8_t* data; // the caller's memory
    int capacity;  // bytes that may be written
    int length;    // bytes written; for a reader, the readable bytes
    int pos;       // read position
};

// ---- initialisation (none can fail) ----

// Buffer over capacity bytes at data, empty, read position 0; returns 0.
int BufInit(BinBuffer* b, void* data, int capacity);
// The same as BufInit, for message writers; returns 0.
int BufWriterInit(BinBuffer* b, void* data, int capacity);
// Reader over the n bytes at data (capacity = length = n, pos 0); returns 0.
// The reader never writes through data; message writes to it always fail.
int BufReaderInit(BinBuffer* b, const void* data, int n);
// Read position back to 0.
void BufRewind(BinBuffer* b);

// ---- record family: no bounds checks, the caller guarantees room ----

// The int's 4-byte image at length; length += 4. Returns 0.
int BufPutInt(BinBuffer* b, int value);
// The float's 4-byte image at length; length += 4. Returns 0.
int BufPutFloat(BinBuffer* b, float value);
// The rotation part of m as its three Euler angles x, y, z in degrees
// (Mat4ToEuler), 12 bytes. Returns 0.
int BufPutRotation(BinBuffer* b, const Mat4* m);
// A unit vector as yaw then pitch in degrees, 8 bytes: yaw 0 along +z, 90
// along +x; pitch 90 along +y. Returns 0.
int BufPutDirection(BinBuffer* b, const Vec3* dir);
// The int at pos into out; pos += 4. Returns 0.
int BufGetInt(BinBuffer* b, int* out);
// The float at pos into out; pos += 4. Returns 0.
int BufGetFloat(BinBuffer* b, float* out);
// Three Euler angles at pos, rebuilt into out by Mat4FromEuler. Returns 0.
int BufGetRotation(BinBuffer* b, Mat4* out);
// Yaw and pitch at pos, rebuilt into the unit vector out. Returns 0.
int BufGetDirection(BinBuffer* b, Vec3* out);

// ---- message family, writing: all or nothing, 0 written, 1 did not fit ----

// The next n bytes at length for the caller to fill, length += n; null (and
// no change) when they do not fit or n is negative.
uint8_t* BufReserve(BinBuffer* b, int n);
// n bytes of src as they are.
int BufWriteBytes(BinBuffer* b, const void* src, int n);
// Bits 0-7 of value.
int BufWriteU8(BinBuffer* b, int value);
// Bits 0-15 of value, low byte first (also for signed 16-bit values).
int BufWriteU16(BinBuffer* b, int value);
// The 32-bit value, low byte first.
int BufWriteS32(BinBuffer* b, int value);
// The IEEE-754 single-precision image, low byte first.
int BufWriteFloat(BinBuffer* b, float value);
// The text and its NUL; a null text writes one NUL (the empty text).
int BufWriteString(BinBuffer* b, const char* text);
// The text without its NUL (nothing on 1), then a line feed (on 1 the text
// stays written). A null text writes the line feed only.
int BufWriteLine(BinBuffer* b, const char* text);

// ---- message family, reading ----
// Each read advances pos by its width whether or not the value was there, so
// a parser can read a whole message and check once at the end: pos > length
// means something was missing. A stored -1 cannot be told from a missing one.

// n bytes into dst and 0; when fewer than n remain, n zero bytes and 1 (pos
// still advances by n). A negative n reads nothing and gives 1.
int BufReadBytes(BinBuffer* b, void* dst, int n);
// The byte as a signed value -128..127; -1 past the end.
int BufReadByteRaw(BinBuffer* b);
// The byte 0..255; -1 past the end.
int BufReadU8(BinBuffer* b);
// Signed 16-bit little-endian, sign-extended; -1 past the end.
int BufReadS16(BinBuffer* b);
// 32-bit little-endian int; -1 past the end.
int BufReadS32(BinBuffer* b);
// 32-bit little-endian float; -1.0 past the end.
float BufReadFloat(BinBuffer* b);
// The bytes up to the next NUL (consumed, not stored) into dst, cut to
// dstSize - 1 characters and terminated; the field is consumed whole even
// when cut. Every byte but NUL is a character. 0 when the NUL was found, 1
// when the data ended first (dst then holds what was there, and pos ends one
// beyond length).
int BufReadString(BinBuffer* b, char* dst, int dstSize);
// The same, also ending at a line feed (consumed, not stored).
int BufReadLine(BinBuffer* b, char* dst, int dstSize);
