/*
 * Feeds plug-ins with the state of a running bike. GamTelemetrySnapshot asks the engine which
 * vehicle tick is being handled; a stop notice goes to the bound handler, and a clock notice leads
 * to a new record. That record is filled from the bike's telemetry and then its state, with units
 * and axis order changed for plug-ins, and sent with the bike's clock and its place on the lap.
 * The two bound functions are optional and are kept here between ticks.
 */
#include "game/shell/telemetry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/vehicle_records.h"

namespace {

// While this is null the finish line counts as 0, so the lap fraction is measured from the start
// of the centre line.
GamFinishLineQuery sFinishLineQuery = nullptr;
GamBikeStoppedFn sBikeStopped = nullptr;

// The bike's telemetry record belongs to the bike model; the game reads the
// few fields it forwards at their places in the shared record.
constexpr int kTelChassisPose = offsetof(BikeTelemetry, chassisPose);
// These offsets follow the record if its fields move, but not if a field changes type: the
// ReadFloat or ReadInt used on each must still match.
constexpr int kTelVelocity = offsetof(BikeTelemetry, velocity);
constexpr int kTelSpeed = offsetof(BikeTelemetry, speed);
constexpr int kTelAngularVelocity = offsetof(BikeTelemetry, angularVelocity); // rad/s
constexpr int kTelSteerAngle = offsetof(BikeTelemetry, steerAngle);
constexpr int kTelSteerTorqueMean = offsetof(BikeTelemetry, steerTorqueMean);
// The kWheel offsets count from the start of one wheel's block, so they need this base plus the
// wheel index times kTelWheelSize.
constexpr int kTelWheels = offsetof(BikeTelemetry, wheels); // front first
constexpr int kTelWheelSize = sizeof(BikeTelemetryWheel);
constexpr int kWheelSpin = offsetof(BikeTelemetryWheel, spin);
constexpr int kWheelLoadedRadius = offsetof(BikeTelemetryWheel, loadedRadius);
constexpr int kWheelContact = offsetof(BikeTelemetryWheel, inContact); // 0 no contact
constexpr int kWheelSurface = offsetof(BikeTelemetryWheel, surfaceMaterial);
constexpr int kWheelTyreTemperatures = offsetof(BikeTelemetryWheel, tyreTemperatures);
constexpr int kWheelBrakePressure = offsetof(BikeTelemetryWheel, brakePressure);
constexpr int kTelFrontTravel = offsetof(BikeTelemetry, frontTravel);
constexpr int kTelFrontTravelSpeed = offsetof(BikeTelemetry, frontTravelVelocity);
constexpr int kTelRearTravel = offsetof(BikeTelemetry, rearTravel);
constexpr int kTelRearTravelSpeed = offsetof(BikeTelemetry, rearTravelVelocity);
constexpr int kTelEngineThrottle = offsetof(BikeTelemetry, engineThrottle);
constexpr int kTelEngineSpeed = offsetof(BikeTelemetry, engineSpeed); // revolutions per second
constexpr int kTelFuel = offsetof(BikeTelemetry, fuel);
constexpr int kTelEngineTemperature = offsetof(BikeTelemetry, engineTemperature);
constexpr int kTelWaterTemperature = offsetof(BikeTelemetry, waterTemperature);
constexpr int kTelThrottle = offsetof(BikeTelemetry, throttleInput);
constexpr int kTelFrontBrake = offsetof(BikeTelemetry, frontBrakeInput);
constexpr int kTelRearBrake = offsetof(BikeTelemetry, rearBrakeInput);
constexpr int kTelClutch = offsetof(BikeTelemetry, clutchInput);
constexpr int kTelGear = offsetof(BikeTelemetry, gear);
constexpr int kTelFallen = offsetof(BikeTelemetry, riderFallen);
constexpr int kTelRiderLean = offsetof(BikeTelemetry, riderLean);
constexpr int kTelClockMs = offsetof(BikeTelemetry, clockMs);
constexpr int kTelSampledVector4 = offsetof(BikeTelemetry, motionHistory[3]); // the fourth of five
constexpr int kTelPitchAngle = offsetof(BikeTelemetry, pitchAngle);
constexpr int kTelLeanAngle = offsetof(BikeTelemetry, leanAngle);

// Offsets into the bike's state record (BikeStateInfo).
constexpr int kStatePitLimiter = 96;
// These are plain numbers and do not follow a change of BikeStateInfo. The four map characters at
// 108 end at 112, and the three levels there end at 124, where the cut bits begin.
constexpr int kStateEcuPage = 104;
constexpr int kStateEngineMap = 108; // char[4]
constexpr int kStateEcuLevels = 112; // int[3]
constexpr int kStateEcuCutBits = 124;

// The averaging channel of the bike that belongs to the plug-in feed.
constexpr int kTelemetryChannel = 2;

// Copying the bytes avoids alignment and aliasing trouble. The offset is not checked, so the
// caller must keep it and the four bytes after it inside the block.
float ReadFloat(const unsigned char* block, int offset)
{
    float value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

int32_t ReadInt(const unsigned char* block, int offset)
{
    int32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

void ReadFloats(float* out, const unsigned char* block, int offset, int count)
{
    std::memcpy(out, block + offset, sizeof(float) * static_cast<size_t>(count));
}

// Engine revolutions per second as whole rpm, toward zero. A diverged
// simulation can hand over NaN or a huge value; plug-ins then get 0 or the
// int limit rather than whatever the conversion happens to produce.
int32_t RpmOf(float revsPerSecond)
{
    // The product is formed in double, where no finite float times 60 can overflow. For example,
    // 100.125 revolutions per second give 6007.5, returned as 6007.
    const double rpm = static_cast<double>(revsPerSecond) * 60.0;
    // Only NaN differs from itself. It must be caught here, as it would pass both limit tests
    // below and reach the cast.
    if (!(rpm == rpm))
        return 0;
    // Converting a double outside the int range is undefined, so both ends, infinities included,
    // are settled before the cast.
    if (rpm >= 2147483647.0)
        return INT32_MAX;
    if (rpm <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(rpm);
}

float RadToDeg(float radians)
{
    return static_cast<float>(MthRadToDeg(radians));
}

// Where along the lap the bike is: 0 on the finish line, growing toward 1.
// A track without a centre line has no lap to place it on.
float LapFraction(float along, float finishLine, float lapLength)
{
    // Written as a negated test so that a NaN length is turned away along with zero and negative
    // ones.
    if (!(lapLength > 0.0f))
        return 0.0f;
    // With the finish line at 900 on a lap of 1000, a bike at 950 gives 0.05; one at 100 gives
    // -800, wrapped to 200, so 0.2. Only one lap is added, so both positions must lie within the
    // same lap length.
    float d = along - finishLine;
    if (d < 0.0f)
        d += lapLength;
    return d / lapLength;
}

void FillFromTelemetry(PluginRunTelemetry* r, const unsigned char* tel)
{
    Mat4 pose;
    ReadFloats(pose.m, tel, kTelChassisPose, 16);

    r->engineSpeed = RpmOf(ReadFloat(tel, kTelEngineSpeed));
    r->engineTemperature = ReadFloat(tel, kTelEngineTemperature);
    r->coolantTemperature = ReadFloat(tel, kTelWaterTemperature);
    r->gear = ReadInt(tel, kTelGear);
    r->fuel = ReadFloat(tel, kTelFuel);
    r->speed = ReadFloat(tel, kTelSpeed);
    // The pose is stored row by row, four values to a row, and the position is the last value of
    // each of the first three rows.
    r->position[0] = pose.m[3];
    r->position[1] = pose.m[7];
    r->position[2] = pose.m[11];
    ReadFloats(r->velocity, tel, kTelVelocity, 3);
    ReadFloats(r->acceleration, tel, kTelSampledVector4, 3);
    // Packs the rotation part into nine values without the position column: pose element 5, row 1
    // and column 1, lands in element 4.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r->orientation[row * 3 + col] = pose.m[row * 4 + col];

    // Plug-ins take heading first: yaw, pitch, roll.
    Vec3 euler;
    Mat4ToEuler(&euler, &pose);
    r->yaw = euler.y;
    r->pitch = euler.x;
    r->roll = euler.z;
    float spin[3];
    ReadFloats(spin, tel, kTelAngularVelocity, 3);
    // The first two axes change places to match the yaw, pitch, roll order above, and radians
    // become degrees: a spin[1] of 1 is sent as about 57.3 in element 0.
    r->angularVelocity[0] = RadToDeg(spin[1]);
    r->angularVelocity[1] = RadToDeg(spin[0]);
    r->angularVelocity[2] = RadToDeg(spin[2]);

    r->chassisAngle1 = ReadFloat(tel, kTelPitchAngle);
    r->chassisAngle2 = ReadFloat(tel, kTelLeanAngle);
    r->frontSuspension = ReadFloat(tel, kTelFrontTravel);
    r->rearSuspension = ReadFloat(tel, kTelRearTravel);
    r->frontSuspensionSpeed = ReadFloat(tel, kTelFrontTravelSpeed);
    r->rearSuspensionSpeed = ReadFloat(tel, kTelRearTravelSpeed);
    r->crashed = ReadInt(tel, kTelFallen);
    r->steer = ReadFloat(tel, kTelSteerAngle);
    r->throttle = ReadFloat(tel, kTelThrottle);
    r->engineThrottle = ReadFloat(tel, kTelEngineThrottle);
    r->frontBrake = ReadFloat(tel, kTelFrontBrake);
    r->rearBrake = ReadFloat(tel, kTelRearBrake);
    r->clutch = ReadFloat(tel, kTelClutch);

    for (int w = 0; w < 2; ++w) {
        const unsigned char* wheel = tel + kTelWheels + w * kTelWheelSize;
        // Speed at the tread is spin times the radius under load: 60 times 0.3 gives 18.
        r->wheelSpeed[w] = ReadFloat(wheel, kWheelSpin) * ReadFloat(wheel, kWheelLoadedRadius);
        // Zero is kept for a wheel off the ground, so surface numbers move up by one: material 0
        // is sent as 1.
        r->wheelContact[w] = ReadInt(wheel, kWheelContact) == 0 ? 0 : ReadInt(wheel, kWheelSurface) + 1;
        // Three temperatures per wheel: the front fills elements 0 to 2, the rear 3 to 5.
        ReadFloats(r->tyreTemperature + 3 * w, wheel, kWheelTyreTemperatures, 3);
        r->brakePressure[w] = ReadFloat(wheel, kWheelBrakePressure);
    }
    r->steerTorque = ReadFloat(tel, kTelSteerTorqueMean);
    r->riderValue = ReadFloat(tel, kTelRiderLean);
}

void FillFromState(PluginRunTelemetry* r, const unsigned char* state)
{
    r->ecu[0] = ReadInt(state, kStatePitLimiter);
    r->ecu[1] = ReadInt(state, kStateEcuPage);
    std::memcpy(r->engineMap, state + kStateEngineMap, sizeof r->engineMap);
    // The last byte is overwritten, so plug-ins get a terminated string even if the state's
    // characters fill the field.
    r->engineMap[sizeof r->engineMap - 1] = '\0';
    // The three levels take elements 0 to 2, leaving the last for the cut bits.
    for (int i = 0; i < 3; ++i)
        r->ecuMore[i] = ReadInt(state, kStateEcuLevels + 4 * i);
    r->ecuMore[3] = ReadInt(state, kStateEcuCutBits);
}

} // namespace

void GamBindFinishLineQuery(GamFinishLineQuery query)
{
    sFinishLineQuery = query;
}

void GamBindBikeStopped(GamBikeStoppedFn handler)
{
    sBikeStopped = handler;
}

// Returns 0 when a record was sent or the notice called for none, and 1 when the bike's telemetry
// or its place on the track could not be had; nothing is sent then.
int GamTelemetrySnapshot()
{
    int world = 0, notice = 0, vehicleId = 0, timer = 0;
    EngModGetVehicleTick(&world, &notice, &vehicleId, &timer);
    // Notices other than the clock end here, so a stopped bike reaches its handler without a
    // record being sent.
    if (notice != VEH_TICK_CLOCK) {
        if (notice == VEH_TICK_BIKE_STOPPED && sBikeStopped)
            sBikeStopped(world, vehicleId);
        return 0;
    }

    // A local car or kart ticks too; it has no bike record to send.
    BikeTelemetry telemetry = {};
    if (EngBikeGetTelemetry(vehicleId, &telemetry, kTelemetryChannel) != 0)
        return 1;
    const unsigned char* tel = reinterpret_cast<const unsigned char*>(&telemetry);

    float along = 0.0f, lateral = 0.0f;
    // The offsets are in bytes: pose elements 3, 7 and 11 times the four bytes of a float.
    const float x = ReadFloat(tel, kTelChassisPose + 3 * 4);
    const float y = ReadFloat(tel, kTelChassisPose + 7 * 4);
    const float z = ReadFloat(tel, kTelChassisPose + 11 * 4);
    // The query takes x, z and then y, not the order in which the pose holds them.
    if (EngPhyTrackContactQuery(world, x, z, y, &along, &lateral) != 0)
        return 1;

    // Both start at 0, so with no finish line bound the lap is still measured, from 0.
    float lapLength = 0.0f, finishLine = 0.0f;
    EngPhyTrackGetCentreLength(world, &lapLength);
    if (sFinishLineQuery)
        sFinishLineQuery(&finishLine);
    const float lapFraction = LapFraction(along, finishLine, lapLength);

    PluginRunTelemetry record = {};
    FillFromTelemetry(&record, tel);
    BikeStateInfo state = {};
    EngBikeGetState(vehicleId, &state, 0, 0);
    FillFromState(&record, reinterpret_cast<const unsigned char*>(&state));

    // Dividing by 1000.0 keeps the part below a second: 1500 ms gives 1.5, where whole-number
    // division would give 1.
    const float seconds = static_cast<float>(ReadInt(tel, kTelClockMs) / 1000.0);
    EngPlgSendRunTelemetry(timer, &record, static_cast<int>(sizeof record), seconds, lapFraction);
    return 0;
}
