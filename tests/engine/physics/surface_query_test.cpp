// Surface queries on small surfaces made in memory: ground under a point on
// the mesh and the height grid, ground classes and values, track positions
// on straights and arcs of open and closed lines, the zone filter, the ground
// at a track position, wheel contacts with bumps, and drag-box overlaps; on
// the demo circuit, the cached ground walk against the tree walk.
#include "engine/physics/surface_query.h"

#include "engine/core/mem.h"
#include "engine/physics/surface_bumps.h"
#include "engine/physics/surface_layers.h"
#include "tests/engine/physics/surface_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct Ground {
    int found;
    float height;
    float normal[3];
    int32_t cls;
    SurfaceValue value;
};

Ground Below(TrackSurface* s, float x, float z, float y)
{
    Ground g{};
    g.found = SrfMeshHitBelow(s, &g.height, g.normal, &g.cls, &g.value, x, z, y);
    return g;
}

Ground Nearest(TrackSurface* s, float x, float z, float y)
{
    Ground g{};
    g.found = SrfMeshHitNearest(s, &g.height, g.normal, &g.cls, &g.value, x, z, y);
    return g;
}

struct Position {
    int status;
    int section;
    float distance, lateral;
};

Position Locate(TrackSurface* s, float x, float z, float y = 0, int flags = 0, int useHeight = 1)
{
    Position p{-1, -1, -999, -999};
    p.status = SrfLocate(s, x, z, useHeight, y, flags, &p.section, &p.distance, &p.lateral);
    return p;
}

SurfaceContact Untouched()
{
    SurfaceContact c;
    std::memset(&c, 0x5a, sizeof(c));
    return c;
}

bool SameBytes(const SurfaceContact& a, const SurfaceContact& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// ---- Mesh ----

TEST(SurfaceMesh, BridgeOverARoadPicksTheLayerByHeight)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Quad(-50, -50, 50, 50, 0, 1, 0); // road
    f.Quad(-10, -3, 10, 3, 5, 3, 4);   // bridge deck
    f.BuildMesh(&s.s);
    const struct {
        float y;
        int below; // -1: nothing at most 0.5 above
        float nearest;
    } cases[] = {
        {10, 5, 5}, {5.2f, 5, 5}, {4.6f, 5, 5}, {4.4f, 0, 5}, {2, 0, 0}, {0, 0, 0}, {-0.4f, 0, 0}, {-1, -1, 0},
    };
    for (const auto& c : cases) {
        const Ground b = Below(&s.s, 1, 1, c.y);
        EXPECT_EQ(b.found, c.below < 0 ? 0 : 1) << c.y;
        if (c.below >= 0) {
            EXPECT_NEAR(b.height, c.below, 1e-5f) << c.y;
            EXPECT_EQ(b.cls, c.below == 5 ? 3 : 1);
            EXPECT_EQ(b.value.zone, c.below == 5 ? 4 : 0);
            EXPECT_FLOAT_EQ(b.normal[1], 1.0f);
        }
        EXPECT_NEAR(Nearest(&s.s, 1, 1, c.y).height, c.nearest, 1e-5f) << c.y;
    }
    // Beside the bridge only the road; beyond the mesh nothing.
    EXPECT_NEAR(Below(&s.s, 1, 20, 10).height, 0, 1e-5f);
    EXPECT_EQ(Below(&s.s, 80, 0, 10).found, 0);
    EXPECT_EQ(Nearest(&s.s, 80, 0, 10).found, 0);
    EXPECT_EQ(Below(&s.s, std::numeric_limits<float>::quiet_NaN(), 0, 10).found, 0);
}

TEST(SurfaceMesh, KeepsTenHitsAndNormalsFollowTheVertexOrder)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.maxPerLeaf = 100; // one leaf: the hits come in mesh order
    for (int i = 0; i <= 10; i++)
        f.Triangle(-1, i, -1, -1, i, 3, 3, i, -1, 0, 0);
    f.Triangle(-1, 20, -1, 3, 20, -1, -1, 24, 3, 2, 0); // wound the other way and sloped
    f.BuildMesh(&s.s);
    const Ground top = Below(&s.s, 0, 0, 100);
    EXPECT_EQ(s.s.hitCount, SRF_MAX_HITS);
    EXPECT_EQ(top.height, 9.0f); // the eleventh and twelfth were dropped

    ScopedSurface t;
    SurfaceBuilder g;
    g.Triangle(-1, 20, -1, 3, 20, -1, -1, 24, 3, 2, 0);
    g.BuildMesh(&t.s);
    const Ground slope = Below(&t.s, 0, 0, 100);
    ASSERT_EQ(slope.found, 1);
    EXPECT_FLOAT_EQ(slope.height, 21.0f);
    EXPECT_FLOAT_EQ(slope.normal[0], 0.0f);
    EXPECT_FLOAT_EQ(slope.normal[1], -1 / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(slope.normal[2], 1 / std::sqrt(2.0f));
}

TEST(SurfaceMesh, NothingWithoutANodeTree)
{
    ScopedSurface s;
    s.s.kind = SURF_MESH;
    EXPECT_EQ(Below(&s.s, 0, 0, 0).found, 0);
    EXPECT_EQ(Nearest(&s.s, 0, 0, 0).found, 0);
    EXPECT_EQ(Locate(&s.s, 0, 0).status, 1);
}

// ---- Height grid ----

// Heights in metres: with a range of 65535 and origin -32768 a sample is
// its own height.
void MetreGrid(TrackSurface* s, int nc, int nr, float cell, const std::vector<int16_t>& h)
{
    SurfaceBuilder::Grid(s, nc, nr, h, cell * (nc - 1), cell * (nr - 1), 65535, 100, -32768, 200);
}

TEST(SurfaceHeightGrid, PlanesGiveTheirHeightAndNormal)
{
    ScopedSurface s;
    // y = (x - 100) + (z - 200): rising 1 m per metre both ways, 10 m cells.
    std::vector<int16_t> h;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 5; c++)
            h.push_back(static_cast<int16_t>(10 * c + 10 * r));
    MetreGrid(&s.s, 5, 4, 10, h);
    const float points[][2] = {{120, 210}, {125, 215}, {113.5f, 211.25f}};
    for (const auto& p : points) {
        float height = -1, n[3];
        ASSERT_EQ(SrfHeightAt(&s.s, &height, n, p[0], p[1]), 1);
        EXPECT_NEAR(height, (p[0] - 100) + (p[1] - 200), 1e-3f);
        const float k = 1 / std::sqrt(3.0f);
        EXPECT_NEAR(n[0], -k, 1e-6f);
        EXPECT_NEAR(n[1], k, 1e-6f);
        EXPECT_NEAR(n[2], -k, 1e-6f);
    }
    // The far corner: the last column and row stand in for the next ones,
    // so the slope is taken over half the run there.
    float height, n[3];
    ASSERT_EQ(SrfHeightAt(&s.s, &height, n, 140, 230), 1);
    EXPECT_EQ(height, 70.0f);
    EXPECT_NEAR(n[0] / n[1], -0.5f, 1e-5f);
    EXPECT_NEAR(n[2] / n[1], -0.5f, 1e-5f);
    const float outside[][2] = {
        {99.9f, 210}, {140.1f, 210}, {120, 199.9f}, {120, 230.1f}, {std::numeric_limits<float>::quiet_NaN(), 210}};
    for (const auto& p : outside)
        EXPECT_EQ(SrfHeightAt(&s.s, &height, n, p[0], p[1]), 0);
}

