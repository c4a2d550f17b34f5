// RIFF WAV reading. Chunk sizes are taken as stored (no pad byte after odd
// sizes); a file whose chunks do not fit inside it is refused rather than
// read short.
#include "engine/audio/snd_wav.h"

#include <cstdint>
#include <cstring>

#include "engine/core/vfs.h"

namespace {

// Parses a file's chunks into a WavReader and later reads its sample bytes. SndWavOpen validates
// the file and records where the data lies, SndWavReadData can then be called, and SndWavClose
// ends the use. Each read must deliver its full length, so a short read is a failure, or the end
// of the chunk list.
bool ReadBytes(int file, void* dst, int n)
{
    return VfsRead(file, n, dst) == n;
}

uint32_t Le32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift so that it cannot land in an int's sign
    // bit. Bytes 44 AC 00 00 give 44100.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

int SndWavReadChunks(WavReader* r)
{
    const int file = r->file;
    VfsSeek(file, 0, 2);
    const int64_t fileSize = VfsTell(file);
    VfsSeek(file, 0, 0);
    uint8_t header[12];
    if (!ReadBytes(file, header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return 1;
    bool haveFormat = false, haveData = false;
    r->dataSize = r->channels = r->bits = r->rate = 0;
    uint8_t id[8];
    while (ReadBytes(file, id, 8)) {
        const uint32_t size = Le32(id + 4);
        const int64_t start = VfsTell(file);
        // The sum is 64-bit, so a stored size near 4 GB cannot wrap around and pass.
        if (start + size > fileSize)
            return 1;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint8_t f[16];
            // Format tag 1 is plain PCM; other encodings are refused.
            if (size < 16 || !ReadBytes(file, f, 16) || Le16(f) != 1)
                return 1;
            r->channels = Le16(f + 2);
            r->rate = static_cast<int>(Le32(f + 4));
            r->bits = Le16(f + 14);
            if (r->rate <= 0)
                return 1;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (size > INT32_MAX)
                return 1;
            r->dataSize = static_cast<int>(size);
            r->dataOffset = static_cast<int>(start);
            haveData = true;
        }
        // Seeking from the chunk's start skips unknown chunks and any bytes of a format chunk
        // beyond the 16 read.
        VfsSeek(file, static_cast<int>(start + size), 0);
    }
    if (!haveFormat || !haveData)
        return 1;
    // The library refuses partial frames.
    if ((r->channels == 1 || r->channels == 2) && (r->bits == 8 || r->bits == 16)) {
        const int frame = r->channels * r->bits / 8;
        // For 16-bit stereo a frame is 4 bytes, so 1002 bytes of data become 1000.
        r->dataSize -= r->dataSize % frame;
    }
    return 0;
}

int SndWavOpen(WavReader* r, const char* path)
{
    *r = WavReader{};
    if (VfsOpen(&r->file, path) != 0)
        return 1;
    if (SndWavReadChunks(r) != 0) {
        SndWavClose(r);
        return 1;
    }
    VfsSeek(r->file, 0, 0);
    return 0;
}

int SndWavReadData(WavReader* r, void* dst)
{
    // The caller's buffer must hold dataSize bytes.
    if (VfsSeek(r->file, r->dataOffset, 0) != 0)
        return 1;
    return VfsRead(r->file, r->dataSize, dst) == r->dataSize ? 0 : 1;
}

void SndWavClose(WavReader* r)
{
    if (r->file)
        VfsClose(r->file);
    // Clearing the handle makes a second close do nothing.
    r->file = 0;
}
