// .pkz archives: members read through mixed case and either separator, the
// listing walk, and every damaged archive refused without reading or writing
// out of bounds.
#include "engine/core/pkz.h"

#include "engine/core/mem.h"
#include "tests/engine/core/zip_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every archive here is written into the test's temporary folder with Write and then asked for by
// its relative name. Member and List turn the stream and cursor calls into plain strings, so a
// test compares values and frees nothing itself.
class PkzTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // The flush comes before the base class tears down, so nothing kept about this test's
        // archives is carried into the next one, which may reuse a name such as a.pkz.
        VfsPkzFlush();
        TempFolderTest::TearDown();
    }
    // The member's bytes, or "<refused>".
    static std::string Member(const char* archive, const char* name)
    {
        // The stream starts with junk in each field: a refused read must clear data and size, and
        // a successful one must set pos back to 0. A call that left a field alone would show up
        // here.
        VfsStream s{reinterpret_cast<uint8_t*>(1), 7, 3};
        if (VfsPkzReadMember(&s, archive, name) != 0) {
            EXPECT_EQ(s.data, nullptr);
            EXPECT_EQ(s.size, 0);
            return "<refused>";
        }
        EXPECT_EQ(s.pos, 0);
        // The length comes from size, so members holding zero bytes are copied whole. The copy
        // must be made before the stream is freed.
        std::string out(reinterpret_cast<char*>(s.data), static_cast<size_t>(s.size));
        VfsStreamFree(&s);
        return out;
    }
    // Gathers the names in the order the walk delivers them, duplicates included. The times are
    // dropped.
    static std::vector<std::string> List(const char* archive, const char* prefix, const char* ext)
    {
        std::vector<std::string> names;
        char name[260];
        int time = 0;
        int cursor = 0;
        // The cursor carries the position between calls: it starts at 0 and must not be touched
        // until the call stops returning 0.
        while (VfsPkzList(archive, prefix, ext, &cursor, name, &time) == 0)
            names.push_back(name);
        return names;
    }
};

TEST_F(PkzTest, ReadsStoredAndDeflatedMembersIgnoringCase)
{
    // 70000 bytes in all. The run of one letter shrinks to almost nothing, so the deflated size
    // checked below comes nearly all from the first 40000 bytes.
    const std::string big = zipfix::Noise(40000) + std::string(30000, 'z');
    zipfix::Zip zip = zipfix::Make({
        {"T1/T1.INI", "[t]\nname=T1\n", 0},
        {"t1/layouts/l1.lyt", "layout one", 8},
        {"t1/big.bin", big, 8},
    });
    ASSERT_GT(zipfix::Deflate(big).size(), 10000u); // inflated chunk by chunk
    Write("t1.pkz", zip.bytes);

    EXPECT_EQ(Member("t1.pkz", "t1/t1.ini"), "[t]\nname=T1\n");
    // The archive's own name is matched without regard to case too: the file was written as
    // t1.pkz.
    EXPECT_EQ(Member("T1.PKZ", "t1\\Layouts\\L1.LYT"), "layout one");
    EXPECT_EQ(Member("t1.pkz", "t1/big.bin"), big);
    // A folder that exists only as part of a member's path is not a member.
    EXPECT_EQ(Member("t1.pkz", "t1/layouts"), "<refused>");
    // The path must match from the archive's root; a matching tail is not enough.
    EXPECT_EQ(Member("t1.pkz", "layouts/l1.lyt"), "<refused>");
    EXPECT_EQ(Member("t2.pkz", "t1/t1.ini"), "<refused>");
}

TEST_F(PkzTest, FirstDirectoryEntryWinsEvenWhenItCannotBeDelivered)
{
    zipfix::Zip zip =
        zipfix::Make({{"a/x.txt", "first"}, {"A/X.TXT", "second"}, {"a/y.txt", "bad"}, {"a/Y.txt", "ok"}});
    // Offset 14 of a local header is the CRC, so the third entry is found but fails its check. The
    // search must not fall through to the sound a/Y.txt behind it.
    zipfix::Put32(zip.bytes, zip.local[2] + 14, 0xdeadbeef);
    Write("a.pkz", zip.bytes);
    EXPECT_EQ(Member("a.pkz", "a/X.txt"), "first");
    EXPECT_EQ(Member("a.pkz", "a/y.txt"), "<refused>");
}

