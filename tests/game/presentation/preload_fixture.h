// Preload and release tests against the recording stand-in for the engine:
// files and slash-key files are the real engine's; resource, animation, WAV
// and physics-entry calls are answered here with fresh handles and written
// into a readable log, and every free is checked against what was handed out.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/presentation/preload.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

// Answers the engine's load, free and id-read calls itself and keeps a ledger of the handles it
// gives out. Load adds a fresh number to live_, and Free takes it out again or counts a free of a
// handle that is not there. The handlers have no fixture object to work on, so the state is static
// and SetUp has to reset it for each test. TearDown releases the catalogue while the handlers are
// still installed, and only then stops the engine and frees the arrays.
class PreloadTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        log_.clear();
        live_.clear();
        failFiles_.clear();
        dataTyres_.clear();
        doubleFrees_ = 0;
        // The first handle of each test is therefore 1, and 0 is left to mean a failed load.
        next_ = 0;
        checkFiles_ = false;
        // A global that outlives the test, so TearDown puts it back to 0.
        gGlobalSettings.cacheModels = 1;
        for (int op : {EC_MDL_LOAD_RESOURCE, EC_MDL_LOAD_RESOURCE_SIMPLE, EC_MDL_LOAD_ANIMATIONS, EC_SND_LOAD_WAV_DATA})
            FakeEngineSetHandler(op, Load);
        // One handler can serve all of these because it takes the handle from slot 0 in each case.
        for (int op : {EC_MDL_FREE_RESOURCE, EC_MDL_FREE_ANIMATIONS, EC_SND_FREE_WAV_DATA, EC_BIKE_INFO_FREE,
                       EC_BIKE_TYRE_SET_FREE, EC_BIKE_RIDER_INFO_FREE, EC_CAM_FREE_FILE})
            FakeEngineSetHandler(op, Free);
        FakeEngineSetHandler(EC_BIKE_READ_DATA_IDS, ReadIds);
    }
    void TearDown() override
    {
        // Comes first because the catalogue entries that hold the handles are still in their
        // arrays here.
        BgfxReleaseCatalog(0, "", "");
        FakeEngineStop();
        CatArrayFree(&gBikes);
        CatArrayFree(&gTyres);
        CatArrayFree(&gRiderModels);
        CatArrayFree(&gHelmets);
        CatArrayFree(&gAnimations);
        CatArrayFree(&gStands);
        CatArrayFree(&gRiderSets);
        gGlobalSettings.cacheModels = 0;
        TempFolderTest::TearDown();
    }

    static void Put(const std::string& path, const std::string& text)
    {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // A bare file name has an empty parent path, for which there is no folder to create.
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }

    // Works for any catalogue type with a folder character array. The other members are zero, a
    // name too long for the array is cut, and the result is whatever CatArrayAppend returns.
    template <typename T> static int Add(CatArray<T>* cat, const char* folder)
    {
        T item = {};
        std::snprintf(item.folder, sizeof item.folder, "%s", folder);
        return CatArrayAppend(cat, item);
    }

    // Loads: "<what> '<path>' ['<scene>'] -> handle"; frees: "Free <handle>".
    static int Load(const FakeCall* call)
    {
        // The WAV call has its path in slot 0 and its output in slot 1; the other loads have them
        // the other way round.
        const bool wav = call->opcode == EC_SND_LOAD_WAV_DATA;
        const char* path = static_cast<const char*>(call->slots[wav ? 0 : 1].p);
        int* out = static_cast<int*>(const_cast<void*>(call->slots[wav ? 1 : 0].p));
        std::string line = call->opcode == EC_MDL_LOAD_RESOURCE          ? "Res"
                           : call->opcode == EC_MDL_LOAD_RESOURCE_SIMPLE ? "Simple"
                           : call->opcode == EC_MDL_LOAD_ANIMATIONS      ? "Anim"
                                                                         : "Wav";
        line += std::string(" '") + path + "'";
        if (call->opcode == EC_MDL_LOAD_RESOURCE)
            line += std::string(" '") + static_cast<const char*>(call->slots[2].p) + "'";
        // Logged before the outcome is decided, so failed attempts can be counted too.
        log_.push_back(line);
        *out = 0;
        // Backslashes are turned into slashes only for the check on disk. failFiles_ is compared
        // with the path as passed, so its entries need the caller's own spelling.
        std::string onDisk = path;
        for (char& c : onDisk)
            c = c == '\\' ? '/' : c;
        // A failed load returns 1 and leaves 0 in the output, uses up no number and adds nothing
        // to live_.
        if (failFiles_.count(path) || (checkFiles_ && !std::filesystem::is_regular_file(onDisk)))
            return 1;
        *out = ++next_;
        live_.insert(*out);
        return 0;
    }
    static int Free(const FakeCall* call)
    {
        const int handle = call->slots[0].i;
        log_.push_back("Free " + std::to_string(handle));
        // erase returns how many entries it removed, so 0 covers a second free, a handle never
        // given out and handle 0. The call still succeeds, and the test sees the problem only in
        // doubleFrees_.
        if (live_.erase(handle) == 0)
            doubleFrees_++;
        return 0;
    }
    static int ReadIds(const FakeCall* call)
    {
        // A file without an entry in the map fails with 1 and leaves the caller's buffer
        // untouched.
        const auto it = dataTyres_.find(static_cast<const char*>(call->slots[0].p));
        if (it == dataTyres_.end())
            return 1;
        // The caller's buffer must hold 32 characters; a longer id is cut to 31 and a terminator.
        std::snprintf(static_cast<char*>(const_cast<void*>(call->slots[1].p)), 32, "%s", it->second.c_str());
        return 0;
    }

    // Log lines that start with prefix.
    static int Count(const std::string& prefix)
    {
        int n = 0;
        // Each comparison adds 0 or 1. "Free 1" also counts "Free 12", so handle numbers that
        // share leading digits are counted together.
        for (const std::string& line : log_)
            n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    static std::vector<std::string> log_;
    static std::set<int> live_;                           // handed out and not freed
    static std::set<std::string> failFiles_;              // files that do not load
    static std::map<std::string, std::string> dataTyres_; // bike data file -> tyre id
    static int doubleFrees_;                              // frees of handles not live
    static int next_;
    static bool checkFiles_; // files that are not on disk do not load
};

// Defined inline so that several test files can include this header without duplicate definitions
// at link time.
inline std::vector<std::string> PreloadTest::log_;
inline std::set<int> PreloadTest::live_;
inline std::set<std::string> PreloadTest::failFiles_;
inline std::map<std::string, std::string> PreloadTest::dataTyres_;
inline int PreloadTest::doubleFrees_ = 0;
inline int PreloadTest::next_ = 0;
inline bool PreloadTest::checkFiles_ = false;
