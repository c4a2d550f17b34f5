// Circuit builder. The centre lines are laid by the engine's own centre-line
// code and the node tree by its own tree builder, so the ground sits exactly
// where the engine will look for it.
#include "tools/trackgen/circuit.h"

#include "tools/trackgen/land.h"

#include "engine/physics/aabb_tree.h"
#include "engine/physics/centre_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kClassAsphalt = 0;
constexpr int kClassGrass = 4;
constexpr int kClassKerb = 6;
constexpr int kClassPaint = 8;
constexpr int kClassGravel = 12;
constexpr float kStraightStep = 10; // row spacing along straights (m)
constexpr float kArcStep = 4;       // along arcs (m), and at most ...
constexpr double kArcStepAngle = 2; // ... this many degrees
constexpr float kPitStep = 2;       // where the pit lane bends away

float ArcLength(double angle, double radius)
{
    return static_cast<float>(std::fabs(angle) / 360 * radius * 2 * MTH_PI);
}

// Engine-style line from segments whose kind, length, radius and end height
// are set; the build lays out the rest. The line borrows the vector's storage.
CentreLine LayLine(TgnLine* line)
{
    CentreLine c{};
    c.startX = line->startX;
    c.startZ = line->startZ;
    c.startHeading = line->startHeading;
    c.segments = line->segments.data();
    c.segmentCount = static_cast<int32_t>(line->segments.size());
    c.storedCount = c.segmentCount;
    SrfCentreBuild(&c);
    return c;
}

CentreSegment MakeSegment(int kind, float length, float radius, float endHeight)
{
    CentreSegment s{};
    s.kind = kind;
    s.length = length;
    s.radius = radius;
    s.endHeight = endHeight;
    return s;
}

// End point of the main line with the auto straights at the given lengths,
// walked in double precision with the arc angles the engine will derive.
void WalkMain(const TgnDescription& desc, const std::vector<CentreSegment>& segs, const double autoLength[2], double* x,
              double* z)
{
    double px = desc.startX, pz = desc.startZ, heading = desc.startHeading;
    int a = 0;
    for (size_t i = 0; i < segs.size(); i++) {
        const double h = MthDegToRad(heading);
        if (segs[i].kind == CENTRE_SEG_ARC) {
            float angle = 0;
            SrfArcAngle(&angle, segs[i].length, segs[i].radius);
            const double r = segs[i].radius;
            const double cx = px + std::cos(h) * r;
            const double cz = pz - std::sin(h) * r;
            heading += r > 0 ? angle : -angle;
            const double h2 = MthDegToRad(heading);
            px = cx - std::cos(h2) * r;
            pz = cz + std::sin(h2) * r;
        } else {
            const double len = desc.segments[i].autoLength ? autoLength[a++] : segs[i].length;
            px += std::sin(h) * len;
            pz += std::cos(h) * len;
        }
    }
    *x = px;
    *z = pz;
}

// Lengths of the two auto straights that bring the line back to its start:
// the end point is linear in them.
int SolveClosure(const TgnDescription& desc, std::vector<CentreSegment>* segs, std::string* error)
{
    int autos[2];
    int n = 0;
    for (size_t i = 0; i < desc.segments.size(); i++) {
        if (desc.segments[i].autoLength)
            autos[n++] = static_cast<int>(i);
    }
    if (n == 0)
        return 0;
    double x0, z0, x1, z1, x2, z2;
    const double l00[2] = {0, 0}, l10[2] = {1, 0}, l01[2] = {0, 1};
    WalkMain(desc, *segs, l00, &x0, &z0);
    WalkMain(desc, *segs, l10, &x1, &z1);
    WalkMain(desc, *segs, l01, &x2, &z2);
    const double a11 = x1 - x0, a21 = z1 - z0, a12 = x2 - x0, a22 = z2 - z0;
    const double det = a11 * a22 - a12 * a21;
    if (std::fabs(det) < 1e-9) {
        *error = "the two auto straights are parallel: the loop cannot be closed with them";
        return 1;
    }
    const double tx = desc.startX - x0, tz = desc.startZ - z0;
    const double len[2] = {(tx * a22 - tz * a12) / det, (tz * a11 - tx * a21) / det};
    for (int i = 0; i < 2; i++) {
        if (!(len[i] > 1)) {
            *error = "auto straight of line " + std::to_string(desc.segments[autos[i]].line) + " comes out at " +
                     std::to_string(len[i]) + " m: the loop cannot close";
            return 1;
        }
        (*segs)[autos[i]].length = static_cast<float>(len[i]);
    }
    return 0;
}

