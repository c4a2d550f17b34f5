// Linkage geometry. The solver works with the chassis fixed at the identity
// and the swingarm turned about the pivot, on the z and y coordinates only:
// the links all lie in the bike's centre plane. Links are called rocker (the
// link carrying the shock's moving end, "link1" of the geometry) and rod.
// Kinds 1 and 3 pivot the rocker on the chassis and the rod on the swingarm,
// kinds 2 and 4 the other way round; the shock's fixed end is on the chassis
// for kinds 1 and 2 and on the swingarm for kinds 3 and 4.
#include "engine/bike/linkage.h"

#include "engine/core/intersect.h"

#include <cmath>

namespace {

// A point of the side plane: z forward, y up.
struct P2 {
    float z, y;
};

P2 Side(const Vec3& v)
{
    return {v.z, v.y};
}
float Len(P2 a)
{
    return static_cast<float>(std::sqrt(static_cast<double>(a.z * a.z + a.y * a.y)));
}
P2 Sub(P2 a, P2 b)
{
    return {a.z - b.z, a.y - b.y};
}
float Dist(P2 a, P2 b)
{
    return Len(Sub(a, b));
}

double Acos(double c)
{
    return std::acos(c);
}

bool RockerOnChassis(int kind)
{
    return kind == BIKE_REAR_ROCKER_CHASSIS || kind == BIKE_REAR_ROCKER_SWINGARM;
}
bool FixedOnChassis(int kind)
{
    return kind == BIKE_REAR_ROCKER_CHASSIS || kind == BIKE_REAR_ROD_CHASSIS;
}
constexpr float kSteps = LINKAGE_RATIO_STEPS;

bool IsLinkage(int kind)
{
    return kind >= BIKE_REAR_ROCKER_CHASSIS && kind <= BIKE_REAR_ROD_SWINGARM;
}

// The angle of point q about pivot c as the swingarm angle counts it: a
// point carried by the swingarm turned by theta gains theta.
double AngleAbout(P2 q, P2 c)
{
    return -std::atan2(static_cast<double>(q.y - c.y), -static_cast<double>(q.z - c.z)) * MTH_RAD_TO_DEG;
}

// Circle crossings: 0 when none, else the count MthCircleIntersect2D gives
// (2 crossings, or 1 when the circles lie apart: the first circle's point
// nearest the second, as a stretched link would reach).
int Circles(P2 c1, float r1, P2 c2, float r2, P2 out[2])
{
    float pts[4];
    const int n = MthCircleIntersect2D(c1.z, c1.y, r1, c2.z, c2.y, r2, pts);
    if (n == 0)
        return 0;
    out[0] = {pts[0], pts[1]};
    out[1] = {pts[2], pts[3]};
    return n;
}

P2 Rotate(P2 v, double degrees)
{
    const double r = degrees * MTH_DEG_TO_RAD;
    const double c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(v.z * c - v.y * s), static_cast<float>(v.z * s + v.y * c)};
}

double Atan2Deg(P2 v)
{
    return std::atan2(static_cast<double>(v.y), static_cast<double>(v.z)) * MTH_RAD_TO_DEG;
}

void PivotAt(const BikeGeometry* g, float f, Vec3* p)
{
    p->x = g->chassisRsuspMin.x + (g->chassisRsuspMax.x - g->chassisRsuspMin.x) * f;
    p->y = g->chassisRsuspMin.y + (g->chassisRsuspMax.y - g->chassisRsuspMin.y) * f;
    p->z = g->chassisRsuspMin.z + (g->chassisRsuspMax.z - g->chassisRsuspMin.z) * f;
}

// The linkage posed at theta in the solver's frame (chassis at the identity).
int PoseAt(const BikeGeometry* g, float pivotFraction, float rod, float theta, LinkageFrames* out)
{
    Mat4 chassis, swingarm;
    Mat4Identity(&chassis);
    VehLinkageSwingarmPose(&swingarm, g, pivotFraction, theta);
    return VehLinkageIntersect(g, rod, &chassis, &swingarm, &out->rocker, &out->rod, &out->shockPoint, &out->fixedPoint,
                               &out->joint);
}

P2 Origin(const Mat4& m)
{
    return {m.m[11], m.m[7]};
}
P2 AxisZ(const Mat4& m)
{
    return {m.m[10], m.m[6]};
}

