// Environment maps.
#include "engine/scene/fx_env.h"

#include "engine/core/cfg_file.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_front.h"
#include "engine/render/mtl_shading.h"
#include "engine/render/tex_object.h"
#include "engine/scene/fx_quads.h"

#include <cstdlib>
#include <cstring>

namespace {

// Loads six square face images, builds a cube texture from them and gives it out by handle.
// LoadFaces fills a map, EnvLoad moves it into the handle table and UploadCube makes the texture,
// while the pixels stay with the map so that EnvRecreateAll can rebuild what EnvReleaseAll
// deleted. A position in kFaceKeys is also the index into faces and the face number given to the
// upload, so its order must not change. EnvInit has to run before the material dispatcher can
// reach EnvGetMap.
const char* const kFaceKeys[ENV_FACES] = {"environment/right",  "environment/left",  "environment/top",
                                          "environment/bottom", "environment/front", "environment/rear"};

struct {
    HandleTable* maps;
} sEnv;

EnvMap* Find(int handle)
{
    return static_cast<EnvMap*>(HndFind(sEnv.maps, handle));
}

void FreeFaces(EnvMap* m)
{
    for (uint8_t*& f : m->faces) {
        MemFree(f);
        f = nullptr;
    }
}

// Without cube support, or past the driver's largest cube, the map keeps
// texture 0 and draws bind nothing.
void UploadCube(EnvMap* m)
{
    // A map loaded without GL state keeps its pixels and can still get its texture later from
    // EnvRecreateAll.
    if (!gGlState)
        return;
    GLuint tex = 0;
    if (TexCreateCubeMap(&tex, m->size, 1) != 0)
        return;
    for (int f = 0; f < ENV_FACES; f++)
        TexUploadCubeFace(m->size, m->faces[f], f, 1);
    m->texture = tex;
}

int LoadFaces(const char* path, EnvMap* m)
{
    int cfg = 0;
    if (CfgOpen(&cfg, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    int failed = 0;
    for (int f = 0; f < ENV_FACES && !failed; f++) {
        char name[CFG_LINE_SIZE], file[STR_PATH_SIZE];
        CfgReadString(cfg, name, sizeof(name), "%s", kFaceKeys[f]);
        StrPrintfC(file, sizeof(file), "%s%s", folder, name);
        int w = 0, h = 0;
        // The first face sets the size for the rest: after a 256 x 256 face, one of 128 x 128
        // fails, and 256 x 128 fails anywhere. The image is loaded straight into m, so a face
        // refused for its size is still freed by EnvLoad.
        if (!name[0] || FxLoadImage(file, 0, &w, &h, &m->faces[f]) != 0 || w != h || (f > 0 && w != m->size)) {
            failed = 1;
            break;
        }
        m->size = w;
    }
    CfgClose(cfg);
    return failed;
}

} // namespace

int EnvLoad(int* outHandle, const char* path, int)
{
    *outHandle = 0;
    EnvMap loaded{};
    if (!path || LoadFaces(path, &loaded) != 0) {
        FreeFaces(&loaded);
        return 1;
    }
    int handle = 0;
    auto* m = static_cast<EnvMap*>(HndAdd(sEnv.maps, &handle, sizeof(EnvMap)));
    // Up to here the local record owns the pixels. The copy below passes the pointers to the table
    // entry, after which loaded must not be freed.
    if (!m) {
        FreeFaces(&loaded);
        return 1;
    }
    *m = loaded;
    m->kind = ENV_MAP_REFLECTION;
    UploadCube(m);
    *outHandle = handle;
    return 0;
}

int EnvDelete(int handle)
{
    EnvMap* m = Find(handle);
    if (!m)
        return 1;
    if (gGlState && m->texture)
        TexDelete(m->texture);
    // The entry holds the only pointers to the pixels, so they must be freed before HndRemove
    // drops it.
    FreeFaces(m);
    HndRemove(sEnv.maps, handle);
    return 0;
}

const EnvMap* EnvFind(int handle)
{
    return Find(handle);
}

int EnvGetMap(int handle, int* kind, unsigned int* texture)
{
    *kind = 0;
    *texture = 0;
    const EnvMap* m = Find(handle);
    // A map whose cube was not created still counts as found: the result is 0 with texture 0.
    if (!m)
        return 1;
    *kind = m->kind;
    *texture = m->texture;
    return 0;
}

void EnvInit()
{
    // Maps of an earlier renderer run hold names of a context that is gone:
    // their pixels are freed, their textures only forgotten.
    const int n = HndCount(sEnv.maps);
    for (int i = 0; i < n; i++)
        FreeFaces(static_cast<EnvMap*>(HndGetAt(sEnv.maps, i, nullptr)));
    HndFreeAll(sEnv.maps);
    // The hooks are read, changed and written back so that the other scene hooks stay set.
    MtlSceneHooks hooks = MtlGetSceneHooks();
    hooks.envMapGet = EnvGetMap;
    MtlSetSceneHooks(&hooks);
}

void EnvReleaseAll()
{
    const int n = HndCount(sEnv.maps);
    for (int i = 0; i < n; i++) {
        auto* m = static_cast<EnvMap*>(HndGetAt(sEnv.maps, i, nullptr));
        if (m->texture)
            TexDelete(m->texture);
        // UploadCube leaves texture alone when it gives up, so without this reset a failed rebuild
        // would keep a deleted name.
        m->texture = 0;
    }
}

void EnvRecreateAll()
{
    const int n = HndCount(sEnv.maps);
    // UploadCube overwrites the texture name without deleting the old one, so EnvReleaseAll has to
    // come first.
    for (int i = 0; i < n; i++)
        UploadCube(static_cast<EnvMap*>(HndGetAt(sEnv.maps, i, nullptr)));
}
