// The rider-sample table: one row per replay field, giving its schema entry
// and the telemetry fields it carries. The schema, the packer and the
// unpacker all walk this one table, so they cannot drift apart; the trainer
// form walks it too and passes over the rows it leaves out.
#include "game/replay/rpl_sample.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/core/state_codec.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"

// The table addresses telemetry by 4-byte word number, so these pin fields those numbers rely on;
// moving one must fail here rather than record the wrong value.
static_assert(offsetof(BikeTelemetry, chassisPose) == 1 * 4 && offsetof(BikeTelemetry, velocity) == 17 * 4);
static_assert(offsetof(BikeTelemetry, wheels) == 63 * 4 && offsetof(BikeTelemetry, frontSuspensionPose) == 163 * 4);
static_assert(offsetof(BikeTelemetry, swingarmPose) == 183 * 4 && offsetof(BikeTelemetry, placeSequence) == 369 * 4);
static_assert(sizeof(BikeTelemetry) == 472 * 4);

namespace {

// Where a row's values come from in the telemetry.
enum Source : uint8_t {
    S_FLOAT,     // the float at word
    S_INT,       // the int at word
    S_POS_VEL,   // pose translation and velocity
    S_ROTATION,  // the rotation of the matrix at word
    S_WHEEL,     // angle of the matrix at word2 against word; value: word2 + 16
    S_GEAR,      // angle: word 246 × 360; value: word 245 × 2π
    S_OFFSET,    // word minus word2
    S_SECOND_AT, // a translation of the second pose; word2 the axis
};

// One table row. params holds at most five; a kind with more, or with track bounds, gets them from
// RplBuildSampleSchema.
struct Row {
    uint8_t kind;
    uint8_t flags;
    uint8_t source;
    uint8_t paramCount;
    float params[5];
    int16_t word;
    int16_t word2;
};

constexpr int M = SCHF_MARKER;
// The two wheel blocks, 50 words apart, so the same offsets within a block serve both.
constexpr int kWheel0 = 63, kWheel1 = 113;
constexpr float kNoTrack = 0.0f; // stands for the track bounds

// Unit values that travel as one bit at their rest value.
constexpr Row Rest(float min, float rest, int word)
{
    // The fourth parameter is the rest value; the last 0 means that no following field is dropped
    // with it.
    return {SCH_FLOAT, M, S_FLOAT, 5, {min, 1.0f, 0.01f, rest, 0.0f}, static_cast<int16_t>(word), 0};
}
constexpr Row Flt(float min, float max, float step, int word)
{
    return {SCH_FLOAT, 0, S_FLOAT, 3, {min, max, step}, static_cast<int16_t>(word), 0};
}
constexpr Row Int(float min, float max, int word)
{
    return {SCH_INT, 0, S_INT, 2, {min, max}, static_cast<int16_t>(word), 0};
}
constexpr Row Bit(int word)
{
    return {SCH_BIT, 0, S_INT, 0, {}, static_cast<int16_t>(word), 0};
}
// One animation group: its state at 0 leaves out the other three.
constexpr Row Group(float min, float max, int word)
{
    // The 0 is the resting state and the 3 the number of rows that go with it, so those must
    // follow directly.
    return {SCH_INT, M, S_INT, 4, {min, max, 0.0f, 3.0f}, static_cast<int16_t>(word), 0};
}
constexpr Row Wheel(int mount, int block)
{
    return {SCH_ANGLE_VALUE,
            0,
            S_WHEEL,
            4,
            {0.1f, -100.0f, 360.0f, 1.0f},
            static_cast<int16_t>(mount),
            static_cast<int16_t>(block)};
}
constexpr Row Offset(float min, float max, int block, int word)
{
    // The value is one word minus the word 14 further on: for block 63 and word 20, word 83 minus
    // word 97.
    return {SCH_FLOAT,
            0,
            S_OFFSET,
            3,
            {min, max, 0.001f},
            static_cast<int16_t>(block + word),
            static_cast<int16_t>(block + word + 14)};
}

// Sixteen rows per wheel, b being the block's first word. The two uses take fields 21 to 36 and 37
// to 52, numbers InForm relies on.
#define RPL_WHEEL_ROWS(b)                                                                                              \
    Bit(b + 19), Offset(-0.1f, 0.1f, b, 20), Offset(-0.2f, 0.0f, b, 21), Offset(-0.1f, 0.1f, b, 22),                   \
        Flt(-100.0f, 100.0f, 0.1f, b + 23), Flt(-100.0f, 100.0f, 0.1f, b + 24), Flt(-100.0f, 100.0f, 0.1f, b + 25),    \
        Int(0.0f, 9.0f, b + 29), Flt(-10.0f, 10.0f, 0.1f, b + 31), Flt(-10.0f, 10.0f, 0.1f, b + 32),                   \
        {SCH_FLOAT, M, S_FLOAT, 5, {0.0f, 1.0f, 0.04f, 0.0f, 0.0f}, b + 38, 0},                                        \
        {SCH_FLOAT, M, S_FLOAT, 5, {0.0f, 1.0f, 0.04f, 0.0f, 0.0f}, b + 39, 0},                                        \
        {SCH_FLOAT, M, S_FLOAT, 5, {0.0f, 1.0f, 0.04f, 0.0f, 0.0f}, b + 40, 0}, Flt(0.0f, 1.0f, 0.07f, b + 45),        \
        Flt(0.0f, 1.0f, 0.07f, b + 46), Flt(0.0f, 1.0f, 0.07f, b + 47)

// Four rows in the order Group's skip count expects: the state, then the three it can leave out.
#define RPL_GROUP_ROWS(min, max, w)                                                                                    \
    Group(min, max, w), Flt(0.0f, 1.0f, 0.01f, w + 1), Int(0.0f, 2.0f, w + 2), Flt(0.0f, 1.0f, 0.01f, w + 3)

// Row order sets the sample's layout and more: fields 0 to 6 must give the pose and suspension
// before RplUnpackSample works out the geometry, the rows a marker drops must follow it, and
// InForm names fields by position. A new row in the middle shifts all of these.
constexpr Row kRows[RPL_SAMPLE_FIELDS] = {
    {SCH_POS_VEL, 0, S_POS_VEL, 10, {}, 0, 0},
    {SCH_ANGLES3, 0, S_ROTATION, 1, {0.1f}, 1, 0},
    Flt(-1.0f, 1.0f, 0.01f, 43),
    Flt(0.0f, 1.0f, 0.004f, 181),
    Flt(0.0f, 1.0f, 0.004f, 201),
    Wheel(163, kWheel0),
    Wheel(183, kWheel1),
    Flt(0.0f, 380.0f, 0.75f, 237),
    Bit(238),
    Rest(0.0f, 0.0f, 239),
    {SCH_ANGLE_VALUE, 0, S_GEAR, 4, {0.1f, -100.0f, 360.0f, 1.0f}, 246, 245},
    Rest(0.0f, 1.0f, 236),
    Rest(0.0f, 1.0f, 260),
    Rest(0.0f, 0.0f, 261),
    Rest(0.0f, 0.0f, 262),
    Rest(0.0f, 0.0f, 263),
    Rest(-1.0f, 0.0f, 264),
    Int(-1.0f, 1.0f, 266),
    Int(0.0f, 6.0f, 265),
    Rest(0.0f, 0.0f, 250),
    Rest(0.0f, 0.0f, 252),
    RPL_WHEEL_ROWS(kWheel0),
    RPL_WHEEL_ROWS(kWheel1),
    Flt(-90.0f, 90.0f, 1.0f, 259),
    Flt(-1.0f, 1.0f, 0.01f, 288),
    Flt(-1.0f, 2.0f, 0.01f, 287),
    Rest(0.0f, 0.0f, 289),
    {SCH_FLOAT, SCHF_PERIODIC | M, S_FLOAT, 5, {-1.0f, 1.0f, 0.01f, -1.0f, 0.0f}, 293, 0},
    Rest(-1.0f, 0.0f, 294),
    RPL_GROUP_ROWS(0.0f, 15.0f, 295),
    RPL_GROUP_ROWS(0.0f, 1.0f, 299),
    RPL_GROUP_ROWS(0.0f, 1.0f, 303),
    RPL_GROUP_ROWS(0.0f, 1.0f, 307),
    RPL_GROUP_ROWS(0.0f, 2.0f, 311),
    RPL_GROUP_ROWS(0.0f, 1.0f, 315),
    RPL_GROUP_ROWS(0.0f, 2.0f, 319),
    RPL_GROUP_ROWS(-1.0f, 1.0f, 329),
    Bit(324),
    {SCH_INT, M, S_INT, 4, {0.0f, 1.0f, 0.0f, 4.0f}, 268, 0},
    {SCH_FLOAT, 0, S_SECOND_AT, 3, {kNoTrack, kNoTrack, 0.001f}, 273, 0},
    {SCH_FLOAT, 0, S_SECOND_AT, 3, {kNoTrack, kNoTrack, 0.001f}, 277, 1},
    {SCH_FLOAT, 0, S_SECOND_AT, 3, {kNoTrack, kNoTrack, 0.001f}, 281, 2},
    {SCH_ANGLES3, 0, S_ROTATION, 1, {0.1f}, 270, 0},
};

#undef RPL_WHEEL_ROWS
#undef RPL_GROUP_ROWS

// Replay fields the trainer leaves out: 7-11, 17-52 and 91.
bool InForm(int form, int field)
{
    if (form != RPL_SAMPLE_TRAINER)
        return true;
    return !((field >= 7 && field <= 11) || (field >= 17 && field <= 52) || field == 91);
}

constexpr int kSecondPoseFlag = 268;
// The translation of this matrix sits at words 273, 277 and 281, the ones the S_SECOND_AT rows
// name.
constexpr int kSecondPose = 270;

float GetF(const BikeTelemetry* t, int word)
{
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(t) + 4 * word, 4);
    return v;
}
int GetI(const BikeTelemetry* t, int word)
{
    int v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(t) + 4 * word, 4);
    return v;
}
void SetF(BikeTelemetry* t, int word, float v)
{
    std::memcpy(reinterpret_cast<uint8_t*>(t) + 4 * word, &v, 4);
}
void SetI(BikeTelemetry* t, int word, int v)
{
    std::memcpy(reinterpret_cast<uint8_t*>(t) + 4 * word, &v, 4);
}
Mat4 MatAt(const BikeTelemetry* t, int word)
{
    Mat4 m;
    std::memcpy(m.m, reinterpret_cast<const uint8_t*>(t) + 4 * word, sizeof m.m);
    return m;
}
void SetMat(BikeTelemetry* t, int word, const Mat4* m)
{
    std::memcpy(reinterpret_cast<uint8_t*>(t) + 4 * word, m->m, sizeof m->m);
}

