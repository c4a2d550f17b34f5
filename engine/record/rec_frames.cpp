// Packing frames into the store, the store as a ring that drops its oldest
// frames for room, and the cursor that applies frames forward or backward.
// Every frame carries what it changed both ways (old and new sparse items,
// grid deltas that are added or taken away), so a seek costs one frame per
// 30 clock units in either direction and needs no key frames in the store.
#include <algorithm>

#include "engine/core/debug_assert.h"
#include "engine/core/state_rate.h"
#include "engine/record/rec_internal.h"

// Skip unpacks the frame's states into buffer A or B; keep copies them,
// still packed, into the channels' keyPacked.
enum ApplyMode { APPLY_FORWARD, APPLY_BACKWARD, APPLY_SKIP, APPLY_KEEP };

// The store's bookkeeping: frames lie in [0, storeSize), the wrap point (when
// set) ends the older run, the marks fit their array and start no earlier
// than the oldest frame once a frame was kept.
static void RecCheckStore(const RecStream* s)
{
    MRV_ASSERT(s->writeOffset >= 0 && s->writeOffset <= s->storeSize && s->oldestOffset >= 0 &&
               s->oldestOffset <= s->storeSize && s->wrapPoint >= 0 && s->wrapPoint <= s->storeSize &&
               s->markCount >= 0 && s->markCount <= s->markCapacity && s->oldestClock <= s->recordClock &&
               s->channelCount >= 0 && s->channelCount <= REC_MAX_CHANNELS);
}

int RecNextFrame(const RecStream* s, int a)
{
    MRV_ASSERT(a >= 0 && a <= s->storeSize - 8);
    int next = a + RecGetI32(s->store + a) + 8;
    MRV_ASSERT(next > a && next <= s->storeSize);
    if (s->wrapPoint != 0 && next == s->wrapPoint)
        next = 0;
    return next == s->writeOffset ? -1 : next;
}

// The frame before the one at r (never asked for the oldest).
static int PrevFrame(const RecStream* s, int r)
{
    const int end = r == 0 ? s->wrapPoint : r;
    if (end < 4)
        return r;
    return end - RecGetI32(s->store + end - 4) - 8;
}

// 0 for the playback image, 1 for the key image, -1 for any other (a scratch
// copy), whose flags are not followed.
static int FollowedImage(const RecStream* s, const uint8_t* image)
{
    return image == s->playImage ? 0 : image == s->keyImage ? 1 : -1;
}

void RecClearSparseFlags(RecStream* s, uint8_t* image)
{
    const int which = FollowedImage(s, image);
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        if (c->kind != REC_CHANNEL_SPARSE)
            continue;
        uint8_t* p = image + c->playOffset;
        const size_t stride = static_cast<size_t>(c->elementSize) + 2;
        const int first = which < 0 ? 0 : c->flagFirst[which];
        const int end = which < 0 ? c->count : c->flagEnd[which];
        for (int k = first; k < end; ++k)
            RecSetU16(p + k * stride, 0);
        if (which >= 0)
            c->flagFirst[which] = c->flagEnd[which] = 0;
    }
}

void RecWidenSparseFlags(RecStream* s)
{
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        for (int which = 0; which < 2; ++which) {
            c->flagFirst[which] = 0;
            c->flagEnd[which] = c->kind == REC_CHANNEL_SPARSE ? c->count : 0;
        }
    }
}

// Takes slot into the followed span of an image's flags.
static void FollowSparseFlag(RecChannel* c, int which, int slot)
{
    if (which < 0)
        return;
    if (c->flagFirst[which] >= c->flagEnd[which]) {
        c->flagFirst[which] = slot;
        c->flagEnd[which] = slot + 1;
    } else {
        c->flagFirst[which] = std::min(c->flagFirst[which], slot);
        c->flagEnd[which] = std::max(c->flagEnd[which], slot + 1);
    }
}

