// Every line of the program's own sources, for the layout rules that read
// code as text: the .cpp, .h, .c and .inc files under the given folders of the
// source tree, each line handed over with its file (relative to the tree) and
// number. Returns how many files were read.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

template <typename Visit>
int ForEachSourceLine(std::initializer_list<const char*> dirs, const std::string& skipFile, Visit visit)
{
    namespace fs = std::filesystem;
    const fs::path source(MORVALE_SOURCE_DIR);
    int files = 0;
    for (const char* dir : dirs) {
        const fs::path root = source / dir;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".inc"))
                continue;
            const std::string rel = entry.path().lexically_relative(source).generic_string();
            if (rel == skipFile)
                continue;
            files++;
            std::ifstream in(entry.path());
            std::string line;
            int lineNo = 0;
            while (std::getline(in, line))
                visit(rel, ++lineNo, line);
        }
    }
    return files;
}
