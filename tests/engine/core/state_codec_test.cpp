/*
 * Round-trip and bit-level tests of a codec that packs a state of 4-byte words into a bit stream
 * laid out by a schema. A test usually describes its fields in a SchemaDesc, turns that into a
 * schema with Build, sends a state through Pack and Unpack, and compares words or stream bytes.
 * The schema's own numbers (ranges, steps, marker codes, spans) drive both the random states and
 * the expected results, so generator and checker must agree on how many words each field kind
 * takes. The tests share no state.
 */
#include "engine/core/state_codec.h"

#include "engine/core/bin_buffer.h"
#include "tests/engine/core/state_schema_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {
// Packs a state given as 4-byte words (ints or floats) and returns the bytes.
std::vector<uint8_t> Pack(const StateSchema& s, int packedSize, const std::vector<uint32_t>& state, uint8_t fill = 0)
{
    // packedSize is the size the build reported for the schema. Markers and lists can make a
    // stream shorter, so the vector is cut to the bytes the encoder says it used.
    std::vector<uint8_t> out(packedSize, fill);
    int used = -1;
    EXPECT_EQ(SchEncode(&s, &used, out.data(), state.data()), 0);
    out.resize(used);
    return out;
}

std::vector<uint32_t> Unpack(const StateSchema& s, const std::vector<uint8_t>& packed, int* result = nullptr)
{
    // The filler makes a word the decoder failed to write stand out in the comparison.
    std::vector<uint32_t> state(s.unpackedSize / 4, 0xDEADBEEF);
    const int r = SchDecode(&s, state.data(), packed.data(), static_cast<int>(packed.size()));
    if (result)
        *result = r;
    return state;
}

// Copies the bit pattern rather than converting the value, so F(1.0f) is 0x3F800000 and not 1.
uint32_t F(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// Negative values wrap modulo 2^32: -2 is stored as 0xFFFFFFFE, and casting the word back to int
// gives -2 again.
uint32_t I(int i)
{
    return static_cast<uint32_t>(i);
}

float AsFloat(uint32_t u)
{
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// The schema lives on the heap, so its address stays the same when a Built is moved and a
// reference to it lasts as long as the Built that owns it.
struct Built {
    std::unique_ptr<StateSchema> schema = std::make_unique<StateSchema>();
    int packed = 0;
    int unpacked = 0;
    int result = 0;
};

// A result of 1 means some part of the description was refused. The schema and both sizes are
// still filled in, and the tests of bad descriptions go on to use them.
Built Build(const SchemaDesc& d)
{
    Built b;
    b.result = d.Build(b.schema.get(), &b.packed, &b.unpacked);
    return b;
}

// Draws from mt19937 only (its sequence is fixed by the standard, unlike the
// library's distributions), so a state is the same on every machine.
struct Draw {
    std::mt19937 rng;
    // The top 24 bits of a draw fit a float exactly, and the factor is 2^-24, so the fraction lies
    // in [0, 1). For Uni(-720, 720) a shifted draw of 8388608 gives -720 + 1440 x 0.5 = 0.
    // Rounding in the last addition can still return hi itself.
    float Uni(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() >> 8) * (1.0f / 16777216); }
    // Both ends are included: Int(0, 6) takes the draw modulo 7. The span hi - lo + 1 must fit an
    // int and be above zero.
    int Int(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); }
    bool Coin(int percent) { return static_cast<int>(rng() % 100) < percent; }
};

