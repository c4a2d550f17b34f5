// Scene lights: the table, the light files and the weights the renderer and
// the track's vertex colours take from them.
#include "engine/scene/lights.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/scene/scene_cfg.h"
#include "engine/scene/fx_flares.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// One loaded file and what it owns: the index array, the lights named in it and the flare set. Its
// handle is its index in the table plus one.
struct LightFile {
    int used;
    int lightCount;
    int* lights; // indices into the table, one per light the file created
    int flareSet;
};

// Beyond this attenuation the light adds under 1/256 and is left out.
constexpr float kAttenuationCut = 256.0f;

// Lights made by the game and by files share one table and differ only in whether a LightFile
// lists their index.
struct {
    Light lights[LGT_COUNT];
    LightFile files[LGT_FILE_COUNT];
} sLgt;

int FirstFreeLight()
{
    for (int i = 0; i < LGT_COUNT; i++) {
        if (!sLgt.lights[i].used)
            return i;
    }
    return -1;
}

// Checks the range only; an index whose light is not in use passes too.
bool ValidIndex(int index)
{
    return index >= 0 && index < LGT_COUNT;
}

void ReadVec(int cfg, Vec3* v, const char* key, int i)
{
    CfgReadFloat(cfg, &v->x, "light%d/%s/x", i, key);
    CfgReadFloat(cfg, &v->y, "light%d/%s/y", i, key);
    CfgReadFloat(cfg, &v->z, "light%d/%s/z", i, key);
}

// Reads light i of the file into a light record.
void ReadLight(int cfg, int i, int type, Light* l)
{
    // Zeroed first, so that fields the type does not read, such as a directional light's position,
    // hold 0.
    std::memset(l, 0, sizeof(*l));
    l->used = 1;
    l->type = type;
    CfgReadFloat(cfg, &l->colour.x, "light%d/color/red", i);
    CfgReadFloat(cfg, &l->colour.y, "light%d/color/green", i);
    CfgReadFloat(cfg, &l->colour.z, "light%d/color/blue", i);
    if (type == LGT_DIRECTIONAL) {
        ReadVec(cfg, &l->direction, "direction", i);
        Vec3Normalize(&l->direction, &l->direction);
    } else if (type == LGT_POINT || type == LGT_SPOT) {
        ReadVec(cfg, &l->position, "position", i);
        CfgReadFloat(cfg, &l->attenuation, "light%d/attenuationfactor", i);
    }
    if (type == LGT_SPOT) {
        Vec3 aim;
        ReadVec(cfg, &aim, "direction", i);
        // A spot aimed straight down, (0, -1, 0), is stored as (0, 1, 0). A directional light's
        // vector is kept as read, not negated.
        Vec3Scale(&l->direction, &aim, -1.0f);
        Vec3Normalize(&l->direction, &l->direction);
        float inner = 0, outer = 0;
        CfgReadFloat(cfg, &inner, "light%d/spot/innerangle", i);
        CfgReadFloat(cfg, &outer, "light%d/spot/outerangle", i);
        CfgReadFloat(cfg, &l->falloff, "light%d/spot/falloff", i);
        // The file gives full cone angles in degrees, so they are halved: an outer angle of 60
        // gives cos 30, about 0.866. The wider the cone, the smaller its cosine.
        l->cosInner = static_cast<float>(std::cos(inner / 2 * MTH_DEG_TO_RAD));
        l->cosOuter = static_cast<float>(std::cos(outer / 2 * MTH_DEG_TO_RAD));
    }
}

// A flare on each spot light of the file; the flare set's handle, 0 when the
// flare cfg does not open or the effects refuse.
int MakeFlares(const LightFile& file, const char* flarePath)
{
    int cfg = 0;
    if (!flarePath || CfgOpen(&cfg, flarePath) != 0)
        return 0;
    float size = 0;
    CfgReadFloat(cfg, &size, "size");
    char texture[CFG_LINE_SIZE];
    CfgReadString(cfg, texture, sizeof(texture), "texture");
    CfgClose(cfg);

    // Sized for the whole table, which is enough because a file lists each table index at most
    // once.
    FlarePoint points[LGT_COUNT];
    int n = 0;
    for (int i = 0; i < file.lightCount; i++) {
        const Light& l = sLgt.lights[file.lights[i]];
        if (l.type != LGT_SPOT)
            continue;
        // The stored direction is negated again, so the flare faces the way the spot shines.
        points[n] = {
            {l.position.x, l.position.y, l.position.z}, {-l.direction.x, -l.direction.y, -l.direction.z}, size};
        n++;
    }
    char path[STR_PATH_SIZE];
    // The texture's name is taken relative to the folder of the flare cfg.
    StrPrintfC(path, sizeof(path), "%s%s", StrPathFolder(flarePath), texture);
    int set = 0;
    if (FxFlareCreate(&set, n, path) != 0)
        return 0;
    FxFlareSetPoints(set, points);
    return set;
}

} // namespace

