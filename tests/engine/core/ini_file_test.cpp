// INI files: what reads find, the exact normal form a write leaves, and
// writes that fail or would inject lines leaving the old file as it was.
#include "engine/core/ini_file.h"

#include "engine/core/cfg_file.h"
#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"
#include "tests/support/temp_folder.h"

#include <clocale>
#include <cstdio>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace {

class IniFileTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
    // The value of section/key in path, or "<none>".
    static std::string Get(const char* path, const char* section, const char* key)
    {
        char text[INI_LINE_SIZE] = "<none>";
        IniReadString(path, section, key, text, sizeof(text));
        return text;
    }
};

TEST_F(IniFileTest, Reads)
{
    Write("a.ini", "early=1\n"
                   "; comment line\n"
                   "  [Video] ; the display\n"
                   "width = 1024 ; pixels\r\n"
                   "\theight=768\n"
                   "Empty =\n"
                   "eq = a=b\n"
                   "junk line\n"
                   "[videox]\n"
                   "depth=1\n"
                   "[video]\n"
                   "depth=32\n"
                   "[audio]extra\n"
                   "vol = 0.5\n"
                   "comma = 0,5\n"
                   "n = 12abc\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"video", "WIDTH", "1024"},   {"VIDEO", "height", "768"},   {"video", "empty", ""},
        {"video", "eq", "a=b"},       {"video", "depth", "<none>"}, // only in a later section of the name
        {"video", "early", "<none>"},                               // before every header: never found
        {"videox", "depth", "1"},     {"audio", "vol", "0.5"},      // text behind "]" does not matter
        {"aud", "vol", "<none>"},     {"missing", "x", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get("a.ini", c.section, c.key), c.value) << c.section << "/" << c.key;

    char small[4] = "xyz";
    Write("b.ini", "[s]\nk=0123456789\n");
    EXPECT_EQ(IniReadString("b.ini", "s", "k", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "012");

    // Numbers: the out value is untouched when missing; "C" locale always.
    int n = 77;
    EXPECT_EQ(IniReadInt("a.ini", "audio", "n", &n), 0);
    EXPECT_EQ(n, 12);
    n = 77;
    EXPECT_EQ(IniReadInt("a.ini", "audio", "nothing", &n), 1);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(IniReadInt("missing.ini", "audio", "n", &n), 1);
    EXPECT_EQ(n, 77);
    float f = 9;
    EXPECT_EQ(IniReadFloat("a.ini", "audio", "vol", &f), 0);
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_EQ(IniReadFloat("a.ini", "audio", "comma", &f), 0);
    EXPECT_FLOAT_EQ(f, 0.0f);
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    for (const char* name : locales) {
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(IniReadFloat("a.ini", "audio", "vol", &f), 0);
        EXPECT_FLOAT_EQ(f, 0.5f) << name;
        EXPECT_EQ(IniWriteFloat("c.ini", "s", "f", 0.5f), 0);
        EXPECT_EQ(Get("c.ini", "s", "f"), "0.500000") << name;
        std::setlocale(LC_NUMERIC, "C");
        break;
    }
}

TEST_F(IniFileTest, ByteOrderMarkBeforeTheFirstSectionIsSkipped)
{
    // A profile saved by an editor that puts a byte-order mark first.
    Write("bom.ini", "\xEF\xBB\xBF[info]\nname=Rider\n[gfx]\nx=1024\n");
    EXPECT_EQ(Get("bom.ini", "info", "name"), "Rider");
    EXPECT_EQ(IniWriteInt("bom.ini", "gfx", "y", 768), 0);
    EXPECT_EQ(Read("bom.ini"), "\n[info]\nname=Rider\n\n[gfx]\nx=1024\ny=768\n");
    // Only at the start of the file.
    Write("mid.ini", "[a]\n\xEF\xBB\xBF[b]\nk=1\n");
    EXPECT_EQ(Get("mid.ini", "b", "k"), "<none>");
}

TEST_F(IniFileTest, RewriteLeavesTheNormalForm)
{
    Write("n.ini", "early = 1 ; kept\n"
                   "; gone\n"
                   "\n"
                   "  [Video] ; comment dropped\n"
                   "width = 1024 ; pixels\r\n"
                   "\theight=768\n"
                   "no equals sign\n"
                   "= empty key\n"
                   "long_key_to_fill_the_column_and_more = 0123456789012345678901234 ; c\n"
                   "[audio]\n"
                   "vol=5\n"
                   "[video]\n"
                   "depth=32\n");
    EXPECT_EQ(IniWriteString("n.ini", "video", "depth", "16"), 0);
    const std::string pad50(50, ' ');
    EXPECT_EQ(Read("n.ini"), "early=1" + std::string(53, ' ') +
                                 "; kept\n"
                                 "\n"
                                 "[Video]\n"
                                 "width=1024" +
                                 pad50 +
                                 "; pixels\n"
                                 "height=768\n"
                                 "long_key_to_fill_the_column_and_more=0123456789012345678901234; c\n"
                                 "depth=16\n"
                                 "\n"
                                 "[audio]\n"
                                 "vol=5\n"
                                 "\n"
                                 "[video]\n"
                                 "depth=32\n");
    // A key already present changes in place; a second line of it keeps its value.
    Write("d.ini", "[s]\nk=1\nK=2\n");
    EXPECT_EQ(IniWriteInt("d.ini", "S", "k", 3), 0);
    EXPECT_EQ(Read("d.ini"), "\n[s]\nk=3\nK=2\n");
    // A new key ends the last section; a new section ends the file.
    EXPECT_EQ(IniWriteFloat("d.ini", "s", "f", 0.5f), 0);
    EXPECT_EQ(IniWriteString("d.ini", "t", "x", "y z"), 0);
    EXPECT_EQ(Read("d.ini"), "\n[s]\nk=3\nK=2\nf=0.500000\n\n[t]\nx=y z\n");
    // A missing file is created; so is an empty one.
    EXPECT_EQ(IniWriteString("new.ini", "s", "k", "v"), 0);
    EXPECT_EQ(Read("new.ini"), "\n[s]\nk=v\n");
    Write("empty.ini", "");
    EXPECT_EQ(IniWriteString("empty.ini", "s", "k", "v"), 0);
    EXPECT_EQ(Read("empty.ini"), "\n[s]\nk=v\n");
}

TEST_F(IniFileTest, LongLinesSurviveAndDoNotSplit)
{
    const std::string longValue(2000, 'v');
    Write("l.ini", "[s]\nlong = " + longValue + "\n" + std::string(400, 'p') + "hidden=1\nafter=2\n");
    // Reads see the first 299 characters of a line and skip its rest.
    EXPECT_EQ(Get("l.ini", "s", "long"), std::string(299 - 7, 'v'));
    EXPECT_EQ(Get("l.ini", "s", "hidden"), "<none>");
    EXPECT_EQ(Get("l.ini", "s", "after"), "2");
    EXPECT_EQ(IniWriteString("l.ini", "s", "after", "3"), 0);
    EXPECT_EQ(Read("l.ini"), "\n[s]\nlong=" + longValue + "\n" + std::string(400, 'p') + "hidden=1\nafter=3\n");
}

TEST_F(IniFileTest, TextsThatWouldInjectLinesAreRefused)
{
    const std::string before = "\n[s]\nk=v\n";
    Write("i.ini", before);
    EXPECT_EQ(IniWriteString("i.ini", "s", "k", "x\n[video]\nwidth=1"), 1);
    EXPECT_EQ(IniWriteString("i.ini", "s", "k", "x\rk2=1"), 1);
    EXPECT_EQ(IniWriteString("i.ini", "s", "a\nb", "v"), 1);
    EXPECT_EQ(IniWriteString("i.ini", "s\n[t", "k", "v"), 1);
    EXPECT_EQ(IniWriteString("i.ini", "s", " [t]", "v"), 1);
    EXPECT_EQ(IniWriteString("i.ini", "s", "a=b", "v"), 1);
    EXPECT_EQ(IniWriteString("i.ini", std::string(110, 's').c_str(), "k", "v"), 1);
    EXPECT_EQ(Read("i.ini"), before);
    // The longest section name still works both ways.
    const std::string longest(INI_SECTION_MAX, 's');
    EXPECT_EQ(IniWriteString("i.ini", longest.c_str(), "k", "w"), 0);
    EXPECT_EQ(Get("i.ini", longest.c_str(), "k"), "w");
}

TEST_F(IniFileTest, FailedWritesKeepTheOldFile)
{
    const std::string before = "\n[s]\nk=v\n";
    Write("f.ini", before);
    for (int op : {PLAT_FILE_WRITE, PLAT_FILE_OPEN_WRITE, PLAT_FILE_RENAME, PLAT_FILE_OPEN_READ}) {
        static int sFailOp;
        sFailOp = op;
        PlatFileSetFailHook([](int o, const char*) { return o == sFailOp ? 1 : 0; });
        EXPECT_EQ(IniWriteString("f.ini", "s", "k", "new"), 1) << op;
        EXPECT_EQ(Read("f.ini"), before) << op;
        EXPECT_EQ(Read("f.ini.tmp"), "<missing>") << op;
    }
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(IniWriteString("nowhere/f.ini", "s", "k", "v"), 1);
    // A folder where the file should be is no file to rewrite.
    ASSERT_EQ(mkdir("dir.ini", 0777), 0);
    EXPECT_EQ(IniWriteString("dir.ini", "s", "k", "v"), 1);
}

TEST_F(IniFileTest, PathsResolveAndReadsSeeWrites)
{
    ASSERT_EQ(mkdir("profiles", 0777), 0);
    ASSERT_EQ(mkdir("profiles/Bob", 0777), 0);
    Write("profiles/Bob/profile.ini", "[info]\nname=Bob\n");
    ASSERT_EQ(VfsCacheInit(3), 0);
    EXPECT_EQ(Get("Profiles\\bob\\Profile.ini", "info", "name"), "Bob");
    EXPECT_EQ(IniWriteString("Profiles\\bob\\Profile.ini", "info", "name", "Robert"), 0);
    // The cached copy is dropped at once, however coarse the file times are.
    EXPECT_EQ(Get("Profiles\\bob\\Profile.ini", "info", "name"), "Robert");
    EXPECT_EQ(Read("profiles/Bob/profile.ini"), "\n[info]\nname=Robert\n");
    EXPECT_EQ(Read("profiles/Bob/Profile.ini.tmp"), "<missing>");
    EXPECT_EQ(VfsCacheFree(), 0);
}

// A settings file larger than any real one is not read into memory: its
// keys read as missing, a write leaves it whole, the configuration reader
// refuses it too, and one line names it however many keys are asked for.
// Other files of that size still open.
TEST_F(IniFileTest, OversizeSettingsFilesAreRefusedByName)
{
    std::string big = "[a]\nk=v\n";
    big.resize(static_cast<size_t>(VFS_SETTINGS_MAX_BYTES) + 1, ';');
    Write("big.ini", big);
    Write("fits.ini", big.substr(0, static_cast<size_t>(VFS_SETTINGS_MAX_BYTES)));
    testing::internal::CaptureStderr();
    char value[8] = "";
    EXPECT_EQ(IniReadString("big.ini", "a", "k", value, sizeof value), 1);
    EXPECT_EQ(IniReadString("big.ini", "a", "other", value, sizeof value), 1);
    EXPECT_EQ(IniWriteString("big.ini", "a", "k", "w"), 1);
    int cfg = 0;
    EXPECT_EQ(CfgOpen(&cfg, "big.ini"), 1);
    EXPECT_EQ(IniReadString("fits.ini", "a", "k", value, sizeof value), 0);
    int h = 0;
    EXPECT_EQ(VfsOpen(&h, "big.ini"), 0);
    VfsClose(h);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "big.ini is larger than 4 MB, more than any settings file: not read\n");
    EXPECT_EQ(Read("big.ini"), big);
}

// A batch of sets leaves byte for byte what the same single writes in order
// leave, from every kind of starting file, refused texts included.
TEST_F(IniFileTest, EditEqualsTheSameSingleWritesInOrder)
{
    struct Set {
        const char* section;
        const char* key;
        const char* value;
    };
    const Set profileSave[] = {{"info", "name", "Rider"}, {"gfx", "x", "1024"},  {"GFX", "Y", "768"},
                               {"sound", "vol", "0.5"},   {"gfx", "bad\n", "1"}, {"info", "race_number", "7"},
                               {"new", "k", "v"},         {"gfx", "x", "1280"},  {"new", "k2", ""}};
    const Set oneKey[] = {{"s", "k", "v"}};
    const Set refusedOnly[] = {{"s", "a=b", "v"}};
    struct Case {
        const char* name;
        const char* before; // null: no file
        const Set* sets;
        size_t count;
    };
    const Case cases[] = {
        {"missing file", nullptr, profileSave, std::size(profileSave)},
        {"empty file", "", profileSave, std::size(profileSave)},
        {"comments, blanks, dup sections",
         "early = 1 ; kept\n; gone\n\n  [GFX] ; c\nx = 800 ; px\r\njunk\n[info]\nname=Old\n[gfx]\ny=1\n", profileSave,
         std::size(profileSave)},
        {"byte-order mark", "\xEF\xBB\xBF[info]\nname=Old\n", profileSave, std::size(profileSave)},
        {"one key", "[s]\nk=old\n", oneKey, std::size(oneKey)},
        {"refused only", "[s] ;x\nk = 1\n", refusedOnly, std::size(refusedOnly)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"single.ini", "batch.ini"}) {
            std::remove(f);
            if (c.before)
                Write(f, c.before);
        }
        IniEdit edit;
        ASSERT_EQ(IniEditBegin(&edit, "batch.ini"), 0);
        for (size_t i = 0; i < c.count; i++) {
            const Set& w = c.sets[i];
            EXPECT_EQ(IniEditSetString(&edit, w.section, w.key, w.value),
                      IniWriteString("single.ini", w.section, w.key, w.value))
                << w.key;
        }
        EXPECT_EQ(IniEditSetInt(&edit, "n", "i", -3), IniWriteInt("single.ini", "n", "i", -3));
        EXPECT_EQ(IniEditSetFloat(&edit, "n", "f", 0.25f), IniWriteFloat("single.ini", "n", "f", 0.25f));
        // Nothing reaches the disk before the commit.
        EXPECT_EQ(Read("batch.ini"), c.before ? c.before : "<missing>");
        EXPECT_EQ(IniEditCommit(&edit), 0);
        EXPECT_EQ(Read("batch.ini"), Read("single.ini"));
        EXPECT_EQ(Read("batch.ini.tmp"), "<missing>");
    }
    // A closed edit takes nothing.
    IniEdit closed;
    ASSERT_EQ(IniEditBegin(&closed, "batch.ini"), 0);
    IniEditAbort(&closed);
    EXPECT_EQ(IniEditSetString(&closed, "s", "k", "v"), 1);
    EXPECT_EQ(IniEditCommit(&closed), 1);
}

