/*
 * Checks that the paint lists of bikes, helmets and rider models come from the paint files on a
 * first run and from ini caches afterwards. The fixture fills the owner lists by hand, and its
 * Run() goes through version check, three builds and version write in the program's order. The
 * caches stay on disk between two calls of Run() in one test, so the second call acts as the next
 * program start. The number of files that reach the engine's paint check tells whether a verdict
 * came from a file or from a cache.
 */
#include "game/shell/cat_paints.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "engine/scene/model_paint.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "interface/engine_call.h"
#include "tests/engine/scene/paint_fixture.h"
#include "tests/game/shell/catalogue_fixture.h"

namespace {

using paintfix::Paint;

// The paint files the engine was asked to read.
std::vector<std::string> gPaintsRead;

// Notes the path before passing the call on to the real check, so a file that turns out damaged
// counts as read too.
int ReadPaint(const FakeCall* call)
{
    const char* path = static_cast<const char*>(call->slots[1].p);
    gPaintsRead.push_back(path);
    return MdlGetPaintModel(static_cast<char*>(const_cast<void*>(call->slots[0].p)), path);
}

// Owners: bikes b1 and b2, helmet h1, rider model r1; the cache folder
// "cache/" beside them, made at start-up; the engine's paint check behind the
// fake engine.
class PaintCatalogue : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        FakeEngineSetHandler(EC_MDL_GET_PAINT_MODEL, ReadPaint);
        MakeFolder("cache");
        StrCopy(gGameFolders.cacheDir, sizeof(gGameFolders.cacheDir), "cache/");
        // The order of appending fixes the owner indexes: b1 is 0 and b2 is 1, the numbers that
        // Names() puts before the colon.
        for (const char* folder : {"b1", "b2"}) {
            BikeInfo bike{};
            StrCopy(bike.folder, sizeof(bike.folder), folder);
            CatArrayAppend(&gBikes, bike);
        }
        HelmetInfo helmet{};
        StrCopy(helmet.folder, sizeof(helmet.folder), "h1");
        CatArrayAppend(&gHelmets, helmet);
        RiderModelInfo model{};
        StrCopy(model.folder, sizeof(model.folder), "r1");
        CatArrayAppend(&gRiderModels, model);
    }
    void TearDown() override
    {
        // Empties the list of corrupt paints, which a test ending on Run(false) leaves filled. It
        // has to come while cacheDir is still set.
        CatWritePaintCacheVersion();
        CatFreeBikePaints();
        CatFreeHelmetPaints();
        CatFreeRiderPaints();
        CatArrayFree(&gBikes);
        CatArrayFree(&gHelmets);
        CatArrayFree(&gRiderModels);
        gGameFolders.cacheDir[0] = '\0';
        CatalogueTest::TearDown();
    }
    // One run of the program's paint build and exit; the number of paint
    // files it read.
    int Run(bool exit = true)
    {
        gPaintsRead.clear();
        CatCheckPaintCache();
        CatBuildBikePaints();
        CatBuildHelmetPaints();
        CatBuildRiderPaints();
        // Copied before the version write, because that call empties gCorruptPaints.
        corrupt_.assign(gCorruptPaints.items, gCorruptPaints.items + gCorruptPaints.count);
        if (exit)
            CatWritePaintCacheVersion();
        return static_cast<int>(gPaintsRead.size());
    }
    static void SetTime(const std::string& path, time_t time)
    {
        utimbuf times{time, time};
        ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
    }
    // "owner:file=name" of each paint, in catalogue order.
    static std::vector<std::string> Names(const CatArray<PaintInfo>& paints)
    {
        std::vector<std::string> out;
        for (int i = 0; i < paints.count; i++) {
            const PaintInfo& p = paints.items[i];
            out.push_back(std::to_string(p.owner) + ":" + p.file + "=" + p.name);
        }
        return out;
    }
    static std::string Cached(const std::string& cache, const char* file, const char* key)
    {
        char text[100] = "<none>";
        EngIniReadString(cache.c_str(), file, key, text, sizeof(text));
        return text;
    }
    std::vector<CorruptPaint> corrupt_;
};

