// Surface file writers, the counterpart of the engine's reader: the layouts
// are described beside the reader (engine/physics/track_surface.cpp).
#include "tools/trackgen/surface_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Collects a file in memory. Values are copied as they lie there, so the file takes the byte order
// of the machine that builds it.
struct Out {
    std::vector<uint8_t> bytes;

    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Int(int32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
};

// Writes the count, then field by field rather than whole structs, so that neither padding nor a
// field added to CentreSegment changes the file.
void PutSegments(Out* o, const std::vector<CentreSegment>& segments)
{
    o->Int(static_cast<int32_t>(segments.size()));
    for (const CentreSegment& s : segments) {
        o->Int(s.kind);
        o->Float(s.length);
        o->Float(s.radius);
        o->Float(s.arcAngle);
        o->Float(s.endHeight);
        o->Float(s.startDistance);
        o->Raw(s.startFrame.m, 36);
    }
}

// rowLimits holds two values per row, hence the halved count: 10 values are written as 5 rows and
// 40 bytes.
void PutGrid(Out* o, const TgnGrid& g)
{
    o->Float(g.lateralMin);
    o->Float(g.lateralMax);
    o->Int(static_cast<int32_t>(g.rowLimits.size() / 2));
    o->Raw(g.rowLimits.data(), g.rowLimits.size() * 4);
}

// From the main line's start to the node records.
void PutMeshBody(Out* o, const TgnSurface& s)
{
    const TgnLine& main = s.lines[0];
    o->Float(main.startX);
    o->Float(main.startZ);
    o->Float(main.startHeading);
    o->Float(s.mainFileLength);
    o->Raw(s.bounds, 24);
    o->Int(static_cast<int32_t>(s.materials.size()));
    for (const TgnMaterial& m : s.materials) {
        // Names fill a fixed 16 bytes, padded with zeros. One of 16 characters or more is cut to
        // 16 and has no terminating zero.
        char name[16] = {};
        std::memcpy(name, m.name.data(), m.name.size() < 16 ? m.name.size() : 16);
        o->Raw(name, 16);
        for (int k = 0; k < 4; k++) {
            o->Float(m.amplitude[k]);
            o->Float(m.wavelength[k]);
        }
        o->Int(0);
    }
    PutSegments(o, main.segments);
    // The classes give the triangle count, and the arrays after it carry no counts of their own.
    // There must be three indices and one zone per class, or everything behind them would be read
    // from the wrong place.
    const auto triangles = static_cast<int32_t>(s.classes.size());
    o->Int(static_cast<int32_t>(s.vertices.size() / 3));
    o->Raw(s.vertices.data(), s.vertices.size() * 4);
    o->Int(triangles);
    o->Raw(s.triangles.data(), s.triangles.size() * 4);
    o->Raw(s.classes.data(), s.classes.size() * 4);
    o->Raw(s.zones.data(), s.zones.size() * 4);
    o->Int(static_cast<int32_t>(s.objectVertices.size() / 3));
    o->Raw(s.objectVertices.data(), s.objectVertices.size() * 4);
    // The same rule holds here: one material and three indices per object triangle.
    o->Int(static_cast<int32_t>(s.objectMaterials.size()));
    o->Raw(s.objectTriangles.data(), s.objectTriangles.size() * 4);
    o->Raw(s.objectMaterials.data(), s.objectMaterials.size() * 4);
    o->Int(static_cast<int32_t>(s.nodes.size()));
    // Nodes are written as whole structs, so a change to the layout of MeshNode changes the file
    // format.
    o->Raw(s.nodes.data(), s.nodes.size() * sizeof(MeshNode));
}

// Closes a trailer with its tag and total size, which counts the tag and the size field itself.
// After 100 bytes of content the size is 100 + 4 + 4 = 108, so the trailer's start can be found by
// stepping back from its end.
void Footer(Out* o, size_t trailerStart, const char* tag)
{
    // Four bytes take in the string's terminating zero.
    o->Raw(tag, 4);
    o->Int(static_cast<int32_t>(o->bytes.size() + 4 - trailerStart));
}

bool HasExtras(const TgnSurface& s)
{
    return s.lines[1].present || s.lines[2].present || s.lines[3].present;
}

// An absent line is reduced to its flag, but the grids of all three extra lines follow regardless,
// so their number never depends on the flags.
void PutExtras(Out* o, const TgnSurface& s)
{
    const size_t start = o->bytes.size();
    for (int i = 1; i < 4; i++) {
        const TgnLine& line = s.lines[i];
        o->Int(line.present ? 1 : 0);
        if (!line.present)
            continue;
        o->Float(line.startX);
        o->Float(line.startZ);
        o->Float(line.startHeading);
        PutSegments(o, line.segments);
    }
    for (int i = 1; i < 4; i++)
        PutGrid(o, s.grids[i]);
    Footer(o, start, "EXT");
}

} // namespace

