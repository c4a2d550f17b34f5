// Primitive meshes. Each shape is built as a grid of vertices with its own
// normals, first UV set and tangents (along u); the second UV set repeats the
// first. Vertex colours are white (word 0 is not used: 1, 1, 1, 1).
#include "tools/modelgen/mesh_build.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace {

struct Vertex {
    Vec3 p, n, t;
    float u, v;
};

// Shape vertices and triangles before they are placed.
struct Shape {
    std::vector<Vertex> v;
    std::vector<int32_t> tri;
    std::vector<float> along; // limbs: 0 at the near end ring, 1 elsewhere
};

Vec3 V(float x, float y, float z)
{
    return Vec3{x, y, z};
}

// A (rows + 1) x (cols + 1) grid of f(i, j) joined into quads.
template <class F> void Grid(Shape* s, int rows, int cols, F f)
{
    const auto base = static_cast<int32_t>(s->v.size());
    for (int i = 0; i <= rows; i++)
        for (int j = 0; j <= cols; j++)
            s->v.push_back(f(i, j));
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            const int32_t a = base + i * (cols + 1) + j, b = a + 1, c = a + cols + 1, d = c + 1;
            s->tri.insert(s->tri.end(), {a, b, c, b, d, c});
        }
}

void Box(Shape* s, const float* size)
{
    const float h[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
    for (int n = 0; n < 3; n++) {
        const int ua = (n + 1) % 3, va = (n + 2) % 3;
        for (float sign : {1.0f, -1.0f}) {
            Grid(s, 1, 1, [&](int i, int j) {
                float p[3], nn[3] = {0, 0, 0}, t[3] = {0, 0, 0};
                p[n] = sign * h[n];
                p[ua] = (j ? 1.0f : -1.0f) * h[ua];
                p[va] = (i ? 1.0f : -1.0f) * h[va];
                nn[n] = sign;
                t[ua] = 1;
                return Vertex{V(p[0], p[1], p[2]), V(nn[0], nn[1], nn[2]), V(t[0], t[1], t[2]), static_cast<float>(j),
                              static_cast<float>(i)};
            });
        }
    }
}

// A tapered tube along x from -length/2 (radius r0) to +length/2 (r1), closed
// by two caps.
void Cylinder(Shape* s, float r0, float r1, float length, int segments)
{
    const float slope = (r0 - r1) / length;
    const float k = 1.0f / std::sqrt(1 + slope * slope);
    Grid(s, 1, segments, [&](int i, int j) {
        const float a = 2 * MTH_PI_F * static_cast<float>(j) / static_cast<float>(segments);
        const float r = i ? r1 : r0;
        const float c = std::cos(a), sn = std::sin(a);
        return Vertex{V((i ? 0.5f : -0.5f) * length, r * sn, r * c), V(slope * k, sn * k, c * k), V(0, c, -sn),
                      static_cast<float>(j) / static_cast<float>(segments), static_cast<float>(i)};
    });
    s->along.assign(s->v.size(), 1.0f);
    for (int j = 0; j <= segments; j++)
        s->along[static_cast<size_t>(j)] = 0;
    for (int end = 0; end < 2; end++) {
        const float x = (end ? 0.5f : -0.5f) * length, r = end ? r1 : r0, nx = end ? 1.0f : -1.0f;
        Grid(s, 1, segments, [&](int i, int j) {
            const float a = 2 * MTH_PI_F * static_cast<float>(j) / static_cast<float>(segments);
            const float rr = i ? r : 0.0f;
            return Vertex{V(x, rr * std::sin(a), rr * std::cos(a)), V(nx, 0, 0), V(0, 0, 1),
                          0.5f + 0.5f * (i ? std::sin(a) : 0.0f), 0.5f + 0.5f * (i ? std::cos(a) : 0.0f)};
        });
        s->along.resize(s->v.size(), end ? 1.0f : 0.0f);
    }
}

// A ring about the x axis: major radius to the tube's centre, minor radius
// of the tube.
void Torus(Shape* s, float major, float minor, int segments, int sides)
{
    Grid(s, sides, segments, [&](int i, int j) {
        const float a = 2 * MTH_PI_F * static_cast<float>(j) / static_cast<float>(segments);
        const float b = 2 * MTH_PI_F * static_cast<float>(i) / static_cast<float>(sides);
        const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const float r = major + minor * cb;
        return Vertex{V(minor * sb, r * sa, r * ca), V(sb, cb * sa, cb * ca), V(0, ca, -sa),
                      static_cast<float>(j) / static_cast<float>(segments), static_cast<float>(i) / sides};
    });
}

void Ellipsoid(Shape* s, const float* radii, int segments, int rings)
{
    Grid(s, rings, segments, [&](int i, int j) {
        const float a = 2 * MTH_PI_F * static_cast<float>(j) / static_cast<float>(segments);
        const float b = MTH_PI_F * static_cast<float>(i) / static_cast<float>(rings);
        const float x = std::sin(b) * std::sin(a), y = -std::cos(b), z = std::sin(b) * std::cos(a);
        Vec3 n = V(x / radii[0], y / radii[1], z / radii[2]);
        Vec3Normalize(&n, &n);
        return Vertex{V(radii[0] * x, radii[1] * y, radii[2] * z), n, V(std::cos(a), 0, -std::sin(a)),
                      static_cast<float>(j) / static_cast<float>(segments), static_cast<float>(i) / rings};
    });
}

void Quad(Shape* s, float width, float height)
{
    Grid(s, 1, 1, [&](int i, int j) {
        return Vertex{V((j - 0.5f) * width, (i - 0.5f) * height, 0), V(0, 0, 1), V(1, 0, 0), static_cast<float>(j),
                      static_cast<float>(1 - i)};
    });
}

// Front (+z) and back (-z) of a sheet of columns x rows quads; the back shows
// the picture mirrored, as a flag does.
void Cloth(Shape* s, float width, float height, int columns, int rows)
{
    for (float side : {1.0f, -1.0f})
        Grid(s, rows, columns, [&](int i, int j) {
            const float u = static_cast<float>(j) / static_cast<float>(columns);
            const float v = static_cast<float>(i) / static_cast<float>(rows);
            return Vertex{V((u - 0.5f) * width, (v - 0.5f) * height, 0), V(0, 0, side), V(1, 0, 0), u, 1.0f - v};
        });
}

// The upper half of an ellipsoid seen from inside (normals point inward),
// with a skirt below its rim in the rim's colour: from a camera high over
// the land the rim lies at the horizon, and between it and the land's far
// edge the frame's cleared black showed as a band.
void Dome(Shape* s, const float* radii, int segments, int rings)
{
    constexpr float kSkirt = -MTH_PI_F / 3;
    Grid(s, rings + 1, segments, [&](int i, int j) {
        const int ring = i - 1; // -1: the skirt's lower edge
        const float a = 2 * MTH_PI_F * static_cast<float>(j) / static_cast<float>(segments);
        const float b = ring < 0 ? kSkirt : 0.5f * MTH_PI_F * static_cast<float>(ring) / static_cast<float>(rings);
        const float x = std::cos(b) * std::sin(a), y = std::sin(b), z = std::cos(b) * std::cos(a);
        Vec3 n = V(-x / radii[0], -y / radii[1], -z / radii[2]);
        Vec3Normalize(&n, &n);
        // The rim and the skirt a little inside the texture's last row: at
        // its edge a repeating texture blends it with the zenith's, a blue
        // line along the horizon.
        const float v = 1.0f - std::max(static_cast<float>(ring), 0.25f) / static_cast<float>(rings);
        return Vertex{V(radii[0] * x, radii[1] * y, radii[2] * z), n, V(std::cos(a), 0, -std::sin(a)),
                      static_cast<float>(j) / static_cast<float>(segments), v};
    });
}

// Point j of segments around a section, from the top towards +x.
Vec3 SectionPoint(const MdgSection& s, int j, int segments)
{
    // The seam's two ends are one point, and a quarter's end lies on its
    // axis: a power's root magnifies float noise (sin pi = -9e-8) to metres.
    const int k = (j % segments + segments) % segments;
    const float a = 2 * MTH_PI_F * static_cast<float>(k) / static_cast<float>(segments);
    const float e = 2 / s.power;
    float sa = std::sin(a), ca = std::cos(a);
    sa = std::fabs(sa) < 1e-6f ? 0.0f : sa;
    ca = std::fabs(ca) < 1e-6f ? 0.0f : ca;
    const float x = std::copysign(std::pow(std::fabs(sa), e), sa);
    const float y = std::copysign(std::pow(std::fabs(ca), e), ca);
    return V(s.halfWidth * x, s.y + (y >= 0 ? s.top : s.bottom) * y, s.z);
}

// Vertices at one place (to 10 micrometres) get one index: the seam of a
// ring, a pinched section, a cap's rim against the sides.
std::vector<int32_t> PlaceGroups(const Shape& s)
{
    std::map<std::array<long long, 3>, int32_t> groups;
    std::vector<int32_t> out(s.v.size());
    for (size_t i = 0; i < s.v.size(); i++) {
        const Vec3& p = s.v[i].p;
        const std::array<long long, 3> key = {std::llround(p.x * 1e5), std::llround(p.y * 1e5),
                                              std::llround(p.z * 1e5)};
        out[i] = groups.emplace(key, static_cast<int32_t>(groups.size())).first->second;
    }
    return out;
}

// Vertex normals from the faces (weighted by area): each vertex takes the
// faces around every vertex at its place that lie within the crease of its
// own faces, so a surface is smooth across seams and pinches but keeps its
// sharp edges. Tangents follow, square to the normals.
void SmoothNormals(Shape* s, float creaseDegrees)
{
    const size_t nv = s->v.size();
    std::vector<Vec3> face(s->tri.size() / 3), own(nv, V(0, 0, 0));
    for (size_t t = 0; t < face.size(); t++) {
        const Vec3 &a = s->v[static_cast<size_t>(s->tri[3 * t])].p, &b = s->v[static_cast<size_t>(s->tri[3 * t + 1])].p,
                   &c = s->v[static_cast<size_t>(s->tri[3 * t + 2])].p;
        Vec3 e1, e2;
        Vec3Sub(&e1, &c, &a);
        Vec3Sub(&e2, &b, &a);
        Vec3Cross(&face[t], &e1, &e2);
        for (int k = 0; k < 3; k++)
            Vec3Add(&own[static_cast<size_t>(s->tri[3 * t + k])], &own[static_cast<size_t>(s->tri[3 * t + k])],
                    &face[t]);
    }
    const std::vector<int32_t> group = PlaceGroups(*s);
    std::vector<std::vector<size_t>> faces(nv); // by group: faces touching it
    for (size_t t = 0; t < face.size(); t++)
        for (int k = 0; k < 3; k++) {
            std::vector<size_t>& f = faces[static_cast<size_t>(group[static_cast<size_t>(s->tri[3 * t + k])])];
            if (f.empty() || f.back() != t)
                f.push_back(t);
        }
    const float limit = std::cos(MthDegToRadF(creaseDegrees));
    for (size_t i = 0; i < nv; i++) {
        Vec3 mine = own[i], sum = V(0, 0, 0);
        float len = 0;
        Vec3Length(&len, &mine);
        if (len <= 0)
            continue; // on no face (a pinched end's cap): keeps the normal it was built with
        Vec3Scale(&mine, &mine, 1 / len);
        for (size_t t : faces[static_cast<size_t>(group[i])]) {
            Vec3 f = face[t];
            float fl = 0;
            Vec3Length(&fl, &f);
            if (fl > 0 && (f.x * mine.x + f.y * mine.y + f.z * mine.z) / fl >= limit)
                Vec3Add(&sum, &sum, &f);
        }
        Vec3Length(&len, &sum);
        Vertex& v = s->v[i];
        if (len > 0)
            Vec3Scale(&v.n, &sum, 1 / len);
        else
            v.n = mine;
        const float d = v.t.x * v.n.x + v.t.y * v.n.y + v.t.z * v.n.z;
        Vec3 t = V(v.t.x - d * v.n.x, v.t.y - d * v.n.y, v.t.z - d * v.n.z);
        Vec3Length(&len, &t);
        if (len > 1e-6f)
            Vec3Scale(&v.t, &t, 1 / len);
        else
            v.t = std::fabs(v.n.x) < 0.9f ? V(1, 0, 0) : V(0, 1, 0);
    }
}

// A surface through the sections (rows, z rising) and around them
// (segments), each end closed by a flat cap, then smoothed. Going round from
// the top towards +x with z rising, the grid's quads face out.
void Loft(Shape* s, const std::vector<MdgSection>& sections, int segments)
{
    const int rows = static_cast<int>(sections.size()) - 1;
    Grid(s, rows, segments, [&](int i, int j) {
        const MdgSection& c = sections[static_cast<size_t>(i)];
        const Vec3 p = SectionPoint(c, j, segments);
        const Vec3 a = SectionPoint(c, j - 1, segments), b = SectionPoint(c, j + 1, segments);
        Vec3 out = V(p.x, p.y - c.y, 0);
        float len = 0;
        Vec3Length(&len, &out);
        out = len > 0 ? V(out.x / len, out.y / len, 0) : V(0, 1, 0);
        return Vertex{p, out, V(b.x - a.x, b.y - a.y, 0), static_cast<float>(j) / static_cast<float>(segments),
                      static_cast<float>(i) / static_cast<float>(rows)};
    });
    for (int end = 0; end < 2; end++) {
        const MdgSection& c = sections[end ? sections.size() - 1 : 0];
        const auto centre = static_cast<int32_t>(s->v.size());
        const Vec3 axis = V(0, 0, end ? 1.0f : -1.0f);
        s->v.push_back(Vertex{V(0, c.y + (c.top - c.bottom) / 2, c.z), axis, V(1, 0, 0), 0.5f, 0.5f});
        for (int j = 0; j < segments; j++) {
            const Vec3 p = SectionPoint(c, j, segments);
            const float du = c.halfWidth > 0 ? p.x / c.halfWidth : 0;
            const float h = std::max(c.top, c.bottom);
            const float dv = h > 0 ? (p.y - c.y) / h : 0;
            s->v.push_back(Vertex{p, axis, V(1, 0, 0), 0.5f + 0.5f * du, 0.5f - 0.5f * dv});
        }
        for (int j = 0; j < segments; j++) {
            const int32_t a = centre + 1 + j, b = centre + 1 + (j + 1) % segments;
            if (end)
                s->tri.insert(s->tri.end(), {centre, a, b});
            else
                s->tri.insert(s->tri.end(), {centre, b, a});
        }
    }
    SmoothNormals(s, MDG_LOFT_CREASE);
}

// Place of a limb: x from `from` to `to`, centred between them.
Mat4 LimbPlace(const float* from, const float* to, float* length)
{
    Vec3 x = V(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
    Vec3Length(length, &x);
    Vec3Normalize(&x, &x);
    Vec3 up = std::fabs(x.y) < 0.9f ? V(0, 1, 0) : V(0, 0, 1);
    Vec3 z, y;
    Vec3Cross(&z, &x, &up);
    Vec3Normalize(&z, &z);
    Vec3Cross(&y, &z, &x);
    Mat4 m;
    Mat4FromAxes(&m, &x, &y, &z);
    Mat4AddTranslation(&m, (from[0] + to[0]) / 2, (from[1] + to[1]) / 2, (from[2] + to[2]) / 2);
    return m;
}

// Turns every triangle that does not face along its vertices' normals.
void FaceOutward(Shape* s)
{
    for (size_t i = 0; i + 2 < s->tri.size(); i += 3) {
        const Vertex &a = s->v[static_cast<size_t>(s->tri[i])], &b = s->v[static_cast<size_t>(s->tri[i + 1])],
                     &c = s->v[static_cast<size_t>(s->tri[i + 2])];
        Vec3 e1, e2, n;
        Vec3Sub(&e1, &c.p, &a.p);
        Vec3Sub(&e2, &b.p, &a.p);
        Vec3Cross(&n, &e1, &e2);
        const float d = n.x * (a.n.x + b.n.x + c.n.x) + n.y * (a.n.y + b.n.y + c.n.y) + n.z * (a.n.z + b.n.z + c.n.z);
        if (d < 0)
            std::swap(s->tri[i + 1], s->tri[i + 2]);
    }
    // Drop triangles of no area (the poles and cap centres).
    std::vector<int32_t> kept;
    for (size_t i = 0; i + 2 < s->tri.size(); i += 3) {
        Vec3 e1, e2, n;
        const Vec3 &a = s->v[static_cast<size_t>(s->tri[i])].p, &b = s->v[static_cast<size_t>(s->tri[i + 1])].p,
                   &c = s->v[static_cast<size_t>(s->tri[i + 2])].p;
        Vec3Sub(&e1, &c, &a);
        Vec3Sub(&e2, &b, &a);
        Vec3Cross(&n, &e1, &e2);
        float l;
        Vec3LengthSq(&l, &n);
        if (l > 1e-16f)
            kept.insert(kept.end(), {s->tri[i], s->tri[i + 1], s->tri[i + 2]});
    }
    s->tri.swap(kept);
}

} // namespace

Mat4 MdgPlace(float x, float y, float z, float rx, float ry, float rz)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4PreRotateX(&m, rx);
    Mat4PreRotateY(&m, ry);
    Mat4PreRotateZ(&m, rz);
    Mat4AddTranslation(&m, x, y, z);
    return m;
}

