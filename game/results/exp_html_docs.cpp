// HTML results documents of either copy of the race event. Every builder
// opens its document, adds the common heading (date of writing, track, event
// name, document heading, a state line where one applies), a line break and
// its tables, a line break before each further table, and writes it out.
// Texts go to the writer as stored; it escapes what markup needs.
#include "game/results/exp_html_docs.h"

#include <cstdio>
#include <cstring>

#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"

namespace {

// Turns one race event, read through the accessors of an ExpSource, into HTML tables. A builder
// opens a Doc, writes the heading, then fills rows from accessor results, and the small cell
// helpers format each value before it goes to the engine's document writer. Builders do not look
// at the result of Open: they run to the end and let Write report the failure from the zero
// handle. No state is kept between documents; the source, session and units are handed down with
// each call. Tables ordered by place ask for one place after another and stop at the first number
// that is not an entry.
enum { LEFT = 0, CENTRE = 1, RIGHT = 2 };
constexpr int BORDER_LINE = 2;
constexpr int BORDER_BOX = 4;
constexpr int CELL_SIZE = 128;

// One column of a table; its position in the array is the column index used by the cell helpers,
// so reordering an array means renumbering the cells written to it.
struct Column {
    const char* header; // null: the column has no header text
    int width;
    int align;
};

// One open document; every call after a failed open does nothing.
struct Doc {
    int handle;
};

bool Open(Doc* d, const char* path, const char* title)
{
    // Cleared first because Write takes a handle of 0 as the sign that the open failed.
    d->handle = 0;
    return EngDocOpen(&d->handle, path, title) == 0 && d->handle != 0;
}

void Para(Doc* d, int size, int bold, const char* text)
{
    EngDocAddParagraph(d->handle, size, bold, text);
}

void Break(Doc* d)
{
    EngDocAddBreak(d->handle);
}

// Returns the index that later cell calls need to address this table. Header texts go to row -1,
// so data rows start at 0 with or without a header.
int Table(Doc* d, const Column* columns, int count, int border, bool header)
{
    // Limits a table to 16 columns, and count is not checked against it. The widest table here,
    // the sector ranking, has 9.
    int widths[16], aligns[16];
    for (int i = 0; i < count; ++i) {
        widths[i] = columns[i].width;
        aligns[i] = columns[i].align;
    }
    int table = 0;
    EngDocAddTable(&table, d->handle, count, widths, aligns, 100, 100, border);
    if (header)
        for (int i = 0; i < count; ++i)
            EngDocSetCell(d->handle, table, -1, i, 0, columns[i].header ? columns[i].header : "");
    return table;
}

void Cell(Doc* d, int table, int row, int column, const char* text, int bold = 0)
{
    EngDocSetCell(d->handle, table, row, column, bold, text);
}

void CellInt(Doc* d, int table, int row, int column, int value)
{
    // The longest int, -2147483648, takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Cell(d, table, row, column, text);
}

void CellTime(Doc* d, int table, int row, int column, float seconds, int bold = 0)
{
    char text[TXT_TIME_TEXT_SIZE];
    TxtFormatLapTime(text, seconds);
    Cell(d, table, row, column, text, bold);
}

// Differs from CellTime in the formatter it uses and in having no bold form.
void CellGap(Doc* d, int table, int row, int column, float seconds)
{
    char text[TXT_TIME_TEXT_SIZE];
    TxtFormatLapTimeZero(text, seconds);
    Cell(d, table, row, column, text);
}

void CellSpeed(Doc* d, int table, int row, int column, float speed, int units, int bold = 0)
{
    char text[32];
    ExpFormatSpeed(text, sizeof text, speed, units);
    Cell(d, table, row, column, text, bold);
}

// 1 when the document could not be written whole (or was never opened).
int Write(Doc* d)
{
    if (d->handle == 0)
        return 1;
    return EngDocWriteHtml(d->handle) != 0 ? 1 : 0;
}

bool TestingDay(const ExpSource& src)
{
    // Zeroed first, so the comparison reads a defined value even if the accessor leaves the header
    // untouched.
    RaceEventHeader header{};
    src.getHeader(&header);
    return header.kind == RACE_KIND_TESTING_DAY;
}

bool Running(const ExpSource& src, int session)
{
    int running = 0;
    // The pointer is tested before the call because the server's source leaves it null. A call
    // that fails counts as not running.
    return src.isSessionRunning && src.isSessionRunning(session, &running) == 0 && running;
}

// Sessions are numbered from 1, so slot 0 is an empty filler: 3 gives "Warmup Session". Numbers
// outside 1 to 4 give an empty text.
const char* SessionTitle(int session)
{
    static const char* const names[] = {"", "Practice Session", "Qualify Session", "Warmup Session", "Race"};
    return session >= 1 && session <= 4 ? names[session] : "";
}

// Paragraphs 1 to 4 of every document; the caller adds a state line.
void Heading(const ExpSource& src, Doc* d, const char* heading, int units)
{
    int now = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The clock is read once and both the date and the time are taken from that value, so they
    // cannot fall on different sides of midnight.
    EngSysGetTime(&now);
    EngSysGetLocalDate(&now, &year, &month, &day);
    EngSysGetLocalTime(&now, &hour, &minute, &second);
    char text[160];
    // Only the minute is padded: five past nine reads "9:05".
    std::snprintf(text, sizeof text, "Morvale, %d/%d/%d - %d:%02d", year, month, day, hour, minute);
    Para(d, 120, 1, text);
    char name[100] = "";
    float length = 0.0f;
    src.getTrackName(name);
    src.getTrackLength(&length);
    ExpFormatTrackLine(text, sizeof text, name, length, units);
    Para(d, 100, 0, text);
    RaceEventHeader header{};
    src.getHeader(&header);
    // Terminated by hand before use as a string, since the field might be filled to its last byte.
    header.name[sizeof header.name - 1] = '\0';
    // An event without a name gets no paragraph for it, so the document heading then follows the
    // track line directly.
    if (header.name[0])
        Para(d, 140, 1, header.name);
    Para(d, 140, 1, heading);
}

// Buffers for one call of getEntryInfo, which is given no sizes; the arrays must keep the
// RACE_*_SIZE lengths it expects. Callers zero the struct first, so the texts are empty if nothing
// is filled in.
struct EntryTexts {
    char name[RACE_NAME_SIZE];
    char bike[RACE_BIKE_SIZE];
    char bikeShort[RACE_BIKE_SHORT_SIZE];
    char category[RACE_CATEGORY_SIZE];
};

// 0 when the race number is an entry of the event.
int Texts(const ExpSource& src, int raceNumber, EntryTexts* t)
{
    return src.getEntryInfo(raceNumber, t->name, t->bike, t->bikeShort, t->category);
}

int EntryCount(const ExpSource& src)
{
    // Stays 0 if the accessor sets nothing, and the row loops then write no rows.
    int count = 0;
    src.getEntryCount(&count);
    return count;
}

// Adds a two-column table of labels and values without a header row. The caller puts the line
// break before it.
void ConditionsTable(const ExpSource& src, Doc* d, int session, int units)
{
    static const Column columns[] = {{nullptr, 100, LEFT}, {nullptr, 100, LEFT}};
    const int table = Table(d, columns, 2, BORDER_BOX, false);
    int weather = 0;
    // The wind values are fetched because the accessor returns all conditions in one call; they
    // are not printed.
    float air = 0.0f, ground = 0.0f, windSpeed = 0.0f, windDirection = 0.0f;
    src.getSessionConditions(session, &weather, &air, &ground, &windSpeed, &windDirection);
    char text[32];
    Cell(d, table, 0, 0, "Conditions:");
    Cell(d, table, 0, 1, ExpWeatherWord(weather));
    Cell(d, table, 1, 0, "Air:");
    ExpFormatTemperature(text, sizeof text, air, units);
    Cell(d, table, 1, 1, text);
    Cell(d, table, 2, 0, "Ground:");
    ExpFormatTemperature(text, sizeof text, ground, units);
    Cell(d, table, 2, 1, text);
}

} // namespace

