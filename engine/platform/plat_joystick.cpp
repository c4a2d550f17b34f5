// SDL joysticks behind the platform's game-controller calls.
#include "engine/platform/plat_joystick.h"

#include "engine/platform/plat_joystick_haptic.h"
#include "engine/platform/plat_text.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

// Keeps up to 16 SDL joysticks open in the shared sJoy table, where handle n stands for slot n - 1
// and 0 can mean failure. PlatJoyInit must succeed before PlatJoyOpen finds a device, by building
// the instance GUID of each attached one until it matches. From then on PlatJoyRead joins SDL's
// current state with the presses that the event watch collected in between. Force calls reach the
// device through Haptic, which opens it on first use, and through a replaceable table of SDL
// calls. PlatJoyClose releases all that a slot holds, and PlatJoyShutdown does so for every slot
// before stopping SDL.
static const int kMaxOpen = 16;
static const int kMaxEffects = 8;

// One uploaded effect. The whole SDL description is kept because an update takes it complete,
// while PlatJoyForceSet changes only level and direction. inUse marks the entry as taken, since an
// id of 0 is valid in SDL.
struct ForceEffect {
    int inUse;
    int id; // SDL's
    int slot;
    int twoAxis;
    SDL_HapticEffect data;
};

struct HapticDevice {
    int tried; // opening was tried: a device without haptics is asked once
    SDL_Haptic* haptic;
    int axes;
    unsigned int features;
    ForceEffect effects[kMaxEffects];
};

static SDL_Haptic* SdlHapticOpen(SDL_Joystick* joystick)
{
    if (!SDL_WasInit(SDL_INIT_HAPTIC) || SDL_JoystickIsHaptic(joystick) != SDL_TRUE)
        return nullptr;
    return SDL_HapticOpenFromJoystick(joystick);
}

// Filled by position, so the order must follow the fields of PlatHapticApi.
static const PlatHapticApi kSdlHaptic = {
    SdlHapticOpen,          SDL_HapticClose,     SDL_HapticQuery,      SDL_HapticNumAxes,       SDL_HapticNewEffect,
    SDL_HapticUpdateEffect, SDL_HapticRunEffect, SDL_HapticStopEffect, SDL_HapticDestroyEffect, SDL_HapticSetAutocenter,
};

// The three arrays run in parallel: index i in each belongs to handle i + 1.
static struct {
    int started;
    SDL_Joystick* open[kMaxOpen];
    // Buttons pressed since the device was last read, one bit per button.
    uint32_t struck[kMaxOpen];
    HapticDevice haptics[kMaxOpen];
    const PlatHapticApi* api = &kSdlHaptic;
} sJoy;

void PlatJoySetHapticApi(const PlatHapticApi* api)
{
    sJoy.api = api ? api : &kSdlHaptic;
}

// Actuators of a haptic device: none unless it plays a constant force. SDL's
// direction has three components, so later axes cannot be addressed.
static int ForceAxesOf(SDL_Haptic* haptic)
{
    if (!haptic || !(sJoy.api->query(haptic) & SDL_HAPTIC_CONSTANT))
        return 0;
    const int n = sJoy.api->numAxes(haptic);
    // SDL reports an error as a negative count, which is taken as no actuators.
    return n < 0 ? 0 : (n > 3 ? 3 : n);
}

// SDL's state keeps only where a button ended; its events say what happened
// on the way. Watched as SDL makes them, so they count whoever drains the
// queue, and whenever.
static int WatchButtons(void*, SDL_Event* e)
{
    // The bound on the button number also keeps the shift below within the 32 bits of struck.
    if (e->type != SDL_JOYBUTTONDOWN || e->jbutton.button >= PLAT_JOY_BUTTONS)
        return 1;
    for (int i = 0; i < kMaxOpen; i++) {
        // Button events carry SDL's instance id, not the device index, so that id is what gets
        // compared. Without a break, two handles on the same device both record the press.
        if (sJoy.open[i] && SDL_JoystickInstanceID(sJoy.open[i]) == e->jbutton.which)
            sJoy.struck[i] |= 1u << e->jbutton.button;
    }
    return 1;
}

int PlatJoyInit()
{
    // A second call must not add the watch again or raise SDL's subsystem counts, as
    // PlatJoyShutdown undoes them once.
    if (sJoy.started)
        return 0;
    // The rider steers with the wheel while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return 1;
    // Force feedback is optional: a system without haptics still reads sticks.
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    SDL_AddEventWatch(WatchButtons, nullptr);
    sJoy.started = 1;
    return 0;
}

