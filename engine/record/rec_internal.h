// The inside of a recording stream, shared by its layout, frame and file
// sources.
#pragma once

#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "engine/core/state_codec.h"
#include "engine/record/rec_stream.h"

struct RecChannel {
    int key;
    int kind; // RecChannelKind
    int elementSize;
    int count;
    int playOffset;   // in the playback and key images
    int recordOffset; // in the record image
    int stored;       // items of the frame being packed
    // Sparse channels: the record image's flagged slots all lie in
    // [putFirst, putEnd), so a frame walks only those of its 4,000 skid slots.
    int putFirst, putEnd;
    // Sparse channels: the changed flags of the playback (0) and key (1)
    // images all lie in [flagFirst, flagEnd), so that clearing them, twice a
    // frame once the store is full, walks only those slots.
    int flagFirst[2], flagEnd[2];
    // Grid channels.
    int width, height, bytesPerCell, tileWidth, tileHeight;
    int tilesPerRow, tilesPerColumn, tileCount;
    uint8_t* inflateOut;  // one whole tile
    uint8_t* tileChanged; // tileCount bytes handed out by RecGetGrid
    uint8_t* delta;       // count * elementSize, laid out like the layers
    uint8_t* compressed;  // per layer and tile: u16 length, bytes
    z_stream deflater;    // set up once; reset per tile
    z_stream inflater;
    int zlibReady; // bit 1 deflater, bit 2 inflater
    // State channels.
    StateSchema* schema;
    int maxPacked;
    uint8_t* packedFrame; // (maxPacked + 5) * count
    int packedUsed;
    uint8_t* keyPacked; // the key image's states still packed: (maxPacked + 5) * count
    int keyStored;      // items in keyPacked
    uint8_t* stateA;    // per slot: u16 present, u8 id, state
    uint8_t* stateB;
    int32_t* history; // per slot: seen, first clock, latest clock
};

struct RecMark {
    int id, kind, clock, key1, key2, key3, closed;
    int value[4];
};

struct RecStream {
    char name[12];
    int userVersion;
    int creationTime;
    int storeSize;
    uint8_t* store;
    int allocated; // RecAllocFrames has run
    int broken;    // RecAllocFrames ran out of memory
    int channelCount;
    RecChannel channels[REC_MAX_CHANNELS];
    int markCount, markCapacity;
    RecMark* marks;
    int lastMarkId;
    int wrapPoint; // 0 when the frames do not wrap
    int imageSize;
    int recordSize;
    int oldestOffset, oldestClock;
    uint8_t* keyImage;
    int playOffset, playClock;
    uint8_t* playImage;
    // Unpacking states is most of a frame's cost, so a drop leaves them
    // packed until they are read: the playback states are those of the
    // frame at playOffset (blended at playX towards the next one when
    // playBlend); the key image's are in each channel's keyPacked.
    int playStatesPending, playBlend;
    float playX;
    int keyStatesPending;
    int workOffset, workClock;
    uint8_t* workImage;
    int writeOffset;
    int recordClock;
    uint8_t* recordImage;
};

// The stream of a handle, or null.
RecStream* RecFind(int handle);
// The channel with the key and kind, or null.
RecChannel* RecFindChannel(RecStream* s, int key, int kind);
// Frees everything of slot handle and empties it.
void RecFreeSlot(int handle);

inline int RecGetU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void RecSetU16(uint8_t* p, int v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    std::memcpy(p, &u, 2);
}
inline int RecGetI32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void RecSetI32(uint8_t* p, int v)
{
    const int32_t u = v;
    std::memcpy(p, &u, 4);
}

// Cells across and down of a tile (the last column and row may be narrower).
void RecTileShape(const RecChannel* c, int tile, int* w, int* h);
// Bytes of one layer's tile in compact form (its own width and height).
int RecTileBytes(const RecChannel* c, int tile);
// Offset of a tile's first cell within its layer.
int RecTileCellOffset(const RecChannel* c, int tile);

// ---- Frame store (rec_frames.cpp) ----
// The frame after the one at offset a; -1 when a is the newest.
int RecNextFrame(const RecStream* s, int a);
// 1 when the stream holds at least one frame.
inline int RecHasFrames(const RecStream* s)
{
    return s->recordClock > s->oldestClock;
}
// Moves the working cursor and image to clock target.
void RecSeekWorking(RecStream* s, int target);
// Unpacks the states a drop left packed into the playback or key image.
void RecResolvePlayStates(RecStream* s);
void RecResolveKeyStates(RecStream* s);
// Clears the sparse changed flags of an image.
void RecClearSparseFlags(RecStream* s, uint8_t* image);
// The playback and key images' sparse flags may lie anywhere (a loaded image).
void RecWidenSparseFlags(RecStream* s);
// A state channel as a file stores it; takes schema and history (malloc'd)
// on success and failure alike.
int RecAddLoadedStateChannel(int handle, int key, StateSchema* schema, int maxPacked, int slotCount, int32_t* history);
// Bytes of the playback image of the channels declared so far, and of one
// channel (its kind, count, element size and, for grids, tile count).
int64_t RecImageBytes(const RecStream* s);
int64_t RecChannelImageBytes(const RecChannel* c);
// Fills a grid channel's shape fields; 1 when a frame could not carry it.
int RecSetGridShape(RecChannel* c, int width, int height, int bytesPerCell, int tileWidth, int tileHeight, int layers);
