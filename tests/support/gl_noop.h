// The renderer's GL entry table on functions that do nothing, for code that
// draws but runs without a display (fuzz harnesses, the leak-checked tests):
// texture names count up, queries answer zeros, and gGlState points at a
// record of its own, so every path that needs a current context runs.
#pragma once

#include "engine/render/gl_state.h"

#include <type_traits>

template <class R, class... A> void GlNoopSet(R (*&proc)(A...))
{
    proc = [](A...) -> R {
        if constexpr (!std::is_void_v<R>)
            return R{};
    };
}

inline GlState gGlNoopState;
inline GLuint gGlNoopNextName = 1;

inline void GlUseNoopProcs()
{
#define GL_NOOP_SET(name, ret, params) GlNoopSet(gGlProcs.name);
    GL_CORE_PROCS(GL_NOOP_SET)
    GL_EXT_PROCS(GL_NOOP_SET)
#undef GL_NOOP_SET
    gGlProcs.glGenTextures = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; i++)
            names[i] = gGlNoopNextName++;
    };
    gGlProcs.glGetIntegerv = [](GLenum, GLint* data) { *data = 0; };
    gGlProcs.glGetFloatv = [](GLenum, GLfloat* data) { *data = 0; };
    gGlNoopState = GlState{};
    gGlState = &gGlNoopState;
}

// Back to no context.
inline void GlDropNoopProcs()
{
    gGlProcs = GlExtProcs{};
    gGlState = nullptr;
}