int LgtCreate(int* outIndex, int type)
{
    *outIndex = -1;
    const int i = FirstFreeLight();
    if (i < 0)
        return 1;
    std::memset(&sLgt.lights[i], 0, sizeof(Light));
    sLgt.lights[i].used = 1;
    sLgt.lights[i].type = type;
    *outIndex = i;
    return 0;
}

int LgtSetColour(int index, float r, float g, float b)
{
    if (!ValidIndex(index))
        return 1;
    sLgt.lights[index].colour = {r, g, b};
    return 0;
}

int LgtSetDirection(int index, float x, float y, float z)
{
    if (!ValidIndex(index))
        return 1;
    Vec3& d = sLgt.lights[index].direction;
    d = {x, y, z};
    Vec3Normalize(&d, &d);
    return 0;
}

int LgtDelete(int index)
{
    if (!ValidIndex(index))
        return 1;
    // Zeroing clears used, so FirstFreeLight can hand the index out again.
    std::memset(&sLgt.lights[index], 0, sizeof(Light));
    return 0;
}

const Light* LgtGet(int index)
{
    // An index in range gives a record even when no light is there, so callers must look at used.
    return ValidIndex(index) ? &sLgt.lights[index] : nullptr;
}

int LgtLoadFile(int* outHandle, const char* path, const char* flarePath)
{
    *outHandle = 0;
    int slot = 0;
    while (slot < LGT_FILE_COUNT && sLgt.files[slot].used)
        slot++;
    int cfg = 0;
    // The slot is tested first, so with a full table the cfg is not opened and needs no closing.
    if (slot == LGT_FILE_COUNT || CfgOpen(&cfg, path) != 0)
        return 1;
    int count = 0;
    CfgReadInt(cfg, &count, "num_lights");
    count = std::max(count, 0);
    // A file cannot describe more lights than it has bytes, so a larger count is refused before
    // memory is asked for. The INT_MAX test keeps the size in bytes within an int.
    if (count == 0 || count > ScnFileLength(path) || count > INT_MAX / static_cast<int>(sizeof(int))) {
        CfgClose(cfg);
        return count == 0 ? 0 : 1;
    }
    LightFile file{};
    file.lights = static_cast<int*>(MemAlloc(count * static_cast<int>(sizeof(int))));
    if (!file.lights) {
        CfgClose(cfg);
        return 1;
    }
    int type = 0;
    // Reading stops at the first light without a readable type; those read so far are kept, so
    // lightCount can be below count.
    for (int i = 0; i < count && CfgReadInt(cfg, &type, "light%d/type", i) == 0; i++) {
        const int index = FirstFreeLight();
        if (index < 0)
            continue; // a full table skips the light, not the file
        // ReadLight also marks the entry used, which makes the next search move on to another one.
        ReadLight(cfg, i, type, &sLgt.lights[index]);
        file.lights[file.lightCount++] = index;
    }
    CfgClose(cfg);
    // Runs after the lights are read, since it takes positions and directions from the table. A
    // failure here only means no flares; the file still loads.
    file.flareSet = MakeFlares(file, flarePath);
    file.used = 1;
    sLgt.files[slot] = file;
    *outHandle = slot + 1;
    return 0;
}

int LgtFreeFile(int handle)
{
    if (handle < 1 || handle > LGT_FILE_COUNT || !sLgt.files[handle - 1].used)
        return 1;
    LightFile& file = sLgt.files[handle - 1];
    if (file.flareSet)
        FxFlareDelete(file.flareSet);
    // The file's lights go with it: kept, they would fill the table and go on
    // shining with no owner left to delete them.
    for (int i = 0; i < file.lightCount; i++)
        LgtDelete(file.lights[i]);
    MemFree(file.lights);
    std::memset(&file, 0, sizeof(file));
    return 0;
}

