// Ear clipping of the infield and of the margin around the circuit.
#include "tools/trackgen/ground_fill.h"

#include <algorithm>
#include <cmath>

namespace {

struct P2 {
    double x, z;
};

P2 At(const TgnSurface& s, int32_t v)
{
    return P2{s.vertices[3 * v], s.vertices[3 * v + 2]};
}

double Cross(const P2& a, const P2& b, const P2& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

double SignedArea(const TgnSurface& s, const std::vector<int32_t>& loop)
{
    double a = 0;
    for (size_t i = 0; i < loop.size(); i++) {
        const P2 p = At(s, loop[i]), q = At(s, loop[(i + 1) % loop.size()]);
        a += p.x * q.z - q.x * p.z;
    }
    return a / 2;
}

bool Same(const P2& a, const P2& b)
{
    return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.z - b.z) < 1e-4;
}

// The loop without consecutive repeats (rows where two strips meet).
std::vector<int32_t> Dedup(const TgnSurface& s, const std::vector<int32_t>& in)
{
    std::vector<int32_t> out;
    for (int32_t v : in) {
        if (out.empty() || !Same(At(s, out.back()), At(s, v)))
            out.push_back(v);
    }
    while (out.size() > 1 && Same(At(s, out.front()), At(s, out.back())))
        out.pop_back();
    return out;
}

void Emit(TgnSurface* out, int32_t a, int32_t b, int32_t c, int32_t cls, int32_t zone)
{
    const float* va = &out->vertices[3 * a];
    const float* vb = &out->vertices[3 * b];
    const float* vc = &out->vertices[3 * c];
    const double ux = vb[0] - va[0], uz = vb[2] - va[2];
    const double wx = vc[0] - va[0], wz = vc[2] - va[2];
    const double up = uz * wx - ux * wz;
    if (std::fabs(up) < 1e-9)
        return;
    // Wound so that (b - a) x (c - a) points up, as the ribbon's.
    if (up > 0)
        out->triangles.insert(out->triangles.end(), {a, b, c});
    else
        out->triangles.insert(out->triangles.end(), {a, c, b});
    out->classes.push_back(cls);
    out->zones.push_back(zone);
}

// Triangulates the simple polygon poly (counter-clockwise in x, z by
// SignedArea; a bridge may repeat vertices). 0, or 1 when no ear is left.
int EarClip(std::vector<int32_t> poly, int32_t cls, int32_t zone, TgnSurface* out)
{
    size_t guard = 0, i = 0;
    while (poly.size() > 3) {
        const size_t n = poly.size();
        const size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        const P2 a = At(*out, poly[ip]), b = At(*out, poly[i]), c = At(*out, poly[in]);
        bool ear = Cross(a, b, c) > 1e-9;
        for (size_t k = 0; ear && k < n; k++) {
            if (k == ip || k == i || k == in)
                continue;
            const P2 p = At(*out, poly[k]);
            if (Same(p, a) || Same(p, b) || Same(p, c))
                continue;
            if (Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0)
                ear = false;
        }
        if (ear) {
            Emit(out, poly[ip], poly[i], poly[in], cls, zone);
            poly.erase(poly.begin() + static_cast<long>(i));
            guard = 0;
            if (i >= poly.size())
                i = 0;
            continue;
        }
        i = (i + 1) % n;
        if (++guard > 2 * n)
            return 1;
    }
    if (poly.size() == 3)
        Emit(out, poly[0], poly[1], poly[2], cls, zone);
    return 0;
}

int32_t AddVertex(TgnSurface* out, double x, float y, double z)
{
    const auto v = static_cast<int32_t>(out->vertices.size() / 3);
    out->vertices.insert(out->vertices.end(), {static_cast<float>(x), y, static_cast<float>(z)});
    return v;
}

// Index of a loop edge that crosses a later one, or -1.
long Crossing(const TgnSurface& s, const std::vector<int32_t>& loop)
{
    const size_t n = loop.size();
    for (size_t i = 0; i < n; i++) {
        const P2 a = At(s, loop[i]), b = At(s, loop[(i + 1) % n]);
        for (size_t j = i + 2; j < n; j++) {
            if ((j + 1) % n == i)
                continue;
            const P2 c = At(s, loop[j]), d = At(s, loop[(j + 1) % n]);
            if (Cross(a, b, c) * Cross(a, b, d) < 0 && Cross(c, d, a) * Cross(c, d, b) < 0)
                return static_cast<long>(i);
        }
    }
    return -1;
}

} // namespace

