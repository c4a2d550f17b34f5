// Image files: writers read back equal, the format cases of each reader, and
// bad files (truncated at every offset, flipped fields) refused with 1.
#include "engine/platform/plat_file.h"
#include "engine/render/img_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The directory name carries the process id, so two runs of the binary at once do not share files.
// Tests within one process reuse the name, which works because TearDown removes the whole
// directory after each one.
class ImgFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("img_file_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // WriteFailuresReported ends with its failing hook still installed. Without this reset the
        // files that later tests in the same process write with ImgWrite would fail to open.
        PlatFileSetFailHook(nullptr);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes through a standard stream and not through ImgWrite, so a test can lay down bytes no
    // writer would produce. It returns the full path so that the call can be nested inside Decode
    // or ImgOpen.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the caller opens the path for reading.
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return Path(name);
    }
    // Gives the raw bytes of the file; one that cannot be opened gives an empty vector, so callers
    // compare sizes or contents.
    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // Decoded B, G, R, A texels, top row first; empty on failure.
    static std::vector<uint32_t> Decode(const std::string& path, int* w = nullptr, int* h = nullptr)
    {
        Image img;
        // The last argument 0 asks for the decoded texels in img.pixels; tests that pass 1 check
        // the header without them. The type check makes each refused file also prove that the
        // image is left marked as empty.
        if (ImgOpen(&img, path.c_str(), 0) != 0) {
            EXPECT_EQ(img.type, IMAGE_NONE);
            return {};
        }
        // The texels are copied out before ImgClose, and are taken as width x height values with
        // no padding between rows. The cast makes the product a size_t.
        std::vector<uint32_t> out(img.pixels, img.pixels + static_cast<size_t>(img.width) * img.height);
        if (w)
            *w = img.width;
        if (h)
            *h = img.height;
        ImgClose(&img);
        return out;
    }
    fs::path dir_;
};

// A picture of R, G, B, A bytes, every texel distinct.
std::vector<uint8_t> Picture(int w, int h)
{
    // The factors are odd, so a channel repeats only after 256 texels, and the 16 x 16 picture
    // still has no two alike. Texel 1 is 7, 14, 31, 103. Alpha starts at 100 and stays below 255
    // for the first 32 texels, so a lost alpha shows.
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; i++) {
        p[i * 4] = static_cast<uint8_t>(i * 7);
        p[i * 4 + 1] = static_cast<uint8_t>(i * 13 + 1);
        p[i * 4 + 2] = static_cast<uint8_t>(i * 29 + 2);
        p[i * 4 + 3] = static_cast<uint8_t>(i * 3 + 100);
    }
    return p;
}

// Builds the value Decode gives for one source texel: blue in the low byte, alpha in the high one.
// With alpha kept, 7, 14, 31, 103 becomes 0x67070E1F; without it the top byte is 255, as for a
// 24-bit file.
uint32_t AsBgra(const uint8_t* rgba, bool keepAlpha)
{
    return rgba[2] | rgba[1] << 8 | rgba[0] << 16 | static_cast<uint32_t>(keepAlpha ? rgba[3] : 255) << 24;
}

// Makes the 18-byte header alone, with sides stored low byte first: a width of 128 gives bytes 128
// and 0. The id length and colour map fields stay 0, so texels begin right at byte 18 unless a
// test changes them.
std::vector<uint8_t> TgaHeader(int type, int w, int h, int depth, int descriptor)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = static_cast<uint8_t>(type);
    t[12] = static_cast<uint8_t>(w), t[13] = static_cast<uint8_t>(w >> 8);
    t[14] = static_cast<uint8_t>(h), t[15] = static_cast<uint8_t>(h >> 8);
    t[16] = static_cast<uint8_t>(depth);
    t[17] = static_cast<uint8_t>(descriptor);
    return t;
}

} // namespace