// Directional lights weigh 1 everywhere; point and spot lights fade with distance, and spots also
// towards the edge of their cone. A surface facing away gets weight 0 but the call still returns
// 0, so callers that divide by the weight must test it.
int LgtLightAtPoint(const Light* light, const Vec3* point, const Vec3* normal, float* outWeight, Vec3* outDirection)
{
    *outWeight = 0;
    float w = 0;
    Vec3 to{};
    if (light->type == LGT_DIRECTIONAL) {
        w = 1;
        if (normal) {
            Vec3Dot(&w, normal, &light->direction);
            w = std::max(w, 0.0f);
        }
        to = light->direction;
    } else if (light->type == LGT_POINT || light->type == LGT_SPOT) {
        if (!point)
            return 1;
        float d = 0;
        Vec3Distance(&d, point, &light->position);
        // With an attenuation of 0.01, a distance of 5 gives k = 0.25 and full weight, 20 gives k
        // = 4 and weight 0.25, and from 160 on the light is cut.
        const float k = light->attenuation * d * d;
        if (k >= kAttenuationCut)
            return 1;
        w = k < 1 ? 1.0f : 1.0f / k;
        Vec3Sub(&to, &light->position, point);
        Vec3Normalize(&to, &to);
        if (normal) {
            float facing = 0;
            Vec3Dot(&facing, normal, &to);
            w *= std::max(facing, 0.0f);
        }
        if (light->type == LGT_SPOT) {
            float e = 0;
            Vec3Dot(&e, &to, &light->direction);
            e = std::max(e, 0.0f);
            // Past this test, e below cosInner means e is above cosOuter, so the division below
            // cannot be by zero, even when both cones are the same.
            if (e <= light->cosOuter && e < light->cosInner)
                return 1;
            if (e < light->cosInner) {
                // Goes from 1 at the inner cone to 0 at the outer: with cosines 0.9 and 0.7 and e
                // = 0.8 it is 0.5, and a falloff of 2 makes that 0.25.
                const float fade = 1 - (e - light->cosInner) / (light->cosOuter - light->cosInner);
                w *= std::pow(fade, light->falloff);
            }
        }
    } else {
        return 1;
    }
    *outWeight = w;
    if (outDirection)
        *outDirection = to;
    return 0;
}

void LgtVertexLighting(const Vec3* point, const Vec3* normal, Vec3* outColour)
{
    Vec3 sum{};
    // The sum is not limited, so several lights together can pass 1.
    for (const Light& l : sLgt.lights) {
        float w = 0;
        if (l.used && LgtLightAtPoint(&l, point, normal, &w, nullptr) == 0)
            Vec3MulAdd(&sum, &sum, &l.colour, w);
    }
    *outColour = sum;
}

void LgtBlendLightsAtPoint(const Vec3* point, LightBlend* out)
{
    Vec3 d{}, k{}, to{};
    float total = 0, w = 0;
    for (const Light& l : sLgt.lights) {
        // A weight of 0 adds nothing, and as the first it would divide by 0.
        if (!l.used || LgtLightAtPoint(&l, point, nullptr, &w, &to) != 0 || !(w > 0))
            continue;
        total += w;
        Vec3 step;
        Vec3Sub(&step, &to, &d);
        // Running weighted mean: each light pulls it by its share of the total so far. After a
        // light of weight 1, one of weight 3 moves it 3/4 of the way to its own direction.
        Vec3MulAdd(&d, &d, &step, w / total);
        // The colour is a weighted sum and is not divided by the total, so more lights make the
        // result brighter.
        Vec3MulAdd(&k, &k, &l.colour, w);
    }
    Vec3Normalize(&d, &d);
    out->direction = d;
    out->colour = k;
}

void LgtDirectionAtPoint(LightBlend* out)
{
    Vec3 d{}, k{};
    int n = 0;
    for (const Light& l : sLgt.lights) {
        if (!l.used || l.type != LGT_DIRECTIONAL)
            continue;
        n++;
        Vec3 step;
        Vec3Sub(&step, &l.direction, &d);
        // Each directional light counts the same whatever its colour: the first sets the mean, the
        // second moves it halfway, the third by a third.
        Vec3MulAdd(&d, &d, &step, 1.0f / static_cast<float>(n));
        Vec3Add(&k, &k, &l.colour);
    }
    // The mean of differing unit vectors is shorter than 1, hence the normalising. Without
    // directional lights both results stay zero.
    Vec3Normalize(&d, &d);
    out->direction = d;
    out->colour = k;
}
