// A small reader of the model file formats for the tests, written from the
// layouts alone (not from the writer): it walks every block, fails on a count
// or size that runs past the end, and keeps what the checks look at.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Decodes EDF, ANM, PNT and MAP/MP2 byte buffers into plain structs. An entry function for each
// kind checks the leading magic, sets an RdBytes cursor and passes it down through block readers,
// which must run in file order because nothing but position tells one block from the next. Failure
// is sticky: once the cursor's bad flag is set, reads return zeros or empty values and the
// position stops moving, so callers can finish a block and test the flag afterwards. Whatever was
// stored before a failure stays in the output, so results count only when the entry function
// returned true.
struct RdBytes {
    const std::vector<uint8_t>* b;
    size_t at = 0;
    bool bad = false;

    // Relies on `at` never passing the end: the subtraction is unsigned and would wrap to a huge
    // value. Comparing n with the bytes left, instead of at + n with the size, also keeps a large
    // n from overflowing the sum.
    bool Need(size_t n)
    {
        if (bad || n > b->size() - at) {
            bad = true;
            return false;
        }
        return true;
    }
    // Puts the word together from bytes, lowest first, so neither the host's byte order nor the
    // alignment of `at` matters. Returns 0 on a short read, which callers can tell from a stored 0
    // only by `bad`.
    int32_t Int()
    {
        if (!Need(4))
            return 0;
        const uint8_t* p = b->data() + at;
        at += 4;
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    float Float()
    {
        const int32_t i = Int();
        float f;
        // Copying the bits reinterprets the word without breaking the aliasing rules, and keeps
        // every pattern as stored.
        std::memcpy(&f, &i, 4);
        return f;
    }
    void Floats(std::vector<float>* out, size_t n)
    {
        // Checked for the whole run up front, so either all n values are appended or none.
        if (!Need(4 * n))
            return;
        for (size_t i = 0; i < n; i++)
            out->push_back(Float());
    }
    std::string Name()
    {
        if (!Need(100))
            return "";
        const char* p = reinterpret_cast<const char*>(b->data() + at);
        at += 100;
        // The field always takes 100 bytes, but the name ends at the first zero byte; a name that
        // fills the field has no terminator, hence the bounded length.
        return std::string(p, strnlen(p, 100));
    }
    void Skip(size_t n)
    {
        if (Need(n))
            at += n;
    }
    // A count that must leave room for at least `each` bytes an item.
    int32_t Count(size_t each)
    {
        // Reads the count only; the items are still ahead. With 120 bytes left and `each` 56, a
        // count of 2 passes and 3 fails, since 120 / 56 is 2. Dividing avoids overflow in n *
        // each. A bad count comes back as 0, so loops and sizes built on it do nothing.
        const int32_t n = Int();
        if (n < 0 || (each && static_cast<size_t>(n) > (b->size() - at) / each))
            bad = true;
        return bad ? 0 : n;
    }
};

struct RdImage {
    // Stays -1 when the packed block was empty, which tells "no image" from a decoded one.
    int32_t format = -1;
    std::vector<uint8_t> pixels; // inflated
};

struct RdTexture {
    std::string name;
    int32_t flags = 0, width = 0, height = 0;
    uint8_t stamp[16];
    std::vector<std::vector<uint8_t>> frameStamps;
    RdImage base;
    std::vector<RdImage> frames;
    int32_t shading = 0;
    bool specular = false, specularMap = false, emission = false;
};

// The skin and morph lists are filled only when the matching flag bits are set; otherwise they
// stay empty whatever deformCount says.
struct RdNode {
    std::string name;
    int32_t flags = 0;
    float local[16], bind[16];
    int32_t parent = 0;
    std::vector<int32_t> children;
    std::vector<std::array<int32_t, 6>> chunks;
    int32_t deformCount = 0, deformFirst = 0;
    struct Skin {
        float position[3];
        int32_t influences;
        int32_t node[10];
        float weight[10];
    };
    std::vector<Skin> skin;
    struct Morph {
        std::vector<float> positions, normals, tangents, times;
    };
    std::vector<Morph> morphs;
    float box[6];
};

struct RdMesh {
    std::vector<float> positions, uv1, uv2, uv3, colours, normals, tangents;
    std::vector<int32_t> triangles;
};

struct RdScene {
    std::string name;
    float box[6];
    std::vector<std::array<int32_t, 14>> materials; // words as read (floats as bits)
    RdMesh mesh;
    std::vector<RdNode> nodes;
    std::vector<RdTexture> textures;
};

// Reads one length-prefixed image. The length covers two words, the format and one that is
// dropped, plus the deflate stream, so 108 means 100 compressed bytes. Length 0 is a valid empty
// image and leaves `out` as it was; 1 to 7 cannot hold the two words and fails.
inline void RdPacked(RdBytes* r, RdImage* out, size_t texels)
{
    const int32_t n = r->Count(1);
    if (n == 0)
        return;
    if (n < 8) {
        r->bad = true;
        return;
    }
    out->format = r->Int();
    r->Int();
    if (!r->Need(static_cast<size_t>(n) - 8))
        return;
    // Format 0 has four bytes a texel, 1 has three, and any other value is taken as one. A 2 x 2
    // image of format 0 must inflate to exactly 16 bytes, into a buffer of 17.
    const size_t bpp = out->format == 0 ? 4 : out->format == 1 ? 3 : 1;
    out->pixels.assign(texels * bpp + 1, 0); // one spare byte shows an overlong stream
    z_stream z{};
    // Negative window bits mean raw deflate, with no zlib header or checksum, so the length tests
    // below have to do the checking.
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(r->b->data() + r->at);
    z.avail_in = static_cast<uInt>(n - 8);
    z.next_out = out->pixels.data();
    z.avail_out = static_cast<uInt>(out->pixels.size());
    // All input and output space is given at once, so a single call must reach the end of the
    // stream. The stream must also give exactly the expected size and use up all its input: a
    // short image, an extra byte or trailing data each fail.
    const int rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END || z.total_out != texels * bpp || z.avail_in != 0)
        r->bad = true;
    out->pixels.resize(z.total_out);
    inflateEnd(&z);
    r->at += static_cast<size_t>(n) - 8;
}