TEST_F(ImgFile, WritersReadBackEqual)
{
    // The alpha field says whether the source alpha is expected back or 255 in its place. The BMP
    // case with 0 bits expects it back, just as the 32-bit one does.
    struct Case {
        int kind, bits;
        const char* name;
        bool alpha;
    };
    const Case cases[] = {{IMG_WRITE_TGA, 24, "a.tga", false},
                          {IMG_WRITE_TGA, 32, "b.tga", true},
                          {IMG_WRITE_BMP, 24, "c.bmp", false},
                          {IMG_WRITE_BMP, 32, "d.bmp", true},
                          {IMG_WRITE_BMP, 0, "e.bmp", true}};
    // At 24 bits these widths give rows of 9, 15 and 24 bytes, which BMP pads by 3, 1 and 0. None
    // of them equals the height of 4, so swapped sides are noticed too.
    for (int w : {3, 5, 8}) {
        const int h = 4;
        const std::vector<uint8_t> src = Picture(w, h);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w));
            const std::string path = Path(std::to_string(w) + c.name);
            // Bottom-up R, G, B, A source, as screenshots give it.
            ASSERT_EQ(ImgWrite(path.c_str(), c.kind, c.bits, src.data(), w, h, 0, IMG_ORDER_RGBA, IMG_FLAG_BOTTOM_UP),
                      0);
            int rw = 0, rh = 0;
            const std::vector<uint32_t> got = Decode(path, &rw, &rh);
            ASSERT_EQ(rw, w);
            ASSERT_EQ(rh, h);
            // Source row 0 is the bottom of the picture and decoded row 0 the top, so decoded row
            // y is compared with source row h - 1 - y: row 0 with source row 3.
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++)
                    ASSERT_EQ(got[y * w + x], AsBgra(&src[((h - 1 - y) * w + x) * 4], c.alpha)) << x << "," << y;
            }
            if (c.kind == IMG_WRITE_BMP && c.bits == 24) {
                const std::vector<uint8_t> file = Read(path);
                // Rounds a row up to a multiple of 4. For width 5, 15 + 3 = 18 and clearing the
                // low two bits gives 16, so the file is 54 + 16 x 4 = 118 bytes.
                const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
                EXPECT_EQ(file.size(), 54 + row * h);
            }
        }
    }
}

TEST_F(ImgFile, TgaLayoutFooterMirrorAndJpegQuality)
{
    const std::vector<uint8_t> src = Picture(2, 2);
    const std::string path = Path("x.tga");
    ASSERT_EQ(ImgWrite(path.c_str(), IMG_WRITE_TGA, 32, src.data(), 2, 2, 0, IMG_ORDER_RGBA, IMG_FLAG_BOTTOM_UP), 0);
    const std::vector<uint8_t> f = Read(path);
    // The header is 18 bytes, the four texels take 4 bytes each, and the footer is 26.
    ASSERT_EQ(f.size(), 18u + 16 + 26);
    // The low four bits hold the number of alpha bits, 8 here. The origin bits are clear, which
    // means bottom-left.
    EXPECT_EQ(f[17], 8);
    // Bottom row first: the source's first row (it is bottom-up).
    EXPECT_EQ(f[18], src[2]);
    // The signature fills the last 18 bytes with its closing zero, and that zero ends the string
    // built here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[f.size() - 18])), "TRUEVISION-XFILE.");
    // Mirrored rows.
    const std::string m = Path("m.tga");
    // Without the bottom-up flag the first source row is the top one. Mirroring swaps the texels
    // inside each row, so the first decoded texel is source texel 1, at byte 4.
    ASSERT_EQ(ImgWrite(m.c_str(), IMG_WRITE_TGA, 32, src.data(), 2, 2, 0, IMG_ORDER_RGBA, IMG_FLAG_MIRROR), 0);
    const std::vector<uint32_t> got = Decode(m);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], AsBgra(&src[4], true));
    EXPECT_EQ(got[1], AsBgra(&src[0], true));
    // Quality out of range writes at 100, the same bytes as 100 itself.
    const std::vector<uint8_t> big = Picture(16, 16);
    // For JPEG the argument that is the bit depth in the other formats carries the quality.
    for (int q : {0, 150, 100})
        ASSERT_EQ(ImgWrite(Path("q" + std::to_string(q) + ".jpg").c_str(), IMG_WRITE_JPEG, q, big.data(), 16, 16, 0,
                           IMG_ORDER_RGBA, 0),
                  0);
    EXPECT_EQ(Read(Path("q0.jpg")), Read(Path("q100.jpg")));
    EXPECT_EQ(Read(Path("q150.jpg")), Read(Path("q100.jpg")));
    // Kind 4 is none of the three formats written above, and the call must report 1.
    EXPECT_EQ(ImgWrite(Path("z.png").c_str(), 4, 0, src.data(), 2, 2, 0, 1, 0), 1);
}

