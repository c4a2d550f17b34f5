// The dialog runtime until it is built: no input taken, nothing drawn.
#include "engine/gui/gui_seams.h"

void GuiUpdate(int) {}

void GuiDraw() {}
