// Track pictures: the ground's triangles rasterised from above into a frame
// fitted around the asphalt, by class for the plan and by role for the map.
#include "tools/trackgen/track_pictures.h"

#include "engine/core/maths.h"
#include "engine/physics/centre_line.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a circuit's ground triangles from above into RGB pictures and packs a picture as TGA
// bytes. Both pictures take the same path: Blank makes the background, FitAsphalt works out one
// Frame from the asphalt's extent, and DrawGround projects each triangle through that Frame and
// hands it to FillTriangle. They differ in the colour callback, which picks a triangle's colour or
// skips it. No depth is kept, so whatever is drawn later covers what was drawn before.
constexpr int kClassAsphalt = 0;
constexpr float kMargin = 25.0f; // metres of ground around the asphalt

struct Rgb {
    uint8_t r, g, b;
};

// One colour per surface class: asphalt (three kinds), concrete, grass,
// sand, kerb, soil, paint, turf, soft soil, compact soil, gravel, rock, 14.
const Rgb kClassColours[15] = {
    {92, 92, 96},    {84, 84, 90},   {100, 100, 104}, {170, 170, 164}, {72, 132, 56},
    {214, 196, 140}, {200, 48, 40},  {122, 92, 60},   {236, 236, 236}, {92, 150, 64},
    {110, 82, 52},   {134, 104, 70}, {196, 176, 128}, {128, 124, 118}, {150, 150, 150},
};

// World (x, z) to pixel: a uniform scale keeps the circuit's shape; north up.
struct Frame {
    // minX and minZ are the world corner of the fitted area, margin included. scale is pixels per
    // metre, and the offsets centre the area along the axis that has room to spare.
    float minX, minZ, scale, offsetX, offsetY;
    int width, height;
    float PixelX(float x) const { return offsetX + (x - minX) * scale; }
    // Rows count downwards from the top while z grows to the north, so the height is subtracted
    // from to put larger z nearer row 0.
    float PixelY(float z) const { return static_cast<float>(height) - (offsetY + (z - minZ) * scale); }
};

// Takes the x and z bounds of the asphalt triangles alone, so wide surroundings do not shrink the
// circuit. Other ground may fall outside the picture, where FillTriangle clips it.
Frame FitAsphalt(const TgnSurface& s, int width, int height)
{
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (size_t t = 0; t < s.classes.size(); ++t) {
        if (s.classes[t] != kClassAsphalt)
            continue;
        for (int k = 0; k < 3; ++k) {
            const size_t v = static_cast<size_t>(s.triangles[t * 3 + static_cast<size_t>(k)]) * 3;
            lo[0] = std::min(lo[0], s.vertices[v]);
            hi[0] = std::max(hi[0], s.vertices[v]);
            lo[1] = std::min(lo[1], s.vertices[v + 2]);
            hi[1] = std::max(hi[1], s.vertices[v + 2]);
        }
    }
    // The bounds are still inverted only if no asphalt triangle was met. A 200 m square round the
    // origin then keeps the spans positive for the divisions below.
    if (lo[0] > hi[0])
        lo[0] = lo[1] = -100, hi[0] = hi[1] = 100;
    Frame f{};
    f.width = width;
    f.height = height;
    f.minX = lo[0] - kMargin;
    f.minZ = lo[1] - kMargin;
    const float spanX = hi[0] - lo[0] + 2 * kMargin, spanZ = hi[1] - lo[1] + 2 * kMargin;
    // The tighter axis decides. Asphalt of 400 x 200 m in 512 x 256 pixels has spans of 450 and
    // 250 m, giving min(1.138, 1.024) = 1.024, with offsetX 25.6 and offsetY 0.
    f.scale = std::min(static_cast<float>(width) / spanX, static_cast<float>(height) / spanZ);
    f.offsetX = (static_cast<float>(width) - spanX * f.scale) / 2;
    f.offsetY = (static_cast<float>(height) - spanZ * f.scale) / 2;
    return f;
}

TgnPicture Blank(int width, int height, Rgb colour)
{
    TgnPicture p;
    // A zero or negative size becomes 1, so callers must go on with the picture's own width and
    // height and not the ones they asked for.
    p.width = std::max(1, width);
    p.height = std::max(1, height);
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = colour.r;
        p.rgb[i + 1] = colour.g;
        p.rgb[i + 2] = colour.b;
    }
    return p;
}