struct PitShape {
    double entryRadius, exitRadius; // unsigned radii of the S-bends
    double entryAngle, exitAngle;   // degrees of each of their two arcs
};

// Offset of the pit lane's centre from where it leaves the track, across the
// track, at main-line distance d (0 before and after the lane).
double PitOffset(const TgnPitLane& pit, const PitShape& shape, double d)
{
    auto sBend = [&](double u, double length, double radius) {
        // Two arcs of one radius: away from the track, then straight again.
        const double half = length / 2;
        if (u <= half)
            return radius - std::sqrt(std::max(0.0, radius * radius - u * u));
        const double w = length - u;
        return pit.gap - (radius - std::sqrt(std::max(0.0, radius * radius - w * w)));
    };
    if (d <= pit.leave || d >= pit.rejoin)
        return 0;
    if (d < pit.entryEnd)
        return sBend(d - pit.leave, pit.entryEnd - pit.leave, shape.entryRadius);
    if (d <= pit.exitStart)
        return pit.gap;
    return sBend(pit.rejoin - d, pit.rejoin - pit.exitStart, shape.exitRadius);
}

PitShape ShapePit(const TgnPitLane& pit)
{
    // Each S-bend shifts by the gap over its length: two arcs of angle t with
    // tan(t / 2) = gap / length and radius length / (2 sin t).
    PitShape s{};
    const double entry = pit.entryEnd - pit.leave;
    const double exit = pit.rejoin - pit.exitStart;
    const double te = 2 * std::atan(pit.gap / entry);
    const double tx = 2 * std::atan(pit.gap / exit);
    s.entryAngle = MthRadToDeg(te);
    s.exitAngle = MthRadToDeg(tx);
    s.entryRadius = entry / (2 * std::sin(te));
    s.exitRadius = exit / (2 * std::sin(tx));
    return s;
}

// The lateral layout of one row: edges from the negative outer edge to the
// positive one, with the class and zone of the band between each pair.
struct RowLayout {
    std::vector<float> edges;
    std::vector<int32_t> classes;
    std::vector<int32_t> zones;
};

void SideBands(const TgnDescription& desc, const TgnProfile& p, int side, std::vector<float>* edges,
               std::vector<int32_t>* classes)
{
    float e = desc.asphalt[side];
    for (const TgnBand& b : p.side[side]) {
        e += b.width;
        edges->push_back(e);
        classes->push_back(b.cls);
    }
}

// Layout of a row at main distance d of a segment with profile p. Inside the
// pit lane's segment its side has four bands: the edge band, the gap between
// track and lane, the lane and the land beyond; the gap is empty where the
// lane has not left the track, and the lane band is grass outside the lane.
RowLayout LayoutRow(const TgnDescription& desc, const TgnProfile& p, bool pitSegment, const PitShape& shape, double d,
                    bool laneQuad)
{
    std::vector<float> sideEdges[2];
    std::vector<int32_t> sideClasses[2];
    std::vector<int32_t> sideZones[2];
    for (int side = 0; side < 2; side++) {
        if (pitSegment && side == desc.pit.side) {
            const float a1 = desc.asphalt[side] + p.side[side][0].width;
            const float outer = a1 + p.side[side][1].width;
            const float e1 = a1 + static_cast<float>(PitOffset(desc.pit, shape, d));
            const float e2 = e1 + desc.pit.width;
            sideEdges[side] = {a1, e1, e2, outer};
            const int32_t land = p.side[side][1].cls;
            sideClasses[side] = {p.side[side][0].cls, land, laneQuad ? kClassAsphalt : land, land};
            sideZones[side] = {0, 0, laneQuad ? 1 : 0, 0};
        } else {
            SideBands(desc, p, side, &sideEdges[side], &sideClasses[side]);
            sideZones[side].assign(sideEdges[side].size(), 0);
        }
    }
    RowLayout row;
    for (int i = static_cast<int>(sideEdges[0].size()) - 1; i >= 0; i--) {
        row.edges.push_back(-sideEdges[0][i]);
        row.classes.push_back(sideClasses[0][i]);
        row.zones.push_back(sideZones[0][i]);
    }
    // Asphalt in two halves, so the centre line is an edge of the mesh.
    row.edges.push_back(-desc.asphalt[0]);
    row.classes.push_back(kClassAsphalt);
    row.zones.push_back(0);
    row.edges.push_back(0);
    row.classes.push_back(kClassAsphalt);
    row.zones.push_back(0);
    row.edges.push_back(desc.asphalt[1]);
    for (size_t i = 0; i < sideEdges[1].size(); i++) {
        row.classes.push_back(sideClasses[1][i]);
        row.zones.push_back(sideZones[1][i]);
        row.edges.push_back(sideEdges[1][i]);
    }
    return row;
}

