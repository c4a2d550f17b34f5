// Keyboard, typed text, wheel and mouse look, driven by SDL events pushed
// through the platform's event pump on SDL's dummy video driver.
#include "engine/input/input.h"

#include "engine/platform/plat_clipboard.h"
#include "engine/platform/plat_window.h"
#include "interface/key_codes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Exercises the input module without a real window or device. Key and Move push SDL events, Frame
// pumps them into the module's message handlers and then runs one InpUpdate, and the getters
// report the state as of that update. A test therefore needs a Frame between pushing an event and
// reading its effect. Typed text is the exception: Char calls the handler directly, and the queue
// fills at once, without an update. That queue is emptied by its reader, which sets count to 0.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(PlatVideoInit(), 0);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(0);
        // Uses up the first read after a start, which reports held keys but no presses. Without it
        // the first key a test strikes would read down but not pressed.
        Frame();
    }
    void TearDown() override
    {
        InpShutdown();
        PlatVideoShutdown();
    }
    // What the main window procedure does with the pumped events.
    static void Pump()
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            // Relies on the order of the event kinds: the key kinds form one run ending at
            // PLAT_EV_CHAR, and everything from PLAT_EV_MOUSE_MOVE on goes to the mouse handler.
            if (e.kind >= PLAT_EV_KEY_DOWN && e.kind <= PLAT_EV_CHAR)
                InpOnKeyMessage(&e);
            else if (e.kind >= PLAT_EV_MOUSE_MOVE)
                InpOnMouseMessage(&e);
        }
    }
    // ms is only the time the update is told has passed; nothing waits for it.
    static void Frame(int ms = 10)
    {
        Pump();
        InpUpdate(ms);
    }
    static void Key(bool down, SDL_Scancode scancode, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    static void Move(int dx, int dy)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    static void Char(int code)
    {
        PlatEvent e{PLAT_EV_CHAR, 0, code, 0};
        InpOnKeyMessage(&e);
    }
};

TEST_F(InputTest, KeyCodesOutsideTheTableReadUp)
{
    Key(true, SDL_SCANCODE_A);
    Frame();
    for (int code : {-1, 256, 100000})
        EXPECT_EQ(InpIsKeyDown(code) + InpWasKeyPressed(code), 0) << code;
    // Shows that the key did arrive, so the zeros above come from the codes being out of range.
    EXPECT_EQ(InpIsKeyDown(KEY_A), 1);
}

// One key through a session: each row is what happens before a frame and
// what that frame reports.
TEST_F(InputTest, KeyEdgesOverStartHoldSuspendAndResume)
{
    struct Row {
        const char* what;
        int event;   // 1 down, 0 up, 2 tap (down and up), 3 let go and struck again, -1 none
        int suspend; // -1 keep, 0 resume, 1 suspend
        int down, pressed;
    };
    // The rows form one sequence on the same key, each starting from the state the last one left,
    // so inserting or reordering rows changes what later ones should expect. A key held across a
    // resume reads down again without a press, and a tap made while suspended is lost.
    const Row rows[] = {
        {"press", 1, -1, 1, 1},
        {"hold", -1, -1, 1, 0},
        {"hold", -1, -1, 1, 0},
        {"struck again within a frame", 3, -1, 1, 1},
        {"release", 0, -1, 0, 0},
        {"tap within a frame", 2, -1, 1, 1},
        {"idle", -1, -1, 0, 0},
        {"suspend, press", 1, 1, 0, 0},
        {"suspended hold", -1, -1, 0, 0},
        {"resume while held", -1, 0, 1, 0},
        {"hold after resume", -1, -1, 1, 0},
        {"release", 0, -1, 0, 0},
        {"suspend, tap", 2, 1, 0, 0},
        {"resume", -1, 0, 0, 0},
        {"press", 1, -1, 1, 1},
    };
    for (const Row& r : rows) {
        // Suspending comes before the row's events, so in "suspend, press" the key is struck when
        // the keyboard is already suspended.
        if (r.suspend >= 0)
            InpSuspendKeyboard(r.suspend);
        // The order of these pushes makes the event kinds: 3 is up then down and ends held, 2 is
        // down then up and ends released, yet both must report a press for that frame.
        if (r.event == 0 || r.event == 3)
            Key(false, SDL_SCANCODE_W);
        if (r.event == 1 || r.event == 2 || r.event == 3)
            Key(true, SDL_SCANCODE_W);
        if (r.event == 2)
            Key(false, SDL_SCANCODE_W);
        Frame();
        EXPECT_EQ(InpIsKeyDown(KEY_W), r.down) << r.what;
        EXPECT_EQ(InpWasKeyPressed(KEY_W), r.pressed) << r.what;
    }
}

