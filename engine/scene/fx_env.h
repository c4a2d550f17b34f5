// Environment maps: static cube textures made from six square images named
// in a slash-key file ("environment/right" ... "environment/rear", relative
// to the file's folder). Instances refer to one by handle and the material
// dispatcher binds it as their reflection cube. The pixels stay in memory so
// the cube can be uploaded again into a new GL context.
#pragma once

#include <cstdint>

constexpr int ENV_FACES = 6;

struct EnvMap {
    int kind; // EnvMapKind: ENV_MAP_REFLECTION for the maps loaded here
    unsigned int texture;
    int size;
    uint8_t* faces[ENV_FACES]; // RGBA rows top first: +X, -X, +Y, -Y, +Z, -Z
};

// 0 with the handle; 1 (out 0, nothing kept) when the file or an image does
// not open, an image is not square or a face differs in size from the
// first. The third argument is taken and ignored.
int EnvLoad(int* outHandle, const char* path, int unused);
int EnvDelete(int handle);
// The map of a handle, or null.
const EnvMap* EnvFind(int handle);
// The dispatcher's hook: 0 with kind and cube texture, 1 for no map.
int EnvGetMap(int handle, int* kind, unsigned int* texture);
// Renderer start: empties the table and gives the dispatcher the hook.
void EnvInit();
// GL context change.
void EnvReleaseAll();
void EnvRecreateAll();