TEST(SurfaceHeightGrid, SamplesSpanTheOriginToOriginPlusRange)
{
    ScopedSurface s;
    SurfaceBuilder::Grid(&s.s, 2, 2, {-32768, 32767, 0, -32768}, 10, 10, 100, 0, 5, 0);
    float h, n[3];
    const struct {
        float x, z, height;
    } cases[] = {{0, 0, 5}, {10, 0, 105}, {0, 10, 5 + 32768 * 100 / 65535.0f}, {10, 10, 5}};
    for (const auto& c : cases) {
        ASSERT_EQ(SrfHeightAt(&s.s, &h, n, c.x, c.z), 1);
        EXPECT_NEAR(h, c.height, 1e-4f);
    }
}

TEST(SurfaceHeightGrid, PatchesWornByRutsGiveTheGroundClass)
{
    ScopedSurface s;
    MetreGrid(&s.s, 3, 3, 10, std::vector<int16_t>(9, 0));
    int32_t cls = -1;
    ASSERT_EQ(SrfGridQuery(&s.s, &cls, nullptr, 110, 210), 0);
    EXPECT_EQ(cls, 7); // no patches: soil

    // Patch 0 the base, 1 and 2 over it. Masks 2 x 1: left 0, right 255.
    auto mask = [](uint8_t left, uint8_t right) {
        auto* m = static_cast<uint8_t*>(MemAlloc(2));
        m[0] = left;
        m[1] = right;
        return m;
    };
    s.s.patchCount = 3;
    s.s.patches = static_cast<GroundPatch*>(MemAlloc(3 * sizeof(GroundPatch)));
    s.s.patches[0] = {2, 0, 0, nullptr, 0.0f};
    s.s.patches[1] = {4, 2, 1, mask(0, 255), 1.0f};
    s.s.patches[2] = {5, 2, 1, mask(0, 0), 1.0f};
    const struct {
        float x;
        float opacity2;
        uint8_t right2;
        int16_t depth; // rut depth in metres at every sample
        int cls;
    } cases[] = {
        {100, 1, 0, 0, 2},        // every upper mask 0 here: the base
        {120, 1, 0, 0, 4},        // patch 1 full, patch 2 empty
        {120, 1, 255, 0, 5},      // patch 2 on top
        {120, 0.005f, 255, 0, 4}, // too faint to win, but it uses up half the threshold
        {110, 1, 0, 0, 4},        // patch 1 half there: 0.5 > 0.01
        {120, 1, 255, 1, 4},      // a 1 m rut wears patch 2 away
        {120, 1, 255, 2, 2},      // and patch 1 below it
    };
    s.s.deform.cells = static_cast<int32_t*>(MemAlloc(9 * 4));
    for (const auto& c : cases) {
        s.s.patches[2].opacity = c.opacity2;
        s.s.patches[2].mask[1] = c.right2;
        for (int i = 0; i < 9; i++)
            s.s.deform.cells[i] = static_cast<int32_t>(c.depth) * 65536 + 1234;
        ASSERT_EQ(SrfGridQuery(&s.s, &cls, nullptr, c.x, 210), 0);
        EXPECT_EQ(cls, c.cls) << c.x << " " << c.opacity2 << " " << int(c.right2) << " " << c.depth;
    }
    EXPECT_EQ(SrfGridQuery(&s.s, &cls, nullptr, 99, 210), 1);
}

TEST(SurfaceHeightGrid, ValueLayersFromTheTopDown)
{
    ScopedSurface s;
    MetreGrid(&s.s, 2, 2, 10, std::vector<int16_t>(4, 0));
    s.s.valueLayerCount = 2;
    s.s.valueLayers = static_cast<ValueLayer*>(MemAlloc(2 * sizeof(ValueLayer)));
    s.s.valueLayers[0] = {3.5f, 0, 0, nullptr};
    s.s.valueLayers[1] = {7.0f, 1, 1, static_cast<uint8_t*>(MemAlloc(1))};
    const struct {
        uint8_t top;
        float value;
    } cases[] = {{0, 3.5f}, {255, 7.0f}, {102, 3.5f}, {153, 7.0f}};
    for (const auto& c : cases) {
        s.s.valueLayers[1].mask[0] = c.top; // 102 weighs 0.4: the layer under it shows through 0.6
        int32_t cls;
        float value = -1;
        ASSERT_EQ(SrfGridQuery(&s.s, &cls, &value, 105, 205), 0);
        EXPECT_EQ(value, c.value) << int(c.top);
    }
}

// ---- Track positions ----

TEST(SurfaceLocate, OpenAndClosedLinesBeforeTheStart)
{
    // Open: a straight along +z from the origin.
    ScopedSurface open;
    SurfaceBuilder f;
    f.Straight(0, 100);
    f.BuildLines(&open.s);
    f.Quad(-200, -200, 200, 200, 0, 0);
    f.BuildMesh(&open.s);
    ASSERT_EQ(open.s.main.open, 1);
    float d, l, frac;
    ASSERT_EQ(SrfSegmentProject(&open.s.main, 0, 0, -5, &d, &l, &frac), 0);
    EXPECT_FLOAT_EQ(d, -5);
    EXPECT_FLOAT_EQ(l, 0);
    EXPECT_FLOAT_EQ(frac, -0.05f);
    const Position p = Locate(&open.s, 0, -5);
    EXPECT_EQ(p.status, 0);
    EXPECT_FLOAT_EQ(p.distance, -5);

    // The overrun counts as cost 5: a line 4.9 m to the side wins, 5.1 m loses.
    for (float side : {4.9f, 5.1f}) {
        ScopedSurface two;
        SurfaceBuilder g;
        g.Straight(0, 100);
        g.Start(1, side, -50, 0);
        g.Straight(1, 100);
        g.BuildLines(&two.s);
        g.Quad(-200, -200, 200, 200, 0, 0, 4);
        g.BuildMesh(&two.s);
        const Position q = Locate(&two.s, 0, -5);
        EXPECT_EQ(q.section, side < 5 ? 1 : 0) << side;
        EXPECT_NEAR(q.lateral, side < 5 ? -side : 0, 1e-5f);
    }

    // Closed: a stadium whose last arc ends where the first straight starts.
    ScopedSurface closed;
    SurfaceBuilder c;
    c.Straight(0, 100);
    c.Arc(0, 50 * kPi, 50);
    c.Straight(0, 100);
    c.Arc(0, 50 * kPi, 50);
    c.BuildLines(&closed.s);
    c.Quad(-200, -200, 200, 200, 0, 0);
    c.BuildMesh(&closed.s);
    ASSERT_EQ(closed.s.main.open, 0);
    EXPECT_EQ(SrfSegmentProject(&closed.s.main, 0, 0, -5, &d, &l, nullptr), 1);
    const Position q = Locate(&closed.s, 0, -5);
    EXPECT_EQ(q.status, 0);
    EXPECT_NEAR(q.distance, closed.s.main.length - 50 * std::atan(0.1f), 0.001f);
    EXPECT_NEAR(q.lateral, -0.25f, 0.01f); // 5 m along the tangent drifts off the arc by 5^2 / (2 x 50)
}

