#include "engine/core/state_codec.h"

#include "engine/core/bin_buffer.h"
#include "engine/core/maths.h"
#include "engine/core/state_codec_detail.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Stream order is field order; bit k of the stream is bit k % 8 of byte k / 8,
// values stored least significant bit first. Per field:
//   SCH_INT, SCH_FLOAT   [marker bit] code in bits (left out while skipping)
//   SCH_BIT              1 bit
//   SCH_ANGLE_VALUE      angle code in bits, value code in bits2
//   SCH_ANGLES3          3 angle codes of bits/3 (left out while skipping)
//   SCH_ANGLES3_VALUES   3 angle codes of bits/3, 3 value codes of bits2/3 (left out while skipping)
//   SCH_POS_VEL          3 coordinate codes of axisBits, yaw in bits, pitch in bits2, magnitude in magBits
//   SCH_DIRECTION        yaw in bits, pitch in bits2
//   SCH_LIST             element count in bits, present indices in bits2, then each present
//                        element's fields
// All arithmetic on values is single precision; code = floor(x + 0.5) of the
// float quotient widened to double. Changing any of this breaks stored replays
// and peers.

using namespace state_codec_detail;

namespace {

// BufGetFloat and BufGetInt inline: the encoder reads every field through
// them.
template <class T> void Get(BinBuffer* r, T* out)
{
    static_assert(sizeof(T) == 4);
    std::memcpy(out, r->data + r->pos, 4);
    r->pos += 4;
}

// RoundInt of a range end, which is nearly always whole already: then it is
// itself, without the rounding.
int RoundEnd(float x)
{
    if (x >= -2147483648.0f && x < 2147483648.0f) {
        const int i = static_cast<int>(x);
        if (static_cast<float>(i) == x)
            return i;
    }
    return RoundInt(x);
}

int IntCode(const StateField& f, int v)
{
    if (static_cast<float>(v) > f.max)
        v = SchTruncInt(f.max);
    const int64_t c = static_cast<int64_t>(v) - RoundEnd(f.min);
    return static_cast<int>(std::clamp<int64_t>(c, 0, INT_MAX));
}

int FloatCode(const StateField& f, float v)
{
    if (v > f.max)
        v = f.max;
    return Code((v - f.min) / f.step);
}

// Reads an int or float field's value and gives its code.
int GetRangedCode(const StateField& f, BinBuffer* r)
{
    if (f.kind == SCH_INT) {
        int v;
        Get(r, &v);
        return IntCode(f, v);
    }
    float v;
    Get(r, &v);
    return FloatCode(f, v);
}

// Gathers the codes in a 64-bit word and stores them four bytes at a time;
// a byte-at-a-time read-modify-write per field costs as much as the field.
// Bits of the first and last byte outside the run stay as they were.
struct BitSink {
    uint8_t* bytes; // null: only counts (a negative start position)
    int pos;        // stream position in bits
    uint64_t acc;   // pending bits; bit 0 belongs to byte next
    int accBits;
    int next;
};

void SinkBegin(BitSink* k, uint8_t* bytes, int pos)
{
    *k = {pos >= 0 ? bytes : nullptr, pos, 0, 0, 0};
    if (k->bytes == nullptr)
        return;
    k->next = pos >> 3;
    k->accBits = pos & 7;
    if (k->accBits > 0)
        k->acc = bytes[k->next] & ((1u << k->accBits) - 1);
}

// Inlined everywhere: a rider state puts a hundred codes, and the call
// costs as much as the put.
[[gnu::always_inline]] inline void Put(BitSink* k, int value, int count)
{
    count = BitCount(count);
    k->pos += count;
    if (k->bytes == nullptr)
        return;
    k->acc |= (static_cast<uint64_t>(static_cast<uint32_t>(value)) & ((uint64_t{1} << count) - 1)) << k->accBits;
    k->accBits += count;
    if (k->accBits >= 32) {
        uint8_t* d = k->bytes + k->next;
        d[0] = static_cast<uint8_t>(k->acc);
        d[1] = static_cast<uint8_t>(k->acc >> 8);
        d[2] = static_cast<uint8_t>(k->acc >> 16);
        d[3] = static_cast<uint8_t>(k->acc >> 24);
        k->acc >>= 32;
        k->accBits -= 32;
        k->next += 4;
    }
}

void SinkEnd(BitSink* k)
{
    if (k->bytes == nullptr)
        return;
    uint8_t* d = k->bytes + k->next;
    for (; k->accBits >= 8; k->accBits -= 8, k->acc >>= 8)
        *d++ = static_cast<uint8_t>(k->acc);
    if (k->accBits > 0) {
        const unsigned mask = (1u << k->accBits) - 1;
        *d = static_cast<uint8_t>((*d & ~mask) | (k->acc & mask));
    }
    k->accBits = 0;
}

// Reads bits below limit; bits at or beyond it read as 0 but still move the
// position, so running short shows as pos > limit at the end.
struct BitSource {
    const uint8_t* bytes;
    int limit;
    int pos;
};

int Take(BitSource* s, int count)
{
    count = BitCount(count);
    int v = 0;
    const int have = std::clamp(s->limit - s->pos, 0, count);
    if (have > 0)
        SchReadBits(&v, s->bytes, s->pos, have);
    s->pos = s->pos > INT_MAX - count ? INT_MAX : s->pos + count;
    return v;
}

int EncodeField(const StateSchema* s, int index, BitSink* out, BinBuffer* r, int* skip, int* consumed);

void EncodeList(const StateSchema* s, int index, BitSink* out, BinBuffer* r, int* skip, int* consumed)
{
    const StateField& f = s->fields[index];
    const ListShape list(s, index);
    int lo, hi;

    // Presence: an element is sent when any of its fields is not empty. The
    // scan runs a copy of the skip count; absent elements do not touch the
    // real one, just as the decoder never sees them.
    bool present[SCH_MAX_LIST] = {};
    int count = 0;
    const int start = r->pos;
    int scanSkip = *skip;
    for (int e = 0; e < list.count; e++) {
        list.Element(e, &lo, &hi);
        for (int j = lo; j < hi; j++) {
            if (!SchFieldIsEmpty(s, j, r, &scanSkip))
                present[e] = true;
        }
        count += present[e];
    }
    r->pos = start;

    Put(out, count, f.bits);
    for (int e = 0; e < list.count; e++) {
        if (present[e])
            Put(out, e, f.bits2);
    }
    for (int e = 0; e < list.count; e++) {
        list.Element(e, &lo, &hi);
        int inner = 0;
        for (int j = lo; j < hi; j++) {
            if (!present[e])
                r->pos += FieldBytes(s->fields[j].kind);
            else if (inner > 0)
                inner--;
            else
                EncodeField(s, j, out, r, skip, &inner);
        }
    }
    *consumed = list.end - list.first;
}

int DecodeField(const StateSchema* s, int index, BinBuffer* w, BitSource* in, int* skip, int* consumed);

void DecodeList(const StateSchema* s, int index, BinBuffer* w, BitSource* in, int* skip, int* consumed)
{
    const StateField& f = s->fields[index];
    const ListShape list(s, index);
    bool present[SCH_MAX_LIST] = {};
    const int count = std::min(Take(in, f.bits), list.count);
    for (int c = 0; c < count; c++) {
        const int e = Take(in, f.bits2);
        if (e >= 0 && e < list.count)
            present[e] = true;
    }
    for (int e = 0; e < list.count; e++) {
        int lo, hi;
        list.Element(e, &lo, &hi);
        int inner = 0;
        for (int j = lo; j < hi; j++) {
            if (!present[e])
                SchPutEmptyField(s, j, w);
            else if (inner > 0)
                inner--;
            else
                DecodeField(s, j, w, in, skip, &inner);
        }
    }
    *consumed = list.end - list.first;
}

// Code of an int or float field behind its marker bit: the marker's value
// with the span restarted, 0 while skipping, else the stored code.
int TakeRangedCode(const StateField& f, BitSource* in, int* skip)
{
    if ((f.flags & SCHF_MARKER) && Take(in, 1)) {
        *skip = f.markerSpan;
        return f.markerCode;
    }
    const int code = *skip > 0 ? 0 : Take(in, f.bits);
    if (*skip > 0)
        (*skip)--;
    return code;
}

// The unit vector of a yaw and pitch, by the same formula as stored directions.
void UnitVector(float yaw, float pitch, Vec3* out)
{
    float image[2] = {yaw, pitch};
    BinBuffer b;
    BufInit(&b, image, sizeof image);
    BufGetDirection(&b, out);
}

int DecodeField(const StateSchema* s, int index, BinBuffer* w, BitSource* in, int* skip, int* consumed)
{
    *consumed = 0;
    const StateField& f = s->fields[index];
    switch (f.kind) {
    case SCH_INT: {
        const int code = TakeRangedCode(f, in, skip);
        BufPutInt(w, ClampInt(static_cast<int64_t>(RoundInt(f.min)) + code));
        break;
    }
    case SCH_FLOAT:
        BufPutFloat(w, f.min + static_cast<float>(TakeRangedCode(f, in, skip)) * f.step);
        break;
    case SCH_BIT:
        BufPutInt(w, Take(in, 1));
        break;
    case SCH_ANGLE_VALUE:
        BufPutFloat(w, static_cast<float>(Take(in, f.bits)) * f.step);
        BufPutFloat(w, f.min2 + static_cast<float>(Take(in, f.bits2)) * f.step2);
        break;
    case SCH_ANGLES3:
    case SCH_ANGLES3_VALUES: {
        const bool skipping = *skip > 0;
        for (int a = 0; a < 3; a++)
            BufPutFloat(w, static_cast<float>(skipping ? 0 : Take(in, f.bits / 3)) * f.step);
        if (f.kind == SCH_ANGLES3_VALUES) {
            for (int a = 0; a < 3; a++)
                BufPutFloat(w, f.min2 + static_cast<float>(skipping ? 0 : Take(in, f.bits2 / 3)) * f.step2);
        }
        if (skipping)
            (*skip)--;
        break;
    }
    case SCH_POS_VEL: {
        for (int a = 0; a < 3; a++)
            BufPutFloat(w, f.axisMin[a] + static_cast<float>(Take(in, f.axisBits[a])) * f.axisStep[a]);
        const float yaw = -180.0f + static_cast<float>(Take(in, f.bits)) * f.step;
        const float pitch = -90.0f + static_cast<float>(Take(in, f.bits2)) * f.step2;
        const float magnitude = static_cast<float>(Take(in, f.magBits)) * f.magStep;
        Vec3 unit;
        UnitVector(yaw, pitch, &unit);
        BufPutFloat(w, unit.x * magnitude);
        BufPutFloat(w, unit.y * magnitude);
        BufPutFloat(w, unit.z * magnitude);
        break;
    }
    case SCH_DIRECTION:
        BufPutFloat(w, -180.0f + static_cast<float>(Take(in, f.bits)) * f.step);
        BufPutFloat(w, -90.0f + static_cast<float>(Take(in, f.bits2)) * f.step2);
        break;
    case SCH_LIST:
        DecodeList(s, index, w, in, skip, consumed);
        break;
    default:
        break;
    }
    return in->pos > in->limit ? 1 : 0;
}
} // namespace