TEST_F(IniFileTest, EditThatIsNotCommittedWholeLeavesTheOldFile)
{
    const std::string before = "\n[s]\nk=v\n";
    Write("e.ini", before);
    // Abort, and a commit with nothing set, touch nothing; a missing file stays missing.
    IniEdit edit;
    ASSERT_EQ(IniEditBegin(&edit, "e.ini"), 0);
    EXPECT_EQ(IniEditSetString(&edit, "s", "k", "new"), 0);
    IniEditAbort(&edit);
    EXPECT_EQ(Read("e.ini"), before);
    ASSERT_EQ(IniEditBegin(&edit, "none.ini"), 0);
    EXPECT_EQ(IniEditCommit(&edit), 0);
    EXPECT_EQ(Read("none.ini"), "<missing>");
    // A disk that fails at any step of the replace keeps the old whole file.
    for (int op : {PLAT_FILE_WRITE, PLAT_FILE_OPEN_WRITE, PLAT_FILE_RENAME}) {
        static int sFailOp;
        sFailOp = op;
        ASSERT_EQ(IniEditBegin(&edit, "e.ini"), 0);
        for (int i = 0; i < 40; i++)
            EXPECT_EQ(IniEditSetInt(&edit, "s", ("k" + std::to_string(i)).c_str(), i), 0);
        PlatFileSetFailHook([](int o, const char*) { return o == sFailOp ? 1 : 0; });
        EXPECT_EQ(IniEditCommit(&edit), 1) << op;
        PlatFileSetFailHook(nullptr);
        EXPECT_EQ(Read("e.ini"), before) << op;
        EXPECT_EQ(Read("e.ini.tmp"), "<missing>") << op;
    }
    // A file that cannot be read is not begun.
    PlatFileSetFailHook([](int o, const char*) { return o == PLAT_FILE_OPEN_READ ? 1 : 0; });
    EXPECT_EQ(IniEditBegin(&edit, "e.ini"), 1);
    EXPECT_EQ(IniEditSetString(&edit, "s", "k", "new"), 1);
}

