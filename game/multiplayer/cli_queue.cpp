// The client's event queue: while the race world loads, the steps of the
// build and everything the server says meanwhile wait here in arrival order,
// and the world builder takes one entry per call. Once the world is entered
// the client events act at once.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/mem.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/server_data.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"

// One growable array holds the deferred work, and its loading flag decides what an event does:
// while it is set the handlers append a record, otherwise they call the function that acts on it.
// CliBeginLoading has to come first, because it empties the array and then raises the flag.
// CliAppendLoadingPlan puts the build steps behind whatever already waits, preloading the most
// used models first. Failed appends are gathered into the plan's result, while the event handlers
// return 0 either way.
CliQueue gCliQueue;

// Resets the whole struct, not just the pointer, so loading and syncDone go back to their initial
// values and the next append starts from an empty array.
void CliFreeQueue()
{
    MemFree(gCliQueue.entries);
    gCliQueue = CliQueue{};
}

void CliBeginLoading()
{
    CliFreeQueue();
    // Lines of the load count with the world's own: the log starts here.
    CliClearMessageLog();
    // Raised after CliFreeQueue, whose reset of the struct would clear it again.
    gCliQueue.loading = 1;
}

// Returns 0 once the entry is stored and 1 when the array could not grow. The payload is copied,
// so callers may reuse their buffer at once, as CliDispatchRaceData does with its static one.
int CliQueueMessage(int type, int a, int b, const void* payload, int length)
{
    CliQueue& q = gCliQueue;
    if (q.count >= q.capacity) {
        // Capacity runs 1, 2, 4, 8: the fifth entry finds count 4 at capacity 4 and grows the
        // array to 8.
        const int capacity = q.capacity == 0 ? 1 : q.capacity * 2;
        void* grown = MemRealloc(q.entries, capacity * static_cast<int>(sizeof(DeferredMessage)));
        if (!grown) {
            // Losing a build step would leave a world half built without a
            // word: say so, and let the caller fail its step.
            EngSysLogWrite("Client: the event queue cannot grow; an event was dropped");
            return 1;
        }
        // Pointer and capacity change only after a successful growth, so a failure leaves the
        // entries already queued reachable.
        q.entries = static_cast<DeferredMessage*>(grown);
        q.capacity = capacity;
    }
    DeferredMessage& e = q.entries[q.count++];
    e.type = type;
    e.a = a;
    e.b = b;
    if (payload) {
        // A negative length copies nothing and an oversized one is cut to the record. The length
        // itself is not kept, so whoever takes the entry must know from its type and arguments how
        // many bytes count.
        const int n = length < 0 ? 0 : (length > CLI_PAYLOAD_SIZE ? CLI_PAYLOAD_SIZE : length);
        std::memcpy(e.payload, payload, static_cast<size_t>(n));
    }
    return 0;
}