namespace {
int EncodeField(const StateSchema* s, int index, BitSink* out, BinBuffer* r, int* skip, int* consumed)
{
    *consumed = 0;
    const StateField& f = s->fields[index];
    switch (f.kind) {
    case SCH_INT:
    case SCH_FLOAT: {
        const int code = GetRangedCode(f, r);
        if (f.flags & SCHF_MARKER) {
            const bool marked = code == f.markerCode;
            Put(out, marked, 1);
            if (marked)
                *skip = f.markerSpan + 1;
        }
        if (*skip <= 0)
            Put(out, code, f.bits);
        if (*skip > 0)
            (*skip)--;
        break;
    }
    case SCH_BIT: {
        int v;
        Get(r, &v);
        Put(out, v & 1, 1);
        break;
    }
    case SCH_ANGLE_VALUE: {
        float a, g;
        Get(r, &a);
        Get(r, &g);
        Put(out, Code(ReduceAngle(a) / f.step), f.bits);
        Put(out, Code((std::min(g, f.max2) - f.min2) / f.step2), f.bits2);
        break;
    }
    case SCH_ANGLES3:
    case SCH_ANGLES3_VALUES: {
        const bool skipping = *skip > 0;
        for (int a = 0; a < 3; a++) {
            float v;
            Get(r, &v);
            if (!skipping)
                Put(out, Code(ReduceAngle(v) / f.step), f.bits / 3);
        }
        if (f.kind == SCH_ANGLES3_VALUES) {
            for (int a = 0; a < 3; a++) {
                float v;
                Get(r, &v);
                if (!skipping)
                    Put(out, Code((std::min(v, f.max2) - f.min2) / f.step2), f.bits2 / 3);
            }
        }
        if (skipping)
            (*skip)--;
        break;
    }
    case SCH_POS_VEL: {
        for (int a = 0; a < 3; a++) {
            float c;
            Get(r, &c);
            Put(out, Code((std::min(c, f.axisMax[a]) - f.axisMin[a]) / f.axisStep[a]), f.axisBits[a]);
        }
        Vec3 v;
        Get(r, &v.x);
        Get(r, &v.y);
        Get(r, &v.z);
        float length;
        Vec3Length(&length, &v);
        if (static_cast<double>(length) < 0.00001) {
            Put(out, 0, f.bits);
            Put(out, 0, f.bits2);
        } else {
            const Vec3 unit = {v.x / length, v.y / length, v.z / length};
            float image[2];
            BinBuffer b;
            BufInit(&b, image, sizeof image);
            BufPutDirection(&b, &unit);
            Put(out, Code((image[0] + 180.0f) / f.step), f.bits);
            Put(out, Code((image[1] + 90.0f) / f.step2), f.bits2);
        }
        Put(out, Code(std::min(length, f.magMax) / f.magStep), f.magBits);
        break;
    }
    case SCH_DIRECTION: {
        float yaw, pitch;
        Get(r, &yaw);
        Get(r, &pitch);
        Put(out, Code((yaw + 180.0f) / f.step), f.bits);
        Put(out, Code((pitch + 90.0f) / f.step2), f.bits2);
        break;
    }
    case SCH_LIST:
        EncodeList(s, index, out, r, skip, consumed);
        break;
    default:
        break;
    }
    return 0;
}
} // namespace

