// Model files for the instance tests, written by modelgen's own writers from
// short descriptions: an EDF of the first EDF of an item, and a track file
// over a 10 m square of ground with the item's scene as trackside objects.
#pragma once

#include "tools/modelgen/description.h"
#include "tools/modelgen/track_model.h"
#include "tools/trackgen/circuit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::string MdlFixtureEdf(const std::string& text)
{
    MdgItem item;
    std::string error;
    EXPECT_EQ(MdgParseItem(text, "", &item, &error), 0) << error;
    if (item.edfs.empty())
        return {};
    const std::vector<uint8_t> b = MdgEdfBytes(item.edfs[0].scenes);
    return std::string(b.begin(), b.end());
}

// "surface" lines drawing every surface class as rest says.
inline std::string MdlFixtureSurfaces(const std::string& rest)
{
    std::string out;
    for (const char* c : {"asphalt", "asphalt2", "asphalt3", "concrete", "grass", "sand", "kerb", "soil", "paint",
                          "turf", "softsoil", "compactsoil", "gravel", "rock", "class14", "pit"})
        out += std::string("surface ") + c + " " + rest + "\n";
    return out;
}

// A track file of the description desc over a level square of ground, size
// metres wide, centred on (x, y, z), its centre line running along z.
inline std::string MdlFixtureGround(float x, float y, float z, float size, const std::string& desc)
{
    static TgnSurface patch{};
    patch = TgnSurface{};
    patch.lines[0].present = true;
    CentreSegment straight{};
    straight.kind = CENTRE_SEG_STRAIGHT;
    straight.length = size;
    patch.lines[0].segments = {straight};
    const float h = size / 2;
    patch.vertices = {x - h, y, z - h, x + h, y, z - h, x - h, y, z + h, x + h, y, z + h};
    patch.triangles = {0, 2, 1, 1, 2, 3};
    patch.classes = {0, 0};
    patch.zones = {0, 0};
    MdgItem item;
    std::string error;
    EXPECT_EQ(MdgParseItem(desc, "", &item, &error, MdgTrackSite, &patch), 0) << error;
    std::vector<uint8_t> bytes;
    if (item.edfs.empty() || MdgMapBytes(patch, item, item.edfs[0], &bytes, &error) != 0) {
        ADD_FAILURE() << error;
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

// head holds textures and materials, objects the "site" and shape lines;
// every surface class is drawn with a plain green material.
inline std::string MdlFixtureMap(const std::string& head, const std::string& objects)
{
    const std::string desc = "map fixture.map\n"
                             "texture ground 2 2 solid 10 200 10\n"
                             "material ground ground 1 1 1\n" +
                             head + "scene objects\n" + MdlFixtureSurfaces("ground") + objects;
    return MdlFixtureGround(0, 0, 5, 10, desc);
}
