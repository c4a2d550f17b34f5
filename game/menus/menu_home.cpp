// The screens "home" and "viewer": home carries the showroom under every
// front-end page through its placeholder item, the viewer hands the mouse
// and keys to the home camera and hides its panel for a bare picture.
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/showroom.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"

// The turntable code reaches this flag through the pointer kept in kViewer.
int gViewerGuideSeen;

namespace {

// The in-pit showroom's enter argument.
constexpr int HOME_IN_PIT = 5;

struct {
    int home;
    int viewer;
    int dummy;
} sHome;

// Holds addresses rather than copies, so the turntable code sees both dialog handles as they
// stand: set while the viewer screen is up, 0 after it leaves.
const MenuTurntable kViewer = {"viewer", &gViewerGuideSeen, &gShowroom.homeCamera, &sHome.viewer, &sHome.dummy, false};

} // namespace

int MenuHomeScreenEnter(int arg)
{
    // Set before the dialog opens, because its open message loads the showroom. An argument of 5
    // gives 1, any other gives 0.
    gShowroom.inPit = arg == HOME_IN_PIT ? 1 : 0;
    sHome.home = 0;
    GamOpenDialog(&sHome.home, "idd_home", MenuHomeProc);
    EngGuiDialogShow(sHome.home, 0, 0);
    return 0;
}

int MenuHomeScreenUpdate()
{
    // Nothing to do per frame here: the showroom advances from the placeholder's draw message.
    return 0;
}

int MenuHomeScreenLeave()
{
    GamCloseDialog(sHome.home);
    sHome.home = 0;
    return 0;
}

int MenuHomeProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Asks for the draw message of the placeholder, which is what drives the showroom; without
        // it the update below would not be reached.
        EngGuiSetItemDrawEvent(GamDialogItem(dialog, "ID_PLACEHOLDER"));
        MenuShowroomLoad();
        MenuShowroomLoadBike(0);
        return 1;
    case GUI_MSG_ITEM_DRAWN:
        if (StrICmp1252(item, "ID_PLACEHOLDER") != 0)
            return 0;
        MenuShowroomLoadBike(0);
        MenuShowroomUpdate();
        return 1;
    case GUI_MSG_CLOSE:
        // Pairs with the load done on the open message.
        MenuShowroomUnload();
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}

// ---- Viewer --------------------------------------------------------------------

int MenuViewerScreenEnter(int)
{
    // Both handles are cleared before either dialog opens, since kViewer exposes the two together.
    sHome.viewer = sHome.dummy = 0;
    GamOpenDialog(&sHome.viewer, "idd_viewer", MenuViewerProc);
    GamOpenDialog(&sHome.dummy, "idd_dummy", MenuViewerInputProc);
    // Only the panel is shown here; the input dialog is just opened.
    EngGuiDialogShow(sHome.viewer, 0, 0);
    return 0;
}

int MenuViewerScreenUpdate()
{
    if (EngInpWasKeyPressed(KEY_R) == 1)
        MenuShowroomLoadBike(1);
    return 0;
}

int MenuViewerScreenLeave()
{
    GamCloseDialog(sHome.dummy);
    GamCloseDialog(sHome.viewer);
    sHome.viewer = sHome.dummy = 0;
    return 0;
}

int MenuViewerProc(int dialog, int message, int, const char* item)
{
    return MenuTurntableProc(kViewer, dialog, message, item);
}

int MenuViewerInputProc(int dialog, int message, int, const char*)
{
    return MenuTurntableInputProc(kViewer, dialog, message);
}
