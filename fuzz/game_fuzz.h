// An engine for the game-module harnesses: the game module reaches the engine
// only through gEngineCall, and here it gets the real INI reader and writer,
// the slash-key reader, and the file-exists check and folder listings on the
// harness's working folder, the answers a
// harness scripts for the few services it feeds, and a failure from every
// other service, so that no call does real work nor needs a window.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/core/cfg_file.h"
#include "engine/core/ini_file.h"
#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"
#include "fuzz/fuzz_util.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

// A harness's own services: the result of opcode, or -1 to leave it to the
// defaults.
typedef int (*GameFuzzServiceFn)(int opcode, va_list args);

namespace game_fuzz_detail {
inline GameFuzzServiceFn gService;

inline int Defaults(int opcode, va_list args)
{
    switch (opcode) {
    case EC_INI_READ_STRING: {
        const char* path = va_arg(args, const char*);
        const char* section = va_arg(args, const char*);
        const char* key = va_arg(args, const char*);
        char* text = va_arg(args, char*);
        const int size = va_arg(args, int);
        return IniReadString(path, section, key, text, size);
    }
    case EC_INI_READ_INT: {
        const char* path = va_arg(args, const char*);
        const char* section = va_arg(args, const char*);
        const char* key = va_arg(args, const char*);
        return IniReadInt(path, section, key, va_arg(args, int*));
    }
    case EC_INI_READ_FLOAT: {
        const char* path = va_arg(args, const char*);
        const char* section = va_arg(args, const char*);
        const char* key = va_arg(args, const char*);
        return IniReadFloat(path, section, key, va_arg(args, float*));
    }
    case EC_INI_WRITE_STRING: {
        const char* path = va_arg(args, const char*);
        const char* section = va_arg(args, const char*);
        const char* key = va_arg(args, const char*);
        return IniWriteString(path, section, key, va_arg(args, const char*));
    }
    case EC_INI_WRITE_INT: {
        const char* path = va_arg(args, const char*);
        const char* section = va_arg(args, const char*);
        const char* key = va_arg(args, const char*);
        return IniWriteInt(path, section, key, va_arg(args, int));
    }
    case EC_INI_WRITE_FLOAT: {
        const char* path = va_arg(args, const char*);
        const char* section = va_arg(args, const char*);
        const char* key = va_arg(args, const char*);
        return IniWriteFloat(path, section, key, static_cast<float>(va_arg(args, double)));
    }
    case EC_VFS_LIST_OPEN: {
        int* list = va_arg(args, int*);
        const char* folder = va_arg(args, const char*);
        const char* extension = va_arg(args, const char*);
        return VfsListOpen(list, folder, extension, va_arg(args, VfsListEntry*));
    }
    case EC_VFS_LIST_NEXT: {
        const int list = va_arg(args, int);
        return VfsListNext(list, va_arg(args, VfsListEntry*));
    }
    case EC_VFS_LIST_CLOSE:
        return VfsListClose(va_arg(args, int));
    case EC_SYS_FILE_EXISTS:
        return PlatFileExists(va_arg(args, const char*));
    case EC_CFG_OPEN: {
        int* handle = va_arg(args, int*);
        return CfgOpen(handle, va_arg(args, const char*));
    }
    case EC_CFG_READ_STRING: {
        const int handle = va_arg(args, int);
        char* text = va_arg(args, char*);
        return CfgReadString(handle, text, ENG_CFG_TEXT_SIZE, "%s", va_arg(args, const char*));
    }
    case EC_CFG_READ_INT: {
        const int handle = va_arg(args, int);
        int* out = va_arg(args, int*);
        return CfgReadInt(handle, out, "%s", va_arg(args, const char*));
    }
    case EC_CFG_READ_FLOAT: {
        const int handle = va_arg(args, int);
        float* out = va_arg(args, float*);
        return CfgReadFloat(handle, out, "%s", va_arg(args, const char*));
    }
    case EC_CFG_CLOSE:
        return CfgClose(va_arg(args, int));
    default:
        return 1;
    }
}

inline int EngineCall(int opcode, ...)
{
    int result = -1;
    va_list args;
    if (gService != nullptr) {
        va_start(args, opcode);
        result = gService(opcode, args);
        va_end(args);
    }
    if (result == -1) {
        va_start(args, opcode);
        result = Defaults(opcode, args);
        va_end(args);
    }
    return result;
}
} // namespace game_fuzz_detail

