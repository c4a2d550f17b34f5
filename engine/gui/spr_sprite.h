// Sprites: still images, frame animations ("frm") and sprite sheets ("arr")
// drawn into rectangles of the UI space. Images are shared by name with a
// reference count (animations are not: each load has its own clock); the
// pixels stay in memory as RGBA at texture size, bottom row first, so a new
// GL context gets its textures without touching a file.
#pragma once

#include "engine/gui/drw_prim.h"

#include <cstdint>

constexpr int SPR_NAME_SIZE = 256;

struct SpriteFrame {
    uint8_t* pixels; // into the frame block: texture width x height x 4 bytes
    int texture;     // GL name, 0 while released
    int checksum;    // SumFletcher16 of the whole pixel buffer
};

struct Sprite {
    char name[SPR_NAME_SIZE];
    int imageWidth, imageHeight;
    int frameCount;
    int animate;
    int loop;
    float clock;  // seconds, or a position 0..1 set by op 233
    float length; // seconds of one run
    // frameCount headers, then frameCount pixel buffers; null without frames.
    SpriteFrame* frames;
    int texWidth, texHeight;
    int slotsAcross, slotsDown;
    int slot;
    float umin, umax, vmin, vmax; // vmax is the image's top edge
    int refCount;
};

// Texture packs (paint files) that may stand in for a frame's image file.
// The scene provides them; until it registers these, every pack counts as
// missing. A list is the scene's own object.
struct SprTexturePackHooks {
    // An empty list, or null.
    void* (*listInit)();
    // Adds one pack file; 1 when it is missing or invalid.
    int (*listAdd)(void* list, const char* packFile);
    void (*listFree)(void* list);
    // 1-based index of the texture named name (no folder, no extension) with
    // its size, or 0.
    int (*findTextureSource)(void* list, const char* name, int* width, int* height);
    // The packed data of that texture in a new buffer (freed with free); 1
    // for an index outside the list.
    int (*readEmbeddedTexture)(void* list, int index, int* size, uint8_t** data);
};
// Copies the table; null empties it.
void SprSetTexturePackHooks(const SprTexturePackHooks* hooks);

// 0 and the handle, or 1 (handle 0). packList may be null.
int SprLoadFile(const char* name, int* handle, void* packList);
int SprLoad(const char* name, int* handle);
int SprLoadFrom(const char* name, const char* packFile, int* handle);
int SprRelease(int handle);
// The sprite of the handle, or null.
const Sprite* SprFind(int handle);

int SprDrawRaw(int handle, float x1, float y1, float x2, float y2, UiColor colour);
int SprDrawUi(int handle, float x1, float y1, float x2, float y2, UiColor colour);
int SprDraw(int handle, float x1, float y1, float x2, float y2);
int SprDrawFrame(int handle, int slot, float x1, float y1, float x2, float y2);
int SprSetAnimPos(int handle, float position);
int SprResetAnim(int handle);
// The frame SprDrawRaw would draw now.
int SprCurrentFrame(const Sprite* sprite);

void SprAdvanceClocks(float seconds);
void SprUploadAll();
void SprReleaseAll();
void SprInit();
// Frees every sprite its owners left, so nothing outlives the renderer.
void SprShutdown();
