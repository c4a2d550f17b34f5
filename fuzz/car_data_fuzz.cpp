// Car data files with their geometry files. The first byte picks the tyre-set
// file (even: the demo car's, odd: the fixture cars'); the rest up to a line
// "%%" is the data file, the rest after it the geometry file "fuzz_geom.cfg"
// beside it (the demo car's geometry when there is no such line). The demo
// car's and the fixture cars' engine curves lie beside them as "engine.cfg"
// and "fixture_engine.cfg". A car that loads has its tables and choices
// checked against their bounds and its curves evaluated.
#include "engine/vehicles/car/car_files.h"
#include "engine/vehicles/curve_eval.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A failed check is a loader fault: abort so the fuzzer keeps the input.
void FuzzCheck(bool ok)
{
    if (!ok)
        std::abort();
}

void FuzzCheckChoice(int current, int count)
{
    FuzzCheck(current >= 0 && current <= (count > 0 ? count - 1 : 0));
}

void FuzzCheckCar(const LocalCar* car)
{
    const CarGeometry& g = car->geometry;
    FuzzCheck(g.axleCount >= 0 && g.axleCount <= CAR_MAX_AXLES);
    for (int a = 0; a < g.axleCount; a++) {
        const CarAxleData& data = g.axles[a];
        FuzzCheck(data.kind >= CAR_SUSP_BEAM && data.kind <= CAR_SUSP_SOLID);
        FuzzCheck(data.linkageCount >= 0 && data.linkageCount <= CAR_MAX_LINKAGES);
        const CarAxle& axle = car->axles[a];
        for (const CarShock& s : axle.shocks) {
            FuzzCheck(s.bumpCount <= CAR_MAX_DAMPER_CHOICES && s.reboundCount <= CAR_MAX_DAMPER_CHOICES);
            FuzzCheckChoice(s.bumpCurrent, s.bumpCount);
            FuzzCheckChoice(s.reboundCurrent, s.reboundCount);
        }
        float y = 0;
        for (const CarAxleSide& side : axle.sides) {
            for (float x : {-1.0f, 0.0f, 0.05f, 1e3f})
                VehCurveEval(&side.motionRatio, x, &y);
        }
    }
    const CarEngineData& e = car->engine;
    FuzzCheck(e.limiterCount >= 0 && e.limiterCount <= CAR_MAX_LIMITERS);
    FuzzCheck(e.inverseRatio > 0);
    float y = 0;
    for (float x : {-10.0f, 0.0f, 50.0f, 1e6f}) {
        VehCurveEval(&e.torque, x, &y);
        VehCurveEval(&e.brake, x, &y);
    }
    const CarGearboxData& gb = car->gearbox;
    FuzzCheck(gb.gearCount >= 0 && gb.gearCount <= CAR_MAX_GEARS);
    FuzzCheck(gb.setCount >= 0 && gb.setCount <= CAR_MAX_GEARING_SETS);
    for (int s = 0; s < gb.setCount; s++) {
        const CarGearingSet& set = gb.sets[s];
        for (int gear = 0; gear < gb.gearCount; gear++)
            FuzzCheckChoice(set.gearCurrent[gear], set.ratioCount);
        for (int r = 0; r < set.ratioCount; r++)
            FuzzCheck(set.ratios[r].first != 0 && set.ratios[r].second != 0);
    }
    const CarDrivelineData& d = car->driveline;
    FuzzCheckChoice(d.finalCurrent, d.finalCount);
    FuzzCheckChoice(d.main.rampCurrent, d.main.rampCount);
    FuzzCheckChoice(car->brakes.leverageCurrent, car->brakes.leverageCount);
    FuzzCheckChoice(car->brakes.cylinderCurrent, car->brakes.cylinderCount);
    FuzzCheckChoice(car->steering.pitmanCurrent, car->steering.pitmanCount);
    FuzzCheckChoice(car->steering.pistonCurrent, car->steering.pistonCount);
    static auto* slots = static_cast<VehTyreSetSlots*>(std::calloc(1, sizeof(VehTyreSetSlots)));
    CarBuildTyreSetSlots(&car->tyres, slots);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWorkFolder();
    FuzzCopySource("data/cars/demo2000/geometry.cfg", "car/geometry.cfg");
    FuzzCopySource("data/cars/demo2000/engine.cfg", "car/engine.cfg");
    FuzzCopySource("data/cars/demo2000/tyres/tyresets.cfg", "car/tyresets.cfg");
    FuzzCopySource("data/cars/demo2000/tyres/slick_front.cfg", "car/slick_front.cfg");
    FuzzCopySource("data/cars/demo2000/tyres/slick_rear.cfg", "car/slick_rear.cfg");
    FuzzCopySource("data/cars/demo2000/tyres/wet.cfg", "car/wet.cfg");
    FuzzCopySource("tests/fixtures/cars/engine.cfg", "car/fixture_engine.cfg");
    FuzzCopySource("tests/fixtures/cars/tyres.cfg", "car/tyres.cfg");
    FuzzCopySource("tests/fixtures/cars/tyre.cfg", "car/tyre.cfg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    const char* tyres = (mode & 1) ? "car/tyres.cfg" : "car/tyresets.cfg";
    static const char kSplit[] = "\n%%\n";
    const void* found = memmem(data, size, kSplit, sizeof(kSplit) - 1);
    if (found) {
        const size_t dataSize = static_cast<size_t>(static_cast<const uint8_t*>(found) - data) + 1;
        const size_t skip = dataSize + sizeof(kSplit) - 2;
        FuzzWriteFile("car/fuzz.cfg", data, dataSize);
        FuzzWriteFile("car/fuzz_geom.cfg", data + skip, size - skip);
    } else {
        static const std::string demoGeometry = FuzzReadSource("data/cars/demo2000/geometry.cfg");
        FuzzWriteFile("car/fuzz.cfg", data, size);
        FuzzWriteFile("car/fuzz_geom.cfg", demoGeometry.data(), demoGeometry.size());
    }
    static auto* car = static_cast<LocalCar*>(std::calloc(1, sizeof(LocalCar)));
    std::memset(static_cast<void*>(car), 0, sizeof(LocalCar));
    if (CarLoadData(car, "car/fuzz.cfg", tyres) == 0)
        FuzzCheckCar(car);
    CarFreeData(car);
    return 0;
}
