// All a controller plug-in (".dli", a shared object) needs: the two records it
// fills and the entries it exports, by these names and unmangled
// (extern "C"). The records are laid out byte for byte as below; plug-ins
// built by anyone with any compiler must agree with them.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Filled by GetControllerInfo; 208 bytes.
struct IplControllerInfo {
    char name[100];    // matched against controller-profile product names
    char identity[40]; // unique per controller; bindings store it
    int32_t id;        // passed to GetControllerData and SetControllerRumble
    int8_t axisCount;  // 0..6
    int8_t unused1;
    int16_t axes[6][3]; // min, max, centre
    int8_t sliderCount; // 0..6
    int8_t unused2;
    int16_t sliderMax[6];
    int8_t buttonCount; // 0..32
    int8_t hatCount;    // 0..2
    int8_t dialCount;   // 0..8
    int8_t dialMax[8];
    int8_t unused3;
};

// Filled by GetControllerData; 68 bytes.
struct IplControllerData {
    int16_t axes[6];
    int16_t sliders[6];
    uint8_t buttons[32]; // non-zero while pressed
    uint16_t hats[2];    // 0 centred, else hundredths of a degree + 1
    int8_t dials[8];
};

#pragma pack(pop)

static_assert(sizeof(IplControllerInfo) == 208);
static_assert(offsetof(IplControllerInfo, identity) == 100);
static_assert(offsetof(IplControllerInfo, id) == 140);
static_assert(offsetof(IplControllerInfo, axisCount) == 144);
static_assert(offsetof(IplControllerInfo, axes) == 146);
static_assert(offsetof(IplControllerInfo, sliderCount) == 182);
static_assert(offsetof(IplControllerInfo, sliderMax) == 184);
static_assert(offsetof(IplControllerInfo, buttonCount) == 196);
static_assert(offsetof(IplControllerInfo, hatCount) == 197);
static_assert(offsetof(IplControllerInfo, dialCount) == 198);
static_assert(offsetof(IplControllerInfo, dialMax) == 199);
static_assert(sizeof(IplControllerData) == 68);
static_assert(offsetof(IplControllerData, sliders) == 12);
static_assert(offsetof(IplControllerData, buttons) == 24);
static_assert(offsetof(IplControllerData, hats) == 56);
static_assert(offsetof(IplControllerData, dials) == 60);

// Interface versions the program accepts; 4 adds SetControllerRumble.
constexpr int IPL_VERSION_3 = 3;
constexpr int IPL_VERSION_4 = 4;

// The exports, by name: "Version", "Startup" (0 when ready), "Shutdown",
// "Update" (optional, once a frame first), "Reset" (optional, at input
// capture), "GetNumControllers", "GetControllerInfo" (controller number
// 0..count-1), "GetControllerData" (controller id), "SetControllerRumble"
// (version 4, optional).
extern "C" {
typedef int (*IplVersionFn)();
typedef int (*IplStartupFn)();
typedef int (*IplShutdownFn)();
typedef int (*IplUpdateFn)();
typedef int (*IplResetFn)();
typedef int (*IplGetNumControllersFn)();
typedef int (*IplGetControllerInfoFn)(int number, IplControllerInfo* info);
typedef int (*IplGetControllerDataFn)(int id, IplControllerData* data);
typedef int (*IplSetControllerRumbleFn)(int id, float strength0, float strength1);
}
