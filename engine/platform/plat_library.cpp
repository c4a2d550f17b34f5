// dlopen behind the platform's library calls.
#include "engine/platform/plat_library.h"
#include "engine/platform/plat_log.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

// Wraps dlopen, dlsym and dlclose; each handle returned is the caller's to pass to PlatLibClose.
// RTLD_NOW makes unresolved functions fail at opening instead of at a later call.
void* PlatLibOpen(const char* path)
{
    if (!path || !std::strchr(path, '/'))
        return nullptr;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and kept.
        const char* why = dlerror();
        PlatLogError("Cannot load %s: %s", path, why ? why : "unknown error");
    }
    return library;
}

void* PlatLibOpenSystem(const char* name)
{
    static const struct {
        const char* windows;
        const char* soname;
    } kNames[] = {{"soft_oal.dll", "libopenal.so.1"}, {"openal32.dll", "libopenal.so.1"}};
    if (!name)
        return nullptr;
    // Names match whole, ignoring case; unlike PlatLibOpen, a failure here logs nothing.
    for (const auto& n : kNames) {
        if (strcasecmp(name, n.windows) == 0)
            return dlopen(n.soname, RTLD_NOW | RTLD_LOCAL);
    }
    return nullptr;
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
