// uigen: writes the UI kit from its description.
//   uigen <description> <out folder>
// A line "include <file>" of the description stands for that file's lines,
// found beside the description: each menu file may keep a source of its own.
#include "tools/uigen/uigen.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

int ReadDescription(const std::string& path, int depth, std::string* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return 1;
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("include ", 0) == 0) {
            std::string name = line.substr(8);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r'))
                name.pop_back();
            if (depth >= 4 || name.empty() || name.find('/') != std::string::npos) {
                *error = path + ": bad include " + name;
                return 1;
            }
            if (ReadDescription(folder + name, depth + 1, out, error))
                return 1;
            continue;
        }
        *out += line + "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: uigen <description> <out folder>\n");
        return 2;
    }
    std::string text, error;
    if (ReadDescription(argv[1], 0, &text, &error)) {
        std::fprintf(stderr, "uigen: %s\n", error.c_str());
        return 1;
    }
    UigKit kit;
    if (UigParse(text, &kit, &error) || UigWriteKit(kit, argv[2], &error)) {
        std::fprintf(stderr, "uigen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
