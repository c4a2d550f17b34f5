// The menu preview camera frame by frame against scripted mouse, keys and
// hover: which drag runs across the control's edge, the limits, the free
// camera's keys, and the matrices it hands the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/presentation/prv_camera.h"
#include "game/shell/game_main.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// Plays scripted input to the preview camera one frame at a time. A test fills gIn, the handlers
// from SetUp read it whenever the camera asks the engine, and the test then checks cam_ and
// gPrvDrag. The drag state carries over from one PrvHandleInput call to the next, so the order of
// frames is part of each case, and SetUp calls PrvReset to start from none. PrvComputeTransform is
// tested apart from input, on telemetry built by hand.
struct Input {
    int hasControl = 1;
    int hovered = 0;
    int left = 0;
    int right = 0;
    float dx = 0;
    float dy = 0;
    // Held keys answer the key-down query and pressed keys the key-press query. Nothing clears
    // them between frames, so a key left in pressed counts as pressed again in the next frame.
    std::set<int> held;
    std::set<int> pressed;
};
// Global because the handlers are lambdas without captures and have no other way to reach the
// test's input.
Input gIn;

class PrvCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        gIn = Input{};
        // The control is item 7 when it exists. The hover handler below answers only for that
        // number, so asking about another item gives not hovered.
        FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = gIn.hasControl ? 7 : 0;
            return gIn.hasControl ? 0 : 1;
        });
        FakeEngineSetHandler(EC_GUI_ITEM_IS_HOVERED, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = c->slots[0].i == 7 ? gIn.hovered : 0;
            return 0;
        });
        FakeEngineSetHandler(EC_INP_GET_MOUSE_LOOK, [](const FakeCall* c) {
            int* buttons = static_cast<int*>(const_cast<void*>(c->slots[2].p));
            buttons[0] = gIn.left ? 0x80 : 0;
            buttons[1] = gIn.right ? 0x80 : 0;
            buttons[2] = 0;
            return 0;
        });
        FakeEngineSetHandler(EC_INP_GET_MOUSE_DELTA, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[0].p)) = gIn.dx;
            *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = gIn.dy;
            return 0;
        });
        // count on a set is 0 or 1, which serves directly as the answer.
        FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, [](const FakeCall* c) { return int(gIn.held.count(c->slots[0].i)); });
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED,
                             [](const FakeCall* c) { return int(gIn.pressed.count(c->slots[0].i)); });
        PrvReset();
        cam_ = PrvCamera{};
        cam_.distance = 3;
        cam_.angleY = 20;
        cam_.freePos = {0, 1, 0};
        // Half a second per frame, so a speed of 0.8 moves the free camera 0.4 in one call.
        gGameClocks.frameMs = 500;
    }
    void TearDown() override { FakeEngineStop(); }

    PrvCamera cam_;
};

// The rows are consecutive frames of one session, each starting from the state the row before
// left. The expected drag is 0 for none, 1 for rotate, 2 for zoom, 3 for shift and -1 for a press
// that began off the control, which stays blocked until the buttons are up. Zoom and shift move
// 0.01 per mouse unit: dy 50 takes the distance from 3 to 3.5, and dx 20 gives a shift of 0.2.
TEST_F(PrvCameraTest, OrbitDragsFollowWhereTheButtonsWentDown)
{
    struct Frame {
        const char* what;
        int hovered, left, right;
        float dx, dy;
        int drag;
        float angleX, distance, shiftX;
    };
    const Frame frames[] = {
        {"left down over the control rotates", 1, 1, 0, 10, 0, 1, 10, 3, 0},
        {"dragged off the edge keeps rotating", 0, 1, 0, 5, 0, 1, 15, 3, 0},
        {"right joins back over it: zoom", 1, 1, 1, 0, 50, 2, 15, 3.5f, 0},
        {"off the edge the zoom runs on", 0, 1, 1, 0, 100, 2, 15, 4.5f, 0},
        {"all up ends the drag", 0, 0, 0, 30, 30, 0, 15, 4.5f, 0},
        {"pressed off the control blocks", 0, 1, 0, 30, 0, -1, 15, 4.5f, 0},
        {"moving over it does nothing", 1, 1, 0, 30, 0, -1, 15, 4.5f, 0},
        {"released", 1, 0, 0, 0, 0, 0, 15, 4.5f, 0},
        {"right alone shifts", 1, 0, 1, 20, 0, 3, 15, 4.5f, 0.2f},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        gIn.hovered = f.hovered;
        gIn.left = f.left;
        gIn.right = f.right;
        gIn.dx = f.dx;
        gIn.dy = f.dy;
        PrvHandleInput(&cam_, 3);
        EXPECT_EQ(gPrvDrag, f.drag);
        EXPECT_FLOAT_EQ(cam_.angleX, f.angleX);
        EXPECT_FLOAT_EQ(cam_.distance, f.distance);
        EXPECT_FLOAT_EQ(cam_.shiftX, f.shiftX);
    }
}

