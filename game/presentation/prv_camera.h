// The menu preview camera: the showroom, the bike choice and viewer screens
// and the pit box photo view show a bike in 3D and let the mouse and a few
// keys orbit, zoom and shift the camera around it, or fly a free camera.
#pragma once

#include "engine/core/maths.h"
#include "interface/bike_records.h"

// One per preview view, owned by its screen, which sets the first values;
// the limits hold once the input handler changes a value.
struct PrvCamera {
    int mode;       // 0 orbit camera, 1 free camera
    float distance; // orbit distance, 2..5
    float angleX;   // orbit yaw, degrees, within (-360, 360)
    float angleY;   // orbit pitch, degrees, 5..40
    float shiftX;   // sideways shift of the orbit camera, -0.5..0.5
    float shiftY;   // vertical shift of the orbit camera, -0.5..0.5
    float freeRotX; // free camera yaw, degrees, within (-360, 360)
    float freeRotY; // free camera pitch, degrees, -90..90
    Vec3 freePos;   // free camera position: x and z -4..4, y 0.1..2
};

enum PrvDrag {
    PRV_DRAG_BLOCKED = -1, // a button went down off the control: ignored until all are up
    PRV_DRAG_NONE = 0,
    PRV_DRAG_ROTATE = 1, // orbit, or look in the free camera
    PRV_DRAG_ZOOM = 2,
    PRV_DRAG_SHIFT = 3,
};

// The drag under way, one for all previews.
extern int gPrvDrag;

// Ends any drag; the screens call it when they open. 0.
int PrvReset();
// Switches between the orbit and the free camera and ends any drag, as the
// C key does. 0.
int PrvToggleMode(PrvCamera* camera);
// Once a frame while the preview dialog is open: drags over its
// "ID_BACKGROUND" control and the keys move the camera. 0.
int PrvHandleInput(PrvCamera* camera, int dialog);
// The camera matrix around the bike of tel: layouts 0 and 1 are the
// showroom's two cameras, 2 the pit box; the free camera is placed in base.
// A mode other than 0 and 1 leaves out unchanged. 0.
int PrvComputeTransform(const PrvCamera* camera, const BikeTelemetry* tel, int layout, const Mat4* base, Mat4* out);
