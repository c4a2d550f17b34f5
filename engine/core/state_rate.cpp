/*
 * Derives rates of change from pairs of unpacked states, does arithmetic on those rates, and
 * blends two states into one at a chosen time between, before or after them. A rate vector is a
 * dense run of floats in field order, held in a buffer as large as the unpacked state.
 * SchComputeRates writes it, the add, scale, mean and change functions treat it as plain floats,
 * and SchInterpolate reads it back when it extrapolates. RateEntries, SchComputeRates and the
 * Blend functions must therefore agree on how many floats each kind takes, or every later field
 * reads the wrong entry.
 */
#include "engine/core/state_rate.h"

#include "engine/core/bin_buffer.h"
#include "engine/core/maths.h"
#include "engine/core/prefetch.h"
#include "engine/core/rotation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// The stored count may be anything when a schema comes from a file, so it is clamped before it
// bounds an index into fields.
int FieldCount(const StateSchema* s)
{
    return std::clamp(s->fieldCount, 0, SCH_MAX_FIELDS);
}

// A negative stored size becomes 0 here; passed on to memset or memmove it would turn into a huge
// unsigned length.
int UnpackedSize(const StateSchema* s)
{
    return std::max(s->unpackedSize, 0);
}

// Floats this kind takes in a rate vector. Position and velocity need none because BlendPosVel
// derives the acceleration from the two velocities; ints, bits, directions and lists have no rate
// either.
int RateEntries(const StateField& f)
{
    switch (f.kind) {
    case SCH_FLOAT:
        return f.flags & SCHF_SNAP ? 0 : 1;
    case SCH_ANGLE_VALUE:
        return 1;
    case SCH_ANGLES3:
    case SCH_ANGLES3_VALUES:
        return 3;
    default:
        return 0;
    }
}

// Rate entries of the whole schema, never more floats than the vector holds.
int RateEntryCount(const StateSchema* s)
{
    int n = 0;
    for (int i = 0; i < FieldCount(s); i++)
        n += RateEntries(s->fields[i]);
    // The size is stored separately from the fields and need not match them: an unpackedSize of 40
    // allows at most 10 entries whatever the fields add up to.
    return std::min(n, UnpackedSize(s) / 4);
}

float GetF(BinBuffer* b)
{
    float v;
    BufGetFloat(b, &v);
    return v;
}

int GetI(BinBuffer* b)
{
    int v;
    BufGetInt(b, &v);
    return v;
}

void GetFloats(BinBuffer* b, float* out, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = GetF(b);
}

// Angle in degrees reduced into 0..360.
float Reduce360(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 here, while 750 is
    // already 30.
    if (degrees < 0)
        degrees += 360.0;
    return static_cast<float>(degrees);
}

// w brought into the periodic range [min, max).
float Wrap(float w, float min, float max)
{
    // An empty or reversed range has no period, and fmod by 0 would give NaN, so the value is
    // passed through.
    if (!(max > min))
        return w;
    w = min + std::fmod(w - min, max - min);
    // For range 0..10 and w = -1 the remainder is -1, which one period lifts to 9.
    if (w < min)
        w += max - min;
    return w;
}

// Entry i of a rate vector, which may sit at any alignment.
float Entry(const void* v, int i)
{
    float f;
    memcpy(&f, static_cast<const uint8_t*>(v) + 4 * i, 4);
    return f;
}

void SetEntry(void* v, int i, float f)
{
    memcpy(static_cast<uint8_t*>(v) + 4 * i, &f, 4);
}

// Orientation b (Euler degrees) turned on for T seconds by the body-frame
// angular velocity r (rad/s), through its quaternion.
void ExtrapolateOrientation(const float* b, const float* r, float T, float* out)
{
    // Takes a single linear step: the quaternion's derivative at b times T is added to it. The
    // longer T or the faster the turn, the further this departs from the true rotation.
    Mat4 m;
    Mat4FromEuler(&m, b[0], b[1], b[2]);
    Quat q;
    QuatFromMat4(&q, &m);
    const Vec3 body = {r[0], r[1], r[2]};
    Vec3 omega;
    Mat4RotateVec(&omega, &m, &body);
    Quat dq;
    QuatDerivative(&dq, &q, &omega);
    q.x += dq.x * T;
    q.y += dq.y * T;
    q.z += dq.z * T;
    q.w += dq.w * T;
    // The linear step leaves the quaternion longer than unit length, so it is normalised before it
    // becomes a matrix again.
    QuatNormalize(&q, &q);
    Mat4 turned;
    Mat4Identity(&turned);
    QuatToMat4(&turned, &q);
    Vec3 angles;
    Mat4ToEuler(&angles, &turned);
    out[0] = angles.x;
    out[1] = angles.y;
    out[2] = angles.z;
}
} // namespace

