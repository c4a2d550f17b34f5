// The visor's rain parameters ("effects\visor\rain_params.cfg", content a
// track or mod may ship) and the onboard view's tuning ("misc\view.cfg"),
// loaded as the on-track screen does, then the visor ridden through a few
// rainy frames so that the values read drive the drops.
//   byte 0: frames (low 4 bits), the camera kind (bit 4)
//   bytes 1-4: the bike's speed in cm/s (the physics gives finite speeds)
//   the rest: the rain file, then after a zero byte the view file
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "fuzz/game_fuzz.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "interface/bike_records.h"

namespace {

// The visor's effects load; everything else keeps the defaults' answers.
int Service(int opcode, va_list)
{
    return opcode == EC_SCN_EFFECT_LOAD ? 0 : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    GameFuzzStart(Service);
    const int frames = data[0] & 15, cameraKind = (data[0] >> 4) & 1;
    uint32_t centimetres;
    std::memcpy(&centimetres, data + 1, 4);
    const float speed = static_cast<float>(centimetres % 100000) / 100.0f;
    const uint8_t* rest = data + 5;
    const size_t left = size - 5;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(rest, 0, left));
    const size_t rainSize = zero ? static_cast<size_t>(zero - rest) : left;
    mkdir("effects", 0755);
    mkdir("effects/visor", 0755);
    mkdir("misc", 0755);
    GameFuzzWriteFile("effects/visor/rain_params.cfg", rest, rainSize);
    if (zero) {
        GameFuzzWriteFile("misc/view.cfg", zero + 1, left - rainSize - 1);
    }

    ViewLoad(1, 0);
    static BikeTelemetry state;
    std::memset(&state, 0, sizeof state);
    state.chassisPose[0] = state.chassisPose[5] = state.chassisPose[10] = state.chassisPose[15] = 1.0f;
    state.speed = speed;
    state.velocity[2] = speed;
    for (int f = 0; f < frames; f++) {
        state.clockMs += 50;
        state.distanceRidden += 2.5f;
        ViewUpdateVisor(1, VISOR_WEATHER_RAIN, &state, cameraKind);
    }
    ViewSave();
    return 0;
}
