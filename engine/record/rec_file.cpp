// "RPY" files: a stream's identity, the caller's blob, the channel table,
// the image at the first saved clock, the saved frames as the store holds
// them and the closed marks of the range. The reader trusts nothing: every
// count, size and frame is checked against the channel table before the
// stream plays a byte of it. A file that begins as the caller's stream
// writes one but does not hold together is told apart from another's file
// (REC_FILE_DAMAGED), so that the user learns which of his files broke.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/core/file_replace.h"
#include "engine/core/mem.h"
#include "engine/platform/plat_file.h"
#include "engine/record/rec_internal.h"

static const char kMagic[4] = {'R', 'P', 'Y', 0};
static const int kVersion = 10;
static const int kNameBytes = 10;

// ---- Writing ----------------------------------------------------------------

static void PutI32(FILE* f, int v)
{
    uint8_t b[4];
    RecSetI32(b, v);
    std::fwrite(b, 1, 4, f);
}

static void PutBytes(FILE* f, const void* p, size_t n)
{
    if (n > 0)
        std::fwrite(p, 1, n, f);
}

static void WriteChannel(FILE* f, const RecChannel* c)
{
    PutI32(f, c->key);
    PutI32(f, c->kind);
    PutI32(f, c->elementSize);
    PutI32(f, c->count);
    if (c->kind == REC_CHANNEL_GRID) {
        PutI32(f, c->width);
        PutI32(f, c->height);
        PutI32(f, c->bytesPerCell);
        PutI32(f, c->tileWidth);
        PutI32(f, c->tileHeight);
    } else if (c->kind == REC_CHANNEL_STATE) {
        PutBytes(f, c->schema, sizeof(StateSchema));
        PutI32(f, c->maxPacked);
        for (int i = 0; i < 3 * c->count; ++i)
            PutI32(f, c->history ? c->history[i] : 0);
    }
}

int RecSave(int handle, const char* path, int from, int to, const void* blob, int blobLength)
{
    RecStream* s = RecFind(handle);
    if (!s || !s->allocated || !path || blobLength < 0 || (blobLength > 0 && !blob))
        return 1;
    // The range first: a refused one leaves any file of that path as it was.
    const int newest = s->recordClock - REC_FRAME_CLOCK;
    int fromKey = 0;
    if (from == -1 || from < s->oldestClock) {
        from = s->oldestClock;
        fromKey = 1;
    } else if (from > newest) {
        return 1;
    } else {
        // Down to the frame grid, so no frame is lost or stored twice.
        from = s->oldestClock + (from - s->oldestClock) / REC_FRAME_CLOCK * REC_FRAME_CLOCK;
        fromKey = from == s->oldestClock;
    }
    // An open end takes the newest frame too: the frames saved are those
    // below the end clock, and a save that stopped at the newest clock would
    // drop the last frame of every recording (a one-frame one entirely).
    if (to != -1 && to < s->oldestClock)
        return 1;
    if (to == -1 || to > newest)
        to = s->recordClock;
    RecResolveKeyStates(s);
    uint8_t* image = s->keyImage;
    uint8_t* scratch = nullptr;
    if (!fromKey) {
        scratch = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(s->imageSize > 0 ? s->imageSize : 1), 1));
        if (!scratch)
            return 1;
        std::memcpy(scratch, s->keyImage, static_cast<size_t>(s->imageSize));
        s->workOffset = s->oldestOffset;
        s->workClock = s->oldestClock;
        s->workImage = scratch;
        RecSeekWorking(s, from);
        s->workImage = s->playImage;
        image = scratch;
    }
    // The frames of clocks from, from + 30, ... below to.
    int first = s->oldestOffset;
    for (int c = s->oldestClock; c < from; c += REC_FRAME_CLOCK)
        first = RecNextFrame(s, first);
    int64_t frameBytes = 0;
    int end = from;
    for (int a = first; end < to && a >= 0; a = RecNextFrame(s, a), end += REC_FRAME_CLOCK)
        frameBytes += RecGetI32(s->store + a) + 8;
    FileReplace out;
    if (frameBytes > INT_MAX || FileReplaceBegin(&out, path) != 0) {
        MemFree(scratch);
        return 1;
    }
    FILE* f = out.file;
    PutBytes(f, kMagic, 4);
    PutI32(f, kVersion);
    PutBytes(f, s->name, kNameBytes);
    PutI32(f, s->userVersion);
    PutI32(f, s->creationTime);
    PutI32(f, blobLength);
    PutBytes(f, blob, static_cast<size_t>(blobLength));
    PutI32(f, from);
    PutI32(f, end);
    PutI32(f, s->channelCount);
    for (int i = 0; i < s->channelCount; ++i)
        WriteChannel(f, &s->channels[i]);
    PutI32(f, static_cast<int>(frameBytes));
    PutBytes(f, image, static_cast<size_t>(s->imageSize));
    int c = from;
    for (int a = first; c < end; a = RecNextFrame(s, a), c += REC_FRAME_CLOCK)
        PutBytes(f, s->store + a, static_cast<size_t>(RecGetI32(s->store + a)) + 8);
    int marks = 0;
    for (int i = 0; i < s->markCount; ++i)
        marks += s->marks[i].closed && s->marks[i].clock >= from && s->marks[i].clock <= to;
    PutI32(f, marks);
    for (int i = 0; i < s->markCount; ++i) {
        const RecMark* m = &s->marks[i];
        if (!m->closed || m->clock < from || m->clock > to)
            continue;
        const int fields[10] = {m->id,   m->kind,     m->clock - from, m->key1,     m->key2,
                                m->key3, m->value[0], m->value[1],     m->value[2], m->value[3]};
        for (int v : fields)
            PutI32(f, v);
    }
    MemFree(scratch);
    return FileReplaceCommit(&out);
}

