// Model file writers. Layouts, as the engine reads them:
//   EDF: "EDF\0"; per scene: box (6 floats); int32 M + M 56-byte materials;
//        int32 V + positions, UV1, UV2, colours (4), normals, tangents (4);
//        int32 T + T x 3 int32; int32 N + node records; int32 X + X texture
//        blocks, each followed by int32 layer count (always 0 here); then the
//        scene index (int32 textures offset 0, int32 count, count x (name,
//        int32 offset)) and the trailer "EXT\0" + int32 size of index and
//        trailer.
//   Node: name; flags; local[16]; bind[16]; int32 parent (1-based, 0 root);
//        int32 H + H children (0-based); int32 K + K x 6 int32 chunks;
//        int32 D; int32 first; D x 124-byte skin vertices when skinned;
//        with morph targets int32 P and per target int32 Q keys, D x Q
//        positions, normals (3) and tangents (4), Q key times; box.
//   Texture block: name; flags; width; height; stamp[16]; int32 F; F stamps;
//        packed base; F packed frames; int32 shading version (0 or 2) and,
//        for 2: reflection 0; specular 1, shininess, map switch and map as a
//        sub-texture (name, w, h, stamp, int32 0 frames, packed data); bump
//        0; emission switch and colour; alternative specular 0.
//   ANM: "ANM\0"; int32 A; per animation name, int32 F, int32 N; per track
//        name, F x 28-byte keys, float track weight.
//   PNT: "PNT\0"; model name; int32 E; per entry name, w, h, stamp, int32
//        size and packed data.
#include "tools/modelgen/model_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

void MdgOut::Raw(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
}

void MdgOut::Int(int32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(static_cast<uint32_t>(v) >> 24)};
    Raw(b, 4);
}

void MdgOut::Float(float v)
{
    int32_t i;
    std::memcpy(&i, &v, 4);
    Int(i);
}

void MdgOut::Floats(const float* v, size_t n)
{
    for (size_t i = 0; i < n; i++)
        Float(v[i]);
}

void MdgOut::Name(const std::string& name)
{
    char field[100] = {};
    std::memcpy(field, name.data(), name.size() < 99 ? name.size() : 99);
    Raw(field, 100);
}

