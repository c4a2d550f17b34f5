// The SDL_Haptic calls behind the platform's force feedback, gathered in one
// table so that a test can swap in a recording fake: SDL's virtual joysticks
// have no haptics, and a real wheel is not at hand where tests run.
#pragma once

#include <SDL.h>

struct PlatHapticApi {
    // Opens the haptic device of a joystick; null when it has none.
    SDL_Haptic* (*open)(SDL_Joystick* joystick);
    void (*close)(SDL_Haptic* haptic);
    unsigned int (*query)(SDL_Haptic* haptic);
    int (*numAxes)(SDL_Haptic* haptic);
    int (*newEffect)(SDL_Haptic* haptic, SDL_HapticEffect* effect);
    int (*updateEffect)(SDL_Haptic* haptic, int effect, SDL_HapticEffect* data);
    int (*runEffect)(SDL_Haptic* haptic, int effect, Uint32 iterations);
    int (*stopEffect)(SDL_Haptic* haptic, int effect);
    void (*destroyEffect)(SDL_Haptic* haptic, int effect);
    int (*setAutocenter)(SDL_Haptic* haptic, int autocenter);
};

// Replaces the calls; null restores SDL's own. Set it before the devices are
// described and opened, and restore it after they are closed.
void PlatJoySetHapticApi(const PlatHapticApi* api);
