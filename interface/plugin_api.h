/* Morvale plug-in interface: everything the author of a "*.dlo" plug-in
 * needs. A plug-in is a shared object in the program's "plugins" folder that
 * exports the functions below with C linkage; the program calls them on its
 * one thread and hands over the records below, valid only during the call.
 *
 * Standard headers only; compiles as C11 and as C++. All records are packed
 * little-endian with 4-byte fields and no padding; texts are NUL-terminated
 * in fixed fields of code page 1252 bytes. Positions are world metres with y
 * up, speeds m/s, times milliseconds unless a field says otherwise.
 */
#ifndef MORVALE_PLUGIN_API_H
#define MORVALE_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

/* What GetInterfaceVersion, GetModID and GetModDataVersion must answer. */
#define PLUGIN_INTERFACE_VERSION 9
#define PLUGIN_MOD_ID "morvale"
#define PLUGIN_DATA_VERSION 12

/* Startup's answer: -1 refuses the plug-in; the others choose how many of
 * the 100 telemetry ticks a second reach RunTelemetry. */
#define PLUGIN_STARTUP_REFUSE (-1)
#define PLUGIN_RATE_100HZ 0
#define PLUGIN_RATE_50HZ 1
#define PLUGIN_RATE_20HZ 2
#define PLUGIN_RATE_10HZ 3

/* Draw's state: on-track views, a replay following the live session, a
 * replay playing back a recording. */
#define PLUGIN_DRAW_ONTRACK 0
#define PLUGIN_DRAW_REPLAY_LIVE 1
#define PLUGIN_DRAW_REPLAY_PLAYBACK 2

/* What the host takes of a plug-in's outputs: DrawInit's lists load at most
 * PLUGIN_MAX_SPRITES sprites and PLUGIN_MAX_FONTS fonts, each name shorter
 * than PLUGIN_MAX_NAME bytes, a plain file name of the plugins folder (no '/'
 * or '\\', not "." or ".."); each Draw call draws at most PLUGIN_MAX_QUADS
 * quads and PLUGIN_MAX_TEXTS texts. The rest is ignored. */
#define PLUGIN_MAX_SPRITES 256
#define PLUGIN_MAX_FONTS 64
#define PLUGIN_MAX_NAME 260
#define PLUGIN_MAX_QUADS 4096
#define PLUGIN_MAX_TEXTS 1024

#define PLUGIN_TEXT_SIZE 100

#ifdef __cplusplus
#define PLUGIN_EXTERN_C extern "C"
#define PLUGIN_STATIC_ASSERT(cond, what) static_assert(cond, what)
#else
#define PLUGIN_EXTERN_C
#define PLUGIN_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#endif

/* Put in front of each exported function of a plug-in. */
#if defined(__GNUC__)
#define PLUGIN_EXPORT PLUGIN_EXTERN_C __attribute__((visibility("default")))
#else
#define PLUGIN_EXPORT PLUGIN_EXTERN_C
#endif

/* ---- Records the program sends ------------------------------------------ */

/* EventInit (652 bytes): the local rider and his bike at the start of an
 * event. */
typedef struct PluginEventInit {
    char riderName[PLUGIN_TEXT_SIZE];  /*   0 the profile's name */
    char bikeId[PLUGIN_TEXT_SIZE];     /* 100 the bike's folder name */
    char bikeName[PLUGIN_TEXT_SIZE];   /* 200 */
    int32_t gearCount;                 /* 300 */
    int32_t maxEngineSpeed;            /* 304 rpm */
    int32_t limiterEngineSpeed;        /* 308 rpm, the first limiter; 0 without one */
    int32_t shiftEngineSpeed;          /* 312 rpm */
    float optimalEngineTemperature;    /* 316 */
    float engineTemperatureAlarmLow;   /* 320 */
    float engineTemperatureAlarmHigh;  /* 324 */
    float fuelCapacity;                /* 328 litres, as chosen in the setup */
    float setupRange1;                 /* 332 first value of a setup range of the bike */
    float setupRange2;                 /* 336 first value of a second setup range */
    float steeringLock;                /* 340 */
    char categories[PLUGIN_TEXT_SIZE]; /* 344 joined with "/" */
    char trackId[PLUGIN_TEXT_SIZE];    /* 444 track folder, or "track/layout" */
    char trackName[PLUGIN_TEXT_SIZE];  /* 544 */
    float trackLength;                 /* 644 centre-line length, m */
    int32_t eventKind;                 /* 648 0 none, 1 testing day, 2 race weekend */
} PluginEventInit;

