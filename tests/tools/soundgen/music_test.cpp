// The menu tune: encoded the same way every time, and decoding back to a
// stereo file as long as the tune.
#include "tools/soundgen/music.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace {

// Encodes the generated tune at 22050 Hz twice to compare the bytes, then decodes the result from
// memory with vorbisfile to check channels, rate and length. This struct is the source handed to
// the decoder: it points at the encoded bytes, which must outlive the decoder, and ReadMemory
// moves its position forward.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// Like fread, it returns whole items read, and 0 once the bytes run out, which vorbisfile takes as
// the end of the stream.
size_t ReadMemory(void* ptr, size_t size, size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(ptr, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

TEST(SgnMusic, TuneEncodesToAStereoVorbisFileOfItsLength)
{
    const int rate = 22050;
    const std::vector<int16_t> tune = SgnTune(rate);
    ASSERT_GT(tune.size(), size_t{rate} * 2 * 5);
    const std::vector<uint8_t> bytes = SgnVorbisBytes(tune, 2, rate);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, SgnVorbisBytes(tune, 2, rate));
    EXPECT_EQ(std::memcmp(bytes.data(), "OggS", 4), 0);
    OggVorbis_File vf;
    Memory memory{&bytes, 0};
    // With no seek callback the stream is read once, front to back.
    ASSERT_EQ(ov_open_callbacks(&memory, &vf, nullptr, 0, {ReadMemory, nullptr, nullptr, nullptr}), 0);
    EXPECT_EQ(ov_info(&vf, -1)->channels, 2);
    EXPECT_EQ(ov_info(&vf, -1)->rate, rate);
    long frames = 0;
    float** pcm = nullptr;
    int link = 0;
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &link)) > 0;)
        frames += n;
    // The decoder counts frames per channel, while the tune interleaves two channels, hence the
    // half.
    EXPECT_EQ(frames, static_cast<long>(tune.size() / 2));
    ov_clear(&vf);
    EXPECT_TRUE(SgnVorbisBytes(tune, 0, rate).empty());
}

} // namespace
