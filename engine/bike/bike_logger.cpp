// The data logger's ring, its samples and its file.
#include "engine/bike/bike_logger.h"

#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"

#include <cassert>
#include <cstring>

namespace {

// Writes values into consecutive slots.
struct Slots {
    // The next slot to write. Nothing here checks bounds; the asserts at the end of FillWheel and
    // BikeLoggerFill compare the final position with the layout.
    float* at;
    void F(double v) { *at++ = static_cast<float>(v); }
    void I(int32_t v)
    {
        // Copies the integer's bits rather than its value, so a reader has to take this slot back
        // as an int32_t; read as a float, gear 3 would not show as 3.0.
        std::memcpy(at, &v, sizeof(v));
        at++;
    }
    void V(const Vec3& v) { F(v.x), F(v.y), F(v.z); }
    void M(const Mat4& m)
    {
        std::memcpy(at, m.m, sizeof(m.m));
        at += 16;
    }
    // Skipped slots are not written. They read as zero because BikeLoggerFill clears the whole
    // sample first.
    void Skip(int n) { at += n; }
};

Mat4 PoseOf(dBodyID body, const Vec3* centre)
{
    // Without a body the result is an all-zero matrix, not an identity, so an absent body can be
    // told from one at the origin.
    Mat4 m = {};
    if (body)
        PhyGetBodyMatrix(body, &m, centre);
    return m;
}

Mat4 Translated(const Mat4& pose, const Vec3& p)
{
    Mat4 t, out;
    Mat4Identity(&t);
    Mat4AddTranslation(&t, p.x, p.y, p.z);
    Mat4Mul(&out, &pose, &t);
    return out;
}

// The axle hinge's rotation (its x axis along the joint's axis) at each of
// its two anchors.
void HingeFrames(dJointID hinge, Mat4* first, Mat4* second)
{
    *first = *second = Mat4{};
    // Both frames stay all zero when the wheel has no hinge.
    if (!hinge)
        return;
    dVector3 axis, a1, a2;
    dJointGetHingeAxis(hinge, axis);
    dJointGetHingeAnchor(hinge, a1);
    dJointGetHingeAnchor2(hinge, a2);
    const Vec3 x = Unit(V3(axis), Vec3{1.0f, 0.0f, 0.0f});
    // Crossing with the vertical keeps z level, and z cross x then completes a right-handed frame.
    // For an axle along (1, 0, 0) this gives z = (0, 0, 1) and y = (0, 1, 0).
    const Vec3 z = Unit(Cross(x, Vec3{0.0f, 1.0f, 0.0f}), Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 y = Cross(z, x);
    *first = Frame(x, y, z, V3(a1));
    *second = Frame(x, y, z, V3(a2));
}

void FillWheel(const LocalBike* bike, int i, BikeLogWheel* out)
{
    const BikeWheel& w = bike->wheels[i];
    const BikeWheelContact& c = bike->contact[i];
    const BikeStepState& s = bike->step;
    // The order of the writes below is the record's layout: moving, adding or dropping one shifts
    // every later slot of the wheel.
    Slots o = {out->slot};
    o.M(s.wheelPose[i]);
    o.F(c.kappa), o.F(c.alpha_deg), o.F(c.gamma_deg);
    o.Skip(2);
    o.F(s.wheelSpin[i]);
    o.Skip(3);
    const int set = w.tyreSetCurrent;
    // The index is checked against the count in use and against the array's size before it reaches
    // tyreSets.
    if (set >= 0 && set < w.tyreSetCount && set < BIKE_MAX_TYRE_SETS) {
        for (int z = 0; z < 3; z++)
            o.F(w.tyreSets[set].zone_wear[z]);
        for (int z = 0; z < 3; z++)
            o.F(w.tyreSets[set].zone_temperature[z]);
    } else {
        // Stands for three wear and three temperature values, so the slots that follow keep their
        // places when no tyre set is valid.
        o.Skip(6);
    }
    o.F(bike->run.carcassTemperature[i]);
    o.F(bike->run.discTemperature[i]);
    o.V(c.contact_point), o.V(c.display_point), o.V(c.force_vector), o.V(c.slip_velocity), o.V(c.tread_bottom);
    o.V(c.contact_normal);
    o.V(c.low_point);
    o.V(c.halfway);
    o.M(PoseOf(w.body, nullptr));
    Mat4 first, second;
    HingeFrames(w.hinge, &first, &second);
    o.M(first), o.M(second);
    o.F(c.long_moment);
    o.F(c.Fx), o.F(c.Fy), o.F(c.Mz), o.F(c.mu_x), o.F(c.radial_force);
    o.F(c.mu_y);
    // Each sample takes ten slots: the point (3), a contact flag that is 1 for a negative gap, the
    // ground position (3) and its normal (3).
    for (const ContactSample& p : w.samples) {
        o.V(p.point);
        o.F(p.gap < 0.0f ? 1.0f : 0.0f);
        o.F(p.ground.x), o.F(p.ground.height), o.F(p.ground.z);
        o.F(p.ground.normal[0]), o.F(p.ground.normal[1]), o.F(p.ground.normal[2]);
    }
    o.F(c.min_gap);
    o.V(c.ground_point), o.V(c.ground_normal);
    for (const Vec3& p : c.sinkage_profile) {
        o.V(p);
        // Pads each profile point to four slots.
        o.Skip(1);
    }
    o.V(c.contact_point), o.V(c.contact_normal);
    o.V(c.tread_bottom);
    // The steering step's axle-line intersection: the display frame's
    // lateral axis reaches from the contact to it.
    const float* axle = s.steer.axleLine[i];
    o.F(axle[0]);
    // The lateral axis is scaled by axle[0] / axle[1]: 0.6 over 0.3 doubles it. A zero divisor
    // leaves it at scale 1.
    o.V(Col(c.display_slip_frame, 0) * (axle[1] != 0.0f ? axle[0] / axle[1] : 1.0f));
    o.V(Col(c.display_slip_frame, 1));
    assert(o.at == out->slot + BIKE_LOG_WHEEL_SLOTS);
}

} // namespace

void BikeLoggerFill(const LocalBike* bike, BikeLogSample* out)
{
    // Must come before any write, since skipped slots and the first nine head slots are not filled
    // below.
    std::memset(out, 0, sizeof(*out));
    const BikeStepState& s = bike->step;
    const BikeDriveState& d = bike->drive;
    const BikeGeometry& g = bike->geometry;
    const double primary = bike->run.primaryRatio;

    // Starts at head slot 9 and writes 24 values, ending at 33 as the closing assert expects.
    Slots h = {out->head + 9};
    h.F(d.engine.engineOmega * primary);
    h.F(d.shafts.inputSpeed), h.F(d.shafts.outputSpeed);
    h.F(bike->run.engineSpeed);
    // Speed is multiplied by the ratio and torque divided by it, which keeps their product
    // unchanged: at 0.5, a speed of 1000 logs as 500 and a torque of 50 as 100. A zero ratio logs
    // 0 instead of dividing.
    h.F(primary != 0.0 ? d.engine.engineTorque / primary : 0.0);
    h.F(d.engine.clutchTorque), h.F(d.engine.clutchSpeedRatio);
    h.F(bike->contact[1].axle_torque), h.F(s.axleTotal[1]);
    h.I(d.gearbox.gear);
    h.F(d.gearbox.phase), h.F(d.gearbox.timer), h.F(d.gearbox.target), h.F(d.gearbox.downshift),
        h.F(d.gearbox.semiFlags);
    h.F(d.shafts.clutchTorqueCopy);
    h.F(-s.wheelTorqueResidue * bike->setupValues.finalDrive);
    h.F(s.lean), h.F(bike->run.appliedThrottle), h.F(s.frontBrake), h.F(s.rearBrake);
    h.F(d.engine.clutchEngagement);
    h.F(s.riderLateral), h.F(s.riderForeAft);

    FillWheel(bike, 0, &out->wheels[0]);
    FillWheel(bike, 1, &out->wheels[1]);

    // body[i] is sample slot 771 + i.
    Slots b = {out->body};
    // The trailing numbers name the slot where a line or its group starts. This matrix takes 771
    // to 786, the next four values 787 to 790 and the skip 791, which puts massCentreLean on 792.
    // A value added between must be taken out of a following Skip.
    b.M(s.steerPose); // 771
    // Steering angle as a share of the lock: 15 with a lock of 30 logs 0.5, and a zero lock logs
    // 0.
    b.F(bike->steering.lock != 0.0 ? s.steerAngle / bike->steering.lock : 0.0);
    b.F(s.steerTorque);
    b.F(s.steerAngle), b.F(s.steerRate);
    b.Skip(1);
    b.F(s.massCentreLean); // 792
    b.F(s.steer.massLeanRate), b.F(BikeRingMean(s.steer.massLeanRates));
    b.F(s.steer.leanTarget); // 795
    b.Skip(4);
    b.F(s.steer.lean); // 800
    b.F(s.leanVertical);
    b.Skip(10);
    b.F(s.gravityMoment); // 812
    b.F(s.headReaction);
    b.M(PoseOf(bike->steering.body, &g.steerMass)); // 814
    b.Skip(32);
    b.F(s.headFlex[0]); // 862
    b.M(s.forkPose);
    b.Skip(6);
    const BikeFrontSuspensionState& f = bike->frontState;
    b.F(f.travel), b.F(-f.v), b.F(f.springForce), b.F(f.airForce), b.F(f.damperForce), b.F(f.force); // 885
    b.Skip(4);
    // A rigid front passes a null body, so PoseOf logs zeros there; the hardtail rear is treated
    // the same way below.
    b.M(PoseOf(g.frontKind != BIKE_FRONT_RIGID ? bike->frontSuspension.body : nullptr, &g.fsuspMass)); // 895
    b.M(s.swingarmPose);                                                                               // 911
    b.Skip(6);
    b.F(bike->rearState.wheelTravel), b.F(bike->rearState.wheelTravelRate); // 933
    b.Skip(7);
    b.M(PoseOf(g.rearKind != BIKE_REAR_HARDTAIL ? bike->rearSuspension.body : nullptr, &g.rsuspMass)); // 942
    b.Skip(32);
    b.F(s.armFlex[0]), b.F(s.armFlex[1]); // 990
    b.I(bike->rider.fallen ? 1 : 0);
    const Mat4 seat = Translated(s.chassisPose, g.rider);
    b.M(seat); // 993
    const BikeRider& r = bike->rider;
    b.F(r.pitch), b.F(r.standBlend), b.F(r.legExtension); // 1009
    b.V(s.accMean);
    b.V(r.couplingForce);
    b.M(PoseOf(r.body, nullptr)); // 1018
    Mat4 target;
    // poseTarget is combined with the chassis pose before logging, as the seat point above is, so
    // the two can be compared.
    Mat4Mul(&target, &s.chassisPose, &r.poseTarget);
    b.M(target); // 1034
    b.V(r.headPoint), b.F(r.headClearance);
    b.V(d.chain.frontTangent), b.V(d.chain.rearTangent); // 1054
    b.M(s.chassisPose);                                  // 1060
    b.Skip(3);
    b.M(PoseOf(bike->chassis.body, &bike->massState.chassisCentre)); // 1079
    b.V(s.massCentreGround), b.V(s.massCentreGroundNoRider);         // 1095
    b.Skip(1);
    b.F(s.wheelbase); // 1102
    b.F(bike->logger.frontLoadShare);
    b.F(s.frontShare), b.F(s.frontShareNoRider);
    b.F(bike->derived.speed); // 1106
    b.V(s.gForce);
    b.F(s.maxAnchorGap); // 1110
    b.F(s.drift), b.F(s.driftRateMean);
    b.Skip(2);
    b.F(s.pitch), b.F(s.pitchRate), b.F(s.pitchRateMean), b.F(s.pitchAccMean); // 1115
    b.M(s.contactLine);                                                        // 1119
    // The air stability's level frame, not the pitched one: the pitch and
    // yaw aids measure in it, and the pitched frame is only it turned by the
    // pitch they measured.
    b.M(r.levelFrame); // 1135
    // 1151: the stability and slide aids' words.
    b.F(s.standstill), b.F(s.pushState), b.F(s.holdValid), b.F(s.wheelingLimit), b.F(s.frontCeiling),
        b.F(s.rearCeiling), b.F(s.slideTorque);
    b.V(s.holdPoint), b.V(s.keptUp);
    b.F(s.riderDetached);
    assert(h.at == out->head + 33 && b.at == out->body + (BIKE_LOG_SLOTS - 771));
}

int BikeLoggerStartRing(LocalBike* bike, int capacity)
{
    // BikeLoggerStep keeps the previous share while neither wheel carries load, so without this
    // reset a new recording could open with a value from the last one.
    bike->logger.frontLoadShare = 0.0f;
    return VehLogStart(&bike->logger.ring, capacity, static_cast<int>(sizeof(BikeLogSample)));
}

void BikeLoggerFree(LocalBike* bike)
{
    VehLogFree(&bike->logger.ring);
}

int BikeLoggerStep(LocalBike* bike)
{
    BikeLogger& l = bike->logger;
    // Returns 0 here as well as after a sample, so the result does not tell whether anything was
    // logged.
    if (!bike->running || !l.ring.on || !l.ring.ring)
        return 0;
    const float front = bike->contact[0].radial_force, rear = bike->contact[1].radial_force;
    // The share is in percent: 1500 front and 500 rear give 75. With no load the last share stays,
    // which also avoids dividing by zero. It is updated before BikeLoggerFill because that copies
    // it into the sample.
    if (front + rear > 0.0f)
        l.frontLoadShare = front / (front + rear) * 100.0f;
    // The slot is filled in place and committed afterwards, so the ring takes in a complete
    // sample.
    BikeLoggerFill(bike, static_cast<BikeLogSample*>(VehLogSlot(&l.ring, sizeof(BikeLogSample))));
    VehLogCommit(&l.ring);
    return 0;
}

int BikeLoggerStart(int id)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    return BikeLoggerStartRing(bike, BIKE_LOG_CAPACITY);
}

int BikeLoggerGet(int id, BikeLogSample* out, int n)
{
    // Cleared before the checks, so a caller that ignores a failure sees zeros and not stale data.
    if (out)
        std::memset(out, 0, sizeof(*out));
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !out)
        return 1;
    const void* sample = VehLogRead(&bike->logger.ring, n, sizeof(BikeLogSample), VEH_LOG_READ_STRICT);
    if (!sample)
        return 1;
    // Hands out a copy, so the caller holds no pointer into the ring's storage.
    std::memcpy(out, sample, sizeof(*out));
    return 0;
}

int BikeLoggerCount(int id, int* out)
{
    if (out)
        *out = 0;
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    // Stricter than BikeLoggerGet: a bike that is not running or a ring that is off gives 1, with
    // *out left at 0.
    if (!bike || !out || !bike->running || !bike->logger.ring.on)
        return 1;
    *out = bike->logger.ring.count;
    return 0;
}

int BikeLoggerSave(int id, const char* path)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    return VehLogSave(&bike->logger.ring, sizeof(BikeLogSample), path);
}
