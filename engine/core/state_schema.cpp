// Building a state schema from its field words and parameters: ranges, step
// counts and bit widths of every field.
#include "engine/core/state_codec.h"

#include "engine/core/state_codec_detail.h"

#include <cmath>
#include <cstring>

using namespace state_codec_detail;

namespace {

// steps = ceiling of (max - min) / precision, step adjusted to fit the range
// exactly. A range or precision that gives no sane step count leaves the
// value with no steps and no bits and sets bad.
void BuildRange(float min, float max, float precision, float* step, int32_t* steps, int32_t* bits, int* bad)
{
    const double c = std::ceil(static_cast<double>((max - min) / precision));
    if (!(c >= 1.0 && c <= kMaxSteps)) {
        *step = 0;
        *steps = 0;
        *bits = 0;
        *bad = 1;
        return;
    }
    *steps = static_cast<int32_t>(c);
    *step = (max - min) / static_cast<float>(*steps);
    *bits = SchBitsFor(*steps);
}

// The yaw of an angle field and, for directions, the pitch on the adjusted
// yaw step.
void BuildAngle(StateField* f, float precision, bool withPitch, int* bad)
{
    BuildRange(0.0f, 360.0f, precision, &f->step, &f->steps, &f->bits, bad);
    if (withPitch)
        BuildRange(0.0f, 180.0f, f->step, &f->step2, &f->steps2, &f->bits2, bad);
}

struct Params {
    const float* p;
    float Next() { return *p++; }
};

void BuildMarker(StateField* f, Params* in, int* bad)
{
    const float value = in->Next();
    const float span = in->Next();
    f->markerCode = f->kind == SCH_INT ? RoundInt(value - f->min) : RoundInt((value - f->min) / f->step);
    f->markerSpan = RoundInt(span);
    if (f->markerSpan < 0) {
        f->markerSpan = 0;
        *bad = 1;
    }
}

// Builds one field from its word and parameters; returns its largest bit count.
int BuildField(StateField* f, int index, int count, int word, Params* in, int* bad)
{
    f->kind = word & 0xFFFF;
    f->flags = word >> 16;
    switch (f->kind) {
    case SCH_INT: {
        f->min = in->Next();
        f->max = in->Next();
        f->step = 1.0f;
        const int64_t steps = static_cast<int64_t>(RoundInt(f->max)) - RoundInt(f->min);
        if (steps >= 1 && steps <= kMaxSteps) {
            f->steps = static_cast<int32_t>(steps);
            f->bits = SchBitsFor(f->steps);
        } else {
            *bad = 1;
        }
        if (f->flags & SCHF_MARKER)
            BuildMarker(f, in, bad);
        return f->bits + (f->flags & SCHF_MARKER ? 1 : 0);
    }
    case SCH_FLOAT: {
        f->min = in->Next();
        f->max = in->Next();
        const float precision = in->Next();
        BuildRange(f->min, f->max, precision, &f->step, &f->steps, &f->bits, bad);
        if (f->flags & SCHF_MARKER)
            BuildMarker(f, in, bad);
        return f->bits + (f->flags & SCHF_MARKER ? 1 : 0);
    }
    case SCH_BIT:
        f->bits = 1;
        return 1;
    case SCH_ANGLE_VALUE:
    case SCH_ANGLES3_VALUES: {
        BuildAngle(f, in->Next(), false, bad);
        f->min2 = in->Next();
        f->max2 = in->Next();
        const float precision = in->Next();
        BuildRange(f->min2, f->max2, precision, &f->step2, &f->steps2, &f->bits2, bad);
        if (f->kind == SCH_ANGLES3_VALUES) {
            f->bits *= 3;
            f->bits2 *= 3;
        }
        return f->bits + f->bits2;
    }
    case SCH_ANGLES3:
        BuildAngle(f, in->Next(), false, bad);
        f->bits *= 3;
        return f->bits;
    case SCH_POS_VEL: {
        const float precision = in->Next();
        int bits = 0;
        for (int a = 0; a < 3; a++) {
            f->axisMin[a] = in->Next();
            f->axisMax[a] = in->Next();
            BuildRange(f->axisMin[a], f->axisMax[a], precision, &f->axisStep[a], &f->axisSteps[a], &f->axisBits[a],
                       bad);
            bits += f->axisBits[a];
        }
        BuildAngle(f, in->Next(), true, bad);
        f->magMax = in->Next();
        const float magPrecision = in->Next();
        BuildRange(0.0f, f->magMax, magPrecision, &f->magStep, &f->magSteps, &f->magBits, bad);
        return bits + f->bits + f->bits2 + f->magBits;
    }
    case SCH_DIRECTION:
        BuildAngle(f, in->Next(), true, bad);
        return f->bits + f->bits2;
    case SCH_LIST: {
        const int maxCount = SchTruncInt(in->Next());
        const int group = SchTruncInt(in->Next());
        f->listMaxCount = std::clamp(maxCount, 0, SCH_MAX_LIST);
        f->listGroupLength = std::max(group, 0);
        const int64_t last = index + static_cast<int64_t>(f->listMaxCount) * f->listGroupLength;
        if (f->listMaxCount != maxCount || f->listGroupLength != group || last >= count)
            *bad = 1;
        f->bits = f->bits2 = SchBitsFor(f->listMaxCount);
        return f->bits + f->listMaxCount * f->bits2;
    }
    default:
        return 0;
    }
}

} // namespace

