// A controller plug-in for the input tests, built once per variant: good
// ones of version 3 and 4, and one for each way a plug-in can be wrong. The
// number of controllers comes from MORVALE_TEST_IPL_COUNT so a test can plug
// controllers in and out while the program runs.
#include "engine/input/input_plugin.h"

#include <cstdlib>
#include <cstring>

#ifndef IPL_TEST_BADVERSION
static int sStarted;
#endif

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
#elif !defined(IPL_TEST_BADVERSION)
    sStarted = 1;
    return 0;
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
    info->buttonCount = 4;
#endif
    return 0;
}

#if !defined(IPL_TEST_MISSING)
__attribute__((visibility("default"))) int GetControllerData(int id, IplControllerData* data)
{
    std::memset(data, 0, sizeof(*data));
    data->axes[0] = static_cast<int16_t>(id);
    return 0;
}
#endif

#if defined(IPL_TEST_GOOD4)
static float sRumble;
__attribute__((visibility("default"))) int SetControllerRumble(int id, float a, float b)
{
    sRumble = static_cast<float>(id) + a + b;
    return 0;
}
__attribute__((visibility("default"))) float TestLastRumble()
{
    return sRumble;
}
#endif
}