// Signed difference x - y by the shorter way round a periodic range, for x and y inside it. With
// range 0..10, x = 9.5 and y = 0.5 the upper half is folded to -0.5, giving -1 instead of 9.
float SchWrapDiff(float x, float y, float min, float max)
{
    const float d = max - min;
    float xs = x - min;
    float ys = y - min;
    if (xs > d / 2)
        xs -= d;
    if (ys > d / 2)
        ys -= d;
    float e = xs - ys;
    // Two folded values can still lie more than half a period apart: in 0..10, x = 4 and y = 6
    // become 4 and -4, and the 8 between them is brought to -2.
    if (e > d / 2)
        e -= d;
    else if (e < -d / 2)
        e += d;
    return e;
}

// Clears the whole unpacked size, not just the entries in use, so a rate buffer must be that
// large.
int SchClearRates(const StateSchema* schema, void* rates)
{
    memset(rates, 0, UnpackedSize(schema));
    return 0;
}

// Rates from a to b over dt seconds. The vector is cleared before the states are read, so it must
// not overlap either of them. A dt that is zero, negative or NaN leaves all rates 0.
int SchComputeRates(const StateSchema* s, void* rates, const void* a, const void* b, float dt)
{
    SchClearRates(s, rates);
    if (!(dt > 0))
        return 0;
    const int size = UnpackedSize(s);
    BinBuffer ra, rb, w;
    BufReaderInit(&ra, a, size);
    BufReaderInit(&rb, b, size);
    BufInit(&w, rates, size);
    for (int i = 0; i < FieldCount(s); i++) {
        const StateField& f = s->fields[i];
        switch (f.kind) {
        case SCH_INT:
        case SCH_BIT:
            ra.pos += 4;
            rb.pos += 4;
            break;
        case SCH_FLOAT: {
            const float fa = GetF(&ra);
            const float fb = GetF(&rb);
            // A snapping float writes nothing, not even a zero, which matches its 0 in
            // RateEntries.
            if (!(f.flags & SCHF_SNAP))
                BufPutFloat(&w, (f.flags & SCHF_PERIODIC ? SchWrapDiff(fb, fa, f.min, f.max) : fb - fa) / dt);
            break;
        }
        // The rate of the angle is b's own speed, not an angle difference, since the wheel may
        // turn more than once between samples. Both of a's floats and b's angle are skipped.
        case SCH_ANGLE_VALUE:
            ra.pos += 8;
            rb.pos += 4;
            BufPutFloat(&w, GetF(&rb));
            break;
        case SCH_ANGLES3:
            for (int k = 0; k < 3; k++) {
                const float fa = GetF(&ra);
                const float fb = GetF(&rb);
                BufPutFloat(&w, static_cast<float>(MthAngleDiffDeg(fb, fa) / dt));
            }
            break;
        case SCH_POS_VEL:
            ra.pos += 24;
            rb.pos += 24;
            break;
        case SCH_DIRECTION:
            ra.pos += 8;
            rb.pos += 8;
            break;
        // As with the single angle, b's three values already are the angular velocity, so they are
        // copied and the angles are skipped.
        case SCH_ANGLES3_VALUES:
            ra.pos += 24;
            rb.pos += 12;
            for (int k = 0; k < 3; k++)
                BufPutFloat(&w, GetF(&rb));
            break;
        // A list has no bytes of its own; the descriptors of its elements follow it and pass
        // through this same loop as ordinary fields.
        default:
            break;
        }
    }
    return 0;
}

// Entry by entry (rates2 - rates1) / dt. Without a positive dt the whole buffer is cleared;
// otherwise bytes behind the last entry keep what they held.
int SchComputeRateChange(const StateSchema* s, void* changes, const void* rates1, const void* rates2, float dt)
{
    if (!(dt > 0))
        return SchClearRates(s, changes);
    const int n = RateEntryCount(s);
    for (int i = 0; i < n; i++)
        SetEntry(changes, i, (Entry(rates2, i) - Entry(rates1, i)) / dt);
    return 0;
}

int SchAddRates(const StateSchema* s, void* rates, const void* add)
{
    const int n = RateEntryCount(s);
    for (int i = 0; i < n; i++)
        SetEntry(rates, i, Entry(rates, i) + Entry(add, i));
    return 0;
}

