// Layer files: the bytes a write lays down, an open that checks magic and
// header, cells read only when exactly the stated number remain, and a write
// that fails through the file layer leaving the old file as it was.
#include "engine/physics/layer_file.h"

#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file operation that FailOp makes fail. Set it before installing the hook.
int gFailOp = 0;

int FailOp(int op, const char*)
{
    // Nonzero tells the file layer to fail the operation; the others go through as usual.
    return op == gFailOp;
}

// The values' bytes as they lie in memory, four each, so comparing with a file also checks that
// cells are written in the host's byte order.
std::string Ints(std::initializer_list<int32_t> values)
{
    std::string out;
    for (int32_t v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

class LayerFileTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // TearDown runs even when an ASSERT ends a test early, so a hook can't stay installed for
        // the next test. It goes first, before the cleanup that follows.
        PlatFileSetFailHook(nullptr);
        VfsCacheFree();
        TempFolderTest::TearDown();
    }
};

TEST_F(LayerFileTest, WrittenFileReadsBack)
{
    const int32_t header[2] = {3, 2};
    // Both ends of the int32 range are included. The lowest is written as -0x7FFFFFFF - 1 because
    // 2147483648 does not fit an int before the sign is applied.
    const int32_t cells[6] = {1, -2, 3, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0};
    ASSERT_EQ(SrfCellFileWrite("ruts.dfm", "DFM", header, 2, cells, 6), 0);
    // The explicit length 4 keeps the zero byte after the letters; a string built from the literal
    // alone would stop before it.
    EXPECT_EQ(Read("ruts.dfm"), std::string("DFM\0", 4) + Ints({3, 2, 1, -2, 3, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0}));

    SrfCellFile file;
    ASSERT_EQ(SrfCellFileOpen(&file, "ruts.dfm", "DFM", 2), 0);
    EXPECT_EQ(file.header[0], 3);
    EXPECT_EQ(file.header[1], 2);
    // The size counts the whole file: magic 4, two header values 8, six cells 24, together 36
    // bytes.
    EXPECT_EQ(file.size, 4 + 8 + 24);
    int32_t back[6] = {};
    ASSERT_EQ(SrfCellFileReadCells(&file, back, 6), 0);
    EXPECT_EQ(std::vector<int32_t>(back, back + 6), std::vector<int32_t>(cells, cells + 6));
    SrfCellFileClose(&file);
    // Handle 0 marks a closed record, which is what lets the second close do nothing.
    EXPECT_EQ(file.handle, 0);
    SrfCellFileClose(&file); // twice is harmless
}

TEST_F(LayerFileTest, OpenRefusesWhatIsNoLayerFile)
{
    Write("grv.bin", std::string("GRV\0", 4) + Ints({7, 8, 9}));
    // Ten bytes: magic, one value and two stray bytes. Two header values would need 12.
    Write("short.bin", std::string("GRV\0", 4) + Ints({7}) + "ab");
    Write("other.bin", std::string("MRB\0", 4) + Ints({7, 8, 9}));
    Write("tiny.bin", "GR");
    struct Case {
        const char* name;
        const char* path;
        const char* magic;
        int headerCount;
        int status;
    };
    // An open may ask for fewer header values than were written, since it does not judge what
    // follows the header; that is left to the cell read. One to three values are accepted, so 0
    // and 4 are refused even on a good file.
    const Case cases[] = {
        {"three header values", "grv.bin", "GRV", 3, 0},
        {"fewer header values than the file has", "grv.bin", "GRV", 1, 0},
        {"missing file", "none.bin", "GRV", 3, 1},
        {"header cut short", "short.bin", "GRV", 2, 1},
        {"another magic", "other.bin", "GRV", 3, 1},
        {"shorter than the magic", "tiny.bin", "GRV", 1, 1},
        {"no header values", "grv.bin", "GRV", 0, 1},
        {"more header values than the record holds", "grv.bin", "GRV", 4, 1},
        {"no path", nullptr, "GRV", 1, 1},
    };
    for (const Case& c : cases) {
        SrfCellFile file;
        // A made-up handle shows that a refused open sets it to 0 itself, so a caller can test or
        // close the record without having cleared it first.
        file.handle = 99;
        EXPECT_EQ(SrfCellFileOpen(&file, c.path, c.magic, c.headerCount), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_NE(file.handle, 0) << c.name;
            EXPECT_EQ(file.header[0], 7) << c.name;
            SrfCellFileClose(&file);
        } else {
            EXPECT_EQ(file.handle, 0) << c.name;
        }
    }
}