// Only UNITS_US gives miles; UNITS_UK keeps metres here although its speeds are in mph. A track of
// 1700 m reads "1.06 mi" or "1700 m". Metres are cut to a whole number, not rounded.
void ExpFormatTrackLine(char* out, int size, const char* trackName, float metres, int units)
{
    if (units == UNITS_US)
        std::snprintf(out, static_cast<size_t>(size), "%s, %.2f mi", trackName, static_cast<double>(metres / 1609.0f));
    else
        std::snprintf(out, static_cast<size_t>(size), "%s, %d m", trackName, static_cast<int>(metres));
}

// Takes metres per second: 30 reads "108.0 km/h", or "67.1 mph" for both US and UK units.
void ExpFormatSpeed(char* out, int size, float metresPerSecond, int units)
{
    if (units == UNITS_US || units == UNITS_UK)
        std::snprintf(out, static_cast<size_t>(size), "%.1f mph", static_cast<double>(metresPerSecond * 2.23694f));
    else
        std::snprintf(out, static_cast<size_t>(size), "%.1f km/h", static_cast<double>(metresPerSecond * 3.6f));
}

// The scaled value is cut to a whole number before 32 is added: 21.5 degrees gives 38.7, then 38,
// then "70 F". In other units the same value reads "21 C".
void ExpFormatTemperature(char* out, int size, float celsius, int units)
{
    if (units == UNITS_US)
        std::snprintf(out, static_cast<size_t>(size), "%d F", static_cast<int>(celsius * 1.8f) + 32);
    else
        std::snprintf(out, static_cast<size_t>(size), "%d C", static_cast<int>(celsius));
}