TEST_F(ImgFile, JpegReadsBackWithinTolerance)
{
    // A smooth picture survives quality 95 closely.
    const int w = 32, h = 24;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint8_t* t = &src[(y * w + x) * 4];
            // The largest values are 31 x 8 = 248 and 23 x 10 = 230, so neither ramp wraps at 256.
            // A wrap would make a hard edge, which JPEG blurs by more than the tolerance of 12
            // used below.
            t[0] = static_cast<uint8_t>(x * 8), t[1] = static_cast<uint8_t>(y * 10), t[2] = 128, t[3] = 255;
        }
    }
    // The capital extension is deliberate: the reader has to be found without regard to case.
    const std::string path = Path("s.JPG");
    ASSERT_EQ(ImgWrite(path.c_str(), IMG_WRITE_JPEG, 95, src.data(), w, h, 0, IMG_ORDER_RGBA, 0), 0);
    const std::vector<uint32_t> got = Decode(path);
    ASSERT_EQ(got.size(), static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; i++) {
        const uint32_t t = got[i];
        EXPECT_NEAR(static_cast<int>(t >> 16 & 255), src[i * 4], 12);
        EXPECT_NEAR(static_cast<int>(t >> 8 & 255), src[i * 4 + 1], 12);
        EXPECT_NEAR(static_cast<int>(t & 255), src[i * 4 + 2], 12);
        EXPECT_EQ(t >> 24, 255u);
    }
    // ".jpeg" has no reader.
    fs::copy_file(path, dir_ / "s.jpeg");
    Image img;
    EXPECT_EQ(ImgOpen(&img, Path("s.jpeg").c_str(), 1), 1);
    // A truncated file ends with the rest of the picture filled.
    // Cut halfway through the scan data.
    std::vector<uint8_t> bytes = Read(path);
    // Looks for the bytes FF DA, which start the scan, and stops at the first match. Offset 0 can
    // mean "not found" because a JPEG begins with FF D8.
    size_t scan = 0;
    for (size_t i = 0; i + 1 < bytes.size() && !scan; i++)
        scan = bytes[i] == 0xFF && bytes[i + 1] == 0xDA ? i : 0;
    ASSERT_GT(scan, 0u);
    // Keeps the headers whole and half of what follows: a scan at 600 in a file of 1000 bytes cuts
    // it to 800. The size can still be read, so a full-sized picture is expected.
    bytes.resize(scan + (bytes.size() - scan) / 2);
    int rw = 0, rh = 0;
    EXPECT_EQ(Decode(Put("t.jpg", bytes), &rw, &rh).size(), static_cast<size_t>(w * h));
    EXPECT_EQ(rw, w);
}

// Writes an 8 x 8 file with libjpeg itself to get one with a single component, then expects the
// reader to spread that value over blue, green and red.
TEST_F(ImgFile, GreyJpegDecodesAsRgb)
{
    const std::string path = Path("grey.jpg");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // The error handler has to be set before jpeg_create_compress, which may already report errors
    // through it.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 1;
    // Must be set before jpeg_set_defaults, which chooses the colour space of the file from it.
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    uint8_t row[8];
    std::memset(row, 100, sizeof(row));
    while (c.next_scanline < 8) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Finishing writes out the last buffered bytes, so the file may be closed only after it.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    const std::vector<uint32_t> got = Decode(path);
    ASSERT_EQ(got.size(), 64u);
    for (uint32_t t : got) {
        EXPECT_NEAR(static_cast<int>(t & 255), 100, 2);
        EXPECT_EQ(t & 255, t >> 8 & 255);
        EXPECT_EQ(t & 255, t >> 16 & 255);
    }
}