TEST_F(PkzTest, RefusesDamagedArchivesCleanly)
{
    using zipfix::Put16;
    using zipfix::Put32;
    const std::string text = "the quick brown fox jumps over the lazy dog, again and again and again";
    // One way to spoil an archive. damage patches the built bytes; it is null where the member
    // itself, by its name, size or flags, is what must be refused.
    struct Case {
        const char* what;
        std::vector<zipfix::Member> members;
        std::function<void(zipfix::Zip&)> damage;
    };
    // Patched offsets are zip record fields. Local header: 8 method, 14 CRC, 18 compressed size,
    // 22 full size, 28 extra-field length. Central entry: 28 name length, 42 local header offset.
    // End record: 10 entry count, 12 directory size, 20 comment length.
    const std::vector<Case> cases = {
        {"comment after the end record",
         {{"a/m", text}},
         [](zipfix::Zip& z) {
             // The length field agrees with the three bytes appended, so the comment is well
             // formed and is refused merely for being there.
             Put16(z.bytes, z.end + 20, 3);
             z.bytes += "abc";
         }},
        {"file under 22 bytes", {{"a/m", text}}, [](zipfix::Zip& z) { z.bytes = z.bytes.substr(z.end, 21); }},
        {"bad CRC", {{"a/m", text}}, [](zipfix::Zip& z) { Put32(z.bytes, z.local[0] + 14, 0x12345678); }},
        {"unknown method", {{"a/m", text}}, [](zipfix::Zip& z) { Put16(z.bytes, z.local[0] + 8, 12); }},
        {"data descriptor", {{"a/m", text, 8, 0x4A21, 0x6C2F, true}}, nullptr},
        {"zero-size member", {{"a/m", "", 0}}, nullptr},
        {"over-long name", {{"a/" + std::string(270, 'n'), text}}, nullptr},
        // Sizes differ while the CRC fits the shorter one: reading the
        // compressed size into the smaller buffer would overrun it.
        {"stored size mismatch",
         {{"a/m", text, 0}},
         [&text](zipfix::Zip& z) {
             // The compressed size stays at 70, the length of text, while the full size now claims
             // 10.
             Put32(z.bytes, z.local[0] + 22, 10);
             Put32(z.bytes, z.local[0] + 14, zipfix::Crc(text.substr(0, 10)));
         }},
        {"directory larger than the file",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put32(z.bytes, z.end + 12, static_cast<uint32_t>(z.bytes.size())); }},
        {"entries overrunning the directory", {{"a/m", text}}, [](zipfix::Zip& z) { Put16(z.bytes, z.end + 10, 2); }},
        {"name overrunning the directory",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put16(z.bytes, z.central[0] + 28, 200); }},
        {"directory short of the end record",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put32(z.bytes, z.end + 12, static_cast<uint32_t>(z.end - z.central[0] - 1)); }},
        {"local offset beyond the file",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put32(z.bytes, z.central[0] + 42, 0xfffffff0u); }},
        {"compressed size beyond the file",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put32(z.bytes, z.local[0] + 18, 0x7ffffff0u); }},
        {"local name reaching into the directory",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put16(z.bytes, z.local[0] + 28, 0xffff); }},
        {"truncated deflate stream", {{"a/m", text}}, [](zipfix::Zip& z) { Put32(z.bytes, z.local[0] + 18, 8); }},
        {"deflate data longer than its size",
         {{"a/m", text}},
         [&text](zipfix::Zip& z) {
             // The stream still inflates to 70 bytes. The first 10 match the patched CRC, so only
             // noticing that the stream goes on past its claimed size can refuse it.
             Put32(z.bytes, z.local[0] + 22, 10);
             Put32(z.bytes, z.local[0] + 14, zipfix::Crc(text.substr(0, 10)));
         }},
        {"size no deflate stream can reach",
         {{"a/m", text}},
         [](zipfix::Zip& z) { Put32(z.bytes, z.local[0] + 22, 0x7fffffffu); }},
        {"size beyond the int range",
         {{"a/m", text, 0}},
         [](zipfix::Zip& z) {
             // As a signed int 0x80000010 is negative and would slip under a plain "larger than
             // the file" test. Both sizes get the same value, so a mismatch between them is not
             // what refuses the member.
             Put32(z.bytes, z.local[0] + 18, 0x80000010u);
             Put32(z.bytes, z.local[0] + 22, 0x80000010u);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Built anew for each case, since damage changes the bytes in place.
        zipfix::Zip zip = zipfix::Make(c.members);
        if (c.damage)
            c.damage(zip);
        // A fresh name per case, a0.pkz, a1.pkz and so on, keeps a directory remembered from one
        // case from answering for the next.
        const std::string path = "a" + std::to_string(n++) + ".pkz";
        Write(path, zip.bytes);
        EXPECT_EQ(Member(path.c_str(), c.members[0].name.c_str()), "<refused>") << c.what;
    }
    // The same member undamaged is read, so each case fails for its own fault.
    zipfix::Zip sound = zipfix::Make({{"a/m", text}});
    Write("sound.pkz", sound.bytes);
    EXPECT_EQ(Member("sound.pkz", "a/m"), text);
}

