// uigen: writes the UI kit from its description.
//   uigen <description> <out folder>
#include "tools/uigen/uigen.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: uigen <description> <out folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "uigen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    UigKit kit;
    std::string error, whole;
    const std::string path = argv[1];
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (UigExpandIncludes(text.str(), folder, &whole, &error) || UigParse(whole, &kit, &error) ||
        UigWriteKit(kit, argv[2], &error)) {
        std::fprintf(stderr, "uigen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
