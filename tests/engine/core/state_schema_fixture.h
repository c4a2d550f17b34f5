// Schema descriptions shared by the codec tests and the codec benchmark.
#pragma once

#include "engine/core/state_codec.h"

#include <initializer_list>
#include <vector>

struct SchemaDesc {
    std::vector<int> words;
    std::vector<float> params;

    void Add(int kind, int flags, std::initializer_list<float> p)
    {
        words.push_back(kind | flags << 16);
        params.insert(params.end(), p);
    }
    int Build(StateSchema* s, int* packedSize, int* unpackedSize) const
    {
        return SchBuild(s, packedSize, unpackedSize, words.data(), params.data(), static_cast<int>(words.size()));
    }
};

// Shaped like the rider state the network sends (position and velocity,
// orientation with angular velocity, wheel angles, controls, animation blocks
// behind markers, a rider pose behind an on-bike marker), plus a direction
// and a small list: every kind and flag in 57 fields.
inline SchemaDesc MixedSchemaDesc()
{
    SchemaDesc d;
    d.Add(SCH_POS_VEL, 0, {0.001f, -500, 500, -50, 150, -800, 800, 0.05f, 104, 0.0016f});
    d.Add(SCH_ANGLES3_VALUES, 0, {0.05f, -10, 10, 0.001f});
    d.Add(SCH_FLOAT, 0, {-1, 1, 0.01f});
    d.Add(SCH_FLOAT, 0, {0, 1, 0.004f});
    d.Add(SCH_FLOAT, 0, {0, 1, 0.004f});
    d.Add(SCH_ANGLE_VALUE, 0, {0.1f, -100, 360, 1});
    d.Add(SCH_ANGLE_VALUE, 0, {0.1f, -100, 360, 1});
    d.Add(SCH_FLOAT, SCHF_ACCEL, {0, 380, 0.75f});
    d.Add(SCH_BIT, 0, {});
    for (float marker : {0.0f, 1.0f, 1.0f, 0.0f, 0.0f})
        d.Add(SCH_FLOAT, SCHF_MARKER, {0, 1, 0.01f, marker, 0});
    d.Add(SCH_INT, 0, {-1, 1});
    d.Add(SCH_INT, 0, {0, 6});
    for (int i = 0; i < 6; i++)
        d.Add(SCH_FLOAT, SCHF_SNAP, {-10, 10, 0.1f});
    d.Add(SCH_FLOAT, 0, {-90, 90, 1});
    d.Add(SCH_FLOAT, SCHF_PERIODIC | SCHF_MARKER, {-1, 1, 0.01f, -1, 0});
    for (int max : {15, 1, 2, 1}) {
        d.Add(SCH_INT, SCHF_MARKER, {0, static_cast<float>(max), 0, 3});
        d.Add(SCH_FLOAT, 0, {0, 1, 0.01f});
        d.Add(SCH_INT, 0, {0, 2});
        d.Add(SCH_FLOAT, 0, {0, 1, 0.01f});
    }
    d.Add(SCH_BIT, 0, {});
    d.Add(SCH_INT, SCHF_MARKER, {0, 1, 0, 4});
    d.Add(SCH_FLOAT, 0, {-500, 500, 0.001f});
    d.Add(SCH_FLOAT, 0, {-50, 150, 0.001f});
    d.Add(SCH_BIT, 0, {}); // inside the span: always sent, not counted
    d.Add(SCH_FLOAT, 0, {-800, 800, 0.001f});
    d.Add(SCH_ANGLES3, 0, {0.1f});
    d.Add(SCH_DIRECTION, 0, {0.5f});
    d.Add(SCH_LIST, 0, {4, 2});
    for (int e = 0; e < 4; e++) {
        d.Add(SCH_INT, 0, {0, 3});
        d.Add(SCH_FLOAT, 0, {0, 1, 0.05f});
    }
    return d;
}
