// dlopen behind the platform's library calls.
#include "engine/platform/plat_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

void* PlatLibOpen(const char* path)
{
    if (!path || !std::strchr(path, '/'))
        return nullptr;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        std::fprintf(stderr, "Cannot load %s: %s\n", path, why ? why : "unknown error");
    }
    return library;
}

void* PlatLibSymbol(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

void PlatLibClose(void* library)
{
    if (library)
        dlclose(library);
}
