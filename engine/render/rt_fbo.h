// Frame buffer objects of the window's context: texture targets (2D or cube,
// optionally drawn multisampled and resolved into the texture) and
// renderbuffer-only targets (screenshots, extra monitors). Records live in a
// handle table; every new frame buffer is checked for completeness, and one
// the driver refuses is deleted again.
#pragma once

#include "engine/render/gl_procs.h"

struct FboRecord {
    int width, height;           // after the power-of-two rule
    GLuint frameBuffer;          // holds the result
    GLuint msFrameBuffer;        // drawn into when multisampled, else 0
    GLuint colourRenderbuffer;   // texture FBOs: multisampled colour; renderbuffer-only: single-sample colour
    GLuint msColourRenderbuffer; // renderbuffer-only FBOs when multisampled
    GLuint depthRenderbuffer;    // 0 without depth
    int hasTexture;
    int cube;
    int textureGiven; // the caller's texture, never deleted here
    GLuint texture;
};

// A texture FBO. *texture is used when textureGiven, else made here; either
// way it receives the colour texture. 0, or 1 (nothing left behind) when the
// size is not positive, the texture cannot be made or the driver finds the
// frame buffer incomplete.
int RtCreateFbo(int* handle, GLuint* texture, int textureGiven, int width, int height, int cube, int samples,
                int floatColour, int depth, int mipmapped);
// A renderbuffer-only FBO with depth; 0 or 1 as above.
int RtCreateScreenFbo(int* handle, int width, int height, int samples);
// Both delete every object the record holds; 1 for an unknown handle.
int RtDeleteFbo(int handle);
int RtDeleteScreenFbo(int handle);
int RtFboBind(int handle);
int RtFboUnbind(int handle);
// Attaches face 0..5 of a cube FBO; 0 for 2D FBOs, 1 for another face.
int RtFboSelectFace(int handle, int face);
int RtFboResolve(int handle);
// The record, or null.
const FboRecord* RtFboFind(int handle);
int RtFboCount();
// Forgets every record without touching GL (the context they lived in is
// gone).
void RtFboResetTable();
