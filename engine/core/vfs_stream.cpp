// The stream readers every loader uses over a file read whole into memory:
// whitespace-separated tokens and numbers, lines whole or cut to a buffer,
// raw bytes and seeks, none of which moves past the end.
#include "engine/core/vfs.h"

#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"

#include <cstring>

namespace {

// Digits past the 63rd byte of a number are dropped, but the stream still moves past the whole
// token.
constexpr int kNumberTokenSize = 64;

bool IsSeparator(uint8_t c)
{
    // 9 to 13 are tab, LF, VT, FF and CR. A zero byte is no separator, so it is stored in the
    // token like any other byte.
    return c == ' ' || (c >= 9 && c <= 13);
}

// Only the stream functions move pos, and never past the end.
void StreamCheck(const VfsStream* s)
{
    // Null data is allowed only with size 0, the state a failed VfsStreamAlloc or VfsStreamFree
    // leaves.
    MRV_ASSERT(s->pos >= 0 && s->pos <= s->size && (s->size == 0 || s->data != nullptr));
}

// A token cut to size - 1 bytes; the rest of it is skipped.
void ReadTokenBounded(VfsStream* s, char* text, int size)
{
    StreamCheck(s);
    while (s->pos < s->size && IsSeparator(s->data[s->pos]))
        ++s->pos;
    int n = 0;
    while (s->pos < s->size && !IsSeparator(s->data[s->pos])) {
        // With size 4, "abcdef" stores "abc" while pos still passes the f. The separator after the
        // token stays unread.
        if (n < size - 1)
            text[n++] = static_cast<char>(s->data[s->pos]);
        ++s->pos;
    }
    text[n] = 0;
}

} // namespace

int VfsStreamAlloc(VfsStream* stream, int size)
{
    // Cleared before the allocation, so that a failure leaves an empty stream the readers accept.
    stream->pos = 0;
    stream->size = 0;
    stream->data = static_cast<uint8_t*>(MemAlloc(size));
    if (stream->data == nullptr)
        return 1;
    stream->size = size;
    return 0;
}

void VfsStreamInit(VfsStream* stream, void* data, int size)
{
    // The buffer is not copied: it must outlive the stream, and VfsStreamFree would pass it to
    // MemFree.
    stream->data = static_cast<uint8_t*>(data);
    stream->size = size;
    stream->pos = 0;
}

int VfsStreamReadToken(VfsStream* stream, char* text, int size)
{
    if (size < 1)
        return 1;
    ReadTokenBounded(stream, text, size);
    return 0;
}

int VfsStreamReadInt(VfsStream* stream, int* out)
{
    char token[kNumberTokenSize];
    ReadTokenBounded(stream, token, sizeof(token));
    *out = StrToInt(token);
    return 0;
}

int VfsStreamReadFloat(VfsStream* stream, float* out)
{
    char token[kNumberTokenSize];
    ReadTokenBounded(stream, token, sizeof(token));
    *out = StrToFloatC(token);
    return 0;
}

int VfsStreamReadLine(VfsStream* stream, int size, char* text)
{
    if (size < 1)
        return 1;
    StreamCheck(stream);
    int n = 0;
    // Room is tested before a byte is taken, so none is lost between calls. With size 4, "abc" and
    // its line feed take two calls: the first fills text, the second takes the line feed and
    // returns "".
    while (n < size - 1 && stream->pos < stream->size) {
        const uint8_t c = stream->data[stream->pos++];
        if (c == '\n')
            break;
        text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    return 0;
}

int VfsStreamReadLineCut(VfsStream* stream, int size, char* text)
{
    if (size < 1)
        return 1;
    StreamCheck(stream);
    int n = 0;
    // Runs on to the line feed even when text is full, so "abc" with size 4 takes one call here. A
    // CR before the line feed is kept.
    while (stream->pos < stream->size) {
        const uint8_t c = stream->data[stream->pos++];
        if (c == '\n')
            break;
        if (n < size - 1)
            text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    return 0;
}

int VfsStreamRead(VfsStream* stream, int length, void* dst)
{
    StreamCheck(stream);
    int n = stream->size - stream->pos;
    if (length < n)
        n = length;
    // A negative length ends here too, before the cast to size_t could make it huge.
    if (n <= 0 || dst == nullptr)
        return 0;
    std::memcpy(dst, stream->data + stream->pos, static_cast<size_t>(n));
    stream->pos += n;
    return n;
}

int VfsStreamSeek(VfsStream* stream, int offset, int whence)
{
    int64_t target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        // Widened to 64 bits first, since pos + offset can overflow an int.
        target = static_cast<int64_t>(stream->pos) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(stream->size) + offset;
        break;
    default:
        return 1;
    }
    // The end itself is a valid target: for size 10, whence 2 and offset 0 give pos 10 and return
    // 0, while offset 1 is clamped to 10 and returns 1.
    if (target > stream->size) {
        stream->pos = stream->size;
        return 1;
    }
    if (target < 0) {
        stream->pos = 0;
        return 1;
    }
    stream->pos = static_cast<int>(target);
    return 0;
}

int VfsStreamEof(const VfsStream* stream)
{
    // Trailing separators count as unread: after the token of "7 " pos is 1 of 2, so this gives 0
    // although the next token is "".
    return stream->pos == stream->size ? 1 : 0;
}

void VfsStreamFree(VfsStream* stream)
{
    MemFree(stream->data);
    stream->data = nullptr;
    stream->size = 0;
    stream->pos = 0;
}
