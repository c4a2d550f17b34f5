// Screens and layer-mode functions of the pages that later parts of the
// game module own, by the names those parts give them. Each does nothing
// yet, so that the screen table is whole and the manager runs; the owning
// module replaces its group and takes the declarations into its own header.
#pragma once

// ---- Menus: front end, garage, pit, set-up and options pages (game/menus).
int PitTestingDayScreenEnter(int arg);
int PitTestingDayScreenUpdate();
int PitTestingDayScreenLeave();