namespace {

// Positions ordered by descending usage: for each place from the first,
// every later one with a strictly greater count is swapped into it.
void SortByUsage(int* order, int count, const int* usage)
{
    // The order array holds catalogue indices, which in turn index usage. With usage {5, 9, 9},
    // order 0, 1, 2 becomes 1, 0, 2 and then 1, 2, 0. Equal counts may change places: usage {5, 5,
    // 9} ends as 2, 1, 0.
    for (int i = 0; i + 1 < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (usage[order[j]] > usage[order[i]]) {
                const int t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
}

// Appends (5, what, index) for each item in usage order.
template <typename T> int QueueByUsage(int what, const CatArray<T>& cat, const int* candidates, int count)
{
    // At least one int is requested even for an empty list, so a null result can be read as a
    // failed allocation.
    int* order = static_cast<int*>(MemAlloc((count > 0 ? count : 1) * static_cast<int>(sizeof(int))));
    int* usage = static_cast<int*>(MemAlloc((cat.count > 0 ? cat.count : 1) * static_cast<int>(sizeof(int))));
    if (!order || !usage) {
        MemFree(order);
        MemFree(usage);
        EngSysLogWrite("Client: no memory for the loading plan");
        return 1;
    }
    for (int i = 0; i < cat.count; ++i)
        usage[i] = cat.items[i].usage;
    // Sorting works on a copy, which leaves the caller's candidate list as it was.
    std::memcpy(order, candidates, static_cast<size_t>(count) * sizeof(int));
    SortByUsage(order, count, usage);
    int failed = 0;
    // One failed append does not stop the others; the result only remembers that something was
    // lost.
    for (int i = 0; i < count; ++i)
        failed |= CliQueueMessage(CLI_Q_PRELOAD, what, order[i], nullptr, 0);
    MemFree(order);
    MemFree(usage);
    return failed;
}

template <typename T> int QueueAll(int what, const CatArray<T>& cat)
{
    // Lists every index from 0 to count - 1, so a whole catalogue goes through the same usage sort
    // as a filtered one.
    int* all = static_cast<int*>(MemAlloc((cat.count > 0 ? cat.count : 1) * static_cast<int>(sizeof(int))));
    if (!all)
        return 1;
    for (int i = 0; i < cat.count; ++i)
        all[i] = i;
    const int failed = QueueByUsage(what, cat, all, cat.count);
    MemFree(all);
    return failed;
}

// Stands carry no usage counter of their own: catalogue order.
int QueueStands()
{
    int failed = 0;
    for (int i = 0; i < gStands.count; ++i)
        failed |= CliQueueMessage(CLI_Q_PRELOAD, CLI_PRELOAD_STAND, i, nullptr, 0);
    return failed;
}

} // namespace

// The order of the appends is the order of the build: initialisation and bike data, then optional
// preloads, then track, miscellaneous and bike graphics. Returns nonzero if a step could not be
// added.
int CliAppendLoadingPlan()
{
    const ServerData& sd = gCliServerData;
    BgfxReleaseCatalog(2, sd.categories, sd.allowedBikes);
    int failed = CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
    failed |= CliQueueMessage(CLI_Q_BIKE_DATA, 0, 0, nullptr, 0);
    // Other event kinds get no preload entries, only the fixed steps around them.
    if (sd.eventKind == EVENT_RACE_WEEKEND || sd.eventKind == EVENT_TESTING_DAY) {
        int* admitted =
            static_cast<int*>(MemAlloc((gBikes.count > 0 ? gBikes.count : 1) * static_cast<int>(sizeof(int))));
        int n = 0;
        if (admitted)
            for (int i = 0; i < gBikes.count; ++i)
                if (CatBikeMatches(i, sd.categories, sd.allowedBikes) == 0)
                    admitted[n++] = i;
        // Starts at 1, so models are preloaded unless the setting read from the ini file turns it
        // off.
        int models = 1;
        EngIniReadInt(gGameFolders.globalIni, "cache", "models", &models);
        if (!admitted) {
            // Without the list the preloads are skipped and the plan reports failure, but the
            // remaining fixed steps are still queued.
            failed = 1;
        } else if (models) {
            failed |= QueueByUsage(CLI_PRELOAD_BIKE, gBikes, admitted, n);
            failed |= QueueAll(CLI_PRELOAD_RIDER, gRiderModels);
            failed |= QueueAll(CLI_PRELOAD_ANIMATION, gAnimations);
            failed |= QueueAll(CLI_PRELOAD_HELMET, gHelmets);
            failed |= QueueStands();
        } else {
            // With the model cache off, each admitted bike gets a single stand entry, in catalogue
            // order and without the usage sort.
            for (int i = 0; i < n; ++i)
                failed |= CliQueueMessage(CLI_Q_PRELOAD, CLI_PRELOAD_STAND_BIKE, admitted[i], nullptr, 0);
        }
        MemFree(admitted);
    }
    failed |= CliQueueMessage(CLI_Q_TRACK_GRAPHICS, 0, 0, nullptr, 0);
    failed |= CliQueueMessage(CLI_Q_MISC, 0, 0, nullptr, 0);
    failed |= CliQueueMessage(CLI_Q_BIKE_GRAPHICS, 0, 0, nullptr, 0);
    return failed;
}

// ---- Client events ------------------------------------------------------------

int CliOnSyncDone()
{
    // Set at once even while loading, rather than waiting its turn among the entries.
    gCliQueue.syncDone = 1;
    return 0;
}

int CliOnRiderConnected(int clientId, int synced)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_RIDER_CONNECTED, clientId, synced, nullptr, 0);
    else
        CliLoadRemoteRider(clientId, synced);
    return 0;
}

int CliOnClientInfo(int clientId, int b)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_CLIENT_MESSAGE, clientId, b, nullptr, 0);
    else
        CliFindClient(clientId);
    return 0;
}

// Only the sequence number waits in the queue, the same value CliShowChat takes when it is called
// directly.
int CliOnChat(int sequence)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_CHAT, sequence, 0, nullptr, 0);
    else
        CliShowChat(sequence);
    return 0;
}

int CliOnSharedSetup(int sequence)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_SHARED_DATA, sequence, 0, nullptr, 0);
    else
        CliStoreSharedSetup(sequence);
    return 0;
}

int CliOnPoll(int a, int b)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_POLL, a, b, nullptr, 0);
    else
        CliShowPoll(a, b);
    return 0;
}

// Queued like the connections, so a rider who joins and leaves during the load is still handled in
// that order.
int CliOnDisconnected(int clientId, int reason)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_DISCONNECTED, clientId, reason, nullptr, 0);
    else
        CliHandleDisconnect(clientId, reason);
    return 0;
}

int CliOnLocalEntryRemoved()
{
    gLocalClient.spectator = 0;
    return 0;
}

int CliOnRiderJoined(int clientId)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_RIDER_JOINED, clientId, 0, nullptr, 0);
    else
        CliLoadJoinedRider(clientId);
    return 0;
}

int CliOnMaxPingWarning()
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_PING_WARNING, 0, 0, nullptr, 0);
    else
        CliShowMaxPingWarning();
    return 0;
}

int CliOnEjected()
{
    // While loading the disconnection that follows says it all.
    if (!gCliQueue.loading)
        CliShowEjected();
    return 0;
}

// Only the key is queued; CliOnEntityData asks the engine for the bytes itself when it runs.
int CliOnEntityDataMsg(int key)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_ENTITY_DATA, key, 0, nullptr, 0);
    else
        CliOnEntityData(key);
    return 0;
}

// Despite its name the first argument is used as the row alone, and the second is the tile:
// CliOnWorldDataTile takes them in that order and fetches the cells itself.
int CliOnWorldDataMsg(int rowAndTile, int b)
{
    if (gCliQueue.loading)
        CliQueueMessage(CLI_Q_WORLD_TILE, rowAndTile, b, nullptr, 0);
    else
        CliOnWorldDataTile(rowAndTile, b);
    return 0;
}