TEST_F(LayerFileTest, CellsAreReadOnlyWhenExactlyTheStatedNumberRemain)
{
    // With one header value the 1 is the header and 2, 3, 4 are the cells. That leaves 12 bytes
    // after the header here and 13 in odd.bin, which is no whole number of cells.
    Write("wet.bin", std::string("WET\0", 4) + Ints({1, 2, 3, 4}));
    Write("odd.bin", std::string("WET\0", 4) + Ints({1, 2, 3, 4}) + "x");
    struct Case {
        const char* name;
        const char* path;
        int count;
        int status;
    };
    const Case cases[] = {
        {"exact", "wet.bin", 3, 0},
        {"fewer than stated", "wet.bin", 4, 1},
        {"more than stated", "wet.bin", 2, 1},
        {"a trailing byte", "odd.bin", 3, 1},
        {"negative count", "wet.bin", -1, 1},
    };
    for (const Case& c : cases) {
        SrfCellFile file;
        ASSERT_EQ(SrfCellFileOpen(&file, c.path, "WET", 1), 0) << c.name;
        // The -9 marks show what was written. A good read of three leaves the fourth alone, and a
        // refused read must leave all four, so the count has to be checked before any cell is
        // stored. Four elements also give the count of 4 room.
        int32_t cells[4] = {-9, -9, -9, -9};
        EXPECT_EQ(SrfCellFileReadCells(&file, cells, c.count), c.status) << c.name;
        if (c.status == 0)
            EXPECT_EQ(std::vector<int32_t>(cells, cells + 4), (std::vector<int32_t>{2, 3, 4, -9})) << c.name;
        else
            EXPECT_EQ(std::vector<int32_t>(cells, cells + 4), (std::vector<int32_t>{-9, -9, -9, -9})) << c.name;
        SrfCellFileClose(&file);
    }
    // A zeroed record has handle 0, the same state as after a close, and reading from it is
    // refused.
    SrfCellFile closed = {};
    int32_t cell = 0;
    EXPECT_EQ(SrfCellFileReadCells(&closed, &cell, 1), 1);
}

TEST_F(LayerFileTest, FailedWriteLeavesTheOldFile)
{
    const int32_t header[1] = {5};
    const int32_t oldCells[2] = {1, 2};
    // One cell more than the old file, with other values, so even a partly replaced file would
    // differ from the old bytes.
    const int32_t newCells[3] = {7, 8, 9};
    ASSERT_EQ(SrfCellFileWrite("groove.grv", "GRV", header, 1, oldCells, 2), 0);
    const std::string old = Read("groove.grv");
    struct Case {
        const char* name;
        int failOp;
    };
    // The new content goes to a temporary that is then renamed over the old file. The cases fail
    // each of those stages: creating it, filling it and renaming it.
    const Case cases[] = {
        {"full disk", PLAT_FILE_WRITE},
        {"failing rename", PLAT_FILE_RENAME},
        {"temporary not creatable", PLAT_FILE_OPEN_WRITE},
    };
    for (const Case& c : cases) {
        gFailOp = c.failOp;
        PlatFileSetFailHook(FailOp);
        EXPECT_EQ(SrfCellFileWrite("groove.grv", "GRV", header, 1, newCells, 3), 1) << c.name;
        // The hook comes off before the file is read back, so the comparison runs on an
        // undisturbed file layer.
        PlatFileSetFailHook(nullptr);
        EXPECT_EQ(Read("groove.grv"), old) << c.name;
    }
    // Nothing to write is refused before the old file is touched.
    EXPECT_EQ(SrfCellFileWrite("groove.grv", "GRV", header, 1, newCells, 0), 1);
    EXPECT_EQ(SrfCellFileWrite("groove.grv", "GRV", header, 1, nullptr, 3), 1);
    EXPECT_EQ(SrfCellFileWrite(nullptr, "GRV", header, 1, newCells, 3), 1);
    EXPECT_EQ(Read("groove.grv"), old);
    // The same write succeeds once nothing fails, so the failed attempts left nothing behind that
    // blocks a later one.
    EXPECT_EQ(SrfCellFileWrite("groove.grv", "GRV", header, 1, newCells, 3), 0);
    EXPECT_EQ(Read("groove.grv"), std::string("GRV\0", 4) + Ints({5, 7, 8, 9}));
}

} // namespace