// Single writes from anywhere land in the held file's edit, reads see them,
// and the disk sees them all at once at the commit.
TEST_F(IniFileTest, HeldFileGathersSingleWrites)
{
    ASSERT_EQ(mkdir("profiles", 0777), 0);
    Write("profiles/p.ini", "[info]\nname=Bob\n");
    Write("other.ini", "[s]\nk=1\n");
    ASSERT_EQ(VfsCacheInit(3), 0);
    EXPECT_EQ(Get("profiles/p.ini", "info", "name"), "Bob"); // now in the cache
    ASSERT_EQ(IniHoldBegin("Profiles\\P.ini"), 0);
    EXPECT_EQ(IniHoldBegin("other.ini"), 1);      // one file at a time
    ASSERT_EQ(IniHoldBegin("profiles/p.ini"), 0); // a save inside a save
    EXPECT_EQ(IniWriteInt("profiles/p.ini", "misc", "showfps", 2), 0);
    EXPECT_EQ(IniHoldCommit(), 0);
    EXPECT_EQ(IniWriteString("profiles/p.ini", "info", "name", "Robert"), 0);
    EXPECT_EQ(IniWriteInt("PROFILES/p.ini", "misc", "showfps", 1), 0);
    EXPECT_EQ(IniWriteFloat("profiles\\p.ini", "ui", "cam", 0.5f), 0);
    EXPECT_EQ(IniWriteString("profiles/p.ini", "bad", "a=b", "v"), 1);
    EXPECT_EQ(IniWriteInt("other.ini", "s", "k", 2), 0); // not held: written at once
    EXPECT_EQ(Read("other.ini"), "\n[s]\nk=2\n");
    EXPECT_EQ(Read("profiles/p.ini"), "[info]\nname=Bob\n");
    EXPECT_EQ(Get("profiles/p.ini", "info", "name"), "Robert");
    EXPECT_EQ(Get("profiles/p.ini", "misc", "showfps"), "1");
    EXPECT_EQ(Get("profiles/p.ini", "misc", "absent"), "<none>");
    EXPECT_EQ(IniHoldCommit(), 0);
    EXPECT_EQ(Read("profiles/p.ini"), "\n[info]\nname=Robert\n\n[misc]\nshowfps=1\n\n[ui]\ncam=0.500000\n");
    EXPECT_EQ(Get("profiles/p.ini", "misc", "showfps"), "1");
    EXPECT_EQ(IniHoldCommit(), 0); // nothing held
    EXPECT_EQ(IniWriteInt("profiles/p.ini", "misc", "showfps", 0), 0);
    EXPECT_EQ(Get("profiles/p.ini", "misc", "showfps"), "0");
    EXPECT_EQ(VfsCacheFree(), 0);
}

