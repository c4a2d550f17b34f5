// Writers of the model file formats: EDF scenes with their scene index,
// packed texture blocks, ANM animation sets, PNT paints and HRC level lists.
// Everything is little-endian with 100-byte NUL-padded names; the bytes are
// built in memory so that the tests can read them back and two runs compare
// byte for byte.
#pragma once

#include "tools/modelgen/model.h"

#include <cstdint>
#include <string>
#include <vector>

// Little-endian byte sink.
struct MdgOut {
    std::vector<uint8_t> bytes;

    void Raw(const void* p, size_t n);
    void Int(int32_t v);
    void Float(float v);
    void Floats(const float* v, size_t n);
    // A 100-byte field, NUL-padded; longer names are cut to 99 characters.
    void Name(const std::string& name);
};

// 16-byte stamp of a texture's pixels (and its size and format): what the
// texture cache keys its compressed copies by, so it changes with the pixels.
MdgStamp MdgImageStamp(const MdgImage& image, int32_t width, int32_t height);

// The raw deflate stream (window bits -15, level 9) of the bytes.
std::vector<uint8_t> MdgDeflate(const std::vector<uint8_t>& in);

// Packed texture data as a block: int32 size n, int32 pixel format, int32 0,
// then the raw deflate stream (window bits -15) of the pixels.
void MdgPutPackedBlock(MdgOut* o, const MdgImage& image);

// The whole texture record of a texture list: descriptor, frame stamps,
// packed data of the base and of every frame, and the shading block.
void MdgPutTextureBlock(MdgOut* o, const MdgTexture& t);

// The 56-byte material record.
void MdgPutMaterial(MdgOut* o, const MdgMaterial& m);

// An EDF file of the scenes in order: the first scene is the one read without
// a scene name; the scene index behind them names every scene, and the
// trailer "EXT" gives its size.
std::vector<uint8_t> MdgEdfBytes(const std::vector<MdgScene>& scenes);

// An ANM file of the animations.
std::vector<uint8_t> MdgAnmBytes(const std::vector<MdgAnimation>& animations);

// A PNT file for the model named model, one entry per texture and one per
// extra frame (named "%s#%d" from 2).
std::vector<uint8_t> MdgPntBytes(const std::string& model, const std::vector<MdgTexture>& textures);

// An HRC level list: one level per (file, scene, switch distance).
struct MdgLevel {
    std::string file, scene;
    float switchDistance;
};
std::string MdgHrcText(const std::vector<MdgLevel>& levels);
