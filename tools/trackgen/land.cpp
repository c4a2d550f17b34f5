// The land grid. Under the ribbon the land follows the ribbon's own
// triangles, sinking to a little below them away from the edges; elsewhere
// it starts from the edges' heights, blended by inverse distance so that two
// strands of the circuit at different heights never meet in a cliff, and
// rises into low hills with a smooth start (no kink at the edge, which the
// grid would round into a step).
#include "tools/trackgen/land.h"

#include "tools/trackgen/circuit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kClassGravel = 12;
constexpr float kHillRise = 60;     // distance over which hills ease in (m) ...
constexpr float kFlatCollar = 12;   // ... from this far beyond the ribbon's edge (m)
constexpr float kSinkWidth = 10;    // the land sinks below the ribbon over this far (m) ...
constexpr float kKeepClose = 9;     // ... from this far inside its edge (m)
constexpr float kEdgeBelow = 0.02f; // under the ribbon near its edge (m)

struct EdgeSegment {
    float ax, az, ay, bx, bz, by;
};

float Smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Low rolling hills, 0 to about 4 m.
float Hills(double x, double z)
{
    const double a = 0.5 + 0.5 * std::sin(x * 0.011 + 1.3) * std::sin(z * 0.0087 + 0.4);
    const double b = 0.5 + 0.5 * std::sin(x * 0.0051 - z * 0.0043 + 2.1);
    return static_cast<float>(2.6 * a + 1.4 * b);
}

// Point of triangle (a, b, c) over (x, z): true with its height.
bool OverTriangle(const float* a, const float* b, const float* c, double x, double z, float* y)
{
    const double d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
    if (std::fabs(d) < 1e-12)
        return false;
    const double l1 = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
    const double l2 = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
    const double l3 = 1 - l1 - l2;
    const double e = -1e-7;
    if (l1 < e || l2 < e || l3 < e)
        return false;
    *y = static_cast<float>(l1 * a[1] + l2 * b[1] + l3 * c[1]);
    return true;
}

// Where two strands of the circuit run close at different heights, a cell
// cannot follow both edges by itself: the samples that nobody sees (under
// the ribbon) and those in the flat collar beside it are nudged until the
// land's triangles pass through the edges, the hidden ones never rising
// above the ribbon.
void FitEdges(const TgnLand& land, const std::vector<EdgeSegment>& segs, const std::vector<uint8_t>& inside,
              const std::vector<float>& under, const std::vector<float>& near, std::vector<float>* height)
{
    struct Point {
        double gx, gz;
        float y;
    };
    const int32_t C = land.columns, R = land.rows;
    std::vector<Point> points;
    for (const EdgeSegment& e : segs) {
        const double len = std::hypot(double(e.bx) - e.ax, double(e.bz) - e.az);
        const int steps = std::max(1, static_cast<int>(std::ceil(len / 2)));
        for (int k = 0; k <= steps; k++) {
            const double f = double(k) / steps;
            const double x = e.ax + f * (e.bx - e.ax), z = e.az + f * (e.bz - e.az);
            points.push_back(Point{(x - land.originX) / land.sizeX * (C - 1), (z - land.originZ) / land.sizeZ * (R - 1),
                                   static_cast<float>(e.ay + f * (e.by - e.ay))});
        }
    }
    auto adjustable = [&](size_t i) { return inside[i] || near[i] < kFlatCollar; };
    // Moves the adjustable corners so that the blend with weights w meets y.
    auto nudge = [&](const size_t* corner, const double* w, int n, float y) {
        double value = 0, sum = 0;
        for (int k = 0; k < n; k++) {
            value += w[k] * (*height)[corner[k]];
            if (adjustable(corner[k]))
                sum += w[k] * w[k];
        }
        if (sum < 1e-6)
            return;
        const double e = y - value;
        for (int k = 0; k < n; k++) {
            const size_t i = corner[k];
            if (!adjustable(i))
                continue;
            float& h = (*height)[i];
            h = static_cast<float>(h + e * w[k] / sum);
            if (inside[i])
                h = std::min(h, under[i] - kEdgeBelow);
        }
    };
    for (int pass = 0; pass < 60; pass++) {
        for (const Point& p : points) {
            const int32_t c = std::clamp(static_cast<int32_t>(p.gx), 0, C - 2);
            const int32_t r = std::clamp(static_cast<int32_t>(p.gz), 0, R - 2);
            const double fx = p.gx - c, fz = p.gz - r;
            // The terrain's diagonal runs from (c, r + 1) to (c + 1, r).
            size_t corner[3];
            double w[3];
            const size_t a = size_t(r) * size_t(C) + size_t(c);
            if (fx + fz <= 1) {
                corner[0] = a;
                corner[1] = a + size_t(C);
                corner[2] = a + 1;
                w[0] = 1 - fx - fz;
                w[1] = fz;
                w[2] = fx;
            } else {
                corner[0] = a + size_t(C) + 1;
                corner[1] = a + size_t(C);
                corner[2] = a + 1;
                w[0] = fx + fz - 1;
                w[1] = 1 - fx;
                w[2] = 1 - fz;
            }
            nudge(corner, w, 3, p.y);
            // The terrain blends the cell bilinearly: it passes through the
            // edge too, which keeps the cell from twisting away from the
            // triangles.
            const size_t quad[4] = {a, a + 1, a + size_t(C), a + size_t(C) + 1};
            const double bw[4] = {(1 - fx) * (1 - fz), fx * (1 - fz), (1 - fx) * fz, fx * fz};
            nudge(quad, bw, 4, p.y);
        }
    }
}

} // namespace