Mat4 MdgNodeWorld(const MdgScene& scene, int node)
{
    Mat4 m;
    Mat4Identity(&m);
    for (int n = node; n >= 0; n = scene.nodes[static_cast<size_t>(n)].parent)
        Mat4Mul(&m, &scene.nodes[static_cast<size_t>(n)].local, &m);
    return m;
}

int MdgAddNode(MdgScene* scene, const std::string& name, int parent, const Mat4& local, bool bone)
{
    MdgNode n;
    n.name = name;
    n.parent = parent;
    n.local = local;
    Mat4Identity(&n.bind);
    scene->nodes.push_back(n);
    const int index = static_cast<int>(scene->nodes.size()) - 1;
    if (bone) {
        MdgNode& b = scene->nodes.back();
        b.flags |= MDG_NODE_BIND;
        const Mat4 world = MdgNodeWorld(*scene, index);
        Mat4InverseRigid(&b.bind, &world);
    }
    return index;
}

void MdgSetSkin(MdgScene* scene, int node)
{
    MdgNode& n = scene->nodes[static_cast<size_t>(node)];
    n.flags |= MDG_NODE_SKINNED;
    n.deformFirst = scene->mesh.VertexCount();
    n.deformCount = 0;
}

int MdgAddPrimitive(MdgScene* scene, int node, int material, const MdgPrimitive& p, std::string* error)
{
    Shape s;
    Mat4 place = p.place;
    switch (p.shape) {
    case MDG_BOX:
        Box(&s, p.size);
        break;
    case MDG_CYLINDER:
        Cylinder(&s, p.radius[0], p.radius[1], p.length, p.segments);
        break;
    case MDG_TORUS:
        Torus(&s, p.radius[0], p.radius[1], p.segments, p.sides);
        break;
    case MDG_ELLIPSOID:
        Ellipsoid(&s, p.size, p.segments, p.sides);
        break;
    case MDG_QUAD:
        Quad(&s, p.size[0], p.size[1]);
        break;
    case MDG_DOME:
        Dome(&s, p.size, p.segments, p.sides);
        break;
    case MDG_CLOTH:
        Cloth(&s, p.size[0], p.size[1], p.segments, p.sides);
        break;
    case MDG_LOFT:
        Loft(&s, p.sections, p.segments);
        break;
    case MDG_LIMB: {
        float length = 0;
        place = LimbPlace(p.from, p.to, &length);
        Cylinder(&s, p.radius[0], p.radius[1], length, p.segments);
        break;
    }
    }
    FaceOutward(&s);

    if (scene->nodes[static_cast<size_t>(node)].flags & MDG_NODE_MORPH) {
        *error = "a waving node's primitives come before its waves";
        return 1;
    }
    // A primitive on a bone goes into the skin, in model space.
    int target = node;
    int skin = -1;
    const MdgNode& owner = scene->nodes[static_cast<size_t>(node)];
    if (owner.flags & MDG_NODE_BIND) {
        for (size_t i = 0; i < scene->nodes.size(); i++)
            if (scene->nodes[i].flags & MDG_NODE_SKINNED)
                skin = static_cast<int>(i);
    }
    if (skin >= 0) {
        const MdgNode& sk = scene->nodes[static_cast<size_t>(skin)];
        if (sk.deformFirst + sk.deformCount != scene->mesh.VertexCount()) {
            *error = "skinned primitives must follow one another";
            return 1;
        }
        const Mat4 world = MdgNodeWorld(*scene, node);
        Mat4Mul(&place, &world, &place);
        target = skin;
    }

    MdgMesh& m = scene->mesh;
    const int32_t first = m.VertexCount();
    const int32_t firstTri = m.TriangleCount();
    for (size_t i = 0; i < s.v.size(); i++) {
        Vertex v = s.v[i];
        Mat4TransformPoint(&v.p, &place, &v.p);
        Mat4RotateVec(&v.n, &place, &v.n);
        Mat4RotateVec(&v.t, &place, &v.t);
        m.positions.insert(m.positions.end(), {v.p.x, v.p.y, v.p.z});
        m.uv1.insert(m.uv1.end(), {v.u, v.v});
        m.uv2.insert(m.uv2.end(), {v.u, v.v});
        m.colours.insert(m.colours.end(), {1, 1, 1, 1});
        m.normals.insert(m.normals.end(), {v.n.x, v.n.y, v.n.z});
        m.tangents.insert(m.tangents.end(), {v.t.x, v.t.y, v.t.z, 1});
        if (skin >= 0) {
            MdgSkinVertex sv{};
            std::memcpy(sv.position, &v.p, 12);
            std::memcpy(sv.normal, &v.n, 12);
            std::memcpy(sv.tangent, &v.t, 12);
            sv.tangent[3] = 1;
            const int parent = owner.parent;
            const bool blend = p.shape == MDG_LIMB && !s.along.empty() && s.along[i] == 0 && parent >= 0 &&
                               (scene->nodes[static_cast<size_t>(parent)].flags & MDG_NODE_BIND);
            sv.influences = blend ? 2 : 1;
            sv.node[0] = node;
            sv.weight[0] = blend ? 0.5f : 1.0f;
            if (blend) {
                sv.node[1] = parent;
                sv.weight[1] = 0.5f;
            }
            MdgNode& sk = scene->nodes[static_cast<size_t>(skin)];
            sk.skin.push_back(sv);
            sk.deformCount++;
        }
    }
    for (int32_t i : s.tri)
        m.triangles.push_back(first + i);
    scene->nodes[static_cast<size_t>(target)].chunks.push_back(MdgChunk{
        0, material, firstTri, static_cast<int32_t>(s.tri.size() / 3), first, static_cast<int32_t>(s.v.size())});
    return 0;
}