TEST_F(PrvCameraTest, ValuesStopAtTheirLimits)
{
    gIn.hovered = 1;
    gIn.left = 1;
    // The turn wraps instead of stopping: 700 becomes 340. The tilt starts at 20 and would reach
    // far beyond 40, where it is held.
    gIn.dx = 700;
    gIn.dy = 100;
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.angleY, 40);
    EXPECT_FLOAT_EQ(cam_.angleX, std::fmod(700.0f, 360.0f));
    gIn.dy = -100;
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.angleY, 5);

    // Left is still down from the rotation, so adding right turns the drag into a zoom, limited to
    // distances from 2 to 5.
    gIn.right = 1;
    gIn.dy = 1000;
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.distance, 5);
    gIn.dy = -1000;
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.distance, 2);

    // Letting go of left alone turns the zoom into a shift. dy is still -1000 from the step
    // before, which is what drives shiftY to its limit.
    gIn.left = 0;
    gIn.dx = 1000;
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.shiftX, 0.5f);
    EXPECT_FLOAT_EQ(cam_.shiftY, 0.5f); // upward movement raises the camera

    // The key switches to the free camera, and the drag in the same frame already turns it, up to
    // 90.
    gIn.pressed = {KEY_C};
    gIn.left = 1;
    gIn.right = 0;
    gIn.dy = 1000;
    PrvHandleInput(&cam_, 3);
    EXPECT_EQ(cam_.mode, 1);
    EXPECT_FLOAT_EQ(cam_.freeRotY, 90);
    // Without this the next frame would see C pressed once more.
    gIn.pressed.clear();
    gIn.dy = -2000;
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.freeRotY, -90);
}

// The pointer counts as hovering in the script, but the control cannot be found, so the press is
// treated as one made off it and blocks.
TEST_F(PrvCameraTest, ADialogWithoutTheControlNeverDrags)
{
    gIn.hasControl = 0;
    gIn.hovered = 1;
    gIn.left = 1;
    gIn.dx = 10;
    PrvHandleInput(&cam_, 3);
    EXPECT_EQ(gPrvDrag, -1);
    EXPECT_FLOAT_EQ(cam_.angleX, 0);
}

TEST_F(PrvCameraTest, FreeCameraKeysMoveAlongTheViewAndCancelOut)
{
    cam_.mode = 1;
    cam_.freeRotX = 90; // looking along +x
    // Opposite keys have to cancel exactly, hence the comparison with 0 without a tolerance.
    gIn.held = {KEY_W, KEY_S};
    PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.freePos.x, 0);
    EXPECT_FLOAT_EQ(cam_.freePos.z, 0);
    gIn.held = {KEY_W};
    PrvHandleInput(&cam_, 3); // half a second at 0.8 m/s
    EXPECT_NEAR(cam_.freePos.x, 0.4f, 1e-5f);
    EXPECT_NEAR(cam_.freePos.z, 0, 1e-5f);
    gIn.held = {KEY_Z};
    // The height starts at 1. At the 0.4 per frame seen for W, five frames would end at -1, so the
    // expected 0.1 is a floor.
    for (int i = 0; i < 5; i++)
        PrvHandleInput(&cam_, 3);
    EXPECT_FLOAT_EQ(cam_.freePos.y, 0.1f);
}

// With both angles at 0 the orbit camera sits straight behind its target at the set distance. The
// axles are at z 1.4 and 0, so the target is midway at 0.7 and the camera at 0.7 - 3. The layout
// only moves it sideways, by 0, 0.35 or -0.65. In free mode the position is taken through the base
// matrix instead.
TEST_F(PrvCameraTest, TransformsCircleTheWheelsOrPlaceTheFreeCameraInTheBase)
{
    BikeTelemetry tel = {};
    for (int w = 0; w < 2; w++) {
        tel.wheels[w].pose[0] = tel.wheels[w].pose[5] = tel.wheels[w].pose[10] = tel.wheels[w].pose[15] = 1;
        tel.wheels[w].pose[11] = w == 0 ? 1.4f : 0; // front axle 1.4 m ahead
        tel.wheels[w].pose[7] = 0.3f;
    }
    cam_.angleX = 0;
    cam_.angleY = 0;
    cam_.distance = 3;
    Mat4 base;
    Mat4Identity(&base);
    const struct {
        int layout;
        float x;
    } layouts[] = {{2, 0}, {0, 0.35f}, {1, -0.65f}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        Mat4 out = {};
        PrvComputeTransform(&cam_, &tel, l.layout, &base, &out);
        EXPECT_NEAR(out.m[3], l.x, 1e-5f);
        EXPECT_NEAR(out.m[7], 0.8f, 1e-5f);
        EXPECT_NEAR(out.m[11], 0.7f - 3, 1e-5f);
    }

    cam_.mode = 1;
    cam_.freePos = {1, 2, 3};
    // The base is moved by 10 in x only, so the free position (1, 2, 3) must come out with x 11
    // and y still 2.
    base.m[3] = 10;
    Mat4 out = {};
    PrvComputeTransform(&cam_, &tel, 2, &base, &out);
    EXPECT_FLOAT_EQ(out.m[3], 11);
    EXPECT_FLOAT_EQ(out.m[7], 2);
    cam_.mode = 2;
    // Mode 2 must not write the output at all; the 42 would be lost if it did.
    Mat4 untouched = {};
    untouched.m[0] = 42;
    PrvComputeTransform(&cam_, &tel, 2, &base, &untouched);
    EXPECT_EQ(untouched.m[0], 42);
}

} // namespace