int SchEncodeFields(const StateSchema* s, int index, int* bitPos, uint8_t* packed, BinBuffer* r, int* skip,
                    int* consumed)
{
    BitSink out;
    SinkBegin(&out, packed, *bitPos);
    EncodeField(s, index, &out, r, skip, consumed);
    SinkEnd(&out);
    *bitPos = out.pos;
    return 0;
}

int SchDecodeFields(const StateSchema* s, int index, BinBuffer* w, int* bitPos, const uint8_t* packed, int packedLength,
                    int* skip, int* consumed)
{
    const int64_t limit = static_cast<int64_t>(std::max(packedLength, 0)) * 8;
    BitSource in{packed, static_cast<int>(std::min<int64_t>(limit, INT_MAX)), *bitPos};
    const int result = DecodeField(s, index, w, &in, skip, consumed);
    *bitPos = in.pos;
    return result;
}

int SchFieldIsEmpty(const StateSchema* s, int index, BinBuffer* r, int* skip)
{
    const StateField& f = s->fields[index];
    switch (f.kind) {
    case SCH_INT:
    case SCH_FLOAT: {
        const int code = GetRangedCode(f, r);
        if (*skip > 0) {
            (*skip)--;
            return 1;
        }
        if (f.flags & SCHF_MARKER) {
            if (code != f.markerCode)
                return 0;
            *skip = f.markerSpan;
            return 1;
        }
        return code == 0;
    }
    case SCH_BIT: {
        int v;
        Get(r, &v);
        return v == 0;
    }
    case SCH_ANGLES3:
    case SCH_ANGLES3_VALUES:
        r->pos += FieldBytes(f.kind);
        if (*skip > 0) {
            (*skip)--;
            return 1;
        }
        return 0;
    default:
        r->pos += FieldBytes(f.kind);
        return 0;
    }
}

