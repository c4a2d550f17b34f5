// Trainer recordings. A sample is float time, u16 packed length p, the
// packed state and p again, so the last sample is found from the end.
#include "engine/record/trn_recording.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/file_replace.h"
#include "engine/core/mem.h"
#include "engine/core/state_codec.h"
#include "engine/core/state_rate.h"
#include "engine/platform/plat_file.h"

// Keeps the recordings in a fixed table and hands out 1-based handles to them. Each recording owns
// one byte buffer of packed samples laid end to end, with strictly rising times; adding and
// loading both enforce that order, and reading depends on it. States pass through the schema built
// at creation: encoded when added, decoded and blended when read. Saving writes the buffer as it
// stands behind a short head, so a load needs a recording already created with a fitting schema
// and enough capacity.
struct TrainerRecording {
    int sampleCount;
    // Bytes of the buffer in use, which is also the offset where the next sample starts.
    int used;
    int capacity;
    uint8_t* buffer;
    StateSchema schema;
    // The packed size limit SchBuild reports for the schema; a loaded sample longer than this is
    // refused.
    int maxPacked;
    // Has a meaning only while sampleCount is above 0.
    float lastTime;
    uint8_t a[TRN_MAX_STATE]; // unpacked neighbours of a read
    uint8_t b[TRN_MAX_STATE];
};

static struct {
    TrainerRecording* slots[TRN_MAX_RECORDINGS];
} sTrn;

static const char kMagic[4] = {'G', 'H', 'S', 0};
static const int kVersion = 2;
static const int kTagBytes = 10;

// Null both for a handle out of range and for an empty slot, so callers test one result. Handle 0,
// which a failed TrnCreate leaves behind, is never valid.
static TrainerRecording* Find(int handle)
{
    if (handle < 1 || handle > TRN_MAX_RECORDINGS)
        return nullptr;
    return sTrn.slots[handle - 1];
}

// Copied rather than cast, since a sample may start at any byte: a packed length of 5 puts the
// next sample at offset 13.
static float GetF32(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

static int GetU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int TrnCreate(int* outHandle, int capacity, const int* words, const float* params, int fieldCount)
{
    if (outHandle)
        *outHandle = 0;
    if (!outHandle || capacity <= 0 || !words || !params || fieldCount <= 0 || fieldCount > SCH_MAX_FIELDS)
        return 1;
    int slot = 0;
    // The lowest free slot is taken, so the number of a freed handle is given out again.
    while (slot < TRN_MAX_RECORDINGS && sTrn.slots[slot])
        ++slot;
    if (slot == TRN_MAX_RECORDINGS)
        return 1;
    TrainerRecording* t = static_cast<TrainerRecording*>(MemAllocZero(1, sizeof(TrainerRecording)));
    if (!t)
        return 1;
    int unpacked = 0;
    SchBuild(&t->schema, &t->maxPacked, &unpacked, words, params, fieldCount);
    t->buffer = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(capacity), 1));
    // A sample's length is a u16 and both neighbours of a read are kept here.
    if (!t->buffer || unpacked <= 0 || unpacked > TRN_MAX_STATE || t->maxPacked <= 0 || t->maxPacked > TRN_MAX_STATE) {
        // The slot is filled only after these checks, so a failed creation leaves the table as it
        // was.
        MemFree(t->buffer);
        MemFree(t);
        return 1;
    }
    t->capacity = capacity;
    sTrn.slots[slot] = t;
    *outHandle = slot + 1;
    return 0;
}

int TrnFree(int handle)
{
    TrainerRecording* t = Find(handle);
    if (!t)
        return 1;
    MemFree(t->buffer);
    MemFree(t);
    // With the slot empty the old handle fails in Find instead of reaching freed memory.
    sTrn.slots[handle - 1] = nullptr;
    return 0;
}

int TrnReset(int handle)
{
    TrainerRecording* t = Find(handle);
    if (!t)
        return 1;
    // lastTime may stay: it is not compared while there are no samples, so the next one can start
    // at any finite time.
    t->sampleCount = 0;
    t->used = 0;
    return 0;
}