// Adds (sign 1) or takes away (sign -1) a tile's delta in an image layer.
static void ApplyTile(RecChannel* c, uint8_t* image, int layer, int tile, const uint8_t* data, int length, int sign)
{
    const int bytes = RecTileBytes(c, tile);
    const uint8_t* delta = data;
    if (length != bytes) {
        // Deflated: inflate into the tile buffer; what a damaged stream does
        // not give stays 0, so nothing beyond the tile is touched.
        std::memset(c->inflateOut, 0, static_cast<size_t>(bytes));
        inflateReset(&c->inflater);
        c->inflater.next_in = const_cast<Bytef*>(data);
        c->inflater.avail_in = static_cast<uInt>(length);
        c->inflater.next_out = c->inflateOut;
        c->inflater.avail_out = static_cast<uInt>(bytes);
        inflate(&c->inflater, Z_SYNC_FLUSH);
        delta = c->inflateOut;
    }
    uint8_t* flags = image + c->playOffset + static_cast<size_t>(layer) * (c->elementSize + 2 * c->tileCount);
    RecSetU16(flags + 2 * tile, 1);
    uint8_t* cells = flags + 2 * c->tileCount + RecTileCellOffset(c, tile);
    int w, h;
    RecTileShape(c, tile, &w, &h);
    w *= c->bytesPerCell;
    const int rowBytes = c->width * c->bytesPerCell;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = cells + static_cast<size_t>(y) * rowBytes;
        const uint8_t* d = delta + static_cast<size_t>(y) * w;
        if (sign > 0) {
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<uint8_t>(row[x] + d[x]);
        } else {
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<uint8_t>(row[x] - d[x]);
        }
    }
}

// Unpacks n packed state items at p into a state buffer; past the items.
static const uint8_t* UnpackStates(RecChannel* c, uint8_t* buffer, const uint8_t* p, int n)
{
    const size_t stride = static_cast<size_t>(c->elementSize) + 3;
    for (int k = 0; k < c->count; ++k)
        RecSetU16(buffer + k * stride, 0);
    for (int k = 0; k < n; ++k) {
        uint8_t* slot = buffer + RecGetU16(p) * stride;
        const int length = RecGetU16(p + 3);
        RecSetU16(slot, 1);
        slot[2] = p[2];
        SchDecode(c->schema, slot + 3, p + 5, length);
        p += 5 + length;
    }
    return p;
}

// Applies the frame at offset at to image; in skip and keep modes only the
// state slots are read. Keep gives 1 when a channel's items do not fit its
// keyPacked (only a damaged file could store such a frame).
static int ApplyFrame(RecStream* s, int at, int mode, uint8_t* image, int toB)
{
    const int moves = mode == APPLY_FORWARD || mode == APPLY_BACKWARD;
    const int which = FollowedImage(s, image);
    int unkept = 0;
    const uint8_t* p = s->store + at + 4;
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        const int n = RecGetU16(p);
        const size_t size = static_cast<size_t>(c->elementSize);
        uint8_t* img = image + c->playOffset;
        p += 2;
        switch (c->kind) {
        case REC_CHANNEL_ARRAY:
            if (moves) {
                RecSetU16(img, n);
                std::memcpy(img + 2, p, n * size);
            }
            p += n * size;
            break;
        case REC_CHANNEL_SPARSE:
            for (int k = 0; k < n && moves; ++k) {
                const uint8_t* item = p + k * (2 * size + 2);
                uint8_t* slot = img + RecGetU16(item) * (size + 2);
                RecSetU16(slot, 1);
                FollowSparseFlag(c, which, RecGetU16(item));
                std::memcpy(slot + 2, mode == APPLY_FORWARD ? item + 2 + size : item + 2, size);
            }
            p += n * (2 * size + 2);
            break;
        case REC_CHANNEL_GRID:
            for (int k = 0; k < n; ++k) {
                const int length = RecGetU16(p + 4);
                if (moves)
                    ApplyTile(c, image, RecGetU16(p), RecGetU16(p + 2), p + 6, length, mode == APPLY_FORWARD ? 1 : -1);
                p += 6 + length;
            }
            break;
        default: {
            // Only the frames read last set the states (in skip mode): the
            // frames a seek passes over are not unpacked.
            if (mode == APPLY_SKIP) {
                p = UnpackStates(c, toB ? c->stateB : c->stateA, p, n);
                break;
            }
            const uint8_t* items = p;
            for (int k = 0; k < n; ++k)
                p += 5 + RecGetU16(p + 3);
            if (mode == APPLY_KEEP) {
                const size_t bytes = static_cast<size_t>(p - items);
                if (n > c->count || bytes > static_cast<size_t>(c->count) * (c->maxPacked + 5)) {
                    unkept = 1;
                    break;
                }
                std::memcpy(c->keyPacked, items, bytes);
                c->keyStored = n;
            }
            break;
        }
        }
    }
    return unkept;
}

