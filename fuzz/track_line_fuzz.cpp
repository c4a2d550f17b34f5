// Track-line files ("TL "): loaded over a small circuit made by trackgen,
// fitted into segments and projected onto.
#include "engine/physics/track_line.h"
#include "engine/physics/track_surface.h"
#include "fuzz/surface_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Comes before the write below, since its first call also makes the working folder for
    // fuzz.tl.
    TrackSurface& surface = *FuzzDataSurface("tiny.trp");
    const uint8_t mode = FuzzTakeModeWriteRest(data, size, "fuzz.tl");
    int handle = 0;
    // Bits 0 and 1 of the mode byte become the last two arguments: 2 passes 0 and 1.
    if (TlnLoad(&surface, &handle, "fuzz.tl", mode & 1, mode >> 1 & 1))
        return 0;
    float lateral = 0;
    // Runs from -0.25 to 1.25 times the length, so positions beyond both ends are evaluated too.
    for (int i = -1; i <= 5; i++)
        TlnEval(handle, surface.main.length * static_cast<float>(i) / 4, &lateral);
    int count = 0;
    TlnGetSegmentCount(handle, &count);
    TrackLineSummary summary;
    TrackLineSegmentInfo info;
    int index = 0, next = 0;
    for (int i = 0; i < 4; i++) {
        TlnProject(handle, static_cast<float>(i * 37 - 50), static_cast<float>(i * 91 - 20), &index, &summary);
        TlnGetNextSegment(handle, index, &next, &summary);
        // The check avoids a modulo by zero; with 5 segments, i = 3 asks for 21 % 5 = 1.
        TlnGetSegment(handle, count > 0 ? (i * 7) % count : 0, &info);
    }
    TlnFree(handle);
    return 0;
}