// Only keys a read would find in the reference count; the first absent from
// the file is named.
TEST_F(IniFileTest, FindsTheFirstKeyAFileLacks)
{
    Write("ref.ini", "early=1\n[A] ; c\nk=1\nj=2\n[b]\nx=1\n[a]\nlater=1\n");
    struct Case {
        const char* file;
        const char* missing; // "section/key", or "" when none
    };
    const Case cases[] = {
        {"[a]\nK=0\nj=\n[B]\nx=3\n", ""},
        {"[a]\nk=1\n[b]\nx=1\n", "A/j"},
        {"[a]\nj=2\nk=1\n[c]\nx=1\n", "b/x"},
        {"[b]\nx=1\n[a]\nk=1\nj=2\n", ""},
        {"[a]\nk=1\n[a]\nj=2\n[b]\nx=1\n", "A/j"}, // a second [a] is never read
        {"", "A/k"},
        // A last line without its end may have been cut: its key counts as
        // lacking when reads find it there with another value.
        {"[a]\nk=1\nj=2\n[b]\nx=", "b/x"},
        {"[b]\nx=1\n[a]\nk=1\nj=", "A/j"},
        {"[a]\nk=1\nj=2\n[b]\nx=1", ""},
        {"[a]\nk=1\nj=2\n[b]\nx=1\ny=", ""},
        {"[a]\nk=1\nj=2\n[b]\nx=1\n[a]\nk=0", ""},
    };
    for (const Case& c : cases) {
        Write("f.ini", c.file);
        char section[INI_SECTION_MAX + 1] = "";
        char key[INI_LINE_SIZE] = "";
        const int found = IniFindMissingKey("f.ini", "ref.ini", section, sizeof section, key, sizeof key);
        EXPECT_EQ(found ? std::string() : std::string(section) + "/" + key, c.missing) << c.file;
    }
    char section[8], key[8];
    EXPECT_EQ(IniFindMissingKey("nofile.ini", "ref.ini", section, sizeof section, key, sizeof key), 0);
    EXPECT_EQ(IniFindMissingKey("ref.ini", "nofile.ini", section, sizeof section, key, sizeof key), 1);
}