std::vector<uint8_t> TgnTrpBytes(const TgnSurface& s)
{
    Out o;
    o.Raw("TRP", 4);
    PutMeshBody(&o, s);
    if (HasExtras(s))
        PutExtras(&o, s);
    // The main grid's trailer comes last, after the optional one. Both carry the same tag, so only
    // their order tells them apart.
    const size_t start = o.bytes.size();
    PutGrid(&o, s.grids[0]);
    Footer(&o, start, "EXT");
    return o.bytes;
}

std::vector<uint8_t> TgnTrhBytes(const TgnSurface& s)
{
    Out o;
    o.Raw("TRH", 4);
    o.Int(s.columns);
    o.Int(s.rows);
    o.Raw(s.heights.data(), s.heights.size() * 2);
    // The sizes go out in x, height, z order, ahead of the origin.
    for (float v : {s.sizeX, s.heightRange, s.sizeZ, s.originX, s.originY, s.originZ})
        o.Float(v);
    o.Int(static_cast<int32_t>(s.patches.size()));
    for (const TgnPatch& p : s.patches) {
        o.Int(p.cls);
        o.Float(p.opacity);
        o.Int(p.maskWidth);
        o.Int(p.maskHeight);
        // The mask has no length of its own in the file; its size must agree with the width and
        // height just written.
        o.Raw(p.mask.data(), p.mask.size());
    }
    o.Int(0); // value layers
    PutMeshBody(&o, s);
    PutGrid(&o, s.grids[0]);
    if (HasExtras(s))
        PutExtras(&o, s);
    return o.bytes;
}

// Optional keys are left out rather than written empty, and an altitude of 0 counts as not given.
// Lengths are rounded to one decimal; even the largest float fits the 64 characters.
std::string TgnIniText(const TgnDescription& desc, float length)
{
    char number[64];
    std::snprintf(number, sizeof(number), "%.1f", static_cast<double>(length));
    std::string text = "\n[info]\nname=" + desc.name + "\nshort_name=" + desc.shortName + "\nlength=" + number + "\n";
    if (desc.altitude != 0) {
        std::snprintf(number, sizeof(number), "%.1f", static_cast<double>(desc.altitude));
        text += std::string("altitude=") + number + "\n";
    }
    text += "\n[ui]\npic=" + desc.pic + "\npic_info=" + desc.picInfo + "\n";
    if (!desc.author.empty())
        text += "author=" + desc.author + "\n";
    if (!desc.location.empty())
        text += "location=" + desc.location + "\n";
    return text;
}

int TgnWriteFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    std::error_code ec;
    const std::filesystem::path p(path);
    // The error code only keeps this from throwing. If the folder could not be made, opening the
    // file below fails and reports it.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    // Written beside and renamed over, so a build that stops half-way never
    // leaves a cut file that looks finished.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(data, 1, size, f) == size;
        // Closing flushes what is still buffered, so a full disk may show only here. It comes
        // first in the condition so that the file is closed after a short write too.
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        *error = "cannot write " + path;
        return 1;
    }
    return 0;
}