int SchTruncInt(float x)
{
    if (x != x)
        return 0;
    if (x <= -2147483648.0f)
        return INT_MIN;
    if (x >= 2147483648.0f)
        return INT_MAX;
    return static_cast<int>(x);
}

int SchBitsFor(int steps)
{
    if (steps < 1)
        return 0;
    return static_cast<int>(std::log(static_cast<double>(static_cast<float>(steps))) / std::log(2.0)) + 1;
}

int SchBuild(StateSchema* schema, int* packedSize, int* unpackedSize, const int* words, const float* params, int count)
{
    memset(schema, 0, sizeof *schema);
    if (packedSize)
        *packedSize = 0;
    if (unpackedSize)
        *unpackedSize = 0;
    int bad = 0;
    if (count < 0 || count > SCH_MAX_FIELDS) {
        count = std::clamp(count, 0, SCH_MAX_FIELDS);
        bad = 1;
    }
    schema->fieldCount = count;
    Params in{params};
    int64_t bits = 0;
    int bytes = 0;
    for (int i = 0; i < count; i++) {
        StateField* f = &schema->fields[i];
        bits += BuildField(f, i, count, words[i], &in, &bad);
        bytes += FieldBytes(f->kind);
    }
    // A list inside another list's element must end within that element: the
    // walks take each element's descriptors in turn, and a nested list
    // reaching into the next element would have its fields read twice. Such
    // a list is refused like any other bad field and packs no bits.
    for (int i = 0; i < count; i++) {
        const StateField& outer = schema->fields[i];
        if (outer.kind != SCH_LIST)
            continue;
        const ListShape list(schema, i);
        for (int e = 0; e < list.count; e++) {
            int lo, hi;
            list.Element(e, &lo, &hi);
            for (int j = lo; j < hi; j++) {
                StateField& inner = schema->fields[j];
                if (inner.kind != SCH_LIST || inner.listMaxCount == 0)
                    continue;
                const int64_t innerEnd = j + 1 + static_cast<int64_t>(inner.listMaxCount) * inner.listGroupLength;
                if (innerEnd > hi) {
                    bits -= inner.bits + static_cast<int64_t>(inner.listMaxCount) * inner.bits2;
                    inner.listMaxCount = 0;
                    inner.bits = inner.bits2 = 0;
                    bad = 1;
                }
            }
        }
    }
    schema->unpackedSize = bytes;
    if (packedSize)
        *packedSize = static_cast<int>((bits + 7) / 8);
    if (unpackedSize)
        *unpackedSize = bytes;
    return bad;
}
