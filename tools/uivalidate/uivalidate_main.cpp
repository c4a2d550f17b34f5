// uivalidate: checks the UI kit and what the code uses of it.
//   uivalidate <uidef> [--scan <source folder>]... [--uses <recording>]...
//              [--render <folder>]
// Prints one line per problem (file: dialog: item: what) and exits 1 when
// there is any.
#include "tools/uivalidate/uivalidate.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: uivalidate <uidef> [--scan <folder>]... [--uses <recording>]... [--render <folder>]\n");
        return 2;
    }
    std::vector<UivUse> uses;
    std::string render;
    for (int i = 2; i < argc; ++i) {
        const bool scan = std::strcmp(argv[i], "--scan") == 0, record = std::strcmp(argv[i], "--uses") == 0;
        if (std::strcmp(argv[i], "--render") == 0 && i + 1 < argc) {
            render = argv[++i];
            continue;
        }
        if ((!scan && !record) || i + 1 >= argc) {
            std::fprintf(stderr, "uivalidate: unknown or incomplete switch %s\n", argv[i]);
            return 2;
        }
        const char* path = argv[++i];
        if ((scan ? UivScanFolder(path, &uses) : UivReadRecording(path, &uses)) != 0) {
            std::fprintf(stderr, "uivalidate: cannot read %s\n", path);
            return 1;
        }
    }
    std::vector<UivProblem> problems;
    UivLint(argv[1], &problems);
    UivCheckUses(argv[1], uses, &problems);
    UivCheckShown(argv[1], &problems);
    for (const UivProblem& p : problems)
        std::printf("%s\n", UivFormat(p).c_str());
    if (!render.empty()) {
        std::vector<std::string> written;
        std::string error;
        if (UivRender(argv[1], render, &written, &error) != 0) {
            std::fprintf(stderr, "uivalidate: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& path : written)
            std::printf("wrote %s\n", path.c_str());
    }
    return problems.empty() ? 0 : 1;
}