/* RunInit (116 bytes): the local rider goes on track. */
typedef struct PluginRunInit {
    int32_t session;                  /*  0 0 waiting, 1 practice (testing), 2 qualify, 3 warm-up, 4 race */
    int32_t weather;                  /*  4 0 clear, 1 cloudy, 2 rain */
    float airTemperature;             /*  8 */
    float trackTemperature;           /* 12 */
    char setupName[PLUGIN_TEXT_SIZE]; /* 16 the setup in use */
} PluginRunInit;

/* RunLap (16 bytes): a lap of the local rider. */
typedef struct PluginRunLap {
    int32_t lap;     /*  0 */
    int32_t invalid; /*  4 1 when the lap is invalid */
    int32_t lapTime; /*  8 ms */
    int32_t best;    /* 12 1 for the rider's best lap of the session */
} PluginRunLap;

/* RunSplit (12 bytes): a split of the local rider. */
typedef struct PluginRunSplit {
    int32_t split;     /* 0 index */
    int32_t splitTime; /* 4 ms from the lap start */
    int32_t bestDiff;  /* 8 ms against the same split of the best lap */
} PluginRunSplit;

/* RunTelemetry (256 bytes): the local bike. Temperatures, suspension values
 * and the steering angle are in the bike model's units; the ECU values and
 * the fields described as "of the bike model" carry its own read-outs. */
typedef struct PluginRunTelemetry {
    int32_t engineSpeed;        /*   0 rpm, truncated */
    float engineTemperature;    /*   4 */
    float coolantTemperature;   /*   8 */
    int32_t gear;               /*  12 0 neutral */
    float fuel;                 /*  16 litres in the tank */
    float speed;                /*  20 m/s */
    float position[3];          /*  24 x, y, z */
    float velocity[3];          /*  36 x, y, z, m/s */
    float acceleration[3];      /*  48 the fourth of the bike model's five sampled vectors */
    float orientation[9];       /*  60 the three rows of the chassis rotation */
    float yaw;                  /*  96 degrees about y (rotation order y, x, z) */
    float pitch;                /* 100 degrees about x */
    float roll;                 /* 104 degrees about z */
    float angularVelocity[3];   /* 108 about y, x, z, degrees/s */
    float chassisAngle1;        /* 120 the bike model's first chassis angle read-out */
    float chassisAngle2;        /* 124 its second one */
    float frontSuspension;      /* 128 position */
    float rearSuspension;       /* 132 */
    float frontSuspensionSpeed; /* 136 */
    float rearSuspensionSpeed;  /* 140 */
    int32_t crashed;            /* 144 1 while the rider is off the bike */
    float steer;                /* 148 steering angle */
    float throttle;             /* 152 0..1 */
    float engineThrottle;       /* 156 0..1 at the engine, 0 with an empty tank */
    float frontBrake;           /* 160 0..1 */
    float rearBrake;            /* 164 0..1 */
    float clutch;               /* 168 0..1 */
    float wheelSpeed[2];        /* 172 front, rear: wheel spin x loaded radius */
    int32_t wheelContact[2];    /* 180 front, rear: 0 off the ground, else surface index + 1 */
    float tyreTemperature[6];   /* 188 three tread zones front, then rear; 0 without a sensor */
    float brakePressure[2];     /* 212 front, rear */
    float steerTorque;          /* 220 mean since the previous record */
    int32_t ecu[2];             /* 224 ECU state values 1 and 2 */
    char engineMap[4];          /* 232 short name of the engine mapping */
    int32_t ecuMore[4];         /* 236 ECU state values 3 to 6 */
    float riderValue;           /* 252 a rider-model value, 0 while crashed */
} PluginRunTelemetry;