int MdgAddWave(MdgScene* scene, int node, int keys, float amplitude, float waves, std::string* error)
{
    MdgNode& n = scene->nodes[static_cast<size_t>(node)];
    const char* refusal = nullptr;
    if (n.flags & (MDG_NODE_SKINNED | MDG_NODE_BIND))
        refusal = "bones and skins do not wave";
    else if (n.chunks.empty())
        refusal = "a waving node needs its primitives first";
    else if (n.morphs.size() >= MDG_MAX_MORPHS)
        refusal = "a node holds at most 5 waves";
    else if (keys < 1)
        refusal = "a wave needs a key";
    const int32_t first = n.chunks.empty() ? 0 : n.chunks[0].firstVertex;
    int32_t end = first;
    for (const MdgChunk& c : n.chunks) {
        if (c.firstVertex != end)
            refusal = "a waving node's primitives must follow one another";
        end += c.vertexCount;
    }
    if (refusal) {
        *error = refusal;
        return 1;
    }
    if (n.morphs.empty()) {
        n.flags |= MDG_NODE_MORPH;
        n.deformFirst = first;
        n.deformCount = end - first;
    } else if (n.deformFirst != first || n.deformCount != end - first) {
        *error = "a waving node's primitives come before its waves";
        return 1;
    }
    const MdgMesh& m = scene->mesh;
    float x0 = m.positions[static_cast<size_t>(3 * first)], x1 = x0;
    for (int32_t v = first; v < end; v++) {
        x0 = std::min(x0, m.positions[static_cast<size_t>(3 * v)]);
        x1 = std::max(x1, m.positions[static_cast<size_t>(3 * v)]);
    }
    const float span = x1 > x0 ? x1 - x0 : 1.0f;
    MdgMorphTarget t;
    for (int k = 0; k < keys; k++) {
        const float phase = static_cast<float>(k) / static_cast<float>(keys);
        t.times.push_back(phase);
        for (int32_t v = first; v < end; v++) {
            const auto i = static_cast<size_t>(v);
            const float* p = &m.positions[3 * i];
            const float* nn = &m.normals[3 * i];
            const float* tt = &m.tangents[4 * i];
            const float s = (p[0] - x0) / span;
            const float a = 2 * MTH_PI_F * (waves * s - phase);
            // z = amplitude s sin(a); slope is dz / dx. The surface is
            // sheared along z by x: normals take the inverse transpose.
            const float slope = amplitude / span * (std::sin(a) + s * 2 * MTH_PI_F * waves * std::cos(a));
            Vec3 normal = V(nn[0] - slope * nn[2], nn[1], nn[2]);
            Vec3 tangent = V(tt[0], tt[1], tt[2] + slope * tt[0]);
            Vec3Normalize(&normal, &normal);
            Vec3Normalize(&tangent, &tangent);
            t.positions.insert(t.positions.end(), {p[0], p[1], p[2] + amplitude * s * std::sin(a)});
            t.normals.insert(t.normals.end(), {normal.x, normal.y, normal.z});
            t.tangents.insert(t.tangents.end(), {tangent.x, tangent.y, tangent.z, tt[3]});
        }
    }
    n.morphs.push_back(t);
    return 0;
}