TEST(SurfaceLocate, ArcsTurnTowardsTheSignOfTheirRadius)
{
    for (float radius : {50.0f, -50.0f}) {
        ScopedSurface s;
        SurfaceBuilder f;
        f.Straight(0, 10);
        f.Arc(0, 25 * kPi, radius); // a quarter turn
        f.Straight(0, 10);
        f.BuildLines(&s.s);
        f.Quad(-300, -300, 300, 300, 0, 0);
        f.BuildMesh(&s.s);
        // 3 m to the positive side of the arc's middle: the arc's centre lies
        // at lateral +R, so the point is nearer to it for a positive radius.
        const float turn = (radius > 0 ? 1 : -1) * kPi / 4;
        const float cx = radius, cz = 10; // centre of the arc
        const float rr = std::fabs(radius) + (radius > 0 ? -3.0f : 3.0f);
        const float sign = radius > 0 ? -1.0f : 1.0f;
        const float x = cx + sign * rr * std::cos(turn);
        const float z = cz + rr * std::sin(std::fabs(turn));
        const Position p = Locate(&s.s, x, z);
        ASSERT_EQ(p.status, 0);
        EXPECT_NEAR(p.distance, 10 + 12.5f * kPi, 1e-3f) << radius;
        EXPECT_NEAR(p.lateral, 3.0f, 1e-3f) << radius;
        // Off the end the next straight takes it.
        const Position e = Locate(&s.s, radius > 0 ? 55 : -55, 65);
        EXPECT_EQ(e.status, 0);
        EXPECT_NEAR(e.distance, 10 + 25 * kPi + 5, 1e-3f);
        EXPECT_NEAR(e.lateral, radius > 0 ? -5 : 5, 1e-3f); // the lateral axis turned with the line
    }
}

// The arc projection as first written, with the library's arctangent for
// every arc: the reference for the quick refusal of far-off points.
int ReferenceArcProject(const CentreLine* line, int segment, float x, float z, float* distance, float* lateral)
{
    const CentreSegment& seg = line->segments[segment];
    const float world[2] = {x, z};
    float local[2];
    Mth2DInvTransformPoint(local, &seg.startFrame, world);
    const float p = local[0] - seg.radius, v = local[1];
    const float r = std::sqrt(p * p + v * v);
    float t, side;
    if (seg.radius > 0) {
        t = static_cast<float>((std::atan2(static_cast<double>(p), static_cast<double>(v)) + 1.570796327) *
                               57.295780181884766);
        if (t > 180.0f)
            t -= 360.0f;
        side = seg.radius - r;
    } else {
        t = static_cast<float>((1.570796327 - std::atan2(static_cast<double>(p), static_cast<double>(v))) *
                               57.295780181884766);
        if (t < -180.0f)
            t += 360.0f;
        side = r + seg.radius;
    }
    if (t < 0 && t + 360.0f <= seg.arcAngle)
        t += 360.0f;
    const float f = seg.arcAngle != 0 ? t / seg.arcAngle : 0;
    if (t < 0 || t > seg.arcAngle)
        return 1;
    *distance = seg.startDistance + f * seg.length;
    *lateral = side;
    return 0;
}

// Points all round arcs of many turns, both ways, closest at the turn's ends:
// the projection answers exactly as the reference, refusals included.
TEST(SurfaceLocate, ArcProjectionMatchesTheArctangentAllRound)
{
    for (float radius : {30.0f, -30.0f}) {
        for (float turn : {10.0f, 90.0f, 179.0f, 181.0f, 270.0f, 358.9f, 359.5f}) {
            ScopedSurface s;
            SurfaceBuilder b;
            b.Straight(0, 20);
            b.Arc(0, std::fabs(radius) * turn * kPi / 180.0f, radius);
            b.Straight(0, 20);
            b.BuildLines(&s.s);
            ASSERT_EQ(s.s.main.open, 1);
            const CentreSegment& seg = s.s.main.segments[1];
            std::vector<float> angles;
            for (float a = 0.0f; a < 360.0f; a += 0.37f)
                angles.push_back(a);
            for (float edge : {0.0f, seg.arcAngle, 360.0f})
                for (float d : {-0.6f, -0.5f, -0.4f, -1e-3f, 0.0f, 1e-3f, 0.4f, 0.5f, 0.6f})
                    angles.push_back(edge + d);
            for (float distance : {0.0f, 0.01f, 5.0f, 29.0f, 31.0f, 400.0f}) {
                for (float a : angles) {
                    // Local (lateral, along) around the centre at (radius, 0).
                    const float rad = a * kPi / 180.0f;
                    const float sign = radius > 0 ? 1.0f : -1.0f;
                    const float local[2] = {radius - sign * distance * std::cos(rad), distance * std::sin(rad)};
                    float world[2];
                    Mth2DTransformPoint(world, &seg.startFrame, local);
                    float d0 = -1, l0 = -1, d1 = -1, l1 = -1;
                    const int want = ReferenceArcProject(&s.s.main, 1, world[0], world[1], &d0, &l0);
                    ASSERT_EQ(SrfSegmentProject(&s.s.main, 1, world[0], world[1], &d1, &l1, nullptr), want)
                        << radius << " " << turn << " " << distance << " " << a;
                    EXPECT_EQ(d1, d0);
                    EXPECT_EQ(l1, l0);
                }
            }
        }
    }
}

TEST(SurfaceLocate, ArcsOverHalfATurnKeepTheirWholeAngle)
{
    // A closed circle in one arc, either way round, and a 270-degree hairpin:
    // the last part of the turn is still on the arc.
    for (float radius : {50.0f, -50.0f}) {
        ScopedSurface s;
        SurfaceBuilder f;
        f.Arc(0, 100 * kPi, radius);
        f.BuildLines(&s.s);
        f.Quad(-200, -200, 200, 200, 0, 0);
        f.BuildMesh(&s.s);
        ASSERT_EQ(s.s.main.open, 0);
        for (float turn : {0.1f, 0.5f, 0.8f, 0.95f}) {
            const float a = 2 * kPi * turn;
            const float x = radius - radius * std::cos(a), z = std::fabs(radius) * std::sin(a);
            const Position p = Locate(&s.s, x * 0.9f + radius * 0.1f, z * 0.9f);
            ASSERT_EQ(p.status, 0) << radius << " " << turn;
            EXPECT_NEAR(p.distance, turn * 100 * kPi, 1e-2f) << radius << " " << turn;
            EXPECT_NEAR(p.lateral, radius > 0 ? 5 : -5, 1e-3f);
        }
    }
    ScopedSurface h;
    SurfaceBuilder g;
    g.Straight(0, 50);
    g.Arc(0, 15 * kPi, 10); // 270 degrees around (10, 50)
    g.Straight(0, 50);
    g.BuildLines(&h.s);
    g.Quad(-200, -200, 200, 200, 0, 0);
    g.BuildMesh(&h.s);
    const Position p = Locate(&h.s, 10 + 11 * std::cos(kPi / 4), 50 - 11 * std::sin(kPi / 4)); // 225 degrees in
    ASSERT_EQ(p.status, 0);
    EXPECT_NEAR(p.distance, 50 + 10 * 1.25f * kPi, 1e-3f);
    EXPECT_NEAR(p.lateral, -1, 1e-3f);
}

// Main line along +z with a pit lane 20 m to its right; ground zones: the
// main road 0, the pit road 1, a shared apron 4.
void PitLaneSurface(TrackSurface* s)
{
    SurfaceBuilder f;
    f.Straight(0, 200);
    f.Start(1, 20, 50, 0);
    f.Straight(1, 100);
    f.BuildLines(s);
    f.Quad(-6, 0, 6, 200, 0, 0, 0);
    f.Quad(16, 50, 24, 150, 0, 0, 1);
    f.Quad(6, 90, 16, 110, 0, 0, 4);
    f.BuildMesh(s);
}

TEST(SurfaceLocate, ZonesKeepGroundToItsLine)
{
    ScopedSurface s;
    PitLaneSurface(&s.s);
    const struct {
        float x, z;
        int flags;
        int section;
        float distance, lateral;
    } cases[] = {
        {2, 60, 0, 0, 60, 2},    // main road
        {21, 60, 0, 1, 10, 1},   // pit road: section 1 only
        {21, 60, 1, 0, 60, 21},  // main line only: zones not looked at
        {12, 100, 0, 1, 50, -8}, // apron: both may take it, the nearer line wins
        {12, 100, 1, 0, 100, 12},
    };
    for (const auto& c : cases) {
        const Position p = Locate(&s.s, c.x, c.z, 0, c.flags);
        ASSERT_EQ(p.status, 0) << c.x << "," << c.z;
        EXPECT_EQ(p.section, c.section) << c.x << "," << c.z;
        EXPECT_NEAR(p.distance, c.distance, 1e-4f);
        EXPECT_NEAR(p.lateral, c.lateral, 1e-4f);
    }
    // Ground of a section that the surface does not have: zone 5 is main-line
    // ground then.
    for (int i = 0; i < s.s.triangleCount; i++)
        s.s.triangleZones[i] = s.s.triangleZones[i] == 0 ? 5 : s.s.triangleZones[i];
    EXPECT_EQ(Locate(&s.s, 2, 60).section, 0);
}