/* RaceEvent (208 bytes). */
typedef struct PluginRaceEvent {
    int32_t eventKind;                /*   0 0 none, 1 testing day, 2 race weekend */
    char eventName[PLUGIN_TEXT_SIZE]; /*   4 */
    char trackName[PLUGIN_TEXT_SIZE]; /* 104 */
    float trackLength;                /* 204 centre-line length, m */
} PluginRaceEvent;

/* RaceAddEntry (416 bytes). */
typedef struct PluginRaceAddEntry {
    int32_t raceNumber;                   /*   0 */
    char riderName[PLUGIN_TEXT_SIZE];     /*   4 */
    char bikeName[PLUGIN_TEXT_SIZE];      /* 104 */
    char bikeShortName[PLUGIN_TEXT_SIZE]; /* 204 */
    char categories[PLUGIN_TEXT_SIZE];    /* 304 joined with "/" */
    int32_t unused;                       /* 404 always 0 */
    int32_t gearCount;                    /* 408 */
    int32_t maxEngineSpeed;               /* 412 rpm */
} PluginRaceAddEntry;

/* RaceRemoveEntry (4 bytes). */
typedef struct PluginRaceRemoveEntry {
    int32_t raceNumber;
} PluginRaceRemoveEntry;

/* Session states of RaceSession and RaceSessionState. */
#define PLUGIN_STATE_WAITING 0
#define PLUGIN_STATE_RUNNING 16
#define PLUGIN_STATE_COMPLETE_OR_START 32 /* complete (practice, qualify, warm-up), start sequence (race) */
#define PLUGIN_STATE_SIGHTING_LAP 64
#define PLUGIN_STATE_WARMUP_LAP 128
#define PLUGIN_STATE_PRE_START 256
#define PLUGIN_STATE_RACE_OVER 512
#define PLUGIN_STATE_COMPLETE 1024

/* RaceSession (28 bytes): a new session. */
typedef struct PluginRaceSession {
    int32_t session;        /*  0 as in PluginRunInit */
    int32_t state;          /*  4 */
    int32_t length;         /*  8 ms; 0 for a testing day and the race */
    int32_t raceLaps;       /* 12 0 outside the race */
    int32_t weather;        /* 16 0 clear, 1 cloudy, 2 rain */
    float airTemperature;   /* 20 */
    float trackTemperature; /* 24 */
} PluginRaceSession;

/* RaceSessionState (12 bytes). The race's start sequence comes as state 16
 * with length 0. */
typedef struct PluginRaceSessionState {
    int32_t session; /* 0 */
    int32_t state;   /* 4 */
    int32_t length;  /* 8 ms */
} PluginRaceSessionState;

/* RaceLap (40 bytes): a lap of any rider. */
typedef struct PluginRaceLap {
    int32_t session;    /*  0 */
    int32_t raceNumber; /*  4 */
    int32_t lap;        /*  8 */
    int32_t invalid;    /* 12 1 when the lap is invalid */
    int32_t lapTime;    /* 16 ms */
    int32_t split[3];   /* 20 ms from the lap start */
    float speedTrap;    /* 32 top speed at the speed trap on this lap, m/s */
    int32_t best;       /* 36 0 no, 1 the rider's best, 2 also the session's best */
} PluginRaceLap;

/* RaceSplit (20 bytes). */
typedef struct PluginRaceSplit {
    int32_t session;    /*  0 */
    int32_t raceNumber; /*  4 */
    int32_t lap;        /*  8 */
    int32_t split;      /* 12 index */
    int32_t splitTime;  /* 16 ms from the lap start */
} PluginRaceSplit;

