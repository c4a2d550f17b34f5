// The local rider's pitboard: a board model held out over the pit wall at
// the rider's pit-board place, its four rows stamped into the board's
// editable texture once a lap when the rider crosses a refresh point well
// away from the board, shown while the rider approaches it; the same rows
// can be drawn as a 2D overlay with sprites.
#pragma once

constexpr int PITBOARD_ROWS = 4;
constexpr int PITBOARD_ROW_SIZE = 10;
constexpr int PITBOARD_FONT_STRING_SIZE = 52;
// The window around the board in which it is shown, m of track distance.
constexpr float PITBOARD_SHOW_BEFORE = 250.0f;
constexpr float PITBOARD_SHOW_AFTER = 50.0f;

struct PitboardOverlay {
    int background;
    int font;
    char fontString[PITBOARD_FONT_STRING_SIZE];
    float left, top, right, bottom;
    float rows[PITBOARD_ROWS][2];
    float glyphX, glyphY;
};

struct Pitboard {
    int model;
    int material;
    int stamp;
    int stride;
    int rowLength;
    char fontString[PITBOARD_FONT_STRING_SIZE];
    int rowPos[PITBOARD_ROWS][2]; // texture pixels
    float gripX, gripY;
    int side; // 1 at a lateral offset that is not negative
    float height;
    float distance, lateral;
    float refreshPoint;
    char rows[PITBOARD_ROWS][PITBOARD_ROW_SIZE];
    int showing;
    int visible;
    int started;
    float lastDistance;
    PitboardOverlay overlay;
};
extern Pitboard gPitboard;

// Loads the board when the client race world is built; bike is the local
// rider's catalogue index, paint its paint file name or null. 0. Bound as
// the client's HudLoadPitboard (the client's name dispatches to it).
int PitboardLoad(int bike, const char* paint);
// Reads the local rider's pit-board place and computes the refresh point;
// on entering an on-track screen. 0.
int HudSetupPitboard();
int HudResetPitboard();
// Once a frame: 1 when the rider's track position is not found (nothing
// changes), else 0.
int HudDrawPitboard();
// Stamps the formatted text into the board texture at pixel (x, y), one
// cell of stride per character, cells past the text cleared; the row length.
int HudDrawPitboardText(int model, int material, int x, int y, int stamp, int stride, const char* fontString,
                        int rowLength, const char* format, ...) __attribute__((format(printf, 9, 10)));
int HudDrawPitboardOverlay();
int HudHidePitboard();
// Deletes the model and releases the overlay sprites; leaving the world. 0.
// Bound as the client's HudFreeDashboard.
int HudFreePitboard();