TEST(SurfaceLocate, HeightPicksTheLayerAndTheLine)
{
    // A straight main line on the ground and a bridge line 6 m up crossing it.
    ScopedSurface s;
    SurfaceBuilder f;
    f.Straight(0, 100);
    f.Start(1, -50, 50, 90);
    f.Straight(1, 100, 6);
    f.BuildLines(&s.s);
    f.Quad(-5, 0, 5, 100, 0, 0, 0);
    f.Quad(-50, 46, 50, 54, 6, 0, 1);
    f.BuildMesh(&s.s);
    const Position road = Locate(&s.s, 1, 51, 0.3f);
    EXPECT_EQ(road.section, 0);
    EXPECT_NEAR(road.distance, 51, 1e-4f);
    const Position bridge = Locate(&s.s, 1, 51, 6.3f);
    EXPECT_EQ(bridge.section, 1);
    EXPECT_NEAR(bridge.distance, 51, 1e-4f);
    EXPECT_NEAR(bridge.lateral, -1, 1e-4f);
}

// ---- Ground at a track position ----

TEST(SurfaceTrackPoint, PointDirectionAndGroundAlongAnArc)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Arc(0, 50 * kPi, 100, 0); // a quarter turn to the right, flat
    f.BuildLines(&s.s);
    f.Quad(-300, -300, 300, 300, 0, 6, 0);
    f.Quad(-300, -300, 300, 300, 8, 4, 0); // a deck 8 m up over everything
    f.BuildMesh(&s.s);
    SurfaceContact c = Untouched();
    ASSERT_EQ(SrfTrackPoint(&s.s, 0, 25 * kPi, 2, &c), 0); // a quarter turn in, 2 m to the right
    EXPECT_NEAR(c.x, 100 - 98 * std::cos(kPi / 4), 1e-3f);
    EXPECT_NEAR(c.z, 98 * std::sin(kPi / 4), 1e-3f);
    EXPECT_EQ(c.height, 0.0f); // nearest to the centre line's height
    EXPECT_EQ(c.cls, 6);
    EXPECT_EQ(c.fromGrid, 0);
    EXPECT_NEAR(c.direction[0], std::sin(kPi / 4), 1e-5f);
    EXPECT_EQ(c.direction[1], 0.0f);
    EXPECT_NEAR(c.direction[2], std::cos(kPi / 4), 1e-5f);
    EXPECT_EQ(c.groove, 0.0f);
    EXPECT_EQ(c.wetness, 0.0f);
    // Track-position fields are not written.
    const SurfaceContact fill = Untouched();
    EXPECT_EQ(std::memcmp(&c.section, &fill.section, 12), 0);

    // Round trip: the track position of the point found.
    const Position p = Locate(&s.s, c.x, c.z, c.height);
    EXPECT_NEAR(p.distance, 25 * kPi, 1e-3f);
    EXPECT_NEAR(p.lateral, 2, 1e-3f);

    // Nothing to answer: outputs stay.
    for (int section : {-1, 1, 4}) {
        SurfaceContact u = Untouched();
        EXPECT_EQ(SrfTrackPoint(&s.s, section, 10, 0, &u), 1);
        EXPECT_TRUE(SameBytes(u, Untouched()));
    }
    SurfaceContact u = Untouched();
    EXPECT_EQ(SrfTrackPoint(&s.s, 0, 10, 500, &u), 1); // no ground 500 m to the side
    EXPECT_TRUE(SameBytes(u, Untouched()));
}

TEST(SurfaceTrackPoint, HigherGroundOfTheGridWinsOverTheMesh)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Straight(0, 100);
    f.BuildLines(&s.s);
    f.Quad(-10, 0, 10, 100, 0, 1, 0);
    f.BuildMesh(&s.s);
    SurfaceBuilder::Grid(&s.s, 2, 2, {0, 0, 0, 0}, 20, 20, 65535, -10, -32767.5f, 40);
    SurfaceContact c = Untouched();
    ASSERT_EQ(SrfTrackPoint(&s.s, 0, 50, 0, &c), 0); // grid at 0.5 over mesh at 0
    EXPECT_EQ(c.fromGrid, 1);
    EXPECT_FLOAT_EQ(c.height, 0.5f);
    EXPECT_EQ(c.cls, 7);
    ASSERT_EQ(SrfTrackPoint(&s.s, 0, 20, 0, &c), 0); // off the grid
    EXPECT_EQ(c.fromGrid, 0);
    EXPECT_EQ(c.height, 0.0f);
}

// ---- Wheel contacts ----

TEST(SurfaceQueryRadius, BumpsOnBoundMeshGroundOnly)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Straight(0, 100);
    f.BuildLines(&s.s);
    f.Material("asphalt", {0.01f, 1.3f, 0.004f, 0.27f}, {0, 1, 2, 8});
    f.Quad(-10, 0, 0, 100, 0, 1, 0);   // asphalt: bumps
    f.Quad(0, 0, 10, 100, 0, 6, 0);    // kerb: no material bound
    f.Quad(-10, -20, 10, 0, 0, 20, 0); // a class out of range
    f.BuildMesh(&s.s);
    const struct {
        float x, z;
        bool bumped;
    } cases[] = {{-3.3f, 40.7f, true}, {3.3f, 40.7f, false}, {1.1f, -5.3f, false}};
    for (const auto& c : cases) {
        SurfaceContact k = Untouched();
        ASSERT_EQ(SrfQueryRadius(&s.s, c.x, c.z, 0.2f, 1, &k), 0);
        float bump = 0;
        if (c.bumped)
            SrfNoiseOctaves(&bump, &s.s.materials[0], c.x, c.z);
        EXPECT_EQ(k.height, bump);
        EXPECT_NE(c.bumped, bump == 0.0f);
        EXPECT_EQ(k.x, c.x);
        EXPECT_EQ(k.z, c.z);
        EXPECT_EQ(k.fromGrid, 0);
        EXPECT_EQ(k.direction[0], 0.0f);
        EXPECT_EQ(k.groove, 0.0f);
        // flags 1: the track position is not looked for, its fields stay.
        const SurfaceContact fill = Untouched();
        EXPECT_EQ(std::memcmp(&k.section, &fill.section, 12), 0);
    }
}