// Walks a nested texture only to check it and move the cursor past it; nothing is kept. `version`
// is the shading value of the enclosing block. With version 2, or with `frames` set, a list of
// 16-byte entries comes before the base image and one more packed image per entry follows it.
inline void RdSubTexture(RdBytes* r, int32_t version, bool frames)
{
    r->Name();
    const int32_t w = r->Int(), h = r->Int();
    r->Skip(16);
    int32_t g = 0;
    if (version == 2 || frames) {
        g = r->Count(16);
        r->Skip(16 * static_cast<size_t>(g));
    }
    RdImage image;
    RdPacked(r, &image, static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t i = 0; i < g && (version == 2 || frames); i++)
        RdPacked(r, &image, static_cast<size_t>(w) * static_cast<size_t>(h));
}

inline void RdTextureBlock(RdBytes* r, RdTexture* t)
{
    t->name = r->Name();
    t->flags = r->Int();
    t->width = r->Int();
    t->height = r->Int();
    // The range is checked before the sizes are multiplied, and caps a four-byte image at 4096 *
    // 4096 * 4 bytes, 64 MiB.
    if (t->width < 1 || t->height < 1 || t->width > 4096 || t->height > 4096) {
        r->bad = true;
        return;
    }
    if (r->Need(16)) {
        std::memcpy(t->stamp, r->b->data() + r->at, 16);
        r->at += 16;
    }
    // The 16-byte stamps of all frames come first, then the base image, then the frame images, so
    // the count has to be kept until after the base.
    const int32_t f = r->Count(16);
    for (int32_t i = 0; i < f && r->Need(16); i++) {
        t->frameStamps.emplace_back(r->b->begin() + static_cast<long>(r->at),
                                    r->b->begin() + static_cast<long>(r->at) + 16);
        r->at += 16;
    }
    const size_t texels = static_cast<size_t>(t->width) * static_cast<size_t>(t->height);
    RdPacked(r, &t->base, texels);
    t->frames.resize(static_cast<size_t>(f));
    for (RdImage& im : t->frames)
        RdPacked(r, &im, texels);
    // Decides whether anything follows: 0 ends the block, 1 and 2 go on to the optional parts.
    // After an earlier failure Int gives 0, so the function leaves here with `bad` still set.
    t->shading = r->Int();
    if (t->shading == 0)
        return;
    if (t->shading != 1 && t->shading != 2) {
        r->bad = true;
        return;
    }
    // Each optional part starts with a word that is nonzero when the part is present. That word
    // must be read even when the part is absent, or all later reads shift.
    if (r->Int()) { // reflection
        r->Skip(12);
        if (r->Int())
            RdSubTexture(r, t->shading, false);
        if (r->Int()) {
            r->Name();
            const int32_t w = r->Int(), h = r->Int();
            r->Skip(16);
            RdImage cube;
            // The six faces are one stream, so 64 x 64 faces must inflate to 24576 texels.
            RdPacked(r, &cube, static_cast<size_t>(w) * static_cast<size_t>(h) * 6);
        }
    }
    if ((t->specular = r->Int() != 0)) {
        r->Skip(4);
        if ((t->specularMap = r->Int() != 0))
            RdSubTexture(r, t->shading, false);
    }
    if (r->Int()) {
        r->Skip(4);
        // `frames` is true here, so the entry list is read even when shading is 1, unlike in the
        // two calls above.
        RdSubTexture(r, t->shading, true);
    }
    if (t->shading == 2) {
        if ((t->emission = r->Int() != 0))
            r->Skip(12);
        // This word is there whether or not the emission part was, so it stays outside the
        // condition.
        r->Int();
    }
}