int TrnAddSample(int handle, const void* state, float time)
{
    TrainerRecording* t = Find(handle);
    // Reads walk the samples by time: a time that does not rise would make
    // a blend divide by zero or pick the wrong pair.
    if (!t || !state || !std::isfinite(time) || (t->sampleCount > 0 && !(time > t->lastTime)))
        return 1;
    uint8_t packed[TRN_MAX_STATE];
    // Any byte within p that the encoder leaves alone is stored as zero, not as stack contents.
    std::memset(packed, 0, sizeof(packed));
    int p = 0;
    SchEncode(&t->schema, &p, packed, state);
    // The 8 is the float time plus the two u16 lengths. With capacity 100 and 60 bytes used, p =
    // 32 just fits and p = 33 is refused, leaving the recording unchanged. The sum is made in 64
    // bits so that it cannot overflow.
    if (static_cast<int64_t>(t->used) + p + 8 > t->capacity)
        return 1;
    uint8_t* at = t->buffer + t->used;
    const uint16_t length = static_cast<uint16_t>(p);
    std::memcpy(at, &time, 4);
    std::memcpy(at + 4, &length, 2);
    std::memcpy(at + 6, packed, static_cast<size_t>(p));
    std::memcpy(at + 6 + p, &length, 2);
    t->used += p + 8;
    t->sampleCount++;
    t->lastTime = time;
    return 0;
}

// Here at is the byte offset of a sample; the 6 skips its time and leading length.
static void Unpack(const TrainerRecording* t, int at, void* out)
{
    SchDecode(&t->schema, out, t->buffer + at + 6, GetU16(t->buffer + at + 4));
}

int TrnGetSample(int handle, void* state, float time)
{
    TrainerRecording* t = Find(handle);
    if (!t || !state || t->sampleCount == 0)
        return 1;
    int prev = -1;
    int at = 0;
    // Stops at the first sample later than time, with prev on the last one at or before it. The
    // negated test sends a NaN time to the end, where it gets the last sample.
    while (at < t->used && !(GetF32(t->buffer + at) > time)) {
        prev = at;
        at += GetU16(t->buffer + at + 4) + 8;
    }
    // Two samples with p = 20 make used 56: the closing length sits at 54, and the last sample
    // starts at 56 - 20 - 8 = 28.
    if (at >= t->used) {
        // At or after the last time: the last sample, found from the end.
        const int last = t->used - GetU16(t->buffer + t->used - 2) - 8;
        Unpack(t, last, state);
        return 0;
    }
    // The time lies before the first sample, which is returned unblended.
    if (prev < 0) {
        Unpack(t, at, state);
        return 0;
    }
    const float a = GetF32(t->buffer + prev);
    const float b = GetF32(t->buffer + at);
    Unpack(t, prev, t->a);
    Unpack(t, at, t->b);
    // Samples at 1.0 and 3.0 read at 1.5 give a span of 2.0 and a fraction of 0.25. The neighbours
    // are unpacked into the recording itself, so two reads of one recording must not overlap.
    SchInterpolate(&t->schema, state, t->a, t->b, b - a, (time - a) / (b - a), nullptr, nullptr);
    return 0;
}

static void PutI32(FILE* f, int v)
{
    const int32_t x = v;
    std::fwrite(&x, 1, 4, f);
}

static int TagOk(const char* tag)
{
    // At most nine characters, so the terminator also fits in the ten bytes.
    return tag && std::strlen(tag) < static_cast<size_t>(kTagBytes);
}

int TrnSave(int handle, const char* path, const char* tag, int dataVersion, const void* header, int headerLength)
{
    TrainerRecording* t = Find(handle);
    if (!t || !path || !TagOk(tag) || headerLength < 0 || (headerLength > 0 && !header))
        return 1;
    FileReplace out;
    if (FileReplaceBegin(&out, path) != 0)
        return 1;
    char tagBytes[kTagBytes] = {};
    std::memcpy(tagBytes, tag, std::strlen(tag));
    // ReadHead and TrnLoad read these fields in the same order; a change of layout has to be made
    // in all three.
    std::fwrite(kMagic, 1, 4, out.file);
    PutI32(out.file, kVersion);
    std::fwrite(tagBytes, 1, kTagBytes, out.file);
    PutI32(out.file, dataVersion);
    PutI32(out.file, headerLength);
    if (headerLength > 0)
        std::fwrite(header, 1, static_cast<size_t>(headerLength), out.file);
    // The schema is not stored and a load checks only sizes and times, so a changed field list
    // needs a new dataVersion from the caller.
    PutI32(out.file, t->sampleCount);
    PutI32(out.file, t->used);
    if (t->used > 0)
        std::fwrite(t->buffer, 1, static_cast<size_t>(t->used), out.file);
    return FileReplaceCommit(&out);
}