// A state with every value in range; marker fields hit their marker value a
// third of the time.
std::vector<uint32_t> RandomState(const StateSchema& s, Draw* d)
{
    std::vector<uint32_t> state;
    for (int i = 0; i < s.fieldCount; i++) {
        const StateField& f = s.fields[i];
        // The flag is tested first, so only marker fields use up a draw here. Adding, dropping or
        // reordering draws changes every later value, and with it the pinned hash in
        // PackedBytesArePinned.
        const bool marked = (f.flags & SCHF_MARKER) && d->Coin(33);
        // A list field has no case because it owns no words; the fields of its elements follow as
        // ordinary fields and push their own.
        switch (f.kind) {
        case SCH_INT:
            // A code is the distance from min, so with min -2 and marker code 3 the value pushed
            // is 1.
            state.push_back(I(marked ? static_cast<int>(f.min) + f.markerCode
                                     : d->Int(static_cast<int>(f.min), static_cast<int>(f.max))));
            break;
        case SCH_FLOAT:
            state.push_back(F(marked ? f.min + f.markerCode * f.step : d->Uni(f.min, f.max)));
            break;
        case SCH_BIT:
            state.push_back(I(d->Coin(50)));
            break;
        case SCH_ANGLE_VALUE:
            // Two full turns each way, so the encoder has to wrap the angle before it quantises
            // it.
            state.push_back(F(d->Uni(-720, 720)));
            state.push_back(F(d->Uni(f.min2, f.max2)));
            break;
        case SCH_ANGLES3:
        case SCH_ANGLES3_VALUES:
            for (int a = 0; a < 3; a++)
                state.push_back(F(d->Uni(-400, 400)));
            for (int a = 0; a < 3 && f.kind == SCH_ANGLES3_VALUES; a++)
                state.push_back(F(d->Uni(f.min2, f.max2)));
            break;
        case SCH_POS_VEL:
            for (int a = 0; a < 3; a++)
                state.push_back(F(d->Uni(f.axisMin[a], f.axisMax[a])));
            // The length can reach 60 x sqrt(3), about 104, so it may exceed magMax; the
            // round-trip test allows for the clamp.
            for (int a = 0; a < 3; a++)
                state.push_back(F(d->Uni(-60, 60)));
            break;
        case SCH_DIRECTION:
            state.push_back(F(d->Uni(-180, 180)));
            state.push_back(F(d->Uni(-90, 90)));
            break;
        }
    }
    return state;
}

// Half a step plus the float rounding of values of this size.
float Tol(float step, float magnitude)
{
    // With step 0.01 and magnitude 10 this is 0.005 plus about 0.0000048. The second term matters
    // when the step is tiny compared with the values.
    return 0.5f * step + 4 * magnitude * 1.1920929e-7f;
}
} // namespace

TEST(StateCodec, BitsFor)
{
    // The argument is the highest code, not the number of codes: 255 needs 8 bits, while 256 needs
    // a ninth. Zero steps leave a single possible code, which takes no bits.
    const std::pair<int, int> cases[] = {{1, 1},
                                         {2, 2},
                                         {3, 2},
                                         {6, 3},
                                         {100, 7},
                                         {255, 8},
                                         {256, 9},
                                         {360, 9},
                                         {515, 10},
                                         {3600, 12},
                                         {7200, 13},
                                         {1 << 20, 21},
                                         {(1 << 20) - 1, 20},
                                         {1 << 30, 31},
                                         {0, 0}};
    for (const auto& [steps, bits] : cases)
        EXPECT_EQ(SchBitsFor(steps), bits) << steps;
}

TEST(StateCodec, BitRunsLeaveOtherBitsAlone)
{
    uint8_t bytes[3] = {0xFF, 0xFF, 0xFF};
    SchWriteBits(bytes, 5, 0, 10); // bits 5..14
    // Bits count from the lowest bit of each byte. Clearing 5..14 leaves bits 0..4 of byte 0
    // (0x1F) and bit 7 of byte 1 (0x80).
    EXPECT_EQ(bytes[0], 0x1F);
    EXPECT_EQ(bytes[1], 0x80);
    EXPECT_EQ(bytes[2], 0xFF);
    SchWriteBits(bytes, 5, 0x2A5, 10);
    // Starting from -1 shows that the read also clears the bits above the 10 it fetches.
    int v = -1;
    SchReadBits(&v, bytes, 5, 10);
    EXPECT_EQ(v, 0x2A5);
    // Read as one number src is 0x1B4, and 0x1B4 >> 2 is 0x6D. The run lands in bits 3..9 of dst,
    // so the low 3 bits of byte 0 and the high 6 of byte 1 must keep their 0x55 pattern.
    uint8_t src[2] = {0xB4, 0x01}, dst[3] = {0x55, 0x55, 0x55};
    SchCopyBits(dst, 3, src, 2, 7); // bits 2..8 of src = 0b1101101
    SchReadBits(&v, dst, 3, 7);
    EXPECT_EQ(v, 0x6D);
    EXPECT_EQ(dst[0] & 0x07, 0x05);
    EXPECT_EQ(dst[1] & 0xFC, 0x54);
    // The full word is the widest run, where a mask made by shifting a 32-bit 1 by the width would
    // be undefined.
    uint8_t wide[4] = {};
    SchWriteBits(wide, 0, -1, 32);
    SchReadBits(&v, wide, 0, 32);
    EXPECT_EQ(v, -1);
}

