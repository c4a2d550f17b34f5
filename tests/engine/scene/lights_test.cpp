// Scene lights: the weight a light gives a point, the blends the renderer
// takes, the table and the light files.
#include "engine/core/mem.h"
#include "engine/scene/lights.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Builds a light outside the table, for the tests that hand one straight to LgtLightAtPoint.
// Fields not set here keep their value-initialised state, so a spot's cones and falloff have to be
// filled in by the caller. The direction is stored as given, without normalising, so callers pass
// a unit vector.
Light Make(int type, Vec3 position, Vec3 direction, float attenuation = 0)
{
    Light l{};
    l.used = 1;
    l.type = type;
    l.position = position;
    l.direction = direction;
    l.attenuation = attenuation;
    l.colour = {1, 1, 1};
    return l;
}

// Light i of a light cfg: its type and the lines of its body.
std::string LightBlock(int i, const std::string& body)
{
    // The closing brace follows the body directly, so the body has to end in a newline.
    // LightBlock(0, "type = 1\n") gives the four lines light0, {, type = 1 and }.
    return "light" + std::to_string(i) + "\n{\n" + body + "}\n";
}

std::string Vec(const char* name, float x, float y, float z)
{
    // The block ends in a newline so that blocks can be joined with + inside a light's body.
    // std::to_string writes six decimals, so -2 reaches the parser as -2.000000.
    return std::string(name) + "\n{\nx = " + std::to_string(x) + "\ny = " + std::to_string(y) +
           "\nz = " + std::to_string(z) + "\n}\n";
}

std::string Colour(float r, float g, float b)
{
    return "color\n{\nred = " + std::to_string(r) + "\ngreen = " + std::to_string(g) + "\nblue = " + std::to_string(b) +
           "\n}\n";
}

// The table and the loaded files are reached through free functions and outlive a test, so the
// fixture empties both after each one. Tests rely on this when they expect index 0 or handle 1
// from their first call.
class LightTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // File handles run from 1 to LGT_FILE_COUNT while light indices start at 0. Results are
        // ignored because freeing an unused handle returns 1, which is the normal case here.
        for (int h = 1; h <= LGT_FILE_COUNT; h++)
            LgtFreeFile(h);
        for (int i = 0; i < LGT_COUNT; i++)
            LgtDelete(i);
        TempFolderTest::TearDown();
    }
    static int UsedLights()
    {
        int n = 0;
        // Adds the flag itself, which is 1 for a taken light and 0 for a deleted one. This needs
        // LgtGet to return a light for each index in range, taken or not.
        for (int i = 0; i < LGT_COUNT; i++)
            n += LgtGet(i)->used;
        return n;
    }
};