int TgnBuildLand(const TgnSurface& s, const TgnRibbonEdges& edges, TgnLand* out, std::string* error)
{
    *out = TgnLand{};
    if (s.vertices.empty() || edges.side[0].size() < 2) {
        *error = "no ribbon to lay the land around";
        return 1;
    }
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (size_t i = 0; i < s.vertices.size(); i += 3) {
        lo[0] = std::min(lo[0], s.vertices[i]);
        hi[0] = std::max(hi[0], s.vertices[i]);
        lo[1] = std::min(lo[1], s.vertices[i + 2]);
        hi[1] = std::max(hi[1], s.vertices[i + 2]);
    }
    const float patch = TGN_LAND_CELL * TGN_LAND_PATCH_CELLS;
    float size[2];
    int patches[2];
    for (int a = 0; a < 2; a++) {
        const float want = hi[a] - lo[a] + 2 * TGN_LAND_MARGIN;
        patches[a] = static_cast<int>(std::ceil(want / patch));
        size[a] = patches[a] * patch;
    }
    out->patchSize = TGN_LAND_PATCH_CELLS + 1;
    out->patchesX = patches[0];
    out->patchesZ = patches[1];
    out->columns = patches[0] * TGN_LAND_PATCH_CELLS + 1;
    out->rows = patches[1] * TGN_LAND_PATCH_CELLS + 1;
    out->sizeX = size[0];
    out->sizeZ = size[1];
    // Centred on the ribbon, on whole metres.
    out->originX = std::floor((lo[0] + hi[0]) / 2 - size[0] / 2);
    out->originZ = std::floor((lo[1] + hi[1]) / 2 - size[1] / 2);

    const int32_t C = out->columns, R = out->rows;
    const size_t n = size_t(C) * size_t(R);
    std::vector<float> height(n, 0.0f), under(n, -1e30f), near(n, 0.0f);
    std::vector<uint8_t> inside(n, 0);
    out->gravel.assign(n, 0);
    auto X = [&](int32_t c) { return out->originX + static_cast<double>(c) * out->sizeX / (C - 1); };
    auto Z = [&](int32_t r) { return out->originZ + static_cast<double>(r) * out->sizeZ / (R - 1); };

    // Samples under the ribbon and its height there (the highest triangle).
    for (size_t t = 0; t < s.classes.size(); t++) {
        const float* v[3];
        float bx0 = 1e30f, bx1 = -1e30f, bz0 = 1e30f, bz1 = -1e30f;
        for (int k = 0; k < 3; k++) {
            v[k] = &s.vertices[3 * size_t(s.triangles[3 * t + k])];
            bx0 = std::min(bx0, v[k][0]);
            bx1 = std::max(bx1, v[k][0]);
            bz0 = std::min(bz0, v[k][2]);
            bz1 = std::max(bz1, v[k][2]);
        }
        const int32_t c0 = std::max(0, int32_t(std::floor((bx0 - out->originX) / out->sizeX * (C - 1))));
        const int32_t c1 = std::min(C - 1, int32_t(std::ceil((bx1 - out->originX) / out->sizeX * (C - 1))));
        const int32_t r0 = std::max(0, int32_t(std::floor((bz0 - out->originZ) / out->sizeZ * (R - 1))));
        const int32_t r1 = std::min(R - 1, int32_t(std::ceil((bz1 - out->originZ) / out->sizeZ * (R - 1))));
        for (int32_t r = r0; r <= r1; r++)
            for (int32_t c = c0; c <= c1; c++) {
                float y;
                if (!OverTriangle(v[0], v[1], v[2], X(c), Z(r), &y))
                    continue;
                const size_t i = size_t(r) * size_t(C) + size_t(c);
                inside[i] = 1;
                under[i] = std::max(under[i], y);
                if (s.classes[t] == kClassGravel)
                    out->gravel[i] = 1;
            }
    }

    std::vector<EdgeSegment> segs;
    for (const auto& side : edges.side)
        for (size_t k = 0; k + 1 < side.size(); k++) {
            const float* a = &s.vertices[3 * size_t(side[k])];
            const float* b = &s.vertices[3 * size_t(side[k + 1])];
            segs.push_back(EdgeSegment{a[0], a[2], a[1], b[0], b[2], b[1]});
        }

    float minY = 1e30f, maxY = -1e30f;
    for (int32_t r = 0; r < R; r++)
        for (int32_t c = 0; c < C; c++) {
            const double x = X(c), z = Z(r);
            double wsum = 0, hsum = 0, nearest = 1e30;
            for (const EdgeSegment& e : segs) {
                const double ux = e.bx - e.ax, uz = e.bz - e.az;
                const double len2 = ux * ux + uz * uz;
                double f = len2 > 0 ? ((x - e.ax) * ux + (z - e.az) * uz) / len2 : 0;
                f = std::clamp(f, 0.0, 1.0);
                const double dx = x - (e.ax + f * ux), dz = z - (e.az + f * uz);
                const double d = std::sqrt(dx * dx + dz * dz);
                nearest = std::min(nearest, d);
                const double q = (d + 0.25) * (d + 0.25);
                const double w = 1 / (q * q);
                wsum += w;
                hsum += w * (e.ay + f * (e.by - e.ay));
            }
            const size_t i = size_t(r) * size_t(C) + size_t(c);
            float y;
            // Within a cell or so of the edge the land keeps just under the
            // ribbon, so that where two strands run close the cells between
            // them do not dip; further in it sinks to its full depth.
            if (inside[i])
                y = under[i] - kEdgeBelow -
                    (TGN_LAND_BELOW - kEdgeBelow) * Smooth((static_cast<float>(nearest) - kKeepClose) / kSinkWidth);
            else
                y = static_cast<float>(hsum / wsum) +
                    Hills(x, z) * Smooth((static_cast<float>(nearest) - kFlatCollar) / kHillRise);
            height[i] = y;
            near[i] = static_cast<float>(nearest);
        }
    FitEdges(*out, segs, inside, under, near, &height);
    for (float y : height) {
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // A metre of room on both sides keeps the rounding inside the range.
    out->originY = std::floor(minY) - 1;
    out->heightScale = std::ceil(maxY) + 1 - out->originY;
    out->samples.resize(n);
    for (size_t i = 0; i < n; i++) {
        const double q = std::round((height[i] - out->originY) / out->heightScale * 65535.0);
        out->samples[i] = static_cast<uint16_t>(std::clamp(q, 0.0, 65535.0));
    }
    return 0;
}

float TgnLandSample(const TgnLand& land, int32_t column, int32_t row)
{
    const uint16_t s = land.samples[size_t(row) * size_t(land.columns) + size_t(column)];
    return static_cast<float>(s) * land.heightScale / 65535.0f + land.originY;
}

void TgnAddLand(TgnLand& land, int32_t cls, int32_t zone, TgnSurface* out)
{
    const auto first = static_cast<int32_t>(out->vertices.size() / 3);
    land.firstVertex = first;
    const int32_t C = land.columns, R = land.rows;
    for (int32_t r = 0; r < R; r++)
        for (int32_t c = 0; c < C; c++) {
            // The terrain's own arithmetic, so that both readers see one land.
            const float fx = float(c) / float(C - 1), fz = float(r) / float(R - 1);
            out->vertices.insert(out->vertices.end(), {land.originX + fx * land.sizeX, TgnLandSample(land, c, r),
                                                       land.originZ + fz * land.sizeZ});
        }
    for (int32_t r = 0; r + 1 < R; r++)
        for (int32_t c = 0; c + 1 < C; c++) {
            const int32_t a = first + r * C + c, b = a + C, cc = a + 1, d = b + 1;
            // Wound so that (b - a) x (c - a) points up: (a, b, c), (b, d, c).
            out->triangles.insert(out->triangles.end(), {a, b, cc, b, d, cc});
            out->classes.insert(out->classes.end(), {cls, cls});
            out->zones.insert(out->zones.end(), {zone, zone});
        }
}
