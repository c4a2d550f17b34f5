// The state codec's decoder: the first bytes describe a schema (field words
// and parameters drawn from a table of usual and edge values, as a game
// module might declare them), the rest is the packed state a peer or a
// recording hands over.
#include "engine/core/state_codec.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr float kParams[16] = {0.0f,   1.0f,    -1.0f, 0.5f, 0.01f, 10.0f, 100.0f, -100.0f,
                               360.0f, 1000.0f, -1e4f, 1e6f, 3.0f,  7.0f,  0.001f, 65535.0f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int count = 1 + FuzzTakeByte(&data, &size) % 24;
    std::vector<int> words(count);
    for (int& w : words) {
        const uint8_t kind = FuzzTakeByte(&data, &size);
        w = (kind % 10) | (kind / 10 % 16) << 16;
    }
    // Every kind takes fewer than 16 parameters.
    std::vector<float> params(count * 16);
    for (size_t i = 0; i < params.size() && size > 0; i += 2) {
        const uint8_t b = FuzzTakeByte(&data, &size);
        params[i] = kParams[b % 16];
        params[i + 1] = kParams[b / 16];
    }
    auto* schema = static_cast<StateSchema*>(std::calloc(1, sizeof(StateSchema)));
    int packedSize = 0, unpackedSize = 0;
    SchBuild(schema, &packedSize, &unpackedSize, words.data(), params.data(), count);
    std::vector<uint8_t> state(unpackedSize > 0 ? unpackedSize : 1);
    SchDecode(schema, state.data(), data, static_cast<int>(size));
    // What was decoded packs again within the declared size.
    std::vector<uint8_t> packed(packedSize + 1);
    int used = 0;
    SchEncode(schema, &used, packed.data(), state.data());
    if (used > packedSize)
        __builtin_trap();
    std::free(schema);
    return 0;
}