// Makes this the game module's engine, with service (may be null) asked first.
// The file cache is on, as in the program: the INI reader opens its file once
// for every key.
inline void GameFuzzEngine(GameFuzzServiceFn service)
{
    game_fuzz_detail::gService = service;
    ModStoreEngineCall(game_fuzz_detail::EngineCall);
    if (!VfsCacheActive())
        VfsCacheInit(3);
}

// Writes size bytes to path in the working folder, past the file cache (the
// harness writes as another program would, so the cache is told).
inline void GameFuzzWriteFile(const char* path, const void* data, size_t size)
{
    FuzzWriteFile(path, data, size);
    VfsCacheForget(path);
}

// The start of every game-module harness's run: the working folder, this
// engine with service, and no file cache, since the slash-key reader keeps
// no index without it and a file rewritten within the clock's tick would
// otherwise pass as unchanged.
inline void GameFuzzStart(GameFuzzServiceFn service)
{
    FuzzWorkFolder();
    GameFuzzEngine(service);
    VfsCacheFree();
}

// Takes the input up to its next zero byte as the file at path.
inline void GameFuzzWritePart(const char* path, const uint8_t** data, size_t* size)
{
    const uint8_t* part;
    size_t partSize;
    FuzzTakePart(data, size, &part, &partSize);
    GameFuzzWriteFile(path, part, partSize);
}

// Takes the input's next parts, split at zero bytes, as the files at paths in
// that order, making the folders they name.
inline void GameFuzzWriteParts(std::initializer_list<const char*> paths, const uint8_t** data, size_t* size)
{
    for (const char* path : paths) {
        FuzzMakeParents(path);
        GameFuzzWritePart(path, data, size);
    }
}

// One message of the message-list harnesses: a kind byte, two bytes a and b,
// a 16-bit length and that many bytes.
struct GameFuzzMessage {
    int kind;
    int a;
    int b;
    const uint8_t* bytes;
    int length;
};

// Takes the message at *at of the input, its length cut to what the input
// holds and to maxLength (what is past that starts the next message); false
// when less than a message's head is left.
inline bool GameFuzzTakeMessage(const uint8_t* data, size_t size, size_t* at, size_t maxLength, GameFuzzMessage* m)
{
    if (*at + 5 > size)
        return false;
    const uint8_t* head = data + *at;
    m->kind = head[0];
    m->a = head[1];
    m->b = head[2];
    size_t length = static_cast<size_t>(head[3] | head[4] << 8);
    *at += 5;
    if (length > size - *at)
        length = size - *at;
    if (length > maxLength)
        length = maxLength;
    m->bytes = data + *at;
    m->length = static_cast<int>(length);
    *at += length;
    return true;
}

// Copies the message's bytes into room, at most size of them; the count.
inline int GameFuzzPut(const GameFuzzMessage& m, void* room, int size)
{
    const int n = m.length < size ? m.length : size;
    std::memcpy(room, m.bytes, static_cast<size_t>(n));
    return n;
}

// The message's first four bytes as a number (a poll's value), zero-filled.
inline int GameFuzzMessageValue(const GameFuzzMessage& m)
{
    int value = 0;
    std::memcpy(&value, m.bytes, m.length < 4 ? static_cast<size_t>(m.length) : 4);
    return value;
}

// Sample slots and voices as small handles, a WAV loading and a voice
// playing; -1 for every other service.
inline int GameFuzzSoundService(int opcode, va_list args)
{
    switch (opcode) {
    case EC_SND_CREATE_SAMPLES:
    case EC_SND_CREATE_VOICES: {
        const int count = va_arg(args, int);
        int* out = va_arg(args, int*);
        for (int i = 0; i < count; ++i)
            out[i] = 5 + i;
        return 0;
    }
    case EC_SND_LOAD_WAV:
    case EC_SND_VOICE_IS_PLAYING:
        return 0;
    default:
        return -1;
    }
}

// Answers EC_MDL_MAT_SET_TEXTURE (model, material, file, cell width, out
// stamp) with stamp.
inline int GameFuzzAddStamp(va_list args, int stamp)
{
    va_arg(args, int);
    va_arg(args, int);
    va_arg(args, const char*);
    va_arg(args, int);
    *va_arg(args, int*) = stamp;
    return 0;
}
