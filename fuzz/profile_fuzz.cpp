// Controller profile files against a small joystick table (two wheels of one
// model and a set of pedals, SDL's virtual joysticks): whatever a file holds
// must load, apply to the game's controls and compare without a fault.
#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick.h"
#include "engine/input/inp_profiles.h"
#include "engine/input/input.h"
#include "fuzz/fuzz_util.h"

#include <SDL.h>

#include <filesystem>

// Runs once per process, after FuzzWorkFolder, because the controllers folder it creates is a
// relative path. The joysticks stay attached for all later inputs, and any SDL failure aborts.
static void StartDevices()
{
    // The dummy driver lets SDL run without a display, and must be chosen before SDL starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        std::abort();
    // The repeated name sits at both ends of the list, so a device name alone does not identify
    // one joystick.
    for (const char* name : {"Wheel", "Pedals", "Wheel"}) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.naxes = 3;
        d.nbuttons = 4;
        d.nhats = 1;
        d.name = name;
        if (SDL_JoystickAttachVirtualEx(&d) < 0)
            std::abort();
    }
    InpInit(10, 30, 0, nullptr);
    InpAttachWindow(0);
    std::filesystem::create_directories("controllers");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    FuzzWorkFolder();
    if (!started) {
        StartDevices();
        started = true;
    }
    FuzzWriteFile("controllers/fuzz.cfg", data, size);
    // Profiles outlive a run, so the previous input's are dropped before the custom keys and the
    // folder are read again.
    InpResetProfiles();
    InpAddProfileCustomKey("gears", 0);
    InpAddProfileCustomKey("ratio", 1);
    InpLoadProfiles("controllers/", 100);
    static const char* const kNames[] = {"CTRL_LEAN", "CTRL_THROTTLE", "CTRL_GEARS", "CTRL_LOOK"};
    // Runs parallel to kNames: entry i gives the kind of control i, so CTRL_LOOK is the hold
    // control.
    static const int kKinds[] = {CONTROL_KIND_TWO_WAY, CONTROL_KIND_ONE_WAY, CONTROL_KIND_TWO_WAY, CONTROL_KIND_HOLD};
    int ids[4] = {};
    for (int i = 0; i < 4; i++)
        InpCreateControl(&ids[i], kNames[i], kKinds[i], 0);
    int count = 0;
    InpGetProfileCount(&count);
    for (int p = 0; p < count; p++) {
        char name[INP_PROFILE_NAME_SIZE];
        int matched = 0, positions[INP_MAX_PROFILE_CONTROLS] = {};
        float custom[INP_MAX_PROFILE_CUSTOM_KEYS] = {};
        InpGetProfileName(p, name);
        InpApplyProfile(p, ids, 4, &matched, positions);
        InpGetProfileCustomValues(p, custom);
        // Compared once with the profile's own custom values and once with none.
        InpProfileDiffers(p, ids, 4, custom);
        InpProfileDiffers(p, ids, 4, nullptr);
    }
    // Updates while the controls still carry the last applied profile's bindings.
    InpUpdate(10);
    for (int id : ids)
        InpDeleteControl(id);
    return 0;
}
