// A rider's state as the network carries it: the 264-byte unpacked image of
// the state schema, and behind it the remote model's state that replaces
// the decoded pose where a model exists.
#include <cstdint>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/multiplayer/sync_rider.h"
#include "interface/bike_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzEngine(nullptr);
    uint8_t image[SYNC_RIDER_IMAGE_SIZE] = {};
    std::memcpy(image, data, size < sizeof image ? size : sizeof image);
    RemoteBikeState model{};
    const bool withModel = size >= sizeof image + sizeof model;
    if (withModel)
        std::memcpy(&model, data + sizeof image, sizeof model);
    BikeTelemetry t;
    SyncUnpackRiderState(&t, image, 1, nullptr, withModel ? &model : nullptr);
    // What came out goes back into an image the same size.
    uint8_t again[SYNC_RIDER_IMAGE_SIZE];
    SyncPackRiderState(again, &t);
    return 0;
}
