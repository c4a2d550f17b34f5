// Controller plug-ins built beside the tests, one per fault: which load,
// which are refused, and how their controllers come, double and go.
#include "engine/input/inp_plugins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

static const std::string kBuilt = MORVALE_BINARY_DIR "/test_plugins/";

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        setenv("MORVALE_TEST_IPL_COUNT", "1", 1);
    }
    void TearDown() override
    {
        IplUnloadAll();
        fs::remove_all(folder_);
    }
    void Put(const char* built, const std::string& as) { fs::copy_file(kBuilt + built + ".dli", folder_ / as); }
    fs::path folder_;
};

TEST_F(PluginTest, FaultyPluginsAreRefusedAndTheRestLoad)
{
    Put("good3", "a.dli");
    Put("badversion", "b.dli");
    Put("missing", "c.dli");
    Put("failstart", "d.dli");
    Put("good4", "e.dli");
    Put("good3", "f.txt");
    EXPECT_EQ(IplLoadAll(folder_.c_str()), 0);
    EXPECT_EQ(IplGetPluginCount(), 2);
    EXPECT_EQ(IplLoad((folder_ / "b.dli").c_str()), 1);
    EXPECT_EQ(IplLoad("nowhere/x.dli"), 1);
    // Both report "pad-0"; the second plug-in's is left to the first.
    ASSERT_EQ(IplGetControllerCount(), 1);
    EXPECT_EQ(IplGetController(0)->plugin, 0);
    EXPECT_EQ(IplGetController(0)->data.axes[0], 100);
    // A version 3 plug-in has no rumble entry: the request is dropped.
    IplSetRumble(0, 0.5f, 0.5f);
    IplSetRumble(5, 0.5f, 0.5f);
}

TEST_F(PluginTest, ASixthPluginIsNotOpened)
{
    for (const char* name : {"1.dli", "2.dli", "3.dli", "4.dli", "5.dli", "6.dli"})
        Put("good4", name);
    IplLoadAll(folder_.c_str());
    EXPECT_EQ(IplGetPluginCount(), 5);
}

TEST_F(PluginTest, ControllersAppearDoubleAndVanish)
{
    Put("good4", "pad.dli");
    setenv("MORVALE_TEST_IPL_COUNT", "3", 1); // numbers 0 and 1 share "pad-0"
    IplLoadAll(folder_.c_str());
    ASSERT_EQ(IplGetControllerCount(), 2);
    EXPECT_STREQ(IplGetController(1)->info.identity, "pad-2");
    setenv("MORVALE_TEST_IPL_COUNT", "4", 1);
    int changed = 1;
    InpPollPlugins(1999, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(IplGetControllerCount(), 2);
    InpPollPlugins(1, &changed); // seen within 2000 ms
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(IplGetControllerCount(), 3);
    // Unplugged: kept at its index, still read under its id.
    setenv("MORVALE_TEST_IPL_COUNT", "1", 1);
    InpPollPlugins(2000, &changed);
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(IplGetControllerCount(), 3);
    EXPECT_EQ(IplGetController(0)->present, 1);
    EXPECT_EQ(IplGetController(2)->present, 0);
    EXPECT_EQ(IplGetController(2)->data.axes[0], 103);
    // Back again: the same entry, present.
    setenv("MORVALE_TEST_IPL_COUNT", "4", 1);
    InpPollPlugins(2000, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(IplGetController(2)->present, 1);
}

TEST_F(PluginTest, LyingCountsAndTextsAreKeptInBounds)
{
    Put("liar", "liar.dli");
    IplLoadAll(folder_.c_str());
    ASSERT_EQ(IplGetControllerCount(), 1); // a million copies of one identity
    const IplControllerInfo& info = IplGetController(0)->info;
    EXPECT_EQ(std::strlen(info.name), 99u);
    EXPECT_EQ(std::strlen(info.identity), 39u);
    EXPECT_EQ(info.axisCount, 6);
    EXPECT_EQ(info.sliderCount, 0);
    EXPECT_EQ(info.buttonCount, 32);
    EXPECT_EQ(info.hatCount, 2);
    EXPECT_EQ(info.dialCount, 8);
}