// The state slots of the image from buffers A (and B, blended at x).
static void SetStates(RecStream* s, uint8_t* image, int blend, float x)
{
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        if (c->kind != REC_CHANNEL_STATE)
            continue;
        const size_t size = static_cast<size_t>(c->elementSize);
        for (int k = 0; k < c->count; ++k) {
            uint8_t* out = image + c->playOffset + k * (size + 2);
            const uint8_t* a = c->stateA + k * (size + 3);
            const uint8_t* b = c->stateB + k * (size + 3);
            const int inA = RecGetU16(a) != 0;
            if (!blend) {
                RecSetU16(out, inA);
                if (inA)
                    std::memcpy(out + 2, a + 3, size);
                continue;
            }
            const int both = inA && RecGetU16(b) != 0;
            RecSetU16(out, both);
            if (!both)
                continue;
            if (a[2] == b[2])
                SchInterpolate(c->schema, out + 2, a + 3, b + 3, 0.03f, x, nullptr, nullptr);
            else
                std::memcpy(out + 2, x >= 0.5f ? b + 3 : a + 3, size);
        }
    }
}

// Moves the working cursor and image to clock target, all but the states.
static void MoveWorking(RecStream* s, int target)
{
    uint8_t* image = s->workImage;
    int r = s->workOffset;
    int k = s->workClock;
    if (target < k) {
        for (int n = (k - target + REC_FRAME_CLOCK - 1) / REC_FRAME_CLOCK; n > 0; --n) {
            ApplyFrame(s, r, APPLY_BACKWARD, image, 0);
            k -= REC_FRAME_CLOCK;
            if (r == s->oldestOffset)
                break;
            r = PrevFrame(s, r);
        }
    } else {
        int n = (target - k) / REC_FRAME_CLOCK;
        // Past the newest frame the seek stops there.
        const int left = (s->recordClock - k) / REC_FRAME_CLOCK;
        if (n > left)
            n = left;
        if (n > 0) {
            if (k != s->oldestClock)
                r = RecNextFrame(s, r);
            int last = r;
            for (; n > 0; --n) {
                ApplyFrame(s, r, APPLY_FORWARD, image, 0);
                last = r;
                r = RecNextFrame(s, r);
                k += REC_FRAME_CLOCK;
            }
            r = last;
        }
    }
    s->workOffset = r;
    s->workClock = k;
}

// 1 when the working cursor's states blend towards the next frame's for
// target; *x the weight of that frame.
static int BlendsAt(const RecStream* s, int target, float* x)
{
    const int k = s->workClock;
    const int blend = k < s->recordClock - REC_FRAME_CLOCK && k < target;
    *x = blend ? static_cast<float>(target - k) / REC_FRAME_CLOCK : 0.0f;
    return blend;
}

// The state slots of image for the frame at r, blended towards the next.
static void UnpackFrameStates(RecStream* s, uint8_t* image, int r, int blend, float x)
{
    ApplyFrame(s, r, APPLY_SKIP, image, 0);
    if (blend)
        ApplyFrame(s, RecNextFrame(s, r), APPLY_SKIP, image, 1);
    SetStates(s, image, blend, x);
}

void RecSeekWorking(RecStream* s, int target)
{
    RecClearSparseFlags(s, s->workImage);
    // Without frames the image stays what it is (the key image).
    if (!RecHasFrames(s))
        return;
    MoveWorking(s, target);
    float x;
    const int blend = BlendsAt(s, target, &x);
    UnpackFrameStates(s, s->workImage, s->workOffset, blend, x);
}