constexpr float kTwoPi = static_cast<float>(MTH_TWO_PI);

} // namespace

int RplBuildSampleSchema(int form, int* fieldCount, int* words, float* params, const float* trackMin,
                         const float* trackMax)
{
    *fieldCount = 0;
    int n = 0, p = 0;
    for (int i = 0; i < RPL_SAMPLE_FIELDS; ++i) {
        if (!InForm(form, i))
            continue;
        const Row& r = kRows[i];
        // Kind in the low 16 bits, flags from bit 16 up.
        words[n++] = r.kind | (r.flags << 16);
        if (r.source == S_POS_VEL) {
            // This kind takes ten parameters, more than a Row holds, and its position ranges are
            // the caller's track bounds.
            const float pv[10] = {0.001f,      trackMin[0], trackMax[0], trackMin[1], trackMax[1],
                                  trackMin[2], trackMax[2], 0.1f,        104.0f,      0.104f};
            for (float v : pv)
                params[p++] = v;
        } else if (r.source == S_SECOND_AT) {
            // word2 is the axis, 0 to 2; the row's two kNoTrack entries are replaced and only its
            // step is used.
            params[p++] = trackMin[r.word2];
            params[p++] = trackMax[r.word2];
            params[p++] = r.params[2];
        } else {
            // Parameters are laid end to end without gaps, so what reads them must know each
            // kind's count.
            for (int k = 0; k < r.paramCount; ++k)
                params[p++] = r.params[k];
        }
    }
    *fieldCount = n;
    return 0;
}