// Texture list with layers (layer definition + texture block each).
inline void RdTextureList(RdBytes* r, std::vector<RdTexture>* out)
{
    const int32_t x = r->Count(100);
    for (int32_t i = 0; i < x && !r->bad; i++) {
        out->emplace_back();
        RdTextureBlock(r, &out->back());
        const int32_t layers = r->Count(56);
        for (int32_t l = 0; l < layers && !r->bad; l++) {
            r->Skip(56);
            // Layers go into a scratch texture that is thrown away: they are checked and stepped
            // over, but the caller gets just the base textures.
            RdTexture layer;
            RdTextureBlock(r, &layer);
        }
    }
}

inline void RdMaterials(RdBytes* r, std::vector<std::array<int32_t, 14>>* out)
{
    // 56 bytes are the 14 words of a material. The records have a fixed size, so a count that
    // passes guarantees that every read in the loop succeeds.
    const int32_t m = r->Count(56);
    for (int32_t i = 0; i < m; i++) {
        std::array<int32_t, 14> w;
        for (int32_t& v : w)
            v = r->Int();
        out->push_back(w);
    }
}

// Vertex block: positions, then `uvSets` UV sets, colours, normals, tangents.
inline void RdVertices(RdBytes* r, RdMesh* m, int uvSets)
{
    // Eleven is colours 4, normals 3 and tangents 4, so a vertex takes 72 bytes with two UV sets
    // and 80 with three. Each attribute is stored as a whole array, not interleaved; the count
    // covers all the arrays together. uvSets must be 2 or 3, since the first two sets are read
    // regardless.
    const int32_t v = r->Count(4 * (3 + 2 * static_cast<size_t>(uvSets) + 11));
    const size_t n = static_cast<size_t>(v);
    r->Floats(&m->positions, 3 * n);
    r->Floats(&m->uv1, 2 * n);
    r->Floats(&m->uv2, 2 * n);
    if (uvSets == 3)
        r->Floats(&m->uv3, 2 * n);
    r->Floats(&m->colours, 4 * n);
    r->Floats(&m->normals, 3 * n);
    r->Floats(&m->tangents, 4 * n);
}

