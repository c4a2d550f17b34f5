// Small track surfaces made in memory for the query and track-line tests:
// centre lines of straights and arcs, ground triangles with a class and a
// zone each under a node tree as the surface files carry it, an optional
// height grid. Released with SrfFreeDeform.
#pragma once

#include "engine/core/mem.h"
#include "engine/physics/aabb_tree.h"
#include "engine/physics/centre_line.h"
#include "engine/physics/track_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

struct SurfaceBuilder {
    struct Seg {
        int kind;
        float length, radius, endHeight;
    };
    std::vector<Seg> segs[SRF_LINE_COUNT];
    float start[SRF_LINE_COUNT][3] = {};
    std::vector<float> verts;
    std::vector<int32_t> tris, classes, zones;
    std::vector<SurfaceMaterial> materials;
    int maxPerLeaf = 4;

    // ---- centre lines ----
    void Start(int section, float x, float z, float heading)
    {
        start[section][0] = x;
        start[section][1] = z;
        start[section][2] = heading;
    }
    void Straight(int section, float length, float endHeight = 0)
    {
        segs[section].push_back({CENTRE_SEG_STRAIGHT, length, 0, endHeight});
    }
    void Arc(int section, float length, float radius, float endHeight = 0)
    {
        segs[section].push_back({CENTRE_SEG_ARC, length, radius, endHeight});
    }
    // Lays the centre lines on s (zero-filled before); ribbons need them.
    void BuildLines(TrackSurface* s)
    {
        for (int i = 0; i < SRF_LINE_COUNT; i++) {
            CentreLine* line = i == 0 ? &s->main : &s->extra[i - 1];
            const int n = static_cast<int>(segs[i].size());
            line->startX = start[i][0];
            line->startZ = start[i][1];
            line->startHeading = start[i][2];
            if (n == 0)
                continue;
            line->segments = static_cast<CentreSegment*>(MemAlloc(n * static_cast<int>(sizeof(CentreSegment))));
            std::memset(line->segments, 0, n * sizeof(CentreSegment));
            for (int k = 0; k < n; k++) {
                line->segments[k].kind = segs[i][k].kind;
                line->segments[k].length = segs[i][k].length;
                line->segments[k].radius = segs[i][k].radius;
                line->segments[k].endHeight = segs[i][k].endHeight;
            }
            line->segmentCount = line->storedCount = n;
            SrfCentreBuild(line);
        }
    }

    // ---- ground ----
    void Triangle(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz, int cls,
                  int zone)
    {
        const int base = static_cast<int>(verts.size() / 3);
        verts.insert(verts.end(), {ax, ay, az, bx, by, bz, cx, cy, cz});
        tris.insert(tris.end(), {base, base + 1, base + 2});
        classes.push_back(cls);
        zones.push_back(zone);
    }
    // A level rectangle at height y, its normal up.
    void Quad(float x0, float z0, float x1, float z1, float y, int cls, int zone = 0)
    {
        Triangle(x0, y, z0, x0, y, z1, x1, y, z0, cls, zone);
        Triangle(x1, y, z0, x0, y, z1, x1, y, z1, cls, zone);
    }
    // Ground along a built centre line: quads from lateral lo to hi, one per
    // step of centre distance, at the centre line's height plus lift.
    void Ribbon(const TrackSurface* s, int section, float lo, float hi, float step, int cls, int zone, float lift = 0)
    {
        const CentreLine* line = section == 0 ? &s->main : &s->extra[section - 1];
        const int n = static_cast<int>(line->length / step + 0.5f);
        for (int j = 0; j < n; j++) {
            const float d0 = line->length * j / n, d1 = line->length * (j + 1) / n;
            float p[4][2];
            SrfCentreFindSegment(line, d0, lo, &p[0][0], &p[0][1]);
            SrfCentreFindSegment(line, d1, lo, &p[1][0], &p[1][1]);
            SrfCentreFindSegment(line, d0, hi, &p[2][0], &p[2][1]);
            SrfCentreFindSegment(line, d1, hi, &p[3][0], &p[3][1]);
            const float y0 = HeightAt(line, d0) + lift, y1 = HeightAt(line, d1) + lift;
            // Lateral runs to the right of travel: (lo, d0), (lo, d1), (hi, d0)
            // turn clockwise seen from above, so the normal points up.
            Triangle(p[0][0], y0, p[0][1], p[1][0], y1, p[1][1], p[2][0], y0, p[2][1], cls, zone);
            Triangle(p[2][0], y0, p[2][1], p[1][0], y1, p[1][1], p[3][0], y1, p[3][1], cls, zone);
        }
    }
    // Centre-line height at distance d: from the previous segment's end
    // height to the segment's own.
    static float HeightAt(const CentreLine* line, float d)
    {
        for (int k = 0; k < line->segmentCount; k++) {
            const CentreSegment& seg = line->segments[k];
            if (d <= seg.startDistance + seg.length || k == line->segmentCount - 1) {
                const float hp = line->segments[k == 0 ? line->segmentCount - 1 : k - 1].endHeight;
                const float f = seg.length > 0 ? (d - seg.startDistance) / seg.length : 0;
                return hp + (seg.endHeight - hp) * f;
            }
        }
        return 0;
    }