static int ReadI32(FILE* f, int* v)
{
    int32_t x;
    if (std::fread(&x, 1, 4, f) != 4)
        return 1;
    *v = x;
    return 0;
}

// Magic, version, tag, data version and header length, then the header
// into the caller's buffer.
static int ReadHead(FILE* f, const char* tag, int dataVersion, void* header, int headerLength)
{
    char magic[4];
    char tagBytes[kTagBytes];
    int version = 0;
    int data = 0;
    int length = 0;
    if (!TagOk(tag) || headerLength < 0 || (headerLength > 0 && !header) || std::fread(magic, 1, 4, f) != 4 ||
        std::memcmp(magic, kMagic, 4) != 0 || ReadI32(f, &version) != 0 || version != kVersion ||
        std::fread(tagBytes, 1, kTagBytes, f) != static_cast<size_t>(kTagBytes))
        return 1;
    // Compared within the 10 bytes: the stored tag need not end in them.
    if (std::memcmp(tagBytes, tag, std::strlen(tag) + 1) != 0)
        return 1;
    // The stored length must equal the caller's before the header is read, so the read fills
    // exactly the buffer described.
    if (ReadI32(f, &data) != 0 || data != dataVersion || ReadI32(f, &length) != 0 || length != headerLength)
        return 1;
    if (headerLength > 0 &&
        std::fread(header, 1, static_cast<size_t>(headerLength), f) != static_cast<size_t>(headerLength))
        return 1;
    return 0;
}

// The samples as read: lengths and their copies, packed sizes within the
// schema's, finite rising times, exactly count samples filling used bytes.
static int SamplesOk(const TrainerRecording* t, const uint8_t* p, int used, int count)
{
    int at = 0;
    int seen = 0;
    float last = 0.0f;
    while (at < used) {
        if (used - at < 8)
            return 0;
        const int length = GetU16(p + at + 4);
        const float time = GetF32(p + at);
        // The length is held against the bytes left before its copy behind the packed state is
        // read, which keeps that read inside the block.
        if (length > t->maxPacked || length > used - at - 8 || GetU16(p + at + 6 + length) != length ||
            !std::isfinite(time) || (seen > 0 && !(time > last)))
            return 0;
        last = time;
        at += length + 8;
        ++seen;
    }
    return seen == count;
}

int TrnLoad(int handle, const char* path, const char* tag, int dataVersion, void* header, int headerLength)
{
    TrainerRecording* t = Find(handle);
    FILE* f = t && path ? PlatFileOpen(path, "rb") : nullptr;
    if (!f)
        return 1;
    int count = 0;
    int used = 0;
    // A failure up to here keeps the samples already recorded, though the caller's header may have
    // been written.
    int failed =
        ReadHead(f, tag, dataVersion, header, headerLength) != 0 || ReadI32(f, &count) != 0 || ReadI32(f, &used) != 0;
    if (!failed) {
        // From here a failure leaves the recording empty.
        t->sampleCount = 0;
        t->used = 0;
        failed = count < 0 || used < 0 || used > t->capacity;
    }
    uint8_t* data = nullptr;
    if (!failed) {
        // The samples are checked in a block of their own before they reach the recording. The
        // extra byte keeps the request above zero when used is 0.
        data = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(used) + 1, 1));
        failed = !data || std::fread(data, 1, static_cast<size_t>(used), f) != static_cast<size_t>(used) ||
                 std::fgetc(f) != EOF || !SamplesOk(t, data, used, count);
    }
    std::fclose(f);
    if (!failed && used > 0) {
        std::memcpy(t->buffer, data, static_cast<size_t>(used));
        t->used = used;
        t->sampleCount = count;
        // Lets TrnAddSample carry on after the loaded samples with the same rising-time check.
        t->lastTime = GetF32(data + used - GetU16(data + used - 2) - 8);
    }
    MemFree(data);
    return failed;
}

// Needs no recording and stops after the header, so success says nothing about the samples.
int TrnReadHeader(const char* path, const char* tag, int dataVersion, void* header, int headerLength)
{
    FILE* f = path ? PlatFileOpen(path, "rb") : nullptr;
    if (!f)
        return 1;
    const int failed = ReadHead(f, tag, dataVersion, header, headerLength);
    std::fclose(f);
    return failed;
}