inline void RdTriangles(RdBytes* r, std::vector<int32_t>* out, size_t vertices)
{
    const int32_t t = r->Count(12);
    for (int32_t i = 0; i < 3 * t; i++) {
        const int32_t v = r->Int();
        // Valid indices run from 0 to vertices - 1. The first one outside marks the cursor bad,
        // after which the remaining reads give 0; the list still reaches its full length, so its
        // contents mean nothing then.
        if (v < 0 || static_cast<size_t>(v) >= vertices)
            r->bad = true;
        out->push_back(v);
    }
}

inline void RdReadScene(RdBytes* r, RdScene* s)
{
    for (float& f : s->box)
        f = r->Float();
    RdMaterials(r, &s->materials);
    RdVertices(r, &s->mesh, 2);
    RdTriangles(r, &s->mesh.triangles, s->mesh.positions.size() / 3);
    // 100 is just a lower bound, the name alone. The parts that vary in size are checked by their
    // own counts further on, and the loop stops at the first failure.
    const int32_t n = r->Count(100);
    for (int32_t i = 0; i < n && !r->bad; i++) {
        RdNode node;
        node.name = r->Name();
        node.flags = r->Int();
        for (float& f : node.local)
            f = r->Float();
        for (float& f : node.bind)
            f = r->Float();
        node.parent = r->Int();
        const int32_t h = r->Count(4);
        for (int32_t k = 0; k < h; k++)
            node.children.push_back(r->Int());
        const int32_t k = r->Count(24);
        for (int32_t c = 0; c < k; c++) {
            std::array<int32_t, 6> w;
            for (int32_t& v : w)
                v = r->Int();
            node.chunks.push_back(w);
        }
        node.deformCount = r->Int();
        node.deformFirst = r->Int();
        if (node.flags & 0x2000) {
            // Checked by hand because deformFirst stands between the count and the records, so
            // Count cannot do it. A skin record is 124 bytes: position 12, skipped 28, influence
            // count 4, ten node words 40 and ten weights 40.
            if (node.deformCount < 0 || static_cast<size_t>(node.deformCount) > (r->b->size() - r->at) / 124) {
                r->bad = true;
                break;
            }
            for (int32_t d = 0; d < node.deformCount; d++) {
                RdNode::Skin sv{};
                for (float& f : sv.position)
                    f = r->Float();
                r->Skip(28);
                sv.influences = r->Int();
                for (int32_t& v : sv.node)
                    v = r->Int();
                for (float& f : sv.weight)
                    f = r->Float();
                node.skin.push_back(sv);
            }
        }
        if (node.flags & 0x10000) {
            const int32_t targets = r->Int();
            const auto d = static_cast<size_t>(node.deformCount);
            // deformCount is tested again because a node with morphs need not have the skin bit,
            // in which case nothing has checked it so far. Setting `bad` keeps the loop from using
            // `d`, which a negative count would have turned into a huge size.
            if (targets < 0 || targets > 5 || node.deformCount < 0)
                r->bad = true;
            for (int32_t t = 0; t < targets && !r->bad; t++) {
                RdNode::Morph m;
                // One key takes 4 bytes for its time and 40 for each vertex: position 12, normal
                // 12, tangent 16. With 100 vertices that is 4004 bytes a key. At least one key is
                // required.
                const int32_t keys = r->Count(4 + 40 * d);
                if (keys < 1)
                    r->bad = true;
                const auto q = static_cast<size_t>(keys);
                // Each array holds all keys of one attribute, key after key, and the times come
                // last.
                r->Floats(&m.positions, 3 * d * q);
                r->Floats(&m.normals, 3 * d * q);
                r->Floats(&m.tangents, 4 * d * q);
                r->Floats(&m.times, q);
                node.morphs.push_back(m);
            }
        }
        for (float& f : node.box)
            f = r->Float();
        s->nodes.push_back(node);
    }
    RdTextureList(r, &s->textures);
}

