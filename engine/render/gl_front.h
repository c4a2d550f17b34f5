// The renderer front: start and stop, the settings and quality options, the
// scene-wide values the game sets, the two sequences around every GL context
// and the frame begin. Calls into the scene and the GUI go through a table
// of hooks that the engine registers at start-up; an empty slot does nothing.
#pragma once

#include "engine/render/render.h"

// The quality words the game module sends; words 3 and 4 are floats.
union RenderOptionWord {
    int i;
    float f;
};
constexpr int RENDER_OPTION_WORDS = 19;
struct RenderOptions {
    RenderOptionWord words[RENDER_OPTION_WORDS];
};
static_assert(sizeof(RenderOptions) == 76);

struct SceneEnvironment {
    float fogDensity;
    int fogOn;
    float fogColor[4];
    int backgroundSet;
    int skyModel, parallaxModel;
    float backgroundColor[3];
    float fogDensityDivisor;
    float ambient[3];
    float frameClearColor[3];
};

enum WindowMode {
    WINDOW_MODE_WINDOWED = 0,
    WINDOW_MODE_FULLSCREEN = 1,
    WINDOW_MODE_BORDERLESS = 2,
};

// GlInit flags.
constexpr int GL_INIT_GLOW = 1;
constexpr int GL_INIT_VR = 2;

extern RendererSettings gRendererSettings;
extern RenderOptions gRenderOptions;
extern SceneEnvironment gSceneEnvironment;
extern int gWindowMode;
// The 1x1 opaque white texture of the current context; 0 without one.
extern unsigned int gWhiteTexture;
// Its 1x1 opaque black twin: a shadow texture that shades nothing.
extern unsigned int gBlackTexture;

// The scene's and GUI's side of the renderer, in the order the renderer
// calls them.
constexpr int GL_FANOUT_SLOTS = 8;
typedef void (*GlHookFn)();
struct GlHooks {
    // Module start, after the render textures: Env, Shw, Mdl, Fnt, Spr,
    // ScnCameras, ScnViews.
    GlHookFn start[7];
    // Module stop, after the render textures: Env, Shw, Mdl, Fnt, Spr,
    // ScnCameras (which clears them).
    GlHookFn stop[6];
    // Context loss, after the renderer's own render textures: Env, Mdl, Shw,
    // Fnt, Spr, FxSprite, FxTrail, ScnViews.
    GlHookFn release[GL_FANOUT_SLOTS];
    GlHookFn upload[GL_FANOUT_SLOTS];
    void (*sprAdvanceClocks)(float seconds);
    int (*mdlCreateFromFileSimple)(int* handle, const char* file);
    int (*mdlSetMatrix)(int handle, const float matrix[16]);
    int (*mdlSetSkyLayer)(int handle, float yaw, float height);
    int (*mdlSetSkyRotation)(int handle, float yaw, float height, float factor);
    int (*mdlDelete)(int handle);
    // Relights and rebuilds the vertex data of every track model.
    int (*mdlRebuildTrackModels)();
    // Draws the screen target into the VR eyes at the present.
    void (*scnRenderVrEyes)();
};

// Copies the table; null empties every slot.
void GlSetHooks(const GlHooks* hooks);
// The scene's overlay of the screen target in the eyes; nothing unset.
void GlRenderVrEyes();

// Called by the display layer with the new context current / before it goes.
int GlInit(int width, int height, int windowMode, int samples, int flags);
int GlShutdown();

// Engine calls.
int GlSetRenderOptions(const int* words);
int GlSetBackground(const char* skyFile, float skyYaw, float skyHeight, const char* parallaxFile, float parallaxYaw,
                    float parallaxHeight, float parallaxFactor, const float* colour);
int GlClearBackground();
int GlSetAmbient(float red, float green, float blue);
int GlSetFog(float density, float red, float green, float blue);
int GlRebuildTrackModels();