TEST_F(InputTest, FirstReadAfterStartReportsHeldKeysWithoutEdges)
{
    InpShutdown();
    Key(true, SDL_SCANCODE_SPACE);
    // The press leaves the event queue before InpInit, so the first update can only find the key
    // already held.
    Pump();
    InpInit(10, 30, 0, nullptr);
    InpAttachWindow(0);
    InpUpdate(10);
    EXPECT_EQ(InpIsKeyDown(KEY_SPACE), 1);
    EXPECT_EQ(InpWasKeyPressed(KEY_SPACE), 0);
}

TEST_F(InputTest, WithoutAWindowNoKeyIsRead)
{
    InpDetachWindow();
    Key(true, SDL_SCANCODE_B);
    Frame();
    EXPECT_EQ(InpIsKeyDown(KEY_B), 0);
    EXPECT_EQ(InpWasKeyPressed(KEY_B), 0);
}

TEST_F(InputTest, TypedTextQueueKeepsTheFirst256Codes)
{
    for (int i = 0; i < 300; i++)
        Char('a' + i % 26);
    TypedTextQueue* q = InpTypedText();
    EXPECT_EQ(q->count, INP_TEXT_QUEUE_SIZE);
    // Slot 255 holds the 256th character, 'a' + 21 or 'v'; the 44 codes that follow are dropped
    // and overwrite nothing.
    EXPECT_EQ(q->codes[255], 'a' + 255 % 26);
    q->count = 0;
    // Navigation keys, auto-repeats included, and a character typed by a key.
    Key(true, SDL_SCANCODE_LEFT);
    Key(true, SDL_SCANCODE_LEFT, true);
    Key(true, SDL_SCANCODE_DELETE);
    Frame();
    ASSERT_EQ(q->count, 3);
    EXPECT_EQ(q->codes[0], INP_CODE_LEFT);
    EXPECT_EQ(q->codes[1], INP_CODE_LEFT);
    EXPECT_EQ(q->codes[2], INP_CODE_DELETE);
}

TEST_F(InputTest, PasteFillsTheQueueUpToItsEndWithBytesZeroExtended)
{
    if (PlatClipboardSetText("Caf\xE9 racer") != 0)
        GTEST_SKIP() << "no clipboard";
    TypedTextQueue* q = InpTypedText();
    q->count = 0;
    // 22 is the control character of Ctrl+V, which the handler takes as a paste instead of
    // queueing it.
    Char(22);
    ASSERT_EQ(q->count, 10);
    // As a signed char this byte would be -23, hence the check that it is widened without its
    // sign.
    EXPECT_EQ(q->codes[3], 0xE9);
    EXPECT_EQ(q->codes[9], 'r');
    q->count = 250;
    Char(22);
    EXPECT_EQ(q->count, 256);
    // Six slots were left from 250 on, so the paste stops after "Caf\xE9 r".
    EXPECT_EQ(q->codes[255], 'r');
}

TEST_F(InputTest, WheelCountsWholeNotchesOfTheFrame)
{
    struct Case {
        int delta, steps;
    };
    // A notch is 120 units, and a part of one counts as nothing: -240 gives -2, 100 gives 0.
    for (Case c : {Case{-240, -2}, Case{100, 0}, Case{360, 3}}) {
        PlatEvent e{PLAT_EV_MOUSE_WHEEL, 0, c.delta, 0};
        InpOnMouseMessage(&e);
        Frame();
        UiMouse m;
        InpGetUiMouse(&m);
        EXPECT_EQ(m.wheelSteps, c.steps) << c.delta;
    }
    Frame();
    UiMouse m;
    InpGetUiMouse(&m);
    EXPECT_EQ(m.wheelSteps, 0);
}

