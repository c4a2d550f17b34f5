// Primitive instances and track vertex marking.
#include "engine/scene/mdl_primitives.h"

#include "engine/core/mem.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_mesh_data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds helper, sphere, cylinder, cylinder-sector and box instances in code, and marks track
// vertices that lie under given boxes. The shape builders lay out vertices and triangles in a
// Shape, and MakePrimitive copies it into a mesh with one level, node, chunk and material before
// handing the instance to MdlPostLoad. MdlEditPrimitive later rewrites the positions of a plain
// cylinder, relying on the vertex order of CylinderShape. Changes to existing vertex arrays, in
// editing and in marking, end with MdlRebuildVertexData.
constexpr int MDL_PRIMITIVE_CYLINDER = 1;

namespace {

// Vertices and triangles as the builders lay them down.
struct Shape {
    // p and n run in parallel with three floats per vertex, and t holds three indices per
    // triangle. A vertex's index is simply the number of Vertex calls before it, so the builders
    // depend on their call order.
    std::vector<float> p, n;
    std::vector<int32_t> t;
    void Vertex(float x, float y, float z, float nx, float ny, float nz)
    {
        p.insert(p.end(), {x, y, z});
        n.insert(n.end(), {nx, ny, nz});
    }
    void Tri(int a, int b, int c) { t.insert(t.end(), {a, b, c}); }
};

double Rad(double degrees)
{
    return MthDegToRadFull(degrees);
}

// A zeroed block; null when memory runs out.
void* Alloc(size_t bytes)
{
    // A request for zero bytes becomes one byte, so an empty array is not mistaken for a lack of
    // memory.
    return MemAllocZero(1, bytes ? bytes : 1);
}

// Fills a new unshared mesh with the shape (white, zero UVs and tangents);
// false when memory runs out.
bool FillMesh(MeshData* m, const Shape& s)
{
    const int v = static_cast<int>(s.p.size() / 3);
    m->layout = VERTEX_LAYOUT_MODEL;
    m->positions = static_cast<float*>(Alloc(s.p.size() * 4));
    m->normals = static_cast<float*>(Alloc(s.n.size() * 4));
    m->uv[0] = static_cast<float*>(Alloc(size_t(v) * 8));
    m->uv[1] = static_cast<float*>(Alloc(size_t(v) * 8));
    m->tangents = static_cast<float*>(Alloc(size_t(v) * 16));
    m->colours = static_cast<float*>(Alloc(size_t(v) * 16));
    m->lit = static_cast<uint32_t*>(Alloc(size_t(v) * 4));
    m->triangles = static_cast<int32_t*>(Alloc(s.t.size() * 4));
    // The counts are set only after all arrays exist, so a failed mesh never claims vertices or
    // triangles it lacks. The arrays already made stay with the mesh, and the caller deletes the
    // instance.
    if (!m->positions || !m->normals || !m->uv[0] || !m->uv[1] || !m->tangents || !m->colours || !m->lit ||
        !m->triangles)
        return false;
    m->vertexCount = v;
    std::memcpy(m->positions, s.p.data(), s.p.size() * 4);
    std::memcpy(m->normals, s.n.data(), s.n.size() * 4);
    for (int i = 0; i < v; i++) {
        for (int k = 0; k < 4; k++)
            m->colours[i * 4 + k] = 1.0f;
        m->lit[i] = 0xFFFFFFFFu;
    }
    m->triangleCount = static_cast<int>(s.t.size() / 3);
    std::memcpy(m->triangles, s.t.data(), s.t.size() * 4);
    return true;
}

// The box of the mesh's vertices through the node matrix.
void BoxThrough(ModelInstance* inst, const MeshData* m, const Mat4& node)
{
    // Transforming each vertex instead of the corners of a local box keeps the result tight for
    // rotated shapes. A mesh without vertices would leave the box inverted.
    Vec3 lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int v = 0; v < m->vertexCount; v++) {
        Vec3 q = {m->positions[v * 3], m->positions[v * 3 + 1], m->positions[v * 3 + 2]};
        Mat4TransformPoint(&q, &node, &q);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    inst->boxMin = lo;
    inst->boxMax = hi;
}

// One level, one node with one chunk over the whole shape, one material of
// the colour; finished by the post-load. 0 with the handle.
int MakePrimitive(int* outHandle, const char* name, const Shape& s, int colour, const float* matrix, bool sphere,
                  float radius)
{
    int handle = 0;
    ModelInstance* inst = MdlAddInstance(&handle, name);
    if (!inst)
        return 1;
    // The block is zeroed, and later steps use that: the node's parent 0 makes it a root in
    // MdlBuildRootLists, and the chunk's material 0 selects the single material.
    auto* lod = static_cast<ModelLod*>(Alloc(sizeof(ModelLod)));
    inst->lods[0] = lod;
    inst->lodCount = lod ? 1 : 0;
    if (lod) {
        lod->materials = static_cast<MaterialDef*>(Alloc(sizeof(MaterialDef)));
        lod->nodes = static_cast<ModelNode*>(Alloc(sizeof(ModelNode)));
    }
    // The tests run left to right, so the mesh is requested only once level, material and node
    // exist. From here on a failure must delete the instance, which is already registered.
    if (!lod || !lod->materials || !lod->nodes || MdlMeshDataGet(&lod->mesh, "", "") == 2 || !FillMesh(lod->mesh, s)) {
        MdlDelete(handle);
        return 1;
    }
    lod->materialCount = 1;
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives 1.0, about 0.502 and 0.
    const float rgb[3] = {((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f};
    for (int i = 0; i < 3; i++)
        lod->materials[0].draw.ambient[i] = lod->materials[0].draw.diffuse[i] = rgb[i];
    lod->nodeCount = 1;
    ModelNode& n = lod->nodes[0];
    Mat4Identity(&n.local);
    Mat4Identity(&n.bind);
    // The caller's matrix places the node and leaves the vertices alone; null keeps the identity.
    if (matrix)
        std::memcpy(n.local.m, matrix, 64);
    n.chunks = static_cast<MeshChunk*>(Alloc(sizeof(MeshChunk)));
    if (!n.chunks) {
        MdlDelete(handle);
        return 1;
    }
    n.chunkCount = 1;
    // The single chunk covers all triangles and all vertices of the mesh.
    n.chunks[0].draw.range = {0, lod->mesh->triangleCount, 0, lod->mesh->vertexCount};
    // A sphere gets the box of the true sphere, because its facets may fall short of it: with 6
    // segments the rings lie at 30 and -30 degrees and reach only 0.866 of the radius sideways.
    if (sphere) {
        inst->boxMin = {-radius, -radius, -radius};
        inst->boxMax = {radius, radius, radius};
    } else {
        BoxThrough(inst, lod->mesh, n.local);
    }
    // Indexing from x needs x, y and z to lie next to each other in Vec3. The node's box stores
    // the minimum in 0..2 and the maximum in 3..5.
    for (int i = 0; i < 3; i++) {
        n.box[i] = (&inst->boxMin.x)[i];
        n.box[3 + i] = (&inst->boxMax.x)[i];
    }
    // Comes after the box is set, because the post-load derives centre and radius from it.
    MdlPostLoad(inst);
    *outHandle = handle;
    return 0;
}

// Lays down 4n + 2 vertices: top centre 0, top cap 1..n, upper side n+1..2n, lower side 2n+1..3n,
// bottom cap 3n+1..4n, bottom centre 4n+1. Rim points are stored twice because cap and side need
// different normals. MdlEditPrimitive recovers n from this count, so both must change together.
void CylinderShape(Shape* s, float r, float l, int n)
{
    s->p.clear(), s->n.clear(), s->t.clear();
    const float h = l / 2;
    s->Vertex(0, h, 0, 0, 1, 0);
    for (int ring = 0; ring < 4; ring++)
        for (int k = 0; k < n; k++) {
            const double a = Rad(k * 360.0 / n);
            const float x = static_cast<float>(r * std::sin(a)), z = static_cast<float>(r * std::cos(a));
            const float y = ring < 2 ? h : -h;
            if (ring == 0)
                s->Vertex(x, y, z, 0, 1, 0);
            else if (ring == 3)
                s->Vertex(x, y, z, 0, -1, 0);
            else
                s->Vertex(x, y, z, static_cast<float>(std::sin(a)), 0, static_cast<float>(std::cos(a)));
        }
    s->Vertex(0, -h, 0, 0, -1, 0);
    // k % n + 1 closes the ring: with n = 8, the last step k = 8 joins vertex 8 to vertex 1.
    for (int k = 1; k <= n; k++)
        s->Tri(0, k % n + 1, k);
    for (int k = 1; k <= n; k++) {
        // e is the next upper side vertex, wrapped around. For n = 8 and k = 8 the triangles are
        // 16, 9, 24 and 9, 17, 24.
        const int e = n + (k % n) + 1;
        s->Tri(n + k, e, 2 * n + k);
        s->Tri(e, e + n, 2 * n + k);
    }
    for (int k = 1; k <= n; k++)
        s->Tri(3 * n + k, 3 * n + (k % n) + 1, 4 * n + 1);
}

} // namespace

int MdlCreateHelper(int* outHandle)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    int handle = 0;
    ModelInstance* inst = MdlAddInstance(&handle, "Helper");
    if (!inst)
        return 1;
    auto* lod = static_cast<ModelLod*>(Alloc(sizeof(ModelLod)));
    inst->lods[0] = lod;
    inst->lodCount = lod ? 1 : 0;
    if (lod)
        lod->nodes = static_cast<ModelNode*>(Alloc(sizeof(ModelNode)));
    if (!lod || !lod->nodes) {
        MdlDelete(handle);
        return 1;
    }
    // One node without mesh or chunks: the post-load skips mirrors, buffers and chunk fields for
    // such a level but still lists the node as a root, so it can be posed.
    lod->nodeCount = 1;
    Mat4Identity(&lod->nodes[0].local);
    Mat4Identity(&lod->nodes[0].bind);
    MdlPostLoad(inst);
    *outHandle = handle;
    return 0;
}

int MdlCreateSphere(int* outHandle, float radius, int segments, int colour)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    const int n = std::clamp(segments, 4, MDL_MAX_SEGMENTS);
    // The rings between the poles lie 360/n degrees apart. With n = 8 there are 3 of them, at 45,
    // 0 and -45 degrees, and 26 vertices in all; with n = 4 a single ring at the equator remains.
    const int rings = (n - 2) / 2;
    Shape s;
    s.Vertex(0, radius, 0, 0, 1, 0);
    for (int i = 1; i <= rings; i++) {
        const double phi = Rad(90.0 - i * 360.0 / n);
        for (int k = 0; k < n; k++) {
            const double th = Rad(k * 360.0 / n);
            const float nx = static_cast<float>(std::cos(phi) * std::sin(th)), ny = static_cast<float>(std::sin(phi)),
                        nz = static_cast<float>(std::cos(phi) * std::cos(th));
            s.Vertex(radius * nx, radius * ny, radius * nz, nx, ny, nz);
        }
    }
    s.Vertex(0, -radius, 0, 0, -1, 0);
    // Vertex 0 is the top pole and ring i starts at 1 + (i - 1) * n, so the bottom pole follows
    // the last ring: index 25 for n = 8.
    const int pole = n * rings + 1;
    for (int k = 1; k <= n; k++)
        s.Tri(0, k % n + 1, k);
    // Joins each ring to the next with two triangles per segment. With a single ring this does
    // nothing, and the two pole fans meet directly.
    for (int i = 1; i < rings; i++) {
        const int c = 1 + (i - 1) * n, b = c + n;
        for (int k = 1; k <= n; k++) {
            s.Tri(c + k - 1, c + (k % n), b + k - 1);
            s.Tri(c + (k % n), b + (k % n), b + k - 1);
        }
    }
    const int last = 1 + (rings - 1) * n;
    for (int k = 1; k <= n; k++)
        s.Tri(last + k - 1, last + (k % n), pole);
    return MakePrimitive(outHandle, "Sphere", s, colour, nullptr, true, radius);
}