const char* ExpWeatherWord(int code)
{
    static const char* const words[] = {"Clear", "Cloudy", "Rain"};
    return code >= 0 && code <= 2 ? words[code] : "";
}

// The reason is used as the index itself, so the words fit only while DSQ_JUMP_START is 0 and the
// reasons run on in this order. Reasons out of range give an empty text.
const char* ExpDsqWord(int reason)
{
    static const char* const words[] = {"Jump Start", "Too Many Offences", "Drivethrough Not Cleared", "Director"};
    return reason >= DSQ_JUMP_START && reason <= DSQ_DIRECTOR ? words[reason] : "";
}

const char* ExpOffenceWord(int reason)
{
    static const char* const words[] = {"Jump Start", "Pitlane Speeding", "Cutting"};
    // Offsets from the first reason, so the enum may start at any value, but the three reasons
    // must stay consecutive and in the order of the words.
    return reason >= PENALTY_REASON_JUMP_START && reason <= PENALTY_REASON_CUTTING
               ? words[reason - PENALTY_REASON_JUMP_START]
               : "";
}

// Lists riders in entry order, not by place. The result of Texts is not needed here: the row keeps
// its number, with empty texts if the lookup gave none.
int ExpDocEntryList(const ExpSource& src, const char* path, int units)
{
    Doc d;
    Open(&d, path, "entry list");
    Heading(src, &d, "Entry List", units);
    Break(&d);
    static const Column columns[] = {{"Num", 50, LEFT}, {"Rider", 200, LEFT}, {"Bike", 200, LEFT}};
    const int table = Table(&d, columns, 3, BORDER_LINE, true);
    const int count = EntryCount(src);
    for (int i = 0; i < count; ++i) {
        int number = 0;
        EntryTexts t{};
        src.getEntryNumber(i, &number);
        Texts(src, number, &t);
        CellInt(&d, table, i, 0, number);
        Cell(&d, table, i, 1, t.name);
        Cell(&d, table, i, 2, t.bike);
    }
    return Write(&d);
}