// ---- Reading ----------------------------------------------------------------

struct Reader {
    const uint8_t* p;
    size_t left;
    int failed;
};

static const uint8_t* Take(Reader* r, size_t n)
{
    if (r->failed || n > r->left) {
        r->failed = 1;
        return nullptr;
    }
    const uint8_t* at = r->p;
    r->p += n;
    r->left -= n;
    return at;
}

static int TakeI32(Reader* r)
{
    const uint8_t* p = Take(r, 4);
    return p ? RecGetI32(p) : 0;
}

// The whole file into memory; null when it cannot be read.
static uint8_t* ReadFile(const char* path, size_t* size)
{
    FILE* f = path ? PlatFileOpen(path, "rb") : nullptr;
    if (!f)
        return nullptr;
    uint8_t* data = nullptr;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    if (length >= 0 && length < INT_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
        data = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(length) + 1, 1));
        if (data && std::fread(data, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
            MemFree(data);
            data = nullptr;
        }
    }
    std::fclose(f);
    *size = data ? static_cast<size_t>(length) : 0;
    return data;
}

// The identity ahead of the blob: magic, version, name, user version,
// creation time and blob length.
constexpr size_t kIdentityBytes = 30;

enum Identity { IDENTITY_FOREIGN, IDENTITY_DAMAGED, IDENTITY_OURS };

