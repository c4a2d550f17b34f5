// Joysticks on SDL's virtual devices, attached before the module starts:
// names and identities, calibration, the calibration file and quirks.
#include "engine/input/inp_joystick.h"
#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// Drives the joystick module through SDL virtual devices and reads the results back through its
// query calls. The fixture attaches two identical three-axis wheels and a ten-axis set of pedals;
// each test then calls Start and moves axes with SetAxis, which ends in an update so that the next
// query sees the new value. A test's device number serves both as the index into devices_ and as
// the module's joystick index, so the attach order matters. Calibration and quirk files go to the
// temporary folder, and the saved ones are compared as raw bytes.
static std::string TempPath(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}

static std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class JoystickTest : public ::testing::Test {
protected:
    void Attach(const char* name, int axes)
    {
        // Zeroed so that no callbacks are set. SDL refuses a description whose version field is
        // not filled in.
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_WHEEL;
        d.naxes = static_cast<Uint16>(axes);
        d.nbuttons = 4;
        d.nhats = 1;
        d.vendor_id = 0x1234;
        // The axis count doubles as the product id, so the two wheels agree in name, vendor and
        // product while the pedals differ.
        d.product_id = static_cast<Uint16>(axes);
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        // The open handle is what SDL needs to set axes and buttons later. The assertion above
        // returns first on failure, so count_ covers attached devices only.
        devices_[count_++] = SDL_JoystickOpen(index);
    }
    void Start(const char* quirks = nullptr)
    {
        InpInit(10, 30, 0, quirks);
        InpAttachWindow(0);
        InpUpdate(10);
    }
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        Attach("Wheel W", 3);
        Attach("Wheel W", 3);
        Attach("Pedals \xC3\xA9", 10);
    }
    void TearDown() override
    {
        // The module shuts down first, while the SDL devices and the joystick subsystem still
        // exist.
        InpShutdown();
        for (int i = 0; i < count_; i++) {
            // Null where a test has already closed the device itself.
            if (devices_[i]) {
                SDL_JoystickClose(devices_[i]);
            }
        }
        // Backwards, because detaching a device shifts the later indices down. Going up from 0
        // with three devices would skip the second one.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void SetAxis(int device, int axis, int value)
    {
        // The value must lie in -32768 to 32767 to survive the cast. SDL holds it until the update
        // on the next line.
        SDL_JoystickSetVirtualAxis(devices_[device], axis, static_cast<Sint16>(value));
        InpUpdate(10);
    }
    SDL_Joystick* devices_[4] = {};
    int count_ = 0;
};