TEST_F(ImgFile, TgaReaderCases)
{
    // Top-left and bottom-left origins, 2x2 true colour 24 bits.
    std::vector<uint8_t> top = TgaHeader(2, 2, 2, 24, 0x20);
    // The two files hold the same picture with their rows stored in opposite order, and the origin
    // bit 0x20 tells them apart. Both must decode to the same texels.
    std::vector<uint8_t> bottom = TgaHeader(2, 2, 2, 24, 0);
    const uint8_t rows[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    top.insert(top.end(), rows[0], rows[0] + 6);
    top.insert(top.end(), rows[1], rows[1] + 6);
    bottom.insert(bottom.end(), rows[1], rows[1] + 6);
    bottom.insert(bottom.end(), rows[0], rows[0] + 6);
    const std::vector<uint32_t> a = Decode(Put("top.tga", top));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, Decode(Put("bottom.tga", bottom)));
    // The bytes 1, 2, 3 are blue, green, red, and a 24-bit texel gets alpha 255.
    EXPECT_EQ(a[0], 0xFF030201u);
    // Right-to-left rows are mirrored back.
    std::vector<uint8_t> rtl = top;
    // 0x30 is the top origin bit 0x20 with the right-to-left bit 0x10 added; the texel bytes stay
    // as they were, so the first decoded texel is the second stored one.
    rtl[17] = 0x30;
    const std::vector<uint32_t> r = Decode(Put("rtl.tga", rtl));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], a[1]);

    // A 128-texel run packet, and a 16-bit 0x7FFF texel.
    std::vector<uint8_t> rle = TgaHeader(10, 128, 1, 16, 0);
    // In 0xFF the high bit marks a run and the low seven bits hold the count less one: 127 + 1 =
    // 128 texels. The next two bytes are 0x7FFF, low byte first. Its top bit is clear, yet alpha
    // must come out as 255.
    rle.insert(rle.end(), {0xFF, 0xFF, 0x7F});
    const std::vector<uint32_t> run = Decode(Put("run.tga", rle));
    ASSERT_EQ(run.size(), 128u);
    for (uint32_t t : run)
        EXPECT_EQ(t, 0xFFFFFFFFu);
    // A run past its row is refused.
    std::vector<uint8_t> over = TgaHeader(10, 4, 2, 8, 0);
    // 0x85 is a run of 5 + 1 = 6 texels. It would fit the 8 texels of the picture, but not a row
    // of 4.
    over.insert(over.end(), {0x85, 9});
    EXPECT_TRUE(Decode(Put("over.tga", over)).empty());
    // A colour map is skipped, not read as texels: grey 8 bits after 3 entries.
    std::vector<uint8_t> mapped = TgaHeader(3, 1, 1, 8, 0);
    // Declares a colour map of 3 entries of 24 bits, which is 9 bytes, so the single texel lies at
    // 18 + 9 = 27. Reading at 18 would give 0xEE and not 0x40.
    mapped[1] = 1, mapped[5] = 3, mapped[7] = 24;
    mapped.insert(mapped.end(), 9, 0xEE);
    mapped.push_back(0x40);
    EXPECT_EQ(Decode(Put("map.tga", mapped)), std::vector<uint32_t>{0xFF404040u});
    // Zero size, colour-mapped type and depth 15 are refused.
    EXPECT_TRUE(Decode(Put("zero.tga", TgaHeader(2, 0, 1, 24, 0))).empty());
    EXPECT_TRUE(Decode(Put("cm.tga", TgaHeader(1, 1, 1, 8, 0))).empty());
    EXPECT_TRUE(Decode(Put("d15.tga", TgaHeader(2, 1, 1, 15, 0))).empty());
}

TEST_F(ImgFile, BmpDataOffsetAndRefusals)
{
    const std::vector<uint8_t> src = Picture(3, 2);
    const std::string path = Path("p.bmp");
    ASSERT_EQ(ImgWrite(path.c_str(), IMG_WRITE_BMP, 24, src.data(), 3, 2, 0, IMG_ORDER_RGBA, 0), 0);
    std::vector<uint8_t> f = Read(path);
    const std::vector<uint32_t> plain = Decode(path);
    // A palette of 8 bytes between the headers moves the data offset.
    std::vector<uint8_t> moved(f.begin(), f.begin() + 54);
    moved.insert(moved.end(), 8, 0xAB);
    moved.insert(moved.end(), f.begin() + 54, f.end());
    // Byte 10 is the low byte of the data offset, raised from 54 to 54 + 8 = 62 to match the
    // inserted bytes.
    moved[10] = 62;
    EXPECT_EQ(Decode(Put("moved.bmp", moved)), plain);
    // Top-down height, 16 bits, compression and a data offset past the end.
    struct Flip {
        size_t at;
        uint8_t value;
    };
    // Byte 25 is the top byte of the height, and 0xFF makes it negative. Bytes 28 and 30 are the
    // depth and the compression. Byte 11 turns the offset 0x36 into 0x4036, or 16438, in a file of
    // 78 bytes. Byte 1 breaks the "BM" mark.
    for (Flip flip : {Flip{25, 0xFF}, Flip{28, 16}, Flip{30, 1}, Flip{11, 0x40}, Flip{1, 'X'}}) {
        std::vector<uint8_t> bad = f;
        bad[flip.at] = flip.value;
        EXPECT_TRUE(Decode(Put("bad.bmp", bad)).empty()) << flip.at;
    }
}