void RecResolvePlayStates(RecStream* s)
{
    if (!s->playStatesPending)
        return;
    s->playStatesPending = 0;
    UnpackFrameStates(s, s->playImage, s->playOffset, s->playBlend, s->playX);
}

void RecResolveKeyStates(RecStream* s)
{
    if (!s->keyStatesPending)
        return;
    s->keyStatesPending = 0;
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        if (c->kind == REC_CHANNEL_STATE)
            UnpackStates(c, c->stateA, c->keyPacked, c->keyStored);
    }
    SetStates(s, s->keyImage, 0, 0.0f);
}

int RecSeek(int handle, int clock)
{
    RecStream* s = RecFind(handle);
    if (!s || !s->allocated || clock < s->oldestClock)
        return 1;
    RecCheckStore(s);
    s->workOffset = s->playOffset;
    s->workClock = s->playClock;
    s->workImage = s->playImage;
    RecSeekWorking(s, clock);
    s->playOffset = s->workOffset;
    s->playClock = s->workClock;
    s->playStatesPending = 0;
    return 0;
}

// ---- Closing a frame --------------------------------------------------------

// Deflates a tile of the delta grid into out (room: the tile's bytes + 2);
// the length, or the tile's bytes with the delta stored raw when deflating
// does not make it smaller.
static int PackTile(RecChannel* c, int layer, int tile, uint8_t* out)
{
    const int bytes = RecTileBytes(c, tile);
    int w, h;
    RecTileShape(c, tile, &w, &h);
    w *= c->bytesPerCell;
    const int rowBytes = c->width * c->bytesPerCell;
    const uint8_t* cells = c->delta + static_cast<size_t>(layer) * c->elementSize + RecTileCellOffset(c, tile);
    z_stream* z = &c->deflater;
    deflateReset(z);
    z->next_out = out;
    z->avail_out = static_cast<uInt>(bytes + 2);
    int full = 0;
    for (int y = 0; y < h && !full; ++y) {
        z->next_in = const_cast<Bytef*>(cells + static_cast<size_t>(y) * rowBytes);
        z->avail_in = static_cast<uInt>(w);
        deflate(z, Z_NO_FLUSH);
        full = z->avail_in != 0;
    }
    int ret = Z_OK;
    while (!full && (ret = deflate(z, Z_FINISH)) == Z_OK) {
    }
    if (!full && ret == Z_STREAM_END && static_cast<int>(z->total_out) < bytes)
        return static_cast<int>(z->total_out);
    for (int y = 0; y < h; ++y)
        std::memcpy(out + static_cast<size_t>(y) * w, cells + static_cast<size_t>(y) * rowBytes,
                    static_cast<size_t>(w));
    return bytes;
}

// Offset of a tile's entry in the compressed buffer.
static size_t PackedTileAt(const RecChannel* c, int layer, int tile, int before)
{
    return static_cast<size_t>(layer) * (c->elementSize + 4 * c->tileCount) + 4 * tile + before;
}

// The count pass: what each channel stores and the payload length.
static int64_t CountFrame(RecStream* s)
{
    int64_t length = 0;
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        const int64_t size = c->elementSize;
        const uint8_t* rec = s->recordImage + c->recordOffset;
        int n = 0;
        length += 2;
        if (c->kind == REC_CHANNEL_ARRAY) {
            n = RecGetU16(rec);
            length += n * size;
        } else if (c->kind == REC_CHANNEL_SPARSE) {
            for (int k = c->putFirst; k < c->putEnd; ++k)
                n += RecGetU16(rec + k * (2 * size + 2)) != 0;
            length += n * (2 * size + 2);
        } else if (c->kind == REC_CHANNEL_GRID) {
            for (int layer = 0; layer < c->count; ++layer) {
                const uint8_t* flags = rec + layer * (size + 2 * c->tileCount);
                int before = 0;
                for (int t = 0; t < c->tileCount; ++t) {
                    if (RecGetU16(flags + 2 * t) != 0) {
                        uint8_t* entry = c->compressed + PackedTileAt(c, layer, t, before);
                        const int packed = PackTile(c, layer, t, entry + 2);
                        RecSetU16(entry, packed);
                        length += 6 + packed;
                        ++n;
                    }
                    before += RecTileBytes(c, t);
                }
            }
        } else {
            c->packedUsed = 0;
            for (int k = 0; k < c->count; ++k) {
                const uint8_t* slot = rec + k * (size + 3);
                if (RecGetU16(slot) == 0)
                    continue;
                uint8_t* out = c->packedFrame + c->packedUsed;
                std::memset(out + 5, 0, static_cast<size_t>(c->maxPacked));
                int packed = 0;
                SchEncode(c->schema, &packed, out + 5, slot + 3);
                RecSetU16(out, k);
                out[2] = slot[2];
                RecSetU16(out + 3, packed);
                c->packedUsed += 5 + packed;
                ++n;
            }
            length += c->packedUsed;
        }
        c->stored = n;
    }
    return length;
}

