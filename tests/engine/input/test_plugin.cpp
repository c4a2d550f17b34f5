// A controller plug-in for the input tests, built once per variant: good
// ones of version 3 and 4, and one for each way a plug-in can be wrong. The
// number of controllers comes from MORVALE_TEST_IPL_COUNT so a test can plug
// controllers in and out while the program runs.
#include "engine/input/input_plugin.h"

#include <cstdlib>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int Version()
{
#if defined(IPL_TEST_BADVERSION)
    return 2;
#elif defined(IPL_TEST_GOOD3)
    return 3;
#else
    return 4;
#endif
}

__attribute__((visibility("default"))) int Startup()
{
#if defined(IPL_TEST_FAILSTART)
    return 1;
#else
    return 0;
#endif
}

__attribute__((visibility("default"))) int Shutdown()
{
    return 0;
}

__attribute__((visibility("default"))) int GetNumControllers()
{
#if defined(IPL_TEST_LIAR)
    return 1000000;
#else
    const char* n = std::getenv("MORVALE_TEST_IPL_COUNT");
    return n ? std::atoi(n) : 1;
#endif
}

__attribute__((visibility("default"))) int GetControllerInfo(int number, IplControllerInfo* info)
{
#if defined(IPL_TEST_LIAR)
    // Every field too long or too large, and every controller the same one.
    (void)number;
    std::memset(info, 'L', sizeof(*info));
    info->id = 7;
    info->axisCount = 100;
    info->sliderCount = -5;
    info->buttonCount = 127;
    info->hatCount = 9;
    info->dialCount = 50;
#else
    std::memset(info, 0, sizeof(*info));
    std::strcpy(info->name, "Test Pad");
    // Numbers 0 and 1 share an identity: the program must keep one entry.
    std::strcpy(info->identity, "pad-0");
    info->identity[4] = static_cast<char>('0' + (number == 1 ? 0 : number % 10));
    info->id = 100 + number;
    info->axisCount = 2;
    for (int a = 0; a < 2; a++) {
        info->axes[a][0] = -1000;
        info->axes[a][1] = 1000;
    }
    info->sliderCount = 1;
    info->sliderMax[0] = 100;
    info->buttonCount = 4;
    info->hatCount = 1;
    info->dialCount = 1;
    info->dialMax[0] = 100;
#endif
    return 0;
}

#if !defined(IPL_TEST_MISSING)
__attribute__((visibility("default"))) int GetControllerData(int id, IplControllerData* data)
{
    std::memset(data, 0, sizeof(*data));
    data->axes[0] = static_cast<int16_t>(id);
    // The rest as the test sets it: axis 1, slider, button mask, hat word
    // and dial.
    auto value = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::atoi(v) : 0;
    };
    data->axes[1] = static_cast<int16_t>(value("MORVALE_TEST_IPL_AXIS1"));
    data->sliders[0] = static_cast<int16_t>(value("MORVALE_TEST_IPL_SLIDER"));
    const int buttons = value("MORVALE_TEST_IPL_BUTTONS");
    for (int b = 0; b < 4; b++)
        data->buttons[b] = static_cast<uint8_t>((buttons >> b) & 1);
    data->hats[0] = static_cast<uint16_t>(value("MORVALE_TEST_IPL_HAT"));
    data->dials[0] = static_cast<int8_t>(value("MORVALE_TEST_IPL_DIAL"));
    return 0;
}
#endif

#if defined(IPL_TEST_GOOD4)
static float sRumble, sRumble0, sRumble1;
static int sRumbleCalls;
__attribute__((visibility("default"))) int SetControllerRumble(int id, float a, float b)
{
    sRumble = static_cast<float>(id) + a + b;
    sRumble0 = a;
    sRumble1 = b;
    sRumbleCalls++;
    return 0;
}
__attribute__((visibility("default"))) float TestLastRumble()
{
    return sRumble;
}
// The two strengths of the last call, and how many calls came.
__attribute__((visibility("default"))) int TestRumbleLevels(float* a, float* b)
{
    *a = sRumble0;
    *b = sRumble1;
    return sRumbleCalls;
}
#endif
}