int ExpDocClassification(const ExpSource& src, int session, const char* path, int units)
{
    // A testing day is ruled out first, so its session number is not mistaken for the race. For a
    // race this document ranks by fastest lap, and the finishing order is left to
    // ExpDocRaceClassification.
    const bool race = !TestingDay(src) && session == RACE_SESSION_RACE;
    Doc d;
    Open(&d, path, race ? "fastest lap" : "classification");
    int minutes = 0;
    src.getSessionLength(session, &minutes);
    char heading[100];
    if (TestingDay(src))
        std::snprintf(heading, sizeof heading, "Testing Day Classification");
    else if (race)
        std::snprintf(heading, sizeof heading, "Race Fastest Lap");
    else if (minutes == 1)
        std::snprintf(heading, sizeof heading, "%s Classification - 1 Minute", SessionTitle(session));
    else
        std::snprintf(heading, sizeof heading, "%s Classification - %d Minutes", SessionTitle(session), minutes);
    Heading(src, &d, heading, units);
    if (!race) {
        int elapsed = 0;
        src.getSessionElapsed(session, &elapsed);
        const bool running = Running(src, session);
        // A running session is normally short of its length too, so running has to choose the
        // wording. Once it is not running, a session set for 10 minutes that ended at 450000 ms
        // gets "Red Flag" with its clock, and one that reached its full length gets no state line.
        if (running || elapsed < RaceMinutesToMs(minutes)) {
            char clock[TXT_TIME_TEXT_SIZE], text[64];
            TxtFormatClockMs(clock, elapsed);
            std::snprintf(text, sizeof text, running ? "In Progress: %s" : "Red Flag: %s", clock);
            Para(&d, 120, 0, text);
        }
    }
    Break(&d);
    static const Column columns[] = {{"Pos", 50, LEFT},   {"Num", 50, LEFT},    {"Rider", 200, LEFT},
                                     {"Bike", 200, LEFT}, {"Time", 100, RIGHT}, {"Lap", 80, RIGHT},
                                     {"Gap", 90, RIGHT},  {"Speed", 100, RIGHT}};
    const int table = Table(&d, columns, 8, BORDER_LINE, true);
    const int count = EntryCount(src);
    for (int p = 0; p < count; ++p) {
        // Reset for each place, so a refused place cannot repeat the previous rider.
        int number = 0;
        if (race)
            src.getFastestLapEntry(session, p, &number);
        else
            src.getClassifiedEntry(session, p, &number);
        EntryTexts t{};
        if (Texts(src, number, &t) != 0)
            break;
        CellInt(&d, table, p, 0, p + 1);
        CellInt(&d, table, p, 1, number);
        Cell(&d, table, p, 2, t.name);
        Cell(&d, table, p, 3, t.bikeShort);
        LapRecord best{};
        int bestNumber = 0;
        src.getBestLap(number, session, &best, &bestNumber);
        // A rider without a timed lap keeps his place, number and names, but the lap, gap and
        // speed cells stay empty.
        if (best.lapTime <= 0.0f) {
            Cell(&d, table, p, 4, "--");
            continue;
        }
        CellTime(&d, table, p, 4, best.lapTime);
        char text[32];
        if (race) {
            // In a race the cell holds just the number of the fastest lap, such as "4". In other
            // sessions it adds the laps done, so the 4th of 11 reads "4/11".
            std::snprintf(text, sizeof text, "%d", bestNumber);
        } else {
            int laps = 0;
            src.getLapCount(number, session, &laps);
            std::snprintf(text, sizeof text, "%d/%d", bestNumber, laps);
        }
        Cell(&d, table, p, 5, text);
        float gap = 0.0f;
        // The gap cell stays empty when the accessor reports no gap.
        if (src.getBestLapGap(number, session, 0, &gap) == 0)
            CellGap(&d, table, p, 6, gap);
        CellSpeed(&d, table, p, 7, best.topSpeed, units);
    }
    // Left out for the race because ExpDocRaceClassification prints the same session's conditions.
    if (!race) {
        Break(&d);
        ConditionsTable(src, &d, session, units);
    }
    return Write(&d);
}

// The session parameter is unnamed because getGridEntry takes only a place; it keeps the signature
// in line with the other builders.
int ExpDocStartingGrid(const ExpSource& src, int, const char* path, int units)
{
    Doc d;
    Open(&d, path, "starting grid");
    Heading(src, &d, "Starting Grid", units);
    Break(&d);
    static const Column columns[] = {{"Pos", 50, LEFT}, {"Num", 50, LEFT}, {"Rider", 200, LEFT}, {"Bike", 200, LEFT}};
    const int table = Table(&d, columns, 4, BORDER_LINE, true);
    const int count = EntryCount(src);
    for (int p = 0; p < count; ++p) {
        int number = 0, beyond = 0;
        src.getGridEntry(p, &number, &beyond);
        EntryTexts t{};
        if (Texts(src, number, &t) != 0)
            break;
        // An entry flagged as beyond the grid keeps its row in the table but reads "NC" in place
        // of a position number.
        if (beyond)
            Cell(&d, table, p, 0, "NC");
        else
            CellInt(&d, table, p, 0, p + 1);
        CellInt(&d, table, p, 1, number);
        Cell(&d, table, p, 2, t.name);
        Cell(&d, table, p, 3, t.bikeShort);
    }
    return Write(&d);
}