static void WriteFrame(RecStream* s, uint8_t* p)
{
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        const size_t size = static_cast<size_t>(c->elementSize);
        const uint8_t* rec = s->recordImage + c->recordOffset;
        RecSetU16(p, c->stored);
        p += 2;
        if (c->kind == REC_CHANNEL_ARRAY) {
            std::memcpy(p, rec + 2, c->stored * size);
            p += c->stored * size;
        } else if (c->kind == REC_CHANNEL_SPARSE) {
            for (int k = c->putFirst; k < c->putEnd; ++k) {
                const uint8_t* slot = rec + k * (2 * size + 2);
                if (RecGetU16(slot) == 0)
                    continue;
                RecSetU16(p, k);
                std::memcpy(p + 2, slot + 2, 2 * size);
                p += 2 + 2 * size;
            }
        } else if (c->kind == REC_CHANNEL_GRID) {
            for (int layer = 0; layer < c->count; ++layer) {
                const uint8_t* flags = rec + layer * (size + 2 * c->tileCount);
                int before = 0;
                for (int t = 0; t < c->tileCount; ++t) {
                    if (RecGetU16(flags + 2 * t) != 0) {
                        const uint8_t* entry = c->compressed + PackedTileAt(c, layer, t, before);
                        const int packed = RecGetU16(entry);
                        RecSetU16(p, layer);
                        RecSetU16(p + 2, t);
                        std::memcpy(p + 4, entry, 2 + static_cast<size_t>(packed));
                        p += 6 + packed;
                    }
                    before += RecTileBytes(c, t);
                }
            }
        } else {
            std::memcpy(p, c->packedFrame, static_cast<size_t>(c->packedUsed));
            p += c->packedUsed;
        }
    }
}

// After a frame is stored the record image again holds what the frames do.
static void CommitFrame(RecStream* s)
{
    for (int i = 0; i < s->channelCount; ++i) {
        RecChannel* c = &s->channels[i];
        const size_t size = static_cast<size_t>(c->elementSize);
        uint8_t* rec = s->recordImage + c->recordOffset;
        if (c->kind == REC_CHANNEL_SPARSE) {
            for (int k = c->putFirst; k < c->putEnd; ++k) {
                uint8_t* slot = rec + k * (2 * size + 2);
                if (RecGetU16(slot) == 0)
                    continue;
                std::memcpy(slot + 2, slot + 2 + size, size);
                RecSetU16(slot, 0);
            }
            c->putFirst = c->putEnd = 0;
        } else if (c->kind == REC_CHANNEL_GRID) {
            for (int layer = 0; layer < c->count; ++layer) {
                uint8_t* flags = rec + layer * (size + 2 * c->tileCount);
                uint8_t* cells = flags + 2 * c->tileCount;
                const uint8_t* delta = c->delta + layer * size;
                const int rowBytes = c->width * c->bytesPerCell;
                for (int t = 0; t < c->tileCount; ++t) {
                    if (RecGetU16(flags + 2 * t) == 0)
                        continue;
                    RecSetU16(flags + 2 * t, 0);
                    int w, h;
                    RecTileShape(c, t, &w, &h);
                    w *= c->bytesPerCell;
                    const int start = RecTileCellOffset(c, t);
                    for (int y = 0; y < h; ++y) {
                        const int at = start + y * rowBytes;
                        for (int x = 0; x < w; ++x)
                            cells[at + x] = static_cast<uint8_t>(cells[at + x] + delta[at + x]);
                    }
                }
            }
        } else if (c->kind == REC_CHANNEL_STATE) {
            for (int k = 0; k < c->count; ++k)
                RecSetU16(rec + k * (size + 3), 0);
        }
    }
}