// What a file's first n bytes say of it: another program's, stream's or
// version's file; the caller's cut inside its identity (an empty file too)
// or with another blob length than the caller's version writes, which no
// save of it makes; or the caller's, whole up to the blob. The creation
// time and the name's bytes after its terminator may be anything.
static Identity ReadIdentity(const uint8_t* p, size_t n, const char* name, int userVersion, int blobLength)
{
    const size_t nameLength = name ? std::strlen(name) : kNameBytes;
    if (nameLength >= static_cast<size_t>(kNameBytes))
        return IDENTITY_FOREIGN;
    uint8_t want[kIdentityBytes] = {};
    bool care[kIdentityBytes] = {};
    std::memcpy(want, kMagic, 4);
    RecSetI32(want + 4, kVersion);
    std::memcpy(want + 8, name, nameLength);
    RecSetI32(want + 18, userVersion);
    RecSetI32(want + 26, blobLength);
    for (size_t i = 0; i < kIdentityBytes; ++i)
        care[i] = i < 8 || (i >= 8 && i <= 8 + nameLength) || (i >= 18 && i < 22);
    for (size_t i = 0; i < n && i < kIdentityBytes; ++i)
        if (care[i] && p[i] != want[i])
            return IDENTITY_FOREIGN;
    if (n < kIdentityBytes || std::memcmp(p + 26, want + 26, 4) != 0)
        return IDENTITY_DAMAGED;
    return IDENTITY_OURS;
}

// Identity, blob and clock range as RecLoad and RecReadHeader check them:
// 0, 1 for another's file, REC_FILE_DAMAGED for the caller's that is cut
// or whose clocks no recording makes.
static int ReadHead(Reader* r, const char* name, int userVersion, void* blob, int blobLength, int* creationTime,
                    int* start, int* end)
{
    if (blobLength < 0 || (blobLength > 0 && !blob))
        return 1;
    const Identity identity = ReadIdentity(r->p, r->left, name, userVersion, blobLength);
    if (identity != IDENTITY_OURS)
        return identity == IDENTITY_DAMAGED ? REC_FILE_DAMAGED : 1;
    Take(r, 22);
    *creationTime = TakeI32(r);
    Take(r, 4);
    const uint8_t* data = Take(r, static_cast<size_t>(blobLength));
    if (!data)
        return REC_FILE_DAMAGED;
    if (blobLength > 0)
        std::memcpy(blob, data, static_cast<size_t>(blobLength));
    *start = TakeI32(r);
    *end = TakeI32(r);
    // Clocks as a recording makes them: from 0 on, a whole number of frames.
    if (r->failed || *start < 0 || *end < *start || *end > INT_MAX / 2 || (*end - *start) % REC_FRAME_CLOCK != 0)
        return REC_FILE_DAMAGED;
    return 0;
}

static int FieldBytes(int kind)
{
    switch (kind) {
    case SCH_INT:
    case SCH_FLOAT:
    case SCH_BIT:
        return 4;
    case SCH_ANGLE_VALUE:
    case SCH_DIRECTION:
        return 8;
    case SCH_ANGLES3:
        return 12;
    case SCH_POS_VEL:
    case SCH_ANGLES3_VALUES:
        return 24;
    case SCH_LIST:
        return 0;
    default:
        return -1;
    }
}

// A stored schema must keep the rules the builder applies: its field count,
// known kinds, lists within the fields and within their outer list's
// element, and an unpacked size equal to what the fields lay out.
static int SchemaOk(const StateSchema* schema)
{
    const int count = schema->fieldCount;
    if (count <= 0 || count > SCH_MAX_FIELDS)
        return 0;
    int bytes = 0;
    for (int i = 0; i < count; ++i) {
        const StateField& f = schema->fields[i];
        const int size = FieldBytes(f.kind);
        if (size < 0)
            return 0;
        bytes += size;
        if (f.kind != SCH_LIST)
            continue;
        if (f.listMaxCount < 0 || f.listMaxCount > SCH_MAX_LIST || f.listGroupLength < 0 ||
            i + static_cast<int64_t>(f.listMaxCount) * f.listGroupLength >= count)
            return 0;
        for (int e = 0; e < f.listMaxCount; ++e) {
            const int lo = i + 1 + e * f.listGroupLength;
            const int hi = lo + f.listGroupLength;
            for (int j = lo; j < hi; ++j) {
                const StateField& inner = schema->fields[j];
                if (inner.kind == SCH_LIST &&
                    j + 1 + static_cast<int64_t>(inner.listMaxCount) * inner.listGroupLength > hi)
                    return 0;
            }
        }
    }
    return bytes == schema->unpackedSize;
}

