// Shared body helpers. The probe weights are summed and divided in single
// precision in a fixed order, so every vehicle gets the same bits.
#include "engine/vehicles/veh_body.h"

#include <cmath>

int VehProbeWeights(float weights[VEH_PROBES])
{
    float sum = 0.0f;
    for (int i = 0; i < VEH_PROBE_ROWS; i++) {
        for (int j = -1; j <= 1; j++) {
            // Row 2 with j = 0 is the middle probe, index 7, where both Gaussians peak.
            const float weight =
                MthGaussian(static_cast<float>(i - 2), 1.0f) * MthGaussian(static_cast<float>(j), 0.6666667f);
            weights[3 * i + j + 1] = weight;
            sum += weight;
        }
    }
    for (int k = 0; k < VEH_PROBES; k++)
        weights[k] /= sum;
    return 0;
}

int VehMassTransform(dMass* mass, const Mat4* pose, const Vec3* point)
{
    // ODE pads each row of a dMatrix3 to four entries; only the pose's rotation goes in here.
    dMatrix3 r = {pose->m[0], pose->m[1], pose->m[2], 0,          pose->m[4],  pose->m[5],
                  pose->m[6], 0,          pose->m[8], pose->m[9], pose->m[10], 0};
    // The rotation must come before the translation, as it turns the mass about the frame's origin
    // and would swing an offset already added.
    dMassRotate(mass, r);
    Vec3 at = {0.0f, 0.0f, 0.0f};
    if (point)
        at = *point;
    Vec3 t;
    Mat4TransformPoint(&t, pose, &at);
    dMassTranslate(mass, t.x, t.y, t.z);
    return 0;
}

bool VehFinitePositive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

bool VehMassOk(const dMass& mass)
{
    if (!std::isfinite(mass.mass))
        return false;
    for (int i = 0; i < 12; i++) {
        if (!std::isfinite(mass.I[i]))
            return false;
    }
    return dMassCheck(&mass) != 0;
}

bool VehBoxMass(dMass* m, double mass, const Vec3& box)
{
    // Zeroed before the tests, so refused input leaves a zero mass and not stale values.
    dMassSetZero(m);
    if (!VehFinitePositive(mass) || !VehFinitePositive(box.x) || !VehFinitePositive(box.y) || !VehFinitePositive(box.z))
        return false;
    dMassSetBoxTotal(m, static_cast<dReal>(mass), box.x, box.y, box.z);
    // Finite input can still overflow in the cast or the inertia, so the result is checked as
    // well.
    return VehMassOk(*m);
}

bool VehParameterMass(dMass* m, double mass, const Vec3& inertia)
{
    dMassSetZero(m);
    if (!VehFinitePositive(mass))
        return false;
    // The inertia is not tested beforehand; VehMassOk refuses it when it is not finite or not
    // positive definite.
    dMassSetParameters(m, static_cast<dReal>(mass), 0, 0, 0, inertia.x, inertia.y, inertia.z, 0, 0, 0);
    return VehMassOk(*m);
}

void VehWakePose(Mat4* pose, Vec3 direction, Vec3 centre)
{
    Mat4 f;
    Mat4Identity(&f);
    Mat4FromDirection(&f, &direction, 0.0f);
    // After the transpose the centre goes into the last column, which makes f the frame-to-world
    // pose; its inverse takes the world into the frame, with the centre landing on the origin.
    Mat4Transpose(&f, &f);
    f.m[3] = centre.x, f.m[7] = centre.y, f.m[11] = centre.z;
    f.m[12] = f.m[13] = f.m[14] = 0.0f;
    f.m[15] = 1.0f;
    Mat4InverseRigid(pose, &f);
}