int MdlCreateCylinder(int* outHandle, float radius, float length, int segments, int colour, const float* matrix)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    Shape s;
    CylinderShape(&s, radius, length, std::clamp(segments, 3, MDL_MAX_SEGMENTS));
    if (MakePrimitive(outHandle, "Cylinder", s, colour, matrix, false, 0) != 0)
        return 1;
    // This mark is what lets MdlEditPrimitive accept the instance. It is set only after creation
    // has succeeded, so the lookup finds the new handle.
    MdlFindInstance(*outHandle)->primitive = MDL_PRIMITIVE_CYLINDER;
    return 0;
}

int MdlCreateBox(int* outHandle, float x, float y, float z, int colour, const float* matrix)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    // Bits 1, 2 and 4 of a corner number choose the positive side in x, y and z, so corner 6 is
    // (-x, +y, +z). The rows match those of kNormals: the first has only corners without bit 1,
    // for the face towards -x.
    static const int kCorners[6][4] = {{6, 2, 4, 0}, {3, 7, 1, 5}, {0, 1, 4, 5},
                                       {6, 7, 2, 3}, {2, 3, 0, 1}, {7, 6, 5, 4}};
    static const float kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const float h[3] = {x / 2, y / 2, z / 2};
    Shape s;
    // Each face gets its own four vertices, 24 in all, so that its normal stays flat; its two
    // triangles share the diagonal between the second and third.
    for (int f = 0; f < 6; f++) {
        for (int c : kCorners[f])
            s.Vertex(c & 1 ? h[0] : -h[0], c & 2 ? h[1] : -h[1], c & 4 ? h[2] : -h[2], kNormals[f][0], kNormals[f][1],
                     kNormals[f][2]);
        s.Tri(4 * f, 4 * f + 2, 4 * f + 1);
        s.Tri(4 * f + 1, 4 * f + 2, 4 * f + 3);
    }
    return MakePrimitive(outHandle, "Box", s, colour, matrix, false, 0);
}

