// The results export of the server's race event: HTML documents of one
// session (entry list, classifications, grid, analysis, ideal laps,
// penalties) and the XML file of the whole event, both laid out by the
// engine's document writers and read through the RaceSrv accessors.
#pragma once

// Document kinds; the same numbers serve the client's own export.
enum ExportDocKind {
    EXPORT_DOC_BEST_LAPS = 0,
    EXPORT_DOC_TEST_ANALYSIS = 1,
    EXPORT_DOC_ENTRY_LIST = 2,
    EXPORT_DOC_CLASSIFICATION = 3, // the race session: fastest-lap order
    EXPORT_DOC_STARTING_GRID = 4,
    EXPORT_DOC_RACE_CLASSIFICATION = 5,
    EXPORT_DOC_ANALYSIS = 6,
    EXPORT_DOC_IDEAL_LAP = 7,
    EXPORT_DOC_PENALTIES = 8,
};

enum ExportUnits { UNITS_METRIC = 0, UNITS_US = 1, UNITS_UK = 2 };

// Writes document kind 2..8 of session (1..4 in a race weekend, 1 on a
// testing day) to path in units. 0; 1 for another kind, or when the document
// could not be opened or written (nothing is then in place).
int ExpSrvHtmlWrite(int kind, int session, const char* path, int units);

// The server family's builders, each 0, or 1 when the document could not be
// opened or written.
int ExpSrvHtmlEntryList(const char* path, int units);
int ExpSrvHtmlClassification(int session, const char* path, int units);
int ExpSrvHtmlStartingGrid(int session, const char* path, int units);
int ExpSrvHtmlRaceClassification(int session, const char* path, int units);
int ExpSrvHtmlAnalysis(int session, const char* path, int units);
int ExpSrvHtmlIdealLap(int session, const char* path, int units);
int ExpSrvHtmlPenalties(int session, const char* path, int units);

// Writes the XML results of the whole event so far to path, with the
// contacts of each session when contacts is not 0. 0, or 1 when the file
// could not be opened or written whole.
int ExpXmlWrite(const char* path, int contacts);

// Text forms of the documents: the unit forms of a track length, a speed in
// m/s and a temperature in degrees C (buffers of 64 bytes or more for the
// length, 32 for the others).
void ExpFormatTrackLine(char* out, int size, const char* trackName, float metres, int units);
void ExpFormatSpeed(char* out, int size, float metresPerSecond, int units);
void ExpFormatTemperature(char* out, int size, float celsius, int units);
// Words of the weather code (0..2, else ""), disqualification reason and
// penalty reason (else "").
const char* ExpWeatherWord(int code);
const char* ExpDsqWord(int reason);
const char* ExpOffenceWord(int reason);