// Distances into a segment where rows of the ribbon lie.
std::vector<double> RowDistances(const TgnDescription& desc, const CentreSegment& seg, double start, bool pitSegment)
{
    std::vector<double> s;
    int n;
    if (seg.kind == CENTRE_SEG_ARC)
        n = static_cast<int>(
            std::ceil(std::max<double>(seg.length / kArcStep, std::fabs(seg.arcAngle) / kArcStepAngle)));
    else
        n = static_cast<int>(std::ceil(seg.length / kStraightStep));
    n = std::max(n, 1);
    for (int i = 0; i <= n; i++)
        s.push_back(seg.length * static_cast<double>(i) / n);
    if (pitSegment) {
        const TgnPitLane& pit = desc.pit;
        for (auto [a, b] : {std::pair<double, double>{pit.leave, pit.entryEnd}, {pit.exitStart, pit.rejoin}}) {
            const int m = static_cast<int>(std::ceil((b - a) / kPitStep));
            for (int i = 0; i <= m; i++)
                s.push_back(a + (b - a) * i / m - start);
        }
    }
    std::sort(s.begin(), s.end());
    std::vector<double> out;
    for (double v : s) {
        if (out.empty() || v - out.back() > 0.05)
            out.push_back(v);
        else if (v == seg.length)
            out.back() = v; // keep the segment's own end exactly
    }
    return out;
}

void AddTriangle(TgnSurface* out, int32_t a, int32_t b, int32_t c, int32_t cls, int32_t zone)
{
    const float* va = &out->vertices[3 * a];
    const float* vb = &out->vertices[3 * b];
    const float* vc = &out->vertices[3 * c];
    const double ux = vb[0] - va[0], uy = vb[1] - va[1], uz = vb[2] - va[2];
    const double wx = vc[0] - va[0], wy = vc[1] - va[1], wz = vc[2] - va[2];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    // Bands of no width (the pit lane's gap before it opens) make no ground.
    if (nx * nx + ny * ny + nz * nz < 1e-12)
        return;
    out->triangles.insert(out->triangles.end(), {a, b, c});
    out->classes.push_back(cls);
    out->zones.push_back(zone);
}

