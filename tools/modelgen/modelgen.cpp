// modelgen: writes the demo models from their text descriptions.
//   modelgen <data folder> <output folder> <item>...
//       reads <data folder>/<item>/modelgen.txt of each item and writes its
//       files into <output folder>/<item>/; an item with a trackgen.txt
//       beside it is a track, whose circuit places the sites and makes the
//       ribbon of its MAP file
//   modelgen seeds <fuzz corpus folder>
//       writes small model files for the model readers' fuzz harnesses
//   modelgen patch <file.mp2>
//       writes a track model whose terrain is trackgen's height-grid patch
#include "tools/modelgen/description.h"
#include "tools/modelgen/seeds.h"
#include "tools/modelgen/terrain.h"
#include "tools/modelgen/track_model.h"
#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"

#include <cstdio>
#include <filesystem>
#include <string>

static int Fail(const std::string& message)
{
    std::fprintf(stderr, "modelgen: %s\n", message.c_str());
    return 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "seeds") {
        std::string error;
        return MdgWriteSeeds(argv[2], &error) ? Fail(error) : 0;
    }
    if (argc == 3 && std::string(argv[1]) == "patch") {
        // The terrain over trackgen's height-grid test patch.
        std::string error;
        TgnSurface patch;
        TgnBuildTestPatch(&patch);
        std::vector<uint8_t> terrain;
        if (MdgTerrainBlock(MdgPatchTerrain(patch), &terrain, &error))
            return Fail(error);
        const std::vector<uint8_t> bytes = MdgTerrainOnlyMp2(terrain);
        return MdgWriteFile(argv[2], bytes.data(), bytes.size(), &error) ? Fail(error) : 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: modelgen <data folder> <output folder> <item>...\n"
                             "       modelgen seeds <fuzz corpus folder>\n"
                             "       modelgen patch <file.mp2>\n");
        return 2;
    }
    const std::string data = argv[1], output = argv[2];
    for (int i = 3; i < argc; i++) {
        const std::string folder = data + "/" + argv[i];
        const std::string outFolder = output + "/" + argv[i];
        std::string error;
        TgnSurface surface;
        TgnDescription desc;
        const bool track = std::filesystem::exists(folder + "/trackgen.txt");
        if (track) {
            if (TgnLoadDescription((folder + "/trackgen.txt").c_str(), &desc, &error) ||
                TgnBuildCircuit(desc, &surface, &error))
                return Fail(folder + "/trackgen.txt: " + error);
        }
        MdgItem item;
        if (MdgLoadItem(folder + "/modelgen.txt", data, &item, &error, track ? MdgTrackSite : nullptr,
                        track ? &surface : nullptr))
            return Fail(folder + "/modelgen.txt: " + error);
        if (MdgWriteItem(item, outFolder, &error))
            return Fail(error);
        for (const MdgEdfFile& e : item.edfs) {
            if (!e.map)
                continue;
            std::vector<uint8_t> bytes;
            if (!track)
                return Fail(folder + ": a map needs the track's trackgen.txt");
            std::vector<MdgVegGroup> plants;
            if (MdgVegetationGroups(desc, surface, item, e, &plants, &error))
                return Fail(folder + ": " + error);
            const std::vector<uint8_t> vegetation = MdgVegetationBytes(plants);
            std::vector<uint8_t> terrain;
            if (MdgMapBytes(surface, item, e, &bytes, &error, nullptr, plants.empty() ? nullptr : &vegetation) ||
                (surface.land.columns > 0 && MdgTerrainBlock(MdgLandTerrain(surface), &terrain, &error)))
                return Fail(error);
            // With land the map becomes an "MP2" that carries it as a terrain.
            if (!terrain.empty())
                bytes = MdgMp2Bytes(bytes, terrain);
            if (MdgWriteFile(outFolder + "/" + e.file, bytes.data(), bytes.size(), &error))
                return Fail(error);
            // The object list beside the map, named after it.
            const std::string list = MdgObjectListText(item, e);
            const std::string name = e.file.substr(0, e.file.rfind('.')) + ".scr";
            if (!list.empty() && MdgWriteFile(outFolder + "/" + name, list.data(), list.size(), &error))
                return Fail(error);
        }
    }
    return 0;
}
