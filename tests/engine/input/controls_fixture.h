// The desk the control, binding and capture tests ride on: SDL's dummy
// video driver for pushed key events, a virtual wheel and pedals calibrated
// through the options dialog's workflow, and the test plug-in's controller.
#pragma once

#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick.h"
#include "engine/input/inp_plugins.h"
#include "engine/input/input.h"
#include "engine/platform/plat_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Puts the whole input stack on virtual devices and gives tests short helpers to drive it. SetUp
// goes strictly upward: environment, SDL, devices, InpInit, calibration, then an empty folder per
// test. The setters and Key only stage a change, and Frame carries it through key messages and
// InpUpdate, so a test stages, calls Frame, then reads Value. Devices are addressed by their
// attach order, which is also their index in devices_ and leds_.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL picks its video driver when video starts, so this has to precede PlatVideoInit.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Environment variables last for the whole process, so values set by an earlier test would
        // otherwise leak into this one.
        for (const char* v : {"MORVALE_TEST_IPL_AXIS1", "MORVALE_TEST_IPL_SLIDER", "MORVALE_TEST_IPL_BUTTONS",
                              "MORVALE_TEST_IPL_HAT", "MORVALE_TEST_IPL_DIAL"})
            unsetenv(v);
        setenv("MORVALE_TEST_IPL_COUNT", "1", 1);
        ASSERT_EQ(PlatVideoInit(), 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        // Runs ahead of both AttachDevices and InpInit, so an override can still change spring_
        // here.
        BeforeDevices();
        AttachDevices();
        InpInit(10, 30, spring_, nullptr);
        InpAttachWindow(0);
        Frame();
        Calibrate();
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "plugins");
    }
    void TearDown() override
    {
        // Covers the whole id range, so tests need not track what they created.
        for (int id = 1; id <= INP_MAX_CONTROLS; id++)
            InpDeleteControl(id);
        InpShutdown();
        for (SDL_Joystick* d : devices_) {
            if (d)
                SDL_JoystickClose(d);
        }
        // Detaching a joystick moves the later ones down an index. Counting from the top keeps the
        // remaining indices valid.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        PlatVideoShutdown();
        std::filesystem::remove_all(folder_);
    }
    // Set before the devices are described (a fake force-feedback layer).
    virtual void BeforeDevices() {}
    virtual void AttachDevices()
    {
        Attach("Wheel", 3, 4, 1, true);
        Attach("Pedals", 3, 0, 0);
    }
    // The last colour a device's LED was set to, and how often it was set.
    struct Led {
        int calls;
        Uint8 rgb[3];
    };
    static int SDLCALL SetLed(void* userdata, Uint8 r, Uint8 g, Uint8 b)
    {
        Led* led = static_cast<Led*>(userdata);
        led->calls++;
        led->rgb[0] = r;
        led->rgb[1] = g;
        led->rgb[2] = b;
        return 0;
    }
    void Attach(const char* name, int axes, int buttons, int hats, bool led = false)
    {
        SDL_VirtualJoystickDesc d{};
        if (led) {
            d.SetLED = SetLed;
            // SDL keeps this pointer for later LED calls, so it must point at a member that
            // outlives the device, not at a local.
            d.userdata = &leds_[count_];
        }
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_WHEEL;
        d.naxes = static_cast<Uint16>(axes);
        d.nbuttons = static_cast<Uint16>(buttons);
        d.nhats = static_cast<Uint16>(hats);
        d.vendor_id = 0x1234;
        // Gives each device its own product id, 1 for the wheel and 2 for the pedals.
        d.product_id = static_cast<Uint16>(count_ + 1);
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        // devices_ and leds_ have four slots, so an AttachDevices override may attach at most
        // four.
        devices_[count_++] = SDL_JoystickOpen(index);
    }
    // Every axis swept end to end, then let go at the centre.
    void Calibrate()
    {
        InpBeginCalibration();
        InpResetAxisRanges();
        // Zero comes last so that the axes rest at the centre when the calibration is stored.
        for (int v : {-32768, 32767, 0}) {
            for (int d = 0; d < count_; d++) {
                for (int a = 0; a < 3; a++)
                    SDL_JoystickSetVirtualAxis(devices_[d], a, static_cast<Sint16>(v));
            }
            // The new position must be read by a frame before the ranges can widen to it.
            Frame();
            InpWidenAxisRanges();
        }
        InpStoreAxisCalibration();
        InpCommitCalibration();
    }
    void LoadPlugin()
    {
        std::filesystem::copy_file(MORVALE_BINARY_DIR "/test_plugins/good4.dli", folder_ / "plugins/pad.dli");
        ASSERT_EQ(IplLoadAll((folder_ / "plugins").c_str()), 0);
        ASSERT_EQ(IplGetControllerCount(), 1);
    }
    static void Pump()
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            // Relies on the key event kinds being contiguous in the enum. Other events are drained
            // and dropped.
            if (e.kind >= PLAT_EV_KEY_DOWN && e.kind <= PLAT_EV_CHAR)
                InpOnKeyMessage(&e);
        }
    }
    static void Frame(int ms = 10)
    {
        Pump();
        InpUpdate(ms);
    }
    static void Key(bool down, SDL_Scancode scancode)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    void SetAxis(int device, int axis, int value)
    {
        SDL_JoystickSetVirtualAxis(devices_[device], axis, static_cast<Sint16>(value));
    }
    void SetButton(int device, int button, bool down)
    {
        SDL_JoystickSetVirtualButton(devices_[device], button, down ? 1 : 0);
    }
    void SetHat(int device, Uint8 value) { SDL_JoystickSetVirtualHat(devices_[device], 0, value); }
    // A control with the record's binding; fails the test when refused.
    static int Bound(const char* name, int kind, int source, int device, int type, int sign, int n0, int n1 = 0)
    {
        int id = 0;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_EQ(InpCreateControl(&id, name, kind, 0), 0);
        EXPECT_EQ(InpSetControlDesc(id, Desc(source, device, type, sign, n0, n1)), 0) << name;
        return id;
    }
    static const BindingDesc* Desc(int source, int device, int type, int sign, int n0, int n1 = 0)
    {
        // One shared descriptor: the pointer stays valid after return, but the next call
        // overwrites it.
        static BindingDesc d;
        d = BindingDesc{};
        d.source = source;
        d.deviceIndex = device;
        d.inputType = type;
        d.sign = sign;
        d.inputs[0].number = n0;
        d.inputs[1].number = n1;
        return &d;
    }
    static float Value(int id)
    {
        // Shows up as -9 if the call writes nothing, instead of passing for an idle 0.
        float v = -9;
        InpGetControlValue(id, &v);
        return v;
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    SDL_Joystick* devices_[4] = {};
    Led leds_[4] = {};
    int count_ = 0;
    int spring_ = 0; // "ffspring" given to InpInit
    std::filesystem::path folder_;
};