int MdlBuildCylinder(int* outHandle, float r, float l, int perTurn, float a0, float a1, int colour, const float* matrix)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    const double span = static_cast<double>(a1) - a0;
    // A reversed span builds no segments; huge spans are capped.
    const double want = std::ceil(span / 360.0 * std::clamp(perTurn, 3, MDL_MAX_SEGMENTS));
    // The cap is applied while the value is still a double, so a huge span cannot overflow the
    // conversion. A quarter turn at 16 segments per turn gives 4. With n = 0 only the two cut
    // faces have triangles.
    const int n = span > 0 ? static_cast<int>(std::min<double>(want, MDL_MAX_SEGMENTS)) : 0;
    const double step = n > 0 ? Rad(span) / n : 0;
    const double b0 = Rad(a0), b1 = Rad(a1);
    const float h = l / 2;
    auto at = [&](int k) { return b0 + k * step; };
    Shape s;
    // Vertex order: top centre 0, top rim 1..n+1, start cut n+2..n+5, end cut n+6..n+9, upper side
    // n+10..2n+10, lower side 2n+11..3n+11, bottom rim 3n+12..4n+12, bottom centre 4n+13. An open
    // arc needs n + 1 points per rim, so nothing wraps around. With n = 4 that makes 30 vertices.
    s.Vertex(0, h, 0, 0, 1, 0);
    for (int k = 0; k <= n; k++)
        s.Vertex(static_cast<float>(r * std::sin(at(k))), h, static_cast<float>(r * std::cos(at(k))), 0, 1, 0);
    // The cut normals point out of the solid, away from the sector. A start angle of 0 gives (-1,
    // 0, 0), since the arc grows from +z towards +x.
    const float c0[3] = {static_cast<float>(-std::cos(b0)), 0, static_cast<float>(std::sin(b0))};
    const float c1[3] = {static_cast<float>(std::cos(b1)), 0, static_cast<float>(-std::sin(b1))};
    for (int cap = 0; cap < 2; cap++) {
        const double a = cap ? b1 : b0;
        const float* nn = cap ? c1 : c0;
        const float x = static_cast<float>(r * std::sin(a)), z = static_cast<float>(r * std::cos(a));
        s.Vertex(0, h, 0, nn[0], nn[1], nn[2]);
        s.Vertex(x, h, z, nn[0], nn[1], nn[2]);
        s.Vertex(0, -h, 0, nn[0], nn[1], nn[2]);
        s.Vertex(x, -h, z, nn[0], nn[1], nn[2]);
    }
    for (int side = 0; side < 2; side++)
        for (int k = 0; k <= n; k++) {
            const float sn = static_cast<float>(std::sin(at(k))), cs = static_cast<float>(std::cos(at(k)));
            s.Vertex(r * sn, side ? -h : h, r * cs, sn, 0, cs);
        }
    for (int k = 0; k <= n; k++)
        s.Vertex(static_cast<float>(r * std::sin(at(k))), -h, static_cast<float>(r * std::cos(at(k))), 0, -1, 0);
    s.Vertex(0, -h, 0, 0, -1, 0);
    for (int k = 0; k < n; k++)
        s.Tri(0, k + 2, k + 1);
    s.Tri(n + 2, n + 3, n + 4);
    s.Tri(n + 3, n + 5, n + 4);
    // The end cut uses the opposite winding to the start cut, so that both face outwards.
    s.Tri(n + 6, n + 8, n + 7);
    s.Tri(n + 7, n + 8, n + 9);
    for (int k = 0; k < n; k++) {
        const int t0 = n + 10 + k, t1 = t0 + 1, d0 = 2 * n + 11 + k, d1 = d0 + 1;
        s.Tri(t0, t1, d0);
        s.Tri(t1, d1, d0);
    }
    for (int k = 0; k < n; k++)
        s.Tri(3 * n + 12 + k, 3 * n + 13 + k, 4 * n + 13);
    return MakePrimitive(outHandle, "Cylinder", s, colour, matrix, false, 0);
}

