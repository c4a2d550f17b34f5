// Recording streams: time series of arrays, sparse slot tables, tiled cell
// grids and quantised entity states, packed into frames every 30 clock units
// and kept in a fixed-size store used as a ring, so a stream always holds the
// most recent stretch of time and plays back any clock inside it, forward or
// backward. Streams are saved to and loaded from "RPY" files.
#pragma once

#include <cstdint>

#include "interface/file_records.h"

enum RecChannelKind : int {
    REC_CHANNEL_ARRAY = 0,
    REC_CHANNEL_SPARSE = 1,
    REC_CHANNEL_GRID = 2,
    REC_CHANNEL_STATE = 3,
};

constexpr int REC_MAX_STREAMS = 10;
constexpr int REC_MAX_CHANNELS = 50;
constexpr int REC_FRAME_CLOCK = 30;    // clock units one frame stands for
constexpr int REC_MAX_PACKED = 2000;   // a state slot's packed bytes
constexpr int REC_MAX_UNPACKED = 2016; // a state slot's unpacked bytes

// ---- Creation and layout (0, or 1 on failure) ----
// name: at most 9 characters (10 bytes reach a file).
int RecCreate(int* outHandle, const char* name, int userVersion);
// An array (kind 0) or sparse (kind 1) channel; key 0 is refused.
int RecAddChannel(int handle, int key, int kind, int elementSize, int count);
int RecAddStateChannel(int handle, int key, const int* words, const float* params, int fieldCount, int slotCount);
int RecAddGridChannel(int handle, int key, int width, int height, int bytesPerCell, int tileWidth, int tileHeight,
                      int layerCount);
// Allocates the store and every buffer once, after the last channel.
// loading 1 (the file reader only) leaves out the slot histories.
int RecAllocFrames(int handle, int storeSize, int loading);
int RecDestroy(int handle);

// ---- Recording ----
int RecPutArray(int handle, int key, int count, const void* items);
int RecPutSparse(int handle, int key, int slot, const void* item);
// tileChanged: one byte per tile; only tiles whose byte is not 0 are compared.
int RecPutGrid(int handle, int key, int layer, const void* cells, const uint8_t* tileChanged);
int RecPutState(int handle, int key, int slot, int id, const void* state);
// Packs what changed since the last frame and stores it; 1 when no room can
// be made (nothing stored, nothing pending lost).
int RecEndFrame(int handle);

// ---- Playback ----
int RecSeek(int handle, int clock);
int RecGetArray(int handle, int key, int* count, void* items);
int RecGetSparse(int handle, int key, int slot, void* item);
int RecCountSparse(int handle, int key, int* count);
int RecGetNthSparse(int handle, int key, int n, int* slot, void* item);
// Points cells into the playback image; with tileChanged given, hands out
// one byte per tile telling which tiles the last seek changed. Clears the
// layer's tile flags either way.
int RecGetGrid(int handle, int key, int layer, uint8_t** cells, uint8_t** tileChanged);
int RecGetState(int handle, int key, int slot, int* present, void* state);
// clocks: first and latest clock the slot was put. 0 also for a missing key.
int RecGetStateInfo(int handle, int key, int slot, int* seen, int* clocks);
int RecGetClock(int handle, int* oldest, int* newest);

// ---- Marks ----
int RecAddMark(int handle, int* outId, int kind, int key1, int key2, int key3);
int RecCloseMark(int handle, int id, int v0, int v1, int v2, int v3);
// The newest closed mark with the id; 0 also when there is none.
int RecGetMark(int handle, int id, int* clock, int* v0, int* v1, int* v2, int* v3);
int RecCountMarks(int handle, int* count, int kind, int key1, int key2, int key3);
int RecFindMark(int handle, int* outId, int n, int kind, int key1, int key2, int key3);

// ---- Files ----
// from/to -1: the whole retained window.
int RecSave(int handle, const char* path, int from, int to, const void* blob, int blobLength);
// Both readers: 0; 1 for a missing file or another program's, stream's or
// version's; REC_FILE_DAMAGED for one of the caller's that is cut short or
// does not hold together (the header reader checks the head, the channel
// table and the file's length, not the frames).
int RecLoad(int* outHandle, const char* path, const char* name, int userVersion, void* blob, int blobLength);
// length: the recorded clock units (end - start).
int RecReadHeader(const char* path, const char* name, int userVersion, void* blob, int blobLength, int* length,
                  int* creationTime);