// Turns the rocker about its pivot so that its shock point lies in the
// direction of target, and gives the joint at the rocker's length.
P2 TurnRocker(const BikeGeometry* g, const LinkageFrames& lf, P2 target)
{
    const P2 pivot = Origin(lf.rocker);
    const double turn = MthAngleDiffDeg(Atan2Deg(Sub(target, pivot)), Atan2Deg(Sub(Side(lf.shockPoint), pivot)));
    const P2 z = Rotate(AxisZ(lf.rocker), turn);
    return {pivot.z + z.z * g->link1Length, pivot.y + z.y * g->link1Length};
}

// Of two candidate pivot positions about P, the one whose angle lies nearer
// `reference` (the second on a tie).
P2 Nearer(const P2 pts[2], P2 P, double reference)
{
    const double d0 = std::fabs(MthAngleDiffDeg(AngleAbout(pts[0], P), reference));
    const double d1 = std::fabs(MthAngleDiffDeg(AngleAbout(pts[1], P), reference));
    return d0 < d1 ? pts[0] : pts[1];
}

// The direct construction with the rocker on the chassis: the rocker turned
// so that its shock point reaches target, the rod closed from the joint onto
// its swingarm pivot, the nearer closure kept.
int ClosingAngle(const BikeGeometry* g, const LinkageFrames& at0, P2 target, float rod, P2 P, float* angle)
{
    const P2 joint = TurnRocker(g, at0, target);
    const P2 rodPivot = Origin(at0.rod);
    const double before = AngleAbout(rodPivot, P);
    P2 pts[2];
    const int n = Circles(joint, g->link2Length + rod, P, Dist(rodPivot, P), pts);
    if (n == 0)
        return 1;
    const P2 now = n == 2 ? Nearer(pts, P, before) : pts[0];
    *angle = static_cast<float>(MthAngleDiffDeg(AngleAbout(now, P), before));
    return 0;
}

int SolveClassic(const BikeGeometry* g, const Vec3& P, float L, float* angle)
{
    Vec3 shift, q;
    Vec3Sub(&shift, &P, &g->rsuspJoint);
    Vec3Add(&q, &g->shockSwingarm, &shift);
    const double d1 = Vec3DistanceF(&P, &g->shockChassis);
    const double d2 = Vec3DistanceF(&P, &q);
    const double d3 = Vec3DistanceF(&g->shockChassis, &q);
    const double c1 = (d1 * d1 - static_cast<double>(L) * L + d2 * d2) / (2.0 * d1 * d2);
    const double c0 = (d1 * d1 - d3 * d3 + d2 * d2) / (2.0 * d1 * d2);
    // A shock that cannot span its mounts at this length (or mounts on the
    // pivot) has no angle: the caller keeps its own.
    if (!(c1 >= -1.0 && c1 <= 1.0) || !(c0 >= -1.0 && c0 <= 1.0))
        return 1;
    *angle = static_cast<float>((Acos(c1) - Acos(c0)) * MTH_RAD_TO_DEG);
    return 0;
}

// Rocker on the chassis, shock fixed on the chassis: the rocker's position
// follows from the shock length alone.
int SolveRockerChassis(const BikeGeometry* g, const LinkageFrames& at0, P2 P, float L, float rod, float* angle)
{
    const P2 pivot = Origin(at0.rocker);
    const float reach = Dist(Side(at0.shockPoint), pivot);
    P2 pts[2];
    const int n = Circles(pivot, reach, Side(at0.fixedPoint), L, pts);
    if (n == 0)
        return 1;
    return ClosingAngle(g, at0, n == 2 ? pts[1] : pts[0], rod, P, angle);
}

// Rocker and the shock's fixed end on the swingarm: the rocker's position in
// the swingarm's frame follows from the shock length; the chassis' rod pivot,
// seen from the swingarm, turns by -theta about P.
int SolveRodSwingarm(const BikeGeometry* g, const LinkageFrames& at0, P2 P, float L, float rod, float* angle)
{
    const P2 pivot = Origin(at0.rocker);
    const float reach = Dist(Side(at0.shockPoint), pivot);
    P2 pts[2];
    if (Circles(pivot, reach, Side(at0.fixedPoint), L, pts) == 0)
        return 1;
    const P2 joint = TurnRocker(g, at0, pts[0]);
    const P2 rodPivot = Origin(at0.rod);
    const int n = Circles(joint, g->link2Length + rod, P, Dist(rodPivot, P), pts);
    if (n == 0)
        return 1;
    const P2 seen = n == 2 ? pts[1] : pts[0];
    *angle = static_cast<float>(MthAngleDiffDeg(AngleAbout(rodPivot, P), AngleAbout(seen, P)));
    return 0;
}

