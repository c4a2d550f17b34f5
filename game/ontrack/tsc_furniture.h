// The track-side furniture that reacts to the race: start and pit-exit
// lamps, the clock board and position tower, the live screens, the flagman,
// marshal posts and flag lights. Lamps, boards and lights are material slots
// of the track scene model; the flagman and marshals are models of their
// own. Loaded as the last part of the track scene, updated every frame from
// the client's copy of the race event.
#pragma once

constexpr int TSC_LAMP_COUNT = 7;
constexpr int TSC_MAX_MARSHALS = 100;
constexpr int TSC_MAX_FLAG_LIGHTS = 100;
constexpr int TSC_MARSHAL_MODELS = 10; // pairs (left, right) the nearest posts borrow
constexpr int TSC_MAX_TOWER_ROWS = 10;
constexpr int TSC_CLOCK_SET1_SIZE = 20;
constexpr int TSC_CLOCK_SET2_SIZE = 12;
constexpr int TSC_TOWER_SET_SIZE = 20;

// Lamp slots: the four red start lamps, the green one, pit exit red, green.
enum TscLamp {
    TSC_LAMP_START_RED1 = 0,
    TSC_LAMP_START_GREEN = 4,
    TSC_LAMP_PIT_RED = 5,
    TSC_LAMP_PIT_GREEN = 6,
};

// Settings of the two boards from the track's "gfx.cfg".
struct TrackBoards {
    int clockMaterial;
    int clockX, clockY; // pixel of the first character cell
    int clockStamp1, clockStamp2;
    int clockStride1, clockStride2;
    char clockSet1[TSC_CLOCK_SET1_SIZE];
    char clockSet2[TSC_CLOCK_SET2_SIZE];
    int towerMaterial;
    int towerX, towerY;
    int towerSpacingX, towerSpacingY;
    int towerStamp;
    int towerStride;
    char towerSet[TSC_TOWER_SET_SIZE];
    int towerRows; // at most TSC_MAX_TOWER_ROWS
};

// A pose along the track: where, how far along, which side, which way.
struct TscPost {
    float position[3];
    float trackPosition;
    float lateral; // negative = left of the line
    float direction[3];
    int flag; // marshals and lights: 0 none, 1 yellow, 2 green, 3 blue
    float phase;
    float distance; // |track distance from the rider| of the last update
};

struct Flagman {
    int present;
    TscPost post; // flag = state 0 hidden, 1..5
    int model;
    int waving;
    int wavingFinish;
};

struct FlagLight {
    int material;
    float trackPosition;
    int flag;
};

struct TscFurniture {
    int lamps[TSC_LAMP_COUNT];
    TrackBoards boards;
    Flagman flagman;
    int marshalCount;
    TscPost marshals[TSC_MAX_MARSHALS];
    int marshalModels[TSC_MARSHAL_MODELS][2]; // left, right
    int marshalWaving[TSC_MARSHAL_MODELS][2];
    int flagLightCount;
    FlagLight flagLights[TSC_MAX_FLAG_LIGHTS];
};

// The loaded furniture, for reading.
const TscFurniture* TscGetFurniture();
// The one state block, written by the boards' and the flag posts' files.
extern TscFurniture gTscFurniture;

// The lamp materials, the track folder's "gfx.cfg" and the layout folder's
// "marshals.cfg" of track index. 0, also when files are missing.
int TscLoadFurniture(int track);
// The flagman, marshal posts and flag lights of the layout folder's
// "marshals.cfg"; 0, also without the file.
int TscLoadFlagPosts(int track);
// Deletes the marshal models and the flagman.
int TscFreeFlagPosts();

// 1..4 red lamps lit, 5 green only, 0 all dark; other values change nothing.
int TscSetStartLights(int lamps);
// PitExitLight: both dark, red or green; other values change nothing.
int TscSetPitExitLight(int state);
// " |mm:ss" under an hour, "h:mm:ss" from one; a negative time shows 0.
// text holds at least 16 bytes.
int TscFormatBoardTime(char* text, int milliseconds);
// Mode 0 separators only, 1 a time in ms, 2 laps to go, else blank.
int TscDrawBoardClock(int mode, int value);
// Race numbers of the tower rows; 0 or less leaves a row blank.
int TscDrawBoardPositions(const int* raceNumbers);
// The rider slot (0-based) the live screens follow in the session.
int TscFindLeaderSlot(int session);
int TscUpdateTrackCamera(int slot);
// Lamps, boards and live screens of this frame.
int TscUpdateBoards();
// Flags the posts, lights and flagman show for a rider at track position;
// returns the mask of what the track cannot show: 1 no flagman, 2 no marshal
// posts, 4 no flag lights.
int TscUpdateFlagPosts(float riderPosition, int positionFlags, int finishFlag, float seconds);
int TscHideFlagPosts();
// The most significant finish flag of all riders at the finish line.
int TscUpdateFlagPostsFromRiders();
