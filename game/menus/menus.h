// The front-end pages: the main menu with its exit confirmation and the list
// of unreadable paints, the bike choice, the best laps and the bike
// information. Each page is a row of the shell's screen table, bound at
// start by MenuBindEntries; its dialogs take the shell's handler convention
// (dialog, GuiMessage, argument, item name) and return 1 for a message they
// consumed.
#pragma once

#include "game/shell/catalogue.h"

// Binds the screens of these pages into the shell's table. 0.
int MenuBindEntries();

// ---- Splash ("splash") --------------------------------------------------------

int MenuSplashScreenEnter(int arg);
int MenuSplashScreenUpdate();
int MenuSplashScreenLeave();
// "IDD_SPLASH": the main menu after three seconds of game clock, or at Escape.
int MenuSplashProc(int dialog, int message, int arg, const char* item);

// ---- Main menu ("main_menu") ------------------------------------------------

int MenuMainScreenEnter(int arg);
int MenuMainScreenUpdate();
int MenuMainScreenLeave();
int MenuMainProc(int dialog, int message, int arg, const char* item);
int MenuExitConfirmProc(int dialog, int message, int arg, const char* item);
int MenuCorruptedPaintsProc(int dialog, int message, int arg, const char* item);

// ---- Bike choice ("bike_choose") ---------------------------------------------

// What the start button does, the screen's enter argument.
enum BikeChoiceMode {
    BIKE_CHOICE_TESTING = 0, // starts the in-program server and joins it
    BIKE_CHOICE_HOST = 1,    // starts the hosted server and joins it
    BIKE_CHOICE_JOIN = 2,    // joins the server chosen in the lists
    BIKE_CHOICE_RETURN = 3,  // back into the running event
    BIKE_CHOICE_GARAGE = 4,  // the main menu's garage: no start
    BIKE_CHOICE_CHANGE = 5,  // a spectator's change request
};

extern int gBikeChoiceMode;
extern char gBikeChoiceCategory[CAT_NAME_SIZE];

int MenuBikeChooseScreenEnter(int mode);
int MenuBikeChooseScreenUpdate();
int MenuBikeChooseScreenLeave();
int MenuBikeChooseProc(int dialog, int message, int arg, const char* item);
// Marks the catalogue's bikes allowed by the lists and gathers the
// categories they show. 0.
int MenuBikeChooseFilterBikes(const char* categoryList, const char* bikeList);
// Makes category current and lists its allowed bikes. 0.
int MenuBikeChooseSelectCategory(const char* category);

// ---- Best laps ("best_laps") and bike information ("bike_info") ----------------

// 0 every bike, n the n-th bike category.
extern int gBestLapsFilter;

int MenuBestLapsScreenEnter(int arg);
int MenuBestLapsScreenUpdate();
int MenuBestLapsScreenLeave();
int MenuBestLapsProc(int dialog, int message, int arg, const char* item);
int MenuBestOverallProc(int dialog, int message, int arg, const char* item);
// Fills the frame's "ID_CURBIKE" and the table dialog's "ID_TABLE" for the
// filter from the profile's records. 0.
int MenuBestLapsFill(int frameDialog, int filter, int tableDialog);

// Mode 0 shows the profile's bike, 1 the local rider's.
int MenuBikeInfoScreenEnter(int mode);
int MenuBikeInfoScreenUpdate();
int MenuBikeInfoScreenLeave();
int MenuBikeInfoProc(int dialog, int message, int arg, const char* item);

// ---- Connection ("connection") and data mismatch ("data_mismatch") ------------

// The number of language entries whose key begins "tip_".
extern int gTipCount;

int MenuConnectionScreenEnter(int arg);
// Follows the client every frame (MenuConnectionFollow on the page).
int MenuConnectionScreenUpdate();
int MenuConnectionScreenLeave();
int MenuConnectionProc(int dialog, int message, int arg, const char* item);
// The page's texts for the client's state, the world build while entering
// and the pit that fits the event once in. 0.
int MenuConnectionFollow(int dialog);
// The detail text of a sync stage with its a and b into text. 0.
int MenuConnectionSyncText(int stage, int a, int b, char* text, int size);
// The server's welcome text into the message log, a line an entry. 0.
int MenuConnectionShowWelcome();

int MenuDataMismatchScreenEnter(int arg);
int MenuDataMismatchScreenUpdate();
int MenuDataMismatchScreenLeave();
int MenuDataMismatchProc(int dialog, int message, int arg, const char* item);
// One row per mismatch the client kept: what, name, version. 0.
int MenuDataMismatchFill(int dialog);

// ---- Pit box ("pit") ------------------------------------------------------------------

// 0 the pit stall view of the pit box, 1 its photo view.
extern int gPitBoxViewMode;
int PitBoxSetViewMode(int mode);
int PitBoxScreenEnter(int arg);
int PitBoxScreenUpdate();
int PitBoxScreenLeave();
// "idd_home": on each draw, the whole pit box frame (1); 0 for the rest.
int PitBoxProc(int dialog, int message, int arg, const char* item);
// Places the local rider (at the stall, or at the photo point in the photo
// view) and the camera, which the light group, the client's viewpoint and
// the sound listener take. 0.
int PitBoxViewUpdate();
// The stall view's camera over a placement frame, with the bike's length on
// its stand; row-major. 0.
int PitBoxStallCamera(const float* placement, float bikeLength, float* camera);

// ---- Photo ("photo") -----------------------------------------------------------------

// Longitudinal track position, lateral position and heading of the photo.
extern float gPhotoPoint[3];
extern int gPhotoGuideSeen;
// The photo view's camera, set at each enter of "photo".
struct PrvCamera;
extern PrvCamera gPhotoCamera;

int MenuPhotoScreenEnter(int arg);
int MenuPhotoScreenUpdate();
int MenuPhotoScreenLeave();
int MenuPhotoProc(int dialog, int message, int arg, const char* item);
int MenuPhotoInputProc(int dialog, int message, int arg, const char* item);
// The track's photo point (section "photo": "long", "lat", "angle") into
// point; 1, with the local rider's stall there, when one is missing or not
// a number.
int MenuPhotoReadPoint(float* point);

// ---- Shared by the pages --------------------------------------------------------

// A page that hands the mouse and keys to a camera around the bike, with its
// bare input dialog (the viewer, the photo page).
struct MenuTurntable {
    const char* guideKey; // the profile's key in section "guide"
    int* guideSeen;
    PrvCamera* camera;
    int* pageDialog;
    int* inputDialog;
    // The guide takes the focus on every draw rather than as the page
    // activates.
    bool guideEachDraw;
};
// The page's and the input dialog's handlers over the page: (page, dialog,
// GuiMessage, control name); 1 when the message was consumed.
int MenuTurntableProc(const MenuTurntable& t, int dialog, int message, const char* item);
int MenuTurntableInputProc(const MenuTurntable& t, int dialog, int message);

// "%sprofiles\%s\profile.ini" of the current profile.
void MenuProfilePath(char* path);
// The bike logo "<root>bikes\<folder>\<logo>" on the bitmap, with the paint
// file as extra texture source when paint is one of the bike's paints; an
// empty bitmap when the bike has no logo.
void MenuSetBikeLogo(int item, int bike, const char* paint);