// Rocker on the swingarm, shock fixed on the chassis: ten passes that slide
// the rocker along the shock line to the wanted length and turn the swingarm
// by what that moves its pivot about P.
int SolveRodChassis(const BikeGeometry* g, float pivotFraction, P2 P, float L, float rod, float* angle)
{
    float theta = 0.0f;
    for (int pass = 0; pass < 10; pass++) {
        LinkageFrames lf;
        if (PoseAt(g, pivotFraction, rod, theta, &lf) != 0)
            return 1;
        const P2 f = Side(lf.fixedPoint), m = Side(lf.shockPoint);
        const P2 line = Sub(m, f);
        const float len = Len(line);
        if (!(len > 0.0f))
            return 1;
        const P2 target = {f.z + line.z * (L / len), f.y + line.y * (L / len)};
        const P2 pivot = Origin(lf.rocker);
        const P2 moved = {pivot.z + (target.z - m.z), pivot.y + (target.y - m.y)};
        theta += static_cast<float>(MthAngleDiffDeg(AngleAbout(moved, P), AngleAbout(pivot, P)));
    }
    *angle = theta;
    return 0;
}

// Rocker on the chassis, shock fixed on the swingarm: the shock length depends
// on theta both ways, so the angle is found by a secant search over measured
// (length, angle) samples, started from the direct construction.
int SolveRockerSwingarm(const BikeGeometry* g, const LinkageFrames& at0, float pivotFraction, P2 P, float L, float rod,
                        float* angle)
{
    struct Sample {
        float length, angle;
    };
    Sample list[10];
    int count = 0;
    const P2 f = Side(at0.fixedPoint), m = Side(at0.shockPoint);
    const P2 line = Sub(m, f);
    const float len0 = Len(line);
    if (!(len0 > 0.0f))
        return 1;
    list[count++] = {len0, 0.0f};
    const P2 target = {f.z + line.z * (L / len0), f.y + line.y * (L / len0)};
    float estimate;
    if (ClosingAngle(g, at0, target, rod, P, &estimate) != 0)
        return 1;
    for (;;) {
        LinkageFrames lf;
        if (PoseAt(g, pivotFraction, rod, estimate, &lf) != 0)
            return 1;
        const float measured = Dist(Side(lf.shockPoint), Side(lf.fixedPoint));
        bool known = false;
        for (int i = 0; i < count; i++)
            known = known || std::fabs(measured - list[i].length) <= 1e-5f;
        if (known)
            break;
        int at = count;
        while (at > 0 && list[at - 1].length > measured) {
            list[at] = list[at - 1];
            at--;
        }
        list[at] = {measured, estimate};
        if (++count == 10)
            break;
        // The segment that holds L, or the end segment on the near side.
        int i = 0;
        while (i < count - 2 && list[i + 1].length < L)
            i++;
        const Sample a = list[i], b = list[i + 1];
        estimate = a.angle + (b.angle - a.angle) * (L - a.length) / (b.length - a.length);
    }
    *angle = estimate;
    return 0;
}

} // namespace

void VehLinkageSwingarmPose(Mat4* out, const BikeGeometry* g, float pivotFraction, float theta)
{
    Vec3 P;
    PivotAt(g, pivotFraction, &P);
    Mat4 turn, back;
    Mat4Identity(&turn);
    Mat4RotateX(&turn, -theta);
    Mat4AddTranslation(&turn, P.x, P.y, P.z);
    Mat4Identity(&back);
    Mat4AddTranslation(&back, -g->rsuspJoint.x, -g->rsuspJoint.y, -g->rsuspJoint.z);
    Mat4Mul(out, &turn, &back);
}

