// Stream slots, channel declarations and layout, puts and gets.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "engine/core/str.h"
#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"
#include "engine/record/rec_internal.h"

// Hands out handles to a fixed table of streams, collects their channel declarations and lays the
// channels out one after another in flat byte images. The order of calls is create, add channels,
// RecAllocFrames, then puts and gets; channels are refused once the buffers exist, and
// RecFindChannel finds nothing before that. Puts write to the record image, or for grid cells to a
// delta buffer, while gets read the playback image, whose slots are laid out differently for
// sparse and state channels. A refused call returns 1.
static struct {
    RecStream* slots[REC_MAX_STREAMS];
} sRec;

// Frame fields are u16: counts, slot, layer and tile indices, tile lengths.
static const int kMaxU16 = 65535;

// A handle is the slot index plus one, so 0 never names a stream. An empty slot gives null too,
// and a destroyed stream's handle can come back for a later one, as RecCreate takes the first free
// slot.
RecStream* RecFind(int handle)
{
    if (handle < 1 || handle > REC_MAX_STREAMS)
        return nullptr;
    return sRec.slots[handle - 1];
}

RecChannel* RecFindChannel(RecStream* s, int key, int kind)
{
    if (!s || !s->allocated)
        return nullptr;
    for (int i = 0; i < s->channelCount; ++i) {
        // The first channel with the key settles the search: if its kind differs, the answer is
        // null and later channels are not tried. This keeps a put or get of one kind from reading
        // another kind's layout.
        if (s->channels[i].key == key)
            return s->channels[i].kind == kind ? &s->channels[i] : nullptr;
    }
    return nullptr;
}

void RecTileShape(const RecChannel* c, int tile, int* w, int* h)
{
    // The last column and row take what is left of the grid. With width 100 and tileWidth 32 there
    // are 4 tiles per row, and the one in column 3 is 100 - 96 = 4 cells wide.
    const int row = tile / c->tilesPerRow;
    const int col = tile % c->tilesPerRow;
    *w = col == c->tilesPerRow - 1 ? c->width - col * c->tileWidth : c->tileWidth;
    *h = row == c->tilesPerColumn - 1 ? c->height - row * c->tileHeight : c->tileHeight;
}

int RecTileBytes(const RecChannel* c, int tile)
{
    int w, h;
    RecTileShape(c, tile, &w, &h);
    return w * h * c->bytesPerCell;
}

int RecTileCellOffset(const RecChannel* c, int tile)
{
    // Cells lie row by row across the whole layer, not tile by tile, so a tile's own rows are
    // width * bytesPerCell apart. With width 100, 32 by 32 tiles and 2 bytes per cell, tile 5 is
    // row 1, column 1 and starts at (3200 + 32) * 2 = 6464.
    const int row = tile / c->tilesPerRow;
    const int col = tile % c->tilesPerRow;
    return (row * c->tileHeight * c->width + col * c->tileWidth) * c->bytesPerCell;
}

static void FreeChannel(RecChannel* c)
{
    // The two bits of zlibReady tell which zlib streams were really set up, so a channel whose
    // allocation stopped halfway is torn down without ending one that never began.
    if (c->zlibReady & 1)
        deflateEnd(&c->deflater);
    if (c->zlibReady & 2)
        inflateEnd(&c->inflater);
    MemFree(c->inflateOut);
    MemFree(c->tileChanged);
    MemFree(c->delta);
    MemFree(c->compressed);
    MemFree(c->schema);
    MemFree(c->packedFrame);
    MemFree(c->keyPacked);
    MemFree(c->stateA);
    MemFree(c->stateB);
    MemFree(c->history);
    std::memset(c, 0, sizeof(*c));
}

void RecFreeSlot(int handle)
{
    RecStream* s = RecFind(handle);
    if (!s)
        return;
    // Covers streams in any state: a channel without buffers has null pointers and zlibReady 0, as
    // the stream was allocated zeroed.
    for (int i = 0; i < s->channelCount; ++i)
        FreeChannel(&s->channels[i]);
    MemFree(s->store);
    MemFree(s->keyImage);
    MemFree(s->playImage);
    MemFree(s->recordImage);
    MemFree(s->marks);
    MemFree(s);
    sRec.slots[handle - 1] = nullptr;
}