int SchScaleRates(const StateSchema* s, void* rates, float factor)
{
    const int n = RateEntryCount(s);
    for (int i = 0; i < n; i++)
        SetEntry(rates, i, Entry(rates, i) * factor);
    return 0;
}

// Mean of count rate vectors, entry by entry. The output is cleared before anything is read, so it
// must not be one of the inputs; a count of 0 or less leaves it all zeros.
int SchMeanRates(const StateSchema* s, void* out, const void* const* vectors, int count)
{
    SchClearRates(s, out);
    if (count <= 0)
        return 0;
    const int n = RateEntryCount(s);
    if (n <= 0)
        return 0;
    // The vectors are an entity's last rows, stored one a network step and
    // cold by the time a new one comes: their lines are all asked for at
    // once instead of one vector's copy waiting for memory after another's.
    for (int k = 0; k < count; k++)
        MemPrefetch(vectors[k], 4 * n);
    // The sums of a block of entries in locals the compiler keeps in vector
    // registers, each added in the same order as ever: 0, then each vector.
    constexpr int kBlock = 64;
    float sum[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        // The last block may be short: 150 entries go as 64, 64 and 22.
        const int m = std::min(n - start, kBlock);
        for (int i = 0; i < m; i++)
            sum[i] = 0.0f;
        for (int k = 0; k < count; k++) {
            const uint8_t* v = static_cast<const uint8_t*>(vectors[k]) + 4 * start;
            for (int i = 0; i < m; i++) {
                float x;
                memcpy(&x, v + 4 * i, 4);
                sum[i] += x;
            }
        }
        const float factor = 1.0f / static_cast<float>(count);
        for (int i = 0; i < m; i++)
            sum[i] *= factor;
        memcpy(static_cast<uint8_t*>(out) + 4 * start, sum, 4 * static_cast<size_t>(m));
    }
    return 0;
}

// One interpolation between states a and b: the readers of both, of the
// rates and their changes, the writer of the result, and the snap count.
struct Blend {
    BinBuffer ra, rb, rr, rc, w;
    float dt;
    // Position in time as a fraction of dt: 0 is a, 1 is b; values outside that lie before a or
    // past b.
    float t;
    float T; // time past b
    float U; // time past a
    bool extrapolate;
    bool nearA;
    // Fields behind a marker int whose value changed between a and b jump to
    // the nearer state instead of blending through a meaningless middle.
    int snap;
};

static void BlendInt(Blend& b, const StateField& f)
{
    const int ia = GetI(&b.ra);
    const int ib = GetI(&b.rb);
    int v = b.nearA ? ia : ib;
    // Two steps instead of std::clamp, whose behaviour is undefined for a reversed range; here the
    // maximum simply wins.
    v = std::max(v, SchTruncInt(f.min));
    v = std::min(v, SchTruncInt(f.max));
    BufPutInt(&b.w, v);
    // A changed marker starts the count of fields that must jump. An ordinary int already takes
    // the nearer value, so inside such a run it only uses up one place.
    if (f.flags & SCHF_MARKER) {
        if (ia != ib)
            b.snap = f.markerSpan;
    } else if (b.snap > 0) {
        b.snap--;
    }
}

static void BlendFloat(Blend& b, const StateField& f)
{
    const float fa = GetF(&b.ra);
    const float fb = GetF(&b.rb);
    float r = 0, c = 0;
    // The rates are read before the snap test, because a field that jumps still owns its entries
    // and the readers must move past them.
    if (b.extrapolate && !(f.flags & SCHF_SNAP)) {
        r = GetF(&b.rr);
        c = GetF(&b.rc);
    }
    float v;
    if (b.snap > 0) {
        v = b.nearA ? fa : fb;
        b.snap--;
    } else if (b.extrapolate) {
        if (f.flags & SCHF_SNAP) {
            v = fb;
        } else {
            v = fb + r * b.T;
            // With fb = 10, r = 2, c = 1 and T = 0.5 this adds 0.125 to 11, giving 11.125.
            if (f.flags & SCHF_ACCEL)
                v = static_cast<float>(v + 0.5 * c * static_cast<double>(b.T) * b.T);
            if (f.flags & SCHF_PERIODIC)
                v = Wrap(v, f.min, f.max);
        }
    } else if (f.flags & SCHF_PERIODIC) {
        // The blend follows the shorter way round: in 0..360, from 350 to 10 the difference is 20,
        // so t = 0.5 reaches 360, which wraps to 0.
        v = Wrap(fa + b.t * SchWrapDiff(fb, fa, f.min, f.max), f.min, f.max);
    } else {
        v = fa + b.t * (fb - fa);
    }
    if (v < f.min)
        v = f.min;
    if (v > f.max)
        v = f.max;
    BufPutFloat(&b.w, v);
}

