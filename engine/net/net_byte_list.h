// A growing list of byte entries, each an int32 length and that many bytes:
// the check and admin buffers that server and client queue and receive.
// Capacity grows 100 bytes at a time; a world change empties a list but
// keeps its memory.
#pragma once

#include <cstdint>

// A peer's received check or admin buffers never come near this; a list past
// it is from a broken or hostile sender.
constexpr int NET_BYTE_LIST_CAP = 256 * 1024;

struct NetByteList {
    int32_t capacity;
    int32_t length; // bytes used
    int32_t count;  // entries
    uint8_t* data;
};

// Appends one entry. 1 (nothing appended) for a negative length, null bytes
// with a length, a list that would pass cap bytes, or no memory.
int NetByteListAppend(NetByteList* list, const void* bytes, int length, int cap);
// Entry index (from 0): its bytes and length. 1 past the end.
int NetByteListGet(const NetByteList* list, int index, const uint8_t** outBytes, int* outLength);
// Length and count to 0, memory kept.
void NetByteListEmpty(NetByteList* list);
// Frees the memory and zeroes the record.
void NetByteListFree(NetByteList* list);
