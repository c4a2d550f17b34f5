// WSS rain-drop surfaces: the reader, and a whole load with wipers when it
// reads.
#include "engine/scene/fx_rain.h"
#include "fuzz/fuzz_util.h"

// Feeds raw bytes to the WSS reader first. When they parse, the parts are freed and the same bytes
// go through a file load, with one state set, update, sprite build and destroy.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RainPart* parts = nullptr;
    int count = 0;
    // RainReadWss gets an int length, so a larger size is capped at 2147483647 instead of wrapping
    // negative.
    const int clipped = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    if (RainReadWss(data, clipped, &parts, &count) == 0) {
        RainFreeParts(parts, count);
        FuzzWorkFolder();
        FuzzWriteFile("fuzz.wss", data, size);
        static const char kWipers[] = "ref_mesh = a\nwiper0\n{\npos = 0, 0, 0\nangle_min = 0\nangle_max = 90\n"
                                      "offset = 0, 0\nlength = 1\n}\n";
        // One less than the array size leaves out the literal's closing null.
        FuzzWriteFile("wipers.cfg", kWipers, sizeof(kWipers) - 1);
        int h = 0;
        if (RainLoad(&h, "fuzz.wss", "", 0, "wipers.cfg") == 0) {
            const float pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, v[3] = {0, 0, 5};
            RainSetState(h, pose, v, 0.25f, 1.0f, v);
            RainUpdateAll(30);
            RainBuildSprites(h, pose);
            RainDestroy(h);
        }
    }
    return 0;
}
