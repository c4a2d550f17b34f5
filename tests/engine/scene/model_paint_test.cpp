// The paint file check: complete files give their model name, damaged ones
// are refused without touching the caller's text.
#include "engine/scene/model_paint.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

void Put32(std::string& b, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i) & 0xff);
}

std::string Name100(const std::string& name)
{
    std::string field = name.substr(0, 100);
    field.resize(100, '\0');
    return field;
}

// A paint file whose entries hold the given data sizes; size -1 writes the
// size only, as a negative number.
std::string Paint(const std::string& model, std::initializer_list<int32_t> sizes, int32_t count = -2)
{
    std::string b("PNT\0", 4);
    b += Name100(model);
    Put32(b, count == -2 ? static_cast<int32_t>(sizes.size()) : count);
    int n = 0;
    for (int32_t size : sizes) {
        b += Name100("texture" + std::to_string(n++));
        Put32(b, 256);
        Put32(b, 128);
        b.append(16, '\x7f');
        Put32(b, size);
        if (size > 0)
            b.append(size, '\x55');
    }
    return b;
}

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
        char name[MDL_PAINT_NAME_SIZE] = "keep";
        EXPECT_EQ(MdlGetPaintModel(name, "p.pnt"), c.result) << c.what;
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