int RecCreate(int* outHandle, const char* name, int userVersion)
{
    if (outHandle)
        *outHandle = 0;
    // Only 10 bytes of the name reach a file: a longer one could not be read back.
    if (!outHandle || !name || std::strlen(name) > 9)
        return 1;
    for (int i = 0; i < REC_MAX_STREAMS; ++i) {
        if (sRec.slots[i])
            continue;
        RecStream* s = static_cast<RecStream*>(MemAllocZero(1, sizeof(RecStream)));
        if (!s)
            return 1;
        StrCopy(s->name, sizeof(s->name), name);
        s->userVersion = userVersion;
        // Keeps the low 32 bits of the time, going through unsigned on the way to int.
        s->creationTime = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr))));
        sRec.slots[i] = s;
        *outHandle = i + 1;
        return 0;
    }
    return 1;
}

int RecDestroy(int handle)
{
    // RecFreeSlot is silent about an unknown handle, so the check is made here to give the caller
    // a 1.
    if (!RecFind(handle))
        return 1;
    RecFreeSlot(handle);
    return 0;
}

// A stream that can still take a channel.
static RecChannel* NewChannel(int handle)
{
    RecStream* s = RecFind(handle);
    if (!s || s->allocated || s->broken || s->channelCount >= REC_MAX_CHANNELS)
        return nullptr;
    // The entry is handed out but not yet counted. A caller that refuses its arguments can simply
    // return, and the next declaration gets the same entry; only CommitChannel makes it part of
    // the stream.
    return &s->channels[s->channelCount];
}

// Only after NewChannel gave the same handle a channel.
static void CommitChannel(int handle)
{
    RecStream* s = RecFind(handle);
    MRV_ASSERT(s != nullptr && !s->allocated && s->channelCount < REC_MAX_CHANNELS);
    s->channelCount++;
}

int RecAddChannel(int handle, int key, int kind, int elementSize, int count)
{
    RecChannel* c = NewChannel(handle);
    if (!c || key == 0 || (kind != REC_CHANNEL_ARRAY && kind != REC_CHANNEL_SPARSE) || elementSize <= 0 || count <= 0 ||
        count > kMaxU16)
        return 1;
    // The record image holds two copies of every sparse item.
    if (static_cast<int64_t>(count) * (2 * static_cast<int64_t>(elementSize) + 2) > INT_MAX / 4)
        return 1;
    // Clears the entry so that buffer pointers, offsets and zlibReady start at zero, which
    // AllocChannel and FreeChannel rely on.
    std::memset(c, 0, sizeof(*c));
    c->key = key;
    c->kind = kind;
    c->elementSize = elementSize;
    c->count = count;
    CommitChannel(handle);
    return 0;
}

// A state channel over a built schema; the channel owns schema and history.
static void FillStateChannel(RecChannel* c, int key, StateSchema* schema, int maxPacked, int slotCount,
                             int32_t* history)
{
    std::memset(c, 0, sizeof(*c));
    c->key = key;
    c->kind = REC_CHANNEL_STATE;
    c->elementSize = schema->unpackedSize;
    c->count = slotCount;
    c->schema = schema;
    c->maxPacked = maxPacked;
    c->history = history;
}

int RecAddStateChannel(int handle, int key, const int* words, const float* params, int fieldCount, int slotCount)
{
    RecChannel* c = NewChannel(handle);
    if (!c || !words || !params || fieldCount <= 0 || fieldCount > SCH_MAX_FIELDS || slotCount <= 0 ||
        slotCount > kMaxU16)
        return 1;
    StateSchema* schema = static_cast<StateSchema*>(MemAllocZero(1, sizeof(StateSchema)));
    if (!schema)
        return 1;
    int packed = 0;
    int unpacked = 0;
    SchBuild(schema, &packed, &unpacked, words, params, fieldCount);
    // The sizes are known only after SchBuild has run, so the limits are tested here. Until
    // FillStateChannel stores the schema in the channel, this function still owns it and has to
    // free it on refusal.
    if (packed <= 0 || packed > REC_MAX_PACKED || unpacked <= 0 || unpacked > REC_MAX_UNPACKED) {
        MemFree(schema);
        return 1;
    }
    FillStateChannel(c, key, schema, packed, slotCount, nullptr);
    CommitChannel(handle);
    return 0;
}