static int FreeSpace(const RecStream* s, int from, int to)
{
    return to >= from ? to - from : to + s->storeSize - from;
}

int RecEndFrame(int handle)
{
    RecStream* s = RecFind(handle);
    if (!s || !s->allocated)
        return 1;
    RecCheckStore(s);
    const int64_t length = CountFrame(s);
    const int need = static_cast<int>(length) + 8;
    // A frame larger than the whole store can never be kept.
    if (length + 8 > s->storeSize)
        return 1;
    int at = s->writeOffset;
    int wrap = s->wrapPoint;
    if (RecHasFrames(s)) {
        int gap = 0;
        if (at + need > s->storeSize) {
            wrap = at;
            gap = s->storeSize - at;
            at = 0;
        }
        if (FreeSpace(s, s->writeOffset, s->oldestOffset) < gap + need) {
            int candidate = s->oldestOffset;
            int clock = s->oldestClock;
            int crossed = 0;
            while (FreeSpace(s, s->writeOffset, candidate) < gap + need) {
                const int next = RecNextFrame(s, candidate);
                if (next < 0)
                    return 1;
                crossed |= next < candidate;
                candidate = next;
                clock += REC_FRAME_CLOCK;
            }
            // Playback never rests on a dropped frame; its states are
            // unpacked when read.
            if (s->playClock < clock + REC_FRAME_CLOCK) {
                s->workOffset = s->playOffset;
                s->workClock = s->playClock;
                s->workImage = s->playImage;
                RecClearSparseFlags(s, s->playImage);
                MoveWorking(s, clock + REC_FRAME_CLOCK);
                s->playOffset = s->workOffset;
                s->playClock = s->workClock;
                s->playBlend = BlendsAt(s, clock + REC_FRAME_CLOCK, &s->playX);
                s->playStatesPending = 1;
            }
            // The dropped frames go into the key image, the last one's
            // states kept packed.
            s->workOffset = s->oldestOffset;
            s->workClock = s->oldestClock;
            s->workImage = s->keyImage;
            RecClearSparseFlags(s, s->keyImage);
            MoveWorking(s, clock);
            s->keyStatesPending = ApplyFrame(s, s->workOffset, APPLY_KEEP, s->keyImage, 0) == 0;
            if (!s->keyStatesPending) {
                float x;
                const int blend = BlendsAt(s, clock, &x);
                UnpackFrameStates(s, s->keyImage, s->workOffset, blend, x);
            }
            s->workImage = s->playImage;
            s->oldestOffset = candidate;
            s->oldestClock = clock;
            // Once the frames before the wrap point are gone it ends nothing.
            if (crossed && gap == 0)
                wrap = 0;
        }
    } else {
        at = 0;
        wrap = 0;
        s->oldestOffset = 0;
    }
    s->wrapPoint = wrap;
    uint8_t* p = s->store + at;
    RecSetI32(p, static_cast<int>(length));
    WriteFrame(s, p + 4);
    RecSetI32(p + 4 + length, static_cast<int>(length));
    s->writeOffset = at + need;
    s->recordClock += REC_FRAME_CLOCK;
    CommitFrame(s);
    int drop = 0;
    while (drop < s->markCount && s->marks[drop].clock < s->oldestClock)
        ++drop;
    if (drop > 0) {
        std::memmove(s->marks, s->marks + drop, sizeof(RecMark) * (s->markCount - drop));
        s->markCount -= drop;
    }
    RecCheckStore(s);
    return 0;
}
