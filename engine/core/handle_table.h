// The engine's growable container for objects addressed by small int handles.
// A table is one allocation held by a single owner pointer (null = empty); a
// new object takes the smallest free positive handle, so handles are reused.
#pragma once

struct HandleTable; // count followed by (handle, block) pairs, ascending handle

// Adds a zero-filled block of size bytes under the smallest free handle and
// returns it, the handle going to *outHandle; null and handle 0, with the
// table as it was, when memory cannot be had.
void* HndAdd(HandleTable*& table, int* outHandle, int size);

// Number of entries; 0 for a null table.
int HndCount(const HandleTable* table);

// The block of handle, or null when it is 0, absent or the table is null.
void* HndFind(const HandleTable* table, int handle);

// The block at index 0..count-1 in ascending handle order, its handle going to
// *outHandle (which may be null); null and handle 0 when index is outside.
void* HndGetAt(const HandleTable* table, int index, int* outHandle);

// Frees the block of handle and removes its entry; an absent handle does
// nothing. Removing the last entry frees the table and nulls the pointer.
void HndRemove(HandleTable*& table, int handle);

// Frees every block in index order, then the table; the pointer becomes null.
void HndFreeAll(HandleTable*& table);