// Takes over schema and history whatever the outcome: on refusal both are freed here, so the
// caller must not use or free them after a 1. The history has to be supplied, since RecAllocFrames
// with loading set makes none and fails when it is null.
int RecAddLoadedStateChannel(int handle, int key, StateSchema* schema, int maxPacked, int slotCount, int32_t* history)
{
    RecChannel* c = NewChannel(handle);
    const int unpacked = schema ? schema->unpackedSize : 0;
    if (!c || maxPacked <= 0 || maxPacked > REC_MAX_PACKED || unpacked <= 0 || unpacked > REC_MAX_UNPACKED ||
        slotCount <= 0 || slotCount > kMaxU16) {
        MemFree(schema);
        MemFree(history);
        return 1;
    }
    FillStateChannel(c, key, schema, maxPacked, slotCount, history);
    CommitChannel(handle);
    return 0;
}

// Fills the derived grid fields; 1 when the grid cannot be carried.
int RecSetGridShape(RecChannel* c, int width, int height, int bytesPerCell, int tileWidth, int tileHeight, int layers)
{
    if (width <= 0 || height <= 0 || bytesPerCell <= 0 || tileWidth <= 0 || tileHeight <= 0 || layers <= 0 ||
        layers > kMaxU16)
        return 1;
    // Stepwise: three ints multiplied at once overflow even 64 bits.
    const int64_t area = static_cast<int64_t>(width) * height;
    // With area held to INT_MAX / 8, the next product with bytesPerCell fits easily in 64 bits.
    if (area > INT_MAX / 8)
        return 1;
    const int64_t cells = area * bytesPerCell;
    if (cells > INT_MAX / 8)
        return 1;
    // A tile larger than the grid is cut to the grid's size before its bytes are checked, so an
    // oversized tile is refused only when the real cells are too many.
    const int tw = tileWidth < width ? tileWidth : width;
    const int th = tileHeight < height ? tileHeight : height;
    // A raw tile's length is its bytes, and lengths are u16.
    if (static_cast<int64_t>(tw) * th * bytesPerCell > kMaxU16)
        return 1;
    // Rounds up, so a partial tile at the edge counts: (100 + 31) / 32 = 4. The sum is made in 64
    // bits because width + tileWidth may pass INT_MAX.
    const int perRow = static_cast<int>((static_cast<int64_t>(width) + tileWidth - 1) / tileWidth);
    const int perColumn = static_cast<int>((static_cast<int64_t>(height) + tileHeight - 1) / tileHeight);
    const int64_t tiles = static_cast<int64_t>(perRow) * perColumn;
    // A frame's grid count covers every tile of every layer.
    if (tiles * layers > kMaxU16)
        return 1;
    // Four bytes per tile on top of the cells, the same room per layer that AllocChannel gives the
    // compressed buffer.
    const int64_t perLayer = cells + 4 * tiles;
    if (perLayer * layers > INT_MAX / 4)
        return 1;
    // Fields are written only after every check has passed, so a refused shape leaves the channel
    // as it was.
    c->width = width;
    c->height = height;
    c->bytesPerCell = bytesPerCell;
    c->tileWidth = tileWidth;
    c->tileHeight = tileHeight;
    c->tilesPerRow = perRow;
    c->tilesPerColumn = perColumn;
    c->tileCount = static_cast<int>(tiles);
    c->elementSize = static_cast<int>(cells);
    c->count = layers;
    return 0;
}

int RecAddGridChannel(int handle, int key, int width, int height, int bytesPerCell, int tileWidth, int tileHeight,
                      int layerCount)
{
    RecChannel* c = NewChannel(handle);
    if (!c)
        return 1;
    // The shape is worked out in a local, then copied over the whole entry, which also clears
    // whatever the entry held.
    RecChannel shaped;
    std::memset(&shaped, 0, sizeof(shaped));
    if (RecSetGridShape(&shaped, width, height, bytesPerCell, tileWidth, tileHeight, layerCount) != 0)
        return 1;
    shaped.key = key;
    shaped.kind = REC_CHANNEL_GRID;
    *c = shaped;
    CommitChannel(handle);
    return 0;
}

