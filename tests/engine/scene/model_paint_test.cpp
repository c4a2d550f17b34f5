// The paint file check: complete files give their model name, damaged ones
// are refused without touching the caller's text.
#include "engine/scene/model_paint.h"
#include "tests/engine/scene/paint_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using paintfix::Paint;

// Builds paint files in memory, damages copies at chosen bytes, writes each one to disk and runs
// MdlGetPaintModel on it. One table drives it all, pairing the bytes with the expected return
// value and the text the name buffer must then hold.
class PaintFileTest : public TempFolderTest {};

TEST_F(PaintFileTest, CompleteFilesGiveTheirModel)
{
    const std::string full = Paint("demo1000", {40, 0, 7});
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        const char* name;
    };
    std::string magic = full;
    magic[2] = 'G';
    std::string noZero = full;
    noZero[3] = 'X';
    // Cuts are counted from the layout Paint writes: a 108-byte header (4 magic, 100 name, 4
    // count), then 128 bytes plus data per entry. Taking 7 + 4 + 2 off the end drops the last
    // data, its size and two bytes before that.
    const Case cases[] = {
        {"three entries", full, 0, "demo1000"},
        {"no entries", Paint("helmet", {}), 0, "helmet"},
        {"name fills its field", Paint(std::string(100, 'n'), {1}), 0, nullptr},
        {"cut inside the last data", full.substr(0, full.size() - 1), 1, "keep"},
        {"cut before the last size", full.substr(0, full.size() - 7 - 4 - 2), 1, "keep"},
        {"cut inside the count", full.substr(0, 4 + 100 + 2), 1, "keep"},
        {"cut inside the magic", full.substr(0, 3), 1, "keep"},
        {"other magic", magic, 1, "keep"},
        {"magic without its zero", noZero, 1, "keep"},
        {"negative count", Paint("m", {}, -1), 1, "keep"},
        {"negative size", Paint("m", {-1, 4}), 1, "keep"},
        {"more entries than the file holds", Paint("m", {4}, 2), 1, "keep"},
    };
    for (const Case& c : cases) {
        Write("p.pnt", c.bytes);
        // Refilled for each case, so a name from an earlier success cannot pass for an untouched
        // buffer.
        char name[MDL_PAINT_NAME_SIZE] = "keep";
        EXPECT_EQ(MdlGetPaintModel(name, "p.pnt"), c.result) << c.what;
        // A null name marks the 100-character model, which must come back as 99 characters and a
        // terminator.
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.what;
        else
            EXPECT_EQ(std::string(name), std::string(99, 'n')) << c.what;
    }
    char name[MDL_PAINT_NAME_SIZE] = "keep";
    EXPECT_EQ(MdlGetPaintModel(name, "missing.pnt"), 1);
    EXPECT_STREQ(name, "keep");
}

} // namespace