int RplPackSample(int form, uint8_t* buffer, const BikeTelemetry* t)
{
    // The values go straight into the buffer as 4-byte words, as BufPutFloat
    // and BufPutInt lay them out: fifty riders a frame make the calls count.
    uint8_t* out = buffer;
    auto put = [&out](float v) {
        std::memcpy(out, &v, 4);
        out += 4;
    };
    const uint8_t* words = reinterpret_cast<const uint8_t*>(t);
    // Below 1 the flag's marker leaves the second pose out of the packed
    // state, so its angles are not worth their trigonometry.
    const bool secondPose = GetI(t, kSecondPoseFlag) > 0;
    for (int i = 0; i < RPL_SAMPLE_FIELDS; ++i) {
        if (!InForm(form, i))
            continue;
        const Row& r = kRows[i];
        // These rows are plain copies: ints keep their bits, and the second pose's axes are floats
        // at their own words.
        if (r.source == S_FLOAT || r.source == S_INT || r.source == S_SECOND_AT) {
            std::memcpy(out, words + 4 * r.word, 4);
            out += 4;
            continue;
        }
        switch (r.source) {
        case S_POS_VEL:
            // Words 4, 8 and 12 are the translation of the matrix at word 1, its elements 3, 7 and
            // 11; 17 to 19 are the velocity.
            for (int w : {4, 8, 12, 17, 18, 19})
                put(GetF(t, w));
            break;
        case S_ROTATION: {
            Vec3 angles = {0.0f, 0.0f, 0.0f};
            // With the second pose off, three zeros are still written, because RplUnpackSample
            // reads a fixed number of words per row.
            if (r.word != kSecondPose || secondPose) {
                const Mat4 m = MatAt(t, r.word);
                Mat4ToEuler(&angles, &m);
            }
            put(angles.x);
            put(angles.y);
            put(angles.z);
            break;
        }
        case S_WHEEL: {
            const Mat4 mount = MatAt(t, r.word), wheel = MatAt(t, r.word2);
            // The angle of the wheel against its mount, then the value at word 79 for the first
            // wheel or 129 for the second.
            put(SyncOrientationDelta(&mount, &wheel));
            put(GetF(t, r.word2 + 16));
            break;
        }
        case S_GEAR:
            // 0.25 in word 246 travels as 90, and 2 in word 245 as about 12.566.
            put(GetF(t, 246) * 360.0f);
            put(GetF(t, 245) * kTwoPi);
            break;
        case S_OFFSET:
            // Sending the difference lets the schema use a narrow range, such as -0.1 to 0.1 in
            // steps of 0.001. Unpacking adds word2 back.
            put(GetF(t, r.word) - GetF(t, r.word2));
            break;
        default:
            break;
        }
    }
    return 0;
}

