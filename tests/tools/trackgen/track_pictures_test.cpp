// The menus' track pictures of a small loop with a pit lane: the plan by
// surface class, the map with its track, pit lane and start line, and the
// TGA bytes they are written as.
#include "tools/trackgen/track_pictures.h"

#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"
#include "tools/trackgen/surface_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace {

const char* const kLoop = R"(track pics
name Picture Ring
short_name Pics
pic a.tga
pic_info b.tga
author Someone
location Somewhere
altitude 250
material asphalt 0.001 5 0 1 0 1 0 1
profile p  grass:10 | kerb:1 gravel:10
straight 100 0 p
arc 90 30 0 p
straight auto 0 p
arc 90 30 0 p
straight auto 0 p
arc 90 30 0 p
straight 100 0 p
arc 90 30 0 p
pitlane pos 4 3 10 40 60 90
)";

using Colour = std::tuple<int, int, int>;

std::map<Colour, int> Histogram(const TgnPicture& p)
{
    std::map<Colour, int> h;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        h[{p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]}]++;
    return h;
}

class TrackPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(TgnParseDescription(kLoop, &desc_, &error), 0) << error;
        ASSERT_EQ(TgnBuildCircuit(desc_, &surface_, &error), 0) << error;
    }
    TgnDescription desc_;
    TgnSurface surface_;
};

TEST_F(TrackPictures, PlanShowsTheSurfacesByClass)
{
    const TgnPicture plan = TgnPlanPicture(surface_, 128, 64);
    ASSERT_EQ(plan.rgb.size(), 128u * 64u * 3u);
    const std::map<Colour, int> h = Histogram(plan);
    // Asphalt, grass, kerb and gravel each cover some of it; the asphalt
    // fits inside with its margin, so the border is ground.
    for (const Colour& c : {Colour{92, 92, 96}, Colour{72, 132, 56}, Colour{200, 48, 40}, Colour{196, 176, 128}})
        EXPECT_GT(h.count(c) ? h.at(c) : 0, 0) << std::get<0>(c);
    for (int x = 0; x < 128; ++x)
        EXPECT_NE(plan.rgb[static_cast<size_t>(x) * 3], 92) << x;
}

TEST_F(TrackPictures, MapShowsTrackPitLaneAndStartLine)
{
    const TgnPicture map = TgnMapPicture(surface_, 0, 96, 96);
    const std::map<Colour, int> h = Histogram(map);
    const int track = h.count({232, 232, 232}) ? h.at({232, 232, 232}) : 0;
    const int pit = h.count({240, 176, 40}) ? h.at({240, 176, 40}) : 0;
    const int start = h.count({220, 40, 32}) ? h.at({220, 40, 32}) : 0;
    EXPECT_GT(track, 200);
    EXPECT_GT(pit, 5);
    EXPECT_GT(start, 2);
    EXPECT_LT(pit, track);
    // Nothing but the four colours: no surface of the plan shows here.
    EXPECT_EQ(h.size(), 4u);
}

// The start line stands where the laps are timed, wherever that lies along
// the main line, not where the line begins.
TEST_F(TrackPictures, TheMapsStartLineStandsAtTheTimingLine)
{
    const auto redMiddle = [&](float distance, float* x, float* y) {
        const TgnPicture map = TgnMapPicture(surface_, distance, 96, 96);
        int n = 0;
        *x = *y = 0;
        for (size_t i = 0; i + 2 < map.rgb.size(); i += 3) {
            if (map.rgb[i] != 220 || map.rgb[i + 1] != 40 || map.rgb[i + 2] != 32)
                continue;
            const int pixel = static_cast<int>(i / 3);
            *x += static_cast<float>(pixel % map.width);
            *y += static_cast<float>(pixel / map.width);
            ++n;
        }
        ASSERT_GT(n, 2) << distance;
        *x /= static_cast<float>(n);
        *y /= static_cast<float>(n);
    };
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    redMiddle(0, &x0, &y0);
    redMiddle(50, &x1, &y1);  // halfway down the first 100 m straight
    redMiddle(150, &x2, &y2); // past the first corner
    const auto apart = [](float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); };
    EXPECT_GT(apart(x0, y0, x1, y1), 5.0f);
    EXPECT_GT(apart(x1, y1, x2, y2), 5.0f);
    EXPECT_GT(apart(x0, y0, x2, y2), 5.0f);
}

TEST_F(TrackPictures, TgaIsUncompressedBgrBottomUp)
{
    TgnPicture p;
    p.width = 2;
    p.height = 2;
    p.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint8_t> tga = TgnTgaBytes(p);
    ASSERT_EQ(tga.size(), 18u + 12u);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[12] | tga[13] << 8, 2);
    EXPECT_EQ(tga[14] | tga[15] << 8, 2);
    EXPECT_EQ(tga[16], 24);
    EXPECT_EQ(tga[17], 0);
    // The bottom row first, each pixel blue, green, red.
    EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.end()),
              (std::vector<uint8_t>{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST_F(TrackPictures, IniCarriesTheMenusKeys)
{
    const std::string ini = TgnIniText(desc_, 1234.5f);
    for (const char* line : {"altitude=250.0\n", "author=Someone\n", "location=Somewhere\n", "pic=a.tga\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    TgnDescription bare = desc_;
    bare.author.clear();
    bare.location.clear();
    bare.altitude = 0;
    const std::string plain = TgnIniText(bare, 1234.5f);
    for (const char* key : {"altitude", "author", "location"})
        EXPECT_EQ(plain.find(key), std::string::npos) << key;
}

} // namespace
