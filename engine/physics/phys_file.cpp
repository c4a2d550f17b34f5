// Pose and distance helpers over the dynamics library, and the configuration
// readers for doubles and curve tables.
#include "engine/physics/phys_file.h"

#include "engine/core/cfg_file.h"
#include "engine/core/cfg_refusal.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_guard.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Small helpers that move poses between the dynamics library and the engine's matrices, measure
// how far joints have drifted, and read doubles and curves from a configuration file. Matrices
// here are row-major with the translation in the fourth column (entries 3, 7 and 11).
// PhySetBodyPose and PhyGetBodyMatrix are a pair: given the same offset, the second undoes the
// shift the first applied. The curve reader fills its table only once every check has passed, and
// turns to PhyNameSharedX when two points have the same x.
float PhyPointDistance(const Vec3* a, const Vec3* b)
{
    return Vec3DistanceF(a, b);
}

static float PhyDistance(const dVector3 a, const dVector3 b)
{
    const Vec3 va{a[0], a[1], a[2]};
    const Vec3 vb{b[0], b[1], b[2]};
    return Vec3DistanceF(&va, &vb);
}

// The two anchors are one point seen from either body, so their distance is the error the solver
// has left in the joint. Joint types other than ball and hinge report 0.
float PhyJointAnchorGap(dJointID joint)
{
    dVector3 a1;
    dVector3 a2;
    switch (dJointGetType(joint)) {
    case dJointTypeBall:
        dJointGetBallAnchor(joint, a1);
        dJointGetBallAnchor2(joint, a2);
        break;
    case dJointTypeHinge:
        dJointGetHingeAnchor(joint, a1);
        dJointGetHingeAnchor2(joint, a2);
        break;
    default:
        return 0.0f;
    }
    return PhyDistance(a1, a2);
}

// Signed: anchors 1.25 apart on a joint set to 1.0 give 0.25, and a negative result means the
// joint is compressed.
float PhyDBallStretch(dJointID joint)
{
    dVector3 a1;
    dVector3 a2;
    dJointGetDBallAnchor1(joint, a1);
    dJointGetDBallAnchor2(joint, a2);
    return PhyDistance(a1, a2) - dJointGetDBallDistance(joint);
}

void PhyRotationFromMat4(dMatrix3 out, const Mat4* m)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            out[4 * r + c] = m->m[4 * r + c];
        // Each row of a dMatrix3 is four wide, which is why the indices match Mat4; the fourth
        // entry is padding, not translation.
        out[4 * r + 3] = 0.0f;
    }
}

// Places the body's origin at offset within the pose, or at the pose's own origin when offset is
// null. Returns 1 if the pose is refused.
int PhySetBodyPose(dBodyID body, const Mat4* pose, const Vec3* offset)
{
    dMatrix3 r;
    PhyRotationFromMat4(r, pose);
    Vec3 p{pose->m[3], pose->m[7], pose->m[11]};
    if (offset)
        Mat4TransformPoint(&p, pose, offset);
    // The velocities are cleared before the check, so a refused pose still stops the body but
    // leaves it where it was.
    dBodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
    dBodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
    if (!PhyRotationUsable(r) || !PhyPointUsable(p.x, p.y, p.z))
        return 1;
    dBodySetRotation(body, r);
    dBodySetPosition(body, p.x, p.y, p.z);
    return 0;
}

void PhyGetBodyMatrix(dBodyID body, Mat4* out, const Vec3* offset)
{
    const dReal* r = dBodyGetRotation(body);
    const dReal* p = dBodyGetPosition(body);
    Mat4Identity(out);
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 3; c++)
            out->m[4 * row + c] = r[4 * row + c];
        out->m[4 * row + 3] = p[row];
    }
    // Steps back from the body's origin to the pose's: with no rotation, a body at z = 2 and an
    // offset of z = 0.5 give z = 1.5.
    if (offset) {
        // The pose times the shift by -offset, each entry summed term by term
        // as Mat4Mul sums it, with the shift's ones and zeros written in:
        // the same bits (signed zeros and all) without the general product.
        const float t[3] = {0.0f + -offset->x, 0.0f + -offset->y, 0.0f + -offset->z};
        // A copy is needed because each row is overwritten while its old entries are still being
        // read.
        const Mat4 m = *out;
        for (int row = 0; row < 4; row++) {
            const float* x = &m.m[4 * row];
            out->m[4 * row] = x[0] * 1.0f + x[1] * 0.0f + x[2] * 0.0f + x[3] * 0.0f;
            out->m[4 * row + 1] = x[0] * 0.0f + x[1] * 1.0f + x[2] * 0.0f + x[3] * 0.0f;
            out->m[4 * row + 2] = x[0] * 0.0f + x[1] * 0.0f + x[2] * 1.0f + x[3] * 0.0f;
            out->m[4 * row + 3] = x[0] * t[0] + x[1] * t[1] + x[2] * t[2] + x[3] * 1.0f;
        }
    }
}

