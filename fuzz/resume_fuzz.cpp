// The resume file a dedicated server writes when an event stops early and
// reads when it starts again (server.ini [race] "resume"); the operator may
// edit it. The input is the file; its tyre sets are read from the file the
// resume names, which the seeds point back at the resume itself.
#include <cstdint>

#include "fuzz/fuzz_util.h"
#include "fuzz/game_fuzz.h"
#include "game/multiplayer/ded_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    GameFuzzEngine(nullptr);
    GameFuzzWriteFile("resume.ini", data, size);
    DedReadResume("resume.ini");
    return 0;
}
