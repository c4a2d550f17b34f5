// Small surface files written byte by byte in the tests, with the offsets of
// the fields the tests change.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

struct FixtureBytes {
    std::vector<uint8_t> b;
    std::map<std::string, size_t> at; // named offsets

    void Mark(const std::string& name) { at[name] = b.size(); }
    void Raw(const void* p, size_t n)
    {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void I(int32_t v) { Raw(&v, 4); }
    void F(float v) { Raw(&v, 4); }
    void Fs(std::initializer_list<float> vs)
    {
        for (float v : vs)
            F(v);
    }
    void Is(std::initializer_list<int32_t> vs)
    {
        for (int32_t v : vs)
            I(v);
    }
    void Name(const char* name)
    {
        char n[16] = {};
        std::memcpy(n, name, std::strlen(name) < 16 ? std::strlen(name) : 16);
        Raw(n, 16);
    }
    // kind, length, radius, arc angle, end height, start distance, frame[9].
    void Segment(int32_t kind, float length, float radius, float endHeight, float startDistance)
    {
        I(kind);
        Fs({length, radius, 0, endHeight, startDistance});
        Fs({1, 0, 0, 0, 1, 0, 0, 0, 1});
    }
    void Footer(size_t trailerStart, const char* tag)
    {
        Raw(tag, 4);
        I(static_cast<int32_t>(b.size() + 4 - trailerStart));
    }
    void PutI(size_t offset, int32_t v) { std::memcpy(&b[offset], &v, 4); }
    void PutF(size_t offset, float v) { std::memcpy(&b[offset], &v, 4); }
};

// Writes the first size bytes to a file in the temporary folder; returns its
// path. Names must differ between the tests of a program; the process id
// keeps test runs of other checkouts apart.
inline std::string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes, size_t size)
{
    const std::string path = ::testing::TempDir() + "morvale_" + std::to_string(getpid()) + "_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, size, f);
        std::fclose(f);
    }
    return path;
}
