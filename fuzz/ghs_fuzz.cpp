// "GHS" trainer files: the header reader, then the loader into a recording
// of a fixed schema, then reads across the lap.
#include <cmath>
#include <vector>

#include "engine/core/state_codec.h"
#include "engine/record/trn_recording.h"
#include "fuzz/fuzz_util.h"

// The schema of the seeds: a position with velocity, three angles, a float
// and an int.
static const int kWords[] = {SCH_POS_VEL, SCH_ANGLES3, SCH_FLOAT, SCH_INT};
static const float kParams[] = {0.001f, -5000, 5000, -5000, 5000, -5000, 5000, 0.1f,
                                100,    0.01f, 0.1f, -10,   10,   0.01f, 0,    100};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    static int handle = 0;
    if (handle == 0 && TrnCreate(&handle, 1 << 16, kWords, kParams, 4) != 0)
        std::abort();
    FuzzWriteFile("fuzz.ghs", data, size);
    int32_t headerLength = 0;
    if (size >= 26)
        std::memcpy(&headerLength, data + 22, 4);
    if (headerLength < 0 || headerLength > 4096)
        headerLength = 0;
    std::vector<uint8_t> header(static_cast<size_t>(headerLength) + 1);
    TrnReadHeader("fuzz.ghs", "morvale", 4, header.data(), headerLength);
    if (TrnLoad(handle, "fuzz.ghs", "morvale", 4, header.data(), headerLength) != 0)
        return 0;
    float state[64];
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 7.25f, 60.0f, 1e9f, NAN})
        TrnGetSample(handle, state, t);
    return 0;
}
