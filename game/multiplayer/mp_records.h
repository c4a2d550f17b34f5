// Records the race server and client share with each other and with files:
// the join request every client sends (and the server echoes as that
// client's data), the weather of a session and of the event, and one
// rider's entry of a resumed event. All little-endian on the wire.
#pragma once

#include <cstdint>

#include "interface/world_records.h"

// The first byte of a check buffer the server sends a joining client: the
// track's three checksums follow, or one allowed bike's folder, checksums and
// version.
enum CheckBufferKind {
    CHECK_BUFFER_TRACK = 0,
    CHECK_BUFFER_BIKE = 1,
};

// The kind word of a data message: a setup one rider shares with another, or
// the wear of one of the rider's front or rear tyre sets, for the server.
enum DataMessageKind {
    DATA_SHARED_SETUP = 0,
    DATA_FRONT_TYRE_WEAR = 1,
    DATA_REAR_TYRE_WEAR = 2,
};

// The 300-byte client data of a connection. Texts are zero-terminated and
// zero-padded; every byte not named is zero.
struct JoinRequest {
    char name[32];
    char bikeId[32];
    char bikePaint[32];
    char riderModel[32];
    char helmet[32];
    char helmetPaint[32];
    char suitPaint[32];
    char ridingStyle[32];
    int32_t raceNumber;
    int32_t entityKey;
    uint8_t userId[9];
    uint8_t secondId[9];
    uint8_t pad[2];
    int32_t rating;
    int32_t ratedRaces;
    int32_t spectator;
    uint32_t colour; // 0xAABBGGRR
};
static_assert(sizeof(JoinRequest) == 300, "join request as the network carries it");

// The network layer's getters write up to this many bytes of client or
// change data; the request is the first 300.
constexpr int JOIN_DATA_ROOM = 652;

// Index 0: waiting, practice and every testing-day session; 1 qualify;
// 2 warm-up; 3 race. The sky choice picks the same sky variant everywhere.
struct EventWeather {
    SessionWeather sessions[4];
    float skyChoice; // [0, 1)
};
static_assert(sizeof(EventWeather) == 100, "sent whole to clients");

// One tyre set of a resumed entry.
struct ResumeTyreSet {
    char name[100];
    uint8_t wear[3];
};

constexpr int RESUME_TYRE_SETS = 25;
// An event holds 50 riders; the resume file keeps entry0..entry49.
constexpr int RESUME_ENTRIES_MAX = 50;

// One rider of an interrupted event, as the resume file keeps it.
struct ResumeEntry {
    uint8_t userId[9];
    int32_t raceNumber; // reserved for this rider
    char name[32];
    char bikeId[32];
    int32_t frontSetCount;
    ResumeTyreSet frontSets[RESUME_TYRE_SETS];
    int32_t rearSetCount;
    ResumeTyreSet rearSets[RESUME_TYRE_SETS];
};

// The resume data of a dedicated server resuming an event; count 0 without.
struct ResumeData {
    int32_t count;
    ResumeEntry entries[RESUME_ENTRIES_MAX];
};