static void BlendBit(Blend& b, const StateField&)
{
    const int ia = GetI(&b.ra);
    const int ib = GetI(&b.rb);
    BufPutInt(&b.w, std::clamp(b.nearA ? ia : ib, 0, 1));
}

static void BlendAngleValue(Blend& b, const StateField&)
{
    const float angleA = GetF(&b.ra), speedA = GetF(&b.ra);
    const float angleB = GetF(&b.rb), speedB = GetF(&b.rb);
    double theta;
    if (b.extrapolate) {
        // Rates of this kind are in radians per second while the stored angle is in degrees, so
        // theta is built in radians and converted once at the end.
        const double r = GetF(&b.rr), c = GetF(&b.rc);
        theta = angleB * MTH_DEG_TO_RAD + r * b.T + 0.5 * c * b.T * b.T;
    } else {
        // Integrated from a under constant angular acceleration: the
        // wheel turns many times between samples, so b's angle alone
        // cannot say which way or how far.
        const double alpha = (speedB - speedA) / b.dt;
        // Speeds 10 and 14 over dt = 0.1 give alpha = 40; at t = 0.5, U is 0.05 and the wheel has
        // turned 0.5 + 0.05 = 0.55 rad from a's angle.
        theta = angleA * MTH_DEG_TO_RAD + static_cast<double>(speedA) * b.U + 0.5 * alpha * b.U * b.U;
    }
    BufPutFloat(&b.w, Reduce360(theta * MTH_RAD_TO_DEG));
    BufPutFloat(&b.w, speedA + b.t * (speedB - speedA));
}

static void BlendAngles3(Blend& b, const StateField& f)
{
    float va[3], vb[3], r[3] = {}, c[3] = {};
    GetFloats(&b.ra, va, 3);
    GetFloats(&b.rb, vb, 3);
    if (b.extrapolate) {
        GetFloats(&b.rr, r, 3);
        GetFloats(&b.rc, c, 3);
    }
    for (int k = 0; k < 3; k++) {
        float v;
        if (b.snap > 0) {
            v = b.nearA ? va[k] : vb[k];
        } else if (b.extrapolate) {
            double e = vb[k] + r[k] * b.T;
            if (f.flags & SCHF_ACCEL)
                e += 0.5 * c[k] * static_cast<double>(b.T) * b.T;
            v = Reduce360(e);
        } else {
            v = Reduce360(va[k] + b.t * MthAngleDiffDeg(vb[k], va[k]));
        }
        BufPutFloat(&b.w, v);
    }
    // The count is per field, so it drops once after all three axes; inside the loop the axes
    // could be treated differently.
    if (b.snap > 0)
        b.snap--;
}

// Uses no rate vector, so it extrapolates by t alone even when none was given. The acceleration g
// comes from the two velocities and is taken as constant.
static void BlendPosVel(Blend& b, const StateField&)
{
    float pa[3], va[3], pb[3], vb[3];
    GetFloats(&b.ra, pa, 3);
    GetFloats(&b.ra, va, 3);
    GetFloats(&b.rb, pb, 3);
    GetFloats(&b.rb, vb, 3);
    float p[3], v[3];
    for (int k = 0; k < 3; k++) {
        const float g = (vb[k] - va[k]) / b.dt;
        if (b.t > 1) {
            // Continues from b: with velocities 8 and 10 and dt = 0.1, g is 20, so at t = 2 the
            // position gains 1 + 0.1 and the velocity becomes 12.
            p[k] = static_cast<float>((pb[k] + vb[k] * b.T) + 0.5 * g * static_cast<double>(b.T) * b.T);
            v[k] = vb[k] + g * b.T;
        } else if (b.t < 0) {
            // J is the positive time before a, and the motion is run backwards from a's position
            // and velocity.
            const float J = -b.t * b.dt;
            p[k] = static_cast<float>((pa[k] - va[k] * J) + 0.5 * g * static_cast<double>(J) * J);
            v[k] = va[k] - g * J;
        } else {
            p[k] = pa[k] * (1 - b.t) + pb[k] * b.t;
            v[k] = va[k] * (1 - b.t) + vb[k] * b.t;
        }
    }
    // Positions and velocities are worked out together per axis but stored as two groups of three,
    // hence the separate loops.
    for (int k = 0; k < 3; k++)
        BufPutFloat(&b.w, p[k]);
    for (int k = 0; k < 3; k++)
        BufPutFloat(&b.w, v[k]);
}