void PhyPoseToMatrix(const CompactPose* pose, Mat4* out)
{
    // Supplies the bottom row, which the pose doesn't store.
    Mat4Identity(out);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            out->m[4 * r + c] = pose->group[r + 1][c + 1];
        out->m[4 * r + 3] = pose->group[0][r + 1];
    }
}

// Element 0 of each group is not written and keeps what the caller had there.
void PhyMatrixToPose(CompactPose* pose, const Mat4* m)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            pose->group[r + 1][c + 1] = m->m[4 * r + c];
        pose->group[0][r + 1] = m->m[4 * r + 3];
    }
}

// The value is read as a float, so the double carries float precision only. *out is written
// whatever the status is.
int PhyCfgReadDouble(int handle, double* out, const char* keyFormat, ...)
{
    char buffer[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    va_end(args);
    float value = 0.0f;
    const int status = CfgReadFloatsV(handle, &value, 1, key);
    *out = value;
    return status;
}

// Names the second of the first two points of the curve under prefix
// whose x is x, as the file numbers them: 1.
static int PhyNameSharedX(int handle, const char* prefix, int count, float x)
{
    int first = -1;
    for (int i = 0; i < count; i++) {
        // Starts from 0, 0 like the zeroed table in PhyCfgReadCurve, so both passes begin a point
        // from the same values.
        float point[2] = {0.0f, 0.0f};
        CfgReadFloats(handle, point, 2, "%s/point%d", prefix, i);
        if (point[0] != x)
            continue;
        // With x values 0, 5, 2, 5 and x = 5, point1 is remembered here and point3 is the key
        // refused.
        if (first < 0) {
            first = i;
            continue;
        }
        // The other point is quoted too: either may be the one to mend.
        char key[CFG_KEY_SIZE];
        char written[CFG_LINE_SIZE];
        std::snprintf(key, sizeof(key), "%s/point%d", prefix, first);
        CfgReadString(handle, written, sizeof(written), "%s", key);
        char quote[CFG_QUOTE_SIZE];
        CfgQuoteValue(quote, written);
        char why[CFG_KEY_SIZE + CFG_QUOTE_SIZE + 64];
        std::snprintf(why, sizeof(why), "shares its x with %s = %s; the file is refused", key, quote);
        return CfgNameRefusedKey(handle, why, "%s/point%d", prefix, i);
    }
    // Still a refusal, even if no second match turns up.
    return 1;
}

int PhyCfgReadCurve(CurveTable* curve, int handle, const char* prefixFormat, ...)
{
    // Set to an empty curve first, so every early return leaves the caller a table without points.
    curve->flags = CURVE_CUBIC | CURVE_EXTRAPOLATE;
    curve->count = 0;
    curve->points = nullptr;
    char prefix[CFG_KEY_SIZE];
    va_list args;
    va_start(args, prefixFormat);
    const char* key = CfgFormatKey(prefix, prefixFormat, args);
    va_end(args);
    if (!key)
        return 0; // no key under this prefix can be found: no points
    // Stays 0 if the read stores nothing, which gives an empty curve and success.
    int count = 0;
    CfgReadInt(handle, &count, "%s/numpoints", prefix);
    if (CfgCheckIndex(handle, count, 0, PHY_CURVE_MAX_POINTS, "%s/numpoints", prefix) != 0)
        return 1;
    if (count == 0)
        return 0;
    auto* points = static_cast<CurvePoint*>(MemAllocZero(static_cast<size_t>(count), sizeof(CurvePoint)));
    if (!points)
        return CfgNameRefusedKey(handle, "no memory for the curve's points; the file is refused", "%s/numpoints",
                                 prefix);
    for (int i = 0; i < count; i++)
        CfgReadFloats(handle, &points[i].x, 2, "%s/point%d", prefix, i);
    // The evaluator divides by the gaps between neighbours: points come in
    // sorted, and a repeated x has no sound meaning.
    std::stable_sort(points, points + count, [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    // Equal x values are neighbours after the sort, so one pass finds any repeat.
    for (int i = 1; i < count; i++) {
        if (points[i].x == points[i - 1].x) {
            // Saved before the points are freed. The sort has lost the file's numbering, so
            // PhyNameSharedX searches the file again by this value.
            const float x = points[i].x;
            MemFree(points);
            return PhyNameSharedX(handle, prefix, count, x);
        }
    }
    curve->count = count;
    // From here the curve owns the allocation.
    curve->points = points;
    return 0;
}