/* RaceSpeed (16 bytes): a speed-trap reading. */
typedef struct PluginRaceSpeed {
    int32_t session;    /*  0 */
    int32_t raceNumber; /*  4 */
    int32_t lap;        /*  8 */
    float speed;        /* 12 m/s */
} PluginRaceSpeed;

/* RaceCommunication (40 bytes): a status change or a penalty. */
typedef struct PluginRaceCommunication {
    int32_t session;        /*  0 */
    int32_t raceNumber;     /*  4 */
    int32_t kind;           /*  8 1 status change, 2 penalty added, 3 served, 4 changed */
    int32_t status;         /* 12 kind 1: 2 retired, 3 disqualified */
    int32_t reason;         /* 16 kind 1 disqualified: 0 jump start, 1 offences, 2 ride-through, 3 race director */
    int32_t penaltyIndex;   /* 20 kinds 3 and 4 */
    int32_t offence;        /* 24 kind 2: 1 jump start, 2 pit-lane speeding, 3 cutting */
    int32_t offenceLap;     /* 28 kind 2 */
    int32_t penaltyType;    /* 32 kind 2: 0 ride-through, 1 time penalty */
    int32_t penaltySeconds; /* 36 kind 2 time penalty; kind 4 the new time */
} PluginRaceCommunication;

/* RaceClassification (16 bytes), followed by entryCount entries in
 * classification order. */
typedef struct PluginRaceClassification {
    int32_t session;    /*  0 */
    int32_t state;      /*  4 */
    int32_t clock;      /*  8 session clock, ms */
    int32_t entryCount; /* 12 */
} PluginRaceClassification;

/* One classified entry (40 bytes). While no session is current, only the
 * race number is set and offTrack is 1. */
typedef struct PluginRaceClassificationEntry {
    int32_t raceNumber;  /*  0 */
    int32_t status;      /*  4 race only */
    int32_t bestLapTime; /*  8 ms */
    float bestLapSpeed;  /* 12 top speed of the best lap, m/s */
    int32_t bestLap;     /* 16 lap number of the best lap */
    int32_t laps;        /* 20 */
    int32_t gap;         /* 24 ms to the leader */
    int32_t gapLaps;     /* 28 race only */
    int32_t penaltyTime; /* 32 ms, race only */
    int32_t offTrack;    /* 36 1 in the pits or being reset */
} PluginRaceClassificationEntry;

/* RaceTrackPosition: one entry (28 bytes) per rider on track. */
typedef struct PluginRaceTrackPosition {
    int32_t raceNumber; /*  0 */
    float position[3];  /*  4 x, y, z */
    float heading;      /* 16 degrees, atan2 of the forward axis' x and z */
    float lapFraction;  /* 20 0..1 from the finish line */
    int32_t crashed;    /* 24 */
} PluginRaceTrackPosition;

/* RaceVehicleData (32 bytes): the rider the view follows; race number -1
 * and zeros when it follows none. */
typedef struct PluginRaceVehicleData {
    int32_t raceNumber;  /*  0 */
    int32_t active;      /*  4 1 while the bike is free to move */
    int32_t engineSpeed; /*  8 rpm */
    int32_t gear;        /* 12 */
    float speed;         /* 16 m/s */
    float throttle;      /* 20 0..1 */
    float frontBrake;    /* 24 0..1 */
    float lean;          /* 28 degrees against the vertical, 0 while crashed */
} PluginRaceVehicleData;

/* TrackCenterline: one segment (28 bytes) of the centre line, in track
 * order. */
typedef struct PluginTrackSegment {
    int32_t type;   /*  0 0 straight, 1 curve */
    float length;   /*  4 m */
    float radius;   /*  8 m, signed by the curve's direction */
    float heading;  /* 12 at the segment's start */
    float start[2]; /* 16 x, z */
    float value;    /* 24 a further value of the segment */
} PluginTrackSegment;

/* TrackCenterline's timing lines (20 bytes): distances along the centre
 * line, m. */
typedef struct PluginTrackTimingLines {
    float finish;    /*  0 */
    float split[3];  /*  4 */
    float speedTrap; /* 16 */
} PluginTrackTimingLines;

