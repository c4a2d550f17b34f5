// Sound tests of the presentation run in a fresh folder against the
// recording stand-in for the engine: files and slash-key files are the real
// engine's, sample slots and voices are numbered by the fake, and what each
// voice was last told is read back from the call log.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

class BsndTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        nextId_ = 0;
        FakeEngineSetHandler(EC_SND_CREATE_SAMPLES, NumberHandles);
        FakeEngineSetHandler(EC_SND_CREATE_VOICES, NumberHandles);
        wavPaths_.clear();
        FakeEngineSetHandler(EC_SND_LOAD_WAV, KeepWavPath);
    }
    void TearDown() override
    {
        FakeEngineStop();
        TempFolderTest::TearDown();
    }

    // Hands out handles 1, 2, ... across samples and voices alike.
    static int NumberHandles(const FakeCall* call)
    {
        int* out = static_cast<int*>(const_cast<void*>(call->slots[1].p));
        for (int i = 0; i < call->slots[0].i; i++)
            out[i] = ++nextId_;
        return 0;
    }

    // Records the path (the call's text is gone once it returns); loads.
    static int KeepWavPath(const FakeCall* call)
    {
        wavPaths_.push_back(static_cast<const char*>(call->slots[0].p));
        return 0;
    }

    static void Put(const std::string& path, const std::string& text)
    {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }

    // The demo content the sounds use, laid out here as the program folder
    // holds it: the authored files with the generated recordings beside them.
    static void MakeDemoTree()
    {
        namespace fs = std::filesystem;
        const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        const std::string src = MORVALE_SOURCE_DIR "/data/", gen = MORVALE_BINARY_DIR "/generated/";
        for (const char* folder : {"bikes/demo1000", "effects/sounds"}) {
            fs::create_directories(folder);
            fs::copy(src + folder, folder, opts);
            fs::copy(gen + folder, folder, opts);
        }
        fs::create_directories("misc");
        fs::copy(src + "misc/view.cfg", "misc/view.cfg", opts);
    }

    // The last float the voice was given by opcode, or -1 when never.
    static float LastFloat(int opcode, int voice)
    {
        for (int i = FakeEngineCallCount() - 1; i >= 0; i--) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == opcode && c->slots[0].i == voice)
                return c->slots[1].f;
        }
        return -1;
    }
    static float Gain(int voice) { return LastFloat(EC_SND_VOICE_SET_GAIN, voice); }
    static float Pitch(int voice) { return LastFloat(EC_SND_VOICE_SET_PITCH, voice); }
    // How often opcode was called on voice since call index `from`.
    static int CountOn(int opcode, int voice, int from = 0)
    {
        int n = 0;
        for (int i = from; i < FakeEngineCallCount(); i++) {
            const FakeCall* c = FakeEngineGetCall(i);
            n += c->opcode == opcode && c->slots[0].i == voice;
        }
        return n;
    }
    // The path of the last WAV loaded into a sample slot.
    static std::string LastWav() { return wavPaths_.empty() ? "" : wavPaths_.back(); }

    // A telemetry record at rest with an identity pose.
    static BikeTelemetry Still()
    {
        BikeTelemetry t;
        std::memset(&t, 0, sizeof(t));
        for (int i = 0; i < 4; i++)
            t.chassisPose[i * 5] = 1;
        return t;
    }

    static int nextId_;
    static std::vector<std::string> wavPaths_;
};

inline int BsndTest::nextId_ = 0;
inline std::vector<std::string> BsndTest::wavPaths_;