// Writes the finishing order. Each rider's status is settled before his times, since it decides
// which cells are filled. The last column has no header because it holds either a disqualification
// reason or a time penalty.
int ExpDocRaceClassification(const ExpSource& src, int session, const char* path, int units)
{
    Doc d;
    Open(&d, path, "classification");
    int laps = 0;
    src.getRaceLaps(session, &laps);
    char heading[100];
    if (laps == 1)
        std::snprintf(heading, sizeof heading, "Race Classification - 1 Lap");
    else
        std::snprintf(heading, sizeof heading, "Race Classification - %d Laps", laps);
    Heading(src, &d, heading, units);
    if (Running(src, session))
        Para(&d, 120, 0, "In Progress");
    Break(&d);
    static const Column columns[] = {{"Pos", 50, LEFT},   {"Num", 50, LEFT},    {"Rider", 200, LEFT},
                                     {"Bike", 200, LEFT}, {"Laps", 80, RIGHT},  {"Total Time", 120, RIGHT},
                                     {"Gap", 90, RIGHT},  {nullptr, 200, RIGHT}};
    const int table = Table(&d, columns, 8, BORDER_LINE, true);
    const int count = EntryCount(src);
    for (int p = 0; p < count; ++p) {
        int number = 0;
        src.getClassifiedEntry(session, p, &number);
        EntryTexts t{};
        if (Texts(src, number, &t) != 0)
            break;
        CellInt(&d, table, p, 0, p + 1);
        CellInt(&d, table, p, 1, number);
        Cell(&d, table, p, 2, t.name);
        Cell(&d, table, p, 3, t.bikeShort);
        int status = 0, reason = 0;
        src.getEntryStatus(number, session, &status, &reason);
        // The word goes in the Total Time column and the rest of the row stays empty, laps
        // included.
        if (status == RIDER_STATUS_DNS) {
            Cell(&d, table, p, 5, "DNS");
            continue;
        }
        if (status == RIDER_STATUS_DSQ) {
            Cell(&d, table, p, 5, "DSQ");
            Cell(&d, table, p, 7, ExpDsqWord(reason));
            // Leaving the row here also keeps the penalty written further down from replacing the
            // reason, as both use column 7.
            continue;
        }
        // A retired rider keeps his place and laps, but his time reads as
        // the results page shows it: no total, no gap, as for DNS and DSQ.
        const bool retired = status == RIDER_STATUS_RET;
        float time = 0.0f;
        int done = 0;
        src.getRaceTime(number, session, &time, &done);
        // Without a race time there are no laps to show and no gap to measure, so the row ends
        // after "--" and, for a retired rider, "RET".
        if (time <= 0.0f) {
            Cell(&d, table, p, 4, "--");
            if (retired)
                Cell(&d, table, p, 5, "RET");
            continue;
        }
        CellInt(&d, table, p, 4, done);
        if (retired) {
            Cell(&d, table, p, 5, "RET");
        } else {
            CellTime(&d, table, p, 5, time);
        }
        // The first place has nobody ahead to be measured against, so its gap cell stays empty.
        if (p > 0 && !retired) {
            float gap = 0.0f;
            int behind = 0;
            src.getRaceGap(number, session, 0, &gap, &behind);
            char text[32];
            // Laps behind take precedence over time: 1 gives "1 Lap", 3 gives "3 Laps", and only a
            // rider on the same lap gets a gap in seconds.
            if (behind == 1) {
                Cell(&d, table, p, 6, "1 Lap");
            } else if (behind > 1) {
                std::snprintf(text, sizeof text, "%d Laps", behind);
                Cell(&d, table, p, 6, text);
            } else {
                CellGap(&d, table, p, 6, gap);
            }
        }
        float penalty = 0.0f;
        if (src.getPenaltyTime(number, session, &penalty) == 0) {
            char text[32];
            // Whole seconds only: 5.0 reads "+5". Retired riders reach this line too, so their
            // penalty is shown beside "RET".
            std::snprintf(text, sizeof text, "+%d", static_cast<int>(penalty));
            Cell(&d, table, p, 7, text);
        }
    }
    Break(&d);
    ConditionsTable(src, &d, session, units);
    return Write(&d);
}