TEST_F(PkzTest, ArchiveRefusedAsAWholeListsNothing)
{
    zipfix::Zip zip = zipfix::Make({{"t1/t1.ini", "x"}, {"t1/l.ini", "y"}});
    // These bytes push the end record away from the end of the file. Both members are intact, yet
    // neither can be listed or read.
    zip.bytes += "trailing comment";
    Write("t1.pkz", zip.bytes);
    EXPECT_TRUE(List("t1.pkz", "t1/", "ini").empty());
    EXPECT_EQ(Member("t1.pkz", "t1/t1.ini"), "<refused>");
}

TEST_F(PkzTest, ListsNamesUnderThePrefixWithTheirTimes)
{
    // Directory positions matter below: t1.ini is entry 0, Readme.INI entry 3 and t2.ini entry 7.
    zipfix::Zip zip = zipfix::Make({
        {"t1/t1.ini", "a"},
        {"t1/layouts/", "", 0},
        {"t1/layouts/l1.ini", "b"},
        {"T1/Readme.INI", "c"},
        {"t1/layouts/l2.lyt", "d"},
        {"t1/noext", "e"},
        {"t1/Paint/p.tga", "f"},
        {"t2/t2.ini", "g"},
    });
    Write("t1.pkz", zip.bytes);
    // Only direct children match, so t1/layouts/l1.ini is left out. Names lose the prefix but keep
    // the archive's spelling.
    EXPECT_EQ(List("t1.pkz", "t1/", "ini"), (std::vector<std::string>{"t1.ini", "Readme.INI"}));
    EXPECT_EQ(List("t1.pkz", "T1\\", "INI"), List("t1.pkz", "t1/", "ini"));
    // The extension "/" asks for folders: each entry with a further separator behind the prefix
    // yields its next path part, and repeats are not merged. Entries 1, 2 and 4 give layouts,
    // entry 6 gives Paint.
    EXPECT_EQ(List("t1.pkz", "t1/", "/"), (std::vector<std::string>{"layouts", "layouts", "layouts", "Paint"}));
    // With an empty prefix all eight entries lie in some folder, so each one yields a name.
    EXPECT_EQ(List("t1.pkz", "", "/"), (std::vector<std::string>{"t1", "t1", "t1", "T1", "t1", "t1", "t1", "t2"}));
    EXPECT_EQ(List("t1.pkz", "t1/layouts/", "lyt"), (std::vector<std::string>{"l2.lyt"}));
    EXPECT_TRUE(List("t1.pkz", "t3/", "ini").empty());

    // The cursor moves behind each match, so a walk can resume.
    char name[260];
    int time = 0;
    int cursor = 0;
    ASSERT_EQ(VfsPkzList("t1.pkz", "t1/", "ini", &cursor, name, &time), 0);
    EXPECT_EQ(cursor, 1);
    ASSERT_EQ(VfsPkzList("t1.pkz", "t1/", "ini", &cursor, name, &time), 0);
    EXPECT_STREQ(name, "Readme.INI");
    // Entries 1 and 2 were skipped and entry 3 matched, so the walk resumes at 4.
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(VfsPkzList("t1.pkz", "t1/", "ini", &cursor, name, &time), 1);
    EXPECT_STREQ(name, "");
}

