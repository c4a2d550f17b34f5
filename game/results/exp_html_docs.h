// The HTML results documents, built once for both copies of the race event:
// each builder reads through a table of accessors, the RaceSrv group for
// the server's documents and the RaceCli group for the client's. The
// client's copy also knows whether a session is running, which only its
// documents say.
#pragma once

#include "game/race/race_event.h"

struct ExpSource {
    int (*getHeader)(RaceEventHeader* header);
    int (*getTrackName)(char* name);
    int (*getTrackLength)(float* metres);
    int (*getEntryCount)(int* count);
    int (*getEntryNumber)(int index, int* raceNumber);
    // 0 when the race number is an entry; buffers of the RACE_*_SIZE sizes.
    int (*getEntryInfo)(int raceNumber, char* name, char* bike, char* bikeShort, char* category);
    int (*getEntryStatus)(int raceNumber, int session, int* status, int* reason);
    int (*getSessionLength)(int session, int* minutes);
    int (*getSessionElapsed)(int session, int* ms);
    int (*getRaceLaps)(int session, int* laps);
    int (*getSessionConditions)(int session, int* weather, float* air, float* ground, float* windSpeed,
                                float* windDirection);
    int (*getClassifiedEntry)(int session, int place, int* raceNumber);
    int (*getFastestLapEntry)(int session, int place, int* raceNumber);
    int (*getIdealLapEntry)(int session, int place, int* raceNumber);
    int (*getSectorRankEntry)(int session, int sector, int place, int* raceNumber);
    int (*getGridEntry)(int place, int* raceNumber, int* beyond);
    int (*findClassPosition)(int raceNumber, int session, int* place);
    int (*getLapCount)(int raceNumber, int session, int* laps);
    int (*getLap)(int raceNumber, int session, int index, LapRecord* lap, int* marks);
    int (*getBestLap)(int raceNumber, int session, LapRecord* lap, int* lapNumber);
    int (*getBestSectors)(int raceNumber, int session, LapRecord* lap);
    int (*getBestSector)(int raceNumber, int session, int sector, float* seconds);
    int (*getBestLapGap)(int raceNumber, int session, int offset, float* seconds);
    int (*getRaceTime)(int raceNumber, int session, float* seconds, int* laps);
    int (*getRaceGap)(int raceNumber, int session, int offset, float* seconds, int* lapsBehind);
    int (*getPenaltyTime)(int raceNumber, int session, float* seconds);
    int (*getPenaltyCount)(int raceNumber, int session, int* count);
    int (*getPenalty)(int raceNumber, int session, int index, int* reason, int* lap, int* type, int* seconds);
    // The client's only: running sessions get "In Progress" state lines.
    // Null on the server, whose documents never say so.
    int (*isSessionRunning)(int session, int* running);
};

extern const ExpSource kExpServerSource;
extern const ExpSource kExpClientSource;

// The builders of kinds 2..8 and of both analyses; testHeading 1 heads a
// testing day's analysis "Test Session". Each 0, or 1 when the document
// could not be opened or written whole.
int ExpDocEntryList(const ExpSource& src, const char* path, int units);
int ExpDocClassification(const ExpSource& src, int session, const char* path, int units);
int ExpDocStartingGrid(const ExpSource& src, int session, const char* path, int units);
int ExpDocRaceClassification(const ExpSource& src, int session, const char* path, int units);
int ExpDocAnalysis(const ExpSource& src, int session, int testHeading, const char* path, int units);
int ExpDocIdealLap(const ExpSource& src, int session, const char* path, int units);
int ExpDocPenalties(const ExpSource& src, int session, const char* path, int units);
