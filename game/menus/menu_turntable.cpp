// The pages that hand the mouse and keys to a camera around the bike (the
// viewer and the photo page): the page's dialog with its guide, and a bare
// input dialog that hides the pointer; space swaps the two for a bare
// picture and back.
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/presentation/prv_camera.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

int MenuTurntableProc(const MenuTurntable& t, int dialog, int message, const char* item)
{
    char path[CAT_PATH_SIZE];
    switch (message) {
    case GUI_MSG_OPEN:
        *t.guideSeen = 0;
        MenuProfilePath(path);
        EngIniReadInt(path, "guide", t.guideKey, t.guideSeen);
        PrvReset();
        return 1;
    case GUI_MSG_CLOSE:
        MenuProfilePath(path);
        EngIniWriteInt(path, "guide", t.guideKey, *t.guideSeen);
        return 1;
    case GUI_MSG_ACTIVATE:
        if (t.guideEachDraw)
            return 0;
        if (!*t.guideSeen)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_GUIDE"));
        return 1;
    case GUI_MSG_DRAW:
        PrvHandleInput(t.camera, dialog);
        if (t.guideEachDraw && !*t.guideSeen)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_GUIDE"));
        return 1;
    case GUI_MSG_SPACE:
        EngGuiDialogHide(dialog);
        EngGuiDialogShow(*t.inputDialog, 0, 0);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        // The guide's button is the page's camera switch, as the C key: a
        // button that did nothing once the guide was gone.
        if (StrICmp1252(item, "ID_GUIDE") == 0) {
            PrvToggleMode(t.camera);
            return 1;
        }
        if (StrICmp1252(item, "ID_BACK") != 0)
            return 0;
        GamScreenBack();
        return 1;
    case GUI_MSG_GUIDE_CLICK:
        if (StrICmp1252(item, "ID_GUIDE") != 0)
            return 0;
        EngGuiClearFocusItem(GamDialogItem(dialog, "ID_GUIDE"));
        *t.guideSeen = 1;
        return 1;
    default:
        return 0;
    }
}

int MenuTurntableInputProc(const MenuTurntable& t, int dialog, int message)
{
    switch (message) {
    case GUI_MSG_ACTIVATE:
        EngGuiShowPointer(0);
        return 1;
    case GUI_MSG_DEACTIVATE:
        EngGuiShowPointer(1);
        return 1;
    case GUI_MSG_SPACE:
        EngGuiDialogHide(dialog);
        EngGuiDialogShow(*t.pageDialog, 0, 0);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    default:
        return 0;
    }
}
