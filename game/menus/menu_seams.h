// The bike showroom of the screen "home" and the menu preview camera, by the
// names their owners give them; each does nothing until those land.
#pragma once

// 1 lets the showroom behind the pages take camera input, 0 stops it.
int MenuShowroomSetInput(int flag);
// The showroom camera takes the dialog's mouse and key input this frame.
int MenuShowroomHandleInput(int dialog);
// Cancels a camera drag in progress.
int PrvReset();
// The menu preview camera's state, as the rider and bike presentation
// keeps it: orbit (mode 0) or free camera.
struct PreviewCamera {
    int mode;
    float distance, yaw, pitch, sideOffset, heightOffset;
    float freeYaw, freePitch;
    float freePosition[3];
};
// The camera takes the dialog's mouse and key input this frame.
int PrvHandleInput(PreviewCamera* camera, int dialog);
