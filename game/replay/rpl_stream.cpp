// The replay stream's life and header: declaring the channels, saving and
// opening files, the header's track values, and the rider rows with the ends
// that let a departed rider live on while the window still holds him.
#include "game/replay/rpl_stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "game/replay/rpl_sample.h"
#include "interface/engine_call.h"

int gRplStream = 0;
ReplayHeader gReplayHeader;

namespace {

// Channel kinds of the recording streams.
constexpr int kArray = 0;
constexpr int kSparse = 1;
constexpr int kGrid = 2;
constexpr int kState = 3;

// Names in files come from outside: copy at most 31 characters and end them.
void CopyName(char* dst, const char* src)
{
    char name[RPL_NAME_SIZE];
    std::memcpy(name, src, RPL_NAME_SIZE);
    name[RPL_NAME_SIZE - 1] = '\0';
    StrCopy(dst, RPL_NAME_SIZE, name);
}

int ClampCount(int count)
{
    return std::clamp(count, 0, RPL_MAX_RIDERS);
}

bool RowValid(int row)
{
    return row >= 0 && row < RPL_MAX_RIDERS;
}

// What of an opened file's header picks or counts something, held to its
// range once where the file is read: a file can carry any bytes, and the
// scene's sky, grid markers and stalls are chosen and counted by these.
void BoundHeader(ReplayHeader* h)
{
    const float sky = h->skyValue;
    h->skyValue = !(sky > 0.0f) ? 0.0f : sky < 1.0f ? sky : 1.0f;
    h->gridCount = ClampCount(h->gridCount);
    h->stallCount = ClampCount(h->stallCount);
    // The race model gives numbers 1..99; the bar and panels print them.
    for (ReplayRider& r : h->riders)
        if (r.inUse)
            r.raceNumber = std::clamp(r.raceNumber, 1, 99);
}

// Whether a header that read whole holds what the recorder writes: each
// row's use flag is 0 or 1. A blob of noise fails it (50 flags of 0 or 1 by
// chance); a tampered name or count does not, those are held where read.
bool HeaderHoldsTogether(const ReplayHeader& h)
{
    for (const ReplayRider& r : h.riders)
        if (r.inUse != 0 && r.inUse != 1)
            return false;
    return true;
}

// The channels as the game records them and as its getters' buffers are
// sized: one table both declares a stream and checks a loaded file, so a
// file cannot hand the getters bigger items or more of them than they hold.
struct ChannelRow {
    int key;
    int kind;
    int itemBytes;
    int itemCount;
    const char* name;
};
constexpr ChannelRow kChannels[] = {
    {RPL_CH_WEATHER, kSparse, 12, 1, "weather"},
    {RPL_CH_TRACK_WETNESS, kSparse, 4, 1, "track wetness"},
    {RPL_CH_EVENT_KIND, kSparse, 4, 1, "event kind"},
    {RPL_CH_SESSION, kSparse, 24, 1, "session"},
    {RPL_CH_SESSION_DATA, kSparse, 48, 1, "session data"},
    {RPL_CH_VALUE_7, kSparse, 4, 1, "flag level"},
    {RPL_CH_RIDER_TIMING, kSparse, 40, RPL_MAX_RIDERS, "rider timing"},
    {RPL_CH_RIDER_EXTRA, kSparse, 48, RPL_MAX_RIDERS, "rider setup"},
    {RPL_CH_RIDER_STATUS, kSparse, 4, RPL_MAX_RIDERS, "rider status"},
    {RPL_CH_RIDER_VALUE, kSparse, 4, RPL_MAX_RIDERS, "rider value"},
    {RPL_CH_RIDER_SAMPLES, kState, RPL_SAMPLE_BYTES, RPL_MAX_RIDERS, "rider samples"},
    {RPL_CH_SKID_QUADS, kSparse, 80, RPL_SKID_SLOTS, "skid marks"},
    {RPL_CH_PARTICLES_A, kArray, RPL_PARTICLE_BYTES, RPL_PARTICLES_MAX, "particles 14"},
    {RPL_CH_PARTICLES_B, kArray, RPL_PARTICLE_BYTES, RPL_PARTICLES_MAX, "particles 15"},
    {RPL_CH_PARTICLES_C, kArray, RPL_PARTICLE_BYTES, RPL_PARTICLES_MAX, "particles 16"},
    {RPL_CH_PARTICLES_D, kArray, RPL_PARTICLE_BYTES, RPL_PARTICLES_MAX, "particles 17"},
    {RPL_CH_WAKE, kArray, 80, RPL_WAKE_MAX, "wake"},
    {RPL_CH_PARTICLES_E, kArray, RPL_PARTICLE_BYTES, RPL_PARTICLES_MAX, "particles 19"},
    {RPL_CH_PARTICLES_F, kArray, RPL_PARTICLE_BYTES, RPL_PARTICLES_MAX, "particles 20"},
    {RPL_CH_ARRAY_21, kArray, RPL_COLLISION_BYTES, RPL_COLLISIONS_MAX, "contacts"},
};
constexpr const char* kLayersName = "track layers";

// A channel's shape: what the getters copy by.
constexpr int kSchemaFields = 256; // field records of a stored schema
struct ChannelShape {
    int32_t kind;
    int32_t itemBytes; // an item, a state slot's unpacked bytes or a grid layer's cells
    int32_t itemCount; // items, state slots or grid layers
    // State channels: the schema's field words (kind | flags << 16).
    int32_t fieldCount;
    int32_t words[kSchemaFields];
    // Grid channels.
    int32_t width, height, bytesPerCell, tileWidth, tileHeight;
};

// A row's shape; a state row's words come with their parameters for the
// track's bounds (params may be null when only the shape is wanted).
void RowShape(const ChannelRow& row, const float* trackMin, const float* trackMax, float* params, ChannelShape* shape)
{
    std::memset(shape, 0, sizeof *shape);
    shape->kind = row.kind;
    shape->itemBytes = row.itemBytes;
    shape->itemCount = row.itemCount;
    if (row.kind != kState)
        return;
    static_assert(RPL_SAMPLE_FIELDS <= kSchemaFields);
    static float scratch[RPL_SAMPLE_PARAMS];
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    RplBuildSampleSchema(RPL_SAMPLE_REPLAY, &count, shape->words, params ? params : scratch, trackMin ? trackMin : zero,
                         trackMax ? trackMax : zero);
    shape->fieldCount = count;
}

// The track layers: groove, marbles and wetness, a byte per cell.
void LayerShape(int width, int height, int tileWidth, int tileHeight, ChannelShape* shape)
{
    std::memset(shape, 0, sizeof *shape);
    shape->kind = kGrid;
    shape->itemBytes = width * height;
    shape->itemCount = 3;
    shape->width = width;
    shape->height = height;
    shape->bytesPerCell = 1;
    shape->tileWidth = tileWidth;
    shape->tileHeight = tileHeight;
}

int AddChannel(int h, int key, const ChannelShape& c, const float* params)
{
    if (c.kind == kState)
        return EngRecAddStateChannel(h, key, c.words, params, c.fieldCount, c.itemCount);
    if (c.kind == kGrid)
        return EngRecAddGridChannel(h, key, c.width, c.height, c.bytesPerCell, c.tileWidth, c.tileHeight, c.itemCount);
    return EngRecAddChannel(h, key, c.kind, c.itemBytes, c.itemCount);
}

int DeclareChannels(int h, const float* trackMin, const float* trackMax, int layerWidth, int layerHeight, int tileWidth,
                    int tileHeight)
{
    int r = 0;
    static ChannelShape shape;
    static float params[RPL_SAMPLE_PARAMS];
    if (layerWidth != 0 && layerHeight != 0) {
        LayerShape(layerWidth, layerHeight, tileWidth, tileHeight, &shape);
        r |= AddChannel(h, RPL_CH_TRACK_LAYERS, shape, nullptr);
    }
    for (const ChannelRow& row : kChannels) {
        RowShape(row, trackMin, trackMax, params, &shape);
        r |= AddChannel(h, row.key, shape, params);
    }
    return r;
}

bool SameShape(const ChannelShape& a, const ChannelShape& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void LogRefused(const char* path, const char* channel)
{
    char line[512];
    if (path && path[0])
        std::snprintf(line, sizeof line, "Replay \"%s\" refused: its %s channel is not laid out as recorded here", path,
                      channel);
    else
        std::snprintf(line, sizeof line, "Replay refused: its %s channel does not fit the track", channel);
    EngSysLogWrite(line);
}

// ---- The file's channel table ----
// Read from the file itself before the engine is handed it: the layout of a
// replay file is fixed (identity, blob, clock range, channel count, then the
// channel records), and the engine's reader builds its channels from the
// same records. Integers are little-endian.

constexpr char kFileMagic[4] = {'R', 'P', 'Y', '\0'};
constexpr int kFileVersion = 10;
constexpr int kFileNameBytes = 10;
constexpr int kFileMaxChannels = 50;
constexpr int kFieldRecordBytes = 140;
constexpr int kMaxStateSlots = 65535;

struct FileChannels {
    int count;
    int keys[kFileMaxChannels];
    ChannelShape shapes[kFileMaxChannels];
};

// A short read or a failed seek leaves ok false and every later take 0.
// The file is read through the shared file layer, which finds it under
// either separator and any case as the engine's reader does.
struct FileCursor {
    int h;
    bool ok;
};

void TakeBytes(FileCursor* c, void* out, size_t n)
{
    if (c->ok && (n > static_cast<size_t>(INT_MAX) || VfsRead(c->h, static_cast<int>(n), out) != static_cast<int>(n)))
        c->ok = false;
    if (!c->ok)
        std::memset(out, 0, n);
}

int32_t TakeInt(FileCursor* c)
{
    uint8_t b[4];
    TakeBytes(c, b, sizeof b);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void SkipBytes(FileCursor* c, long n)
{
    if (c->ok && (n < 0 || n > INT_MAX || VfsSeek(c->h, static_cast<int>(n), 1) != 0))
        c->ok = false;
}

// One channel record into its shape; false for a kind the engine's reader
// refuses too.
bool TakeChannel(FileCursor* c, int* key, ChannelShape* shape)
{
    std::memset(shape, 0, sizeof *shape);
    *key = TakeInt(c);
    shape->kind = TakeInt(c);
    shape->itemBytes = TakeInt(c);
    shape->itemCount = TakeInt(c);
    if (shape->kind == kArray || shape->kind == kSparse)
        return c->ok;
    if (shape->kind == kGrid) {
        shape->width = TakeInt(c);
        shape->height = TakeInt(c);
        shape->bytesPerCell = TakeInt(c);
        shape->tileWidth = TakeInt(c);
        shape->tileHeight = TakeInt(c);
        return c->ok;
    }
    if (shape->kind != kState || shape->itemCount <= 0 || shape->itemCount > kMaxStateSlots)
        return false;
    // The stored schema: field count, 256 field records (kind, flags, ...),
    // unpacked size; then the largest packed size and the slot histories.
    static uint8_t fields[kSchemaFields * kFieldRecordBytes];
    shape->fieldCount = std::clamp(TakeInt(c), 0, kSchemaFields);
    TakeBytes(c, fields, sizeof fields);
    for (int k = 0; k < shape->fieldCount; ++k) {
        const uint8_t* f = fields + k * kFieldRecordBytes;
        const uint32_t kind = static_cast<uint32_t>(f[0]) | static_cast<uint32_t>(f[1]) << 8;
        const uint32_t flags = static_cast<uint32_t>(f[4]) | static_cast<uint32_t>(f[5]) << 8;
        shape->words[k] = static_cast<int32_t>(flags << 16 | kind);
    }
    SkipBytes(c, 8 + 12L * shape->itemCount);
    return c->ok;
}

// 0 with the file's channel table; 1 when the file cannot be read or is not
// a replay of this game's (the engine refuses it as well).
int ReadFileChannels(const char* path, FileChannels* out)
{
    out->count = 0;
    int h = 0;
    if (!path || VfsOpen(&h, path) != 0)
        return 1;
    // Read once here and again by the engine: no copy is kept in the cache.
    VfsCacheForget(path);
    FileCursor c = {h, true};
    char magic[4], name[kFileNameBytes];
    TakeBytes(&c, magic, sizeof magic);
    const int version = TakeInt(&c);
    TakeBytes(&c, name, sizeof name);
    const int userVersion = TakeInt(&c);
    TakeInt(&c); // creation time
    const int blobLength = TakeInt(&c);
    const size_t nameLength = std::strlen(RPL_STREAM_NAME);
    bool ok = c.ok && std::memcmp(magic, kFileMagic, 4) == 0 && version == kFileVersion &&
              std::memcmp(name, RPL_STREAM_NAME, nameLength + 1) == 0 && userVersion == RPL_USER_VERSION &&
              blobLength == static_cast<int>(sizeof(ReplayHeader));
    if (ok) {
        SkipBytes(&c, blobLength + 8); // the blob, start and end clocks
        out->count = TakeInt(&c);
        ok = c.ok && out->count > 0 && out->count <= kFileMaxChannels;
    }
    for (int i = 0; ok && i < out->count; ++i)
        ok = TakeChannel(&c, &out->keys[i], &out->shapes[i]);
    VfsClose(h);
    if (!ok)
        out->count = 0;
    return ok ? 0 : 1;
}

// The file's channel under the key, the first as the getters find it; 1
// (shape zeroed) when it has none.
int FileShape(const FileChannels& file, int key, ChannelShape* shape)
{
    for (int i = 0; i < file.count; ++i) {
        if (file.keys[i] == key) {
            *shape = file.shapes[i];
            return 0;
        }
    }
    std::memset(shape, 0, sizeof *shape);
    return 1;
}

// The stream's track layers, declared or read from its file, for
// RplCheckTrackLayers.
struct {
    bool present;
    ChannelShape shape;
} sLayers;

// 0 when every channel the game reads is as it declares it. The layer grid
// may be missing (a track without layers) and its size is the track's,
// checked by RplCheckTrackLayers once the track is known; here only what
// does not depend on it.
int CheckChannels(const FileChannels& file, const char* path)
{
    static ChannelShape want, got;
    for (const ChannelRow& row : kChannels) {
        RowShape(row, nullptr, nullptr, nullptr, &want);
        FileShape(file, row.key, &got);
        if (!SameShape(want, got)) {
            LogRefused(path, row.name);
            return 1;
        }
    }
    if (FileShape(file, RPL_CH_TRACK_LAYERS, &got) != 0)
        return 0;
    LayerShape(got.width, got.height, got.tileWidth, got.tileHeight, &want);
    if (!SameShape(want, got)) {
        LogRefused(path, kLayersName);
        return 1;
    }
    return 0;
}

} // namespace

// ---- Stream and header --------------------------------------------------------

int RplDefine(int storeBytes, const float* trackMin, const float* trackMax, const char* track, const char* layout,
              int trackCheck1, int trackCheck2, int layerWidth, int layerHeight, int tileWidth, int tileHeight,
              const char* paint, float skyValue)
{
    RplReset();
    int h = 0;
    if (EngRecCreate(&h, RPL_STREAM_NAME, RPL_USER_VERSION) != 0 || h == 0)
        return 1;
    if (DeclareChannels(h, trackMin, trackMax, layerWidth, layerHeight, tileWidth, tileHeight) != 0 ||
        EngRecAllocFrames(h, storeBytes) != 0) {
        EngRecDestroy(h);
        return 1;
    }
    gRplStream = h;
    sLayers.present = layerWidth != 0 && layerHeight != 0;
    if (sLayers.present)
        LayerShape(layerWidth, layerHeight, tileWidth, tileHeight, &sLayers.shape);
    StrCopy(gReplayHeader.track, RPL_NAME_SIZE, track ? track : "");
    StrCopy(gReplayHeader.layout, RPL_NAME_SIZE, layout ? layout : "");
    gReplayHeader.trackCheck1 = trackCheck1;
    gReplayHeader.trackCheck2 = trackCheck2;
    StrCopy(gReplayHeader.paint, RPL_NAME_SIZE, paint ? paint : "");
    gReplayHeader.skyValue = skyValue;
    return 0;
}

int RplReset()
{
    std::memset(&gReplayHeader, 0, sizeof gReplayHeader);
    if (gRplStream != 0)
        EngRecDestroy(gRplStream);
    gRplStream = 0;
    sLayers.present = false;
    return 0;
}

int RplSave(const char* path, int from, int to)
{
    if (gRplStream == 0)
        return 1;
    return EngRecSave(gRplStream, path, from, to, &gReplayHeader, sizeof gReplayHeader);
}

int RplLogDamaged(const char* path)
{
    char line[512];
    std::snprintf(line, sizeof line, "Replay \"%s\" is damaged: it is cut short or does not hold together",
                  path ? path : "");
    EngSysLogWrite(line);
    return REC_FILE_DAMAGED;
}

int RplOpen(const char* path)
{
    RplReset();
    // The head and length first: a damaged file is named as such, not
    // taken for one of another track or program.
    static ReplaySummary head;
    const int read = RplReadHeader(path, &head);
    if (read != 0)
        return read == REC_FILE_DAMAGED ? RplLogDamaged(path) : 1;
    static FileChannels file;
    if (ReadFileChannels(path, &file) != 0 || CheckChannels(file, path) != 0)
        return 1;
    int h = 0;
    const int loaded = EngRecLoad(&h, path, RPL_STREAM_NAME, RPL_USER_VERSION, &gReplayHeader, sizeof gReplayHeader);
    if (loaded != 0 || h == 0) {
        // A refused file must not leave a stream the caller cannot see.
        if (h != 0)
            EngRecDestroy(h);
        std::memset(&gReplayHeader, 0, sizeof gReplayHeader);
        return loaded == REC_FILE_DAMAGED ? RplLogDamaged(path) : 1;
    }
    gRplStream = h;
    sLayers.present = FileShape(file, RPL_CH_TRACK_LAYERS, &sLayers.shape) == 0;
    BoundHeader(&gReplayHeader);
    return 0;
}

int RplCheckTrackLayers(int width, int height, int tileWidth, int tileHeight)
{
    if (gRplStream == 0)
        return 1;
    if (!sLayers.present)
        return 0;
    static ChannelShape want;
    LayerShape(width, height, tileWidth, tileHeight, &want);
    if (width == 0 || height == 0 || !SameShape(want, sLayers.shape)) {
        LogRefused(nullptr, kLayersName);
        return 1;
    }
    return 0;
}

int RplReadHeader(const char* path, ReplaySummary* summary)
{
    std::memset(summary, 0, sizeof *summary);
    static ReplayHeader scratch;
    std::memset(&scratch, 0, sizeof scratch);
    int length = 0, created = 0;
    const int read =
        EngRecReadHeader(path, RPL_STREAM_NAME, RPL_USER_VERSION, &scratch, sizeof scratch, &length, &created);
    if (read != 0)
        return read == REC_FILE_DAMAGED ? REC_FILE_DAMAGED : 1;
    if (!HeaderHoldsTogether(scratch))
        return REC_FILE_DAMAGED;
    CopyName(summary->track, scratch.track);
    CopyName(summary->layout, scratch.layout);
    summary->lengthSeconds = length / 1000;
    summary->creationTime = created;
    return 0;
}

int RplGetNames(char* track, char* layout, int* trackCheck1, int* trackCheck2, char* paint)
{
    CopyName(track, gReplayHeader.track);
    CopyName(layout, gReplayHeader.layout);
    *trackCheck1 = gReplayHeader.trackCheck1;
    *trackCheck2 = gReplayHeader.trackCheck2;
    CopyName(paint, gReplayHeader.paint);
    return 0;
}

int RplGetSkyValue(float* skyValue)
{
    *skyValue = gReplayHeader.skyValue;
    return 0;
}

int RplSetStartGrid(int count, const float* pairs)
{
    gReplayHeader.gridCount = ClampCount(count);
    if (pairs)
        std::memcpy(gReplayHeader.grid, pairs, sizeof(float) * 2 * gReplayHeader.gridCount);
    return 0;
}

int RplGetStartGrid(int* count, float* pairs)
{
    *count = ClampCount(gReplayHeader.gridCount);
    std::memcpy(pairs, gReplayHeader.grid, sizeof(float) * 2 * *count);
    return 0;
}

int RplSetPitStalls(int count, const float* triples)
{
    gReplayHeader.stallCount = ClampCount(count);
    if (triples)
        std::memcpy(gReplayHeader.stalls, triples, sizeof(float) * 3 * gReplayHeader.stallCount);
    return 0;
}

int RplGetPitStalls(int* count, float* triples)
{
    *count = ClampCount(gReplayHeader.stallCount);
    std::memcpy(triples, gReplayHeader.stalls, sizeof(float) * 3 * *count);
    return 0;
}

int RplSetTrackValues(float finishLine, const float* splits, float speedTrap)
{
    gReplayHeader.finishLine = finishLine;
    for (int i = 0; i < 3; ++i)
        gReplayHeader.splits[i] = splits ? splits[i] : 0.0f;
    gReplayHeader.speedTrap = speedTrap;
    return 0;
}

int RplGetTrackValues(float* finishLine, float* splits, float* speedTrap)
{
    *finishLine = gReplayHeader.finishLine;
    if (splits)
        std::memcpy(splits, gReplayHeader.splits, sizeof gReplayHeader.splits);
    if (speedTrap)
        *speedTrap = gReplayHeader.speedTrap;
    return 0;
}

int RplGetClock(int* oldest, int* newest)
{
    *oldest = 0;
    *newest = 0;
    if (gRplStream == 0)
        return 1;
    return EngRecGetClock(gRplStream, oldest, newest);
}

int RplSeek(int clock)
{
    if (gRplStream == 0)
        return 1;
    return EngRecSeek(gRplStream, clock);
}

// ---- Rider rows -----------------------------------------------------------------

int RplAddRider(int* row, const char* name, const char* bikeFolder, const char* bikePaint, const char* riderModel,
                const char* helmet, const char* helmetPaint, const char* riderPaint, const char* ridingStyle,
                int raceNumber)
{
    *row = -1;
    for (int i = 0; i < RPL_MAX_RIDERS; ++i) {
        ReplayRider& r = gReplayHeader.riders[i];
        if (r.inUse != 0)
            continue;
        std::memset(&r, 0, sizeof r);
        const char* names[8] = {name, bikeFolder, bikePaint, riderModel, helmet, helmetPaint, riderPaint, ridingStyle};
        for (int k = 0; k < 8; ++k)
            StrCopy(r.names[k], RPL_NAME_SIZE, names[k] ? names[k] : "");
        r.raceNumber = raceNumber;
        r.inUse = 1;
        *row = i;
        return 0;
    }
    return 1;
}

int RplClearRider(int row)
{
    if (!RowValid(row))
        return 1;
    std::memset(&gReplayHeader.riders[row], 0, sizeof(ReplayRider));
    return 0;
}

int RplCountRiders(int* count)
{
    *count = 0;
    for (const ReplayRider& r : gReplayHeader.riders)
        *count += r.inUse != 0;
    return 0;
}

int RplGetNthRider(int n, int* row)
{
    *row = -1;
    for (int i = 0; i < RPL_MAX_RIDERS; ++i) {
        if (gReplayHeader.riders[i].inUse != 0 && n-- == 0) {
            *row = i;
            return 0;
        }
    }
    return 1;
}

int RplGetRiderNames(int row, int* raceNumber, char (*names)[RPL_NAME_SIZE])
{
    *raceNumber = 0;
    for (int k = 0; k < 8; ++k)
        names[k][0] = '\0';
    if (!RowValid(row) || gReplayHeader.riders[row].inUse == 0)
        return 1;
    const ReplayRider& r = gReplayHeader.riders[row];
    *raceNumber = r.raceNumber;
    for (int k = 0; k < 8; ++k)
        CopyName(names[k], r.names[k]);
    return 0;
}

// ---- Frame end and rider ends ------------------------------------------------------

int RplFlushRiders()
{
    if (gRplStream == 0)
        return 1;
    const int failed = EngRecEndFrame(gRplStream);
    int oldest = 0, newest = 0;
    EngRecGetClock(gRplStream, &oldest, &newest);
    for (ReplayRider& r : gReplayHeader.riders) {
        if (r.inUse == 0)
            continue;
        if (r.leftPending != 0) {
            if (r.leftFlag == 0) {
                r.leftFlag = 1;
                r.leftClock = newest;
            }
            r.leftPending = 0;
        }
        if (r.timedPending != 0) {
            r.timedFlag = 1;
            r.timedClock = newest;
            r.timedPending = 0;
        }
    }
    return failed;
}

int RplRiderEnded(int row, int mode)
{
    int oldest = 0, newest = 0;
    if (gRplStream == 0 || EngRecGetClock(gRplStream, &oldest, &newest) != 0)
        return 1;
    if (!RowValid(row))
        return 1;
    const ReplayRider& r = gReplayHeader.riders[row];
    if (mode == 1)
        return r.leftFlag != 0 && r.leftClock < oldest ? 1 : 0;
    int seen = 0, clocks[2] = {0, 0};
    EngRecGetStateInfo(gRplStream, RPL_CH_RIDER_SAMPLES, row, &seen, clocks);
    if (seen == 0)
        return 1;
    return clocks[1] < oldest ? 1 : 0;
}

int RplRiderTimingEnded(int row)
{
    int oldest = 0, newest = 0;
    if (gRplStream == 0 || EngRecGetClock(gRplStream, &oldest, &newest) != 0)
        return 1;
    if (!RowValid(row))
        return 1;
    const ReplayRider& r = gReplayHeader.riders[row];
    return r.timedFlag != 0 && r.timedClock < oldest ? 1 : 0;
}