// One strip of ground along a main-line segment.
void BuildStrip(const TgnDescription& desc, const CentreLine& line, int index, const PitShape& shape, bool pitSegment,
                TgnSurface* out, TgnRibbonEdges* edges)
{
    const CentreSegment& seg = line.segments[index];
    const TgnProfile& p = desc.profiles[desc.segments[index].profile];
    const std::vector<double> rows = RowDistances(desc, seg, seg.startDistance, pitSegment);
    const float prevHeight = line.segments[index == 0 ? line.segmentCount - 1 : index - 1].endHeight;
    int32_t previousRow = -1;
    size_t columns = 0;
    for (size_t r = 0; r < rows.size(); r++) {
        const double d = seg.startDistance + rows[r];
        const RowLayout layout = LayoutRow(desc, p, pitSegment, shape, d, false);
        const float y = prevHeight + (seg.endHeight - prevHeight) * static_cast<float>(rows[r] / seg.length);
        const auto first = static_cast<int32_t>(out->vertices.size() / 3);
        for (float lateral : layout.edges) {
            float xz[2];
            SrfCentreArcPoint(&line, xz, index, static_cast<float>(rows[r]), lateral);
            out->vertices.insert(out->vertices.end(), {xz[0], y, xz[1]});
        }
        edges->side[0].push_back(first);
        edges->side[1].push_back(first + static_cast<int32_t>(layout.edges.size()) - 1);
        if (previousRow >= 0) {
            // Class and zone of the quads between this row and the one before.
            const double mid = seg.startDistance + (rows[r - 1] + rows[r]) / 2;
            const bool lane = pitSegment && mid > desc.pit.leave && mid < desc.pit.rejoin;
            const RowLayout bands = LayoutRow(desc, p, pitSegment, shape, mid, lane);
            for (size_t c = 0; c + 1 < columns; c++) {
                const int32_t p00 = previousRow + static_cast<int32_t>(c), p01 = p00 + 1;
                const int32_t p10 = first + static_cast<int32_t>(c), p11 = p10 + 1;
                // Wound so that (b - a) x (c - a) points up.
                AddTriangle(out, p00, p10, p01, bands.classes[c], bands.zones[c]);
                AddTriangle(out, p01, p10, p11, bands.classes[c], bands.zones[c]);
            }
        }
        previousRow = first;
        columns = layout.edges.size();
    }
}

// Lateral limits of the main grid's row at distance d: the asphalt and a
// kerb or painted band at its edge.
void RowLimits(const TgnDescription& desc, const CentreLine& line, double d, float* lo, float* hi)
{
    float dist = static_cast<float>(d);
    const int i = SrfCentreSegmentAt(&line, &dist);
    const TgnProfile& p = desc.profiles[desc.segments[i].profile];
    float limit[2];
    for (int side = 0; side < 2; side++) {
        limit[side] = desc.asphalt[side];
        const TgnBand& edge = p.side[side][0];
        if (edge.cls == kClassKerb || edge.cls == kClassPaint)
            limit[side] += edge.width;
    }
    *lo = -limit[0];
    *hi = limit[1];
}

void BuildNodes(TgnSurface* out)
{
    BvhTree tree{};
    tree.maxPerLeaf = TGN_LEAF_TRIANGLES;
    tree.vertices = out->vertices.data();
    tree.indices = out->triangles.data();
    tree.triangleCount = static_cast<int>(out->classes.size());
    out->nodes.clear();
    if (BvhBuild(&tree))
        return;
    // Triangles into tree order, so each leaf's triangles are one run.
    std::vector<int32_t> triangles, classes, zones;
    for (int t = 0; t < tree.triangleCount; t++) {
        const int m = tree.triangles[t].meshTriangle;
        triangles.insert(triangles.end(),
                         {out->triangles[3 * m], out->triangles[3 * m + 1], out->triangles[3 * m + 2]});
        classes.push_back(out->classes[m]);
        zones.push_back(out->zones[m]);
    }
    out->triangles.swap(triangles);
    out->classes.swap(classes);
    out->zones.swap(zones);
    for (int i = 0; i < tree.nodeCount; i++) {
        const BvhNode& b = tree.nodes[i];
        out->nodes.push_back(
            MeshNode{b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2], b.first, b.count, b.child1, b.child2});
    }
    BvhFree(&tree);
}

void ComputeBounds(TgnSurface* out)
{
    for (int a = 0; a < 3; a++) {
        out->bounds[a] = out->vertices.empty() ? 0 : 3.4e38f;
        out->bounds[3 + a] = out->vertices.empty() ? 0 : -3.4e38f;
    }
    for (size_t i = 0; i < out->vertices.size(); i++) {
        const int a = static_cast<int>(i % 3);
        out->bounds[a] = std::min(out->bounds[a], out->vertices[i]);
        out->bounds[3 + a] = std::max(out->bounds[3 + a], out->vertices[i]);
    }
}