int SchPutEmptyField(const StateSchema* s, int index, BinBuffer* w)
{
    const StateField& f = s->fields[index];
    const int marker = f.flags & SCHF_MARKER ? f.markerCode : 0;
    switch (f.kind) {
    case SCH_INT:
        BufPutInt(w, ClampInt(static_cast<int64_t>(RoundInt(f.min)) + marker));
        break;
    case SCH_FLOAT:
        BufPutFloat(w, f.min + static_cast<float>(marker) * f.step);
        break;
    case SCH_BIT:
        BufPutInt(w, 0);
        break;
    case SCH_ANGLE_VALUE:
        BufPutFloat(w, 0.0f);
        BufPutFloat(w, f.min2);
        break;
    case SCH_ANGLES3:
    case SCH_ANGLES3_VALUES:
        for (int a = 0; a < 3; a++)
            BufPutFloat(w, 0.0f);
        if (f.kind == SCH_ANGLES3_VALUES) {
            for (int a = 0; a < 3; a++)
                BufPutFloat(w, f.min2);
        }
        break;
    case SCH_POS_VEL:
        for (int a = 0; a < 3; a++)
            BufPutFloat(w, f.axisMin[a]);
        for (int a = 0; a < 3; a++)
            BufPutFloat(w, 0.0f);
        break;
    case SCH_DIRECTION:
        BufPutFloat(w, -180.0f);
        BufPutFloat(w, -90.0f);
        break;
    default:
        break;
    }
    return 0;
}

