// .pkz archives: the input is the archive "pack.pkz". Lists it through the
// archive reader and the file system, then opens and reads every member the
// listing gave, as the program opens "pack/<member>".
#include "engine/core/pkz.h"
#include "engine/core/vfs.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Add(void* context, const char* name, int)
{
    auto* names = static_cast<std::vector<std::string>*>(context);
    if (names->size() < 64)
        names->push_back(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    VfsPkzFlush();
    FuzzWriteFile("pack.pkz", data, size);
    std::vector<std::string> names;
    VfsPkzListAll("pack.pkz", "", "*", Add, &names);
    VfsPkzListAll("pack.pkz", "", "/", Add, &names);
    VfsPkzListAll("pack.pkz", "a/", "cfg", Add, &names);
    int cursor = 0, time = 0;
    char name[260];
    for (int i = 0; i < 8 && VfsPkzList("pack.pkz", "", "/", &cursor, name, &time) == 0; i++)
        names.push_back(name);

    VfsListEntry entry;
    int list = 0;
    if (VfsListOpen(&list, "pack", "*", &entry) == 0) {
        for (int i = 0; i < 64 && VfsListNext(list, &entry) == 0; i++)
            names.push_back(entry.name);
        VfsListClose(list);
    }
    for (const std::string& member : names) {
        VfsStream stream{};
        if (VfsPkzReadMember(&stream, "pack.pkz", member.c_str()) == 0)
            VfsStreamFree(&stream);
        int handle = 0;
        if (VfsOpen(&handle, ("pack/" + member).c_str()) == 0) {
            char text[32];
            VfsReadLine(handle, sizeof(text), text);
            VfsClose(handle);
        }
    }
    std::remove("pack.pkz");
    return 0;
}