/* SpectateVehicles: one entry (104 bytes) per replay rider. */
typedef struct PluginSpectateVehicle {
    int32_t raceNumber;               /* 0 */
    char riderName[PLUGIN_TEXT_SIZE]; /* 4 */
} PluginSpectateVehicle;

/* ---- Records a plug-in returns from Draw -------------------------------- */

/* Colours: red, green, blue, alpha bytes in memory (0xAABBGGRR). */

/* A quad (40 bytes): corners in drawing order, x 0..1 left to right and
 * y 0..1 top to bottom of the 2D area; sprite 0 fills it untextured, k > 0
 * textures it with the plug-in's k-th DrawInit sprite. */
typedef struct PluginDrawQuad {
    float corner[4][2]; /*  0 */
    int32_t sprite;     /* 32 */
    uint32_t colour;    /* 36 */
} PluginDrawQuad;

/* A text (124 bytes) in the plug-in's k-th DrawInit font, size its height in
 * y units; justification 0 left, 1 centre, 2 right of x. */
typedef struct PluginDrawText {
    char text[PLUGIN_TEXT_SIZE]; /*   0 */
    float x;                     /* 100 */
    float y;                     /* 104 */
    int32_t font;                /* 108 */
    float size;                  /* 112 */
    int32_t justification;       /* 116 */
    uint32_t colour;             /* 120 */
} PluginDrawText;

/* ---- Entry points ---------------------------------------------------------
 * Required: GetInterfaceVersion, GetModID, GetModDataVersion, Startup,
 * Shutdown. Each other export is called only when the plug-in has it; the
 * size argument is the record's size in bytes, for the plug-in to check. */

typedef int (*PluginGetInterfaceVersionFn)(void);
typedef const char* (*PluginGetModIDFn)(void);
typedef int (*PluginGetModDataVersionFn)(void);
/* Once, at the game's start, with the user-data folder. */
typedef int (*PluginStartupFn)(const char* userDataFolder);
typedef void (*PluginShutdownFn)(void);
typedef void (*PluginEventInitFn)(void* data, int size);
typedef void (*PluginEventDeinitFn)(void);
typedef void (*PluginRunInitFn)(void* data, int size);
typedef void (*PluginRunDeinitFn)(void);
typedef void (*PluginRunStartFn)(void);
typedef void (*PluginRunStopFn)(void);
typedef void (*PluginRunLapFn)(void* data, int size);
typedef void (*PluginRunSplitFn)(void* data, int size);
/* time: the bike's own simulation clock, seconds. */
typedef void (*PluginRunTelemetryFn)(void* data, int size, float time, float lapFraction);
typedef void (*PluginRaceEventFn)(void* data, int size);
typedef void (*PluginRaceDeinitFn)(void);
typedef void (*PluginRaceAddEntryFn)(void* data, int size);
typedef void (*PluginRaceRemoveEntryFn)(void* data, int size);
typedef void (*PluginRaceSessionFn)(void* data, int size);
typedef void (*PluginRaceSessionStateFn)(void* data, int size);
typedef void (*PluginRaceLapFn)(void* data, int size);
typedef void (*PluginRaceSplitFn)(void* data, int size);
typedef void (*PluginRaceSpeedFn)(void* data, int size);
typedef void (*PluginRaceCommunicationFn)(void* data, int size);
typedef void (*PluginRaceClassificationFn)(void* data, int size, void* entries, int entrySize);
typedef void (*PluginRaceTrackPositionFn)(int count, void* entries, int entrySize);
typedef void (*PluginRaceVehicleDataFn)(void* data, int size);
/* 0 when the outputs are valid: each list holds count NUL-terminated file
 * names of the plugins folder back to back. */
typedef int (*PluginDrawInitFn)(int* spriteCount, char** spriteNames, int* fontCount, char** fontNames);
/* Sets both counts and arrays on every call; the arrays stay valid until the
 * next call. The return value is ignored. */