TEST(SurfaceQueryRadius, LocatesWithFlagsZeroAndFailsLeavingTheContact)
{
    ScopedSurface s;
    PitLaneSurface(&s.s);
    s.s.wetLevel = SrfFractionToCell(0.25);
    SurfaceContact k = Untouched();
    ASSERT_EQ(SrfQueryRadius(&s.s, 21, 60, 0.1f, 0, &k), 0);
    EXPECT_EQ(k.section, 1);
    EXPECT_NEAR(k.distance, 10, 1e-4f);
    EXPECT_NEAR(k.lateral, 1, 1e-4f);
    EXPECT_NEAR(k.wetness, 0.25f, 1e-6f); // no wetness grid: the level everywhere
    EXPECT_EQ(k.groove, 0.0f);
    EXPECT_EQ(k.value.zone, 1);

    int section = -1;
    float d = -1, l = -1, groove = -1, marbles = -1, wet = -1;
    ASSERT_EQ(SrfQuery(&s.s, 2, 60, 0.1f, &section, &d, &l, &groove, &marbles, &wet), 0);
    EXPECT_EQ(section, 0);
    EXPECT_NEAR(d, 60, 1e-4f);
    EXPECT_NEAR(wet, 0.25f, 1e-6f);
    EXPECT_EQ(SrfQuery(&s.s, 100, 60, 0, &section, &d, &l, &groove, &marbles, &wet), 1);
    EXPECT_EQ(section, 0);

    // No ground, or ground no line takes: 1, contact as it was.
    SurfaceContact u = Untouched();
    EXPECT_EQ(SrfQueryRadius(&s.s, 100, 60, 0, 0, &u), 1);
    EXPECT_EQ(SrfQueryRadius(&s.s, 2, 60, -3, 0, &u), 1); // the road is 3 m above
    EXPECT_TRUE(SameBytes(u, Untouched()));
}

TEST(SurfaceQueryRadius, HeightGridGroundIsFinal)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Material("soil", {0.05f, 1.0f}, {7});
    f.BuildMesh(&s.s);
    SurfaceBuilder::Grid(&s.s, 2, 2, {0, 0, 0, 0}, 20, 20, 65535, 0, -32767.5f, 0);
    SurfaceContact k = Untouched();
    ASSERT_EQ(SrfQueryRadius(&s.s, 3.3f, 4.7f, 10, 1, &k), 0);
    EXPECT_EQ(k.fromGrid, 1);
    EXPECT_EQ(k.cls, 7);
    EXPECT_FLOAT_EQ(k.height, 0.5f); // no bump on the grid
    EXPECT_FLOAT_EQ(k.normal[1], 1.0f);
    s.s.kind = SURF_NONE;
    EXPECT_EQ(SrfQueryRadius(&s.s, 3.3f, 4.7f, 10, 1, &k), 1);
}

TEST(SurfaceQueryRadius, GroundThatNoLineTakes)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Straight(0, 100);
    f.BuildLines(&s.s);
    f.Quad(-200, -200, 200, 200, 0, 0);
    f.BuildMesh(&s.s);
    s.s.main.segmentCount = 0; // ground, but no centre line
    EXPECT_EQ(Locate(&s.s, 1, 40).status, 1);
    SurfaceContact u = Untouched();
    EXPECT_EQ(SrfQueryRadius(&s.s, 1, 40, 0, 0, &u), 1);
    EXPECT_TRUE(SameBytes(u, Untouched()));
    ASSERT_EQ(SrfQueryRadius(&s.s, 1, 40, 0, 1, &u), 0); // the ground alone is there
    EXPECT_EQ(u.height, 0.0f);
    s.s.main.segmentCount = 1;
}

// ---- Drag boxes ----

std::vector<BoxOverlap> gOverlaps;

void Collect(const BoxOverlap* o, const Mat4*, const Vec3* centre)
{
    gOverlaps.push_back(*o);
    EXPECT_EQ(centre->x, o->frame.m[3]);
}

DragBox Drag(int kind, float value, Vec3 centre, Vec3 size, Vec3 axisA = {1, 0, 0}, Vec3 axisB = {0, 1, 0})
{
    DragBox b;
    std::memset(&b, 0, sizeof(b));
    b.kind = kind;
    b.value = value;
    std::memcpy(b.centre, &centre, 12);
    std::memcpy(b.size, &size, 12);
    std::memcpy(b.axisA, &axisA, 12);
    std::memcpy(b.axisB, &axisB, 12);
    SrfBoxPrepare(&b);
    return b;
}

TEST(SurfaceBoxes, OverlapsInTheQueryFrame)
{
    ScopedSurface s;
    DragBox boxes[] = {
        Drag(1, 0.5f, {0, 0, 0}, {2, 2, 2}),
        Drag(2, 0.7f, {50, 0, 0}, {2, 2, 2}),
        // Turned a quarter about y: its 4 m side runs along world z.
        Drag(3, 0.9f, {0, 0, 10}, {4, 2, 1}, {0, 0, -1}, {0, 1, 0}),
    };
    s.s.dragCount = s.s.dragCapacity = 3;
    s.s.drags = static_cast<DragBox*>(MemAlloc(sizeof(boxes)));
    std::memcpy(s.s.drags, boxes, sizeof(boxes));
    EXPECT_FLOAT_EQ(boxes[2].prepared.halfExtents[0], 0.5f);
    EXPECT_FLOAT_EQ(boxes[2].prepared.halfExtents[2], 2.0f);

    PreparedBox q;
    std::memset(&q, 0, sizeof(q));
    q.user = 77;
    Mat4Identity(&q.frame);
    Mat4RotateY(&q.frame, 90); // the query's local x runs along world -z or +z
    q.frame.m[3] = 0.25f;
    q.frame.m[11] = 1.5f;
    for (int k = 0; k < 3; k++) {
        q.localMin[k] = -1;
        q.localMax[k] = 1;
    }
    gOverlaps.clear();
    ASSERT_EQ(SrfBoxQuery(&s.s, &q, Collect), 0);
    ASSERT_EQ(gOverlaps.size(), 1u);
    const BoxOverlap& o = gOverlaps[0];
    EXPECT_EQ(o.user, 77u);
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.value, 0.5f);
    // World overlap x [-0.75, 1], z [0.5, 1]: along the query's x (world z)
    // 0.5, its z (world x) 1.75, y 2.
    EXPECT_NEAR(o.size[0], 0.5f, 1e-5f);
    EXPECT_NEAR(o.size[1], 2.0f, 1e-5f);
    EXPECT_NEAR(o.size[2], 1.75f, 1e-5f);
    EXPECT_NEAR(o.frame.m[3], 0.125f, 1e-5f);
    EXPECT_NEAR(o.frame.m[7], 0.0f, 1e-5f);
    EXPECT_NEAR(o.frame.m[11], 0.75f, 1e-5f);
    EXPECT_EQ(o.frame.m[0], q.frame.m[0]);

    // Reaching into the turned box and the first one: both, in order.
    q.frame.m[11] = 8.5f;
    q.localMax[0] = 8; // along world z in one direction or the other: make it long both ways
    q.localMin[0] = -8;
    gOverlaps.clear();
    SrfBoxQuery(&s.s, &q, Collect);
    ASSERT_EQ(gOverlaps.size(), 2u);
    EXPECT_EQ(gOverlaps[0].kind, 1);
    EXPECT_EQ(gOverlaps[1].kind, 3);
    EXPECT_NEAR(gOverlaps[1].size[0], 4.0f, 1e-5f);
    EXPECT_NEAR(gOverlaps[1].size[2], 1.0f, 1e-5f); // world x [-0.5, 0.5] of the box

    // Touching faces do not overlap.
    q.frame.m[3] = 2;
    q.frame.m[11] = 0;
    q.localMin[0] = -1;
    q.localMax[0] = 1;
    gOverlaps.clear();
    SrfBoxQuery(&s.s, &q, Collect);
    EXPECT_TRUE(gOverlaps.empty());
}

// ---- The cached walk on the demo circuit ----

// The hits of one point, with the hit count in front.
std::vector<uint8_t> HitBytes(const TrackSurface& s)
{
    std::vector<uint8_t> out(sizeof(int32_t) + sizeof(SurfaceHit) * static_cast<size_t>(s.hitCount));
    std::memcpy(out.data(), &s.hitCount, sizeof(int32_t));
    std::memcpy(out.data() + sizeof(int32_t), s.hits, sizeof(SurfaceHit) * static_cast<size_t>(s.hitCount));
    return out;
}

