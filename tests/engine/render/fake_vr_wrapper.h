// The script of the fake VR wrapper library: the answers its entry points
// give and what they were called with. The test reaches the library's own
// copy through "FakeVrGetScript".
#pragma once

struct FakeVrScript {
    // Answers.
    int initResult;
    int renderWidth, renderHeight, eyeWidth, eyeHeight;
    int setupResult;
    int eyeCount;   // Oculus Setup
    int mirrorFlag; // Oculus Setup
    int beginResult;
    int mode, frameEyeCount, eyeIndex;
    int blit, x0, y0, x1, y1;
    float angles[3], position[3];
    int resetResult;
    // GL of the window's context, for the textures the Oculus Setup hands out.
    void (*genTextures)(int n, unsigned int* names);
    void (*bindTexture)(unsigned int target, unsigned int name);
    void (*texImage2D)(unsigned int, int, int, int, int, int, unsigned int, unsigned int, const void*);
    // What happened.
    unsigned int textures[4];
    unsigned int mirrorTexture;
    int windowWidth, windowHeight;
    unsigned int openVrTexture;
    int init, setup, shutdown, stereo, twoD, reset, begin, end, tracking, deinit;
};

typedef FakeVrScript* (*FakeVrGetScriptFn)();
