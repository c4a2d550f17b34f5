// Trainer laps: while testing alone with the trainer setting on, every lap of
// the local rider is recorded as a trainer recording; the fastest of the run
// is kept with its setup, saved as the profile's trainer for the track and
// the bike's category when the world is left, and shown as a ghost on the
// next run. Up to 10 more trainers load from ".trn" files into slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/presentation/bike_gfx.h"
#include "interface/bike_records.h"

constexpr int TRR_SLOTS = 10;
constexpr int TRR_RECORDING_BYTES = 1000000;
constexpr int TRR_DATA_VERSION = 4;
constexpr const char* TRR_TAG = "morvale";

// The caller header of a trainer file. The seven names are the local rider
// slot's when the lap was recorded, in this order.
struct TrainerHeader {
    char track[32];
    char layout[32]; // "" for none
    int32_t trackCheck1;
    int32_t trackCheck2;
    char bikeFolder[32];  // slot name 0
    char bikePaint[32];   // slot name 1
    char helmet[32];      // slot name 3
    char helmetPaint[32]; // slot name 4
    char riderModel[32];  // slot name 2
    char riderPaint[32];  // slot name 5
    char ridingStyle[32]; // slot name 6
    int32_t zero;
    float lapTime; // seconds
    BikeSetup setup;
};
static_assert(sizeof(TrainerHeader) == 1020, "caller header of the trainer file");
static_assert(offsetof(TrainerHeader, trackCheck1) == 64 && offsetof(TrainerHeader, bikeFolder) == 72);
static_assert(offsetof(TrainerHeader, bikePaint) == 104 && offsetof(TrainerHeader, helmet) == 136);
static_assert(offsetof(TrainerHeader, helmetPaint) == 168 && offsetof(TrainerHeader, riderModel) == 200);
static_assert(offsetof(TrainerHeader, riderPaint) == 232 && offsetof(TrainerHeader, ridingStyle) == 264);
static_assert(offsetof(TrainerHeader, zero) == 296 && offsetof(TrainerHeader, lapTime) == 300);
static_assert(offsetof(TrainerHeader, setup) == 304);

// One shown ghost: the best lap, the profile trainer, or a loaded slot.
struct TrainerSlot {
    int32_t inUse;
    int32_t recording;      // trainer recording handle
    int32_t standaloneBike; // standalone bike handle
    BikeSetup setup;
    BikeGfx visual;
    float lapTime;
    char name[260]; // as the trainer list shows it
};

extern TrainerSlot gTrainerSlots[TRR_SLOTS];

// ---- The state and its packing ----
// Field words and parameters of the 55-field trainer state, positions ranged
// by the track bounds. words: 55, params: 187.
int TrrBuildSchema(int* fieldCount, int* words, float* params, const float* trackMin, const float* trackMax);
// The 264-byte unpacked state of t.
int TrrPackState(const BikeTelemetry* t, uint8_t* buffer);
// The inverse; telemetry field 0 stays 0.
int TrrUnpackState(const uint8_t* buffer, int standaloneBike, const BikeSetup* setup, BikeTelemetry* t);

// ---- The run ----
// Starts trainers for the local rider; 1 when the local bike is not in the
// catalogue. Nothing happens when already started.
int TrrStart();
// The local rider finished a lap of lapTime seconds.
int TrrTakeLap(float lapTime);
// One frame of the local bike; 1 when trainers are not started.
int TrrRecordFrame();
// The best lap as the profile trainer when a new best exists; 1 when not
// started or the file could not be written.
int TrrSave();
// The best lap as "trainers\<name>.trn" in the user folder; 1 for a name
// that is empty or no plain file name, without a best lap, or when the file
// could not be written.
int TrrSaveBestLap(const char* name);
// A trainer file into a free slot: "* <bike list name>" for the profile
// trainer of that bike, else a file of the "trainers" folder. 1 when not
// started, no slot is free or the name or the file is refused (the slot
// stays free).
int TrrLoadTrainer(int* slot, const char* name);
// The best lap a trainer file would get this session, seconds; 0 when none.
float TrrBestLapTime();
// The two ghosts of the run: reference is the one to follow (the profile
// trainer while it is still the best, else this run's best lap), other the
// one to hide beside it (null when no profile trainer was loaded). 1 (both
// null) when trainers are not started.
int TrrGetGhosts(TrainerSlot** reference, TrainerSlot** other);
// Frees the loaded trainer of slot 0..9: its recording, standalone bike and
// visual, and clears the slot. 1 for a slot out of range.
int TrrFreeSlot(int slot);
// The profile trainer file "* <bike list name>" loads for bike list name
// name on this event's track; 1 when no installed bike has that name.
int TrrProfileTrainerPath(char* path, int size, const char* name);
// Frees every recording, standalone bike and visual and clears the slots; 1
// when not started.
int TrrStop();

// Binds the client's trainer calls to this module.
void TrrBindEntries();