// Fills the pixels whose centres lie inside the triangle.
void FillTriangle(TgnPicture* p, const float* px, const float* py, Rgb colour)
{
    // Twice the signed area. A triangle seen edge-on from above has next to none and is dropped
    // before it becomes a divisor.
    const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (std::fabs(area) < 1e-9f)
        return;
    // The bounding box is clamped to the picture, so every pixel written is inside rgb. For a
    // triangle wholly outside, a loop range comes out empty.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))));
    const int x1 = std::min(p->width - 1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))));
    const int y1 = std::min(p->height - 1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            float w[3];
            for (int k = 0; k < 3; ++k) {
                const int a = (k + 1) % 3, b = (k + 2) % 3;
                // Weight of corner k at the pixel's centre. Dividing by the signed area makes the
                // weights positive inside for either winding. For (0,0), (4,0), (0,4) the area is
                // 16, and pixel (1,1) with its centre at (1.5,1.5) gets 0.25, 0.375 and 0.375.
                w[k] = ((px[b] - px[a]) * (cy - py[a]) - (cx - px[a]) * (py[b] - py[a])) / area;
            }
            // A weight of exactly 0 is kept, so neighbours sharing an edge leave no gap; the one
            // drawn later wins the pixel.
            if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                continue;
            uint8_t* out =
                &p->rgb[(static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)) * 3];
            out[0] = colour.r;
            out[1] = colour.g;
            out[2] = colour.b;
        }
    }
}

// classes and zones hold one entry per triangle, triangles three vertex indices, and vertices
// three floats of which the middle one, the height, is not used here. colourOf returns false to
// leave a triangle out.
template <typename ColourOf> void DrawGround(TgnPicture* p, const TgnSurface& s, const Frame& f, ColourOf colourOf)
{
    for (size_t t = 0; t < s.classes.size(); ++t) {
        Rgb colour{};
        if (!colourOf(s.classes[t], s.zones[t], &colour))
            continue;
        float px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            const size_t v = static_cast<size_t>(s.triangles[t * 3 + static_cast<size_t>(k)]) * 3;
            px[k] = f.PixelX(s.vertices[v]);
            py[k] = f.PixelY(s.vertices[v + 2]);
        }
        FillTriangle(p, px, py, colour);
    }
}

} // namespace

TgnPicture TgnPlanPicture(const TgnSurface& surface, int width, int height)
{
    // Ground that no triangle covers shows the grass colour, entry 4 of the table.
    TgnPicture p = Blank(width, height, kClassColours[4]);
    const Frame f = FitAsphalt(surface, p.width, p.height);
    DrawGround(&p, surface, f, [](int32_t cls, int32_t, Rgb* c) {
        *c = kClassColours[cls >= 0 && cls < 15 ? cls : 14];
        return true;
    });
    return p;
}

TgnPicture TgnMapPicture(const TgnSurface& surface, float startDistance, int width, int height)
{
    TgnPicture p = Blank(width, height, {24, 30, 36});
    const Frame f = FitAsphalt(surface, p.width, p.height);
    // The pit lane is the asphalt of zone 1 beside the track.
    DrawGround(&p, surface, f, [](int32_t cls, int32_t zone, Rgb* c) {
        if (cls != kClassAsphalt)
            return false;
        *c = zone == 1 ? Rgb{240, 176, 40} : Rgb{232, 232, 232};
        return true;
    });
    // The start line across the main line where the laps are timed, a
    // little wider than the asphalt so that it shows.
    std::vector<CentreSegment> segments;
    const CentreLine line = TgnLaidMainLine(surface, &segments);
    if (surface.lines[0].present && !segments.empty()) {
        // The depth is at least 3 m and at least 4.5 pixels: at 0.5 pixels per metre it becomes 9
        // m, at 2 it stays 3 m. The lower bound on scale keeps the quotient finite.
        const float half = 16.0f, depth = std::max(3.0f, 4.5f / std::max(f.scale, 1e-3f));
        float px[4], py[4];
        // Pairs of distance past the start and lateral offset, in order round the outline. That
        // order lets triangles 0-1-2 and 0-2-3 below cover the whole quadrilateral.
        const float corners[4][2] = {{0, -half}, {0, half}, {depth, half}, {depth, -half}};
        for (int k = 0; k < 4; ++k) {
            float x = 0, z = 0;
            SrfCentreFindSegment(&line, startDistance + corners[k][0], corners[k][1], &x, &z);
            px[k] = f.PixelX(x);
            py[k] = f.PixelY(z);
        }
        const float a[3] = {px[0], px[1], px[2]}, ay[3] = {py[0], py[1], py[2]};
        const float b[3] = {px[0], px[2], px[3]}, by[3] = {py[0], py[2], py[3]};
        FillTriangle(&p, a, ay, {220, 40, 32});
        FillTriangle(&p, b, by, {220, 40, 32});
    }
    return p;
}

std::vector<uint8_t> TgnTgaBytes(const TgnPicture& picture)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    // Sizes are two-byte fields with the low byte first, so 512 is stored as 0, 2.
    out[12] = static_cast<uint8_t>(picture.width & 0xff);
    out[13] = static_cast<uint8_t>(picture.width >> 8);
    out[14] = static_cast<uint8_t>(picture.height & 0xff);
    out[15] = static_cast<uint8_t>(picture.height >> 8);
    out[16] = 24;
    // Byte 17 of the header stays 0, which in TGA puts the origin at the lower left, so the last
    // row of rgb has to be written first.
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* c =
                &picture
                     .rgb[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3];
            // TGA stores a pixel as blue, green, red.
            out.push_back(c[2]);
            out.push_back(c[1]);
            out.push_back(c[0]);
        }
    return out;
}