int TgnFillGround(const TgnRibbonEdges& edges, float margin, int32_t cls, int32_t zone, TgnSurface* out,
                  std::string* error)
{
    std::vector<int32_t> loops[2] = {Dedup(*out, edges.side[0]), Dedup(*out, edges.side[1])};
    if (loops[0].size() < 3 || loops[1].size() < 3) {
        *error = "the ribbon's edges do not close";
        return 1;
    }
    for (int k = 0; k < 2; k++) {
        const long c = Crossing(*out, loops[k]);
        if (c >= 0) {
            const P2 p = At(*out, loops[k][c]);
            *error = "the ribbon's edge crosses itself near x " + std::to_string(p.x) + ", z " + std::to_string(p.z);
            return 1;
        }
    }
    // The inner edge encloses the smaller area.
    const int inner = std::fabs(SignedArea(*out, loops[0])) < std::fabs(SignedArea(*out, loops[1])) ? 0 : 1;
    std::vector<int32_t> infield = loops[inner], outer = loops[1 - inner];
    if (SignedArea(*out, infield) < 0)
        std::reverse(infield.begin(), infield.end());
    if (EarClip(infield, cls, zone, out)) {
        *error = "the infield is not a simple loop";
        return 1;
    }

    // The margin: a rectangle with the outer edge as a hole, joined by a
    // bridge from the edge's easternmost vertex straight to the rectangle.
    if (SignedArea(*out, outer) > 0)
        std::reverse(outer.begin(), outer.end()); // the hole runs the other way
    double minX = 1e30, maxX = -1e30, minZ = 1e30, maxZ = -1e30;
    size_t east = 0;
    double heightSum = 0;
    for (size_t k = 0; k < outer.size(); k++) {
        const P2 p = At(*out, outer[k]);
        minX = std::min(minX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        if (p.x > maxX) {
            maxX = p.x;
            east = k;
        }
        heightSum += out->vertices[3 * outer[k] + 1];
    }
    const float y = static_cast<float>(heightSum / static_cast<double>(outer.size()));
    const float eastY = out->vertices[3 * outer[east] + 1];
    const double x0 = minX - margin, x1 = maxX + margin, z0 = minZ - margin, z1 = maxZ + margin;
    const P2 e = At(*out, outer[east]);
    // Counter-clockwise rectangle starting at the bridge's end on its east side.
    const int32_t bridge = AddVertex(out, x1, eastY, e.z);
    const int32_t ne = AddVertex(out, x1, y, z1), nw = AddVertex(out, x0, y, z1);
    const int32_t sw = AddVertex(out, x0, y, z0), se = AddVertex(out, x1, y, z0);
    // Round the rectangle, along the bridge, round the hole back to its east
    // vertex; the polygon closes back along the bridge.
    std::vector<int32_t> ring = {bridge, ne, nw, sw, se, bridge};
    for (size_t k = 0; k <= outer.size(); k++)
        ring.push_back(outer[(east + k) % outer.size()]);
    if (SignedArea(*out, ring) < 0) {
        *error = "the margin could not be laid around the circuit";
        return 1;
    }
    if (EarClip(ring, cls, zone, out)) {
        *error = "the margin around the circuit is not a simple polygon";
        return 1;
    }
    return 0;
}
