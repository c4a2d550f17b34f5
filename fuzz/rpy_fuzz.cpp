// "RPY" replay files: the header reader, then the loader; a stream that
// loads is sought to every frame clock forward and back, reading every
// channel at each.
#include <vector>

#include "engine/record/rec_internal.h"
#include "fuzz/fuzz_util.h"

// The input is written to disk once, and the blob length found in it sizes the one buffer that the
// header reader, the loader and the final save share. A file the loader refuses ends the run
// there. Otherwise the handle is sought and read, then saved, and destroyed last.
static int StoredBlobLength(const uint8_t* data, size_t size)
{
    int32_t length = 0;
    // The four bytes end at offset 30, so a shorter input keeps length 0.
    if (size >= 30)
        std::memcpy(&length, data + 26, 4);
    // Keeps the input from asking for a huge buffer: 4096 stands, 4097 or -1 becomes 0.
    return length >= 0 && length <= 4096 ? length : 0;
}

static void ReadChannels(int handle)
{
    RecStream* s = RecFind(handle);
    for (int i = 0; i < s->channelCount; ++i) {
        const RecChannel& c = s->channels[i];
        // Holds the channel's whole count of elements; the extra byte keeps data() a real pointer
        // when the product is zero.
        std::vector<uint8_t> item(static_cast<size_t>(c.elementSize) * c.count + 1);
        int n = 0;
        int slot = 0;
        switch (c.kind) {
        case REC_CHANNEL_ARRAY:
            RecGetArray(handle, c.key, &n, item.data());
            break;
        case REC_CHANNEL_SPARSE:
            RecCountSparse(handle, c.key, &n);
            for (int k = 0; k < n; ++k)
                RecGetNthSparse(handle, c.key, k, &slot, item.data());
            RecGetSparse(handle, c.key, c.count - 1, item.data());
            break;
        case REC_CHANNEL_GRID:
            for (int layer = 0; layer < c.count; ++layer) {
                uint8_t* cells = nullptr;
                uint8_t* flags = nullptr;
                RecGetGrid(handle, c.key, layer, &cells, &flags);
            }
            break;
        default:
            for (int k = 0; k < c.count; ++k) {
                int clocks[2];
                RecGetState(handle, c.key, k, &n, item.data());
                RecGetStateInfo(handle, c.key, k, &n, clocks);
            }
            break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("fuzz.rpy", data, size);
    const int blobLength = StoredBlobLength(data, size);
    std::vector<uint8_t> blob(static_cast<size_t>(blobLength) + 1);
    int length = 0;
    int created = 0;
    RecReadHeader("fuzz.rpy", "morvale", 19, blob.data(), blobLength, &length, &created);
    int handle = 0;
    if (RecLoad(&handle, "fuzz.rpy", "morvale", 19, blob.data(), blobLength) != 0)
        return 0;
    int oldest = 0;
    int newest = 0;
    RecGetClock(handle, &oldest, &newest);
    // Bounded: a long recording is sought in at most 64 steps each way.
    const int step = newest > oldest ? ((newest - oldest) / 64 / REC_FRAME_CLOCK + 1) * REC_FRAME_CLOCK : 30;
    // step is at least one REC_FRAME_CLOCK, or 30 when both clocks are equal, so both loops
    // advance. This one also runs past newest.
    for (int c = oldest; c <= newest + REC_FRAME_CLOCK; c += step) {
        // Adds 0 to 7 so that seeks also land between steps: 30 is sought as 36.
        RecSeek(handle, c + (c & 7));
        ReadChannels(handle);
    }
    for (int c = newest; c >= oldest; c -= step) {
        RecSeek(handle, c);
        ReadChannels(handle);
    }
    RecSave(handle, "out.rpy", -1, -1, blob.data(), blobLength);
    RecDestroy(handle);
    return 0;
}