TEST_F(ImgFile, DdsTopLevelAndRefusals)
{
    // 4x4 DXT1 block of one colour: c0 = c1 = pure red (0xF800), indices 0.
    std::vector<uint8_t> dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    // The header size, 124, follows the 4-byte mark, so block data starts at 128.
    dds[4] = 124;
    dds[12] = 4, dds[16] = 4; // height, width
    // The pixel format flag that says the four letters at byte 84 name the format.
    dds[80] = 4;
    std::memcpy(&dds[84], "DXT1", 4);
    dds.insert(dds.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
    const std::vector<uint32_t> got = Decode(Put("r.dds", dds));
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[5], 0xFFFF0000u);
    std::vector<uint8_t> odd = dds;
    // 130 is not a multiple of the four-texel block side.
    odd[16] = 130; // 130 wide
    EXPECT_TRUE(Decode(Put("odd.dds", odd)).empty());
    std::vector<uint8_t> raw = dds;
    raw[80] = 0x40; // uncompressed pixel format
    EXPECT_TRUE(Decode(Put("raw.dds", raw)).empty());
    std::vector<uint8_t> big = dds;
    // An 8 x 4 picture needs two blocks of 8 bytes, 16 in all, and only 8 follow the header.
    big[16] = 8; // two blocks wide, one in the file
    EXPECT_TRUE(Decode(Put("big.dds", big)).empty());
}

// Sides past the largest picture are refused from the header, before any
// product of them sizes a buffer: each reader's side fields set to huge
// values over a valid small file.
TEST_F(ImgFile, HugeSidesRefusedFromTheHeader)
{
    const std::vector<uint8_t> src = Picture(4, 4);
    const std::string tga = Path("s.tga"), bmp = Path("s.bmp");
    ASSERT_EQ(ImgWrite(tga.c_str(), IMG_WRITE_TGA, 32, src.data(), 4, 4, 0, IMG_ORDER_RGBA, 0), 0);
    ASSERT_EQ(ImgWrite(bmp.c_str(), IMG_WRITE_BMP, 24, src.data(), 4, 4, 0, IMG_ORDER_RGBA, 0), 0);
    std::vector<uint8_t> dds(128 + 8, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    dds[4] = 124;
    dds[12] = 4, dds[16] = 4;
    dds[80] = 4;
    std::memcpy(&dds[84], "DXT1", 4);
    // The unchanged file opens, so the refusals of its copies below come from the sides written
    // into them.
    ASSERT_EQ(Decode(Put("ok.dds", dds)).size(), 16u);
    // Sides take 2 bytes in TGA and 4 in the others, and DDS puts height first. 16385 is one past
    // the limit of 16384. 0x40000000 x 4 is 2^32, which is 0 in 32 bits, and 0x80000000 is
    // negative when signed. The DDS sides are multiples of 4, so the block rule alone does not
    // refuse them.
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        size_t widthAt, heightAt, sideBytes;
        uint32_t width, height;
    } cases[] = {
        {"a.tga", Read(tga), 12, 14, 2, 0xFFFF, 0xFFFF},
        {"b.tga", Read(tga), 12, 14, 2, 16385, 4},
        {"c.bmp", Read(bmp), 18, 22, 4, 0x7FFFFFFF, 0x7FFFFFFF},
        {"d.bmp", Read(bmp), 18, 22, 4, 0x7FFFFFFF, 4},
        {"e.bmp", Read(bmp), 18, 22, 4, 4, 0x40000000},
        {"f.bmp", Read(bmp), 18, 22, 4, 0x80000000, 4},
        {"g.dds", dds, 16, 12, 4, 0x7FFFFFFC, 0x7FFFFFFC},
        {"h.dds", dds, 16, 12, 4, 0x40000000, 4},
        {"i.dds", dds, 16, 12, 4, 0xFFFFFFFC, 4},
    };
    for (Case& c : cases) {
        for (size_t i = 0; i < c.sideBytes; i++) {
            // Stores the side low byte first: 16385 is 0x4001 and becomes 01 then 40.
            c.bytes[c.widthAt + i] = static_cast<uint8_t>(c.width >> (8 * i));
            c.bytes[c.heightAt + i] = static_cast<uint8_t>(c.height >> (8 * i));
        }
        EXPECT_TRUE(Decode(Put(c.file, c.bytes)).empty()) << c.file;
    }
}