TEST(StateCodec, PackingExampleBitForBit)
{
    SchemaDesc d;
    d.Add(SCH_INT, 0, {0, 6});
    d.Add(SCH_FLOAT, 0, {0, 1, 0.01f});
    Built b = Build(d);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.packed, 2);
    EXPECT_EQ(b.unpacked, 8);
    EXPECT_EQ(b.schema->fields[1].steps, 100);
    EXPECT_EQ(b.schema->fields[1].bits, 7);
    std::vector<uint8_t> out(2, 0xFC); // the upper 6 bits of byte 1 stay
    int used = 0;
    const std::vector<uint32_t> state = {I(3), F(0.5f)};
    SchEncode(b.schema.get(), &used, out.data(), state.data());
    EXPECT_EQ(used, 2);
    // The int has code 3 in 3 bits and the float code 50 in 7, so the stream is 3 + (50 << 3) =
    // 403 = 0x193. The low byte is 0x93, and the remaining 01 joins the six kept ones to make
    // 0xFD.
    EXPECT_EQ(out[0], 0x93);
    EXPECT_EQ(out[1], 0xFD);
    out[1] &= 0x03;
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(Unpack(*b.schema, out), state);

    // One field at a bit offset: the bits before and after it stay.
    uint8_t run[2] = {0xFF, 0xFF};
    // The reader covers just the first word, which is all that field 0 may consume. Its code 011
    // goes to bits 5..7, so only bit 7 changes and 0xFF becomes 0x7F.
    BinBuffer r;
    BufReaderInit(&r, state.data(), 4);
    int bitPos = 5, skip = 0, consumed = 0;
    SchEncodeFields(b.schema.get(), 0, &bitPos, run, &r, &skip, &consumed);
    EXPECT_EQ(bitPos, 8);
    EXPECT_EQ(run[0], 0x7F);
    EXPECT_EQ(run[1], 0xFF);
}

TEST(StateCodec, RangesClampAndQuantise)
{
    SchemaDesc d;
    d.Add(SCH_INT, 0, {0, 6});
    d.Add(SCH_FLOAT, 0, {-1, 1, 0.01f});
    d.Add(SCH_ANGLES3, 0, {0.1f});
    d.Add(SCH_DIRECTION, 0, {0.7f});
    Built b = Build(d);
    const StateField* f = b.schema->fields;
    EXPECT_EQ(f[1].steps, 200);
    EXPECT_EQ(f[1].bits, 8);
    EXPECT_EQ(f[2].steps, 3600);
    EXPECT_EQ(f[2].bits, 36);
    // 360 / 0.7 is 514.3, so the count is rounded up to 515 and the step shrinks to 360 / 515 to
    // divide the turn evenly. The second angle spans 180 degrees: 257.1 becomes 258.
    EXPECT_EQ(f[3].steps, 515);
    EXPECT_FLOAT_EQ(f[3].step, 0.6990291f);
    EXPECT_EQ(f[3].steps2, 258);

    struct Case {
        int i;
        float x, angle;
        int expectI;
        float expectX, expectAngle;
    };
    // Ints and floats clamp to their range, whereas angles wrap: 450 becomes 90 and -90 becomes
    // 270. The 0.004 lies 100.4 steps above -1 and rounds to code 100, which is 0.
    const Case cases[] = {
        {9, 1.5f, -90, 6, 1.0f, 270},
        {-2, -1.7f, 450, 0, -1.0f, 90},
        {3, 0.004f, 359.99f, 3, 0.0f, 0}, // 359.99 rounds to code 3600 = 360 degrees
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> state = {I(c.i), F(c.x), F(c.angle), F(0), F(0), F(0), F(0)};
        const std::vector<uint32_t> got = Unpack(*b.schema, Pack(*b.schema, b.packed, state));
        EXPECT_EQ(static_cast<int>(got[0]), c.expectI);
        EXPECT_NEAR(AsFloat(got[1]), c.expectX, 1e-6);
        // A whole turn may come back as 360 instead of 0, and fmod folds the two together.
        EXPECT_NEAR(std::fmod(AsFloat(got[2]), 360.0f), c.expectAngle, 1e-3) << c.angle;
    }
}