// The demo circuit's ground mesh with its cache.
::testing::AssertionResult OpenDemoSurface(TrackSurface* s)
{
    const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    if (SrfReadTrp(s, path.c_str()) != 0 || !s->walkCache)
        return ::testing::AssertionFailure() << "cannot read " << path;
    return ::testing::AssertionSuccess();
}

// The hits of (x, z) asked by vehicle owner, left in s, against the walk's.
::testing::AssertionResult OwnedHitsAreTheWalks(TrackSurface* s, int owner, float x, float z)
{
    s->hitCount = 0;
    SrfMeshWalkHits(s, 1, x, z);
    const std::vector<uint8_t> walked = HitBytes(*s);
    SrfCacheSetOwner(s, owner);
    s->hitCount = 0;
    SrfMeshCollectHits(s, 1, x, z);
    SrfCacheSetOwner(s, 0);
    if (HitBytes(*s) != walked)
        return ::testing::AssertionFailure() << "the cache's hits differ at " << x << ", " << z;
    return ::testing::AssertionSuccess();
}

// Points where the ground mesh is (vertices exactly, triangle centres, and
// points strewn around them), visited the way wheels go: runs of nearby
// points, then a jump elsewhere. The cached path must give the walk's hits
// byte for byte, in the walk's order.
TEST(SurfaceMeshCache, SameHitsAsTheWalkAllOverTheDemoCircuit)
{
    TrackSurface s{};
    const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(SrfReadTrp(&s, path.c_str()), 0);
    ASSERT_GT(s.nodeCount, 1);
    const auto* v = reinterpret_cast<const Vec3*>(s.vertices);
    uint32_t seed = 12345;
    auto jitter = [&seed](float span) {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * span;
    };
    std::vector<std::pair<float, float>> points;
    const int stride = s.triangleCount / 2000 > 0 ? s.triangleCount / 2000 : 1;
    for (int t = 0; t < s.triangleCount; t += stride) {
        const int32_t* tri = s.triangles + 3 * t;
        const Vec3& a = v[tri[0]];
        const Vec3& b = v[tri[1]];
        const Vec3& c = v[tri[2]];
        const float cx = (a.x + b.x + c.x) / 3.0f, cz = (a.z + b.z + c.z) / 3.0f;
        points.emplace_back(a.x, a.z);
        points.emplace_back(cx, cz);
        // A wheel's probes over a few steps: within a metre, drifting.
        for (int k = 0; k < 12; k++)
            points.emplace_back(cx + jitter(2.0f) + 0.2f * static_cast<float>(k), cz + jitter(2.0f));
        points.emplace_back(cx + jitter(8.0f), cz + jitter(8.0f));
    }
    int withHits = 0;
    for (const auto& [x, z] : points) {
        s.hitCount = 0;
        SrfMeshWalkHits(&s, 1, x, z);
        const std::vector<uint8_t> walked = HitBytes(s);
        s.hitCount = 0;
        SrfMeshCollectHits(&s, 1, x, z);
        ASSERT_EQ(HitBytes(s), walked) << "at " << x << ", " << z;
        withHits += s.hitCount > 0;
    }
    EXPECT_GT(withHits, static_cast<int>(points.size()) / 2);
    // The cache served these points rather than the walk behind it.
    int filled = 0;
    for (const SurfaceCacheSlot& slot : s.walkCache->slots)
        filled += slot.state == 1;
    EXPECT_GT(filled, 0);
    SrfClose(&s);
}

// Fifty vehicles spread round the lap, each asking near its own place in
// turn, as the server's remote bikes do: each keeps its own slot (filled
// once while it stays in its box), the answers stay the walk's, and queries
// of no vehicle fill a shared slot only where a miss repeats nearby.
TEST(SurfaceMeshCache, EachVehicleKeepsItsOwnSlot)
{
    TrackSurface s{};
    ASSERT_TRUE(OpenDemoSurface(&s));
    const auto* v = reinterpret_cast<const Vec3*>(s.vertices);
    constexpr int kVehicles = 50;
    for (int round = 0; round < 3; round++) {
        for (int k = 0; k < kVehicles; k++) {
            const int t = (s.triangleCount / kVehicles) * k;
            const Vec3& a = v[s.triangles[3 * t]];
            const float x = a.x + 0.1f * static_cast<float>(round), z = a.z;
            ASSERT_TRUE(OwnedHitsAreTheWalks(&s, 100 + k, x, z)) << k;
        }
    }
    int owned = 0;
    for (const SurfaceCacheOwner& o : s.walkCache->owners) {
        if (o.key == 0)
            continue;
        owned++;
        ASSERT_NE(o.slot, nullptr);
        // Filled on the first round and kept: centred where that one asked.
        const int k = o.key - 100;
        const Vec3& a = v[s.triangles[3 * ((s.triangleCount / kVehicles) * k)]];
        EXPECT_EQ(o.slot->minX, a.x - 1.5f) << k;
    }
    EXPECT_EQ(owned, kVehicles);
    for (const SurfaceCacheSlot& slot : s.walkCache->slots)
        EXPECT_EQ(slot.state, 0);

    // Without an owner: a lone miss walks, a second one close by fills.
    const Vec3& a = v[s.triangles[0]];
    SrfMeshCollectHits(&s, 1, a.x, a.z);
    EXPECT_EQ(s.walkCache->slots[0].state, 0);
    SrfMeshCollectHits(&s, 1, a.x + 0.5f, a.z);
    EXPECT_NE(s.walkCache->slots[0].state, 0);
    SrfClose(&s);
}

// A bike riding on, its front wheel asked first and its rear 1.4 m behind,
// every 0.8 m (40 m/s on the server's ground ticks), straight along x, along
// z and across: its slot reaches ahead as it is refilled, so it is refilled
// every few ticks rather than every other, the rear wheel stays in the box
// the front one filled, and every answer is the walk's.
TEST(SurfaceMeshCache, ARidingVehiclesSlotReachesAhead)
{
    TrackSurface s{};
    ASSERT_TRUE(OpenDemoSurface(&s));
    const auto* v = reinterpret_cast<const Vec3*>(s.vertices);
    auto ground = [&s](float x, float z) {
        s.hitCount = 0;
        SrfMeshWalkHits(&s, 1, x, z);
        return s.hitCount > 0;
    };
    const float ways[][2] = {{1, 0}, {0, -1}, {0.6f, 0.8f}, {-0.8f, -0.6f}};
    for (int w = 0; w < 4; w++) {
        const float dx = ways[w][0], dz = ways[w][1];
        // A start with ground under it there and 24 and 48 m on.
        Vec3 a{};
        for (int t = 0; t < s.triangleCount; t += 7) {
            a = v[s.triangles[3 * t]];
            if (ground(a.x, a.z) && ground(a.x + 24 * dx, a.z + 24 * dz) && ground(a.x + 48 * dx, a.z + 48 * dz))
                break;
        }
        constexpr int kTicks = 60;
        int fills = 0, hits = 0;
        float lastX = 0, lastZ = 0;
        SurfaceCacheSlot* slot = nullptr;
        for (int tick = 0; tick < kTicks; tick++) {
            const float along = 0.8f * static_cast<float>(tick);
            for (float back : {0.0f, 1.4f}) {
                const float x = a.x + dx * (along - back), z = a.z + dz * (along - back);
                ASSERT_TRUE(OwnedHitsAreTheWalks(&s, 7 + w, x, z)) << w << " at " << tick;
                hits += s.hitCount > 0;
                for (const SurfaceCacheOwner& o : s.walkCache->owners)
                    if (o.key == 7 + w)
                        slot = o.slot;
                ASSERT_NE(slot, nullptr);
                ASSERT_EQ(slot->state, 1);
                if (slot->fillX != lastX || slot->fillZ != lastZ) {
                    fills++;
                    // Only the front wheel leaves the box.
                    EXPECT_EQ(back, 0.0f) << w << " at " << tick;
                    lastX = slot->fillX, lastZ = slot->fillZ;
                }
            }
        }
        EXPECT_GT(hits, kTicks / 2) << w;
        // Without the reach ahead: 30 to 59 refills.
        EXPECT_LE(fills, kTicks / 4) << w;
    }
    SrfClose(&s);
}

