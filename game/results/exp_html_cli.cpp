// The client's HTML results documents: the shared builders read through the
// RaceCli accessors of the client's copy, and the best-laps document reads
// the profile's records instead of the event. The dispatcher names the file
// in the user's "exports" folder.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/race/race_classify.h"
#include "game/race/race_queries.h"
#include "game/results/exp_html_docs.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/setup_names.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"

// Writes one of the client's results documents to an .html file picked by kind. ExpHtmlWrite
// checks the kind and the file name, makes the folder and passes the full path to one builder. The
// event documents are thin calls that bind kExpClientSource to the shared ExpDoc builders. The
// best-laps document is built here: it looks up each installed track in the records file through
// ExpFindLayoutBest, which parses each stored value with ExpParseLapRecord. Its rider, profile
// folder and bike category come from gExportRequest, so that must be filled in before a best-laps
// export.
ExportRequest gExportRequest;

// Filled by position, so the order must follow the members of ExpSource exactly. Neighbours such
// as the classified, fastest-lap and ideal-lap accessors share one signature, and swapping them
// would still compile while giving wrong tables. The last entry is set here, which lets the
// client's documents print "In Progress".
const ExpSource kExpClientSource = {
    RaceCliGetHeader,
    RaceCliGetTrackName,
    RaceCliGetTrackLength,
    RaceCliGetEntryCount,
    RaceCliGetEntryNumber,
    RaceCliGetEntryInfo,
    RaceCliGetEntryStatus,
    RaceCliGetSessionLength,
    RaceCliGetSessionElapsed,
    RaceCliGetRaceLaps,
    RaceCliGetSessionConditions,
    RaceCliGetClassifiedEntry,
    RaceCliGetFastestLapEntry,
    RaceCliGetIdealLapEntry,
    RaceCliGetSectorRankEntry,
    RaceCliGetGridEntry,
    RaceCliFindClassPosition,
    RaceCliGetLapCount,
    RaceCliGetLap,
    RaceCliGetBestLap,
    RaceCliGetBestSectors,
    RaceCliGetBestSector,
    RaceCliGetBestLapGap,
    RaceCliGetRaceTime,
    RaceCliGetRaceGap,
    RaceCliGetPenaltyTime,
    RaceCliGetPenaltyCount,
    RaceCliGetPenalty,
    RaceCliIsSessionRunning,
};

int ExpHtmlEntryList(const char* path, int units)
{
    return ExpDocEntryList(kExpClientSource, path, units);
}

int ExpHtmlClassification(int session, const char* path, int units)
{
    return ExpDocClassification(kExpClientSource, session, path, units);
}

// The session is passed on for a uniform signature, but the builder ignores it because the grid
// accessor takes only a place.
int ExpHtmlStartingGrid(int session, const char* path, int units)
{
    return ExpDocStartingGrid(kExpClientSource, session, path, units);
}

int ExpHtmlRaceClassification(int session, const char* path, int units)
{
    return ExpDocRaceClassification(kExpClientSource, session, path, units);
}

// testHeading changes the heading only when the event is a testing day; otherwise the session's
// own title is used.
int ExpHtmlAnalysis(int session, int testHeading, const char* path, int units)
{
    return ExpDocAnalysis(kExpClientSource, session, testHeading, path, units);
}

int ExpHtmlIdealLap(int session, const char* path, int units)
{
    return ExpDocIdealLap(kExpClientSource, session, path, units);
}

int ExpHtmlPenalties(int session, const char* path, int units)
{
    return ExpDocPenalties(kExpClientSource, session, path, units);
}

// ---- Best laps ------------------------------------------------------------------

namespace {

const char* SkipSpace(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    return p;
}

} // namespace

// Finds the fastest record of one track layout over the installed bikes, or over one category when
// category is not null. A bike index below 0 in the result means that no record was found, which
// also covers a track index out of range.
ExpLayoutBest ExpFindLayoutBest(const char* records, int track, const char* category)
{
    ExpLayoutBest best;
    if (track < 0 || track >= gTracks.count)
        return best;
    const TrackInfo& info = gTracks.items[track];
    // Room for two names, the slash and the terminator. A track without a layout has its bare id
    // as section name.
    char section[2 * CAT_NAME_SIZE + 2];
    if (info.layout[0])
        std::snprintf(section, sizeof section, "%s/%s", info.id, info.layout);
    else
        std::snprintf(section, sizeof section, "%s", info.id);
    for (int b = 0; b < gBikes.count; ++b) {
        if (category && CatBikeInCategoryList(b, category) != 0)
            continue;
        char value[101] = "";
        float seconds = 0.0f;
        int when = 0;
        if (EngIniReadString(records, section, gBikes.items[b].folder, value, sizeof value) != 0 ||
            !ExpParseLapRecord(value, &seconds, &when))
            continue;
        // The first record found is taken whatever its time; after that only a strictly faster one
        // replaces it, so on equal times the bike listed first stays.
        if (best.bike < 0 || seconds < best.seconds)
            best = ExpLayoutBest{b, seconds, when};
    }
    return best;
}