TEST(StateCodec, PosVelZeroAndDirections)
{
    SchemaDesc d;
    d.Add(SCH_POS_VEL, 0, {0.01f, -10, 10, -10, 10, -10, 10, 0.1f, 50, 0.01f});
    Built b = Build(d);
    EXPECT_EQ(b.unpacked, 24);
    struct Case {
        float v[3];
        float expect[3];
    };
    // Velocity is checked where a direction is hard to define or easy to get wrong: zero, almost
    // zero, and straight along an axis both ways. The general case (3, 4, -12) has length 13.
    // Clamping 80 to 50 shortens the vector but keeps its direction.
    const Case cases[] = {
        {{0, 0.000005f, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},     {{0, 7, 0}, {0, 7, 0}},   {{0, -3, 0}, {0, -3, 0}},
        {{-2, 0, 0}, {-2, 0, 0}},       {{3, 4, -12}, {3, 4, -12}}, {{0, 80, 0}, {0, 50, 0}}, // magnitude clamped
    };
    for (const Case& c : cases) {
        // The first position rounds to the 0.01 grid, and the other two lie outside -10..10 and
        // clamp to its ends.
        const std::vector<uint32_t> state = {F(1.234f), F(-20), F(20), F(c.v[0]), F(c.v[1]), F(c.v[2])};
        const std::vector<uint32_t> got = Unpack(*b.schema, Pack(*b.schema, b.packed, state));
        EXPECT_NEAR(AsFloat(got[0]), 1.23f, 1e-5);
        EXPECT_FLOAT_EQ(AsFloat(got[1]), -10);
        EXPECT_FLOAT_EQ(AsFloat(got[2]), 10);
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(AsFloat(got[3 + a]), c.expect[a], 0.03) << a;
    }
}

TEST(StateCodec, MarkerLeavesOutItsSpan)
{
    SchemaDesc d;
    // The parameters are min 0, max 15, marker code 0 and span 3. When the int's code is 0, a
    // single 1 bit replaces it and the three fields after it.
    d.Add(SCH_INT, SCHF_MARKER, {0, 15, 0, 3});
    d.Add(SCH_FLOAT, 0, {-1, 1, 0.01f});
    d.Add(SCH_INT, 0, {2, 9});
    d.Add(SCH_FLOAT, 0, {0.5f, 1, 0.1f});
    Built b = Build(d);
    EXPECT_EQ(b.packed, 3); // 1 + 4 + 8 + 3 + 3 bits

    std::vector<uint8_t> packed = Pack(*b.schema, b.packed, {I(0), F(0.3f), I(7), F(0.9f)});
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0] & 1, 1);
    // The spanned values 0.3, 7 and 0.9 are lost on purpose: the decoder gives each skipped field
    // its minimum.
    EXPECT_EQ(Unpack(*b.schema, packed), (std::vector<uint32_t>{I(0), F(-1), I(2), F(0.5f)}));

    packed = Pack(*b.schema, b.packed, {I(5), F(0.3f), I(7), F(0.9f)});
    ASSERT_EQ(packed.size(), 3u);
    int bits = -1;
    SchReadBits(&bits, packed.data(), 0, 5);
    // A marker field that doesn't match sends a 0 bit and then its code, so the 4-bit code 5 sits
    // one bit up.
    EXPECT_EQ(bits, 5 << 1);
    const std::vector<uint32_t> got = Unpack(*b.schema, packed);
    EXPECT_EQ(got[0], I(5));
    EXPECT_NEAR(AsFloat(got[1]), 0.3f, 1e-6);
    EXPECT_EQ(got[2], I(7));
    EXPECT_NEAR(AsFloat(got[3]), 0.9f, 1e-6);
}