TEST_F(PaintCatalogue, FirstRunReadsEveryFileLaterRunsNone)
{
    const std::string good = Paint("Red", {40, 3});
    Put("bikes/b1/paints/p1.pnt", good);
    Put("bikes/b1/paints/p2.PNT", Paint("Blue"));
    // One missing byte at the end is enough for the damaged verdict; the next file keeps its
    // length and has only its first three bytes changed.
    Put("bikes/b1/paints/cut.pnt", good.substr(0, good.size() - 1));
    Put("bikes/b1/paints/bad.pnt", "PNG" + good.substr(3));
    Put("bikes/b1/paints/notes.txt", "not a paint");
    Put("bikes/b2/paints/p1.pnt", good);
    Put("rider/helmets/h1/paints/hp.pnt", Paint("Helmet"));
    Put("rider/riders/r1/paints/s.pnt", Paint("Suit"));
    // A fixed time, so that the date written to the cache can be compared as text below.
    SetTime("bikes/b1/paints/p1.pnt", 1500000000);

    // Five files of b1 and b2 with the paint extension in either case, one of the two helmet and
    // rider files each, and not notes.txt: 4 + 1 + 1 + 1 = 7.
    EXPECT_EQ(Run(false), 7);
    EXPECT_EQ(gPaintCacheRebuild, 1);
    EXPECT_EQ(Names(gBikePaints), (std::vector<std::string>{"0:p1=Red", "0:p2=Blue", "1:p1=Red"}));
    EXPECT_EQ(Names(gHelmetPaints), std::vector<std::string>{"0:hp=Helmet"});
    EXPECT_EQ(Names(gRiderPaints), std::vector<std::string>{"0:s=Suit"});
    EXPECT_STREQ(gBikePaints.items[0].root, "");
    ASSERT_EQ(corrupt_.size(), 2u);
    EXPECT_STREQ(corrupt_[0].file, "bad");
    EXPECT_STREQ(corrupt_[1].file, "cut");
    for (const CorruptPaint& c : corrupt_) {
        EXPECT_EQ(c.kind, PAINT_BIKE);
        EXPECT_STREQ(c.owner, "b1");
        EXPECT_EQ(c.reported, 0);
    }
    EXPECT_EQ(Cached("cache/paints/bikes/b1.ini", "p1", "name"), "Red");
    EXPECT_EQ(Cached("cache/paints/bikes/b1.ini", "p1", "date"), "1500000000");
    // The damaged verdict is stored in place of the name, which lets a later run report the file
    // without reading it.
    EXPECT_EQ(Cached("cache/paints/bikes/b1.ini", "cut", "name"), "!corrupted_file");
    EXPECT_EQ(Cached("cache/paints/rider/helmets/h1.ini", "hp", "name"), "Helmet");
    EXPECT_EQ(Cached("cache/paints/rider/riders/r1.ini", "s", "name"), "Suit");
    // The exit step that Run(false) left out. Without the version it writes, the next run would
    // rebuild the caches and read the files again.
    CatWritePaintCacheVersion();
    EXPECT_EQ(gCorruptPaints.count, 0);
    EXPECT_EQ(Cached("cache/paints/data.ini", "clear", "version"), "5379");

    // The next run takes every verdict from the caches; damage it already
    // knew of counts as reported.
    EXPECT_EQ(Run(false), 0);
    EXPECT_EQ(gPaintCacheRebuild, 0);
    EXPECT_EQ(Names(gBikePaints), (std::vector<std::string>{"0:p1=Red", "0:p2=Blue", "1:p1=Red"}));
    EXPECT_EQ(Names(gRiderPaints), std::vector<std::string>{"0:s=Suit"});
    ASSERT_EQ(corrupt_.size(), 2u);
    EXPECT_EQ(corrupt_[0].reported, 1);
    EXPECT_EQ(corrupt_[1].reported, 1);
}

