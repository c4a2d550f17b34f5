// The loggers' ring and its file.
#include "engine/vehicles/veh_logger.h"

#include "engine/core/file_replace.h"
#include "engine/core/mem.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

// The file is the ring's bytes as they lie in memory.
static_assert(std::endian::native == std::endian::little, "logger samples are written as they lie in memory");

// The ring does not record the sample size, so the caller passes the same size to every call on
// one ring. The old ring pointer is read here, so a VehLogRing has to be zeroed before its first
// start.
int VehLogStart(VehLogRing* log, int capacity, int size)
{
    // Dividing avoids overflowing the product it guards: at 200 bytes a sample the largest
    // capacity let through is 10737418. The size test stands before it, so the division is not by
    // zero.
    if (capacity <= 0 || size <= 0 || capacity > INT_MAX / size) {
        VehLogFree(log);
        return 1;
    }
    const int bytes = capacity * size;
    // A second start keeps a ring of the same size rather than allocating
    // another.
    if (!log->ring || log->capacity != capacity) {
        VehLogFree(log);
        log->ring = MemAlloc(bytes);
        if (!log->ring)
            return 1;
    }
    log->capacity = capacity;
    // Old samples are dropped by resetting the counters alone; their bytes stay until VehLogSlot
    // clears the slot.
    log->count = log->next = 0;
    log->on = 1;
    return 0;
}

void VehLogFree(VehLogRing* log)
{
    MemFree(log->ring);
    log->ring = nullptr;
    log->on = 0;
    log->capacity = log->count = log->next = 0;
}

// Does not move the cursor: without a VehLogCommit in between, a second call clears and returns
// the same slot. In a full ring that slot is the oldest sample, lost from this point on.
void* VehLogSlot(VehLogRing* log, int size)
{
    if (!log->on || !log->ring)
        return nullptr;
    void* slot = static_cast<char*>(log->ring) + static_cast<size_t>(log->next) * static_cast<size_t>(size);
    std::memset(slot, 0, static_cast<size_t>(size));
    return slot;
}

void VehLogCommit(VehLogRing* log)
{
    // Needs the positive capacity of a started ring. With capacity 4 and next 3 the cursor wraps
    // to 0.
    log->next = (log->next + 1) % log->capacity;
    if (log->count < log->capacity)
        log->count++;
}

// Ring index of sample n counted from the oldest, or -1.
static int RingIndex(const VehLogRing* log, int n, int rule)
{
    const int count = log->count, capacity = log->capacity;
    const bool full = count >= capacity;
    if (rule == VEH_LOG_READ_STRICT) {
        if (n < 0 || n >= count)
            return -1;
        // With capacity 4, full, and next 1, samples 0 to 3 lie at indices 1, 2, 3, 0. Before the
        // ring fills, the oldest is at index 0.
        return full ? (n + log->next) % capacity : n;
    }
    const int k = n < count ? n : count;
    if (k < 0) {
        // The newest lies just before the cursor. A cursor at 0 means either a full ring that has
        // wrapped or an empty one, which gives -1.
        if (log->next > 0)
            return log->next - 1;
        return full ? capacity - 1 : -1;
    }
    // An n past the end became k = count, which in a full ring wraps round to the oldest.
    if (full)
        return (log->next + k) % capacity;
    // Here the same k gives the newest instead, and -1 for an empty ring.
    return k >= count ? count - 1 : k;
}

const void* VehLogRead(const VehLogRing* log, int n, int size, int rule)
{
    if (!log->on || !log->ring)
        return nullptr;
    const int i = RingIndex(log, n, rule);
    if (i < 0)
        return nullptr;
    return static_cast<const char*>(log->ring) + static_cast<size_t>(i) * static_cast<size_t>(size);
}

int VehLogGet(const VehLogRing* log, int n, int size, void* out)
{
    std::memset(out, 0, static_cast<size_t>(size));
    const void* sample = VehLogRead(log, n, size, VEH_LOG_READ_NEAREST);
    if (!sample)
        return 1;
    std::memcpy(out, sample, static_cast<size_t>(size));
    return 0;
}

int VehLogCount(const VehLogRing* log, int active, int* out)
{
    *out = 0;
    if (!active || !log->on)
        return 1;
    *out = log->count;
    return 0;
}

int VehLogSave(const VehLogRing* log, int size, const char* path)
{
    if (!log->ring || !path)
        return 1;
    FileReplace replace;
    if (FileReplaceBegin(&replace, path) != 0)
        return 1;
    const int32_t n = log->count;
    bool ok = std::fwrite(&n, sizeof(n), 1, replace.file) == 1;
    // Oldest first: once the ring is full the oldest sits at the next index,
    // so the file is the ring's two runs in turn.
    const auto* ring = static_cast<const char*>(log->ring);
    // Full with capacity 4 and next 1, the runs are indices 1 to 3, then 0. Until the ring is full
    // the second run has no items, and fwrite's 0 matches start.
    const int start = log->count < log->capacity ? 0 : log->next;
    const size_t first = static_cast<size_t>(log->count - start);
    const size_t s = static_cast<size_t>(size);
    ok = ok && std::fwrite(ring + static_cast<size_t>(start) * s, s, first, replace.file) == first;
    ok = ok && std::fwrite(ring, s, static_cast<size_t>(start), replace.file) == static_cast<size_t>(start);
    if (!ok) {
        FileReplaceAbort(&replace);
        return 1;
    }
    return FileReplaceCommit(&replace);
}