// A last line without its end was cut only when its value is empty or a
// beginning of the reference's: any other value there is an edit by hand,
// kept, and its line ended.
TEST_F(IniFileTest, ALastLineIsCutOnlyWhereItBeginsTheReferencesValue)
{
    Write("ref.ini", "[a]\nname=Annabel Lee\nk=1\n");
    struct Case {
        const char* last; // after "[a]\nk=1\n"
        bool cut;
    };
    const Case cases[] = {
        {"name=", true},         {"name=Anna", true},           {"name=Annabel ", true}, {"name=Annabel Lee", false},
        {"name=Ann Lee", false}, {"name=Annabel Leeds", false}, {"name=annabel", false}, {"name=Bo", false},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("[a]\nk=1\n") + c.last;
        Write("f.ini", file);
        char section[8] = "", key[8] = "";
        EXPECT_EQ(IniFindMissingKey("f.ini", "ref.ini", section, sizeof section, key, sizeof key), c.cut ? 0 : 1)
            << c.last;
        EXPECT_EQ(IniEndLastLine("f.ini"), 0);
        EXPECT_EQ(Read("f.ini"), file + "\n") << c.last;
        EXPECT_EQ(IniFindMissingKey("f.ini", "ref.ini", section, sizeof section, key, sizeof key), 1) << c.last;
    }
    // A file that ends its lines, an empty one or none: nothing to end.
    for (const char* text : {"[a]\nk=1\n", ""}) {
        Write("g.ini", text);
        EXPECT_EQ(IniEndLastLine("g.ini"), 0);
        EXPECT_EQ(Read("g.ini"), text);
    }
    EXPECT_EQ(IniEndLastLine("nofile.ini"), 0);
    struct stat st;
    EXPECT_NE(stat("nofile.ini", &st), 0);
    Write("h.ini", "[a]\nk=2");
    PlatFileSetFailHook([](int o, const char*) { return o == PLAT_FILE_OPEN_WRITE ? 1 : 0; });
    EXPECT_EQ(IniEndLastLine("h.ini"), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(Read("h.ini"), "[a]\nk=2");
}

// What a file lacks is added with the value reads of the reference give, in
// one replacement; a refused write leaves the file as it was.
TEST_F(IniFileTest, AddsTheKeysAFileLacks)
{
    Write("ref.ini", "early=1\n[A]\nk=1\nj=2 ; c\nj=3\n[b]\nx=1\n[a]\nlater=1\n");
    Write("f.ini", "[a]\nk=9\n[c]\ny=1\n");
    EXPECT_EQ(IniAddMissingKeys("f.ini", "ref.ini"), 0);
    EXPECT_EQ(Read("f.ini"), "\n[a]\nk=9\nj=2\n\n[c]\ny=1\n\n[b]\nx=1\n");
    char section[8], key[8];
    EXPECT_EQ(IniFindMissingKey("f.ini", "ref.ini", section, sizeof section, key, sizeof key), 1);
    // A value cut at the end of the file is replaced.
    Write("c.ini", "[a]\nk=9\nj=2\n[b]\nx=");
    EXPECT_EQ(IniAddMissingKeys("c.ini", "ref.ini"), 0);
    EXPECT_EQ(Read("c.ini"), "\n[a]\nk=9\nj=2\n\n[b]\nx=1\n");
    // Nothing lacking: the file is not touched.
    Write("g.ini", "[a]\nj=0\nk=0\n[b]\nx=0\n");
    EXPECT_EQ(IniAddMissingKeys("g.ini", "ref.ini"), 0);
    EXPECT_EQ(Read("g.ini"), "[a]\nj=0\nk=0\n[b]\nx=0\n");
    // A missing file gets every key; a missing reference adds nothing.
    EXPECT_EQ(IniAddMissingKeys("new.ini", "ref.ini"), 0);
    EXPECT_EQ(Read("new.ini"), "\n[A]\nk=1\nj=2\n\n[b]\nx=1\n");
    EXPECT_EQ(IniAddMissingKeys("g.ini", "nofile.ini"), 1);
    Write("h.ini", "[a]\nk=9\n");
    PlatFileSetFailHook([](int o, const char*) { return o == PLAT_FILE_RENAME ? 1 : 0; });
    EXPECT_EQ(IniAddMissingKeys("h.ini", "ref.ini"), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(Read("h.ini"), "[a]\nk=9\n");
}

TEST(IniTrim, BlanksTabsAndLineEnds)
{
    char a[] = " \tx ";
    EXPECT_EQ(IniTrimLeft(a), a + 2);
    char b[] = " \t";
    EXPECT_EQ(IniTrimLeft(b), nullptr);
    char c[] = "x \t\r\n";
    EXPECT_EQ(IniTrimRight(c), c + 1);
    char d[] = " \r\n";
    EXPECT_EQ(IniTrimRight(d), nullptr);
    char e[] = "";
    EXPECT_EQ(IniTrimRight(e), nullptr);
}

} // namespace