    // ---- materials ----
    // Adds a material and binds it to the classes given.
    void Material(const char* name, std::initializer_list<float> amplitudeWavelength, std::initializer_list<int> bound)
    {
        SurfaceMaterial m;
        std::memset(&m, 0, sizeof(m));
        std::memcpy(m.name, name, std::min(std::strlen(name), sizeof(m.name)));
        int k = 0;
        for (auto it = amplitudeWavelength.begin(); it != amplitudeWavelength.end() && k < 4; k++) {
            m.amplitude[k] = *it++;
            m.wavelength[k] = *it++;
        }
        materials.push_back(m);
        for (int cls : bound)
            binding.push_back({cls, static_cast<int>(materials.size())});
    }
    std::vector<std::pair<int, int>> binding;

    // The ground mesh with its node tree, the materials and the bindings.
    void BuildMesh(TrackSurface* s)
    {
        s->kind = SURF_MESH;
        const int nm = static_cast<int>(materials.size());
        if (nm) {
            s->materials = static_cast<SurfaceMaterial*>(MemAlloc(nm * static_cast<int>(sizeof(SurfaceMaterial))));
            std::memcpy(s->materials, materials.data(), nm * sizeof(SurfaceMaterial));
            s->materialCount = nm;
        }
        for (auto [cls, material] : binding)
            s->classBinding[cls] = material;
        const int nv = static_cast<int>(verts.size() / 3);
        const int nt = static_cast<int>(classes.size());
        if (nt == 0)
            return;
        s->vertexCount = nv;
        s->vertices = Copy(verts);
        BvhTree tree;
        std::memset(&tree, 0, sizeof(tree));
        tree.maxPerLeaf = maxPerLeaf;
        tree.vertices = verts.data();
        tree.indices = tris.data();
        tree.triangleCount = nt;
        ASSERT_EQ(BvhBuild(&tree), 0);
        s->triangleCount = nt;
        s->triangles = static_cast<int32_t*>(MemAlloc(nt * 12));
        s->triangleClasses = static_cast<int32_t*>(MemAlloc(nt * 4));
        s->triangleZones = static_cast<int32_t*>(MemAlloc(nt * 4));
        for (int i = 0; i < nt; i++) {
            const BvhTriangle& t = tree.triangles[i];
            std::memcpy(s->triangles + 3 * i, t.index, 12);
            s->triangleClasses[i] = classes[t.meshTriangle];
            s->triangleZones[i] = zones[t.meshTriangle];
        }
        s->nodeCount = tree.nodeCount;
        s->nodes = static_cast<MeshNode*>(MemAlloc(tree.nodeCount * static_cast<int>(sizeof(MeshNode))));
        for (int i = 0; i < tree.nodeCount; i++) {
            const BvhNode& b = tree.nodes[i];
            s->nodes[i] = {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1],
                           b.max[2], b.first,  b.count,  b.child1, b.child2};
        }
        BvhFree(&tree);
    }

    // A height grid of nc x nr samples over [ox, ox + sx] x [oz, oz + sz];
    // sample (c, r) is heights[r * nc + c].
    static void Grid(TrackSurface* s, int nc, int nr, const std::vector<int16_t>& heights, float sx, float sz,
                     float range, float ox, float oy, float oz)
    {
        s->kind = SURF_HEIGHT_GRID;
        s->columns = nc;
        s->rows = nr;
        s->baseHeights = static_cast<int16_t*>(MemAlloc(nc * nr * 2));
        s->heights = static_cast<int16_t*>(MemAlloc(nc * nr * 2));
        std::memcpy(s->baseHeights, heights.data(), nc * nr * 2);
        std::memcpy(s->heights, heights.data(), nc * nr * 2);
        s->sizeX = sx;
        s->sizeZ = sz;
        s->heightRange = range;
        s->originX = ox;
        s->originY = oy;
        s->originZ = oz;
    }

    static float* Copy(const std::vector<float>& v)
    {
        auto* p = static_cast<float*>(MemAlloc(static_cast<int>(v.size() * 4)));
        std::memcpy(p, v.data(), v.size() * 4);
        return p;
    }
};

// A zero-filled surface released at the end of the scope.
struct ScopedSurface {
    TrackSurface s;
    ScopedSurface() { std::memset(&s, 0, sizeof(s)); }
    ~ScopedSurface() { SrfFreeDeform(&s); }
    ScopedSurface(const ScopedSurface&) = delete;
    ScopedSurface& operator=(const ScopedSurface&) = delete;
};
