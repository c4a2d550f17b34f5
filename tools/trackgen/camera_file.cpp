#include "tools/trackgen/camera_file.h"

#include "engine/core/maths.h"
#include "engine/physics/centre_line.h"
#include "tools/trackgen/cfg_writer.h"

#include <cmath>
#include <vector>

namespace {

// The laid main line, on a copy of its segments.
struct MainLine {
    std::vector<CentreSegment> segments;
    CentreLine line{};

    explicit MainLine(const TgnSurface& surface) : line(TgnLaidMainLine(surface, &segments)) {}

    // World point at centre distance d, lateral offset o, height h above the
    // centre line.
    Vec3 Point(const TgnSurface& surface, float d, float o, float h) const
    {
        float x = 0, z = 0;
        SrfCentreFindSegment(&line, d, o, &x, &z);
        return {x, TgnCentreHeight(surface, Wrap(d)) + h, z};
    }

    float Wrap(float d) const
    {
        d = std::fmod(d, line.length);
        return d < 0 ? d + line.length : d;
    }
};

std::string Triple(const Vec3& v)
{
    return TgnCfgWriter::Number(v.x) + ", " + TgnCfgWriter::Number(v.y) + ", " + TgnCfgWriter::Number(v.z);
}

// Yaw and pitch (degrees) that turn a camera at from to look at to: yaw turns
// +z towards +x, a positive pitch looks down.
void Aim(const Vec3& from, const Vec3& to, float* yaw, float* pitch)
{
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    *yaw = static_cast<float>(std::atan2(dx, dz) * MTH_RAD_TO_DEG);
    *pitch = static_cast<float>(std::atan2(-dy, std::sqrt(dx * dx + dz * dz)) * MTH_RAD_TO_DEG);
}

int WriteCamera(TgnCfgWriter& w, int index, const TgnCamera& c, const TgnSurface& surface, const MainLine& main,
                std::string* error)
{
    const Vec3 pos = main.Point(surface, c.distance, c.lateral, c.height);
    w.Open("camera" + std::to_string(index));
    w.Int("type", c.type);
    w.Text("pos", Triple(pos));
    w.Real("fov", c.fov);
    float yaw = 0, pitch = 0;
    switch (c.type) {
    case TGN_CAM_FREE:
        // Free cameras turn to the target; the yaw, towards the centre line
        // abreast, only matters for the facing test of unlimited ones.
        Aim(pos, main.Point(surface, c.distance, 0, 0), &yaw, &pitch);
        w.Real("rot", yaw);
        break;
    case TGN_CAM_FIXED:
        Aim(pos, main.Point(surface, c.distance2, 0, 0), &yaw, &pitch);
        w.Text("rot", TgnCfgWriter::Number(yaw) + ", " + TgnCfgWriter::Number(pitch));
        break;
    case TGN_CAM_RAIL:
        // Square to the track at the rail's start, down to the centre line.
        Aim(pos, main.Point(surface, c.distance, 0, 0), &yaw, &pitch);
        w.Text("rot", TgnCfgWriter::Number(yaw) + ", " + TgnCfgWriter::Number(pitch));
        w.Text("pos2", Triple(main.Point(surface, c.distance2, c.lateral, c.height)));
        break;
    default: {
        // An arc's centre is the point at a lateral offset of its radius.
        float d = c.distance;
        const int seg = SrfCentreSegmentAt(&main.line, &d);
        if (seg < 0 || main.segments[static_cast<size_t>(seg)].kind != CENTRE_SEG_ARC) {
            *error = "an arc camera starts at " + std::to_string(c.distance) + ", which is not on an arc";
            return 1;
        }
        const float radius = main.segments[static_cast<size_t>(seg)].radius;
        w.Text("pos2", Triple(main.Point(surface, c.distance2, c.lateral, c.height)));
        w.Text("center", Triple(main.Point(surface, c.distance, radius, c.height)));
        break;
    }
    }
    w.Open("limit");
    w.Int("enable", c.limits ? 1 : 0);
    if (c.limits) {
        w.Real("start", c.start);
        w.Real("end", c.end);
    }
    w.Close();
    w.Open("autozoom");
    w.Int("enable", c.zoom ? 1 : 0);
    if (c.zoom) {
        w.Real("reference", c.reference);
        w.Real("min", c.zoomMin);
        w.Real("max", c.zoomMax);
    }
    w.Close();
    w.Close();
    return 0;
}

} // namespace

int TgnCameraText(const TgnDescription& desc, const TgnSurface& surface, std::string* text, std::string* error)
{
    text->clear();
    if (desc.cameraSets.empty())
        return 0;
    const MainLine main(surface);
    TgnCfgWriter w;
    w.Int("numcamset", static_cast<int>(desc.cameraSets.size()));
    for (size_t s = 0; s < desc.cameraSets.size(); s++) {
        const TgnCameraSet& set = desc.cameraSets[s];
        w.Open("camset" + std::to_string(s));
        w.Text("name", set.name);
        w.Int("surface", set.surface);
        w.Int("numcameras", static_cast<int>(set.cameras.size()));
        for (size_t i = 0; i < set.cameras.size(); i++) {
            if (WriteCamera(w, static_cast<int>(i), set.cameras[i], surface, main, error))
                return 1;
        }
        w.Close();
    }
    *text = w.text;
    return 0;
}