TEST(StateCodec, BitInsideSpanIsSentAndNotCounted)
{
    SchemaDesc d;
    // Code 2 stands for 0 + 2 x 0.5 = 1. The span of 2 is used up by the next int and the three
    // angles as one field; the bit between them is sent without using any of it, so the last int
    // is outside the span.
    d.Add(SCH_FLOAT, SCHF_MARKER, {0, 1, 0.5f, 1, 2}); // marker code 2, span 2
    d.Add(SCH_INT, 0, {0, 3});
    d.Add(SCH_BIT, 0, {});
    d.Add(SCH_ANGLES3, 0, {10});
    d.Add(SCH_INT, 0, {0, 3});
    Built b = Build(d);
    const std::vector<uint8_t> packed = Pack(*b.schema, b.packed, {F(1), I(3), I(1), F(10), F(20), F(30), I(2)});
    // marker bit, the bit field, then the int after the span: 1 + 1 + 2 bits.
    ASSERT_EQ(packed.size(), 1u);
    // Bit 0 is the marker, bit 1 the bit field, and bits 2..3 hold the last int, giving 1 + 2 + 8
    // = 11.
    EXPECT_EQ(packed[0] & 0x0F, 0x1 | 0x2 | 2 << 2);
    EXPECT_EQ(Unpack(*b.schema, packed), (std::vector<uint32_t>{F(1), I(0), I(1), F(0), F(0), F(0), I(2)}));
}

TEST(StateCodec, ListSendsOnlyPresentElements)
{
    SchemaDesc d;
    // Up to 3 elements of 2 fields each. The stream carries a count, then the indices of the
    // elements present, then only those elements.
    d.Add(SCH_LIST, 0, {3, 2});
    for (int e = 0; e < 3; e++) {
        d.Add(SCH_INT, 0, {-2, 5});
        d.Add(SCH_BIT, 0, {});
    }
    d.Add(SCH_INT, 0, {0, 7});
    Built b = Build(d);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.unpacked, 28);
    EXPECT_EQ(b.packed, 3); // 2 + 3 x 2 + 3 x (3 + 1) + 3 bits = 23
    // Element 0 is empty (code 0, bit 0), 1 has its bit set, 2 a value.
    const std::vector<uint32_t> state = {I(-2), I(0), I(-2), I(1), I(4), I(0), I(6)};
    const std::vector<uint8_t> packed = Pack(*b.schema, b.packed, state);
    // count 2, indices 1 and 2, element 1 (code 0, bit 1), element 2 (code 6, bit 0), then 6.
    int v = -1;
    SchReadBits(&v, packed.data(), 0, 2);
    EXPECT_EQ(v, 2);
    // The two 2-bit indices are read in one go, the first in the lower bits: 1 + (2 << 2) = 9.
    SchReadBits(&v, packed.data(), 2, 4);
    EXPECT_EQ(v, 1 | 2 << 2);
    EXPECT_EQ(packed.size(), 3u); // 6 + 8 + 3 = 17 bits
    // Element 0 was never sent, yet nothing is lost: an absent element decodes to code 0 in each
    // field, which is the -2 and 0 it held.
    EXPECT_EQ(Unpack(*b.schema, packed), state);
}

