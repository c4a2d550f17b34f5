// The results export: HTML documents of one session (entry list,
// classifications, grid, analysis, ideal laps, penalties) from either copy
// of the race event, the profile's best laps, the XML file of the server's
// whole event, all laid out by the engine's document writers; and the
// client's export by hand with its two dialogs.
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

// ---- The client's documents ---------------------------------------------------

// Writes document kind 0..8 of session from the client's copy (best laps
// from the profile's records) as "<user>exports\<name>.html", making the
// folder first. 0; 1 for another kind, a name the plain-name rules refuse,
// or a document that could not be opened or written whole.
int ExpHtmlWrite(int kind, int session, const char* name, int units);

// The client family's builders, each 0, or 1 when the document could not be
// opened or written. testHeading 1 heads a testing day's analysis "Test
// Session" (the time trial's laps), 0 "Testing Day".
int ExpHtmlEntryList(const char* path, int units);
int ExpHtmlClassification(int session, const char* path, int units);
int ExpHtmlStartingGrid(int session, const char* path, int units);
int ExpHtmlRaceClassification(int session, const char* path, int units);
int ExpHtmlAnalysis(int session, int testHeading, const char* path, int units);
int ExpHtmlIdealLap(int session, const char* path, int units);
int ExpHtmlPenalties(int session, const char* path, int units);
// The profile's best lap of every catalogued track layout, from the records
// of gExportRequest's profile folder: over every bike (bestLapsBike 0) or
// the bikes of the bestLapsBike-th bike category, as the best-laps page
// filters them.
int ExpHtmlBestLaps(const char* path);

// Parses a best-lap record value "<seconds> <calendar time>": 1 with both,
// else 0 (and both 0).
int ExpParseLapRecord(const char* text, float* seconds, int* when);

// The best record in a records file of catalogued track layout `track` over
// the bikes in `category` (nullptr: every bike); bike -1 when none counts.
// An equal time leaves the bike earlier in the catalogue.
struct ExpLayoutBest {
    int bike = -1;
    float seconds = 0.0f;
    int when = 0;
};
ExpLayoutBest ExpFindLayoutBest(const char* records, int track, const char* category);

// ---- The export by hand ----------------------------------------------------------

// The pending export a results page hands to "idd_export_save".
struct ExportRequest {
    int kind;    // ExportDocKind
    int session; // 1..4 in a race weekend, 1 on a testing day
    int units;   // ExportUnits
    char riderName[128];
    char profileFolder[260];
    int bestLapsBike; // 0 every bike, else the n-th bike category (1-based)
};
extern ExportRequest gExportRequest;

// 1 when "<user>exports\<name>.html" exists, found as the file layer finds
// names (ignoring case); 0 otherwise, also for a name the rules refuse.
int ExpHtmlFileExists(const char* name);

// The handlers of "idd_export_save" and of "idd_export_overwrite", which the
// first opens and closes with itself: (dialog, GuiMessage, argument, control
// name); 1 when the message was consumed.
int ExpExportDialogProc(int dialog, int message, int arg, const char* control);
int ExpConfirmOverwriteProc(int dialog, int message, int arg, const char* control);
// The file the last export by hand wrote ("" before the first), and how many
// it wrote so far: a page that counts them says where each one went.
int ExpWrittenCount();
const char* ExpWrittenPath();
// "ID_EXPORTED" of dialog says where the export wrote once the count moved
// from *seen (which follows it); the line is emptied with *seen at -1.
void ExpShowWritten(int dialog, int* seen);

// ---- The server's XML file ---------------------------------------------------------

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