int SchEncode(const StateSchema* schema, int* packedSize, uint8_t* packed, const void* state)
{
    BinBuffer in;
    BufReaderInit(&in, state, schema->unpackedSize);
    // The plain floats are read and put through a reader and sink of their
    // own, which live in registers; those whose address the field dispatch
    // takes would go through memory on every field.
    BitSink local;
    SinkBegin(&local, packed, 0);
    int skip = 0, consumed = 0;
    const int n = FieldCount(schema);
    for (int i = 0; i < n; i++) {
        if (consumed > 0) {
            consumed--;
            continue;
        }
        // Most of a rider's state is ints, floats and bits, markers or not:
        // their codes go out without the field dispatch, bit for bit as
        // EncodeField puts them.
        const StateField& f = schema->fields[i];
        if (f.kind == SCH_FLOAT || f.kind == SCH_INT) {
            const bool marker = (f.flags & SCHF_MARKER) != 0;
            if (!marker && skip > 0) {
                // Left out: its code is not needed.
                in.pos += 4;
                skip--;
                continue;
            }
            const int code = GetRangedCode(f, &in);
            if (marker) {
                const bool marked = code == f.markerCode;
                Put(&local, marked, 1);
                if (marked)
                    skip = f.markerSpan + 1;
            }
            if (skip <= 0)
                Put(&local, code, f.bits);
            else
                skip--;
            continue;
        }
        if (f.kind == SCH_BIT) {
            int v;
            Get(&in, &v);
            Put(&local, v & 1, 1);
            continue;
        }
        BinBuffer r = in;
        BitSink out = local;
        EncodeField(schema, i, &out, &r, &skip, &consumed);
        in = r;
        local = out;
    }
    BitSink out = local;
    SinkEnd(&out);
    *packedSize = (out.pos + 7) / 8;
    return 0;
}

int SchDecode(const StateSchema* schema, void* state, const uint8_t* packed, int packedLength)
{
    BinBuffer w;
    BufInit(&w, state, schema->unpackedSize);
    const int64_t limit = static_cast<int64_t>(std::max(packedLength, 0)) * 8;
    BitSource in{packed, static_cast<int>(std::min<int64_t>(limit, INT_MAX)), 0};
    int skip = 0, consumed = 0;
    const int n = FieldCount(schema);
    for (int i = 0; i < n; i++) {
        if (consumed > 0) {
            consumed--;
            continue;
        }
        DecodeField(schema, i, &w, &in, &skip, &consumed);
    }
    return in.pos > in.limit ? 1 : 0;
}