// A kart's sixty probes span more than half a box across: asked step after
// step as the kart rolls on, they share one box, refilled now and then with
// the room ahead, instead of two wheels taking it from each other every
// step; the answers stay the walk's.
TEST(SurfaceMeshCache, AWideVehicleKeepsOneBox)
{
    TrackSurface s{};
    const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(SrfReadTrp(&s, path.c_str()), 0);
    ASSERT_NE(s.walkCache, nullptr);
    const auto* v = reinterpret_cast<const Vec3*>(s.vertices);
    const Vec3& start = v[s.triangles[0]];
    const float heading = 0.6f, c = std::cos(heading), n = std::sin(heading);
    int fills = 0;
    float lastMinX = 0.0f, lastMinZ = 0.0f;
    constexpr int kSteps = 200;
    for (int step = 0; step < kSteps; step++) {
        SrfCacheSetOwner(&s, 7);
        const float along = 0.03f * static_cast<float>(step);
        for (int wheel = 0; wheel < 4; wheel++) {
            for (int probe = 0; probe < 15; probe++) {
                // Local x across (tread +-0.8 m), z along (+-0.6 m and the fan).
                const float lx = (wheel % 2 == 0 ? -0.7f : 0.7f) + 0.06f * static_cast<float>(probe % 3 - 1);
                const float lz = (wheel < 2 ? 0.6f : -0.45f) + along + 0.05f * static_cast<float>(probe / 3 - 2);
                const float x = start.x + lx * c + lz * n, z = start.z - lx * n + lz * c;
                s.hitCount = 0;
                SrfMeshWalkHits(&s, 1, x, z);
                const std::vector<uint8_t> walked = HitBytes(s);
                s.hitCount = 0;
                SrfMeshCollectHits(&s, 1, x, z);
                ASSERT_EQ(HitBytes(s), walked) << step << " " << wheel << " " << probe;
            }
        }
        SrfCacheSetOwner(&s, 0);
        const SurfaceCacheSlot* slot = nullptr;
        for (const SurfaceCacheOwner& o : s.walkCache->owners)
            if (o.key == 7)
                slot = o.slot;
        ASSERT_NE(slot, nullptr);
        if (step == 0 || slot->minX != lastMinX || slot->minZ != lastMinZ)
            fills++;
        lastMinX = slot->minX, lastMinZ = slot->minZ;
    }
    // Six metres rolled: a handful of boxes, not two a step.
    EXPECT_LE(fills, 10);
    SrfClose(&s);
}

// SrfLocate on the main line as first written: every segment projected,
// the cost of each fit worked out, the last of the cheapest kept.
Position ReferenceLocateMain(TrackSurface* s, float x, float z, float y)
{
    s->hitCount = 0;
    SrfMeshWalkHits(s, 1, x, z);
    Position best{1, 0, 0, 0};
    float bestCost = 0;
    const CentreLine& line = s->main;
    for (int k = 0; k < line.segmentCount && s->hitCount > 0; k++) {
        float d, side, f;
        if (SrfSegmentProject(&line, k, x, z, &d, &side, &f))
            continue;
        const float hk = line.segments[k].endHeight;
        const float hp = line.segments[k == 0 ? line.segmentCount - 1 : k - 1].endHeight;
        const float hc = hp + (hk - hp) * (f < 0 ? 0 : (f > 1 ? 1 : f));
        int nearest = 0;
        for (int h = 1; h < s->hitCount; h++)
            if (std::fabs(s->hits[h].height - hc) < std::fabs(s->hits[nearest].height - hc))
                nearest = h;
        const float overrun = d < 0 ? d : (d > line.length ? d - line.length : 0);
        float cost = std::fabs(overrun) + std::fabs(side);
        cost += 10 * std::fabs(y - s->hits[nearest].height);
        if (best.status != 0 || cost <= bestCost) {
            best = Position{0, 0, d, side};
            bestCost = cost;
        }
    }
    return best;
}

// All round the demo circuit, on the track and far to either side: the
// track position is the one the full search over the segments finds, whatever
// segment the last location left to start from (the one before, the circuit's
// first, middle and last, one out of range).
TEST(SurfaceMeshCache, DemoCircuitPositionsMatchTheFullSearch)
{
    ScopedSurface s;
    const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(SrfReadTrp(&s.s, path.c_str()), 0);
    const int last = s.s.main.segmentCount - 1;
    const int hints[][2] = {{-2, 0}, {0, 0}, {0, last / 2}, {0, last}, {0, last + 1}, {5, 0}};
    int located = 0;
    for (float d = 0.0f; d < s.s.main.length; d += 7.0f) {
        for (float lateral : {-45.0f, -12.0f, -3.0f, 0.0f, 2.5f, 9.0f, 30.0f}) {
            SurfaceContact c;
            std::memset(&c, 0, sizeof(c));
            if (SrfTrackPoint(&s.s, 0, d, lateral, &c))
                continue;
            for (float lift : {0.0f, 0.4f}) {
                const Position want = ReferenceLocateMain(&s.s, c.x, c.z, c.height + lift);
                for (const auto& hint : hints) {
                    // {-2, 0}: the hint the previous point left.
                    if (hint[0] != -2) {
                        s.s.locateLine = hint[0];
                        s.s.locateSegment = hint[1];
                    }
                    const Position got = Locate(&s.s, c.x, c.z, c.height + lift, 1);
                    ASSERT_EQ(got.status, want.status) << d << " " << lateral;
                    if (want.status != 0)
                        continue;
                    located++;
                    EXPECT_EQ(got.section, 0);
                    EXPECT_EQ(got.distance, want.distance) << d << " " << lateral << " " << hint[1];
                    EXPECT_EQ(got.lateral, want.lateral) << d << " " << lateral << " " << hint[1];
                }
            }
        }
    }
    EXPECT_GT(located, 100);
}

// A wheel's fifteen probes asked at once give each probe the answer it gets
// alone, byte for byte, found or not (a miss leaves its contact as it was):
// on and off the track, with ground more than 0.5 above a probe, in a cluster
// too wide for one box (answered point by point), and with no owner set.
TEST(SurfaceQueryRadiusMany, EachProbeGetsItsOwnAnswer)
{
    ScopedSurface s;
    ASSERT_TRUE(OpenDemoSurface(&s.s));
    struct Case {
        float spread, lift;
        int owner;
    };
    const Case cases[] = {{0.3f, 0.3f, 7}, {0.3f, -0.7f, 7}, {0.3f, 0.3f, 0}, {9.0f, 0.3f, 7}};
    int found = 0, missed = 0;
    for (float d = 0.0f; d < s.s.main.length; d += 23.0f) {
        for (float lateral : {-60.0f, -4.0f, 0.5f, 7.0f}) {
            SurfaceContact at;
            std::memset(&at, 0, sizeof(at));
            if (SrfTrackPoint(&s.s, 0, d, lateral, &at))
                continue;
            for (const Case& c : cases) {
                Vec3 points[15];
                for (int i = 0; i < 15; i++)
                    points[i] = {at.x + c.spread * static_cast<float>(i % 3 - 1) * 0.5f,
                                 at.height + c.lift + 0.01f * static_cast<float>(i),
                                 at.z + c.spread * static_cast<float>(i / 3 - 2) * 0.25f};
                SurfaceContact want[15], got[15];
                SurfaceContact* out[15];
                int wantFound[15], gotFound[15];
                SrfCacheSetOwner(&s.s, c.owner);
                for (int i = 0; i < 15; i++) {
                    want[i] = Untouched();
                    got[i] = Untouched();
                    out[i] = &got[i];
                    wantFound[i] = SrfQueryRadius(&s.s, points[i].x, points[i].z, points[i].y, 1, &want[i]) == 0;
                }
                SrfCacheSetOwner(&s.s, c.owner);
                SrfQueryRadiusMany(&s.s, points, 15, out, gotFound);
                for (int i = 0; i < 15; i++) {
                    ASSERT_EQ(gotFound[i], wantFound[i]) << d << " " << lateral << " probe " << i;
                    ASSERT_TRUE(SameBytes(got[i], want[i])) << d << " " << lateral << " probe " << i;
                    found += gotFound[i];
                    missed += !gotFound[i];
                }
            }
        }
    }
    SrfCacheSetOwner(&s.s, 0);
    EXPECT_GT(found, 1000);
    EXPECT_GT(missed, 100);
}

