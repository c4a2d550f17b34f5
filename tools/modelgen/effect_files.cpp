// WSS surfaces and TGA images.
#include "tools/modelgen/effect_files.h"

#include "tools/modelgen/model_writer.h"

// Both functions build a whole file image in memory and leave the writing to the caller. The WSS
// one gathers each node's triangles from its chunks and carries them through the node's parents
// into model space; it sets the output only at the end, so an unknown node leaves it untouched.
int MdgWssBytes(const MdgScene& scene, const std::vector<std::string>& nodes, std::vector<uint8_t>* out,
                std::string* error)
{
    MdgOut o;
    // Length 4 takes in the literal's closing zero.
    o.Raw("WSS", 4);
    o.Int(static_cast<int32_t>(nodes.size()));
    for (const std::string& name : nodes) {
        const int n = MdgFindNode(scene, name);
        if (n < 0) {
            *error = "no node " + name + " in scene " + scene.name;
            return 1;
        }
        const MdgNode& node = scene.nodes[static_cast<size_t>(n)];
        const Mat4 world = MdgNodeWorld(scene, n);
        // The count precedes the corners in the file, so the chunks are summed first.
        int32_t count = 0;
        for (const MdgChunk& c : node.chunks)
            count += c.triangleCount;
        // The lookup ignores case, so the scene's own spelling is written.
        o.Name(node.name);
        o.Int(count);
        for (const MdgChunk& c : node.chunks)
            for (int32_t t = c.firstTriangle; t < c.firstTriangle + c.triangleCount; t++)
                for (int corner : {0, 2, 1}) {
                    // Indices already count from the start of the scene's mesh, so the chunk's
                    // firstVertex is not added.
                    const int32_t v = scene.mesh.triangles[static_cast<size_t>(3 * t + corner)];
                    const float* p = &scene.mesh.positions[static_cast<size_t>(3 * v)];
                    const Vec3 local = {p[0], p[1], p[2]};
                    Vec3 at;
                    Mat4TransformPoint(&at, &world, &local);
                    o.Float(at.x);
                    o.Float(at.y);
                    o.Float(at.z);
                }
    }
    *out = o.bytes;
    return 0;
}

std::vector<uint8_t> MdgTgaBytes(const MdgImage& image, int width, int height)
{
    const int bpp = image.format == MDG_PIXELS_RGBA ? 4 : 3;
    std::vector<uint8_t> b(18, 0);
    b[2] = 2; // uncompressed true colour
    // Sizes go low byte first: a width of 300 gives 44, then 1.
    b[12] = static_cast<uint8_t>(width);
    b[13] = static_cast<uint8_t>(width >> 8);
    b[14] = static_cast<uint8_t>(height);
    b[15] = static_cast<uint8_t>(height >> 8);
    b[16] = static_cast<uint8_t>(8 * bpp);
    // Rows from the top; bpp 4 carries 8 alpha bits.
    b[17] = static_cast<uint8_t>(0x20 | (bpp == 4 ? 8 : 0));
    // TGA stores blue first, so red and blue swap; an incomplete last pixel is dropped.
    for (size_t i = 0; i + static_cast<size_t>(bpp) <= image.pixels.size(); i += static_cast<size_t>(bpp)) {
        b.push_back(image.pixels[i + 2]);
        b.push_back(image.pixels[i + 1]);
        b.push_back(image.pixels[i]);
        if (bpp == 4)
            b.push_back(image.pixels[i + 3]);
    }
    return b;
}
