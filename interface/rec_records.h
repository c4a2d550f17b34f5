// Records of the recording streams that the game module and the engine pass
// between them through EngineCall: a channel's shape as its stream holds it,
// so a reader can see that a loaded file carries the layout its own buffers
// are sized by.
#pragma once

#include <cstdint>

constexpr int REC_SHAPE_WORDS = 256;

struct RecChannelShape {
    int32_t kind;      // RecChannelKind
    int32_t itemBytes; // an item, a state slot's unpacked bytes or a grid layer's cells
    int32_t itemCount; // items, state slots or grid layers
    // State channels: the schema's field words (kind | flags << 16).
    int32_t fieldCount;
    int32_t words[REC_SHAPE_WORDS];
    // Grid channels.
    int32_t width, height, bytesPerCell, tileWidth, tileHeight;
};
static_assert(sizeof(RecChannelShape) == 4 * (4 + REC_SHAPE_WORDS + 5));
