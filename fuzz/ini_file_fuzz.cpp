// INI settings files: the first line of the input names the section and key
// (split at the first tab), the rest is the file. Reads it, then rewrites one
// key, which parses the file again into its normal form.
#include "engine/core/ini_file.h"
#include "fuzz/fuzz_util.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    char names[INI_LINE_SIZE];
    FuzzTakeLine(&data, &size, names, sizeof(names));
    char* key = std::strchr(names, '\t');
    if (key != nullptr)
        *key++ = 0;
    else
        key = names + std::strlen(names);
    const char* section = names;
    FuzzWriteFile("fuzz.ini", data, size);
    char text[INI_LINE_SIZE];
    IniReadString("fuzz.ini", section, key, text, sizeof(text));
    IniReadString("fuzz.ini", section, key, text, 5);
    int i = 0;
    IniReadInt("fuzz.ini", section, key, &i);
    float f = 0;
    IniReadFloat("fuzz.ini", section, key, &f);
    IniWriteString("fuzz.ini", section, key, "value");
    IniWriteString("fuzz.ini", "other", key, "1");
    IniReadString("fuzz.ini", section, key, text, sizeof(text));
    return 0;
}