// Sides the file cannot hold are refused from the header too, before a
// buffer of their size is made and zeroed: a 100-byte TGA asked for 4096 x
// 4096 texels (64 MB), and 16384 x 16384 (1 GB) was allowed. Each small
// valid file opens; with its sides at 4096 its header no longer does.
TEST_F(ImgFile, SidesTheFileCannotHoldRefusedFromTheHeader)
{
    const std::vector<uint8_t> src = Picture(4, 4);
    const std::string tga = Path("s.tga"), bmp = Path("s.bmp");
    ASSERT_EQ(ImgWrite(tga.c_str(), IMG_WRITE_TGA, 32, src.data(), 4, 4, 0, IMG_ORDER_RGBA, 0), 0);
    ASSERT_EQ(ImgWrite(bmp.c_str(), IMG_WRITE_BMP, 24, src.data(), 4, 4, 0, IMG_ORDER_RGBA, 0), 0);
    // One run packet a row: 4 rows of 4 grey texels.
    std::vector<uint8_t> rle = TgaHeader(11, 4, 4, 8, 0);
    // 0x83 is a run of 4 texels, so each row takes 2 bytes. A run holds at most 128 texels, so a
    // row of 4096 needs 32 packets or 64 bytes, and 4096 rows need 262144 where this file has 8.
    for (int r = 0; r < 4; r++)
        rle.insert(rle.end(), {0x83, 0x40});
    std::vector<uint8_t> dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    dds[4] = 124;
    dds[12] = 4, dds[16] = 4;
    dds[80] = 4;
    std::memcpy(&dds[84], "DXT5", 4);
    // A DXT5 block takes 16 bytes, twice that of DXT1.
    dds.insert(dds.end(), 16, 0);
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        size_t widthAt, heightAt, sideBytes;
    } cases[] = {
        {"raw.tga", Read(tga), 12, 14, 2},
        {"rle.tga", rle, 12, 14, 2},
        {"b.bmp", Read(bmp), 18, 22, 4},
        {"d.dds", dds, 16, 12, 4},
    };
    for (Case& c : cases) {
        Image img;
        ASSERT_EQ(ImgOpen(&img, Put(c.file, c.bytes).c_str(), 0), 0) << c.file;
        ImgClose(&img);
        for (size_t i = 0; i < c.sideBytes; i++) {
            // 4096 is 0x1000, so byte 1 becomes 0x10 and the others 0. The side is inside the
            // limit of 16384, which leaves the length of the file as the ground for refusal.
            c.bytes[c.widthAt + i] = static_cast<uint8_t>(4096 >> (8 * i));
            c.bytes[c.heightAt + i] = static_cast<uint8_t>(4096 >> (8 * i));
        }
        // Passing 1 asks for no texels, so the refusal has to come from the open itself and not
        // from a later decode.
        EXPECT_EQ(ImgOpen(&img, Put(c.file, c.bytes).c_str(), 1), 1) << c.file;
        EXPECT_EQ(img.pixels, nullptr) << c.file;
    }
}