// Bytes of a channel in the playback image, the record image and, at most,
// in one frame's payload.
static void ChannelSizes(const RecChannel* c, int64_t* play, int64_t* record, int64_t* frame)
{
    const int64_t n = c->count;
    const int64_t size = c->elementSize;
    // An array is a u16 count and its items. A sparse slot is a u16 flag and one item for
    // playback, but two items for recording. A grid layer is a u16 flag per tile, then the cells.
    // A state slot is a u16 flag and the state, with one id byte more when recording. For 100
    // sparse items of 4 bytes this gives 600 bytes for playback, 1000 for recording and at most
    // 1002 in a frame.
    switch (c->kind) {
    case REC_CHANNEL_ARRAY:
        *play = *record = 2 + n * size;
        *frame = 2 + n * size;
        break;
    case REC_CHANNEL_SPARSE:
        *play = n * (size + 2);
        *record = n * (2 * size + 2);
        *frame = 2 + n * (2 * size + 2);
        break;
    case REC_CHANNEL_GRID:
        *play = *record = n * (size + 2 * c->tileCount);
        *frame = 2 + n * (size + 6 * static_cast<int64_t>(c->tileCount));
        break;
    default:
        *play = n * (size + 2);
        *record = n * (size + 3);
        *frame = 2 + n * (c->maxPacked + 5);
        break;
    }
}

int64_t RecChannelImageBytes(const RecChannel* c)
{
    int64_t p, r, f;
    ChannelSizes(c, &p, &r, &f);
    return p;
}

// Derived from the declarations alone, so it also works before RecAllocFrames; afterwards it
// equals imageSize.
int64_t RecImageBytes(const RecStream* s)
{
    int64_t total = 0;
    for (int i = 0; i < s->channelCount; ++i)
        total += RecChannelImageBytes(&s->channels[i]);
    return total;
}

// Asks for at least one byte, so that a size of 0, as with an empty store while loading, still
// gives a pointer and null can only mean failure.
static void* Zeroed(int64_t bytes)
{
    return MemAllocZero(static_cast<size_t>(bytes > 0 ? bytes : 1), 1);
}