typedef int (*PluginDrawFn)(int state, int* quadCount, void** quads, int* textCount, void** texts);
typedef void (*PluginTrackCenterlineFn)(int count, void* segments, void* timingLines);
/* 1 when select was set to an index into the vehicles or the camera names. */
typedef int (*PluginSpectateVehiclesFn)(int count, void* vehicles, int current, int* select);
typedef int (*PluginSpectateCamerasFn)(int count, void* cameraNames, int current, int* select);

/* ---- Layout checks -------------------------------------------------------- */

PLUGIN_STATIC_ASSERT(sizeof(int) == 4 && sizeof(float) == 4, "int and float are 32-bit");
PLUGIN_STATIC_ASSERT(sizeof(PluginEventInit) == 652, "PluginEventInit");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, gearCount) == 300, "PluginEventInit.gearCount");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, optimalEngineTemperature) == 316, "PluginEventInit.optimal");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, setupRange1) == 332, "PluginEventInit.setupRange1");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, categories) == 344, "PluginEventInit.categories");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, trackId) == 444, "PluginEventInit.trackId");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, trackName) == 544, "PluginEventInit.trackName");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, trackLength) == 644, "PluginEventInit.trackLength");
PLUGIN_STATIC_ASSERT(offsetof(PluginEventInit, eventKind) == 648, "PluginEventInit.eventKind");
PLUGIN_STATIC_ASSERT(sizeof(PluginRunInit) == 116, "PluginRunInit");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunInit, setupName) == 16, "PluginRunInit.setupName");
PLUGIN_STATIC_ASSERT(sizeof(PluginRunLap) == 16, "PluginRunLap");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunLap, best) == 12, "PluginRunLap.best");
PLUGIN_STATIC_ASSERT(sizeof(PluginRunSplit) == 12, "PluginRunSplit");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunSplit, bestDiff) == 8, "PluginRunSplit.bestDiff");
PLUGIN_STATIC_ASSERT(sizeof(PluginRunTelemetry) == 256, "PluginRunTelemetry");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, gear) == 12, "PluginRunTelemetry.gear");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, position) == 24, "PluginRunTelemetry.position");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, velocity) == 36, "PluginRunTelemetry.velocity");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, acceleration) == 48, "PluginRunTelemetry.acceleration");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, orientation) == 60, "PluginRunTelemetry.orientation");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, yaw) == 96, "PluginRunTelemetry.yaw");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, roll) == 104, "PluginRunTelemetry.roll");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, angularVelocity) == 108, "PluginRunTelemetry.angularVelocity");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, chassisAngle1) == 120, "PluginRunTelemetry.chassisAngle1");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, chassisAngle2) == 124, "PluginRunTelemetry.chassisAngle2");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, frontSuspension) == 128, "PluginRunTelemetry.frontSuspension");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, crashed) == 144, "PluginRunTelemetry.crashed");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, steer) == 148, "PluginRunTelemetry.steer");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, clutch) == 168, "PluginRunTelemetry.clutch");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, wheelSpeed) == 172, "PluginRunTelemetry.wheelSpeed");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, wheelContact) == 180, "PluginRunTelemetry.wheelContact");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, tyreTemperature) == 188, "PluginRunTelemetry.tyreTemperature");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, brakePressure) == 212, "PluginRunTelemetry.brakePressure");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, steerTorque) == 220, "PluginRunTelemetry.steerTorque");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, ecu) == 224, "PluginRunTelemetry.ecu");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, engineMap) == 232, "PluginRunTelemetry.engineMap");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, ecuMore) == 236, "PluginRunTelemetry.ecuMore");
PLUGIN_STATIC_ASSERT(offsetof(PluginRunTelemetry, riderValue) == 252, "PluginRunTelemetry.riderValue");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceEvent) == 208, "PluginRaceEvent");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceEvent, trackName) == 104, "PluginRaceEvent.trackName");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceEvent, trackLength) == 204, "PluginRaceEvent.trackLength");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceAddEntry) == 416, "PluginRaceAddEntry");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceAddEntry, categories) == 304, "PluginRaceAddEntry.categories");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceAddEntry, unused) == 404, "PluginRaceAddEntry.unused");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceAddEntry, maxEngineSpeed) == 412, "PluginRaceAddEntry.maxEngineSpeed");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceRemoveEntry) == 4, "PluginRaceRemoveEntry");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceSession) == 28, "PluginRaceSession");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceSession, trackTemperature) == 24, "PluginRaceSession.trackTemperature");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceSessionState) == 12, "PluginRaceSessionState");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceLap) == 40, "PluginRaceLap");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceLap, split) == 20, "PluginRaceLap.split");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceLap, speedTrap) == 32, "PluginRaceLap.speedTrap");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceLap, best) == 36, "PluginRaceLap.best");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceSplit) == 20, "PluginRaceSplit");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceSpeed) == 16, "PluginRaceSpeed");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceSpeed, speed) == 12, "PluginRaceSpeed.speed");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceCommunication) == 40, "PluginRaceCommunication");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceCommunication, penaltySeconds) == 36, "PluginRaceCommunication.seconds");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceClassification) == 16, "PluginRaceClassification");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceClassificationEntry) == 40, "PluginRaceClassificationEntry");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceClassificationEntry, bestLapSpeed) == 12, "Classification.bestLapSpeed");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceClassificationEntry, offTrack) == 36, "Classification.offTrack");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceTrackPosition) == 28, "PluginRaceTrackPosition");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceTrackPosition, heading) == 16, "PluginRaceTrackPosition.heading");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceTrackPosition, crashed) == 24, "PluginRaceTrackPosition.crashed");
PLUGIN_STATIC_ASSERT(sizeof(PluginRaceVehicleData) == 32, "PluginRaceVehicleData");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceVehicleData, speed) == 16, "PluginRaceVehicleData.speed");
PLUGIN_STATIC_ASSERT(offsetof(PluginRaceVehicleData, lean) == 28, "PluginRaceVehicleData.lean");
PLUGIN_STATIC_ASSERT(sizeof(PluginTrackSegment) == 28, "PluginTrackSegment");
PLUGIN_STATIC_ASSERT(offsetof(PluginTrackSegment, start) == 16, "PluginTrackSegment.start");
PLUGIN_STATIC_ASSERT(offsetof(PluginTrackSegment, value) == 24, "PluginTrackSegment.value");
PLUGIN_STATIC_ASSERT(sizeof(PluginTrackTimingLines) == 20, "PluginTrackTimingLines");
PLUGIN_STATIC_ASSERT(offsetof(PluginTrackTimingLines, speedTrap) == 16, "PluginTrackTimingLines.speedTrap");
PLUGIN_STATIC_ASSERT(sizeof(PluginSpectateVehicle) == 104, "PluginSpectateVehicle");
PLUGIN_STATIC_ASSERT(sizeof(PluginDrawQuad) == 40, "PluginDrawQuad");
PLUGIN_STATIC_ASSERT(offsetof(PluginDrawQuad, sprite) == 32, "PluginDrawQuad.sprite");
PLUGIN_STATIC_ASSERT(offsetof(PluginDrawQuad, colour) == 36, "PluginDrawQuad.colour");
PLUGIN_STATIC_ASSERT(sizeof(PluginDrawText) == 124, "PluginDrawText");
PLUGIN_STATIC_ASSERT(offsetof(PluginDrawText, x) == 100, "PluginDrawText.x");
PLUGIN_STATIC_ASSERT(offsetof(PluginDrawText, font) == 108, "PluginDrawText.font");
PLUGIN_STATIC_ASSERT(offsetof(PluginDrawText, justification) == 116, "PluginDrawText.justification");
PLUGIN_STATIC_ASSERT(offsetof(PluginDrawText, colour) == 120, "PluginDrawText.colour");

#endif /* MORVALE_PLUGIN_API_H */
