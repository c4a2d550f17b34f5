/*
 * Packs byte entries end to end in one growing buffer, each behind its int32 length, so reading
 * entry n means stepping over the n entries before it. An all-zero record is an empty list. A
 * pointer from NetByteListGet holds only until the list is next appended to, emptied or freed.
 */
#include "engine/net/net_byte_list.h"

#include <cstring>

#include "engine/core/mem.h"
#include "engine/net/net_block.h"

int NetByteListAppend(NetByteList* list, const void* bytes, int length, int cap)
{
    if (!list || length < 0 || (length > 0 && !bytes))
        return 1;
    // In 64 bits, so that a huge length cannot wrap past the cap check.
    const int64_t need = static_cast<int64_t>(list->length) + 4 + length;
    if (need > cap)
        return 1;
    if (need > list->capacity) {
        // From capacity 0, a 97-byte entry needs 101 bytes and gets 200.
        int64_t capacity = list->capacity;
        while (capacity < need)
            capacity += 100;
        void* grown = MemRealloc(list->data, static_cast<int>(capacity));
        if (!grown)
            return 1;
        list->data = static_cast<uint8_t*>(grown);
        list->capacity = static_cast<int32_t>(capacity);
    }
    NetStoreS32(list->data + list->length, length);
    if (length > 0)
        memcpy(list->data + list->length + 4, bytes, static_cast<size_t>(length));
    list->length = static_cast<int32_t>(need);
    ++list->count;
    return 0;
}

int NetByteListGet(const NetByteList* list, int index, const uint8_t** outBytes, int* outLength)
{
    if (!list || index < 0 || index >= list->count)
        return 1;
    int at = 0;
    for (int i = 0; i < index; ++i)
        at += 4 + NetLoadS32(list->data + at);
    *outLength = NetLoadS32(list->data + at);
    *outBytes = list->data + at + 4;
    return 0;
}

void NetByteListEmpty(NetByteList* list)
{
    list->length = 0;
    list->count = 0;
}

void NetByteListFree(NetByteList* list)
{
    MemFree(list->data);
    memset(list, 0, sizeof(*list));
}
