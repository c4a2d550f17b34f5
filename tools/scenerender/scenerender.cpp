// scenerender: one frame of the demo scene into a TGA.
//   scenerender [--out FILE] [--size W H] [--eye X Y Z] [--target X Y Z]
//               [--fov DEG] [--time MS] [--root GENERATED]
// Without --eye and --target the camera stands beside the bike, looking back
// at it along the straight.
#include "tools/scenerender/scene_render.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// eye and target start uninitialised and may be read only when hasEye or hasTarget is set; the
// other fields carry usable defaults.
struct Options {
    std::string out = "scene.tga";
    std::string root = MORVALE_GENERATED_DIR;
    int width = 1280, height = 720, timeMs = 1000;
    float eye[3], target[3], fov = 60;
    bool hasEye = false, hasTarget = false;
};

void Usage()
{
    std::fprintf(stderr, "usage: scenerender [--out FILE] [--size W H] [--eye X Y Z] [--target X Y Z] [--fov DEG]\n"
                         "                   [--time MS] [--root GENERATED]\n");
}

// Accepts text only if strtod consumes all of it and the value is finite and within lo..hi, both
// ends included; "12x" fails because end stops at the x. On failure *out is left as it was.
bool ParseFloat(const char* text, double lo, double hi, float* out)
{
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so an old value would
    // reject good input.
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = static_cast<float>(v);
    return true;
}

// Goes through ParseFloat, so "1e3" and "720.0" pass as whole numbers while "1.5" is refused by
// the floor test.
bool ParseInt(const char* text, int lo, int hi, int* out)
{
    float v = 0;
    if (!ParseFloat(text, lo, hi, &v) || v != std::floor(v))
        return false;
    *out = static_cast<int>(v);
    return true;
}

int ParseArgs(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // True when n values follow the option. With "--size 640" at the end, i = 1 and argc = 3,
        // so 1 + 2 < 3 fails and the chain falls through to the final else, as for an unknown
        // option.
        auto need = [&](int n) { return i + n < argc; };
        // Advances the loop's own i, leaving it on the third number so that the for statement
        // steps to the next option.
        auto three = [&](float* v) {
            for (int k = 0; k < 3; k++)
                if (!ParseFloat(argv[++i], -1e5, 1e5, &v[k]))
                    return false;
            return true;
        };
        if (a == "--out" && need(1)) {
            o->out = argv[++i];
        } else if (a == "--root" && need(1)) {
            o->root = argv[++i];
        } else if (a == "--size" && need(2)) {
            if (!ParseInt(argv[++i], 16, 8192, &o->width) || !ParseInt(argv[++i], 16, 8192, &o->height))
                return 1;
        } else if (a == "--eye" && need(3)) {
            if (!three(o->eye))
                return 1;
            o->hasEye = true;
        } else if (a == "--target" && need(3)) {
            if (!three(o->target))
                return 1;
            o->hasTarget = true;
        } else if (a == "--fov" && need(1)) {
            if (!ParseFloat(argv[++i], 1, 170, &o->fov))
                return 1;
        } else if (a == "--time" && need(1)) {
            if (!ParseInt(argv[++i], 0, 2000000000, &o->timeMs))
                return 1;
        } else {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (ParseArgs(argc, argv, &o) != 0) {
        Usage();
        return 1;
    }
    if (SrOpen(o.width, o.height) != 0) {
        std::fprintf(stderr, "scenerender: no window with a GL context could be opened\n");
        return 1;
    }
    SrScene scene;
    std::string error;
    // A failed build has already freed its parts through SrFreeScene, so only the engine is left
    // to close here.
    if (SrBuildDemoScene(o.root, &scene, &error) != 0) {
        std::fprintf(stderr, "scenerender: %s\n", error.c_str());
        SrClose();
        return 1;
    }
    // The default is placed relative to the bike's spot, which is known only once the scene is
    // built. Eye and target are then replaced independently: --target alone keeps the default eye.
    SrCamera camera = SrDefaultCamera(&scene);
    for (int k = 0; k < 3; k++) {
        if (o.hasEye)
            camera.eye[k] = o.eye[k];
        if (o.hasTarget)
            camera.target[k] = o.target[k];
    }
    camera.fov = o.fov;
    int status = 0;
    // The frame is rendered before it is read back. If the read fails, SrReadFrame returns an
    // empty vector, which SrWriteTga refuses by its size, so one message covers all three steps.
    if (SrSetCamera(&scene, &camera) != 0) {
        std::fprintf(stderr, "scenerender: the eye and the target must differ\n");
        status = 1;
    } else if (SrRenderFrame(o.timeMs) != 0 ||
               SrWriteTga(o.out.c_str(), SrReadFrame(o.width, o.height), o.width, o.height) != 0) {
        std::fprintf(stderr, "scenerender: cannot render into %s\n", o.out.c_str());
        status = 1;
    }
    // The scene goes first, because freeing it calls into the engine that SrClose shuts down.
    SrFreeScene(&scene);
    SrClose();
    return status;
}
