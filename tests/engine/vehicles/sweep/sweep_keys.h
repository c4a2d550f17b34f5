// The numbers of the demo vehicles' slash-key files as the sweep finds them:
// each key's file, line, count of numbers and the bound the readers give it,
// walked from the files a create call is handed through the files they name.
#pragma once

#include "engine/vehicles/veh_cfg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

inline const std::string kSweepData = MORVALE_SOURCE_DIR "/data/";

inline std::string SweepTrim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    const size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline std::string SweepLower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// 1 when text (trimmed) is one decimal number and nothing else.
inline bool SweepIsNumber(const std::string& text, double* out = nullptr)
{
    const std::string t = SweepTrim(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v))
        return false;
    if (out)
        *out = v;
    return true;
}

// One number of a vehicle's files: the file (below data/), the line it is on
// and its slash key as the reader finds it (the first line of that key; the
// reader never sees later ones), the count of comma-separated numbers it
// holds, the largest magnitude the readers let it have, and the one number
// of the list a case sets (-1: all of them).
struct SweepKey {
    std::string vehicle;
    std::string file;
    int line;
    std::string key;
    int count;
    double bound;
    int member = -1;
};

inline void PrintTo(const SweepKey& k, std::ostream* os)
{
    *os << k.file << ":" << k.line << " " << k.key;
    if (k.member >= 0)
        *os << "[" << k.member << "]";
}

// The bound the vehicle readers give key: the entry of kVehNumberBounds whose
// key ends key at a segment's start, as the reader matches them; else the
// limit of every vehicle number.
inline double SweepBoundOf(const std::string& key)
{
    const std::string k = SweepLower(key);
    for (int i = 0; i < VEH_NUMBER_BOUND_COUNT; i++) {
        const std::string tail = SweepLower(kVehNumberBounds[i].key);
        if (tail.size() <= k.size() && k.compare(k.size() - tail.size(), tail.size(), tail) == 0 &&
            (tail.size() == k.size() || k[k.size() - tail.size() - 1] == '/'))
            return kVehNumberBounds[i].max;
    }
    return VEH_FILE_NUMBER_MAX;
}

// Walks the slash-key file data/file as the reader reads it, adding its
// numeric keys to keys, then the files it names beside it; a file not there
// is added to missing.
inline void SweepWalkFile(const std::string& vehicle, const std::string& file, std::vector<std::string>* seen,
                          std::vector<SweepKey>* keys, std::vector<std::string>* missing)
{
    if (std::find(seen->begin(), seen->end(), file) != seen->end())
        return;
    seen->push_back(file);
    if (!std::filesystem::is_regular_file(kSweepData + file)) {
        missing->push_back(file);
        return;
    }
    std::ifstream in(kSweepData + file);
    std::vector<std::string> blocks, found, named;
    std::string pending;
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        number++;
        const std::string t = SweepTrim(raw.substr(0, raw.find(';')));
        if (t == "{") {
            blocks.push_back(pending);
        } else if (t == "}") {
            if (!blocks.empty())
                blocks.pop_back();
        } else if (t.find('=') != std::string::npos) {
            std::string key;
            for (const std::string& b : blocks)
                key += b + "/";
            key += SweepTrim(t.substr(0, t.find('=')));
            const std::string value = SweepTrim(t.substr(t.find('=') + 1));
            const std::string folded = SweepLower(key);
            if (std::find(found.begin(), found.end(), folded) != found.end())
                continue;
            found.push_back(folded);
            if (SweepLower(value).ends_with(".cfg"))
                named.push_back(std::filesystem::path(file).parent_path().string() + "/" + value);
            std::stringstream pieces(value);
            int count = 0;
            bool numeric = true;
            for (std::string piece; std::getline(pieces, piece, ',');) {
                numeric = numeric && SweepIsNumber(piece);
                count++;
            }
            if (numeric && count > 0)
                keys->push_back({vehicle, file, number, key, count, SweepBoundOf(key)});
        } else {
            pending = t;
        }
    }
    for (const std::string& n : named)
        SweepWalkFile(vehicle, n, seen, keys, missing);
}