// On failure it returns at once and leaves what it has already allocated in the channel, where
// FreeChannel finds it.
static int AllocChannel(RecChannel* c, int loading)
{
    const int64_t n = c->count;
    if (c->kind == REC_CHANNEL_GRID) {
        const int tw = c->tileWidth < c->width ? c->tileWidth : c->width;
        const int th = c->tileHeight < c->height ? c->tileHeight : c->height;
        c->inflateOut = static_cast<uint8_t*>(Zeroed(static_cast<int64_t>(tw) * th * c->bytesPerCell + 2));
        c->tileChanged = static_cast<uint8_t*>(Zeroed(c->tileCount));
        c->delta = static_cast<uint8_t*>(Zeroed(n * c->elementSize));
        c->compressed = static_cast<uint8_t*>(Zeroed(n * (c->elementSize + 4 * static_cast<int64_t>(c->tileCount))));
        if (!c->inflateOut || !c->tileChanged || !c->delta || !c->compressed)
            return 1;
        // One deflater and inflater per channel, reset per tile: a fresh
        // set-up per tile would allocate in every frame.
        std::memset(&c->deflater, 0, sizeof(c->deflater));
        // Negative window bits select raw deflate, without zlib header or checksum; the inflater
        // below must use the same form or it would reject the data.
        if (deflateInit2(&c->deflater, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return 1;
        // Set only after the set-up succeeded, since FreeChannel ends exactly the zlib streams
        // marked here.
        c->zlibReady |= 1;
        std::memset(&c->inflater, 0, sizeof(c->inflater));
        if (inflateInit2(&c->inflater, -15) != Z_OK)
            return 1;
        c->zlibReady |= 2;
    } else if (c->kind == REC_CHANNEL_STATE) {
        c->packedFrame = static_cast<uint8_t*>(Zeroed(n * (c->maxPacked + 5)));
        c->keyPacked = static_cast<uint8_t*>(Zeroed(n * (c->maxPacked + 5)));
        c->stateA = static_cast<uint8_t*>(Zeroed(n * (c->elementSize + 3)));
        c->stateB = static_cast<uint8_t*>(Zeroed(n * (c->elementSize + 3)));
        // Three int32 per slot: seen, first clock, latest clock. When loading, the channel already
        // holds a history from RecAddLoadedStateChannel, and allocating here would leak it.
        if (!loading)
            c->history = static_cast<int32_t*>(Zeroed(n * 3 * 4));
        if (!c->packedFrame || !c->keyPacked || !c->stateA || !c->stateB || !c->history)
            return 1;
    }
    return 0;
}

int RecAllocFrames(int handle, int storeSize, int loading)
{
    RecStream* s = RecFind(handle);
    // A store of size 0 is accepted only when loading. A stream that failed once is marked broken
    // and is refused here as well.
    if (!s || s->allocated || s->broken || storeSize < 0 || (storeSize == 0 && !loading) || s->channelCount <= 0)
        return 1;
    int64_t play = 0;
    int64_t record = 0;
    int64_t frame = 0;
    for (int i = 0; i < s->channelCount; ++i) {
        int64_t p, r, f;
        ChannelSizes(&s->channels[i], &p, &r, &f);
        // Each channel starts where the previous ones end. After an array of ten 4-byte items and
        // a sparse channel of 100 such items, the next one gets playOffset 642 but recordOffset
        // 1042. The 0 for a sum that is too large only keeps the cast in range; such a stream is
        // refused below.
        s->channels[i].playOffset = static_cast<int>(play < INT_MAX ? play : 0);
        s->channels[i].recordOffset = static_cast<int>(record < INT_MAX ? record : 0);
        play += p;
        record += r;
        frame += f;
    }
    // Images and the largest frame are addressed with ints.
    if (play > INT_MAX / 2 || record > INT_MAX / 2 || frame > INT_MAX / 2)
        return 1;
    s->imageSize = static_cast<int>(play);
    s->recordSize = static_cast<int>(record);
    s->allocated = 1;
    s->storeSize = storeSize;
    s->store = static_cast<uint8_t*>(Zeroed(storeSize));
    s->keyImage = static_cast<uint8_t*>(Zeroed(play));
    s->playImage = static_cast<uint8_t*>(Zeroed(play));
    s->recordImage = static_cast<uint8_t*>(Zeroed(record));
    int failed = !s->store || !s->keyImage || !s->playImage || !s->recordImage;
    // The loop stops at the first channel that fails, so later ones keep null buffers.
    for (int i = 0; i < s->channelCount && !failed; ++i)
        failed = AllocChannel(&s->channels[i], loading);
    if (failed) {
        // Out of memory: the stream takes no frames and no second try; its
        // buffers go with RecDestroy.
        MemFree(s->store);
        MemFree(s->keyImage);
        MemFree(s->playImage);
        MemFree(s->recordImage);
        // The pointers must be cleared because RecFreeSlot will pass them to MemFree again.
        // Buffers held by the channels stay until then.
        s->store = s->keyImage = s->playImage = s->recordImage = nullptr;
        s->allocated = 0;
        s->broken = 1;
        return 1;
    }
    // workImage starts as a second name for playImage, not as a buffer of its own.
    s->workImage = s->playImage;
    return 0;
}

// ---- Recording --------------------------------------------------------------

static uint8_t* RecordAt(RecStream* s, const RecChannel* c)
{
    return s->recordImage + c->recordOffset;
}
static uint8_t* PlayAt(RecStream* s, const RecChannel* c)
{
    return s->playImage + c->playOffset;
}

int RecPutArray(int handle, int key, int count, const void* items)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_ARRAY);
    if (!c || count < 0 || count > c->count || (count > 0 && !items))
        return 1;
    uint8_t* p = RecordAt(s, c);
    // Only the count and that many items are replaced; bytes past them keep older contents and
    // count for nothing. A count of 0 empties the array and needs no items pointer.
    RecSetU16(p, count);
    if (count > 0)
        std::memcpy(p + 2, items, static_cast<size_t>(count) * c->elementSize);
    return 0;
}