void PlatJoyShutdown()
{
    if (!sJoy.started)
        return;
    // Devices are closed while the subsystems still run; PlatJoyClose passes over empty slots.
    for (int i = 1; i <= kMaxOpen; i++)
        PlatJoyClose(i);
    SDL_DelEventWatch(WatchButtons, nullptr);
    // PlatJoyInit carries on when haptics fail to start, so there may be nothing to stop here.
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

// Hashes text to 64 bits, by xor and multiply for each byte, and XORs the result into guid[8] to
// guid[15], lowest byte first; the first eight bytes stay the model's. Any change to the constants
// or the byte order gives devices new GUIDs, and stored ones no longer match.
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
    // The prefixes keep a serial "1" from hashing like ordinal 1.
    if (serial && serial[0]) {
        std::snprintf(text, sizeof(text), "s:%s", serial);
    } else {
        // Counts devices of the same model at lower indexes: with twins at 0 and 2 and another
        // model at 1, the twins get "n:0" and "n:1".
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

// Limits a count to 0..hi; SDL's negative error results become 0, so the loops over it do nothing.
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
    // Opened only to learn the actuators, and closed before the joystick it came from, as SDL
    // asks.
    if (SDL_Haptic* haptic = sJoy.api->open(joystick)) {
        info->forceAxes = ForceAxesOf(haptic);
        info->forceFeedback = info->forceAxes > 0;
        sJoy.api->close(haptic);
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
        // The serial can be read only from an open joystick, so each candidate is opened and
        // closed again unless it matches. The matching one keeps its SDL reference until
        // PlatJoyClose.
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

// Null for a number out of range or an empty slot; after a non-null result callers may index the
// tables with handle - 1.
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
    // Covers the centred hat and combinations that name no direction, such as up with down.
    default:
        return PLAT_JOY_HAT_CENTRED;
    }
}

int PlatJoyRead(int handle, PlatJoyState* state)
{
    std::memset(state, 0, sizeof(*state));
    // Zero would read as a hat held north, so the rest value is set before the early return can
    // leave.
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
    // A button pressed and let go since the last read reads pressed once.
    const uint32_t struck = sJoy.struck[handle - 1];
    // Cleared once taken: a quick tap of button 3 sets bit 3, this read gives 0x80 and the next
    // gives 0.
    sJoy.struck[handle - 1] = 0;
    // || binds tighter than ?:, so either a button held now or a recorded press yields 0x80.
    for (int i = 0; i < buttons; i++)
        state->buttons[i] = SDL_JoystickGetButton(joystick, i) || ((struck >> i) & 1) ? 0x80 : 0;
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
        HapticDevice& h = sJoy.haptics[handle - 1];
        if (h.haptic) {
            // Effect ids belong to this haptic device, so they are destroyed before it closes, and
            // it closes before its joystick.
            for (ForceEffect& e : h.effects) {
                if (e.inUse)
                    sJoy.api->destroyEffect(h.haptic, e.id);
            }
            sJoy.api->close(h.haptic);
        }
        // Also clears tried, so that the next device in this slot is asked for haptics afresh.
        h = HapticDevice{};
        SDL_JoystickClose(joystick);
        sJoy.open[handle - 1] = nullptr;
        sJoy.struck[handle - 1] = 0;
    }
}

// ---- Force feedback ---------------------------------------------------------

static HapticDevice* Haptic(int handle)
{
    SDL_Joystick* joystick = Handle(handle);
    if (!joystick)
        return nullptr;
    HapticDevice& h = sJoy.haptics[handle - 1];
    // A failed open is remembered as well: haptic stays null, axes and features 0, until
    // PlatJoyClose resets the slot.
    if (!h.tried) {
        h.tried = 1;
        h.haptic = sJoy.api->open(joystick);
        h.axes = ForceAxesOf(h.haptic);
        h.features = h.haptic ? sJoy.api->query(h.haptic) : 0;
    }
    // A device that opened but plays no constant force gives null too, so PlatJoySetAutocentre
    // also fails on it. Its haptic stays in the slot for PlatJoyClose.
    return (h.haptic && h.axes > 0) ? &h : nullptr;
}

// Turns an effect number, index + 1, into its entry. A null h is accepted, so callers pass
// Haptic's result on unchecked and use h only once an effect is found.
static ForceEffect* Effect(HapticDevice* h, int effect)
{
    if (!h || effect < 1 || effect > kMaxEffects || !h->effects[effect - 1].inUse)
        return nullptr;
    return &h->effects[effect - 1];
}