// Writes one table per rider, in entry order, with a row for each lap. testHeading picks between
// the two testing-day headings and has no effect on other events.
int ExpDocAnalysis(const ExpSource& src, int session, int testHeading, const char* path, int units)
{
    Doc d;
    Open(&d, path, "analysis");
    char heading[100];
    if (TestingDay(src))
        std::snprintf(heading, sizeof heading, "%s Chronological Analysis",
                      testHeading ? "Test Session" : "Testing Day");
    else
        std::snprintf(heading, sizeof heading, "%s Chronological Analysis", SessionTitle(session));
    Heading(src, &d, heading, units);
    static const Column columns[] = {{"Lap", 50, RIGHT},   {"Lap Time", 100, RIGHT}, {"T1", 90, RIGHT},
                                     {"T2", 90, RIGHT},    {"T3", 90, RIGHT},        {"T4", 90, RIGHT},
                                     {"Speed", 100, RIGHT}};
    const int count = EntryCount(src);
    Break(&d);
    // Counts tables actually written, not riders. The break for the first table is already in
    // place, so only later ones add their own, and a skipped rider leaves no stray break.
    int tables = 0;
    for (int i = 0; i < count; ++i) {
        int number = 0, place = 0;
        // The place itself is not used below; the lookup only tells whether this rider belongs to
        // the session.
        src.getEntryNumber(i, &number);
        // Riders who joined after the session get no table of it.
        if (src.findClassPosition(number, session, &place) != 0)
            continue;
        EntryTexts t{};
        Texts(src, number, &t);
        if (tables++ > 0)
            Break(&d);
        const int table = Table(&d, columns, 7, BORDER_LINE, true);
        char caption[CELL_SIZE];
        std::snprintf(caption, sizeof caption, "%d %s - %s", number, t.name, t.bike);
        EngDocSetCaption(d.handle, table, caption, 120, CENTRE);
        int laps = 0;
        src.getLapCount(number, session, &laps);
        for (int l = 0; l < laps; ++l) {
            LapRecord lap{};
            int marks[RACE_LAP_MARKS] = {};
            src.getLap(number, session, l, &lap, marks);
            CellInt(&d, table, l, 0, l + 1);
            // A lap with no time keeps its row and number, but its sectors and speed are left
            // empty.
            if (lap.lapTime == 0.0f) {
                Cell(&d, table, l, 1, "--");
                continue;
            }
            // The text buffer is 4 bytes longer than the time so that the "* " prefix for a lap
            // with flag bit 1 set always fits.
            char time[TXT_TIME_TEXT_SIZE], text[TXT_TIME_TEXT_SIZE + 4];
            TxtFormatLapTime(time, lap.lapTime);
            std::snprintf(text, sizeof text, (lap.flags & 1) ? "* %s" : "%s", time);
            // The marks decide what is bold: 0 for the lap time, 1 to 4 for the sectors, 5 for the
            // speed. RACE_LAP_MARKS must therefore be at least 6.
            Cell(&d, table, l, 1, text, marks[0] ? 1 : 0);
            // Splits are counted from the start of the lap, so each sector is the difference to
            // the split before it. Splits of 20, 45 and 70 with a lap of 95.5 give 20, 25, 25 and
            // 25.5.
            const float sectors[4] = {lap.split[0], lap.split[1] - lap.split[0], lap.split[2] - lap.split[1],
                                      lap.lapTime - lap.split[2]};
            for (int s = 0; s < 4; ++s)
                CellTime(&d, table, l, 2 + s, sectors[s], marks[1 + s] ? 1 : 0);
            CellSpeed(&d, table, l, 6, lap.topSpeed, units, marks[5] ? 1 : 0);
        }
    }
    return Write(&d);
}

