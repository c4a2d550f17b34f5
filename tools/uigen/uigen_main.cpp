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
    std::string error;
    if (UigParse(text.str(), &kit, &error) || UigWriteKit(kit, argv[2], &error)) {
        std::fprintf(stderr, "uigen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