int PlatJoyForceAxes(int handle)
{
    const HapticDevice* h = Haptic(handle);
    return h ? h->axes : 0;
}

int PlatJoyForceCreate(int handle, int slot, int twoAxis)
{
    HapticDevice* h = Haptic(handle);
    // The highest slot used must be an actuator: with axes 2, a two-axis effect fits slot 0 (last
    // 1) but not slot 1 (last 2).
    const int last = twoAxis ? slot + 1 : slot;
    if (!h || slot < 0 || last >= h->axes)
        return 0;
    int free = -1;
    for (int i = 0; i < kMaxEffects && free < 0; i++) {
        if (!h->effects[i].inUse)
            free = i;
    }
    if (free < 0)
        return 0;
    // Built in a local and stored only once SDL has accepted it, so a refusal leaves the entry
    // free.
    ForceEffect e{};
    e.slot = slot;
    e.twoAxis = twoAxis;
    e.data.type = SDL_HAPTIC_CONSTANT;
    SDL_HapticConstant& c = e.data.constant;
    c.type = SDL_HAPTIC_CONSTANT;
    c.direction.type = SDL_HAPTIC_CARTESIAN;
    c.direction.dir[slot] = 1;
    c.length = SDL_HAPTIC_INFINITY;
    c.level = 0;
    e.id = sJoy.api->newEffect(h->haptic, &e.data);
    if (e.id < 0)
        return 0;
    e.inUse = 1;
    h->effects[free] = e;
    return free + 1;
}

int PlatJoyForceSet(int handle, int effect, int magnitude, const int* direction)
{
    HapticDevice* h = Haptic(handle);
    ForceEffect* e = Effect(h, effect);
    if (!e)
        return 1;
    // Clamping keeps the scaled level within Sint16: 10000 gives 32767, 5000 gives 16383 and
    // -20000 gives -32767.
    const int m = magnitude < -10000 ? -10000 : (magnitude > 10000 ? 10000 : magnitude);
    SDL_HapticConstant& c = e->data.constant;
    c.level = static_cast<Sint16>(m * 32767 / 10000);
    // A one-axis effect ignores direction and keeps the one set at creation; the sign of the level
    // reverses its force.
    if (direction && e->twoAxis) {
        c.direction.dir[e->slot] = direction[0];
        c.direction.dir[e->slot + 1] = direction[1];
    }
    if (sJoy.api->updateEffect(h->haptic, e->id, &e->data) != 0)
        return 1;
    // The length is infinite, so a single iteration lasts until the effect is stopped.
    return sJoy.api->runEffect(h->haptic, e->id, 1) != 0 ? 1 : 0;
}

int PlatJoyForceStart(int handle, int effect)
{
    HapticDevice* h = Haptic(handle);
    const ForceEffect* e = Effect(h, effect);
    return (e && sJoy.api->runEffect(h->haptic, e->id, 1) == 0) ? 0 : 1;
}

int PlatJoyForceStop(int handle, int effect)
{
    HapticDevice* h = Haptic(handle);
    const ForceEffect* e = Effect(h, effect);
    return (e && sJoy.api->stopEffect(h->haptic, e->id) == 0) ? 0 : 1;
}

void PlatJoyForceRelease(int handle, int effect)
{
    HapticDevice* h = Haptic(handle);
    // The cleared entry is free again, so PlatJoyForceCreate may hand the same number to a new
    // effect.
    if (ForceEffect* e = Effect(h, effect)) {
        sJoy.api->stopEffect(h->haptic, e->id);
        sJoy.api->destroyEffect(h->haptic, e->id);
        *e = ForceEffect{};
    }
}

int PlatJoySetAutocentre(int handle, int on)
{
    HapticDevice* h = Haptic(handle);
    if (!h || !(h->features & SDL_HAPTIC_AUTOCENTER))
        return 1;
    return sJoy.api->setAutocenter(h->haptic, on ? 100 : 0) == 0 ? 0 : 1;
}

// ---- LEDs -------------------------------------------------------------------

int PlatJoyHasLed(int handle)
{
    SDL_Joystick* joystick = Handle(handle);
    return (joystick && SDL_JoystickHasLED(joystick) == SDL_TRUE) ? 1 : 0;
}

int PlatJoySetLed(int handle, uint8_t red, uint8_t green, uint8_t blue)
{
    SDL_Joystick* joystick = Handle(handle);
    return (joystick && SDL_JoystickSetLED(joystick, red, green, blue) == 0) ? 0 : 1;
}