TEST_F(ImgFile, CopyModesRowsAndRegion)
{
    const std::vector<uint8_t> src = Picture(4, 3);
    const std::string path = Path("c.tga");
    ASSERT_EQ(ImgWrite(path.c_str(), IMG_WRITE_TGA, 32, src.data(), 4, 3, 0, IMG_ORDER_RGBA, 0), 0);
    Image img;
    // Opened with 1, the image has no texel buffer, and the copies below have to work from that
    // state.
    ASSERT_EQ(ImgOpen(&img, path.c_str(), 1), 0);
    EXPECT_EQ(img.pixels, nullptr);
    // RGBA, bottom-up, 2x2 region at (1, 1) into rows of 3 texels.
    std::vector<uint8_t> out(3 * 2 * 4, 0);
    // The destination rows are 3 texels wide and the region only 2, so the second row starts at
    // byte 12. The region covers image rows 1 and 2; bottom-up puts row 2 first.
    ASSERT_EQ(ImgCopyRegion(&img, out.data(), 3, 1, 1, 2, 2, IMG_CHANNELS_RGBA, IMG_FLAG_BOTTOM_UP), 0);
    EXPECT_EQ(0, std::memcmp(&out[0], &src[(2 * 4 + 1) * 4], 8));
    EXPECT_EQ(0, std::memcmp(&out[12], &src[(1 * 4 + 1) * 4], 8));
    uint8_t red[12], alpha[12];
    // A row length of 0 means packed rows. One channel gives one byte a texel, so 4 x 3 fills the
    // 12 bytes and index 5 is column 1 of row 1.
    ASSERT_EQ(ImgCopyAll(&img, red, 0, IMG_CHANNELS_RED, 0), 0);
    ASSERT_EQ(ImgCopyAll(&img, alpha, 0, IMG_CHANNELS_ALPHA, 0), 0);
    EXPECT_EQ(red[5], src[5 * 4]);
    EXPECT_EQ(alpha[5], src[5 * 4 + 3]);
    // Rectangles leaving the image.
    EXPECT_EQ(ImgCopyRegion(&img, out.data(), 0, 3, 0, 2, 1, 0, 0), 1);
    // A negative corner is refused, and on the next line rows 2 and 3 are asked of an image of 3
    // rows.
    EXPECT_EQ(ImgCopyRegion(&img, out.data(), 0, -1, 0, 1, 1, 0, 0), 1);
    EXPECT_EQ(ImgCopyRegion(&img, out.data(), 0, 0, 2, 1, 2, 0, 0), 1);
    EXPECT_EQ(ImgClose(&img), 0);
    // Closing twice is allowed and still returns 0.
    EXPECT_EQ(ImgClose(&img), 0);
    EXPECT_EQ(img.type, IMAGE_NONE);
}

TEST_F(ImgFile, TruncatedAtEveryOffsetRefused)
{
    const std::vector<uint8_t> src = Picture(5, 3);
    const char* names[] = {"f.tga", "f.bmp", "f.jpg"};
    const int kinds[] = {IMG_WRITE_TGA, IMG_WRITE_BMP, IMG_WRITE_JPEG};
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(ImgWrite(Path(names[k]).c_str(), kinds[k], k == 2 ? 90 : 24, src.data(), 5, 3, 0, 1, 0), 0);
        const std::vector<uint8_t> whole = Read(Path(names[k]));
        // TGA's footer and the JPEG's tail can go without harm: only the
        // texel data must be whole.
        const size_t needed = k == 0 ? 18 + 45 : k == 1 ? whole.size() : 2;
        // The TGA needs 18 + 5 x 3 x 3 = 63 bytes. The BMP needs its whole length, so the second
        // loop does nothing for it. For the JPEG only lengths 0 and 1, which cut its two-byte
        // start mark, have to be refused.
        for (size_t n = 0; n < needed && n < whole.size(); n++) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
            // Adding 1 skips the letter f and keeps the extension, giving names such as
            // "cut7.tga"; the extension must stay right for the matching reader to be used.
            const std::string name = std::string("cut") + std::to_string(n) + (names[k] + 1);
            EXPECT_TRUE(Decode(Put(name, cut)).empty()) << names[k] << " at " << n;
        }
        for (size_t n = needed; n < whole.size(); n++) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
            // Either result is allowed here. The call only has to return, and on a failure Decode
            // still checks that the image is left empty.
            Decode(Put(std::string("cut") + std::to_string(n) + (names[k] + 1), cut));
        }
    }
}

TEST_F(ImgFile, WriteFailuresReported)
{
    const std::vector<uint8_t> src = Picture(4, 4);
    // A hook result of 1 makes the operation fail. Only writes fail here, so the file opens and
    // the error has to come back from the writing itself. The lambda captures nothing, so it can
    // serve as a plain function pointer.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    for (int kind : {IMG_WRITE_TGA, IMG_WRITE_BMP, IMG_WRITE_JPEG})
        EXPECT_EQ(ImgWrite(Path("w" + std::to_string(kind)).c_str(), kind, 24, src.data(), 4, 4, 0, 1, 0), 1) << kind;
    // Replaces the first hook: now the open fails and writes would pass.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_OPEN_WRITE ? 1 : 0; });
    EXPECT_EQ(ImgWrite(Path("o.tga").c_str(), IMG_WRITE_TGA, 24, src.data(), 4, 4, 0, 1, 0), 1);
}
