// Whether the files of a saved event state are whole: every save writes
// its INI files ending in a line end and its surface layers at the size
// their header states, so a file that is not was cut short by a copy, a
// full disk or a stop, and a resume would go on from part of a weekend.
#include "game/multiplayer/ded_server.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/vfs.h"
#include "interface/engine_call.h"

namespace {

// Every save ends its INI files with a line end; a file without one was cut
// inside its last line, whose value would read as another.
bool CutInsideItsLastLine(const char* file)
{
    int handle = 0;
    if (VfsOpenSettings(&handle, file) != 0)
        return false;
    VfsSeek(handle, 0, 2);
    const int size = VfsTell(handle);
    char last = '\n';
    if (size > 0 && VfsSeek(handle, size - 1, 0) == 0)
        VfsRead(handle, 1, &last);
    VfsClose(handle);
    return last != '\n';
}

struct LayerKind {
    const char* key;  // in [event]
    const char* word; // for the console
    char magic[4];
    int headerInts; // "WET" has its level before the grid's rows and stride
};
constexpr LayerKind kLayers[] = {
    {"track_groove", "groove", {'G', 'R', 'V', '\0'}, 2},
    {"track_marbles", "marbles", {'M', 'R', 'B', '\0'}, 2},
    {"track_wet", "wetness", {'W', 'E', 'T', '\0'}, 3},
};

// The surface makes no layer whose cells take more than INT_MAX bytes.
constexpr int64_t kLargestLayerCells = INT_MAX / 4;

// A layer the state names: 0 when it holds the grid its header states
// whole, or is not there at all (the track's own layer then, as ever); else
// 1 with why. The surface refuses any other without a word, and the weekend
// would go on over a fresh track.
int LayerUnusable(const char* file, const LayerKind& kind, char* why, int size)
{
    char path[300] = "";
    if (EngIniReadString(file, "event", kind.key, path, sizeof path) != 0 || path[0] == '\0' || !EngSysFileExists(path))
        return 0;
    char named[340];
    std::snprintf(named, sizeof named, "names \"%.259s\" as its %s layer, which", path, kind.word);
    int handle = 0;
    if (VfsOpen(&handle, path) != 0) {
        std::snprintf(why, static_cast<size_t>(size), "%s cannot be read", named);
        return 1;
    }
    VfsSeek(handle, 0, 2);
    const int64_t bytes = VfsTell(handle);
    VfsSeek(handle, 0, 0);
    uint8_t head[16] = {};
    const int headBytes = 4 + 4 * kind.headerInts;
    const bool headed = VfsRead(handle, headBytes, head) == headBytes;
    VfsClose(handle);
    if (!headed) {
        std::snprintf(why, static_cast<size_t>(size), "%s is cut short (%lld bytes, less than its header)", named,
                      static_cast<long long>(bytes));
        return 1;
    }
    if (std::memcmp(head, kind.magic, 4) != 0) {
        std::snprintf(why, static_cast<size_t>(size), "%s is no \"%s\" file", named, kind.magic);
        return 1;
    }
    auto at = [&](int i) {
        const uint8_t* p = head + 4 + 4 * i;
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    const int64_t rows = at(kind.headerInts - 2), stride = at(kind.headerInts - 1);
    if (rows < 0 || stride < 0) {
        std::snprintf(why, static_cast<size_t>(size), "%s states no grid (%lld rows of %lld)", named,
                      static_cast<long long>(rows), static_cast<long long>(stride));
        return 1;
    }
    // No save writes a grid larger than the surface gives a layer, and the
    // byte count of one far larger would overflow.
    if (rows * stride > kLargestLayerCells) {
        std::snprintf(why, static_cast<size_t>(size), "%s states a grid larger than any layer (%lld rows of %lld)",
                      named, static_cast<long long>(rows), static_cast<long long>(stride));
        return 1;
    }
    const int64_t whole = headBytes + 4 * rows * stride;
    if (bytes != whole) {
        std::snprintf(why, static_cast<size_t>(size), "%s is %s (%lld of %lld bytes)", named,
                      bytes < whole ? "cut short" : "longer than its grid", static_cast<long long>(bytes),
                      static_cast<long long>(whole));
        return 1;
    }
    return 0;
}

} // namespace

int DedResumeFilesCut(const char* file, char* why, int size)
{
    if (CutInsideItsLastLine(file)) {
        std::snprintf(why, static_cast<size_t>(size), "is cut short (its last line has no end)");
        return 1;
    }
    for (const LayerKind& kind : kLayers)
        if (LayerUnusable(file, kind, why, size))
            return 1;
    // Older saves named a tyre-sets file they never wrote when no set was
    // worn: one that is not there holds no wear, as it did then.
    char tyres[300] = "";
    EngIniReadString(file, "tyresets", "file", tyres, sizeof tyres);
    if (tyres[0] && EngSysFileExists(tyres) && CutInsideItsLastLine(tyres)) {
        std::snprintf(why, static_cast<size_t>(size),
                      "names \"%.259s\" as its tyre-sets file, which is cut short (its last line has no end)", tyres);
        return 1;
    }
    return 0;
}

void DedResumeTellMissingLayers(const char* file)
{
    for (const LayerKind& kind : kLayers) {
        char path[300] = "";
        EngIniReadString(file, "event", kind.key, path, sizeof path);
        if (path[0] && EngSysFileExists(path))
            continue;
        char line[800];
        if (path[0])
            std::snprintf(line, sizeof line,
                          "Resume file \"%.259s\" names \"%.259s\" as its %s layer, which is missing: the track's "
                          "own is used",
                          file, path, kind.word);
        else
            std::snprintf(line, sizeof line, "Resume file \"%.259s\" names no %s layer: the track's own is used", file,
                          kind.word);
        DedConsolePrint(line);
    }
}
