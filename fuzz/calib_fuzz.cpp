// Calibration files ("calib.txt"): whatever loads must save and load again.
#include "engine/input/inp_joystick.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile("calib.txt", data, size);
    if (InpLoadCalibration("calib.txt") != 0)
        return 0;
    if (InpSaveCalibration("saved.txt") != 0 || InpLoadCalibration("saved.txt") != 0)
        std::abort();
    return 0;
}