// The pit lane's own centre line, from where it leaves the track to where
// it rejoins it, and its grid.
void BuildPitLine(const TgnDescription& desc, const CentreLine& main, const PitShape& shape, TgnSurface* out)
{
    const TgnPitLane& pit = desc.pit;
    const float sign = pit.side == 1 ? 1.0f : -1.0f;
    float dist = pit.leave;
    const int seg = SrfCentreSegmentAt(&main, &dist);
    const CentreSegment& ms = main.segments[seg];
    const float centre =
        desc.asphalt[pit.side] + desc.profiles[desc.segments[seg].profile].side[pit.side][0].width + pit.width / 2;
    TgnLine& line = out->lines[1];
    line.present = true;
    SrfCentreFindSegment(&main, pit.leave, sign * centre, &line.startX, &line.startZ);
    // The float angle times 180 in float, then divided by the double pi: not
    // MthRadToDeg, whose product is in double; the demo circuit's files keep
    // this rounding.
    line.startHeading = static_cast<float>(std::atan2(ms.startFrame.m[1], ms.startFrame.m[0]) * 180 / MTH_PI);
    auto height = [&](double d) { return TgnCentreHeight(*out, static_cast<float>(d)); };
    const float er = static_cast<float>(shape.entryRadius), xr = static_cast<float>(shape.exitRadius);
    const float el = ArcLength(shape.entryAngle, shape.entryRadius);
    const float xl = ArcLength(shape.exitAngle, shape.exitRadius);
    const double entryMid = (pit.leave + pit.entryEnd) / 2.0, exitMid = (pit.exitStart + pit.rejoin) / 2.0;
    line.segments.push_back(MakeSegment(CENTRE_SEG_ARC, el, sign * er, height(entryMid)));
    line.segments.push_back(MakeSegment(CENTRE_SEG_ARC, el, -sign * er, height(pit.entryEnd)));
    if (pit.exitStart > pit.entryEnd)
        line.segments.push_back(
            MakeSegment(CENTRE_SEG_STRAIGHT, pit.exitStart - pit.entryEnd, 0, height(pit.exitStart)));
    line.segments.push_back(MakeSegment(CENTRE_SEG_ARC, xl, -sign * xr, height(exitMid)));
    line.segments.push_back(MakeSegment(CENTRE_SEG_ARC, xl, sign * xr, height(pit.rejoin)));
    const CentreLine built = LayLine(&line);

    TgnGrid& grid = out->grids[1];
    const int rows = std::max(1, static_cast<int>(std::lround(built.length / desc.gridRow)));
    grid.lateralMin = -pit.width / 2;
    grid.lateralMax = pit.width / 2;
    for (int r = 0; r < rows; r++)
        grid.rowLimits.insert(grid.rowLimits.end(), {grid.lateralMin, grid.lateralMax});
}

} // namespace

float TgnPitLaneMiddle(const TgnDescription& desc, const TgnSurface& surface, float distance)
{
    const TgnPitLane& pit = desc.pit;
    const TgnLine& main = surface.lines[0];
    if (!pit.present)
        return 0;
    size_t i = 0;
    while (i + 1 < main.segments.size() && pit.leave > main.segments[i].startDistance + main.segments[i].length)
        i++;
    const TgnProfile& p = desc.profiles[desc.segments[i].profile];
    const double edge = desc.asphalt[pit.side] + p.side[pit.side][0].width;
    const double middle = edge + PitOffset(pit, ShapePit(pit), distance) + pit.width / 2;
    return static_cast<float>(pit.side == 1 ? middle : -middle);
}

CentreLine TgnLaidMainLine(const TgnSurface& surface, std::vector<CentreSegment>* storage)
{
    *storage = surface.lines[0].segments;
    CentreLine line{};
    line.segments = storage->data();
    line.segmentCount = static_cast<int32_t>(storage->size());
    line.storedCount = line.segmentCount;
    if (!storage->empty())
        line.length = storage->back().startDistance + storage->back().length;
    return line;
}

float TgnCentreHeight(const TgnSurface& surface, float distance)
{
    const TgnLine& main = surface.lines[0];
    const size_t n = main.segments.size();
    if (n == 0)
        return 0;
    size_t i = 0;
    while (i + 1 < n && distance > main.segments[i].startDistance + main.segments[i].length)
        i++;
    const CentreSegment& seg = main.segments[i];
    const float prev = main.segments[i == 0 ? n - 1 : i - 1].endHeight;
    float f = (distance - seg.startDistance) / seg.length;
    f = std::clamp(f, 0.0f, 1.0f);
    return prev + (seg.endHeight - prev) * f;
}

