// The server's HTML results documents: the shared builders read through the
// RaceSrv accessors of the authoritative copy; the dedicated server names
// the files itself.
#include "game/race/race_classify.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/results/exp_html_docs.h"
#include "game/results/exp_results.h"

namespace {

// Fits RaceSrvGetEntryInfo, which takes seven arguments, to the five-parameter slot of the table
// below. The rider id and tag have no parameter there, so nullptr goes in their place; the XML
// export calls the accessor directly and gets both.
int SrvEntryInfo(int raceNumber, char* name, char* bike, char* bikeShort, char* category)
{
    return RaceSrvGetEntryInfo(raceNumber, name, bike, bikeShort, category, nullptr, nullptr);
}

} // namespace

// Filled by position, so the order must follow the members of ExpSource. RaceSrvGetClassifiedEntry
// and RaceSrvGetFastestLapEntry take the same arguments: swapped, they would still compile and put
// riders in the wrong order. The last slot stays null, so this source offers no function there.
const ExpSource kExpServerSource = {
    RaceSrvGetHeader,
    RaceSrvGetTrackName,
    RaceSrvGetTrackLength,
    RaceSrvGetEntryCount,
    RaceSrvGetEntryNumber,
    SrvEntryInfo,
    RaceSrvGetEntryStatus,
    RaceSrvGetSessionLength,
    RaceSrvGetSessionElapsed,
    RaceSrvGetRaceLaps,
    RaceSrvGetSessionConditions,
    RaceSrvGetClassifiedEntry,
    RaceSrvGetFastestLapEntry,
    RaceSrvGetIdealLapEntry,
    RaceSrvGetSectorRankEntry,
    RaceSrvGetGridEntry,
    RaceSrvFindClassPosition,
    RaceSrvGetLapCount,
    RaceSrvGetLap,
    RaceSrvGetBestLap,
    RaceSrvGetBestSectors,
    RaceSrvGetBestSector,
    RaceSrvGetBestLapGap,
    RaceSrvGetRaceTime,
    RaceSrvGetRaceGap,
    RaceSrvGetPenaltyTime,
    RaceSrvGetPenaltyCount,
    RaceSrvGetPenalty,
    nullptr,
};

// Takes no session, unlike the other builders: the entry list belongs to the whole event.
int ExpSrvHtmlEntryList(const char* path, int units)
{
    return ExpDocEntryList(kExpServerSource, path, units);
}

int ExpSrvHtmlClassification(int session, const char* path, int units)
{
    return ExpDocClassification(kExpServerSource, session, path, units);
}

int ExpSrvHtmlStartingGrid(int session, const char* path, int units)
{
    return ExpDocStartingGrid(kExpServerSource, session, path, units);
}

int ExpSrvHtmlRaceClassification(int session, const char* path, int units)
{
    return ExpDocRaceClassification(kExpServerSource, session, path, units);
}

int ExpSrvHtmlAnalysis(int session, const char* path, int units)
{
    // The 0 stands where ExpHtmlAnalysis takes testHeading, so a testing day is headed "Testing
    // Day" here.
    return ExpDocAnalysis(kExpServerSource, session, 0, path, units);
}

int ExpSrvHtmlIdealLap(int session, const char* path, int units)
{
    return ExpDocIdealLap(kExpServerSource, session, path, units);
}

int ExpSrvHtmlPenalties(int session, const char* path, int units)
{
    return ExpDocPenalties(kExpServerSource, session, path, units);
}

// Passes the builder's result straight back, so a caller cannot tell an unknown kind from a
// document that failed: both give 1.
int ExpSrvHtmlWrite(int kind, int session, const char* path, int units)
{
    switch (kind) {
    case EXPORT_DOC_ENTRY_LIST:
        // The session is dropped here, so its value does not matter for this kind.
        return ExpSrvHtmlEntryList(path, units);
    case EXPORT_DOC_CLASSIFICATION:
        return ExpSrvHtmlClassification(session, path, units);
    case EXPORT_DOC_STARTING_GRID:
        return ExpSrvHtmlStartingGrid(session, path, units);
    case EXPORT_DOC_RACE_CLASSIFICATION:
        return ExpSrvHtmlRaceClassification(session, path, units);
    case EXPORT_DOC_ANALYSIS:
        return ExpSrvHtmlAnalysis(session, path, units);
    case EXPORT_DOC_IDEAL_LAP:
        return ExpSrvHtmlIdealLap(session, path, units);
    case EXPORT_DOC_PENALTIES:
        return ExpSrvHtmlPenalties(session, path, units);
    default:
        // EXPORT_DOC_BEST_LAPS and EXPORT_DOC_TEST_ANALYSIS end here too; path is not touched.
        return 1;
    }
}