int RplUnpackSample(int form, BikeTelemetry* t, const uint8_t* buffer, int standaloneBike, const BikeSetup* setup)
{
    // Words that no row carries stay 0 unless the geometry call or a line below sets them.
    std::memset(t, 0, sizeof *t);
    BinBuffer b;
    BufReaderInit(&b, buffer, RPL_SAMPLE_BYTES);
    BikePoseInput input{};
    float second[3] = {};
    Mat4 secondPose;
    Mat4Identity(&secondPose);
    bool geometryDone = false;
    for (int i = 0; i < RPL_SAMPLE_FIELDS; ++i) {
        if (!InForm(form, i))
            continue;
        // The pose and suspension inputs lead both forms; the geometry they
        // give must stand before the wheel offsets are added to it.
        if (i > 6 && !geometryDone) {
            // Runs once, at field 7 in the replay form and at 12 in the trainer form, the first
            // one kept after 6.
            EngBikeStandaloneGeometry(standaloneBike, t, &input, setup);
            geometryDone = true;
        }
        const Row& r = kRows[i];
        float v = 0.0f, value = 0.0f;
        int n = 0;
        switch (r.source) {
        case S_FLOAT:
            BufGetFloat(&b, &v);
            SetF(t, r.word, v);
            // Steering and the two travel ratios go into the geometry's input as well as the
            // telemetry.
            if (r.word == 43)
                input.steerRatio = v;
            else if (r.word == 181)
                input.frontTravelRatio = v;
            else if (r.word == 201)
                input.rearTravelRatio = v;
            break;
        case S_INT:
            BufGetInt(&b, &n);
            SetI(t, r.word, n);
            break;
        case S_POS_VEL: {
            float pv[6];
            for (float& x : pv)
                BufGetFloat(&b, &x);
            for (int k = 0; k < 3; ++k)
                t->velocity[k] = pv[3 + k];
            // Speed is not in the sample, so it is worked out: velocity (3, 4, 0) gives 5.
            t->speed = std::sqrt(pv[3] * pv[3] + pv[4] * pv[4] + pv[5] * pv[5]);
            // Held until the rotation in the next row arrives. The matrix is stored row by row, so
            // the translation is in elements 3, 7 and 11.
            input.pose[3] = pv[0];
            input.pose[7] = pv[1];
            input.pose[11] = pv[2];
            break;
        }
        case S_ROTATION: {
            Mat4 m;
            BufGetRotation(&b, &m);
            // The second pose's translation came in the three rows before and joins the rotation
            // here; whether it is written is decided after the loop.
            if (r.word == kSecondPose) {
                m.m[3] = second[0];
                m.m[7] = second[1];
                m.m[11] = second[2];
                secondPose = m;
            } else {
                // Must come before the copy, which overwrites the whole input pose and would
                // otherwise lose the position read earlier.
                m.m[3] = input.pose[3];
                m.m[7] = input.pose[7];
                m.m[11] = input.pose[11];
                std::memcpy(input.pose, m.m, sizeof input.pose);
                SetMat(t, 1, &m);
            }
            break;
        }
        case S_WHEEL:
            BufGetFloat(&b, &v);
            BufGetFloat(&b, &value);
            // The block tells the wheel: 63 is the front, otherwise it is the rear.
            if (r.word2 == kWheel0)
                input.frontWheelAngle = v;
            else
                input.rearWheelAngle = v;
            SetF(t, r.word2 + 16, value);
            break;
        case S_GEAR:
            BufGetFloat(&b, &v);
            BufGetFloat(&b, &value);
            SetF(t, 246, v / 360.0f);
            SetF(t, 245, value / kTwoPi);
            break;
        case S_OFFSET:
            BufGetFloat(&b, &v);
            // Needs word2 as the geometry call left it; before that it would be 0 and the offset
            // would stand alone.
            SetF(t, r.word, v + GetF(t, r.word2));
            break;
        case S_SECOND_AT:
            BufGetFloat(&b, &second[r.word2]);
            break;
        }
    }
    // Decided at the end, when flag and pose have both been read. With a flag of 0 the matrix is
    // not written.
    if (GetI(t, kSecondPoseFlag) != 0)
        SetMat(t, kSecondPose, &secondPose);
    // Marks a real replay sample; RplDecodeRider leaves it 0 when the rider has none.
    if (form == RPL_SAMPLE_REPLAY)
        t->free = 1;
    return 0;
}
