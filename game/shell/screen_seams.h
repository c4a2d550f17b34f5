// Screens and layer-mode functions of the pages that later parts of the
// game module own, by the names those parts give them. Each does nothing
// yet, so that the screen table is whole and the manager runs; the owning
// module replaces its group and takes the declarations into its own header.
#pragma once

// ---- Menus: front end, garage, pit, set-up and options pages (game/menus).
int MenuHomeScreenEnter(int arg);
int MenuHomeScreenUpdate();
int MenuHomeScreenLeave();
int MenuViewerScreenEnter(int arg);
int MenuViewerScreenUpdate();
int MenuViewerScreenLeave();
int PitTestingDayScreenEnter(int arg);
int PitTestingDayScreenUpdate();
int PitTestingDayScreenLeave();

// ---- Multiplayer pages and the server browser (game/multiplayer).
int BrwOpenMultiSetup(int arg);
int BrwUpdateMultiSetup();
int BrwCloseMultiSetup();
int BrwOpenMultiWorld(int arg);
int BrwUpdateMultiWorld();
int BrwCloseMultiWorld();
int BrwOpenPassword(int arg);
int BrwUpdatePassword();
int BrwClosePassword();

// ---- On-track screens (game/ontrack).
int OscRaceEnter(int arg);
int OscRaceUpdate();
int OscRaceLeave();
