// What OpenAL Soft's wave backend wrote: the left channel of its float or
// 16-bit output and its rate, for tests that listen to the program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Empty with rate 0 when the file is missing or holds no format.
inline std::vector<float> ReadWaveLeft(const char* path, int* rate)
{
    *rate = 0;
    std::vector<float> out;
    std::string bytes;
    if (FILE* f = path ? std::fopen(path, "rb") : nullptr) {
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.append(block, n);
        std::fclose(f);
    }
    auto u16 = [&](size_t at) { return static_cast<int>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    int tag = 0, bits = 0, channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            tag = u16(body);
            channels = u16(body + 2);
            *rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
            if (tag == 0xFFFE)
                tag = u16(body + 24);
        } else if (id == "data") {
            size = std::min(size, bytes.size() - body);
            const int frame = channels * bits / 8;
            for (size_t f = body; frame > 0 && f + frame <= body + size; f += frame) {
                float s = 0;
                if (tag == 3) {
                    const uint32_t raw = u32(f);
                    std::memcpy(&s, &raw, 4);
                } else {
                    s = static_cast<int16_t>(u16(f)) / 32768.0f;
                }
                out.push_back(s);
            }
        }
        at = body + size;
    }
    return out;
}
