// soundgen's menu music: a short tune of ours, synthesised and encoded as
// Ogg Vorbis with libvorbisenc.
#pragma once

#include <cstdint>
#include <vector>

// The tune as interleaved 16-bit stereo at rate: a melody over a bass line,
// the same bytes every time.
std::vector<int16_t> SgnTune(int rate);

// An Ogg Vorbis file of interleaved 16-bit PCM; empty when the encoder
// refuses the format.
std::vector<uint8_t> SgnVorbisBytes(const std::vector<int16_t>& pcm, int channels, int rate);