// Returns 1 only when both numbers were read, and the outputs stay 0 otherwise. "83.5 1200" gives
// 83.5 and 1200, while "83.5" alone is refused because the second number is missing. Text after
// the second number is ignored.
int ExpParseLapRecord(const char* text, float* seconds, int* when)
{
    *seconds = 0.0f;
    *when = 0;
    const char* end = text + std::strlen(text);
    // Read as the "C" locale reads "%f %d", whatever the user's locale.
    const char* p = SkipSpace(text, end);
    // std::from_chars does not accept a leading plus sign, which "%f" would, so it is stepped over
    // by hand.
    if (p < end && *p == '+')
        ++p;
    float t = 0.0f;
    auto r1 = std::from_chars(p, end, t);
    // std::from_chars also reads "inf" and "nan", which must not enter the comparison of times.
    if (r1.ec != std::errc() || !std::isfinite(t))
        return 0;
    p = SkipSpace(r1.ptr, end);
    if (p < end && *p == '+')
        ++p;
    int w = 0;
    auto r2 = std::from_chars(p, end, w);
    if (r2.ec != std::errc())
        return 0;
    *seconds = t;
    *when = w;
    return 1;
}

int ExpHtmlBestLaps(const char* path)
{
    const ExportRequest& r = gExportRequest;
    // bestLapsBike counts categories from 1: a value of 3 picks items[2]. Any value outside 1 to
    // count, 0 included, means all bikes and the caption "Overall".
    const bool byCategory = r.bestLapsBike >= 1 && r.bestLapsBike <= gBikeCategories.count;
    const char* category = byCategory ? gBikeCategories.items[r.bestLapsBike - 1].name : nullptr;

    int doc = 0;
    if (EngDocOpen(&doc, path, "best laps") != 0 || doc == 0)
        return 1;
    EngDocAddParagraph(doc, 120, 0, "Morvale");
    EngDocAddParagraph(doc, 140, 1, "Best Laps");
    EngDocAddBreak(doc);
    int widths[4] = {200, 80, 80, 200}, aligns[4] = {0, 0, 0, 0};
    int table = 0;
    EngDocAddTable(&table, doc, 4, widths, aligns, 100, 100, 2);
    const char* headers[4] = {"Track", "Time", "Date", "Bike"};
    for (int c = 0; c < 4; ++c)
        EngDocSetCell(doc, table, -1, c, 0, headers[c]);
    char caption[sizeof gExportRequest.riderName + CAT_NAME_SIZE + 4];
    // The request's texts are read no further than their fields.
    std::snprintf(caption, sizeof caption, "%.*s - %s", static_cast<int>(sizeof r.riderName - 1), r.riderName,
                  byCategory ? category : "Overall");
    EngDocSetCaption(doc, table, caption, 120, 1);

    char folder[sizeof r.profileFolder];
    // Copies all but the last byte and terminates by hand, so a field filled to its end still
    // gives a proper string.
    std::memcpy(folder, r.profileFolder, sizeof folder - 1);
    folder[sizeof folder - 1] = '\0';
    char records[CAT_PATH_SIZE];
    const bool haveRecords = CatFormatPath(records, "%sprofiles\\%s\\records.ini", gGameFolders.userDir, folder) == 0;
    for (int i = 0; i < gTracks.count; ++i) {
        const TrackInfo& track = gTracks.items[i];
        EngDocSetCell(doc, table, i, 0, 0, track.name);
        // Without a usable records path each track still gets its row, holding just the name, the
        // same as a track with no record.
        const ExpLayoutBest best = haveRecords ? ExpFindLayoutBest(records, i, category) : ExpLayoutBest{};
        if (best.bike < 0)
            continue;
        char text[TXT_TIME_TEXT_SIZE];
        TxtFormatLapTime(text, best.seconds);
        EngDocSetCell(doc, table, i, 1, 0, text);
        int year = 0, month = 0, day = 0;
        EngSysGetLocalDate(&best.when, &year, &month, &day);
        char date[40];
        std::snprintf(date, sizeof date, "%d/%d/%d", year, month, day);
        EngDocSetCell(doc, table, i, 2, 0, date);
        EngDocSetCell(doc, table, i, 3, 0, gBikes.items[best.bike].name);
    }
    return EngDocWriteHtml(doc) != 0 ? 1 : 0;
}

// ---- Dispatcher ----------------------------------------------------------------------

int ExpHtmlWrite(int kind, int session, const char* name, int units)
{
    // Must come before the switch, whose default branch would otherwise take any unknown kind as
    // the penalties document.
    if (kind < EXPORT_DOC_BEST_LAPS || kind > EXPORT_DOC_PENALTIES)
        return 1;
    // The name stays one file inside "exports".
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    // The name is checked before it goes into a path, so a refused name neither creates the folder
    // nor opens a document.
    if (!SetupPlainNameValid(name) || CatFormatPath(folder, "%sexports", gGameFolders.userDir) != 0 ||
        CatFormatPath(path, "%sexports\\%s.html", gGameFolders.userDir, name) != 0)
        return 1;
    EngSysMakeDir(folder);
    switch (kind) {
    case EXPORT_DOC_BEST_LAPS:
        return ExpHtmlBestLaps(path);
    case EXPORT_DOC_TEST_ANALYSIS:
        return ExpHtmlAnalysis(session, 1, path, units);
    case EXPORT_DOC_ENTRY_LIST:
        return ExpHtmlEntryList(path, units);
    case EXPORT_DOC_CLASSIFICATION:
        return ExpHtmlClassification(session, path, units);
    case EXPORT_DOC_STARTING_GRID:
        return ExpHtmlStartingGrid(session, path, units);
    case EXPORT_DOC_RACE_CLASSIFICATION:
        return ExpHtmlRaceClassification(session, path, units);
    case EXPORT_DOC_ANALYSIS:
        return ExpHtmlAnalysis(session, 0, path, units);
    case EXPORT_DOC_IDEAL_LAP:
        return ExpHtmlIdealLap(session, path, units);
    default:
        return ExpHtmlPenalties(session, path, units);
    }
}
