// Helpers the fuzz harnesses share: a private working folder made current for
// the run (so the file parsers read relative paths as the program does), the
// input written to a file there, and small cuts of the input.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz_detail {
inline char gFolder[64];
inline void RemoveFolder()
{
    if (gFolder[0] == 0)
        return;
    std::string cmd = std::string("rm -rf '") + gFolder + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "fuzz: could not remove %s\n", gFolder);
}
} // namespace fuzz_detail

// Makes a fresh folder the current one, once per process; it is removed at
// exit. Memory-backed where the machine has it: every input is written to a
// file, and truncating files on disk costs milliseconds. Corpus folders given
// to a harness by hand must therefore be absolute paths.
inline void FuzzWorkFolder()
{
    using namespace fuzz_detail;
    if (gFolder[0] != 0)
        return;
    bool made = false;
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::snprintf(gFolder, sizeof(gFolder), "%s/morvale_fuzz_XXXXXX", base);
        if (mkdtemp(gFolder) != nullptr) {
            made = true;
            break;
        }
    }
    if (!made || chdir(gFolder) != 0) {
        std::perror("fuzz: working folder");
        std::abort();
    }
    std::atexit(RemoveFolder);
}

// Writes size bytes to path (relative to the working folder).
inline void FuzzWriteFile(const char* path, const void* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

// The whole of a file as bytes. A file the harness relies on and cannot read
// aborts: the run would otherwise fuzz nothing without saying so.
inline std::string FuzzReadFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// A file of the source tree (path relative to its top) as bytes.
inline std::string FuzzReadSource(const std::string& path)
{
    return FuzzReadFile(std::string(MORVALE_SOURCE_DIR "/") + path);
}

// Makes the folders path names before its last part (relative to the working
// folder); those already there are kept.
inline void FuzzMakeParents(const char* path)
{
    std::string folder;
    for (const char* c = path; *c != 0; ++c) {
        if (*c == '/' && !folder.empty() && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            std::abort();
        folder += *c;
    }
}

// Copies a file of the source tree (path relative to its top) to path to in
// the working folder, making the folders to names.
inline void FuzzCopySource(const std::string& from, const char* to)
{
    const std::string bytes = FuzzReadSource(from);
    FuzzMakeParents(to);
    FuzzWriteFile(to, bytes.data(), bytes.size());
}

// Takes the input up to its first line feed (consumed) into text, cut to
// textSize - 1 characters; the whole input when there is none.
inline void FuzzTakeLine(const uint8_t** data, size_t* size, char* text, size_t textSize)
{
    const void* nl = std::memchr(*data, '\n', *size);
    const size_t line = nl ? static_cast<size_t>(static_cast<const uint8_t*>(nl) - *data) : *size;
    const size_t kept = line < textSize - 1 ? line : textSize - 1;
    std::memcpy(text, *data, kept);
    text[kept] = 0;
    const size_t used = nl ? line + 1 : line;
    *data += used;
    *size -= used;
}

// The next byte of the input, 0 when it is used up.
inline uint8_t FuzzTakeByte(const uint8_t** data, size_t* size)
{
    if (*size == 0)
        return 0;
    const uint8_t b = **data;
    ++*data;
    --*size;
    return b;
}

// Reads the input as the setup file "setup.stp" into *setup, filled with a
// pattern first, through read ("setup.stp", setup; 0 when taken). A refusal
// must leave the pattern and a taken setup's notes must end within their
// field; anything else aborts. The pattern stays for the checks after a
// refusal, which must cope with it too.
template <class Setup, class Read> void FuzzReadSetup(const uint8_t* data, size_t size, Setup* setup, Read read)
{
    FuzzWriteFile("setup.stp", data, size);
    std::memset(static_cast<void*>(setup), 0x5a, sizeof(*setup));
    const Setup before = *setup;
    const int taken = read("setup.stp", setup);
    if (taken != 0 && std::memcmp(static_cast<const void*>(setup), &before, sizeof(*setup)) != 0)
        std::abort();
    if (taken == 0 && strnlen(setup->notes, sizeof(setup->notes)) >= sizeof(setup->notes))
        std::abort();
}

// Takes the chunk at *at of the input: a selector byte, a length byte and
// that many bytes (cut to what the input holds); false when less than a
// chunk's head is left.
inline bool FuzzTakeChunk(const uint8_t* data, size_t size, size_t* at, int* selector, const uint8_t** bytes,
                          int* length)
{
    if (*at + 2 > size)
        return false;
    *selector = data[*at];
    *length = data[*at + 1];
    *at += 2;
    if (static_cast<size_t>(*length) > size - *at)
        *length = static_cast<int>(size - *at);
    *bytes = data + *at;
    *at += static_cast<size_t>(*length);
    return true;
}

// Takes the input up to its first zero byte (consumed) as one file's bytes;
// the whole input when there is none, nothing once it is used up.
inline void FuzzTakePart(const uint8_t** data, size_t* size, const uint8_t** part, size_t* partSize)
{
    *part = *data;
    const void* zero = std::memchr(*data, 0, *size);
    *partSize = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - *data) : *size;
    const size_t used = zero ? *partSize + 1 : *partSize;
    *data += used;
    *size -= used;
}