void VehLinkagePoints(LinkageFrames* out, const BikeGeometry* g, const Mat4* chassisPose, const Mat4* swingarmPose,
                      const Vec3* rockerPivot, const Vec3* rodPivot, const Vec3* joint)
{
    const Vec3 xAxis = {1.0f, 0.0f, 0.0f};
    // Frames built in the chassis frame, then carried by the chassis pose.
    auto frame = [&](Mat4* m, const Vec3* pivot, float fallbackZ) {
        Vec3 z = {0.0f, joint->y - pivot->y, joint->z - pivot->z};
        if (Vec3Normalize(&z, &z) != 0)
            z = {0.0f, 0.0f, fallbackZ};
        Vec3 y;
        Vec3Cross(&y, &z, &xAxis);
        Mat4 local;
        Mat4FromAxes(&local, &xAxis, &y, &z);
        Mat4AddTranslation(&local, pivot->x, pivot->y, pivot->z);
        Mat4Mul(m, chassisPose, &local);
    };
    frame(&out->rocker, rockerPivot, -1.0f);
    frame(&out->rod, rodPivot, 1.0f);
    Mat4TransformPoint(&out->joint, chassisPose, joint);
    if (!IsLinkage(g->rearKind))
        return;
    const Vec3 onRocker = {0.0f, g->shockLinkPoint.y, g->shockLinkPoint.z};
    Mat4TransformPoint(&out->shockPoint, &out->rocker, &onRocker);
    if (FixedOnChassis(g->rearKind)) {
        Mat4TransformPoint(&out->fixedPoint, chassisPose, &g->shockChassis);
    } else {
        const Vec3 onArm = {0.0f, g->shockSwingarm.y, g->shockSwingarm.z};
        Mat4TransformPoint(&out->fixedPoint, swingarmPose, &onArm);
    }
}

int VehLinkageIntersect(const BikeGeometry* g, float rod, const Mat4* chassisPose, const Mat4* swingarmPose,
                        Mat4* rockerPose, Mat4* rodPose, Vec3* shockPoint, Vec3* secondPoint, Vec3* thirdPoint)
{
    const int kind = g->rearKind;
    if (!IsLinkage(kind))
        return 1;
    const bool rockerOnChassis = RockerOnChassis(kind);
    Vec3 first, second;
    Mat4TransformPoint(&first, rockerOnChassis ? chassisPose : swingarmPose, &g->link1Point);
    Mat4TransformPoint(&second, rockerOnChassis ? swingarmPose : chassisPose, &g->link2Point);
    Mat4 toChassis;
    Mat4InverseRigid(&toChassis, chassisPose);
    Mat4TransformPoint(&first, &toChassis, &first);
    Mat4TransformPoint(&second, &toChassis, &second);

    P2 pts[2];
    const int n = Circles(Side(first), g->link1Length, Side(second), g->link2Length + rod, pts);
    if (n == 0)
        return 1;
    LinkageFrames built[2];
    int pick = 0;
    for (int i = 0; i < (n == 2 ? 2 : 1); i++) {
        const Vec3 joint = {first.x, pts[i].y, pts[i].z};
        VehLinkagePoints(&built[i], g, chassisPose, swingarmPose, &first, &second, &joint);
    }
    if (n == 2) {
        // Two closures mirror each other about the line of the pivots: keep
        // the one laid out as the geometry's reference angle says.
        double diff[2];
        for (int i = 0; i < 2; i++) {
            Vec3 z;
            if (rockerOnChassis) {
                const Vec3 world = {built[i].rocker.m[2], built[i].rocker.m[6], built[i].rocker.m[10]};
                Mat4RotateVecInv(&z, chassisPose, &world);
            } else {
                const Vec3 world = {built[i].rod.m[2], built[i].rod.m[6], built[i].rod.m[10]};
                Mat4RotateVecInv(&z, swingarmPose, &world);
            }
            const double a = std::atan2(static_cast<double>(z.y), static_cast<double>(z.z)) * MTH_RAD_TO_DEG;
            diff[i] = std::fabs(MthAngleDiffDeg(a, g->refAngle));
        }
        pick = diff[0] < diff[1] ? 0 : 1;
    }
    const LinkageFrames& lf = built[pick];
    *rockerPose = lf.rocker;
    *rodPose = lf.rod;
    *shockPoint = lf.shockPoint;
    *secondPoint = lf.fixedPoint;
    if (thirdPoint)
        *thirdPoint = lf.joint;
    return 0;
}