int RecPutSparse(int handle, int key, int slot, const void* item)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_SPARSE);
    if (!c || slot < 0 || slot >= c->count || !item)
        return 1;
    const int size = c->elementSize;
    uint8_t* p = RecordAt(s, c) + static_cast<size_t>(slot) * (2 * size + 2);
    // A record slot is a flag, one copy of the item, then the latest put. Only the second copy is
    // written here; the first is left alone.
    uint8_t* fresh = p + 2 + size;
    // A put equal to the latest one marks nothing, so repeating a value every frame is cheap. A
    // slot not yet put holds zeros, and an item of all zeros therefore compares as unchanged.
    if (std::memcmp(fresh, item, static_cast<size_t>(size)) != 0) {
        std::memcpy(fresh, item, static_cast<size_t>(size));
        RecSetU16(p, 1);
        // putFirst and putEnd bound the touched slots, end excluded, and are empty when first >=
        // end. Puts to slots 7 and then 3 give 3 to 8, which may include untouched slots, so the
        // flag still decides for each one.
        if (c->putFirst >= c->putEnd) {
            c->putFirst = slot;
            c->putEnd = slot + 1;
        } else {
            c->putFirst = std::min(c->putFirst, slot);
            c->putEnd = std::max(c->putEnd, slot + 1);
        }
    }
    return 0;
}

int RecPutGrid(int handle, int key, int layer, const void* cells, const uint8_t* tileChanged)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_GRID);
    if (!c || layer < 0 || layer >= c->count || !cells || !tileChanged)
        return 1;
    uint8_t* flags = RecordAt(s, c) + static_cast<size_t>(layer) * (c->elementSize + 2 * c->tileCount);
    const uint8_t* stored = flags + 2 * c->tileCount;
    const uint8_t* fresh = static_cast<const uint8_t*>(cells);
    uint8_t* delta = c->delta + static_cast<size_t>(layer) * c->elementSize;
    const int rowBytes = c->width * c->bytesPerCell;
    for (int t = 0; t < c->tileCount; ++t) {
        // A tile not named by the caller is skipped whole: a flag or delta from an earlier put
        // stays in place.
        if (tileChanged[t] == 0)
            continue;
        RecSetU16(flags + 2 * t, 1);
        // The difference is taken per byte and wraps at 256: stored 250 and fresh 4 give 10, and
        // 250 + 10 wraps back to 4. The stored cells are not touched, so putting a tile again
        // replaces its delta instead of adding to it.
        const int start = RecTileCellOffset(c, t);
        int w, h;
        RecTileShape(c, t, &w, &h);
        // From here w counts bytes, not cells, to match the byte offsets used in the loops.
        w *= c->bytesPerCell;
        for (int y = 0; y < h; ++y) {
            const int at = start + y * rowBytes;
            for (int x = 0; x < w; ++x)
                delta[at + x] = static_cast<uint8_t>(fresh[at + x] - stored[at + x]);
        }
    }
    return 0;
}

int RecPutState(int handle, int key, int slot, int id, const void* state)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_STATE);
    if (!c || slot < 0 || slot >= c->count || !state)
        return 1;
    uint8_t* p = RecordAt(s, c) + static_cast<size_t>(slot) * (c->elementSize + 3);
    RecSetU16(p, 1);
    // Only the low 8 bits of the id are kept: 300 is stored as 44.
    p[2] = static_cast<uint8_t>(id);
    std::memcpy(p + 3, state, static_cast<size_t>(c->elementSize));
    if (c->history) {
        int32_t* h = c->history + 3 * slot;
        // A separate seen flag is needed because clock 0 is a real first clock. The first clock is
        // written once, and the latest only moves up.
        if (!h[0]) {
            h[0] = 1;
            h[1] = s->recordClock;
        }
        if (s->recordClock > h[2])
            h[2] = s->recordClock;
    }
    return 0;
}

// ---- Playback ---------------------------------------------------------------

int RecGetArray(int handle, int key, int* count, void* items)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_ARRAY);
    if (!c || !count)
        return 1;
    const uint8_t* p = PlayAt(s, c);
    int n = RecGetU16(p);
    // The count comes out of the image, so it is held to the declared size; a caller's buffer of
    // c->count items is then large enough. Passing null items asks for the count alone.
    if (n > c->count)
        n = c->count;
    *count = n;
    if (items && n > 0)
        std::memcpy(items, p + 2, static_cast<size_t>(n) * c->elementSize);
    return 0;
}