TEST_F(LightTest, WeightOfPointAndDirectionalLights)
{
    // A directional light's direction points towards the light, so {0, 1, 0} lights a surface
    // whose normal is up in full and one facing down not at all.
    const Vec3 up = {0, 1, 0}, down = {0, -1, 0};
    struct Case {
        const char* what;
        Light light;
        Vec3 point;
        const Vec3* normal;
        // Result 1 means the light does not count at this point: out of reach or of unknown type.
        // A surface turned away still gives result 0, with weight 0. The normal is a pointer
        // because null asks for the weight without any facing term.
        int result;
        float weight;
    };
    // With factor 1 the distance 2 gives 1 x 4 = 4 and so a weight of 1/4, while 16 gives exactly
    // 256 and is cut off. 15.99 gives about 255.7, which still counts with about 0.0039. The light
    // at (sqrt 3, 1, 0) is 2 away, so its direction has y = 1/2, the cosine of 60 degrees.
    const Case cases[] = {
        {"attenuation 0: full at any distance", Make(LGT_POINT, {0, 1000, 0}, {}), {0, 0, 0}, nullptr, 0, 1},
        {"factor x d^2 below 1: full", Make(LGT_POINT, {0, 0.5f, 0}, {}, 1), {0, 0, 0}, nullptr, 0, 1},
        {"factor x d^2 = 4: a quarter", Make(LGT_POINT, {0, 2, 0}, {}, 1), {0, 0, 0}, nullptr, 0, 0.25f},
        {"factor x d^2 reaching 256: none", Make(LGT_POINT, {0, 16, 0}, {}, 1), {0, 0, 0}, nullptr, 1, 0},
        {"just short of 256", Make(LGT_POINT, {0, 15.99f, 0}, {}, 1), {0, 0, 0}, nullptr, 0, 1 / (15.99f * 15.99f)},
        {"point light on the surface's back", Make(LGT_POINT, {0, 2, 0}, {}, 0), {0, 0, 0}, &down, 0, 0},
        {"point light at 60 degrees", Make(LGT_POINT, {std::sqrt(3.0f), 1, 0}, {}, 0), {0, 0, 0}, &up, 0, 0.5f},
        {"directional without a normal", Make(LGT_DIRECTIONAL, {}, {0, 1, 0}), {}, nullptr, 0, 1},
        {"directional facing the normal", Make(LGT_DIRECTIONAL, {}, {0, 1, 0}), {}, &up, 0, 1},
        {"directional on the back", Make(LGT_DIRECTIONAL, {}, {0, 1, 0}), {}, &down, 0, 0},
        {"unknown type", Make(7, {}, {0, 1, 0}), {}, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        // -1 is no possible weight, so a call that returns without writing the output fails even
        // where 0 is expected.
        float w = -1;
        Vec3 dir{};
        EXPECT_EQ(LgtLightAtPoint(&c.light, &c.point, c.normal, &w, &dir), c.result) << c.what;
        EXPECT_NEAR(w, c.weight, 1e-6) << c.what;
    }
    const Light point = Make(LGT_POINT, {0, 2, 0}, {});
    float w = -1;
    // The refusal still has to write weight 0, as the next check shows, so a caller that ignores
    // the result adds no light.
    EXPECT_EQ(LgtLightAtPoint(&point, nullptr, nullptr, &w, nullptr), 1) << "a point light needs a point";
    EXPECT_EQ(w, 0);
}

TEST_F(LightTest, SpotConesCutAndFade)
{
    // A spot 10 m up aiming straight down; the stored direction is the aim
    // negated. Cones of 40 and 80 degrees, falloff 2.
    Light spot = Make(LGT_SPOT, {0, 10, 0}, {0, 1, 0});
    // The light holds the cosine of half the cone's angle: 40 degrees becomes cos 20 = 0.940 and
    // 80 degrees becomes cos 40 = 0.766. A wider cone therefore has the smaller cosine.
    spot.cosInner = std::cos(20 * 3.141592654f / 180);
    spot.cosOuter = std::cos(40 * 3.141592654f / 180);
    spot.falloff = 2;
    // Cosine of the angle between the line from p to the light and the stored direction. The edge
    // checks below depend on this matching the cosine found by LgtLightAtPoint, so it goes through
    // the engine's own vector functions.
    auto cosAt = [&](Vec3 p) {
        Vec3 l = {spot.position.x - p.x, spot.position.y - p.y, spot.position.z - p.z};
        Vec3Normalize(&l, &l);
        float e;
        Vec3Dot(&e, &l, &spot.direction);
        return e;
    };
    float w = -1;
    const Vec3 middle = {0, 0, 0};
    // Straight below the spot the cosine is 1, inside the inner cone. Attenuation is 0, so the 10
    // m cost nothing.
    EXPECT_EQ(LgtLightAtPoint(&spot, &middle, nullptr, &w, nullptr), 0);
    EXPECT_EQ(w, 1);

    // Exactly on each cone: the cone's cosine made equal to the point's.
    const Vec3 edge = {5, 0, 0}; // between the two cones
    // At (5, 0, 0) the cosine is 10 / sqrt(125) = 0.894. Setting one cone to that value at a time
    // shows which side equality falls on: the inner cone includes its edge, the outer one excludes
    // it.
    Light atInner = spot;
    atInner.cosInner = cosAt(edge);
    EXPECT_EQ(LgtLightAtPoint(&atInner, &edge, nullptr, &w, nullptr), 0);
    EXPECT_EQ(w, 1) << "the inner cone still gives full weight";
    Light atOuter = spot;
    atOuter.cosOuter = cosAt(edge);
    EXPECT_EQ(LgtLightAtPoint(&atOuter, &edge, nullptr, &w, nullptr), 1);
    EXPECT_EQ(w, 0) << "the outer cone gives nothing";

    // Between: (1 - (e - inner) / (outer - inner)) ^ falloff.
    const Vec3 between = {6, 0, 0};
    // Here the cosine is 10 / sqrt(136) = 0.857. The way from inner to outer is (0.857 - 0.940) /
    // (0.766 - 0.940) = 0.473, so the weight is 0.527 squared, about 0.277.
    const float e = cosAt(between);
    // The formula holds only between the cones, so a changed angle or point stops the test here
    // instead of comparing against a meaningless number.
    ASSERT_LT(e, spot.cosInner);
    ASSERT_GT(e, spot.cosOuter);
    EXPECT_EQ(LgtLightAtPoint(&spot, &between, nullptr, &w, nullptr), 0);
    EXPECT_NEAR(w, std::pow(1 - (e - spot.cosInner) / (spot.cosOuter - spot.cosInner), 2.0f), 1e-6);
    const Vec3 outside = {20, 0, 0};
    EXPECT_EQ(LgtLightAtPoint(&spot, &outside, nullptr, &w, nullptr), 1);
}

TEST_F(LightTest, TableServicesAndRanges)
{
    // -2 differs both from the first index, 0, and from the -1 that a failed create writes.
    int index = -2;
    ASSERT_EQ(LgtCreate(&index, LGT_DIRECTIONAL), 0);
    EXPECT_EQ(index, 0);
    // (0, 3, 4) has length 5, so the setter has to store (0, 0.6, 0.8).
    EXPECT_EQ(LgtSetDirection(index, 0, 3, 4), 0);
    EXPECT_FLOAT_EQ(LgtGet(0)->direction.y, 0.6f);
    EXPECT_FLOAT_EQ(LgtGet(0)->direction.z, 0.8f);
    EXPECT_EQ(LgtSetColour(index, 2, 1.5f, 0), 0);
    EXPECT_EQ(LgtGet(0)->colour.x, 2) << "colours above 1 stay";
    // The nearest indices outside the table on either side.
    for (int bad : {-1, LGT_COUNT}) {
        EXPECT_EQ(LgtSetColour(bad, 1, 1, 1), 1);
        EXPECT_EQ(LgtSetDirection(bad, 1, 0, 0), 1);
        EXPECT_EQ(LgtDelete(bad), 1);
        EXPECT_EQ(LgtGet(bad), nullptr);
    }
    // Starts at 1 because the directional light already holds index 0; after this loop the table
    // is full.
    for (int i = 1; i < LGT_COUNT; i++)
        ASSERT_EQ(LgtCreate(&index, LGT_POINT), 0);
    EXPECT_EQ(LgtCreate(&index, LGT_POINT), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(LgtDelete(42), 0);
    EXPECT_EQ(LgtGet(42)->used, 0);
    EXPECT_EQ(LgtCreate(&index, LGT_SPOT), 0);
    EXPECT_EQ(index, 42) << "the first free light is reused";
}

TEST_F(LightTest, BlendsOfTheTable)
{
    const Vec3 origin = {0, 0, 0};
    // The nines show that the blend overwrites its output instead of adding to what the caller
    // left there.
    LightBlend b{{9, 9, 9}, {9, 9, 9}};
    LgtBlendLightsAtPoint(&origin, &b);
    EXPECT_EQ(b.direction.x, 0) << "no light reaching: the zero direction stays";
    EXPECT_EQ(b.direction.y, 0);
    EXPECT_EQ(b.direction.z, 0);
    EXPECT_EQ(b.colour.x + b.colour.y + b.colour.z, 0);

    // One point light reaching 256 at the origin, one 5 m along z without
    // attenuation.
    Write("points.cfg",
          "num_lights = 2\n" +
              LightBlock(0, "type = 1\n" + Colour(5, 5, 5) + Vec("position", 0, 0, 100) + "attenuationfactor = 1\n") +
              LightBlock(1, "type = 1\n" + Colour(0, 1, 0) + Vec("position", 0, 0, 5)));
    int file = 0;
    ASSERT_EQ(LgtLoadFile(&file, "points.cfg", nullptr), 0);
    int red = 0, blue = 0;
    ASSERT_EQ(LgtCreate(&red, LGT_DIRECTIONAL), 0);
    LgtSetDirection(red, 1, 0, 0);
    LgtSetColour(red, 1, 0, 0);
    ASSERT_EQ(LgtCreate(&blue, LGT_DIRECTIONAL), 0);
    LgtSetDirection(blue, 0, 1, 0);
    LgtSetColour(blue, 0, 0, 1);

    // Three lights reach the origin, along x, y and z with weight 1 each, so the sum (1, 1, 1)
    // normalises to 0.577 per axis. The light at 100 m has 1 x 10000, far past 256; had it
    // counted, its colour would show as 5 more in each channel.
    LgtBlendLightsAtPoint(&origin, &b);
    const float third = 1 / std::sqrt(3.0f);
    EXPECT_NEAR(b.direction.x, third, 1e-6);
    EXPECT_NEAR(b.direction.y, third, 1e-6);
    EXPECT_NEAR(b.direction.z, third, 1e-6);
    EXPECT_FLOAT_EQ(b.colour.x, 1);
    EXPECT_FLOAT_EQ(b.colour.y, 1) << "the far light is left out";
    EXPECT_FLOAT_EQ(b.colour.z, 1);

    // This call gets no point, so only the two directional lights can take part: (1, 1, 0)
    // normalises to 0.707 and the green of the point light disappears. The filled blend is passed
    // in again and has to be replaced.
    LgtDirectionAtPoint(&b);
    EXPECT_NEAR(b.direction.x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(b.direction.y, std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(b.direction.z, 0);
    EXPECT_FLOAT_EQ(b.colour.x, 1);
    EXPECT_FLOAT_EQ(b.colour.y, 0);
    EXPECT_FLOAT_EQ(b.colour.z, 1);

    const Vec3 normal = {1, 0, 0};
    Vec3 colour;
    // Each light is weighed against the normal on its own. Red lies along the normal and gives 1,
    // while green along z and blue along y are at right angles to it and give 0.
    LgtVertexLighting(&origin, &normal, &colour);
    EXPECT_FLOAT_EQ(colour.x, 1);
    EXPECT_FLOAT_EQ(colour.y, 0) << "the green light lies in the surface's plane";
    EXPECT_FLOAT_EQ(colour.z, 0);
}

// A directional, a point and a spot light.
const std::string kLightCfg =
    "num_lights = 3\n" + LightBlock(0, "type = 0\n" + Colour(0.5f, 0.5f, 0.4f) + Vec("direction", 0, -2, 0)) +
    LightBlock(1, "type = 1\n" + Colour(1, 0.8f, 0.6f) + Vec("position", 1, 2, 3) + "attenuationfactor = 0.01\n") +
    LightBlock(2, "type = 2\n" + Colour(2, 2, 2) + Vec("position", 0, 8, 0) + Vec("direction", 0, -3, 0) +
                      "attenuationfactor = 0.02\nspot\n{\ninnerangle = 60\nouterangle = 90\nfalloff = 1.5\n}\n");

TEST_F(LightTest, LightFilesFillAndFreeTheTable)
{
    Write("lights.cfg", kLightCfg);
    Write("flare.cfg", "size = 0.8\ntexture = flare.tga\n");
    int sun = 0;
    ASSERT_EQ(LgtCreate(&sun, LGT_DIRECTIONAL), 0); // the game's light keeps index 0

    int handle = 0;
    ASSERT_EQ(LgtLoadFile(&handle, "lights.cfg", "flare.cfg"), 0);
    EXPECT_EQ(handle, 1);
    ASSERT_EQ(UsedLights(), 4);
    // The game's light holds index 0, so the file's three lights land at 1 to 3 in file order. A
    // directional light keeps the sign of its direction, (0, -2, 0) to (0, -1, 0), whereas the
    // spot's is turned round.
    const Light* dir = LgtGet(1);
    EXPECT_EQ(dir->type, LGT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(dir->direction.y, -1) << "normalised";
    EXPECT_FLOAT_EQ(dir->colour.z, 0.4f);
    const Light* point = LgtGet(2);
    EXPECT_EQ(point->type, LGT_POINT);
    EXPECT_FLOAT_EQ(point->position.z, 3);
    EXPECT_FLOAT_EQ(point->attenuation, 0.01f);
    const Light* spot = LgtGet(3);
    EXPECT_EQ(spot->type, LGT_SPOT);
    EXPECT_FLOAT_EQ(spot->direction.y, 1) << "the aim negated and normalised";
    // The file gives full cone angles in degrees, so 60 is stored as cos 30 = 0.866 and 90 as cos
    // 45 = 0.707.
    EXPECT_NEAR(spot->cosInner, std::cos(30 * 3.141592654 / 180), 1e-6);
    EXPECT_NEAR(spot->cosOuter, std::cos(45 * 3.141592654 / 180), 1e-6);
    EXPECT_FLOAT_EQ(spot->falloff, 1.5f);

    EXPECT_EQ(LgtFreeFile(handle), 0);
    EXPECT_EQ(UsedLights(), 1) << "the file's lights go with it, the game's stays";
    EXPECT_EQ(LgtGet(0)->used, 1);
    EXPECT_EQ(LgtFreeFile(handle), 1);
    for (int bad : {0, -1, LGT_FILE_COUNT + 1})
        EXPECT_EQ(LgtFreeFile(bad), 1);

    // Loading and freeing again lands the same way: nothing was left behind.
    ASSERT_EQ(LgtLoadFile(&handle, "lights.cfg", nullptr), 0);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(UsedLights(), 4);
}

TEST_F(LightTest, LightFileCountsAndFailures)
{
    Write("lights.cfg", kLightCfg);
    const std::string one = LightBlock(0, "type = 1\n"), two = LightBlock(1, "type = 1\n");
    struct Case {
        const char* what;
        std::string text;
        int result;
        // Handle 0 means that no file is held. A file without lights loads with result 0 yet takes
        // no handle.
        int handle; // 0 or 1
        int lights;
    };
    // The refused text is 36 characters long, fewer than the 50 lights it claims. The count 5
    // passes that test, and loading then settles for the two blocks present.
    const Case cases[] = {
        {"no lights", "num_lights = 0\n", 0, 0, 0},
        {"a negative count reads as none", "num_lights = -4\n" + one, 0, 0, 0},
        {"a count beyond the file's length", "num_lights = 50\n" + one, 1, 0, 0},
        {"fewer lights than counted", "num_lights = 5\n" + one + two, 0, 1, 2},
        {"more lights than counted", "num_lights = 1\n" + one + two, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Write("case.cfg", c.text);
        int handle = -1;
        EXPECT_EQ(LgtLoadFile(&handle, "case.cfg", nullptr), c.result) << c.what;
        EXPECT_EQ(handle, c.handle) << c.what;
        EXPECT_EQ(UsedLights(), c.lights) << c.what;
        // Where the case got no handle this is refused and harmless; otherwise it empties the
        // table, so that the next case can expect handle 1 again.
        LgtFreeFile(1);
    }
    int handle = -1;
    EXPECT_EQ(LgtLoadFile(&handle, "missing.cfg", nullptr), 1);
    EXPECT_EQ(handle, 0);

    // A table with one light free takes the file's first light and skips
    // the rest; the file still loads.
    for (int i = 0; i < LGT_COUNT - 1; i++)
        ASSERT_EQ(LgtCreate(&handle, LGT_POINT), 0);
    ASSERT_EQ(LgtLoadFile(&handle, "lights.cfg", nullptr), 0);
    EXPECT_EQ(UsedLights(), LGT_COUNT);
    EXPECT_EQ(LgtGet(LGT_COUNT - 1)->type, LGT_DIRECTIONAL);
    // Only the one light the file received may go. The two that found no room must not make the
    // free touch lights created by others.
    EXPECT_EQ(LgtFreeFile(handle), 0);
    EXPECT_EQ(UsedLights(), LGT_COUNT - 1);
    for (int i = 0; i < LGT_COUNT; i++)
        LgtDelete(i);

    // Ten files at once, not eleven.
    for (int i = 0; i < LGT_FILE_COUNT; i++) {
        // Each load takes three lights, 30 in all, and the table has indices beyond 42. The
        // eleventh load is therefore refused for want of a file handle, not of lights.
        ASSERT_EQ(LgtLoadFile(&handle, "lights.cfg", nullptr), 0);
        EXPECT_EQ(handle, i + 1);
    }
    EXPECT_EQ(LgtLoadFile(&handle, "lights.cfg", nullptr), 1);
    EXPECT_EQ(handle, 0);
}

TEST_F(LightTest, FailedAllocationChangesNothing)
{
    Write("lights.cfg", kLightCfg);
    // Each allocation on the way fails in turn; a refused load leaves no
    // light and no file behind.
    for (int n = 0;; n++) {
        // n allocations succeed and the next one fails, so raising n moves the failure one step
        // further into the load on each pass.
        MemFailAfter(n);
        int handle = -1;
        const int result = LgtLoadFile(&handle, "lights.cfg", nullptr);
        // Switched off before the checks, so that the forced failure covers nothing but the load.
        MemFailAfter(-1);
        // The first n that the load no longer reaches ends the loop, and a complete load is then
        // expected: three lights under handle 1.
        if (result == 0) {
            EXPECT_EQ(handle, 1);
            EXPECT_EQ(UsedLights(), 3);
            break;
        }
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(UsedLights(), 0) << "after " << n << " allocations";
        // Keeps the loop finite if the load never succeeds.
        ASSERT_LT(n, 100);
    }
}

} // namespace
