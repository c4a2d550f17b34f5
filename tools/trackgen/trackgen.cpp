// trackgen: writes a track's generated files from its text description.
//   trackgen track <description> <tracks folder>
//       writes <tracks folder>/<id>/<id>.trp, <id>.ini, the track lines and,
//       when the description has timing, <id>.rdf, and with cameras <id>.tsc;
//       the menus' two pictures under the INI's "pic" and "pic_info" names
//       (uncompressed TGA whatever the names end in);
//       the boxes of the modelgen.txt beside the description that a bike
//       can reach join the .trp's object mesh
//   trackgen surface <description> <file.trp>
//       writes only the surface, for ground that is no circuit of the
//       catalogue (the showroom's floor)
//   trackgen patch <file.trh>
//       writes the small height-grid test patch
#include "tools/trackgen/camera_file.h"
#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"
#include "tools/trackgen/solids.h"
#include "tools/trackgen/surface_writer.h"
#include "tools/trackgen/timing_file.h"
#include "tools/trackgen/track_pictures.h"
#include "tools/trackgen/track_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

static int Usage()
{
    std::fprintf(stderr, "usage: trackgen track <description> <tracks folder>\n"
                         "       trackgen surface <description> <file.trp>\n"
                         "       trackgen patch <file.trh>\n");
    return 2;
}

static int Fail(const std::string& message)
{
    std::fprintf(stderr, "trackgen: %s\n", message.c_str());
    return 1;
}

int main(int argc, char** argv)
{
    std::string error;
    if (argc == 4 && std::strcmp(argv[1], "track") == 0) {
        TgnDescription desc;
        if (TgnLoadDescription(argv[2], &desc, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        TgnSurface surface;
        if (TgnBuildCircuit(desc, &surface, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        if (TgnCheckTimingSpans(desc, surface, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        // The scene beside the description places what a bike can hit.
        std::string scene = argv[2];
        scene = scene.substr(0, scene.find_last_of('/') + 1) + "modelgen.txt";
        if (TgnAddSolids(scene, &surface, &error))
            return Fail(error);
        const std::string folder = std::string(argv[3]) + "/" + desc.id + "/";
        const std::vector<uint8_t> trp = TgnTrpBytes(surface);
        const std::string ini = TgnIniText(desc, surface.mainFileLength);
        if (TgnWriteFile(folder + desc.id + ".trp", trp.data(), trp.size(), &error) ||
            TgnWriteFile(folder + desc.id + ".ini", ini.data(), ini.size(), &error))
            return Fail(error);
        const std::string rdf = TgnTimingText(desc, surface);
        if (!rdf.empty() && TgnWriteFile(folder + desc.id + ".rdf", rdf.data(), rdf.size(), &error))
            return Fail(error);
        std::string tsc;
        if (TgnCameraText(desc, surface, &tsc, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        if (!tsc.empty() && TgnWriteFile(folder + desc.id + ".tsc", tsc.data(), tsc.size(), &error))
            return Fail(error);
        std::vector<TgnTrackLine> lines;
        if (TgnBuildTrackLines(desc, surface, &lines, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        for (const TgnTrackLine& line : lines) {
            const std::vector<uint8_t> bytes = TgnTrackLineBytes(line);
            if (TgnWriteFile(folder + line.file, bytes.data(), bytes.size(), &error))
                return Fail(error);
        }
        // The menus' pictures under the names the INI gives them.
        const std::vector<uint8_t> plan = TgnTgaBytes(TgnPlanPicture(surface, 512, 256));
        const float start = desc.timing.present ? desc.timing.finish.distance : 0.0f;
        const std::vector<uint8_t> map = TgnTgaBytes(TgnMapPicture(surface, start, 512, 512));
        if (TgnWriteFile(folder + desc.pic, plan.data(), plan.size(), &error) ||
            TgnWriteFile(folder + desc.picInfo, map.data(), map.size(), &error))
            return Fail(error);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "surface") == 0) {
        TgnDescription desc;
        TgnSurface surface;
        if (TgnLoadDescription(argv[2], &desc, &error) || TgnBuildCircuit(desc, &surface, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        const std::vector<uint8_t> trp = TgnTrpBytes(surface);
        if (TgnWriteFile(argv[3], trp.data(), trp.size(), &error))
            return Fail(error);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "patch") == 0) {
        TgnSurface surface;
        TgnBuildTestPatch(&surface);
        const std::vector<uint8_t> trh = TgnTrhBytes(surface);
        if (TgnWriteFile(argv[2], trh.data(), trh.size(), &error))
            return Fail(error);
        return 0;
    }
    return Usage();
}
