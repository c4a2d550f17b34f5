// The shipped server.ini cut to a race weekend of a few minutes for the
// tests that ride one: a minute of practice, no qualifying or warm-up, a
// one-lap race without sighting or warm-up laps.
#pragma once

#include <string>
#include <utility>
#include <vector>

using IniEdits = std::vector<std::pair<std::string, std::string>>;

inline const IniEdits& ShortWeekendEdits()
{
    static const IniEdits edits = {{"\npractice_length=20\n", "\npractice_length=1\n"},
                                   {"\nqualify_length=20\n", "\nqualify_length=0\n"},
                                   {"\nwarmup_length=20\n", "\nwarmup_length=0\n"},
                                   {"\nrace_laps=6\n", "\nrace_laps=1\n"}};
    return edits;
}

// ini with each edit's first text (whole lines with their line ends)
// replaced by its second; empty, with the text not found in *missing, when
// the file lacks one.
inline std::string EditIni(std::string ini, const IniEdits& edits, std::string* missing)
{
    for (const auto& [from, to] : edits) {
        const size_t at = ini.find(from);
        if (at == std::string::npos) {
            *missing = from;
            return std::string();
        }
        ini.replace(at, from.size(), to);
    }
    return ini;
}