TEST(StateCodec, BadDescriptionsAreReportedAndStayInBounds)
{
    SchemaDesc over;
    for (int i = 0; i < 300; i++)
        over.Add(SCH_BIT, 0, {});
    Built b = Build(over);
    EXPECT_EQ(b.result, 1);
    // Fields beyond the 256th are dropped and reported, and the ones before them keep their 4
    // bytes each: 256 x 4 = 1024.
    EXPECT_EQ(b.schema->fieldCount, 256);
    EXPECT_EQ(b.unpacked, 1024);

    struct Case {
        int kind;
        std::vector<float> params;
    };
    // In order: an empty range, a reversed range, a reversed float range, a zero step, a NaN step,
    // a step count too large for a float, a negative angle step, too many list elements, and a
    // list that needs 10 fields where one follows.
    const Case cases[] = {
        {SCH_INT, {5, 5}},      {SCH_INT, {5, -5}},       {SCH_FLOAT, {1, 0, 0.1f}},
        {SCH_FLOAT, {0, 1, 0}}, {SCH_FLOAT, {0, 1, NAN}}, {SCH_FLOAT, {0, 1e30f, 1e-30f}},
        {SCH_ANGLES3, {-1}},    {SCH_LIST, {101, 0}},     {SCH_LIST, {2, 5}}, // runs past the last field
    };
    for (const Case& c : cases) {
        SchemaDesc d;
        // The bad field comes first and its parameters precede the good float's. The build must
        // therefore consume all of the refused field's parameters, or the float would read the
        // wrong ones.
        d.words = {c.kind, SCH_FLOAT};
        d.params = c.params;
        d.params.insert(d.params.end(), {0, 1, 0.5f});
        Built bad = Build(d);
        EXPECT_EQ(bad.result, 1) << c.kind;
        // The other field still works.
        std::vector<uint32_t> state(bad.unpacked / 4, F(0));
        // The good float is reached through back() because the number of words a refused field
        // takes is left to the build. The value 1 is code 2 of step 0.5, so it survives exactly.
        state.back() = F(1.0f);
        std::vector<uint8_t> packed = Pack(*bad.schema, bad.packed, state);
        EXPECT_EQ(AsFloat(Unpack(*bad.schema, packed).back()), 1.0f) << c.kind;
    }
}

// A list inside a list element must end within the element; one reaching
// into the next element had its fields walked twice, past the state's end.
TEST(StateCodec, NestedListReachingPastItsElementIsRefused)
{
    SchemaDesc d;
    // Element 0 is fields 1 and 2, element 1 is fields 3 and 4. The inner list at field 1 claims
    // fields 2 to 4 and so crosses into element 1.
    d.Add(SCH_LIST, 0, {2, 2});
    d.Add(SCH_LIST, 0, {3, 1}); // element 0 holds it and one more field
    d.Add(SCH_INT, 0, {0, 7});
    d.Add(SCH_INT, 0, {0, 7}); // element 1
    d.Add(SCH_INT, 0, {0, 7});
    d.Add(SCH_FLOAT, 0, {0, 1, 0.5f});
    Built b = Build(d);
    EXPECT_EQ(b.result, 1);
    // The refused list stays in place as a list of no elements, which keeps the numbering of the
    // fields after it.
    EXPECT_EQ(b.schema->fields[1].listMaxCount, 0);
    EXPECT_EQ(b.unpacked, 16); // lists have no bytes of their own
    const std::vector<uint32_t> state = {I(3), I(4), I(5), F(1.0f)};
    const std::vector<uint8_t> packed = Pack(*b.schema, b.packed, state);
    const std::vector<uint32_t> back = Unpack(*b.schema, packed);
    EXPECT_EQ(back[0], I(3));
    EXPECT_EQ(back[2], I(5));
    EXPECT_EQ(AsFloat(back.back()), 1.0f);

    SchemaDesc fits; // the same shape with the inner list inside its element
    fits.Add(SCH_LIST, 0, {2, 3});
    // Its two elements are fields 2 and 3, ending exactly where the outer element of three fields
    // ends, so touching the boundary is allowed.
    fits.Add(SCH_LIST, 0, {2, 1});
    fits.Add(SCH_INT, 0, {0, 7});
    fits.Add(SCH_INT, 0, {0, 7});
    for (int i = 0; i < 3; i++)
        fits.Add(SCH_INT, 0, {0, 7});
    EXPECT_EQ(Build(fits).result, 0);
}