int VehLinkageSolve(const BikeGeometry* g, float pivotFraction, float extension, float rod, float* angle)
{
    Vec3 pivot;
    PivotAt(g, pivotFraction, &pivot);
    const float L = extension + g->shockMinLength;
    const int kind = g->rearKind;
    if (kind == BIKE_REAR_CLASSIC)
        return SolveClassic(g, pivot, L, angle);
    if (!IsLinkage(kind))
        return 1;
    const P2 P = Side(pivot);
    if (kind == BIKE_REAR_ROD_CHASSIS)
        return SolveRodChassis(g, pivotFraction, P, L, rod, angle);
    LinkageFrames at0;
    if (PoseAt(g, pivotFraction, rod, 0.0f, &at0) != 0)
        return 1;
    if (kind == BIKE_REAR_ROCKER_CHASSIS)
        return SolveRockerChassis(g, at0, P, L, rod, angle);
    if (kind == BIKE_REAR_ROD_SWINGARM)
        return SolveRodSwingarm(g, at0, P, L, rod, angle);
    return SolveRockerSwingarm(g, at0, pivotFraction, P, L, rod, angle);
}

int VehLinkageRatioTable(const BikeGeometry* g, float pivotFraction, float swingarmLength, float extensionOffset,
                         float rod, float table[LINKAGE_RATIO_STEPS])
{
    const float S = g->rearLength;
    float angles[LINKAGE_RATIO_STEPS + 1] = {};
    bool solved[LINKAGE_RATIO_STEPS + 1];
    for (int i = 0; i <= LINKAGE_RATIO_STEPS; i++) {
        const float extension = extensionOffset + S * (1.0f - static_cast<float>(i) / kSteps);
        solved[i] = VehLinkageSolve(g, pivotFraction, extension, rod, &angles[i]) == 0;
    }
    bool usable[LINKAGE_RATIO_STEPS];
    int anyUsable = -1;
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++) {
        const float t =
            static_cast<float>((angles[i] - angles[i + 1]) * MTH_DEG_TO_RAD) * swingarmLength / (S / kSteps);
        // The rear step divides by the ratio: a hundredth the linkage cannot
        // reach, or where it does not move, gets no entry of its own.
        usable[i] = solved[i] && solved[i + 1] && std::isfinite(t) && t != 0.0f;
        table[i] = usable[i] ? t : 0.0f;
        if (usable[i])
            anyUsable = i;
    }
    if (anyUsable < 0) {
        for (int i = 0; i < LINKAGE_RATIO_STEPS; i++)
            table[i] = 1.0f;
        return 0;
    }
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++) {
        if (usable[i])
            continue;
        for (int d = 1;; d++) {
            if (i - d >= 0 && usable[i - d]) {
                table[i] = table[i - d];
                break;
            }
            if (i + d < LINKAGE_RATIO_STEPS && usable[i + d]) {
                table[i] = table[i + d];
                break;
            }
        }
    }
    return 0;
}

float BikeLinkageRatioAt(const float table[LINKAGE_RATIO_STEPS], float fraction)
{
    if (!(fraction > 0.0f))
        return table[0];
    if (fraction >= 1.0f)
        return table[LINKAGE_RATIO_STEPS - 1];
    const float s = 99.0f * fraction;
    const int i = static_cast<int>(s);
    if (i >= LINKAGE_RATIO_STEPS - 1)
        return table[LINKAGE_RATIO_STEPS - 1];
    return table[i] + (table[i + 1] - table[i]) * (s - static_cast<float>(i));
}

int VehLinkageAngle(const BikeGeometry* g, float extension, float* angle)
{
    if (g->frontKind != BIKE_FRONT_PUSH_ARM && g->frontKind != BIKE_FRONT_TRAIL_ARM)
        return 1;
    const Vec3& s = g->steerFsusp;
    const Vec3 lower = {g->frontLower.x + s.x - g->fsuspJoint.x, g->frontLower.y + s.y - g->fsuspJoint.y,
                        g->frontLower.z + s.z - g->fsuspJoint.z};
    const double a = Vec3DistanceF(&s, &lower);
    const double b = Vec3DistanceF(&s, &g->frontUpper);
    const double d = Vec3DistanceF(&g->frontUpper, &lower);
    const double L = static_cast<double>(extension) + g->frontMinLength;
    const double c = (b * b - L * L + a * a) / (2.0 * a * b);
    const double c0 = (b * b - d * d + a * a) / (2.0 * a * b);
    if (!(c >= -1.0 && c <= 1.0) || !(c0 >= -1.0 && c0 <= 1.0))
        return 1;
    *angle = static_cast<float>((Acos(c) - Acos(c0)) * MTH_RAD_TO_DEG);
    return 0;
}