int MdgFindNode(const MdgScene& scene, const std::string& name)
{
    for (size_t i = 0; i < scene.nodes.size(); i++)
        if (strcasecmp(scene.nodes[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

int MdgFindTexture(const MdgScene& scene, const std::string& name)
{
    for (size_t i = 0; i < scene.textures.size(); i++)
        if (strcasecmp(scene.textures[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

void MdgFinishScene(MdgScene* scene)
{
    for (MdgNode& n : scene->nodes)
        n.children.clear();
    for (size_t i = 0; i < scene->nodes.size(); i++) {
        MdgNode& n = scene->nodes[i];
        if (n.parent >= 0)
            scene->nodes[static_cast<size_t>(n.parent)].children.push_back(static_cast<int32_t>(i));
        bool any = false;
        for (const MdgChunk& c : n.chunks)
            for (int32_t v = c.firstVertex; v < c.firstVertex + c.vertexCount; v++)
                for (int k = 0; k < 3; k++) {
                    const float x = scene->mesh.positions[static_cast<size_t>(3 * v + k)];
                    if (!any || x < n.box[k])
                        n.box[k] = x;
                    if (!any || x > n.box[3 + k])
                        n.box[3 + k] = x;
                    any = any || k == 2;
                }
        // A waving node reaches wherever its shapes go.
        for (const MdgMorphTarget& t : n.morphs)
            for (size_t i = 0; i < t.positions.size(); i++) {
                const size_t k = i % 3;
                n.box[k] = std::min(n.box[k], t.positions[i]);
                n.box[3 + k] = std::max(n.box[3 + k], t.positions[i]);
            }
    }
}