// Every value within half a step: the codec's promise for any state in range.
TEST(StateCodec, RandomStatesRoundTrip)
{
    Built b = Build(MixedSchemaDesc());
    ASSERT_EQ(b.result, 0);
    const StateSchema& s = *b.schema;
    Draw draw{std::mt19937(12345)};
    // remainder brings the difference into -180..180, so 359.95 and 0.02 count as 0.07 apart.
    auto angleClose = [](float got, float want, float tol) {
        return std::fabs(std::remainder(got - want, 360.0f)) <= tol;
    };

    for (int round = 0; round < 10000; round++) {
        const std::vector<uint32_t> state = RandomState(s, &draw);
        // RandomState has to push as many words as the schema expects for each kind; otherwise the
        // walk below would compare unrelated words.
        ASSERT_EQ(static_cast<int>(state.size() * 4), s.unpackedSize);
        const std::vector<uint8_t> packed = Pack(s, b.packed, state);
        int result = -1;
        const std::vector<uint32_t> got = Unpack(s, packed, &result);
        ASSERT_EQ(result, 0);

        // Walk both images; a matched marker turns the next span fields into
        // their code-0 values.
        int k = 0, skip = 0;
        for (int i = 0; i < s.fieldCount; i++) {
            const StateField& f = s.fields[i];
            SCOPED_TRACE(testing::Message() << "round " << round << " field " << i);
            switch (f.kind) {
            case SCH_INT: {
                const int want = static_cast<int>(state[k]);
                const int gotI = static_cast<int>(got[k]);
                if ((f.flags & SCHF_MARKER) && want - static_cast<int>(f.min) == f.markerCode) {
                    EXPECT_EQ(gotI, want);
                    skip = f.markerSpan;
                } else {
                    EXPECT_EQ(gotI, skip > 0 ? static_cast<int>(f.min) : want);
                    // The comparison yields 0 or 1, so the count stops at zero.
                    skip -= skip > 0;
                }
                k++;
                break;
            }
            case SCH_FLOAT: {
                const float want = AsFloat(state[k]);
                const float gotF = AsFloat(got[k]);
                const float tol = Tol(f.step, std::max(std::fabs(f.min), std::fabs(f.max)));
                // The test goes by rounded code because an unmarked random value can round onto
                // the marker too: with min 0 and step 0.5, 0.9 becomes code 2.
                if ((f.flags & SCHF_MARKER) && std::lround((want - f.min) / f.step) == f.markerCode) {
                    EXPECT_FLOAT_EQ(gotF, f.min + f.markerCode * f.step);
                    skip = f.markerSpan;
                } else {
                    EXPECT_NEAR(gotF, skip > 0 ? f.min : want, skip > 0 ? 0 : tol);
                    skip -= skip > 0;
                }
                k++;
                break;
            }
            // Bits, wheel angles, position-velocity fields and directions are sent even inside a
            // span, so their cases neither look at skip nor lower it.
            case SCH_BIT:
                EXPECT_EQ(got[k], state[k]);
                k++;
                break;
            case SCH_ANGLE_VALUE:
                EXPECT_TRUE(angleClose(AsFloat(got[k]), AsFloat(state[k]), 0.5f * f.step + 1e-4f));
                EXPECT_NEAR(AsFloat(got[k + 1]), AsFloat(state[k + 1]),
                            Tol(f.step2, std::max(std::fabs(f.min2), std::fabs(f.max2))));
                k += 2;
                break;
            case SCH_ANGLES3:
            case SCH_ANGLES3_VALUES: {
                for (int a = 0; a < 3; a++)
                    EXPECT_TRUE(angleClose(AsFloat(got[k + a]), skip > 0 ? 0 : AsFloat(state[k + a]),
                                           skip > 0 ? 0 : 0.5f * f.step + 1e-4f));
                k += 3;
                if (f.kind == SCH_ANGLES3_VALUES) {
                    for (int a = 0; a < 3; a++)
                        EXPECT_NEAR(AsFloat(got[k + a]), skip > 0 ? f.min2 : AsFloat(state[k + a]),
                                    Tol(f.step2, std::max(std::fabs(f.min2), std::fabs(f.max2))));
                    k += 3;
                }
                // The field uses up one unit of the span, however many angles and values it holds.
                skip -= skip > 0;
                break;
            }
            case SCH_POS_VEL: {
                for (int a = 0; a < 3; a++)
                    EXPECT_NEAR(AsFloat(got[k + a]), AsFloat(state[k + a]),
                                Tol(f.axisStep[a], std::max(std::fabs(f.axisMin[a]), std::fabs(f.axisMax[a]))));
                // Velocity error is judged as length and direction, the quantities that are
                // quantised, rather than per axis.
                double w[3], g[3], wl = 0, gl = 0, dot = 0;
                for (int a = 0; a < 3; a++) {
                    w[a] = AsFloat(state[k + 3 + a]);
                    g[a] = AsFloat(got[k + 3 + a]);
                    wl += w[a] * w[a];
                    gl += g[a] * g[a];
                    dot += w[a] * g[a];
                }
                wl = std::sqrt(wl);
                gl = std::sqrt(gl);
                EXPECT_NEAR(gl, std::min<double>(wl, f.magMax), 0.5 * f.magStep + 1e-4);
                // Near zero the direction means little, and a decoded length of 0 would make the
                // division below NaN.
                if (wl > f.magStep) {
                    // Rounding can push the cosine slightly past 1, where acos returns NaN; the
                    // clamp prevents that.
                    const double angle = std::acos(std::clamp(dot / (wl * gl), -1.0, 1.0)) * 57.29578;
                    // Two angles describe the direction, each off by at most half its step, and
                    // together they turn it by no more than the sum.
                    EXPECT_LE(angle, 0.5 * (f.step + f.step2) + 1e-3);
                }
                k += 6;
                break;
            }
            case SCH_DIRECTION:
                EXPECT_TRUE(angleClose(AsFloat(got[k]), AsFloat(state[k]), 0.5f * f.step + 1e-4f));
                EXPECT_NEAR(AsFloat(got[k + 1]), AsFloat(state[k + 1]), 0.5f * f.step2 + 1e-4f);
                k += 2;
                break;
            }
        }
        // Stops after the first bad round, so one defect does not print thousands of reports.
        if (HasFailure())
            break;
    }
}