bool TgnGroundTop(const TgnSurface& surface, float x, float z, float* height, int32_t* cls)
{
    // Points on a shared edge belong to both triangles.
    constexpr float kEdge = 1e-5f, kBox = 1e-3f;
    const auto& v = surface.vertices;
    bool hit = false;
    int32_t stack[64];
    int depth = 0;
    if (!surface.nodes.empty())
        stack[depth++] = 1;
    while (depth > 0) {
        const MeshNode& n = surface.nodes[static_cast<size_t>(stack[--depth] - 1)];
        if (x < n.minX - kBox || x > n.maxX + kBox || z < n.minZ - kBox || z > n.maxZ + kBox)
            continue;
        for (int32_t t = n.firstTriangle; t < n.firstTriangle + n.triangleCount; t++) {
            const float* a = &v[3 * static_cast<size_t>(surface.triangles[3 * static_cast<size_t>(t)])];
            const float* b = &v[3 * static_cast<size_t>(surface.triangles[3 * static_cast<size_t>(t) + 1])];
            const float* c = &v[3 * static_cast<size_t>(surface.triangles[3 * static_cast<size_t>(t) + 2])];
            const float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
            if (std::fabs(d) < 1e-12f)
                continue;
            const float l1 = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
            const float l2 = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
            const float l3 = 1 - l1 - l2;
            if (l1 < -kEdge || l2 < -kEdge || l3 < -kEdge)
                continue;
            const float y = l1 * a[1] + l2 * b[1] + l3 * c[1];
            if (!hit || y > *height) {
                *height = y;
                *cls = surface.classes[static_cast<size_t>(t)];
                hit = true;
            }
        }
        for (const int32_t child : {n.child1, n.child2})
            if (child > 0 && static_cast<size_t>(child) <= surface.nodes.size() && depth < 64)
                stack[depth++] = child;
    }
    return hit;
}

int TgnBuildCircuit(const TgnDescription& desc, TgnSurface* out, std::string* error)
{
    *out = TgnSurface{};
    out->materials = desc.materials;

    TgnLine& main = out->lines[0];
    main.present = true;
    main.startX = desc.startX;
    main.startZ = desc.startZ;
    main.startHeading = desc.startHeading;
    for (const TgnSegment& s : desc.segments) {
        if (s.kind == TGN_ARC)
            main.segments.push_back(MakeSegment(CENTRE_SEG_ARC, ArcLength(s.angle, s.radius),
                                                static_cast<float>(s.angle > 0 ? s.radius : -s.radius), s.endHeight));
        else
            main.segments.push_back(MakeSegment(CENTRE_SEG_STRAIGHT, static_cast<float>(s.length), 0, s.endHeight));
    }
    if (SolveClosure(desc, &main.segments, error))
        return 1;
    const CentreLine line = LayLine(&main);
    out->mainFileLength = line.length;

    int pitSegment = -1;
    PitShape shape{};
    if (desc.pit.present) {
        const TgnPitLane& pit = desc.pit;
        for (int i = 0; i < line.segmentCount; i++) {
            const CentreSegment& s = line.segments[i];
            if (s.kind != CENTRE_SEG_ARC && pit.leave >= s.startDistance && pit.rejoin <= s.startDistance + s.length)
                pitSegment = i;
        }
        if (pitSegment < 0) {
            *error = "the pit lane must lie beside one straight of the main line";
            return 1;
        }
        const auto& bands = desc.profiles[desc.segments[pitSegment].profile].side[pit.side];
        if (bands.size() != 2 || bands[1].width < pit.gap + pit.width + 1) {
            *error = "beside the pit lane the profile has an edge band and land wide enough for the lane";
            return 1;
        }
        shape = ShapePit(pit);
    }

    TgnRibbonEdges edges;
    for (int i = 0; i < line.segmentCount; i++)
        BuildStrip(desc, line, i, shape, i == pitSegment, out, &edges);
    // The land inside the circuit and around it, grass in the zone of the
    // ribbon's own outermost grass.
    int32_t grassZone = 0;
    for (size_t t = 0; t < out->classes.size(); t++) {
        if (out->classes[t] == kClassGrass) {
            grassZone = out->zones[t];
            break;
        }
    }
    if (TgnBuildLand(*out, edges, &out->land, error))
        return 1;
    TgnAddLand(out->land, kClassGrass, grassZone, out);

    TgnGrid& grid = out->grids[0];
    const int rows = std::max(1, static_cast<int>(std::lround(line.length / desc.gridRow)));
    grid.lateralMin = 0;
    grid.lateralMax = 0;
    for (int r = 0; r < rows; r++) {
        float lo, hi;
        RowLimits(desc, line, (r + 0.5) * line.length / rows, &lo, &hi);
        grid.rowLimits.insert(grid.rowLimits.end(), {lo, hi});
        grid.lateralMin = std::min(grid.lateralMin, lo);
        grid.lateralMax = std::max(grid.lateralMax, hi);
    }
    if (pitSegment >= 0)
        BuildPitLine(desc, line, shape, out);

    ComputeBounds(out);
    BuildNodes(out);
    if (out->nodes.empty()) {
        *error = "the node tree could not be built";
        return 1;
    }
    return 0;
}

