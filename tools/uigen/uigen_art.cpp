// The kit's sprites and UI sounds, drawn and synthesised here: flat panels
// with a lit top edge for button and tab faces, boxes and dots for
// checkboxes and radios, triangles for switches, sort and guide arrows, the
// splash's gradient, and two short tones. Integer arithmetic only, so every
// build writes the same bytes.
#include "engine/core/maths.h"
#include "tools/soundgen/synth.h"
#include "tools/uigen/uigen.h"

#include <cmath>
#include <cstdlib>

namespace {
struct Rgba {
    uint8_t r, g, b, a;
};

struct Canvas {
    UigImage img;
    Canvas(const char* name, int w, int h)
    {
        img.name = name;
        img.width = w;
        img.height = h;
        img.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    }
    void Set(int x, int y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return;
        uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
    void Fill(int x1, int y1, int x2, int y2, Rgba c)
    {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                Set(x, y, c);
    }
    // A panel: border, a lit top band, the face.
    void Panel(Rgba face, Rgba border, Rgba light)
    {
        const int w = img.width, h = img.height;
        Fill(0, 0, w, h, border);
        Fill(2, 2, w - 2, h - 2, face);
        Fill(2, 2, w - 2, 2 + h / 5, light);
    }
    // A triangle pointing dir (0 up, 1 down, 2 left, 3 right) inside the
    // box, with a margin of m texels.
    void Triangle(int dir, int m, Rgba c)
    {
        const int w = img.width, h = img.height;
        for (int y = m; y < h - m; ++y) {
            for (int x = m; x < w - m; ++x) {
                const int u = (dir < 2 ? y : x) - m, span = (dir < 2 ? h : w) - 2 * m;
                const int along = (dir == 0 || dir == 2) ? u : span - 1 - u;
                const int across = (dir < 2 ? x : y) - (dir < 2 ? w : h) / 2;
                if (2 * std::abs(across) <= along)
                    Set(x, y, c);
            }
        }
    }
};

constexpr Rgba kBorder = {20, 24, 32, 255};
constexpr Rgba kClear = {0, 0, 0, 0};

UigImage Dot(const char* name, bool on)
{
    Canvas c(name, 32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int d = (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31);
            if (d <= 28 * 28)
                c.Set(x, y, kBorder);
            if (d <= 24 * 24)
                c.Set(x, y, {70, 76, 88, 255});
            if (on && d <= 12 * 12)
                c.Set(x, y, {90, 200, 255, 255});
        }
    }
    return c.img;
}

UigImage Box(const char* name, bool on)
{
    Canvas c(name, 32, 32);
    c.Fill(2, 2, 30, 30, kBorder);
    c.Fill(5, 5, 27, 27, {70, 76, 88, 255});
    if (on)
        c.Fill(9, 9, 23, 23, {90, 200, 255, 255});
    return c.img;
}

UigImage Arrow(const char* name, int w, int h, int dir, int margin, Rgba colour, Rgba back)
{
    Canvas c(name, w, h);
    c.Fill(0, 0, w, h, back);
    c.Triangle(dir, margin, colour);
    return c.img;
}

// A guide arrow: a triangle in the corner it names, pointing into it.
UigImage Corner(const char* name, bool right, bool bottom)
{
    Canvas c(name, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int u = right ? 31 - x : x, v = bottom ? 31 - y : y;
            if (u + v < 28)
                c.Set(x, y, u + v < 24 ? Rgba{80, 170, 255, 255} : kBorder);
        }
    return c.img;
}

// An arrow with its tip at the top-left texel, as the pointer's hot spot.
UigImage Pointer(const char* name, Rgba colour)
{
    Canvas c(name, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (x <= y && 2 * x + y <= 56)
                c.Set(x, y, colour);
    return c.img;
}

// The splash's backdrop: deep blue at the top to near black at the bottom,
// with a soft glow where the program's name stands.
UigImage Backdrop(const char* name)
{
    constexpr int kW = 256, kH = 256;
    Canvas c(name, kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int dx = x - kW / 2, dy = (y - kH * 43 / 100) * 3;
            const int d = dx * dx + dy * dy, reach = 150 * 150;
            const int glow = d >= reach ? 0 : 70 * (reach - d) / reach;
            c.Set(x, y,
                  {static_cast<uint8_t>(10 + 14 * (kH - y) / kH + glow / 3),
                   static_cast<uint8_t>(14 + 34 * (kH - y) / kH + glow / 2),
                   static_cast<uint8_t>(24 + 70 * (kH - y) / kH + glow), 255});
        }
    }
    return c.img;
}

// The replay classification's off-track mark: a white P on blue.
UigImage PitSign(const char* name)
{
    Canvas c(name, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool stem = x >= 4 && x <= 6 && y >= 3 && y <= 12;
            const bool bowl = x >= 4 && x <= 11 && y >= 3 && y <= 8 && !(x >= 7 && x <= 9 && y >= 5 && y <= 6);
            c.Set(x, y, stem || bowl ? Rgba{255, 255, 255, 255} : Rgba{30, 90, 200, 255});
        }
    return c.img;
}

// The finish mark: a chequered flag.
UigImage Chequer(const char* name)
{
    Canvas c(name, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            c.Set(x, y, ((x / 4) + (y / 4)) % 2 ? Rgba{20, 20, 20, 255} : Rgba{240, 240, 240, 255});
    return c.img;
}

std::vector<int16_t> Tone(int hz, int ms, int rate)
{
    const int n = rate * ms / 1000;
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; ++i) {
        const double env = 1.0 - static_cast<double>(i) / n;
        s[i] = static_cast<int16_t>(std::lround(9000.0 * env * env * std::sin(2.0 * MTH_PI_FULL * hz * i / rate)));
    }
    return s;
}
} // namespace

