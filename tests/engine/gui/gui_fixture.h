// Layout and language tests: a fresh folder with a "ui/" folder to write
// files into, the GUI loading no sprite, font or sound (recording instead what
// it asked for), and the GUI's log lines collected. The GUI is shut down
// after every test, so the leak check sees everything it freed.
#pragma once

#include "engine/gui/gui.h"
#include "tests/support/temp_folder.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace gui_fixture {
// Filled by the log sink that GuiTest::SetUp installs. The vector is global and outlives a test,
// so SetUp empties it.
inline std::vector<std::string> gLog;
inline std::vector<std::string> gCalls;
// One counter serves sprites, fonts, samples and voices, so within a test a number in gCalls names
// one resource only. It is incremented before use, so the first handle is 1 and 0 is not handed
// out.
inline int gNextId;

inline void Record(const std::string& call)
{
    gCalls.push_back(call);
}
inline int SpriteLoad(const char* path, int* handle)
{
    Record(std::string("sprite ") + path);
    *handle = ++gNextId;
    return 0;
}
inline int SpriteRelease(int handle)
{
    Record("sprite release " + std::to_string(handle));
    return 0;
}
inline int FontLoad(int* handle, const char* path)
{
    Record(std::string("font ") + path);
    *handle = ++gNextId;
    return 0;
}
inline int FontRelease(int handle)
{
    Record("font release " + std::to_string(handle));
    return 0;
}
inline int CreateSamples(int n, int* ids)
{
    for (int i = 0; i < n; i++)
        ids[i] = ++gNextId;
    // All n ids are filled in but only the first is recorded, so n must be at least 1.
    Record("create sample " + std::to_string(ids[0]));
    return 0;
}
inline int DeleteSamples(int, const int* ids)
{
    Record("delete sample " + std::to_string(ids[0]));
    return 0;
}
inline int LoadWav(const char* path, int sample, int flags)
{
    Record(std::string("load ") + path + " " + std::to_string(sample) + " " + std::to_string(flags));
    return 0;
}
inline int CreateVoices(int n, int* ids)
{
    for (int i = 0; i < n; i++)
        ids[i] = ++gNextId;
    Record("create voice " + std::to_string(ids[0]));
    return 0;
}
inline int DeleteVoices(int, const int* ids)
{
    Record("delete voice " + std::to_string(ids[0]));
    return 0;
}
inline int VoiceSetSample(int voice, int sample)
{
    Record("bind " + std::to_string(voice) + " " + std::to_string(sample));
    return 0;
}
inline int VoiceStop(int voice)
{
    Record("stop " + std::to_string(voice));
    return 0;
}
inline int VoiceSetGain(int voice, float gain)
{
    char text[64];
    // Three decimals give the text a fixed form to compare with: gain 0.5 on voice 4 is recorded
    // as "gain 4 0.500".
    std::snprintf(text, sizeof(text), "gain %d %.3f", voice, gain);
    Record(text);
    return 0;
}
inline int VoicePlay(int voice)
{
    Record("play " + std::to_string(voice));
    return 0;
}
// The entries are positional and must follow the member order of GuiResourceHooks. Several share a
// signature, such as SpriteRelease and FontRelease, so swapping those two would still compile and
// record the wrong call.
inline constexpr GuiResourceHooks kRecording = {
    SpriteLoad,   SpriteRelease, FontLoad,       FontRelease, CreateSamples, DeleteSamples, LoadWav,
    CreateVoices, DeleteVoices,  VoiceSetSample, VoiceStop,   VoiceSetGain,  VoicePlay};
} // namespace gui_fixture

class GuiTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class must run first: the relative paths below then land in the test's own
        // folder.
        TempFolderTest::SetUp();
        mkdir("ui", 0755);
        gui_fixture::gLog.clear();
        gui_fixture::gCalls.clear();
        gui_fixture::gNextId = 0;
        GuiSetLogSink([](const char* line) { gui_fixture::gLog.push_back(line); });
        GuiSetResourceHooks(&gui_fixture::kRecording);
    }
    void TearDown() override
    {
        // The shutdown runs while the hooks and the sink are still installed, so releases it makes
        // go to the recording functions and not to the real ones.
        GuiShutdown();
        GuiSetResourceHooks(nullptr);
        GuiSetLogSink(nullptr);
        TempFolderTest::TearDown();
    }
    // A uidef naming one menu file "m.mnu" that holds body; the load's result.
    int LoadMenu(const std::string& body, const std::string& uidefExtra = "")
    {
        Write("ui/m.mnu", body);
        // uidefExtra goes in front of the uidef block, so it can hold top-level lines such as
        // "ratio 16:9".
        Write("ui/ui.ui", uidefExtra + "\nuidef {\n addmenu m.mnu\n}\n");
        return GuiLoadUidef("ui/ui.ui", "english", nullptr);
    }
    // The item named item in dialog, or null.
    static Control* Item(const char* dialog, const char* item)
    {
        int d = 0, i = 0;
        // Both lookups return 0 on success. The item is looked up only once the dialog is found,
        // since d means nothing before that.
        if (GuiFindDialog(dialog, nullptr, &d) != 0 || GuiFindItem(d, &i, item) != 0)
            return nullptr;
        return GuiItemFromHandle(i);
    }
    // The cast is unchecked: T must be the state type that belongs to the item's kind. The result
    // is null when the item is not found.
    template <class T> static T* State(const char* dialog, const char* item)
    {
        Control* c = Item(dialog, item);
        return c != nullptr ? static_cast<T*>(c->state) : nullptr;
    }
    static bool Logged(const std::string& part)
    {
        // Matches any part of a line, over all lines logged since SetUp.
        for (const std::string& line : gui_fixture::gLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};