// Writes two tables: riders ranked by ideal lap, then a ranking of each sector on its own.
int ExpDocIdealLap(const ExpSource& src, int session, const char* path, int units)
{
    Doc d;
    Open(&d, path, "ideal lap time");
    char heading[100];
    if (TestingDay(src))
        std::snprintf(heading, sizeof heading, "Testing Day Ideal Lap Time");
    else
        std::snprintf(heading, sizeof heading, "%s Ideal Lap Time", SessionTitle(session));
    Heading(src, &d, heading, units);
    Break(&d);
    static const Column columns[] = {{"Pos", 50, LEFT},          {"Num", 50, LEFT},         {"Rider", 200, LEFT},
                                     {"Ideal Time", 100, RIGHT}, {"Best Time", 100, RIGHT}, {nullptr, 50, RIGHT}};
    const int table = Table(&d, columns, 6, BORDER_LINE, true);
    const int count = EntryCount(src);
    for (int p = 0; p < count; ++p) {
        int number = 0;
        src.getIdealLapEntry(session, p, &number);
        EntryTexts t{};
        if (Texts(src, number, &t) != 0)
            break;
        CellInt(&d, table, p, 0, p + 1);
        CellInt(&d, table, p, 1, number);
        Cell(&d, table, p, 2, t.name);
        LapRecord ideal{};
        // The record returned here carries the ideal time in lapTime; it is not a lap the rider
        // drove. The driven best is fetched separately below for comparison.
        src.getBestSectors(number, session, &ideal);
        if (ideal.lapTime <= 0.0f) {
            Cell(&d, table, p, 3, "--");
            continue;
        }
        CellTime(&d, table, p, 3, ideal.lapTime);
        LapRecord best{};
        int bestNumber = 0;
        src.getBestLap(number, session, &best, &bestNumber);
        CellTime(&d, table, p, 4, best.lapTime);
        int place = -1;
        src.findClassPosition(number, session, &place);
        char text[16];
        // Shows the classified position beside the ideal-lap rank. Places count from 0, so place 2
        // reads "(3)".
        std::snprintf(text, sizeof text, "(%d)", place + 1);
        Cell(&d, table, p, 5, text);
    }
    Break(&d);
    static const Column sectorColumns[] = {{"Pos", 50, LEFT},   {"Num", 50, LEFT},   {"T1", 100, CENTRE},
                                           {"Num", 50, LEFT},   {"T2", 100, CENTRE}, {"Num", 50, LEFT},
                                           {"T3", 100, CENTRE}, {"Num", 50, LEFT},   {"T4", 100, CENTRE}};
    const int sectors = Table(&d, sectorColumns, 9, BORDER_LINE, true);
    for (int p = 0; p < count; ++p) {
        // The session's own riders only: past them every order refuses.
        int first = 0;
        // Serves only to test whether this place exists, before any cell of the row is written.
        // The number is fetched again in the loop below, where sector 0 comes first.
        if (src.getSectorRankEntry(session, 0, p, &first) != 0)
            break;
        CellInt(&d, sectors, p, 0, p + 1);
        // Each sector has its own order, so one row can name four different riders. Sector s fills
        // columns 1 + 2s and 2 + 2s: the third sector, s = 2, uses columns 5 and 6.
        for (int s = 0; s < 4; ++s) {
            int number = 0;
            src.getSectorRankEntry(session, s, p, &number);
            CellInt(&d, sectors, p, 1 + 2 * s, number);
            float seconds = 0.0f;
            src.getBestSector(number, session, s, &seconds);
            if (seconds > 0.0f)
                CellTime(&d, sectors, p, 2 + 2 * s, seconds);
            else
                Cell(&d, sectors, p, 2 + 2 * s, "--");
        }
    }
    return Write(&d);
}

// Lists one row per penalty, with riders in classification order. Riders without penalties do not
// appear.
int ExpDocPenalties(const ExpSource& src, int session, const char* path, int units)
{
    Doc d;
    Open(&d, path, "penalties");
    Heading(src, &d, "Race Penalties", units);
    Break(&d);
    static const Column columns[] = {
        {"Num", 50, LEFT}, {"Rider", 200, LEFT}, {"Lap", 80, LEFT}, {"Penalty", 200, LEFT}, {"Offence", 200, LEFT}};
    const int table = Table(&d, columns, 5, BORDER_LINE, true);
    const int count = EntryCount(src);
    int row = 0;
    for (int p = 0; p < count; ++p) {
        int number = 0;
        src.getClassifiedEntry(session, p, &number);
        EntryTexts t{};
        if (Texts(src, number, &t) != 0)
            break;
        int penalties = 0;
        src.getPenaltyCount(number, session, &penalties);
        // The row runs on across riders while k restarts for each. If the first rider has two
        // penalties they take rows 0 and 1, and the next penalised rider starts at row 2.
        for (int k = 0; k < penalties; ++k, ++row) {
            int reason = 0, lap = 0, type = 0, seconds = 0;
            src.getPenalty(number, session, k, &reason, &lap, &type, &seconds);
            CellInt(&d, table, row, 0, number);
            Cell(&d, table, row, 1, t.name);
            // Laps are stored from 0 and shown from 1, as in the analysis.
            CellInt(&d, table, row, 2, lap + 1);
            // A drive-through has no duration to show, so it is named; any other type is shown by
            // its seconds.
            if (type == PENALTY_DRIVE_THROUGH)
                Cell(&d, table, row, 3, "Drive-through");
            else
                CellInt(&d, table, row, 3, seconds);
            Cell(&d, table, row, 4, ExpOffenceWord(reason));
        }
    }
    return Write(&d);
}