namespace {

// The sub-texture of a shading block: the descriptor without flags, no frames
// (version 2 carries a frame count), and the packed data.
void PutSubTexture(MdgOut* o, const std::string& name, int32_t width, int32_t height, const MdgImage& image)
{
    o->Name(name);
    o->Int(width);
    o->Int(height);
    const MdgStamp stamp = MdgImageStamp(image, width, height);
    o->Raw(stamp.data(), 16);
    o->Int(0);
    MdgPutPackedBlock(o, image);
}

void PutShading(MdgOut* o, const MdgShading& s)
{
    if (!s.present) {
        o->Int(0);
        return;
    }
    o->Int(2);
    o->Int(0); // no reflection
    o->Int(1);
    o->Float(s.shininess);
    const bool map = !s.specularMap.pixels.empty();
    o->Int(map ? 1 : 0);
    if (map)
        PutSubTexture(o, s.specularMapName, s.specularMapWidth, s.specularMapHeight, s.specularMap);
    o->Int(0); // no bump
    o->Int(s.emission ? 1 : 0);
    if (s.emission)
        o->Floats(s.emissionColour, 3);
    o->Int(0); // the usual specular programs
}

void PutNode(MdgOut* o, const MdgNode& n)
{
    o->Name(n.name);
    o->Int(n.flags);
    o->Floats(n.local.m, 16);
    o->Floats(n.bind.m, 16);
    o->Int(n.parent + 1);
    o->Int(static_cast<int32_t>(n.children.size()));
    for (int32_t c : n.children)
        o->Int(c);
    o->Int(static_cast<int32_t>(n.chunks.size()));
    for (const MdgChunk& c : n.chunks) {
        const int32_t w[6] = {c.flags, c.material, c.firstTriangle, c.triangleCount, c.firstVertex, c.vertexCount};
        for (int32_t v : w)
            o->Int(v);
    }
    o->Int(n.deformCount);
    o->Int(n.deformFirst);
    if (n.flags & MDG_NODE_SKINNED) {
        for (const MdgSkinVertex& s : n.skin) {
            o->Floats(s.position, 3);
            o->Floats(s.normal, 3);
            o->Floats(s.tangent, 4);
            o->Int(s.influences);
            for (int32_t k : s.node)
                o->Int(k);
            o->Floats(s.weight, 10);
        }
    }
    if (n.flags & MDG_NODE_MORPH) {
        o->Int(static_cast<int32_t>(n.morphs.size()));
        for (const MdgMorphTarget& t : n.morphs) {
            o->Int(t.KeyCount());
            for (const std::vector<float>* a : {&t.positions, &t.normals, &t.tangents, &t.times})
                o->Floats(a->data(), a->size());
        }
    }
    o->Floats(n.box, 6);
}

void PutScene(MdgOut* o, const MdgScene& s)
{
    // The scene's box in model space: every drawn vertex and every morph
    // shape through its node.
    float box[6] = {0, 0, 0, 0, 0, 0};
    bool any = false;
    for (size_t n = 0; n < s.nodes.size(); n++) {
        const Mat4 world = MdgNodeWorld(s, static_cast<int>(n));
        auto grow = [&](const float* point) {
            Vec3 p = {point[0], point[1], point[2]};
            Mat4TransformPoint(&p, &world, &p);
            const float q[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                box[k] = any ? std::min(box[k], q[k]) : q[k];
                box[3 + k] = any ? std::max(box[3 + k], q[k]) : q[k];
            }
            any = true;
        };
        for (const MdgChunk& c : s.nodes[n].chunks)
            for (int32_t v = c.firstVertex; v < c.firstVertex + c.vertexCount; v++)
                grow(&s.mesh.positions[static_cast<size_t>(3 * v)]);
        for (const MdgMorphTarget& t : s.nodes[n].morphs)
            for (size_t i = 0; i + 2 < t.positions.size(); i += 3)
                grow(&t.positions[i]);
    }
    o->Floats(box, 6);
    o->Int(static_cast<int32_t>(s.materials.size()));
    for (const MdgMaterial& m : s.materials)
        MdgPutMaterial(o, m);
    const MdgMesh& m = s.mesh;
    o->Int(m.VertexCount());
    for (const std::vector<float>* a : {&m.positions, &m.uv1, &m.uv2, &m.colours, &m.normals, &m.tangents})
        o->Floats(a->data(), a->size());
    o->Int(m.TriangleCount());
    for (int32_t i : m.triangles)
        o->Int(i);
    o->Int(static_cast<int32_t>(s.nodes.size()));
    for (const MdgNode& n : s.nodes)
        PutNode(o, n);
    o->Int(static_cast<int32_t>(s.textures.size()));
    for (const MdgTexture& t : s.textures) {
        MdgPutTextureBlock(o, t);
        o->Int(0); // no layers
    }
}

} // namespace

MdgStamp MdgImageStamp(const MdgImage& image, int32_t width, int32_t height)
{
    // Two 64-bit FNV-1a runs from different bases, each finished by a mix.
    uint64_t h[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
    const int32_t head[3] = {width, height, image.format};
    auto feed = [&](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; i++) {
            h[0] = (h[0] ^ p[i]) * 0x100000001b3ull;
            h[1] = (h[1] ^ p[i]) * 0x100000001b3ull;
            h[1] ^= h[1] >> 29;
        }
    };
    feed(reinterpret_cast<const uint8_t*>(head), sizeof(head));
    feed(image.pixels.data(), image.pixels.size());
    MdgStamp stamp{};
    for (int k = 0; k < 2; k++) {
        uint64_t x = h[k];
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        for (int b = 0; b < 8; b++)
            stamp[8 * k + b] = static_cast<uint8_t>(x >> (8 * b));
    }
    return stamp;
}

std::vector<uint8_t> MdgDeflate(const std::vector<uint8_t>& in)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void MdgPutPackedBlock(MdgOut* o, const MdgImage& image)
{
    const std::vector<uint8_t> packed = MdgDeflate(image.pixels);
    o->Int(static_cast<int32_t>(packed.size() + 8));
    o->Int(image.format);
    o->Int(0);
    o->Raw(packed.data(), packed.size());
}