TEST_F(InputTest, SensitivitySetsTheTravel)
{
    // The travel shows as the counts that saturate the look.
    struct Case {
        int percent, travel;
    };
    // The travel falls by 9 counts per percent, from 1000 at 0 to 100 at 100, so 80 gives 1000 -
    // 720 = 280. Values outside 0 to 100 act like the nearest end.
    for (Case c : {Case{100, 100}, Case{0, 1000}, Case{80, 280}, Case{150, 100}, Case{-20, 1000}}) {
        InpSetMouseSensitivity(c.percent);
        // Clears the saturated look of the case before, so the counts start from the centre.
        InpRecenterMouseLook();
        Move(c.travel - 1, 0);
        Frame();
        float x = 0, y = 0;
        InpGetMouseLook(&x, &y, nullptr);
        EXPECT_LT(x, 1.0f) << c.percent;
        Move(1, 0);
        Frame();
        InpGetMouseLook(&x, &y, nullptr);
        EXPECT_FLOAT_EQ(x, 1.0f) << c.percent;
    }
}

TEST_F(InputTest, MouseLookSaturatesAndComesBack)
{
    InpSetMouseSensitivity(80);
    Move(500, -140);
    Frame();
    float x = 0, y = 0, dx = 0, dy = 0;
    InpGetMouseLook(&x, &y, nullptr);
    InpGetMouseDelta(&dx, &dy);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    EXPECT_FLOAT_EQ(dx, 500.0f);
    // Sensitivity 80 means a travel of 280, and the 500 counts were held at that limit. Moving
    // back 280 thus reaches the centre exactly; had the excess been kept, 220 / 280 would remain.
    Move(-280, 0);
    Frame();
    InpGetMouseLook(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 0.0f);
    // Linearity shapes the curve, keeping the sign.
    InpSetMouseLinearity(1.0f);
    Frame();
    InpGetMouseLook(&x, &y, nullptr);
    // With linearity 1 the look of -140 / 280 = -0.5 is squared to 0.25 and gets its sign back.
    EXPECT_FLOAT_EQ(y, -0.25f);
}

TEST_F(InputTest, DeadzoneSwallowsSmallMovement)
{
    InpSetMouseSensitivity(100);
    InpSetMouseDeadzone(0.1f);
    Move(5, 0);
    Frame();
    float x = 1, y = 1;
    InpGetMouseLook(&x, &y, nullptr);
    EXPECT_EQ(x, 0.0f);
    Move(50, 0);
    Frame();
    InpGetMouseLook(&x, &y, nullptr);
    // The 5 swallowed counts still add up, so the raw look is 55 / 100. What lies beyond the
    // deadzone is stretched over the remaining 0.9, giving 0.5, so the look starts from 0 at the
    // edge and can still reach 1.
    EXPECT_NEAR(x, (0.55f - 0.1f) / 0.9f, 1e-5);
}

TEST_F(InputTest, SmoothingGlidesAndRecentringWithoutItIsImmediate)
{
    InpSetMouseSensitivity(100);
    InpSetMouseSmooth(2.0f);
    Move(100, 0);
    int frames = 0;
    float x = 0, y = 0;
    while (x < 0.9999f && frames < 100) {
        Frame(10);
        InpGetMouseLook(&x, &y, nullptr);
        frames++;
    }
    // The look moves 2.0 per second, or 0.02 in a 10 ms frame, so going from 0 to 1 takes 50
    // frames. The loop stops at 0.9999 to allow for rounding in the sum.
    EXPECT_EQ(frames, 50);
    InpRecenterMouseLook();
    Frame(10);
    InpGetMouseLook(&x, &y, nullptr);
    // Recentring glides at the same rate, so one frame brings 1 down to 0.98.
    EXPECT_NEAR(x, 0.98f, 1e-4);
    InpSetMouseSmooth(0);
    Move(100, 0);
    Frame();
    InpRecenterMouseLook();
    // Read without a Frame in between: with smoothing off, the recentring itself sets the look.
    InpGetMouseLook(&x, &y, nullptr);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(InputTest, InactiveOrDisabledLookHoldsStill)
{
    InpSetMouseSensitivity(100);
    Move(50, 0);
    Frame();
    InpSetInactive(1);
    Move(50, 0);
    Frame();
    // Recentring is ignored too while inactive, so the look stays at the 50 / 100 reached before.
    InpRecenterMouseLook();
    float x = 0, y = 0;
    InpGetMouseLook(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 0.5f);
    InpSetInactive(0);
    InpEnableMouseLook(0);
    Move(50, 0);
    Frame();
    InpGetMouseLook(&x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 0.5f);
}
