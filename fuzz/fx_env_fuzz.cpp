// Environment-map files, content a track or mod ships: the slash-key file
// naming the six cube faces and the pictures it names. The input is the file
// up to its first zero byte; the bytes after it are written as "face.tga",
// which the seeds name for every face (other names find nothing). A map that
// loads must hold six square faces of its size; it is then deleted.
#include "engine/scene/fx_env.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    static bool started = false;
    if (!started) {
        EnvInit();
        mkdir("env", 0755);
        started = true;
    }
    const uint8_t* cfg;
    size_t cfgSize;
    FuzzTakePart(&data, &size, &cfg, &cfgSize);
    FuzzWriteFile("env/fuzz.cfg", cfg, cfgSize);
    FuzzWriteFile("env/face.tga", data, size);
    int handle = 0;
    if (EnvLoad(&handle, "env/fuzz.cfg", 0) != 0) {
        if (handle != 0)
            __builtin_trap();
        return 0;
    }
    const EnvMap* m = EnvFind(handle);
    if (m == nullptr || m->size <= 0)
        __builtin_trap();
    for (const uint8_t* face : m->faces)
        if (face == nullptr)
            __builtin_trap();
    // The last row of the last face is read: each face holds size x size pixels.
    volatile uint8_t last = m->faces[ENV_FACES - 1][static_cast<size_t>(m->size) * m->size * 4 - 1];
    (void)last;
    if (EnvDelete(handle) != 0 || EnvFind(handle) != nullptr)
        __builtin_trap();
    return 0;
}
