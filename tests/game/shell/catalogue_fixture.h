// Catalogue tests run in a fresh folder that serves as the program folder
// (the data root), with a "mods" folder beside it as the mods root. The
// recording fake engine hands file, listing and INI calls to the real engine
// core, so the catalogues read the small trees that each test writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/shell/game_globals.h"
#include "engine/core/str.h"
#include "tests/engine/core/zip_fixture.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

class CatalogueTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gGameFolders.modsDir[0] = '\0';
        gGameFolders.cacheDir[0] = '\0';
        gGameRun.dedicated = 0;
    }
    void TearDown() override
    {
        FakeEngineStop();
        gGameFolders.modsDir[0] = '\0';
        TempFolderTest::TearDown();
    }
    // Makes the mods folder the mods root, written as the game module keeps
    // it: an absolute folder ending in '/'.
    void UseMods()
    {
        std::filesystem::create_directories("mods");
        StrCopy(gGameFolders.modsDir, sizeof(gGameFolders.modsDir), (dir_ + "/mods/").c_str());
    }
    // Writes a file, making its folders.
    static void Put(const std::string& path, const std::string& text)
    {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }
    static void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }
    // Writes a .pkz archive of stored members (name, content).
    static void PutArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<zipfix::Member> members;
        for (const auto& [name, text] : files)
            members.push_back({name, text, 0});
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, zipfix::Make(members).bytes);
    }
};

// Runs the catalogues over a content tree of the sources or the build as the
// program folder, with no mods root.
class ContentTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(oldCwd_, sizeof(oldCwd_)), nullptr);
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gGameFolders.modsDir[0] = '\0';
        gGameFolders.cacheDir[0] = '\0';
        gGameRun.dedicated = 1; // leaves no usage.ini in the tree
    }
    void TearDown() override
    {
        gGameRun.dedicated = 0;
        FakeEngineStop();
        ASSERT_EQ(chdir(oldCwd_), 0);
    }
    // The content tree we ship, data/ of the sources.
    static void EnterShippedContent() { ASSERT_EQ(chdir(MORVALE_SOURCE_DIR "/data"), 0); }
    // What the build's tools generate, such as the demo circuit.
    static void EnterGeneratedContent() { ASSERT_EQ(chdir(MORVALE_BINARY_DIR "/generated"), 0); }
    char oldCwd_[4096];
};