void MdgPutTextureBlock(MdgOut* o, const MdgTexture& t)
{
    o->Name(t.name);
    o->Int(t.flags);
    o->Int(t.width);
    o->Int(t.height);
    const MdgStamp stamp = MdgImageStamp(t.base, t.width, t.height);
    o->Raw(stamp.data(), 16);
    o->Int(static_cast<int32_t>(t.frames.size()));
    for (const MdgImage& f : t.frames) {
        const MdgStamp fs = MdgImageStamp(f, t.width, t.height);
        o->Raw(fs.data(), 16);
    }
    MdgPutPackedBlock(o, t.base);
    for (const MdgImage& f : t.frames)
        MdgPutPackedBlock(o, f);
    PutShading(o, t.shading);
}

void MdgPutMaterial(MdgOut* o, const MdgMaterial& m)
{
    o->Int(m.flags);
    o->Floats(m.ambient, 3);
    o->Floats(m.diffuse, 3);
    for (int i = 0; i < 4; i++)
        o->Int(0);
    o->Int(m.texture);
    o->Int(0); // extra texture
    o->Int(0); // wet gloss texture
}

std::vector<uint8_t> MdgEdfBytes(const std::vector<MdgScene>& scenes)
{
    MdgOut o;
    o.Raw("EDF", 4);
    std::vector<int32_t> offsets;
    for (const MdgScene& s : scenes) {
        offsets.push_back(static_cast<int32_t>(o.bytes.size()));
        PutScene(&o, s);
    }
    const size_t index = o.bytes.size();
    o.Int(0); // each scene's textures follow its nodes
    o.Int(static_cast<int32_t>(scenes.size()));
    for (size_t i = 0; i < scenes.size(); i++) {
        o.Name(scenes[i].name);
        o.Int(offsets[i]);
    }
    o.Raw("EXT", 4);
    o.Int(static_cast<int32_t>(o.bytes.size() + 4 - index));
    return o.bytes;
}

std::vector<uint8_t> MdgAnmBytes(const std::vector<MdgAnimation>& animations)
{
    MdgOut o;
    o.Raw("ANM", 4);
    o.Int(static_cast<int32_t>(animations.size()));
    for (const MdgAnimation& a : animations) {
        o.Name(a.name);
        o.Int(a.frames);
        o.Int(static_cast<int32_t>(a.tracks.size()));
        for (const MdgTrack& t : a.tracks) {
            o.Name(t.node);
            for (const MdgKey& k : t.keys) {
                o.Floats(k.rotation, 4);
                o.Floats(k.position, 3);
            }
            o.Float(t.weight);
        }
    }
    return o.bytes;
}

std::vector<uint8_t> MdgPntBytes(const std::string& model, const std::vector<MdgTexture>& textures)
{
    MdgOut o;
    o.Raw("PNT", 4);
    o.Name(model);
    int32_t count = 0;
    for (const MdgTexture& t : textures)
        count += 1 + static_cast<int32_t>(t.frames.size());
    o.Int(count);
    auto entry = [&](const std::string& name, const MdgTexture& t, const MdgImage& image) {
        o.Name(name);
        o.Int(t.width);
        o.Int(t.height);
        const MdgStamp stamp = MdgImageStamp(image, t.width, t.height);
        o.Raw(stamp.data(), 16);
        MdgPutPackedBlock(&o, image);
    };
    for (const MdgTexture& t : textures) {
        entry(t.name, t, t.base);
        for (size_t f = 0; f < t.frames.size(); f++) {
            char name[128];
            std::snprintf(name, sizeof(name), "%s#%d", t.name.c_str(), static_cast<int>(f) + 2);
            entry(name, t, t.frames[f]);
        }
    }
    return o.bytes;
}

std::string MdgHrcText(const std::vector<MdgLevel>& levels)
{
    std::string text;
    char line[320];
    for (size_t i = 0; i < levels.size(); i++) {
        std::snprintf(line, sizeof(line), "level%d\n{\n\tscene = %s\n\tname = %s\n\tswitch = %g\n}\n",
                      static_cast<int>(i), levels[i].file.c_str(), levels[i].scene.c_str(),
                      static_cast<double>(levels[i].switchDistance));
        text += line;
    }
    return text;
}
