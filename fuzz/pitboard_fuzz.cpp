// The pit board's files, content a mod ships: the 3D board
// ("misc\pitboard\pitboard.cfg": glyph strip, stride, row length and row
// places) and its 2D overlay ("misc\hud\pitboard.cfg": sprites, places and
// glyph sizes). Loaded as the race world does, then its rows stamped and the
// overlay drawn with the texts the board shows.
//   byte 0: which texts (low 2 bits)
//   the rest: the two files in that order, split at a zero byte
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/ontrack/pitboard.h"

namespace {

int gNextHandle;

// The board's model, material, strip and sprites are found; the stamps and
// draws do nothing.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_MDL_CREATE_FROM_FILE:
    case EC_MDL_FIND_MATERIAL:
    case EC_SPR_LOAD:
    case EC_SPR_LOAD_FROM:
        *va_arg(args, int*) = ++gNextHandle;
        return 0;
    case EC_MDL_MAT_SET_TEXTURE:
        return GameFuzzAddStamp(args, 0);
    default:
        return -1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GameFuzzStart(Service);
    const int texts = data[0] & 3;
    data += 1;
    size -= 1;
    GameFuzzWriteParts({"misc/pitboard/pitboard.cfg", "misc/hud/pitboard.cfg"}, &data, &size);

    gNextHandle = 0;
    PitboardLoad(-1, nullptr);
    // What practice, race and an empty board show.
    static const char* const kRows[4][PITBOARD_ROWS] = {
        {"L 12", "1'32.4", "+0.85"},
        {"P 3", "+1.234", "L 2"},
        {"", "", ""},
        {"P12", "-0.012", "LAST LAP"},
    };
    Pitboard& b = gPitboard;
    for (int r = 0; r < PITBOARD_ROWS; ++r) {
        std::snprintf(b.rows[r], sizeof b.rows[r], "%s", kRows[texts][r]);
        HudDrawPitboardText(b.model, b.material, b.rowPos[r][0], b.rowPos[r][1], b.stamp, b.stride, b.fontString,
                            b.rowLength, "%s", b.rows[r]);
    }
    b.visible = 1;
    HudDrawPitboardOverlay();
    HudFreePitboard();
    return 0;
}
