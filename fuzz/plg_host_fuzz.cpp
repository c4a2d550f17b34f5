// What a plug-in hands back to the host, made from fuzz bytes by a plug-in
// built into the harness: DrawInit's answer, counts and name lists, Draw's
// counts, quads and texts, and the spectator answers. The plug-in keeps to
// its side of the interface (its arrays hold what it announces, its lists
// hold the names it counts); everything else is the input's. The GUI table
// records nothing but checks that every text it gets is terminated.
#include "engine/record/plg_host.h"
#include "engine/core/maths_inline.h"
#include "fuzz/fuzz_util.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(FuzzTakeByte(&data, &size)) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // n bytes of the input, zero-padded when it runs out.
    void Bytes(void* out, size_t n)
    {
        const size_t k = n < size ? n : size;
        // An empty vector's data() may be null, which memcpy may not take.
        if (n == 0)
            return;
        if (k > 0)
            std::memcpy(out, data, k);
        std::memset(static_cast<uint8_t*>(out) + k, 0, n - k);
        data += k;
        size -= k;
    }
};

Input gIn;
std::vector<char> gSpriteNames, gFontNames;
std::vector<PluginDrawQuad> gQuads;
std::vector<PluginDrawText> gTexts;

// A name list of up to 600 input bytes, followed by zeros enough that every
// one of the counted names the host may walk to ends inside the buffer.
void NameList(std::vector<char>* list)
{
    const size_t n = static_cast<size_t>(gIn.Int() & 0x3ff) % 600;
    list->assign(n + PLUGIN_MAX_SPRITES + PLUGIN_MAX_NAME + 1, 0);
    gIn.Bytes(list->data(), n);
}

extern "C" int FakeVersion()
{
    return PLUGIN_INTERFACE_VERSION;
}
extern "C" const char* FakeModId()
{
    return PLUGIN_MOD_ID;
}
extern "C" int FakeDataVersion()
{
    return PLUGIN_DATA_VERSION;
}
extern "C" int FakeStartup(const char*)
{
    return gIn.Int();
}
extern "C" void FakeShutdown() {}

extern "C" int FakeDrawInit(int* spriteCount, char** spriteNames, int* fontCount, char** fontNames)
{
    *spriteCount = gIn.Int();
    *fontCount = gIn.Int();
    NameList(&gSpriteNames);
    NameList(&gFontNames);
    *spriteNames = (gIn.Int() & 1) ? nullptr : gSpriteNames.data();
    *fontNames = (gIn.Int() & 1) ? nullptr : gFontNames.data();
    return gIn.Int() & 1;
}

extern "C" int FakeDraw(int, int* quadCount, void** quads, int* textCount, void** texts)
{
    const int q = gIn.Int();
    const int t = gIn.Int();
    // What the host may read: the announced count, up to its cap.
    gQuads.resize(static_cast<size_t>(MthClamp(q, 0, 64)));
    gTexts.resize(static_cast<size_t>(MthClamp(t, 0, 64)));
    gIn.Bytes(gQuads.data(), gQuads.size() * sizeof(PluginDrawQuad));
    gIn.Bytes(gTexts.data(), gTexts.size() * sizeof(PluginDrawText));
    *quadCount = q > 64 ? 64 : q;
    *textCount = t > 64 ? 64 : t;
    *quads = (gIn.Int() & 1) ? nullptr : gQuads.data();
    *texts = (gIn.Int() & 1) ? nullptr : gTexts.data();
    return 0;
}

extern "C" int FakeSpectate(int, void*, int, int* select)
{
    *select = gIn.Int();
    return gIn.Int();
}

void* Lookup(void*, const char* name)
{
    static const struct {
        const char* name;
        void* fn;
    } kExports[] = {
        {"GetInterfaceVersion", reinterpret_cast<void*>(FakeVersion)},
        {"GetModID", reinterpret_cast<void*>(FakeModId)},
        {"GetModDataVersion", reinterpret_cast<void*>(FakeDataVersion)},
        {"Startup", reinterpret_cast<void*>(FakeStartup)},
        {"Shutdown", reinterpret_cast<void*>(FakeShutdown)},
        {"DrawInit", reinterpret_cast<void*>(FakeDrawInit)},
        {"Draw", reinterpret_cast<void*>(FakeDraw)},
        {"SpectateVehicles", reinterpret_cast<void*>(FakeSpectate)},
        {"SpectateCameras", reinterpret_cast<void*>(FakeSpectate)},
    };
    for (const auto& e : kExports) {
        if (std::strcmp(e.name, name) == 0)
            return e.fn;
    }
    return nullptr;
}

int gHandles;

// Every asset the host asks for must be a plain file of the plugins folder.
int Load(const char* file, int* handle)
{
    static const char kFolder[] = "/plugins/";
    const char* name = file + sizeof(kFolder) - 1;
    if (std::strncmp(file, kFolder, sizeof(kFolder) - 1) != 0 || !name[0] || std::strchr(name, '/') ||
        std::strchr(name, '\\') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        abort();
    *handle = ++gHandles;
    return 0;
}
int LoadFont(int* handle, const char* file)
{
    return Load(file, handle);
}
int Release(int)
{
    return 0;
}
int Poly(const float*, uint32_t)
{
    return 0;
}
int TexQuad(int, const float*, uint32_t)
{
    return 0;
}
int Text(int, float, float, float, uint32_t, const char* text)
{
    return std::strlen(text) > PLUGIN_TEXT_SIZE ? (abort(), 1) : 0;
}
int Width(float* width, int, float size, const char* text)
{
    *width = size * static_cast<float>(std::strlen(text));
    return 0;
}

const PlgGuiTable kGui = {Load, Release, LoadFont, Release, Poly, TexQuad, Text, Width};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gIn = {data, size};
    gHandles = 0;
    PlgBindGui(&kGui);
    PlgAdopt(nullptr, Lookup, nullptr, "/plugins/", PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, "/user/");
    for (int state = 0; state < 3; ++state)
        PlgDraw(state);
    PluginSpectateVehicle riders[4] = {};
    int select = -1;
    if (PlgAskSpectateVehicles(4, riders, 0, &select) == 1 && (select < 0 || select >= 4))
        abort();
    static char cameras[] = "auto\0orbit\0free";
    select = -1;
    if (PlgAskSpectateCameras(3, cameras, 1, &select) == 1 && (select < 0 || select >= 3))
        abort();
    PlgUnloadAll();
    return 0;
}
