// Bindings files ("controls.txt") over a table of controls of every kind:
// whatever a load makes of the bytes must save, and what we wrote must come
// back through fresh controls as the same text once it has been read once
// (an unbound line's force-feedback numbers are not read, so the first
// save may still carry values of a line that failed late).
#include "engine/input/inp_controls.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static void CreateTable()
{
    struct Row {
        const char* name;
        int kind;
    };
    static const Row kRows[] = {
        {"CTRL_LEAN", CONTROL_KIND_TWO_WAY},  {"CTRL_THROTTLE", CONTROL_KIND_ONE_WAY},
        {"CTRL_SHIFTUP", CONTROL_KIND_PRESS}, {"CTRL_LOOKBACK", CONTROL_KIND_HOLD},
        {"RPLY_LEFT", CONTROL_KIND_ONE_WAY},  {"CTRL_HEADING", CONTROL_KIND_TWO_WAY},
    };
    for (int id = 1; id <= INP_MAX_CONTROLS; id++)
        InpDeleteControl(id);
    int id = 0;
    for (const Row& r : kRows)
        InpCreateControl(&id, r.name, r.kind, 0);
    InpCreateAnonControl(&id);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("controls.txt", data, size);
    CreateTable();
    if (InpLoadBindings("controls.txt") != 0)
        return 0;
    if (InpSaveBindings("first.txt") != 0)
        std::abort();
    CreateTable();
    if (InpLoadBindings("first.txt") != 0 || InpSaveBindings("second.txt") != 0)
        std::abort();
    CreateTable();
    if (InpLoadBindings("second.txt") != 0 || InpSaveBindings("third.txt") != 0)
        std::abort();
    if (FuzzReadFile("second.txt") != FuzzReadFile("third.txt"))
        std::abort();
    return 0;
}