static int ReadChannel(Reader* r, int handle)
{
    const int key = TakeI32(r);
    const int kind = TakeI32(r);
    const int size = TakeI32(r);
    const int count = TakeI32(r);
    if (r->failed)
        return 1;
    if (kind == REC_CHANNEL_ARRAY || kind == REC_CHANNEL_SPARSE)
        return RecAddChannel(handle, key, kind, size, count);
    if (kind == REC_CHANNEL_GRID) {
        int v[5];
        for (int& x : v)
            x = TakeI32(r);
        if (r->failed || RecAddGridChannel(handle, key, v[0], v[1], v[2], v[3], v[4], count) != 0)
            return 1;
        RecStream* s = RecFind(handle);
        return s->channels[s->channelCount - 1].elementSize != size;
    }
    if (kind != REC_CHANNEL_STATE || count <= 0 || count > 65535)
        return 1;
    const uint8_t* stored = Take(r, sizeof(StateSchema));
    const int maxPacked = TakeI32(r);
    const uint8_t* history = Take(r, static_cast<size_t>(count) * 12);
    if (!history)
        return 1;
    StateSchema* schema = static_cast<StateSchema*>(MemAlloc(sizeof(StateSchema)));
    int32_t* slots = static_cast<int32_t*>(MemAllocArray(static_cast<size_t>(count), 12));
    if (!schema || !slots) {
        MemFree(schema);
        MemFree(slots);
        return 1;
    }
    std::memcpy(schema, stored, sizeof(StateSchema));
    std::memcpy(slots, history, static_cast<size_t>(count) * 12);
    if (!SchemaOk(schema) || schema->unpackedSize != size) {
        MemFree(schema);
        MemFree(slots);
        return 1;
    }
    return RecAddLoadedStateChannel(handle, key, schema, maxPacked, count, slots);
}

// Walks one frame's payload against the channel table.
static int FramePayloadOk(const RecStream* s, const uint8_t* p, int length)
{
    Reader r = {p, static_cast<size_t>(length), 0};
    for (int i = 0; i < s->channelCount; ++i) {
        const RecChannel* c = &s->channels[i];
        const uint8_t* np = Take(&r, 2);
        if (!np)
            return 0;
        const int n = RecGetU16(np);
        const size_t size = static_cast<size_t>(c->elementSize);
        if (c->kind == REC_CHANNEL_ARRAY) {
            if (n > c->count || !Take(&r, n * size))
                return 0;
        } else if (c->kind == REC_CHANNEL_SPARSE) {
            for (int k = 0; k < n; ++k) {
                const uint8_t* item = Take(&r, 2 + 2 * size);
                if (!item || RecGetU16(item) >= c->count)
                    return 0;
            }
        } else if (c->kind == REC_CHANNEL_GRID) {
            for (int k = 0; k < n; ++k) {
                const uint8_t* h = Take(&r, 6);
                if (!h || RecGetU16(h) >= c->count || RecGetU16(h + 2) >= c->tileCount)
                    return 0;
                const int bytes = RecGetU16(h + 4);
                if (bytes > RecTileBytes(c, RecGetU16(h + 2)) || !Take(&r, static_cast<size_t>(bytes)))
                    return 0;
            }
        } else {
            for (int k = 0; k < n; ++k) {
                const uint8_t* h = Take(&r, 5);
                if (!h || RecGetU16(h) >= c->count || RecGetU16(h + 3) > c->maxPacked ||
                    !Take(&r, static_cast<size_t>(RecGetU16(h + 3))))
                    return 0;
            }
        }
    }
    return r.left == 0;
}