TEST_F(PkzTest, DosTimesAreLocalCalendarTimes)
{
    const char* oldTz = std::getenv("TZ");
    // Copied before setenv, which may invalidate the string getenv returned. Afterwards oldTz is
    // only compared with null.
    const std::string saved = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    int t = 0;
    // Year field 37, month 1, day 1; hour 13, minute 33, second field 15.
    EXPECT_EQ(VfsDosTimeToTime(&t, 37 << 9 | 1 << 5 | 1, 13 << 11 | 33 << 5 | 15), 0);
    // DOS years count from 1980 and seconds go in twos, so 37 means 2017 and 15 means 30 seconds.
    EXPECT_EQ(t, 1483277610); // 2017-01-01 13:33:30
    zipfix::Zip zip = zipfix::Make({{"a/x.ini", "x"}});
    Write("a.pkz", zip.bytes);
    char name[260];
    int cursor = 0;
    ASSERT_EQ(VfsPkzList("a.pkz", "a/", "ini", &cursor, name, &t), 0);
    // The fixture stamps members with this same date and time unless told otherwise, so the
    // listing must give the same value.
    EXPECT_EQ(t, 1483277610);
    // January falls in winter time, one hour ahead of UTC: 13:33:30 local is 12:33:30 UTC, hence
    // 3600 less.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    EXPECT_EQ(VfsDosTimeToTime(&t, 37 << 9 | 1 << 5 | 1, 13 << 11 | 33 << 5 | 15), 0);
    EXPECT_EQ(t, 1483277610 - 3600);
    // TZ belongs to the whole process, so later tests would inherit the zone. A variable that was
    // unset is unset again, not left empty.
    if (oldTz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(PkzTest, ReplacedArchiveIsReadAfresh)
{
    Write("a.pkz", zipfix::Make({{"a/x.txt", "old"}}).bytes);
    EXPECT_EQ(Member("a.pkz", "a/x.txt"), "old");
    // The added a/y.txt moves x.txt further back, so an offset kept from the first archive would
    // land on the wrong member.
    Write("a.pkz", zipfix::Make({{"a/y.txt", "pad"}, {"a/x.txt", "newer"}}).bytes);
    EXPECT_EQ(Member("a.pkz", "a/x.txt"), "newer");
    EXPECT_EQ(List("a.pkz", "a/", "txt"), (std::vector<std::string>{"y.txt", "x.txt"}));
}

TEST_F(PkzTest, MemberInflatingBeyondTheCapIsRefused)
{
    // A small archive whose member inflates to more than the cap: refused
    // before a byte of it is allocated, like any other bad archive.
    Write("bomb.pkz", zipfix::Make({zipfix::ZeroMember("a/big", PKZ_MAX_MEMBER_SIZE + 1u)}).bytes);
    EXPECT_EQ(Member("bomb.pkz", "a/big"), "<refused>");
}

// A settings text far larger than any can be (a catalogue .ini inflating
// to hundreds of megabytes stalls start-up) is refused before it is
// inflated; other kinds keep the general cap.
TEST_F(PkzTest, ASettingsTextLargerThanItsKindIsRefused)
{
    // One byte over the text cap is the smallest size that must be refused; small.ini, exactly at
    // the cap, must still be read.
    const unsigned over = PKZ_MAX_TEXT_MEMBER_SIZE + 1u;
    Write("big.pkz",
          zipfix::Make({zipfix::ZeroMember("bikes/b/b.ini", over), zipfix::ZeroMember("bikes/b/b.CFG", over),
                        zipfix::ZeroMember("bikes/b/notes.txt", over), zipfix::ZeroMember("bikes/b/b.dds", over),
                        zipfix::ZeroMember("bikes/b/small.ini", PKZ_MAX_TEXT_MEMBER_SIZE)})
              .bytes);
    // Each is named once, however often it is asked for.
    testing::internal::CaptureStderr();
    // Both rounds are refused, but only the first may print.
    for (int again = 0; again < 2; ++again)
        for (const char* name : {"bikes/b/b.ini", "bikes/b/b.cfg", "bikes/b/notes.txt"})
            EXPECT_EQ(Member("big.pkz", name), "<refused>") << name;
    // The whole output is compared, so order and count matter too. The message gives the name as
    // asked for: b.cfg, though the archive spells it b.CFG.
    std::string said;
    for (const char* name : {"bikes/b/b.ini", "bikes/b/b.cfg", "bikes/b/notes.txt"})
        said += "big.pkz: member " + std::string(name) + " is not read: it claims " + std::to_string(over) +
                " bytes, more than a member of its kind holds\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
    EXPECT_EQ(Member("big.pkz", "bikes/b/b.dds").size(), over);
    EXPECT_EQ(Member("big.pkz", "bikes/b/small.ini").size(), static_cast<size_t>(PKZ_MAX_TEXT_MEMBER_SIZE));
}

// Under a limit, inflated bytes are summed across archives; the member
// that would pass it is refused before it is inflated, and archives are then
// neither read nor listed until the limit is lifted. Stored members cost no
// inflating and are not counted.
TEST_F(PkzTest, AnInflateLimitStopsReadingArchivesAtTheMemberThatWouldPassIt)
{
    Write("one.pkz",
          zipfix::Make({zipfix::ZeroMember("one/a.bin", 600), {"one/s.txt", std::string(900, 's'), 0}}).bytes);
    Write("two.pkz", zipfix::Make({zipfix::ZeroMember("two/b.bin", 300), zipfix::ZeroMember("two/c.bin", 200)}).bytes);
    int pieces = 0;
    // The hook is a lambda without captures, so it can reach the local counter only through a
    // static pointer.
    static int* sPieces;
    sPieces = &pieces;
    VfsPkzSetInflateHook([] { ++*sPieces; });
    // 600 + 300 = 900 fits and another 200 would make 1100. Had the 900 stored bytes been counted,
    // b.bin would already be refused.
    VfsPkzSetInflateLimit(1000);
    EXPECT_EQ(Member("one.pkz", "one/a.bin").size(), 600u);
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(Member("one.pkz", "one/s.txt").size(), 900u);
    EXPECT_EQ(Member("two.pkz", "two/b.bin").size(), 300u);
    // Cleared so that the zero checked after the refusal shows that no inflating began.
    pieces = 0;
    EXPECT_EQ(Member("two.pkz", "two/c.bin"), "<refused>");
    EXPECT_EQ(pieces, 0);
    // This member was read a moment ago and needs no inflating; it is refused now because passing
    // the limit closes archives altogether.
    EXPECT_EQ(Member("one.pkz", "one/s.txt"), "<refused>");
    EXPECT_EQ(List("one.pkz", "one/", "bin"), std::vector<std::string>{});
    VfsPkzSetInflateLimit(-1);
    // The hook must go before pieces does, or a later inflate would write through a stale pointer.
    VfsPkzSetInflateHook(nullptr);
    EXPECT_EQ(Member("two.pkz", "two/c.bin").size(), 200u);
    EXPECT_EQ(List("one.pkz", "one/", "bin"), std::vector<std::string>{"a.bin"});
}

TEST_F(PkzTest, MemberBufferThatCannotBeHadIsRefused)
{
    Write("a.pkz", zipfix::Make({{"a/x.txt", "content"}}).bytes);
    EXPECT_EQ(Member("a.pkz", "a/x.txt"), "content"); // directory now kept
    // With the directory already kept, the allocation made to fail is the member's buffer and not
    // one for the directory.
    MemFailAfter(0);
    VfsStream s{};
    EXPECT_EQ(VfsPkzReadMember(&s, "a.pkz", "a/x.txt"), 1);
    // Switched off before the next check, so that no other allocation fails by design.
    MemFailAfter(-1);
    EXPECT_EQ(s.data, nullptr);
}

} // namespace