void TgnBuildTestPatch(TgnSurface* out)
{
    *out = TgnSurface{};
    out->columns = 41;
    out->rows = 31;
    out->sizeX = 20;
    out->sizeZ = 15;
    out->heightRange = 4;
    out->originX = 0;
    out->originY = 0;
    out->originZ = 0;
    // A gentle slope across x with a shallow swell, well inside the range.
    auto groundAt = [](double x, double z) { return 1.0 + 0.05 * x + 0.2 * std::sin(z * 0.4); };
    for (int r = 0; r < out->rows; r++) {
        for (int c = 0; c < out->columns; c++) {
            const double x = c * 20.0 / (out->columns - 1), z = r * 15.0 / (out->rows - 1);
            const double sample = groundAt(x, z) / out->heightRange * 65535 - 32768;
            out->heights.push_back(static_cast<int16_t>(std::lround(sample)));
        }
    }
    // Patch 0 is the base ground; patch 1 a gravel area with soft edges.
    out->patches.push_back(TgnPatch{kClassGrass, 1, 0, 0, {}});
    TgnPatch gravel{kClassGravel, 1, out->columns, out->rows, {}};
    for (int r = 0; r < out->rows; r++) {
        for (int c = 0; c < out->columns; c++) {
            const double x = c * 0.5, z = r * 0.5;
            const double inside = std::min({x - 8, 16 - x, z - 4, 11 - z});
            gravel.mask.push_back(static_cast<uint8_t>(std::clamp(inside + 0.5, 0.0, 1.0) * 255 + 0.5));
        }
    }
    out->patches.push_back(gravel);

    TgnMaterial grass{"grass", {0.02f, 0.01f, 0.004f, 0}, {7, 2, 0.5f, 1}};
    TgnMaterial soil{"soil", {0.025f, 0.012f, 0.005f, 0}, {6, 1.5f, 0.4f, 1}};
    TgnMaterial loose{"", {0.03f, 0.015f, 0.006f, 0}, {5, 1.2f, 0.3f, 1}};
    out->materials = {grass, soil, loose};

    TgnLine& main = out->lines[0];
    main.present = true;
    main.startX = 10;
    main.startZ = 0;
    main.startHeading = 0;
    main.segments.push_back(MakeSegment(CENTRE_SEG_STRAIGHT, 15, 0, static_cast<float>(groundAt(10, 15))));
    const CentreLine line = LayLine(&main);
    out->mainFileLength = line.length;
    TgnGrid& grid = out->grids[0];
    grid.lateralMin = -8;
    grid.lateralMax = 8;
    for (int r = 0; r < 15; r++)
        grid.rowLimits.insert(grid.rowLimits.end(), {-8.0f, 8.0f});
    out->bounds[0] = 0;
    out->bounds[1] = 0;
    out->bounds[2] = 0;
    out->bounds[3] = 20;
    out->bounds[4] = 4;
    out->bounds[5] = 15;
}