// A paint the engine could not read once archives are read no more (the
// start's inflate limit) is only large: it is neither listed nor marked
// damaged, the log says why, and the next start reads and lists it.
TEST_F(PaintCatalogue, APaintNotReadPastTheInflateLimitIsNotDamaged)
{
    Put("bikes/b1/paints/p1.pnt", Paint("Red"));
    Put("bikes/b1/paints/big.pnt", Paint("Big"));
    // Result 2 stands for a file that was not read, as opposed to one found damaged. Such a path
    // does not reach ReadPaint, so it is missing from gPaintsRead.
    FakeEngineSetHandler(EC_MDL_GET_PAINT_MODEL, [](const FakeCall* call) {
        const std::string path = static_cast<const char*>(call->slots[1].p);
        if (path.find("big") != std::string::npos)
            return 2;
        return ReadPaint(call);
    });
    // Static, so that the handler can use it without a capture.
    static std::string logged;
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* call) {
        logged += static_cast<const char*>(call->slots[0].p);
        return 0;
    });
    Run();
    EXPECT_EQ(Names(gBikePaints), std::vector<std::string>{"0:p1=Red"});
    EXPECT_TRUE(corrupt_.empty());
    EXPECT_EQ(Cached("cache/paints/bikes/b1.ini", "big", "name"), "<none>");
    EXPECT_NE(logged.find("big.pnt not read"), std::string::npos) << logged;

    FakeEngineSetHandler(EC_MDL_GET_PAINT_MODEL, ReadPaint);
    // Only big.pnt is read: p1 has its verdict in the cache, while nothing was stored for big.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Names(gBikePaints), (std::vector<std::string>{"0:big=Big", "0:p1=Red"}));
}

TEST_F(PaintCatalogue, CacheVersionDecidesARebuild)
{
    Put("bikes/b1/paints/p1.pnt", Paint("Red"));
    Put("bikes/b2/paints/p1.pnt", Paint("Red"));
    // Fills the caches first, so that the reads counted below depend on the version alone.
    Run();
    struct Case {
        const char* dataIni;
        int reads;
    };
    // A missing file, a missing key and 5375 cause a rebuild, which reads both paints; 5376 is the
    // lowest version here whose caches are kept.
    const Case cases[] = {
        {nullptr, 2},
        {"[clear]\nversion=5375\n", 2},
        {"[clear]\nversion=5376\n", 0},
        {"[clear]\nversion=5379\n", 0},
        {"[clear]\nother=5379\n", 2},
    };
    for (const Case& c : cases) {
        // Each run ends by writing 5379, which would otherwise carry over into the case without a
        // data.ini.
        std::remove("cache/paints/data.ini");
        if (c.dataIni)
            Put("cache/paints/data.ini", c.dataIni);
        EXPECT_EQ(Run(), c.reads) << (c.dataIni ? c.dataIni : "no data.ini");
        EXPECT_EQ(Names(gBikePaints), (std::vector<std::string>{"0:p1=Red", "1:p1=Red"}));
        EXPECT_EQ(Cached("cache/paints/data.ini", "clear", "version"), "5379");
    }
}

TEST_F(PaintCatalogue, OnlyFilesWithANewTimeAreReadAgain)
{
    const std::string good = Paint("Red");
    Put("bikes/b1/paints/p1.pnt", good);
    Put("bikes/b1/paints/p2.pnt", Paint("Blue"));
    Put("bikes/b1/paints/cut.pnt", good.substr(0, 20));
    Run();

    // This time lies before the one the file was created with, so any difference from the cached
    // date counts as new, not just a later time.
    SetTime("bikes/b1/paints/p2.pnt", 1400000000);
    EXPECT_EQ(Run(), 1);
    // The file cut.pnt is not read again either, as its damaged verdict is cached under an
    // unchanged time.
    EXPECT_EQ(gPaintsRead, std::vector<std::string>{"bikes/b1/paints/p2.pnt"});

    // A file cached as corrupted is read again once its time changes.
    Put("bikes/b1/paints/cut.pnt", Paint("Mended"));
    // Set by hand because rewriting the file within the same second could leave its time as it
    // was.
    SetTime("bikes/b1/paints/cut.pnt", 1400000000);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Names(gBikePaints), (std::vector<std::string>{"0:cut=Mended", "0:p1=Red", "0:p2=Blue"}));
    EXPECT_TRUE(corrupt_.empty());
}