std::vector<UigImage> UigMakeSprites()
{
    std::vector<UigImage> out;
    const auto panel = [&](const char* name, int w, int h, Rgba face, Rgba light) {
        Canvas c(name, w, h);
        c.Panel(face, kBorder, light);
        out.push_back(c.img);
    };
    panel("btn_normal.tga", 64, 32, {56, 64, 78, 255}, {76, 86, 102, 255});
    panel("btn_hover.tga", 64, 32, {70, 96, 130, 255}, {96, 128, 168, 255});
    panel("btn_pressed.tga", 64, 32, {36, 110, 170, 255}, {40, 130, 200, 255});
    panel("tab_off.tga", 64, 32, {44, 48, 56, 255}, {56, 62, 72, 255});
    panel("tab_on.tga", 64, 32, {70, 96, 130, 255}, {96, 128, 168, 255});
    // Spin buttons: the button's three faces with an arrow, left to step
    // down and right to step up, so a spin never shows two blank squares.
    const auto spinFace = [&](const char* name, int dir, Rgba face, Rgba light, Rgba arrow) {
        Canvas c(name, 32, 32);
        c.Panel(face, kBorder, light);
        c.Triangle(dir, 9, arrow);
        out.push_back(c.img);
    };
    constexpr Rgba kArrow = {220, 224, 232, 255};
    constexpr Rgba kArrowLit = {255, 255, 255, 255};
    for (int i = 0; i < 2; ++i) {
        const int dir = i == 0 ? 2 : 3;
        const char* const names[2][3] = {{"spin_left.tga", "spin_left_hover.tga", "spin_left_pressed.tga"},
                                         {"spin_right.tga", "spin_right_hover.tga", "spin_right_pressed.tga"}};
        spinFace(names[i][0], dir, {56, 64, 78, 255}, {76, 86, 102, 255}, kArrow);
        spinFace(names[i][1], dir, {70, 96, 130, 255}, {96, 128, 168, 255}, kArrowLit);
        spinFace(names[i][2], dir, {36, 110, 170, 255}, {40, 130, 200, 255}, kArrowLit);
    }
    panel("slider_thumb.tga", 32, 32, {150, 160, 176, 255}, {200, 208, 220, 255});
    panel("slider_track.tga", 32, 32, {30, 34, 40, 255}, {36, 40, 48, 255});
    out.push_back(Box("check_off.tga", false));
    out.push_back(Box("check_on.tga", true));
    out.push_back(Dot("radio_off.tga", false));
    out.push_back(Dot("radio_on.tga", true));
    out.push_back(Arrow("pull_closed.tga", 32, 32, 1, 8, {220, 224, 232, 255}, {56, 64, 78, 255}));
    out.push_back(Arrow("pull_open.tga", 32, 32, 0, 8, {90, 200, 255, 255}, {56, 64, 78, 255}));
    out.push_back(Arrow("sort_up.tga", 16, 16, 0, 3, {220, 224, 232, 255}, kClear));
    out.push_back(Arrow("sort_down.tga", 16, 16, 1, 3, {220, 224, 232, 255}, kClear));
    out.push_back(Pointer("pointer.tga", {240, 240, 240, 255}));
    out.push_back(Pointer("pointer_shadow.tga", {0, 0, 0, 110}));
    out.push_back(Corner("guide_tl.tga", false, false));
    out.push_back(Corner("guide_tr.tga", true, false));
    out.push_back(Corner("guide_bl.tga", false, true));
    out.push_back(Corner("guide_br.tga", true, true));
    out.push_back(Backdrop("splash_back.tga"));
    out.push_back(PitSign("pit.tga"));
    out.push_back(Chequer("finish.tga"));
    return out;
}

std::vector<UigSound> UigMakeSounds()
{
    constexpr int kRate = 22050;
    return {{"ui_click.wav", SgnWavBytes(Tone(1400, 40, kRate), kRate)},
            {"ui_select.wav", SgnWavBytes(Tone(880, 90, kRate), kRate)}};
}