int RecGetSparse(int handle, int key, int slot, void* item)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_SPARSE);
    if (!c || slot < 0 || slot >= c->count || !item)
        return 1;
    // Playback slots are size + 2 bytes apart, not 2 * size + 2 as in the record image. The flag
    // is not looked at: an unused slot also returns 0, with whatever bytes the image holds.
    std::memcpy(item, PlayAt(s, c) + static_cast<size_t>(slot) * (c->elementSize + 2) + 2,
                static_cast<size_t>(c->elementSize));
    return 0;
}

int RecCountSparse(int handle, int key, int* count)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_SPARSE);
    if (!c || !count)
        return 1;
    const uint8_t* p = PlayAt(s, c);
    int n = 0;
    for (int i = 0; i < c->count; ++i)
        n += RecGetU16(p + static_cast<size_t>(i) * (c->elementSize + 2)) != 0;
    *count = n;
    return 0;
}

int RecGetNthSparse(int handle, int key, int n, int* slot, void* item)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_SPARSE);
    if (!c || !slot || !item || n < 0)
        return 1;
    const uint8_t* p = PlayAt(s, c);
    for (int i = 0; i < c->count; ++i) {
        const uint8_t* at = p + static_cast<size_t>(i) * (c->elementSize + 2);
        // n falls only on flagged slots, so it is an index among those in use, in slot order. With
        // slots 2, 5 and 9 flagged, n = 1 gives slot 5, and n = 3 runs off the end and returns 1.
        if (RecGetU16(at) == 0 || n-- > 0)
            continue;
        *slot = i;
        std::memcpy(item, at + 2, static_cast<size_t>(c->elementSize));
        return 0;
    }
    return 1;
}

int RecGetGrid(int handle, int key, int layer, uint8_t** cells, uint8_t** tileChanged)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_GRID);
    if (cells)
        *cells = nullptr;
    if (!c || !cells || layer < 0 || layer >= c->count)
        return 1;
    uint8_t* flags = PlayAt(s, c) + static_cast<size_t>(layer) * (c->elementSize + 2 * c->tileCount);
    *cells = flags + 2 * c->tileCount;
    if (tileChanged) {
        // The flags are copied out before they are cleared below. The channel has one such buffer
        // for all its layers, so the next call that asks for flags overwrites the list handed out
        // here.
        for (int t = 0; t < c->tileCount; ++t)
            c->tileChanged[t] = flags[2 * t];
        *tileChanged = c->tileChanged;
    }
    std::memset(flags, 0, static_cast<size_t>(2) * c->tileCount);
    return 0;
}

int RecGetState(int handle, int key, int slot, int* present, void* state)
{
    RecStream* s = RecFind(handle);
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_STATE);
    if (!c || !present || slot < 0 || slot >= c->count)
        return 1;
    // Runs before the slot is read, as both the flag and the state bytes come from the playback
    // image. For an absent slot the call still returns 0 and leaves state unwritten.
    RecResolvePlayStates(s);
    const uint8_t* p = PlayAt(s, c) + static_cast<size_t>(slot) * (c->elementSize + 2);
    *present = RecGetU16(p) != 0;
    if (*present && state)
        std::memcpy(state, p + 2, static_cast<size_t>(c->elementSize));
    return 0;
}

int RecGetStateInfo(int handle, int key, int slot, int* seen, int* clocks)
{
    RecStream* s = RecFind(handle);
    if (!s)
        return 1;
    RecChannel* c = RecFindChannel(s, key, REC_CHANNEL_STATE);
    // seen and clocks are not written on this path, so a caller has to preset them to tell a
    // missing channel from a real answer.
    if (!c)
        return 0;
    if (slot < 0 || slot >= c->count || !seen || !clocks || !c->history)
        return 1;
    *seen = c->history[3 * slot];
    clocks[0] = c->history[3 * slot + 1];
    clocks[1] = c->history[3 * slot + 2];
    return 0;
}

int RecGetClock(int handle, int* oldest, int* newest)
{
    RecStream* s = RecFind(handle);
    if (!s)
        return 1;
    if (oldest)
        *oldest = s->oldestClock;
    // recordClock is one frame past the newest: at 300 the newest is 270. A stream whose clock is
    // still 0 gives -30, which lies before its oldest clock and so shows it to be empty.
    if (newest)
        *newest = s->recordClock - REC_FRAME_CLOCK;
    return 0;
}
