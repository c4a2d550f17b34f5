// Key readers of the model loaders over the engine's slash-key files: texts
// cut to the caller's field, vectors read as three keys, axis words turned
// into codes.
#pragma once

#include "engine/core/maths.h"
#include "game/shell/cat_paints.h"

enum {
    BGFX_TEXT_SIZE = 260, // file, scene, node and material names
};

// 0 and the value cut to size when the formatted key exists (also when its
// value is empty); 1 and "" when it does not.
int BgfxReadText(int cfg, char* out, int size, const char* format, ...) __attribute__((format(printf, 4, 5)));
// A name for a fixed field: 0 and the value when the key exists, "" in
// place of a value that does not fit, so a long name is one never found
// rather than a cut one that might name something else; 1 and "" when the
// key is absent.
int BgfxReadName(int cfg, char* out, int size, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The value of the formatted key; 0 when absent or not finite.
float BgfxReadFloat(int cfg, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The first integer of the value; 0 when absent.
int BgfxReadInt(int cfg, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The keys "<base>/x", "<base>/y" and "<base>/z"; each 0 when absent.
Vec3 BgfxReadVec3(int cfg, const char* base);
// The node axis of the key: "x" 0, "y" 1, "z" 2, "x-" 4, "y-" 5, "z-" 6, any
// case; `missing` for an absent key or another text.
int BgfxReadAxis(int cfg, int missing, const char* key);
// The texture axis of the key: "u" 0, "v" 1, "u-" 2, "v-" 3; else 0.
int BgfxReadTextureAxis(int cfg, const char* key);
// 1 when the vector is longer than limit.
int BgfxLongerThan(const Vec3& v, float limit);

// The paint of that owner and name (any case) in a paint list, as
// "<paint root><folder>\paints\<file>.pnt" with folder relative to the root
// ("bikes\<bike>"); 1 and out untouched for a null, empty or unknown name.
int RdrPaintPath(const CatArray<PaintInfo>& paints, int owner, const char* folder, const char* name, char* out,
                 int size);