// Every scene of an EDF file through its index; false when anything is off,
// including bytes between the scenes that no block accounts for.
inline bool RdEdf(const std::vector<uint8_t>& bytes, std::vector<RdScene>* scenes)
{
    // The four compared bytes include the zero behind the letters. The file ends in an 8-byte
    // trailer, "EXT" and the index size, so 12 bytes is the least that holds magic and trailer.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "EDF", 4) != 0 ||
        std::memcmp(bytes.data() + bytes.size() - 8, "EXT", 4) != 0)
        return false;
    RdBytes r{&bytes};
    r.at = bytes.size() - 4;
    const int32_t size = r.Int();
    // The size counts back from the end of the file and includes the trailer: a zero word, the
    // count and the trailer make 16, and each entry adds 104. The upper limit keeps the index from
    // overlapping the magic.
    if (size < 16 || static_cast<size_t>(size) > bytes.size() - 4)
        return false;
    r.at = bytes.size() - static_cast<size_t>(size);
    const size_t index = r.at;
    if (r.Int() != 0)
        return false;
    const int32_t count = r.Count(104);
    std::vector<std::pair<std::string, int32_t>> entries;
    for (int32_t i = 0; i < count; i++) {
        const std::string name = r.Name();
        entries.emplace_back(name, r.Int());
    }
    // The entries must end exactly where the trailer begins.
    if (r.bad || r.at != bytes.size() - 8)
        return false;
    // Scenes must lie back to back from byte 4 in index order: each offset has to equal the place
    // where the scene before it ended, and the last must end at the index. The scene cursor can
    // see the whole file, so a scene that runs on into the index is caught by these comparisons. A
    // file with no scenes passes when the index starts at byte 4.
    size_t expected = 4;
    for (const auto& [name, offset] : entries) {
        if (static_cast<size_t>(offset) != expected)
            return false;
        RdBytes s{&bytes};
        s.at = expected;
        scenes->emplace_back();
        scenes->back().name = name;
        RdReadScene(&s, &scenes->back());
        if (s.bad)
            return false;
        expected = s.at;
    }
    return expected == index;
}

struct RdKey {
    float q[4], p[3];
};
struct RdTrack {
    std::string node;
    // One key per frame of the animation, so the length equals RdAnimation::frames.
    std::vector<RdKey> keys;
    float weight;
};
struct RdAnimation {
    std::string name;
    int32_t frames;
    std::vector<RdTrack> tracks;
};

inline bool RdAnm(const std::vector<uint8_t>& bytes, std::vector<RdAnimation>* out)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "ANM", 4) != 0)
        return false;
    RdBytes r{&bytes};
    r.at = 4;
    // 108 is the fixed head of an animation: name 100, frame count 4, track count 4.
    const int32_t a = r.Count(108);
    for (int32_t i = 0; i < a && !r.bad; i++) {
        RdAnimation an;
        an.name = r.Name();
        an.frames = r.Int();
        // 104 covers a track's name and weight but not its keys. With 30 frames a track really
        // takes 100 + 30 * 28 + 4 = 944 bytes; when the keys run short, the reads in the loop set
        // `bad`.
        const int32_t n = r.Count(104);
        // Tracks store no key count of their own, so this one number sizes them all. The cap also
        // bounds the key loop, which does not stop early when the data runs out.
        if (an.frames < 1 || an.frames > 10000)
            return false;
        for (int32_t t = 0; t < n && !r.bad; t++) {
            RdTrack tr;
            tr.node = r.Name();
            for (int32_t f = 0; f < an.frames; f++) {
                RdKey k;
                for (float& v : k.q)
                    v = r.Float();
                for (float& v : k.p)
                    v = r.Float();
                tr.keys.push_back(k);
            }
            tr.weight = r.Float();
            an.tracks.push_back(tr);
        }
        out->push_back(an);
    }
    // Leftover bytes fail as well, so a size misread somewhere above seldom goes unnoticed.
    return !r.bad && r.at == bytes.size();
}