// Every frame once: both lengths equal, each payload inside its channels,
// and exactly the number of frames the clock range names.
static int FramesOk(const RecStream* s, int frames)
{
    int at = 0;
    int seen = 0;
    while (at < s->storeSize) {
        if (s->storeSize - at < 8)
            return 0;
        const int length = RecGetI32(s->store + at);
        if (length < 0 || length > s->storeSize - at - 8 || RecGetI32(s->store + at + 4 + length) != length ||
            !FramePayloadOk(s, s->store + at + 4, length))
            return 0;
        at += length + 8;
        ++seen;
    }
    return seen == frames;
}

static int LoadStream(Reader* r, int handle, void* blob, int blobLength, const char* name, int userVersion)
{
    RecStream* s = RecFind(handle);
    int start = 0;
    int end = 0;
    if (ReadHead(r, name, userVersion, blob, blobLength, &s->creationTime, &start, &end) != 0)
        return 1;
    const int channels = TakeI32(r);
    if (r->failed || channels <= 0 || channels > REC_MAX_CHANNELS)
        return 1;
    for (int i = 0; i < channels; ++i) {
        if (ReadChannel(r, handle) != 0)
            return 1;
    }
    const int frameBytes = TakeI32(r);
    const int64_t image = RecImageBytes(s);
    // Image, frames and the mark count must be there before anything is allocated.
    if (r->failed || frameBytes < 0 || image > INT_MAX / 2 || static_cast<int64_t>(r->left) < image + frameBytes + 4)
        return 1;
    if (RecAllocFrames(handle, frameBytes, 1) != 0)
        return 1;
    std::memcpy(s->keyImage, Take(r, static_cast<size_t>(image)), static_cast<size_t>(image));
    std::memcpy(s->playImage, s->keyImage, static_cast<size_t>(image));
    RecWidenSparseFlags(s);
    std::memcpy(s->store, Take(r, static_cast<size_t>(frameBytes)), static_cast<size_t>(frameBytes));
    if (!FramesOk(s, (end - start) / REC_FRAME_CLOCK))
        return 1;
    s->oldestOffset = 0;
    s->oldestClock = start;
    s->playOffset = 0;
    s->playClock = start;
    s->writeOffset = frameBytes;
    s->recordClock = end;
    s->wrapPoint = 0;
    const int marks = TakeI32(r);
    // The marks close the file.
    if (r->failed || marks < 0 || r->left != static_cast<size_t>(marks) * 40)
        return 1;
    s->marks = static_cast<RecMark*>(MemAllocZero(static_cast<size_t>(marks > 0 ? marks : 1), sizeof(RecMark)));
    if (!s->marks)
        return 1;
    s->markCapacity = marks;
    for (int i = 0; i < marks; ++i) {
        RecMark* m = &s->marks[i];
        m->id = TakeI32(r);
        m->kind = TakeI32(r);
        const int64_t clock = static_cast<int64_t>(TakeI32(r)) + start;
        if (clock < INT_MIN || clock > INT_MAX)
            return 1;
        m->clock = static_cast<int>(clock);
        m->key1 = TakeI32(r);
        m->key2 = TakeI32(r);
        m->key3 = TakeI32(r);
        for (int& v : m->value)
            v = TakeI32(r);
        m->closed = 1;
        s->markCount++;
    }
    return r->failed;
}

int RecLoad(int* outHandle, const char* path, const char* name, int userVersion, void* blob, int blobLength)
{
    if (outHandle)
        *outHandle = 0;
    if (!outHandle || blobLength < 0 || (blobLength > 0 && !blob))
        return 1;
    size_t size = 0;
    uint8_t* data = ReadFile(path, &size);
    if (!data)
        return 1;
    Reader r = {data, size, 0};
    int handle = 0;
    int failed = 0;
    const Identity identity = ReadIdentity(data, size, name, userVersion, blobLength);
    if (identity != IDENTITY_OURS)
        failed = identity == IDENTITY_DAMAGED ? REC_FILE_DAMAGED : 1;
    else if (RecCreate(&handle, name, userVersion) != 0)
        failed = 1;
    else if (LoadStream(&r, handle, blob, blobLength, name, userVersion) != 0) {
        RecDestroy(handle);
        failed = REC_FILE_DAMAGED;
    }
    MemFree(data);
    if (failed)
        return failed;
    *outHandle = handle;
    return 0;
}

