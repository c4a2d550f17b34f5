// Slash-key configuration files: the first line of the input is the key
// looked up, the rest the file.
#include "engine/core/cfg_file.h"
#include "fuzz/fuzz_util.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    char key[CFG_LINE_SIZE];
    FuzzTakeLine(&data, &size, key, sizeof(key));
    FuzzWriteFile("fuzz.cfg", data, size);
    int handle = 0;
    if (CfgOpen(&handle, "fuzz.cfg"))
        return 0;
    char text[CFG_LINE_SIZE];
    CfgReadString(handle, text, sizeof(text), "%s", key);
    CfgReadString(handle, text, 8, "%s", key);
    int ints[6];
    CfgReadIntsV(handle, ints, 6, key);
    float floats[6];
    CfgReadFloatsV(handle, floats, 6, key);
    CfgReadFloat(handle, floats, "%s/x", key);
    CfgClose(handle);
    return 0;
}