struct RdPaintEntry {
    std::string name;
    int32_t width, height;
    RdImage image;
};

inline bool RdPnt(const std::vector<uint8_t>& bytes, std::string* model, std::vector<RdPaintEntry>* out)
{
    // 108 is magic 4, model name 100 and entry count 4.
    if (bytes.size() < 108 || std::memcmp(bytes.data(), "PNT", 4) != 0)
        return false;
    RdBytes r{&bytes};
    r.at = 4;
    *model = r.Name();
    // An entry's least size is 128: name 100, width and height 8, skipped 16, and the length word
    // of its image 4.
    const int32_t e = r.Count(128);
    for (int32_t i = 0; i < e && !r.bad; i++) {
        RdPaintEntry p;
        p.name = r.Name();
        p.width = r.Int();
        p.height = r.Int();
        r.Skip(16);
        RdPacked(&r, &p.image, static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        out->push_back(p);
    }
    return !r.bad && r.at == bytes.size();
}

struct RdGroup {
    size_t at; // where its record starts in the file
    float box[6];
    int32_t child[2], words[2];
    // One inner vector per item, 6 or 5 words long depending on which list of groups was read.
    std::vector<std::vector<int32_t>> items;
};

// A fixed record of 40 bytes. Unlike RdGroup it carries no items of its own, just a count and a
// first index.
struct RdCell {
    size_t at;
    float box[6];
    int32_t child[2], count, first;
};

// A vegetation group: triangles of 17 words (corners, U, V, two seeds) and
// nodes of 10 (box, children, triangle count, first triangle).
struct RdVegGroup {
    std::vector<std::array<float, 15>> triangles;
    // Runs parallel to `triangles`, as `links` does to `boxes`: entry i of both belongs to the
    // same record.
    std::vector<std::array<uint32_t, 2>> seeds;
    std::vector<std::array<float, 6>> boxes;
    std::vector<std::array<int32_t, 4>> links;
    std::vector<float> params;
    int32_t textureWidth = 0, textureHeight = 0;
    RdImage texture;
    int32_t colourWidth = 0, colourHeight = 0, densityWidth = 0, densityHeight = 0;
    // One byte a cell; empty when either density dimension is 0.
    std::vector<uint8_t> densityMap;
};

struct RdMap {
    std::vector<std::array<int32_t, 14>> materials;
    RdMesh main;
    std::vector<RdGroup> groups, flatGroups;
    std::vector<RdTexture> textures;
    // -1 means the read never got this far, while 0 is a count that was read as none or failed.
    // The other counts that start at -1 work the same way.
    int32_t vegetation = -1;
    std::vector<RdVegGroup> vegetationGroups;
    std::vector<float> flatPositions, flatUv;
    std::vector<int32_t> flatTriangles;
    int32_t flatTextures = -1;
    std::vector<float> groundVertices;
    std::vector<int32_t> groundTriangles;
    std::vector<RdCell> cells;
    int32_t secondVertices = -1, secondTriangles = -1, secondGroups = -1, lightNodes = -1;
    int32_t layerSourceBytes = 0; // behind the "EXT" trailer, or behind the body of an "MP2"
    RdMesh layer;                 // the layer source mesh (three UV sets)
    std::vector<int32_t> layerFlags, layerMaterials;
    int32_t version = 0;  // "MP2" only
    size_t terrainAt = 0; // "MP2" only: where the terrain block starts
};

inline void RdGroups(RdBytes* r, std::vector<RdGroup>* out, int itemWords)
{
    // 44 is the head of a group with no items: box 24, children 8, two words 8 and the item count
    // 4.
    const int32_t n = r->Count(44);
    for (int32_t i = 0; i < n && !r->bad; i++) {
        RdGroup g;
        g.at = r->at;
        for (float& f : g.box)
            f = r->Float();
        g.child[0] = r->Int();
        g.child[1] = r->Int();
        g.words[0] = r->Int();
        g.words[1] = r->Int();
        const int32_t items = r->Count(4 * static_cast<size_t>(itemWords));
        for (int32_t k = 0; k < items; k++) {
            std::vector<int32_t> w;
            for (int j = 0; j < itemWords; j++)
                w.push_back(r->Int());
            g.items.push_back(w);
        }
        out->push_back(g);
    }
}

// The layer source mesh: vertices with three UV sets, triangles, then a flag
// and a material word per triangle.
inline void RdLayerSource(RdBytes* r, RdMap* m)
{
    RdVertices(r, &m->layer, 3);
    RdTriangles(r, &m->layer.triangles, m->layer.positions.size() / 3);
    // All the flags come first, then all the material words, so the two lists are filled in
    // separate passes. Neither has a count in the file; the triangle count sets their length.
    for (std::vector<int32_t>* words : {&m->layerFlags, &m->layerMaterials})
        for (size_t i = 0; i < m->layer.triangles.size() / 3; i++)
            words->push_back(r->Int());
}

// A "MAP" track file, block by block to its end; false when any block runs
// short or bytes are left over.
inline bool RdMapFile(const std::vector<uint8_t>& bytes, RdMap* m)
{
    // "MP2": version, body, layer source mesh, terrain.
    const bool mp2 = bytes.size() >= 8 && std::memcmp(bytes.data(), "MP2", 4) == 0;
    if (!mp2 && (bytes.size() < 4 || std::memcmp(bytes.data(), "MAP", 4) != 0))
        return false;
    // The layer source mesh behind the body, found through its trailer.
    size_t end = bytes.size();
    // The trailer is optional for "MAP": without it the whole file is body and the layer mesh
    // stays empty. Its size includes the trailer's own 8 bytes. In a file of 1000 bytes with size
    // 108, the body ends at 892 and the mesh is the 100 bytes from 892 to 992, which must be used
    // up exactly.
    if (!mp2 && end >= 12 && std::memcmp(&bytes[end - 8], "EXT", 4) == 0) {
        int32_t size = 0;
        std::memcpy(&size, &bytes[end - 4], 4);
        if (size < 8 || static_cast<size_t>(size) > end - 4)
            return false;
        end -= static_cast<size_t>(size);
        m->layerSourceBytes = size - 8;
        const std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(end), bytes.end() - 8);
        RdBytes t{&tail};
        RdLayerSource(&t, m);
        if (t.bad || t.at != tail.size())
            return false;
    }
    // Cutting the body out makes its end the cursor's end, so no count in the body can be
    // satisfied with bytes of the layer source mesh.
    const std::vector<uint8_t> body(bytes.begin(), bytes.begin() + static_cast<long>(end));
    RdBytes r{&body};
    r.at = 4;
    if (mp2)
        m->version = r.Int();
    RdMaterials(&r, &m->materials);
    RdVertices(&r, &m->main, 3);
    RdTriangles(&r, &m->main.triangles, m->main.positions.size() / 3);
    // Items have six words here and five in the flat groups below; the wrong width would shift
    // everything after the first item.
    RdGroups(&r, &m->groups, 6);
    RdTextureList(&r, &m->textures);
    m->vegetation = r.Count(60);
    for (int32_t g = 0; g < m->vegetation && !r.bad; g++) {
        RdVegGroup v;
        const int32_t t = r.Count(68);
        for (int32_t i = 0; i < t && !r.bad; i++) {
            std::array<float, 15> f{};
            for (float& x : f)
                x = r.Float();
            v.triangles.push_back(f);
            const auto s1 = static_cast<uint32_t>(r.Int());
            v.seeds.push_back({s1, static_cast<uint32_t>(r.Int())});
        }
        const int32_t k = r.Count(40);
        for (int32_t i = 0; i < k && !r.bad; i++) {
            std::array<float, 6> box{};
            for (float& x : box)
                x = r.Float();
            v.boxes.push_back(box);
            std::array<int32_t, 4> l{};
            for (int32_t& x : l)
                x = r.Int();
            v.links.push_back(l);
        }
        r.Floats(&v.params, 5);
        v.textureWidth = r.Int();
        v.textureHeight = r.Int();
        RdPacked(&r, &v.texture, static_cast<size_t>(v.textureWidth) * static_cast<size_t>(v.textureHeight));
        v.colourWidth = r.Int();
        v.colourHeight = r.Int();
        // When either dimension is 0 no colour bytes are stored. Otherwise there are four a texel,
        // stepped over without being kept.
        if (v.colourWidth && v.colourHeight)
            r.Skip(4 * static_cast<size_t>(v.colourWidth) * static_cast<size_t>(v.colourHeight));
        v.densityWidth = r.Int();
        v.densityHeight = r.Int();
        const size_t densityBytes = v.densityWidth && v.densityHeight
                                        ? static_cast<size_t>(v.densityWidth) * static_cast<size_t>(v.densityHeight)
                                        : 0;
        // The bytes are copied straight out of `body`, so the room has to be proven before the
        // iterators are formed; Skip then moves the cursor past them.
        if (densityBytes && r.Need(densityBytes)) {
            v.densityMap.assign(body.begin() + static_cast<long>(r.at),
                                body.begin() + static_cast<long>(r.at + densityBytes));
            r.Skip(densityBytes);
        }
        m->vegetationGroups.push_back(v);
    }
    const int32_t fv = r.Count(20);
    r.Floats(&m->flatPositions, 3 * static_cast<size_t>(fv));
    r.Floats(&m->flatUv, 2 * static_cast<size_t>(fv));
    RdTriangles(&r, &m->flatTriangles, static_cast<size_t>(fv));
    m->flatTextures = r.Count(12);
    for (int32_t i = 0; i < m->flatTextures; i++) {
        r.Skip(8);
        // The inner Count reads the length word and moves past it before Skip steps over that many
        // bytes.
        r.Skip(static_cast<size_t>(r.Count(1)));
    }
    RdGroups(&r, &m->flatGroups, 5);
    const int32_t gv = r.Count(12);
    r.Floats(&m->groundVertices, 3 * static_cast<size_t>(gv));
    RdTriangles(&r, &m->groundTriangles, static_cast<size_t>(gv));
    const int32_t cells = r.Count(40);
    for (int32_t i = 0; i < cells; i++) {
        RdCell c;
        c.at = r.at;
        for (float& f : c.box)
            f = r.Float();
        c.child[0] = r.Int();
        c.child[1] = r.Int();
        c.count = r.Int();
        c.first = r.Int();
        m->cells.push_back(c);
    }
    // The second mesh and its groups are read in full, so their indices and sizes are checked, but
    // only the totals are handed to the caller.
    RdMesh second;
    RdVertices(&r, &second, 2);
    m->secondVertices = static_cast<int32_t>(second.positions.size() / 3);
    RdTriangles(&r, &second.triangles, second.positions.size() / 3);
    m->secondTriangles = static_cast<int32_t>(second.triangles.size() / 3);
    std::vector<RdGroup> secondGroups;
    RdGroups(&r, &secondGroups, 6);
    m->secondGroups = static_cast<int32_t>(secondGroups.size());
    r.Skip(48);
    // 32 bytes a node; the count is kept and the records are stepped over.
    m->lightNodes = r.Count(32);
    r.Skip(32 * static_cast<size_t>(m->lightNodes));
    r.Int();
    r.Skip(static_cast<size_t>(r.Count(1)));
    // In an "MP2" the layer source mesh follows the body directly and has no trailer, so its size
    // is the distance the cursor moved. The terrain behind it is not read: terrainAt marks its
    // start, and for that reason the test for leftover bytes applies to "MAP" files alone.
    if (mp2) {
        const size_t start = r.at;
        RdLayerSource(&r, m);
        m->layerSourceBytes = static_cast<int32_t>(r.at - start);
        m->terrainAt = r.at;
        return !r.bad;
    }
    return !r.bad && r.at == body.size();
}