// After the head: the channel table as the loader reads it, then the image,
// frames and marks it promises, to the byte, without reading the frames.
// 0 when the file holds exactly that.
static int RestIsWhole(FILE* f)
{
    const long at = std::ftell(f);
    long size = -1;
    if (at < 0 || std::fseek(f, 0, SEEK_END) != 0 || (size = std::ftell(f)) < 0 || std::fseek(f, at, SEEK_SET) != 0)
        return 1;
    auto take = [f](int* v) {
        uint8_t b[4];
        const bool ok = std::fread(b, 1, 4, f) == 4;
        *v = ok ? RecGetI32(b) : 0;
        return ok;
    };
    auto skip = [f](int64_t n) {
        return n >= 0 && n <= LONG_MAX && std::fseek(f, static_cast<long>(n), SEEK_CUR) == 0;
    };
    int channels = 0;
    if (!take(&channels) || channels <= 0 || channels > REC_MAX_CHANNELS)
        return 1;
    int64_t image = 0;
    for (int i = 0; i < channels; ++i) {
        RecChannel c;
        std::memset(&c, 0, sizeof c);
        int key = 0, v[5] = {};
        if (!take(&key) || !take(&c.kind) || !take(&c.elementSize) || !take(&c.count) || c.count <= 0 ||
            c.count > 65535 || c.elementSize <= 0)
            return 1;
        if (c.kind == REC_CHANNEL_GRID) {
            for (int& x : v)
                if (!take(&x))
                    return 1;
            if (RecSetGridShape(&c, v[0], v[1], v[2], v[3], v[4], c.count) != 0)
                return 1;
        } else if (c.kind == REC_CHANNEL_STATE) {
            // The image holds the unpacked states: the schema's last int.
            if (!skip(static_cast<int64_t>(sizeof(StateSchema)) - 4) || !take(&c.elementSize) || !take(&c.maxPacked) ||
                !skip(12 * static_cast<int64_t>(c.count)))
                return 1;
        } else if (c.kind != REC_CHANNEL_ARRAY && c.kind != REC_CHANNEL_SPARSE) {
            return 1;
        }
        image += RecChannelImageBytes(&c);
    }
    int frameBytes = 0, marks = 0;
    if (!take(&frameBytes) || frameBytes < 0 || !skip(image + frameBytes) || !take(&marks) || marks < 0)
        return 1;
    return std::ftell(f) + 40 * static_cast<int64_t>(marks) == size ? 0 : 1;
}

int RecReadHeader(const char* path, const char* name, int userVersion, void* blob, int blobLength, int* length,
                  int* creationTime)
{
    FILE* f = path ? PlatFileOpen(path, "rb") : nullptr;
    if (!f)
        return 1;
    // The frames are not read, nor the image: a list of many replays must
    // not load them. Their sizes are checked against the file's.
    const size_t headBytes = kIdentityBytes + static_cast<size_t>(blobLength > 0 ? blobLength : 0) + 8;
    uint8_t* data = static_cast<uint8_t*>(MemAllocArray(headBytes, 1));
    const size_t got = data ? std::fread(data, 1, headBytes, f) : 0;
    Reader r = {data, got, 0};
    int created = 0;
    int start = 0;
    int end = 0;
    int failed = !data ? 1 : ReadHead(&r, name, userVersion, blob, blobLength, &created, &start, &end);
    if (!failed && RestIsWhole(f) != 0)
        failed = REC_FILE_DAMAGED;
    std::fclose(f);
    MemFree(data);
    if (failed)
        return failed;
    if (length)
        *length = end - start;
    if (creationTime)
        *creationTime = created;
    return 0;
}
