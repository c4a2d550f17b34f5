// README.md as a user reads it, for the tests that hold it to the program:
// the text of one "## " section.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The lines under "## <title>" up to the next "## " heading; "" when the
// README has no such section.
inline std::string ReadmeSection(const std::string& title)
{
    std::ifstream in(std::string(MORVALE_SOURCE_DIR) + "/README.md");
    std::string line, text;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## " + title;
            continue;
        }
        if (inside)
            text += line + "\n";
    }
    return text;
}
