// A vehicle's files as a shared folder can bring them: a copy of the demo
// vehicle's folders with one value far outside any real vehicle. Each vehicle
// model must refuse such a vehicle or ride eight seconds on it with finite
// bodies (the ride of the hostile weathers).
#pragma once

#include "tests/engine/physics/hostile_weather.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct HostileValue {
    const char* name;
    const char* file; // below the copied folder
    const char* key;  // block path and key, as the loaders ask for it
    std::string value;
    bool rides; // false: the vehicle is refused
};

// A value of 100,000 digits: the reader cuts the line, the number it reads is
// still beyond any float.
inline const std::string kHostileDigits(100000, '7');

// Sets the value of the first line of the slash-key file at path whose block
// path and key equal key (without regard to case), as the reader finds it.
inline void HostileSetValue(const std::string& path, const std::string& key, const std::string& value)
{
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto trim = [](std::string s) {
        const size_t a = s.find_first_not_of(" \t\r");
        const size_t b = s.find_last_not_of(" \t\r");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    const auto fold = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<std::string> blocks;
    std::string pending;
    for (std::string& line : lines) {
        const std::string t = trim(line.substr(0, line.find(';')));
        if (t == "{") {
            blocks.push_back(pending);
        } else if (t == "}") {
            if (!blocks.empty())
                blocks.pop_back();
        } else if (t.find('=') != std::string::npos) {
            const std::string name = trim(t.substr(0, t.find('=')));
            std::string full;
            for (const std::string& b : blocks)
                full += b + "/";
            if (fold(full + name) == fold(key)) {
                line = name + " = " + value;
                std::ofstream out(path, std::ios::trunc);
                for (const std::string& l : lines)
                    out << l << "\n";
                return;
            }
        } else if (!t.empty()) {
            pending = t;
        }
    }
    FAIL() << key << " is not in " << path;
}

// A fresh copy of the folders (below the source tree's data/) in a folder of
// its own, removed with the test.
class HostileFilesTest : public ::testing::TestWithParam<HostileValue> {
protected:
    // tick: the worlds' vehicle tick, may be null.
    void CopyData(const std::vector<std::string>& folders, PhyVehicleTimerFn tick = nullptr)
    {
        char tmpl[] = "/tmp/morvale_hostile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = std::string(tmpl) + "/";
        for (const std::string& f : folders) {
            std::filesystem::create_directories(root_ + f);
            std::filesystem::copy(std::string(MORVALE_SOURCE_DIR "/data/") + f, root_ + f,
                                  std::filesystem::copy_options::recursive);
        }
        HostileSetValue(root_ + GetParam().file, GetParam().key, GetParam().value);
        ASSERT_EQ(PhyInit(2, tick), 0);
        const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
        ASSERT_EQ(
            PhyWorldLoadTrack(1, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    }
    // Builds the copy with create (its status 1 expected) and checks that
    // the value, one its reader reads only in part, is refused as such in
    // the log, never for the number read from its start.
    template <class Create> void ExpectRefusedAsReadInPart(Create create)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(create(), 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(root_ + GetParam().file + ": "), std::string::npos) << log;
        EXPECT_NE(log.find(" = " + GetParam().value + ": not a number this reader reads whole"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("must be above 0"), std::string::npos) << log;
    }
    void TearDown() override
    {
        PhyShutdown();
        if (!root_.empty())
            std::filesystem::remove_all(root_);
    }

    std::string root_;
};

inline std::string HostileValueName(const ::testing::TestParamInfo<HostileValue>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; c++)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}
