// SDL joysticks behind the platform's game-controller calls.
#include "engine/platform/plat_joystick.h"

#include "engine/platform/plat_text.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

static const int kMaxOpen = 16;

static struct {
    int started;
    SDL_Joystick* open[kMaxOpen];
} sJoy;

int PlatJoyInit()
{
    if (sJoy.started)
        return 0;
    // The rider steers with the wheel while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return 1;
    // Force feedback is optional: a system without haptics still reads sticks.
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    sJoy.started = 1;
    return 0;
}

void PlatJoyShutdown()
{
    if (!sJoy.started)
        return;
    for (int i = 1; i <= kMaxOpen; i++)
        PlatJoyClose(i);
    if (SDL_WasInit(SDL_INIT_HAPTIC))
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    sJoy.started = 0;
}

int PlatJoyCount()
{
    if (!sJoy.started)
        return 0;
    SDL_JoystickUpdate();
    const int n = SDL_NumJoysticks();
    return n > 0 ? n : 0;
}

static void MixText(uint8_t guid[16], const char* text)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        h = (h ^ *p) * 1099511628211ull;
    for (int i = 0; i < 8; i++)
        guid[8 + i] ^= static_cast<uint8_t>(h >> (8 * i));
}

// SDL's GUID names a model; two identical wheels need their own identity. The
// serial tells them apart where the device has one, else their order among
// the attached devices of that model (stable across boots, unlike the node
// path).
static void InstanceGuid(int index, SDL_Joystick* joystick, uint8_t guid[16])
{
    const SDL_JoystickGUID model = SDL_JoystickGetDeviceGUID(index);
    std::memcpy(guid, model.data, 16);
    const char* serial = joystick ? SDL_JoystickGetSerial(joystick) : nullptr;
    char text[160];
    if (serial && serial[0]) {
        std::snprintf(text, sizeof(text), "s:%s", serial);
    } else {
        int ordinal = 0;
        for (int j = 0; j < index; j++) {
            const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(j);
            if (std::memcmp(other.data, model.data, 16) == 0)
                ordinal++;
        }
        std::snprintf(text, sizeof(text), "n:%d", ordinal);
    }
    MixText(guid, text);
}

static int Clamp(int v, int hi)
{
    return v < 0 ? 0 : (v > hi ? hi : v);
}

int PlatJoyDescribe(int index, PlatJoyInfo* info)
{
    std::memset(info, 0, sizeof(*info));
    if (!sJoy.started || index < 0 || index >= SDL_NumJoysticks())
        return 1;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return 1;
    InstanceGuid(index, joystick, info->guid);
    const char* name = SDL_JoystickName(joystick);
    PlatTextFromUtf8(name ? name : "", info->name, sizeof(info->name));
    info->axes = Clamp(SDL_JoystickNumAxes(joystick), PLAT_JOY_AXES);
    info->buttons = Clamp(SDL_JoystickNumButtons(joystick), PLAT_JOY_BUTTONS);
    info->hats = Clamp(SDL_JoystickNumHats(joystick), PLAT_JOY_HATS);
    if (SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(joystick) == SDL_TRUE) {
        if (SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick)) {
            info->forceFeedback = (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT) ? 1 : 0;
            SDL_HapticClose(haptic);
        }
    }
    // SDL counts opens: a handle of ours to the same device stays open.
    SDL_JoystickClose(joystick);
    return 0;
}

int PlatJoyOpen(const uint8_t guid[16])
{
    if (!sJoy.started)
        return 0;
    int slot = -1;
    for (int i = 0; i < kMaxOpen && slot < 0; i++) {
        if (!sJoy.open[i])
            slot = i;
    }
    if (slot < 0)
        return 0;
    SDL_JoystickUpdate();
    const int n = SDL_NumJoysticks();
    for (int index = 0; index < n; index++) {
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (!joystick)
            continue;
        uint8_t id[16];
        InstanceGuid(index, joystick, id);
        if (std::memcmp(id, guid, 16) == 0) {
            sJoy.open[slot] = joystick;
            return slot + 1;
        }
        SDL_JoystickClose(joystick);
    }
    return 0;
}

void PlatJoyUpdate()
{
    if (sJoy.started)
        SDL_JoystickUpdate();
}

static SDL_Joystick* Handle(int handle)
{
    return (handle >= 1 && handle <= kMaxOpen) ? sJoy.open[handle - 1] : nullptr;
}

static uint32_t HatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return PLAT_JOY_HAT_CENTRED;
    }
}

int PlatJoyRead(int handle, PlatJoyState* state)
{
    std::memset(state, 0, sizeof(*state));
    for (uint32_t& hat : state->hats)
        hat = PLAT_JOY_HAT_CENTRED;
    SDL_Joystick* joystick = Handle(handle);
    if (!joystick || SDL_JoystickGetAttached(joystick) != SDL_TRUE)
        return 1;
    const int axes = Clamp(SDL_JoystickNumAxes(joystick), PLAT_JOY_AXES);
    for (int i = 0; i < axes; i++)
        state->axes[i] = SDL_JoystickGetAxis(joystick, i);
    const int hats = Clamp(SDL_JoystickNumHats(joystick), PLAT_JOY_HATS);
    for (int i = 0; i < hats; i++)
        state->hats[i] = HatAngle(SDL_JoystickGetHat(joystick, i));
    const int buttons = Clamp(SDL_JoystickNumButtons(joystick), PLAT_JOY_BUTTONS);
    for (int i = 0; i < buttons; i++)
        state->buttons[i] = SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
    return 0;
}

int PlatJoyIsAttached(int handle)
{
    SDL_Joystick* joystick = Handle(handle);
    return (joystick && SDL_JoystickGetAttached(joystick) == SDL_TRUE) ? 1 : 0;
}

void PlatJoyClose(int handle)
{
    if (SDL_Joystick* joystick = Handle(handle)) {
        SDL_JoystickClose(joystick);
        sJoy.open[handle - 1] = nullptr;
    }
}