// A wheel asks the same points step after step and their bumps are kept:
// the same point over a road and under a bridge deck of another material, or
// a moved point, never gets another's bumps.
TEST(SurfaceQueryRadiusMany, RepeatedPointsKeepTheirOwnMaterialsBumps)
{
    ScopedSurface s;
    SurfaceBuilder f;
    f.Material("asphalt", {0.01f, 1.3f, 0.004f, 0.27f}, {1});
    f.Material("concrete", {0.02f, 0.7f, 0.003f, 0.19f}, {3});
    f.Quad(-50, -50, 50, 50, 0, 1); // road
    f.Quad(-10, -3, 10, 3, 5, 3);   // bridge deck
    f.BuildMesh(&s.s);
    s.s.walkCache = static_cast<SurfaceWalkCache*>(MemAlloc(static_cast<int>(sizeof(SurfaceWalkCache))));
    ASSERT_NE(s.s.walkCache, nullptr);
    std::memset(s.s.walkCache, 0, sizeof(SurfaceWalkCache));
    Vec3 points[16];
    for (int step = 0; step < 6; step++) {
        // Steps 0, 1 and 2 ask the same points; from step 3 on every other
        // probe moves by the least step a float takes.
        for (int i = 0; i < 16; i++) {
            const float x = 0.37f * static_cast<float>(i % 4) - 0.5f, z = 0.29f * static_cast<float>(i / 4 % 2) - 0.4f;
            const bool moved = step >= 3 && (i + step) % 2 == 0;
            points[i] = {moved ? std::nextafter(x, 1.0f) : x, i < 8 ? 0.2f : 5.2f, z};
        }
        SurfaceContact got[16];
        SurfaceContact* out[16];
        int found[16];
        for (int i = 0; i < 16; i++) {
            got[i] = Untouched();
            out[i] = &got[i];
        }
        SrfCacheSetOwner(&s.s, 3);
        SrfQueryRadiusMany(&s.s, points, 16, out, found);
        for (int i = 0; i < 16; i++) {
            ASSERT_EQ(found[i], 1) << step << " probe " << i;
            EXPECT_EQ(got[i].cls, i < 8 ? 1 : 3);
            SurfaceContact want = Untouched();
            ASSERT_EQ(SrfQueryRadius(&s.s, points[i].x, points[i].z, points[i].y, 1, &want), 0);
            EXPECT_TRUE(SameBytes(got[i], want)) << step << " probe " << i;
        }
    }
    SrfCacheSetOwner(&s.s, 0);
}

// A box holding more triangles than a slot keeps is answered by the walk,
// with the same hits.
TEST(SurfaceMeshCache, CrowdedGroundFallsBackToTheWalk)
{
    TrackSurface s{};
    const std::string path = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(SrfReadTrp(&s, path.c_str()), 0);
    const auto* v = reinterpret_cast<const Vec3*>(s.vertices);
    const float x = v[s.triangles[0]].x, z = v[s.triangles[0]].z;
    s.hitCount = 0;
    SrfMeshWalkHits(&s, 1, x, z);
    const std::vector<uint8_t> walked = HitBytes(s);
    // Stand-in for a crowded box: the slot that covers the point overflowed.
    for (SurfaceCacheSlot& slot : s.walkCache->slots) {
        slot.state = 2;
        slot.minX = x - 1;
        slot.maxX = x + 1;
        slot.minZ = z - 1;
        slot.maxZ = z + 1;
    }
    s.hitCount = 0;
    SrfMeshCollectHits(&s, 1, x, z);
    EXPECT_EQ(HitBytes(s), walked);
    SrfClose(&s);
}

// Ground that strains the cache: long slivers stacked across the box (so
// many that they overflow the cells' lists and go on the list of every cell),
// small quads in the cells, stacked hits beyond the hit limit, a triangle
// standing on edge, and vertices that are not numbers or are infinite. At
// points on a fine raster, cell edges and vertices included, the cache gives
// the walk's hits in the walk's order.
TEST(SurfaceMeshCache, StrainedBoxesGiveTheWalksHits)
{
    ScopedSurface s;
    SurfaceBuilder b;
    for (int k = 0; k < 300; k++) {
        const float z0 = -4.5f + 0.02f * static_cast<float>(k), y = 0.001f * static_cast<float>(k);
        b.Triangle(-20, y, z0, -20, y, z0 + 3.0f, 20, y, z0 + 1.5f, 1, k % 7);
    }
    for (int i = -8; i < 8; i++)
        for (int j = -8; j < 8; j++)
            b.Quad(0.2f * static_cast<float>(i), 0.2f * static_cast<float>(j), 0.2f * static_cast<float>(i + 1),
                   0.2f * static_cast<float>(j + 1), 2.0f, 2, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    b.Triangle(0, 3, 0, 0, 4, 1, 0, 3, 1, 4, 0);      // on edge: the ray runs along it
    b.Triangle(nan, 3, 0, 1, 3, 1, 1, 3, -1, 5, 0);   // a vertex not a number
    b.Triangle(-1, 3, 0, inf, 3, 1, -1, 3, -1, 6, 0); // an infinite vertex
    b.Triangle(-0.7f, 3, -0.7f, -0.7f, 3, 0.7f, 0.7f, 3, -0.7f, 7, 0);
    b.BuildMesh(&s.s);
    s.s.walkCache = static_cast<SurfaceWalkCache*>(MemAlloc(static_cast<int>(sizeof(SurfaceWalkCache))));
    ASSERT_NE(s.s.walkCache, nullptr);
    std::memset(s.s.walkCache, 0, sizeof(SurfaceWalkCache));
    int wide = 0, tested = 0;
    // The first point's box runs from -1.5 to 1.5 both ways in cells of 0.25.
    for (float x = 0.0f; x <= 4.0f; x += 4.0f) {
        for (int i = -56; i <= 56; i++) {
            for (int j = -56; j <= 56; j++) {
                const float px = x + 0.03125f * static_cast<float>(i), pz = 0.03125f * static_cast<float>(j);
                s.s.hitCount = 0;
                SrfMeshWalkHits(&s.s, 1, px, pz);
                const std::vector<uint8_t> walked = HitBytes(s.s);
                s.s.hitCount = 0;
                SrfMeshCollectHits(&s.s, 1, px, pz);
                ASSERT_EQ(HitBytes(s.s), walked) << "at " << px << ", " << pz;
                tested += s.s.hitCount == SRF_MAX_HITS;
            }
        }
    }
    for (const SurfaceCacheSlot& slot : s.s.walkCache->slots)
        wide += slot.state == 1 && slot.wideCount > 0;
    EXPECT_GT(wide, 0);   // the slivers overflowed the cells
    EXPECT_GT(tested, 0); // and stacked past the hit limit
}

} // namespace