static void BlendDirection(Blend& b, const StateField&)
{
    for (int k = 0; k < 2; k++) {
        const float fa = GetF(&b.ra);
        const float fb = GetF(&b.rb);
        BufPutFloat(&b.w, fa * (1 - b.t) + fb * b.t);
    }
}

static void BlendAngles3Values(Blend& b, const StateField&)
{
    float anglesA[3], valuesA[3], anglesB[3], valuesB[3], r[3] = {}, c[3] = {};
    GetFloats(&b.ra, anglesA, 3);
    GetFloats(&b.ra, valuesA, 3);
    GetFloats(&b.rb, anglesB, 3);
    GetFloats(&b.rb, valuesB, 3);
    if (b.extrapolate) {
        GetFloats(&b.rr, r, 3);
        GetFloats(&b.rc, c, 3);
    }
    float angles[3], values[3];
    if (b.snap > 0) {
        for (int k = 0; k < 3; k++) {
            angles[k] = b.nearA ? anglesA[k] : anglesB[k];
            values[k] = b.nearA ? valuesA[k] : valuesB[k];
        }
    } else if (b.extrapolate) {
        // The angles are turned as one rotation, not axis by axis, as the rates are a body-frame
        // angular velocity. The values continue as that velocity plus its change over T.
        ExtrapolateOrientation(anglesB, r, b.T, angles);
        for (int k = 0; k < 3; k++)
            values[k] = r[k] + c[k] * b.T;
    } else {
        for (int k = 0; k < 3; k++) {
            angles[k] = Reduce360(anglesA[k] + b.t * MthAngleDiffDeg(anglesB[k], anglesA[k]));
            values[k] = valuesA[k] + b.t * (valuesB[k] - valuesA[k]);
        }
    }
    for (int k = 0; k < 3; k++)
        BufPutFloat(&b.w, angles[k]);
    for (int k = 0; k < 3; k++)
        BufPutFloat(&b.w, values[k]);
    if (b.snap > 0)
        b.snap--;
}

// Writes the state at a + t * dt. Every Blend function must consume its field's full size from
// both states and write as much, since nothing but the buffer positions ties them to the
// descriptors.
int SchInterpolate(const StateSchema* s, void* out, const void* a, const void* b, float dt, float t, const void* rates,
                   const void* changes)
{
    const int size = UnpackedSize(s);
    if (!(dt > 0)) {
        // Without a usable time step the result is b; memmove allows out to be b itself.
        memmove(out, b, size);
        return 0;
    }
    Blend blend;
    blend.dt = dt;
    blend.t = t;
    // Needs both vectors. If either is missing, a t past 1 sends floats and angles on along the
    // line through a and b.
    blend.extrapolate = t > 1 && rates && changes;
    blend.nearA = t < 0.5f;
    // For dt = 0.1 and t = 1.5, T is 0.05 and U is 0.15.
    blend.T = (t - 1) * dt;
    blend.U = t * dt;
    blend.snap = 0;
    BufReaderInit(&blend.ra, a, size);
    BufReaderInit(&blend.rb, b, size);
    // The rate pointers may be null when not extrapolating, so their readers then get a length of
    // 0.
    BufReaderInit(&blend.rr, rates, blend.extrapolate ? size : 0);
    BufReaderInit(&blend.rc, changes, blend.extrapolate ? size : 0);
    BufInit(&blend.w, out, size);

    for (int i = 0; i < FieldCount(s); i++) {
        const StateField& f = s->fields[i];
        switch (f.kind) {
        case SCH_INT:
            BlendInt(blend, f);
            break;
        case SCH_FLOAT:
            BlendFloat(blend, f);
            break;
        case SCH_BIT:
            BlendBit(blend, f);
            break;
        case SCH_ANGLE_VALUE:
            BlendAngleValue(blend, f);
            break;
        case SCH_ANGLES3:
            BlendAngles3(blend, f);
            break;
        case SCH_POS_VEL:
            BlendPosVel(blend, f);
            break;
        case SCH_DIRECTION:
            BlendDirection(blend, f);
            break;
        case SCH_ANGLES3_VALUES:
            BlendAngles3Values(blend, f);
            break;
        default:
            break;
        }
    }
    return 0;
}