int MdlEditPrimitive(int handle, float radius, float length)
{
    ModelInstance* inst = MdlFindInstance(handle);
    // Only our own cylinders have the layout rewritten here: helpers have no
    // mesh and the sector cylinder shares the name but not the layout.
    if (!inst || inst->primitive != MDL_PRIMITIVE_CYLINDER || !inst->lods[0] || !inst->lods[0]->mesh)
        return 1;
    ModelLod* lod = inst->lods[0];
    MeshData* m = lod->mesh;
    // Inverts the vertex count 4n + 2 of CylinderShape: 34 vertices give 17, then 16, then n = 8.
    const int n = ((m->vertexCount / 2) - 1) / 2;
    Shape s;
    CylinderShape(&s, radius, length, n);
    // Guards the copy below, which must fill exactly the existing array.
    if (static_cast<int>(s.p.size()) != m->vertexCount * 3)
        return 1;
    // Only positions change: normals and triangles depend on the segment count, which stays the
    // same.
    std::memcpy(m->positions, s.p.data(), s.p.size() * 4);
    BoxThrough(inst, m, lod->nodes[0].local);
    MdlRebuildVertexData(inst);
    return 0;
}

// Marks the vertices of the chunks with flag 2 of one mesh's groups.
static void MdlMarkMesh(MeshData* m, const TrackGroup* groups, int groupCount, const std::vector<Mat4>& inverses,
                        const float* boxes)
{
    if (!m->lit)
        return;
    // Triangles share vertices, so each one is tested against the boxes only once.
    std::vector<uint8_t> seen(static_cast<size_t>(m->vertexCount), 0);
    for (int g = 0; g < groupCount; g++)
        for (int c = 0; c < groups[g].itemCount && groups[g].chunks; c++) {
            const MeshChunk& ch = groups[g].chunks[c];
            if (!(ch.draw.flags & 2))
                continue;
            for (int t = ch.draw.range.firstTriangle; t < ch.draw.range.firstTriangle + ch.draw.range.triangleCount;
                 t++)
                for (int k = 0; k < 3; k++) {
                    const int v = m->triangles[t * 3 + k];
                    if (seen[static_cast<size_t>(v)])
                        continue;
                    seen[static_cast<size_t>(v)] = 1;
                    const Vec3 p = {m->positions[v * 3], m->positions[v * 3 + 1], m->positions[v * 3 + 2]};
                    // In the box's own frame a vertex counts when it is strictly inside the half
                    // sizes in x and z and below y = 0, with no lower limit. Sizes 4 and 2 give 2
                    // and 1, so (1.5, -0.3, 0.9) is marked and (2, -0.3, 0) is not.
                    for (size_t b = 0; b < inverses.size(); b++) {
                        Vec3 q;
                        Mat4TransformPoint(&q, &inverses[b], &p);
                        const float hx = boxes[b * 6 + 4] / 2, hz = boxes[b * 6 + 5] / 2;
                        if (-hx < q.x && q.x < hx && -hz < q.z && q.z < hz && q.y < 0) {
                            // Clears the top byte and keeps the other three. One matching box is
                            // enough, and nothing here sets the byte back, so marks from several
                            // calls add up.
                            m->lit[v] &= 0x00FFFFFFu;
                            break;
                        }
                    }
                }
        }
}

int MdlMarkVertices(int handle, int count, const float* boxes)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !inst->track)
        return 1;
    // No boxes on a valid track is a success with nothing to do, unlike a missing instance or one
    // without a track.
    if (count <= 0 || !boxes)
        return 0;
    std::vector<Mat4> inverses(static_cast<size_t>(count));
    // A box is six floats: position in 0..2, rotation about y in 3, full sizes along x and z in 4
    // and 5. Its placement is inverted once here, so each vertex test needs a single transform.
    for (int b = 0; b < count; b++) {
        Mat4 m;
        Mat4Identity(&m);
        Mat4PreRotateY(&m, boxes[b * 6 + 3]);
        Mat4AddTranslation(&m, boxes[b * 6], boxes[b * 6 + 1], boxes[b * 6 + 2]);
        Mat4InverseRigid(&inverses[static_cast<size_t>(b)], &m);
    }
    MapTrack* t = inst->track;
    MdlMarkMesh(&t->main, t->groups, t->groupCount, inverses, boxes);
    MdlMarkMesh(&t->second, t->secondGroups, t->secondGroupCount, inverses, boxes);
    // Runs once, after both meshes have been marked.
    MdlRebuildVertexData(inst);
    return 0;
}