// Bytes from a peer or a file: short streams fail, full-length garbage decodes
// without reading past the buffer (the buffers are exactly sized for ASan).
TEST(StateCodec, DecodeStaysInsideItsBuffer)
{
    Built b = Build(MixedSchemaDesc());
    const StateSchema& s = *b.schema;
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; round++) {
        // A heap block of exactly the packed size lets the address sanitizer catch a read of even
        // one byte beyond it.
        auto garbage = std::make_unique<uint8_t[]>(b.packed);
        for (int i = 0; i < b.packed; i++)
            garbage[i] = static_cast<uint8_t>(rng());
        std::vector<uint32_t> state(s.unpackedSize / 4);
        // At full length any bit pattern has to decode with result 0, including codes that no
        // encoder would produce.
        EXPECT_EQ(SchDecode(&s, state.data(), garbage.get(), b.packed), 0);

        // Re-encode what came out, then cut the stream short.
        std::vector<uint8_t> packed = Pack(s, b.packed, state);
        // The cut is made in a re-encoded stream because its exact length is known: losing even
        // one byte removes needed bits. Garbage may carry unused bytes at its end, and cutting
        // those would not have to fail.
        const int cut = std::uniform_int_distribution<int>(0, static_cast<int>(packed.size()) - 1)(rng);
        auto shortCopy = std::make_unique<uint8_t[]>(cut);
        memcpy(shortCopy.get(), packed.data(), cut);
        EXPECT_EQ(SchDecode(&s, state.data(), shortCopy.get(), cut), 1) << cut;
    }
    std::vector<uint32_t> state(s.unpackedSize / 4);
    EXPECT_EQ(SchDecode(&s, state.data(), nullptr, 0), 1);
}

// The stream is the wire format of peers and stored replays: pinned bytes.
TEST(StateCodec, PackedBytesArePinned)
{
    Built b = Build(MixedSchemaDesc());
    const StateSchema& s = *b.schema;
    EXPECT_EQ(b.unpacked, 284);
    Draw draw{std::mt19937(99)};
    const std::vector<uint32_t> state = RandomState(s, &draw);
    const std::vector<uint8_t> packed = Pack(s, b.packed, state);
    // 32-bit FNV-1a. Each byte is mixed in before the multiply, so the order of bytes counts as
    // well as their values.
    uint32_t hash = 2166136261u;
    for (uint8_t c : packed)
        hash = (hash ^ c) * 16777619u;
    EXPECT_EQ(packed.size(), 72u);
    // The hash also depends on the seed, on Draw, on the order of draws in RandomState and on
    // MixedSchemaDesc. A mismatch after touching one of those need not mean the stream format
    // changed.
    EXPECT_EQ(hash, 3785461822u);
}