TEST_F(JoystickTest, IdenticalDevicesAreToldApart)
{
    Start();
    int count = 0;
    InpGetJoystickCount(&count);
    ASSERT_EQ(count, 3);
    // The second wheel gets a number to tell it apart. The pedals' two-byte UTF-8 letter comes out
    // as the single byte E9.
    const char* expected[] = {"Wheel W", "Wheel W (2)", "Pedals \xE9"};
    for (int i = 0; i < 3; i++) {
        char name[260] = "x";
        EXPECT_EQ(InpGetJoystickName(i, name), 0);
        EXPECT_STREQ(name, expected[i]);
    }
    // 36 characters and the terminator. The two ids must differ although the devices are of one
    // model.
    char a[37], b[37];
    InpFormatJoystickGuid(0, a);
    InpFormatJoystickGuid(1, b);
    EXPECT_EQ(std::strlen(a), 36u);
    EXPECT_STRNE(a, b);
    int axes = 0;
    InpGetJoystickAxisCount(2, &axes);
    EXPECT_EQ(axes, 8); // ten axes: X..Rz and two sliders
    char axisName[16];
    EXPECT_EQ(InpGetJoystickAxisName(2, 7, axisName), 0);
    EXPECT_STREQ(axisName, "Slider2");
    // Indices outside the table fail and clear the outputs.
    char name[16] = "x";
    // Non-zero starting values, so that a zero afterwards shows the failed call wrote to them.
    int v = 5, lo = 5, hi = 5;
    EXPECT_EQ(InpGetJoystickName(3, name), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(InpGetJoystickAxisRaw(-1, 0, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(InpGetJoystickAxisRange(0, 3, &lo, &hi), 1); // slot not present
    EXPECT_EQ(lo + hi, 0);
    EXPECT_EQ(InpGetJoystickAxisName(0, 8, axisName), 1);
}

TEST_F(JoystickTest, CalibrationFromMovedAxes)
{
    Start();
    InpBeginCalibration();
    SetAxis(0, 0, 100);
    InpResetAxisRanges();
    // Each move is followed by a widening so that its reading is taken in. The last value, 5, lies
    // inside the range already gathered and moves neither end, which leaves -20000 to 31000.
    for (int v : {-20000, 31000, 5})
        SetAxis(0, 0, v), InpWidenAxisRanges();
    // Back to rest before storing: the centre expected below is the position held at this moment.
    SetAxis(0, 0, 0);
    InpStoreAxisCalibration();
    int lo = 0, hi = 0;
    InpGetJoystickAxisRange(0, 0, &lo, &hi);
    EXPECT_EQ(lo, -20000);
    EXPECT_EQ(hi, 31000);
    const AxisCalibration* c = InpGetAxisCalibration(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->centre, 0);
    // Each half is scaled by its own end: -10000 is half the way from the centre 0 to -20000,
    // whatever the maximum is.
    SetAxis(0, 0, -10000);
    EXPECT_FLOAT_EQ(InpCalibrate(c, InpGetJoystickSlotRaw(0, 0)), -0.5f);
    // Cancel goes back to the saved calibration: before any, the whole raw
    // range about 0, so that a pad nobody calibrated still reads. Commit
    // keeps the new one.
    InpCancelCalibration();
    c = InpGetAxisCalibration(0, 0);
    EXPECT_EQ(c->min, -32768);
    EXPECT_EQ(c->max, 32767);
    EXPECT_EQ(c->centre, 0);
    // Half of -32768 now gives the same -0.5 that -10000 gave under the narrower range.
    SetAxis(0, 0, -16384);
    EXPECT_FLOAT_EQ(InpCalibrate(c, InpGetJoystickSlotRaw(0, 0)), -0.5f);
    InpBeginCalibration();
    SetAxis(0, 0, 0);
    InpResetAxisRanges();
    SetAxis(0, 0, 30000), InpWidenAxisRanges();
    SetAxis(0, 0, 0);
    InpStoreAxisCalibration();
    InpCommitCalibration();
    EXPECT_EQ(InpGetAxisCalibration(0, 0)->max, 30000);
    // A pedal at rest at its minimum has no negative half.
    const AxisCalibration pedal{-32768, 32767, -32768};
    // Centre and minimum coincide, so the lower half has no width to divide by; the reading must
    // still be exactly 0.
    EXPECT_EQ(InpCalibrate(&pedal, -32768), 0.0f);
    EXPECT_FLOAT_EQ(InpCalibrate(&pedal, 32767), 1.0f);
}

TEST_F(JoystickTest, CalibrationFileRoundTripsAndKeepsAbsentDevices)
{
    Start();
    const std::string path = TempPath("calib_roundtrip.txt");
    InpSetAxisCalibrationByName(1, "RX", 0, 0, 0); // not present: ignored by save's axis list
    EXPECT_EQ(InpSetAxisCalibrationByName(1, "y", -30000, 30000, 10), 0);
    // A name that is no axis slot is refused.
    EXPECT_EQ(InpSetAxisCalibrationByName(1, "throttle", 1, 2, 3), 1);
    // An entry of a device not plugged in today.
    {
        std::ofstream f(path);
        // After the count, an entry holds its id, name and number of axes, then four numbers for
        // each axis: slot, centre, minimum, maximum. Slot 0 here has centre 5 and runs from -100
        // to 100.
        f << "1\n{\n0A0B0C0D-0E0F-1011-1213-141516171819\nOld Wheel\n2\n0\n5\n-100\n100\n6\n0\n0\n255\n}\n";
    }
    ASSERT_EQ(InpLoadCalibration(path.c_str()), 0);
    // A calibration session in which nothing moves or is stored; committing it must leave the
    // values set above intact.
    InpBeginCalibration();
    InpCommitCalibration();
    ASSERT_EQ(InpSaveCalibration(path.c_str()), 0);
    const std::string saved = ReadAll(path);
    // Three attached devices and the absent Old Wheel.
    EXPECT_EQ(saved.substr(0, 2), "4\n");
    EXPECT_NE(saved.find("0A0B0C0D-0E0F-1011-1213-141516171819\nOld Wheel\n2\n0\n5\n-100\n100\n6\n0\n0\n255\n}"),
              std::string::npos);
    // Loading it back replaces each device's entry and marks it from the file.
    InpSetAxisCalibrationByName(1, "y", 0, 0, 0);
    ASSERT_EQ(InpLoadCalibration(path.c_str()), 0);
    EXPECT_EQ(InpHasFileCalibration(1), 1);
    EXPECT_EQ(InpGetAxisCalibration(1, 1)->min, -30000);
    EXPECT_EQ(InpGetAxisCalibration(1, 1)->centre, 10);
    // Saving what was just loaded must give the same bytes, the absent device's entry included.
    ASSERT_EQ(InpSaveCalibration(path.c_str()), 0);
    EXPECT_EQ(ReadAll(path), saved);
    // A failed save keeps the old file.
    EXPECT_EQ(InpSaveCalibration((TempPath("no such folder/") + "calib.txt").c_str()), 1);
    EXPECT_EQ(InpLoadCalibration(TempPath("missing.txt").c_str()), 1);
}

TEST_F(JoystickTest, ABadCalibrationFileChangesNothing)
{
    Start();
    // The minimum of -5 is the mark that each refused file must leave in place.
    InpSetAxisCalibrationByName(0, "x", -5, 5, 0);
    const char* entry = "{\n00000000-0000-0000-0000-000000000000\nW\n";
    // In order: nine axes where there are eight slots, slot 8 where the last is 7, a word for a
    // number, no closing brace, a count of two with one entry, a count that is a word, and two
    // malformed ids.
    const std::string bad[] = {
        std::string("1\n") + entry +
            "9\n0\n0\n0\n0\n1\n0\n0\n0\n2\n0\n0\n0\n3\n0\n0\n0\n4\n0\n0\n0\n5\n0\n0\n0\n6\n0\n0\n0\n7\n0\n0\n0\n0\n0\n0"
            "\n0\n}\n",
        std::string("1\n") + entry + "1\n8\n0\n0\n0\n}\n",
        std::string("1\n") + entry + "1\n0\nzero\n0\n0\n}\n",
        std::string("1\n") + entry + "1\n0\n0\n0\n0\n",
        std::string("2\n") + entry + "0\n}\n",
        "one\n",
        "1\n{\nnot-a-guid\nW\n0\n}\n",
        "1\n{\n00000000-0-00-0000-0000-000000000000", // a dash out of place, at the file's end
    };
    const std::string path = TempPath("calib_bad.txt");
    for (const std::string& text : bad) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the load; opening it again replaces the previous case.
        std::ofstream(path) << text;
        EXPECT_EQ(InpLoadCalibration(path.c_str()), 1) << text;
        EXPECT_EQ(InpGetAxisCalibration(0, 0)->min, -5) << text;
    }
}

TEST_F(JoystickTest, TwentyEntriesLoadTheFirstSixteen)
{
    Start();
    std::string text = "20\n";
    for (int i = 0; i < 20; i++) {
        char guid[64];
        // Numbered from 1, so that each entry is a device of its own.
        std::snprintf(guid, sizeof(guid), "%08X-0000-0000-0000-000000000000", i + 1);
        text += std::string("{\n") + guid + "\nOld\n0\n}\n";
    }
    const std::string path = TempPath("calib_twenty.txt");
    std::ofstream(path) << text;
    ASSERT_EQ(InpLoadCalibration(path.c_str()), 0);
    ASSERT_EQ(InpSaveCalibration(path.c_str()), 0);
    // The save stays at sixteen entries even with three more devices attached.
    EXPECT_EQ(ReadAll(path).substr(0, 3), "16\n");
}

TEST_F(JoystickTest, AQuirkPinsAnAxisAndAGoneDeviceRestsOnItsCentre)
{
    const std::string quirks = TempPath("joysticks.cfg");
    // The name matches without regard to case, and buttons count from 1 here: button2 is index 1
    // in the calls below.
    std::ofstream(quirks) << "joystick0\n{\n  name = wheel w\n  y = 1\n  button2 = 1\n}\n";
    Start(quirks.c_str());
    // The pinned axis reads its centre, so 7 is expected in place of the 20000 set below.
    InpSetAxisCalibrationByName(0, "y", -100, 100, 7);
    // No update follows directly; the one inside SetAxis picks up the button and the axis
    // together.
    SDL_JoystickSetVirtualButton(devices_[0], 1, 1);
    SetAxis(0, 1, 20000);
    int raw = 0;
    InpGetJoystickAxisRaw(0, 1, &raw);
    EXPECT_EQ(raw, 7);
    EXPECT_EQ(InpGetJoystickButton(0, 1), 0);
    // Another axis of the same device is not pinned and still reads live.
    SetAxis(0, 0, 1234);
    InpGetJoystickAxisRaw(0, 0, &raw);
    EXPECT_EQ(raw, 1234);
    // Unplugged with the axis held: it reads at rest, not at its last value.
    InpSetAxisCalibrationByName(0, "x", -100, 100, 3);
    SDL_JoystickClose(devices_[0]);
    // Cleared so that TearDown does not close the handle a second time.
    devices_[0] = nullptr;
    SDL_JoystickDetachVirtual(0);
    InpUpdate(10);
    InpGetJoystickAxisRaw(0, 0, &raw);
    EXPECT_EQ(raw, 3);
    int count = 0;
    InpGetJoystickCount(&count);
    // The unplugged device keeps its place, so the other devices' indices do not move.
    EXPECT_EQ(count, 3);
}
