// Slash-key files for the physics tests, written from flat "a/b/c = value"
// lines: each line becomes its own nest of blocks, which the reader searches
// in file order like one block.
#pragma once

#include "engine/core/cfg_file.h"
#include "tests/support/temp_folder.h"

#include <sstream>
#include <string>
#include <vector>

inline std::string CfgText(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        std::string path = line.substr(0, eq);
        while (!path.empty() && path.back() == ' ')
            path.pop_back();
        std::vector<std::string> parts;
        std::istringstream split(path);
        for (std::string part; std::getline(split, part, '/');)
            parts.push_back(part);
        for (size_t i = 0; i + 1 < parts.size(); i++)
            out << parts[i] << "\n{\n";
        out << parts.back() << " = " << line.substr(eq + 1) << "\n";
        for (size_t i = 0; i + 1 < parts.size(); i++)
            out << "}\n";
    }
    return out.str();
}

// Temp folder plus slash-key files opened for the test and closed after it.
class CfgFolderTest : public TempFolderTest {
protected:
    int OpenCfg(const std::string& path, const std::vector<std::string>& lines)
    {
        Write(path, CfgText(lines));
        int h = 0;
        EXPECT_EQ(CfgOpen(&h, path.c_str()), 0) << path;
        handles_.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (int h : handles_)
            CfgClose(h);
        handles_.clear();
        TempFolderTest::TearDown();
    }
    std::vector<int> handles_;
};
