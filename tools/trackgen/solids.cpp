// Scene boxes into the object mesh. Only the two line kinds are read here;
// modelgen reads the whole description and checks it.
#include "tools/trackgen/solids.h"

#include "engine/physics/centre_line.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// These ids go into the object mesh once per triangle; a box made of tyres gets the second, any
// other material word the first.
constexpr int32_t kObjectHard = 0;
constexpr int32_t kObjectTyre = 2;

// Accepts a word only if the whole of it is one finite number: "1.5m" stops at the m, short of the
// end, and is refused. The classic locale keeps the decimal point a point whatever locale the
// program runs in.
bool Number(const std::string& s, float* out)
{
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    in >> *out;
    return !in.fail() && in.eof() && std::isfinite(*out);
}

// The eight corners of a box of size about centre, each face as two
// triangles wound so that (b - a) x (c - a) points out.
void AddBox(const Mat4& frame, const float* centre, const float* size, int32_t material, TgnSurface* out)
{
    // Taken before the corners are appended, so it is the index of this box's corner 0. With 24
    // floats already stored it is 8, and the box owns vertices 8 to 15.
    const auto first = static_cast<int32_t>(out->objectVertices.size() / 3);
    for (int k = 0; k < 8; k++) {
        // Bits 0, 1 and 2 of k choose the x, y and z side, which is the numbering the face table
        // relies on: corner 5 is +x, -y, +z. The corner is in the site's frame until the transform
        // below.
        Vec3 p = {centre[0] + ((k & 1) ? 0.5f : -0.5f) * size[0], centre[1] + ((k & 2) ? 0.5f : -0.5f) * size[1],
                  centre[2] + ((k & 4) ? 0.5f : -0.5f) * size[2]};
        Mat4TransformPoint(&p, &frame, &p);
        out->objectVertices.insert(out->objectVertices.end(), {p.x, p.y, p.z});
    }
    // Faces by corner bits, counter-clockwise seen from outside.
    static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : kFaces) {
        // The quad is cut along its first and third corners. Each triangle needs its own material
        // entry, because the surface writer takes the object triangle count from the materials.
        const int32_t a = first + f[0], b = first + f[1], c = first + f[2], d = first + f[3];
        out->objectTriangles.insert(out->objectTriangles.end(), {a, b, c, a, c, d});
        out->objectMaterials.insert(out->objectMaterials.end(), {material, material});
    }
}

} // namespace

bool TgnSiteFrame(const TgnSurface& surface, float distance, float lateral, float height, Mat4* out)
{
    if (surface.lines[0].segments.empty())
        return false;
    // The centre line is built on a copy, so the surface's own segments stay untouched. The line
    // only points into this vector, which therefore has to live until the last lookup.
    std::vector<CentreSegment> storage = surface.lines[0].segments;
    CentreLine line{};
    line.startX = surface.lines[0].startX;
    line.startZ = surface.lines[0].startZ;
    line.startHeading = surface.lines[0].startHeading;
    line.segments = storage.data();
    line.segmentCount = static_cast<int32_t>(storage.size());
    line.storedCount = line.segmentCount;
    SrfCentreBuild(&line);
    float x0, z0, x1, z1;
    // Two points at the same distance, one metre apart sideways, give the lateral direction even
    // within a bend. Their height is left at 0, so the site stands upright on a sloping track too.
    SrfCentreFindSegment(&line, distance, lateral, &x0, &z0);
    SrfCentreFindSegment(&line, distance, lateral + 1, &x1, &z1);
    Vec3 x = {x1 - x0, 0, z1 - z0}, y = {0, 1, 0}, z;
    Vec3Normalize(&x, &x);
    Vec3Cross(&z, &x, &y);
    Mat4FromAxes(out, &x, &y, &z);
    // The height is that of the main line at this distance, whatever the lateral offset.
    Mat4AddTranslation(out, x0, TgnCentreHeight(surface, distance) + height, z0);
    return true;
}

int TgnAddSolids(const std::string& path, TgnSurface* surface, std::string* error)
{
    std::ifstream in(path);
    if (!in)
        return 0;
    // Frames by site name. A box finds only sites from lines above it, and a repeated name
    // replaces the frame for the boxes that follow.
    std::map<std::string, Mat4> sites;
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        lineNumber++;
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty() || (w[0] != "site" && w[0] != "box"))
            continue;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        // Zeroed for each line, so a site without TURN gets an angle of 0.
        float v[9] = {};
        if (w[0] == "site") {
            if (w.size() != 5 && w.size() != 6) {
                *error = where + "site NAME DISTANCE LATERAL HEIGHT [TURN]";
                return 1;
            }
            for (size_t i = 2; i < w.size(); i++)
                if (!Number(w[i], &v[i - 2])) {
                    *error = where + "not a number: " + w[i];
                    return 1;
                }
            Mat4 frame, turn;
            if (!TgnSiteFrame(*surface, v[0], v[1], v[2], &frame))
                continue;
            Mat4Identity(&turn);
            Mat4PreRotateY(&turn, v[3]);
            Mat4Mul(&frame, &frame, &turn);
            sites[w[1]] = frame;
            continue;
        }
        // box NODE MATERIAL X Y Z SX SY SZ: boxes on a site's own node only,
        // turned ones (the optional angles) being decoration up high.
        if (w.size() != 9)
            continue;
        const auto site = sites.find(w[1]);
        // Boxes on nodes that are not sites are passed over without an error.
        if (site == sites.end())
            continue;
        for (size_t i = 3; i < 9; i++)
            if (!Number(w[i], &v[i - 3])) {
                *error = where + "not a number: " + w[i];
                return 1;
            }
        // v[1] is the height of the centre and v[4] the full height, so this is the bottom. A box
        // centred at 3 and 4 high starts at 1 and is kept; one 2 high starts at 2 and is skipped.
        if (v[1] - v[4] / 2 > TGN_SOLID_REACH)
            continue;
        AddBox(site->second, v, v + 3, w[2] == "tyres" ? kObjectTyre : kObjectHard, surface);
    }
    return 0;
}