TEST_F(PaintCatalogue, NamesAreNumberedAmongOneOwnersPaints)
{
    for (const char* file : {"a", "b", "c"})
        Put(std::string("bikes/b1/paints/") + file + ".pnt", Paint("Team"));
    // Differs from the numbered name of b.pnt only in case, and names are compared without case,
    // so it gets a number of its own: "TEAM (2) (2)".
    Put("bikes/b1/paints/d.pnt", Paint("TEAM (2)"));
    Put("bikes/b2/paints/a.pnt", Paint("Team"));
    // A name of 99 characters has no room for a number. The second one is cut to 95 so that with
    // the four characters of " (2)" it is 99 long again.
    const std::string longName(99, 'L');
    Put("bikes/b2/paints/l1.pnt", Paint(longName));
    Put("bikes/b2/paints/l2.pnt", Paint(longName));
    UseMods();
    Put("mods/bikes/b1/paints/a.pnt", Paint("Team"));
    // Both files are called a and belong to b1, so they share one cache section with one date.
    // Equal times let that date match both in the second run.
    SetTime("bikes/b1/paints/a.pnt", 1500000000);
    SetTime("mods/bikes/b1/paints/a.pnt", 1500000000);
    Run();
    EXPECT_EQ(Names(gBikePaints), (std::vector<std::string>{
                                      "0:a=Team", "0:b=Team (2)", "0:c=Team (3)", "0:d=TEAM (2) (2)", "1:a=Team",
                                      "1:l1=" + longName, "1:l2=" + longName.substr(0, 95) + " (2)", "0:a=Team (4)"}));
    // The mods root's paint comes last although its owner is 0, and its numbering goes on from the
    // data root's: "Team (4)".
    EXPECT_EQ(std::string(gBikePaints.items[7].root), gGameFolders.modsDir);
    // Both roots' files of one owner share its cache file.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(gBikePaints.count, 8);
}

TEST_F(PaintCatalogue, CachedTextsReadBackAsWritten)
{
    // The ';', the '\r' and the '\n' each turn into a space, and blanks at both ends go. "Team;
    // Blue" therefore has two spaces in the middle, and so has "Blue\r\nSpecial".
    Put("bikes/b1/paints/p1.pnt", Paint("  Team; Blue\r\nSpecial\t "));
    Put("bikes/b1/paints/odd;name.pnt", Paint("Odd"));
    Put("bikes/b1/paints/p]2.pnt", Paint("Bracket"));
    const std::vector<std::string> names = {"0:odd;name=Odd", "0:p1=Team  Blue  Special", "0:p]2=Bracket"};
    // File names the cache cannot hold as sections are read in every run.
    EXPECT_EQ(Run(), 3);
    // The first run already lists the changed text, so the names do not depend on whether they
    // came from a file or a cache.
    EXPECT_EQ(Names(gBikePaints), names);
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(Names(gBikePaints), names);
    const std::string cache = Read("cache/paints/bikes/b1.ini");
    EXPECT_EQ(cache.find("odd"), std::string::npos);
    EXPECT_EQ(cache.find("p]2"), std::string::npos);
}

TEST_F(PaintCatalogue, UnwritableCacheLeavesThePaintsUsable)
{
    Put("bikes/b1/paints/p1.pnt", Paint("Red"));
    // A file where the cache folder should be.
    Put("cache/paints", "");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Names(gBikePaints), std::vector<std::string>{"0:p1=Red"});
    // Nothing could be stored, so the same file is read again.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Names(gBikePaints), std::vector<std::string>{"0:p1=Red"});
}

} // namespace
