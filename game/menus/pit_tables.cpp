// The seven result tables of the race pit. Each rebuilds its list on every
// draw from the client's race copy: rows are written in place, every cell of
// a row from that row's own lookups (an empty text where a lookup fails, so
// no cell keeps an earlier frame's text), and the list is cut to the rows
// the view keeps.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_classify.h"
#include "game/race/race_queries.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// The selection that the results tab changes and the tables read. The table procedures below take
// only the session from it; scope and view have already decided which dialog is visible. Zeroed at
// the start, it means the entry list.
PitResultsSelection gPitResults;
// An index into the entry order, not a race number. It can outlive a shrinking entry list, so
// FillAnalysis brings it back into range before use.
int gPitAnalysisEntry;

namespace {

// The texts of one entry, returned by value so that a row never shares buffers with the row before
// it.
struct EntryTexts {
    char name[RACE_NAME_SIZE];
    char bike[RACE_BIKE_SIZE];
    char bikeShort[RACE_BIKE_SHORT_SIZE];
};

EntryTexts Texts(int raceNumber)
{
    EntryTexts t{};
    char category[RACE_CATEGORY_SIZE];
    // On failure the whole struct is cleared, so a partly written name or bike cannot reach the
    // table. The category is fetched because the call needs a place for it, and is then dropped.
    if (RaceCliGetEntryInfo(raceNumber, t.name, t.bike, t.bikeShort, category) != 0)
        t = EntryTexts{};
    return t;
}

void Cell(int list, int row, int column, const char* text)
{
    EngGuiListSetCellText(list, row, column, text);
}

void Number(int list, int row, int column, int value)
{
    // Sixteen characters hold the longest int, eleven with its sign, and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Cell(list, row, column, text);
}

void LapTime(int list, int row, int column, float seconds)
{
    char text[TXT_TIME_TEXT_SIZE];
    TxtFormatLapTime(text, seconds);
    Cell(list, row, column, text);
}

// The race data is in metres per second, and the unit follows the profile: 50 becomes "180.0 km/h"
// with units 0 and "111.8 mph" otherwise.
void Speed(int list, int row, int column, float metresPerSecond)
{
    char text[32];
    if (gProfileSettings.units == 0)
        std::snprintf(text, sizeof text, "%.1f km/h", static_cast<double>(metresPerSecond) * 3.6);
    else
        std::snprintf(text, sizeof text, "%.1f mph", static_cast<double>(metresPerSecond) * 2.23694);
    Cell(list, row, column, text);
}

void Word(int list, int row, int column, const char* key)
{
    char text[256];
    CliText(key, text, sizeof text);
    Cell(list, row, column, text);
}

// Colours columns 0 to columns - 1, so the count passed must grow with the table or the last cells
// keep their old colour.
void Colour(int list, int row, int columns, int index)
{
    for (int c = 0; c < columns; ++c)
        EngGuiListSetCellColorIndex(list, row, c, index);
}

// The number of entries, used as the upper limit for rows. The orders read by the tables may end
// earlier.
int Entries()
{
    int n = 0;
    RaceCliGetEntryCount(&n);
    return n;
}

int List(int dialog, const char* name)
{
    return GamDialogItem(dialog, name);
}

// ---- Tables ---------------------------------------------------------------------

void FillEntries(int dialog)
{
    const int list = List(dialog, "ID_ENTRIES_TABLE");
    const int n = Entries();
    for (int i = 0; i < n; ++i) {
        int number = 0;
        RaceCliGetEntryNumber(i, &number);
        const EntryTexts t = Texts(number);
        Number(list, i, 0, number);
        Cell(list, i, 1, t.name);
        Cell(list, i, 2, t.bike);
        // Colour 0 marks a rider who is present and 1 one who has left. The other tables with this
        // test use the same two.
        Colour(list, i, 3, PitIsEntryPresent(number) ? 0 : 1);
    }
    // Rows are overwritten in place, so rows left from a longer list have to be cut off here.
    EngGuiListTruncate(list, n);
}

void FillGrid(int dialog)
{
    const int list = List(dialog, "ID_STANDINGS_TABLE");
    const int n = Entries();
    for (int i = 0; i < n; ++i) {
        int number = 0, beyond = 0;
        if (RaceCliGetGridEntry(i, &number, &beyond) != 0)
            break;
        char name[RACE_NAME_SIZE], bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
        if (RaceCliGetEntryInfo(number, name, bike, bikeShort, category) != 0)
            break;
        // The flag replaces the position with "NC"; the rider still keeps the row that the grid
        // order gives.
        if (beyond)
            Cell(list, i, 0, "NC");
        else
            Number(list, i, 0, i + 1);
        Number(list, i, 1, number);
        Cell(list, i, 2, name);
        Cell(list, i, 3, bikeShort);
    }
    EngGuiListTruncate(list, n);
}

// Writes one row per classified rider in eight columns: position, number, name, bike, laps, time
// or status, gap, and penalty or reason.
void FillClassification(int dialog, int s)
{
    static const char* const kDsq[] = {"CC_JumpStart", "CC_TooManyOffences", "CC_RidethroughNotCleared", "CC_Director"};
    const int list = List(dialog, "ID_STANDINGS_TABLE");
    const int n = Entries();
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        int number = 0;
        // The order is read from the top, and the first refusal or non-positive number ends it.
        if (RaceCliGetClassifiedEntry(s, i, &number) != 0 || number <= 0)
            break;
        const EntryTexts t = Texts(number);
        Number(list, i, 0, i + 1);
        Number(list, i, 1, number);
        Cell(list, i, 2, t.name);
        Cell(list, i, 3, t.bikeShort);
        int status = 0, reason = 0;
        RaceCliGetEntryStatus(number, s, &status, &reason);
        float penalty = 0;
        RaceCliGetPenaltyTime(number, s, &penalty);
        char penaltyText[16] = "";
        // The penalty is cut to whole seconds before the test: 10.0 gives "+10", while 0.9 leaves
        // the text empty.
        if (static_cast<int>(penalty) > 0)
            std::snprintf(penaltyText, sizeof penaltyText, "+%d", static_cast<int>(penalty));
        // These riders have no result to show, so the status takes the time column. The last
        // column gives the reason for a disqualification in place of penalty seconds.
        if (status == RIDER_STATUS_DNS || status == RIDER_STATUS_DSQ) {
            Cell(list, i, 4, "");
            Cell(list, i, 5, status == RIDER_STATUS_DNS ? "DNS" : "DSQ");
            Cell(list, i, 6, "");
            // The check matches the four entries of kDsq; a reason outside it leaves the cell
            // empty.
            if (status == RIDER_STATUS_DSQ && reason >= 0 && reason <= 3)
                Word(list, i, 7, kDsq[reason]);
            else
                Cell(list, i, 7, "");
        } else {
            float time = 0;
            int laps = 0;
            RaceCliGetRaceTime(number, s, &time, &laps);
            // Without a time, the lap cell shows dashes and time and gap are emptied, which also
            // removes what an earlier frame wrote there.
            if (time > 0) {
                Number(list, i, 4, laps);
                LapTime(list, i, 5, time);
                char gap[64] = "";
                float seconds = 0;
                int behind = 0;
                // The first row has no gap, being the one the others are measured from.
                if (i > 0 && RaceCliGetRaceGap(number, s, 0, &seconds, &behind) == 0) {
                    // Whole laps take precedence over seconds: a rider one lap down shows "1" and
                    // the lap word, and his seconds are ignored.
                    if (behind > 0) {
                        char word[48];
                        CliText(behind == 1 ? "CC_lap" : "CC_laps", word, sizeof word);
                        std::snprintf(gap, sizeof gap, "%d %s", behind, word);
                    } else {
                        TxtFormatLapTimeZero(gap, seconds);
                    }
                }
                Cell(list, i, 6, gap);
            } else {
                Cell(list, i, 4, "--");
                Cell(list, i, 5, "");
                Cell(list, i, 6, "");
            }
            // A retired rider keeps his place by laps and distance, but a
            // row like the runners' would read as a leader who is still out
            // there, most of all when he stopped before anyone had a time.
            if (status == RIDER_STATUS_RET) {
                // Must follow the time branch, as it overwrites the time and gap written there.
                // The lap count in column 4 remains.
                Cell(list, i, 5, "RET");
                Cell(list, i, 6, "");
            }
            Cell(list, i, 7, penaltyText);
        }
        Colour(list, i, 8, PitIsEntryPresent(number) ? 0 : 1);
        // Counts finished rows, so the cut below also fits when the order ended early.
        rows = i + 1;
    }
    EngGuiListTruncate(list, rows);
}

// Ranks riders by best lap and serves both the timed sessions and the race's fastest laps. Session
// 4 changes the order used and the form of the lap column.
void FillStandings(int dialog, int s, int offTrackAlways)
{
    const int list = List(dialog, "ID_STANDINGS_TABLE");
    const int n = Entries();
    const bool race = s == 4;
    int running = 0;
    RaceCliIsSessionRunning(s, &running);
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        int number = 0;
        // The race classification does not follow lap times, so the race needs the separate
        // fastest lap order. In a timed session the classification serves.
        const int refused = race ? RaceCliGetFastestLapEntry(s, i, &number) : RaceCliGetClassifiedEntry(s, i, &number);
        if (refused != 0 || number <= 0)
            break;
        const EntryTexts t = Texts(number);
        Number(list, i, 0, i + 1);
        Number(list, i, 1, number);
        Cell(list, i, 2, t.name);
        Cell(list, i, 3, t.bikeShort);
        LapRecord best{};
        int lapNumber = 0;
        RaceCliGetBestLap(number, s, &best, &lapNumber);
        // The record starts zeroed, so a rider without a valid best lap comes out as dashes with
        // the cells after them emptied.
        if (best.lapTime > 0) {
            LapTime(list, i, 4, best.lapTime);
            char text[32];
            int laps = 0;
            RaceCliGetLapCount(number, s, &laps);
            // A timed session also shows how many laps were ridden: a best on lap 3 of 12 reads
            // "3/12", in the race just "3".
            if (race)
                std::snprintf(text, sizeof text, "%d", lapNumber);
            else
                std::snprintf(text, sizeof text, "%d/%d", lapNumber, laps);
            Cell(list, i, 5, text);
            char gap[TXT_TIME_TEXT_SIZE] = "";
            float seconds = 0;
            // As in the classification, the first row has no gap.
            if (i > 0 && RaceCliGetBestLapGap(number, s, 0, &seconds) == 0)
                TxtFormatLapTimeZero(gap, seconds);
            Cell(list, i, 6, gap);
            Speed(list, i, 7, best.topSpeed);
        } else {
            Cell(list, i, 4, "--");
            for (int c = 5; c <= 7; ++c)
                Cell(list, i, c, "");
        }
        int off = 0;
        // The mark is looked up only while a timed session is running, unless the caller asks for
        // it always. Otherwise it stays 0 and the cell is emptied.
        if (offTrackAlways || (!race && s >= 1 && running))
            RaceCliIsEntryOffTrack(number, &off);
        Cell(list, i, 8, off ? "P" : "");
        Colour(list, i, 9, PitIsEntryPresent(number) ? 0 : 1);
        rows = i + 1;
    }
    EngGuiListTruncate(list, rows);
}

// Shows the laps of one entry, chosen by gPitAnalysisEntry, with the rider's number and name on
// the spin control.
void FillAnalysis(int dialog, int s)
{
    const int spin = GamDialogItem(dialog, "ID_RIDER");
    const int list = List(dialog, "ID_LAPSTABLE");
    const int n = Entries();
    // Handled first because the clamp below needs at least one entry: with none, n - 1 would be
    // -1.
    if (n <= 0) {
        EngGuiSetItemText(spin, "--");
        EngGuiListTruncate(list, 0);
        return;
    }
    // Brings the index back when entries have left: with three entries, 5 becomes 2.
    if (gPitAnalysisEntry > n - 1)
        gPitAnalysisEntry = n - 1;
    if (gPitAnalysisEntry < 0)
        gPitAnalysisEntry = 0;
    int number = 0;
    RaceCliGetEntryNumber(gPitAnalysisEntry, &number);
    const EntryTexts t = Texts(number);
    // The extra 16 characters cover the number, up to eleven characters, and the space; the
    // terminator is already within the name's size.
    char rider[RACE_NAME_SIZE + 16];
    std::snprintf(rider, sizeof rider, "%d %s", number, t.name);
    EngGuiSetItemText(spin, rider);
    // Invalid laps get colour 2 here, and the cells of a lap without a time are cleared.
    PitFillLapRows(list, number, s, 2, 1);
}

// Fills two lists of the same dialog: riders ordered by ideal lap, then the ranking of each
// sector. They are counted and cut separately, since their orders can differ in length.
void FillIdeal(int dialog, int s)
{
    const int ideal = List(dialog, "ID_IDEALLAPTIME_TABLE");
    const int n = Entries();
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        int number = 0;
        if (RaceCliGetIdealLapEntry(s, i, &number) != 0 || number <= 0)
            break;
        const EntryTexts t = Texts(number);
        Number(ideal, i, 0, i + 1);
        Number(ideal, i, 1, number);
        Cell(ideal, i, 2, t.name);
        LapRecord sectors{};
        // The sum of the four best sectors, 0 when one of them or the top
        // speed lap is missing.
        const float sum = RaceCliGetBestSectors(number, s, &sectors) == 0 ? sectors.lapTime : 0.0f;
        if (sum > 0) {
            // Puts the ideal lap beside the lap really ridden and the place held, so the three can
            // be compared in one row.
            LapTime(ideal, i, 3, sum);
            LapRecord best{};
            int lapNumber = 0;
            RaceCliGetBestLap(number, s, &best, &lapNumber);
            if (best.lapTime > 0)
                LapTime(ideal, i, 4, best.lapTime);
            else
                Cell(ideal, i, 4, "");
            int place = -1;
            // Places count from 0, so 1 is added for display; -1 stays as the sign that none was
            // found.
            if (RaceCliFindClassPosition(number, s, &place) == 0 && place >= 0)
                Number(ideal, i, 5, place + 1);
            else
                Cell(ideal, i, 5, "");
        } else {
            Cell(ideal, i, 3, "--");
            Cell(ideal, i, 4, "");
            Cell(ideal, i, 5, "");
        }
        rows = i + 1;
    }
    EngGuiListTruncate(ideal, rows);

    // As many ranks as the session has riders: those who joined after it
    // are in none of its orders.
    const int best = List(dialog, "ID_BESTSPLITTIMES_TABLE");
    int ranks = 0;
    for (int i = 0; i < n; ++i) {
        int first = 0;
        // The order of the first sector decides how many rows there are; the other three sectors
        // fill their cells within them.
        if (RaceCliGetSectorRankEntry(s, 0, i, &first) != 0)
            break;
        ranks = i + 1;
        Number(best, i, 0, i + 1);
        // Each sector takes two columns after the rank, number then time: sector 0 uses columns 1
        // and 2, sector 3 uses 7 and 8.
        for (int k = 0; k < 4; ++k) {
            int number = 0;
            float seconds = 0;
            if (RaceCliGetSectorRankEntry(s, k, i, &number) == 0 && number > 0) {
                Number(best, i, 2 * k + 1, number);
                RaceCliGetBestSector(number, s, k, &seconds);
            } else {
                Cell(best, i, 2 * k + 1, "");
            }
            // The seconds stay 0 when the rank has no rider, so this test covers a missing rider
            // as well as a missing time.
            if (seconds > 0)
                LapTime(best, i, 2 * k + 2, seconds);
            else
                Cell(best, i, 2 * k + 2, "--");
        }
    }
    EngGuiListTruncate(best, ranks);
}

// Lists penalties, not riders: one with two penalties takes two rows, and one with none takes no
// row.
void FillPenalties(int dialog, int s)
{
    // Reasons count from 1; the empty first element lets the reason serve as the index directly.
    static const char* const kReasons[] = {nullptr, "CC_JumpStart", "CC_PitlaneSpeeding", "CC_Cutting"};
    const int list = List(dialog, "ID_STANDINGS_TABLE");
    const int n = Entries();
    // Advances only for a penalty actually written, so a skipped entry or failed lookup leaves no
    // gap in the list.
    int row = 0;
    for (int e = 0; e < n; ++e) {
        int number = 0, count = 0;
        if (RaceCliGetEntryNumber(e, &number) != 0 || RaceCliGetPenaltyCount(number, s, &count) != 0)
            continue;
        const EntryTexts t = Texts(number);
        for (int p = 0; p < count; ++p) {
            int reason = 0, lap = 0, type = 0, seconds = 0;
            if (RaceCliGetPenalty(number, s, p, &reason, &lap, &type, &seconds) != 0)
                continue;
            Number(list, row, 0, number);
            Cell(list, row, 1, t.name);
            // Laps are stored from 0 and shown from 1.
            Number(list, row, 2, lap + 1);
            // Type 0 is a ride-through and is shown as a word, type 1 a time penalty shown by its
            // seconds. Any other type empties the cell.
            if (type == 0)
                Word(list, row, 3, "CC_RideThrough");
            else if (type == 1)
                Number(list, row, 3, seconds);
            else
                Cell(list, row, 3, "");
            if (reason >= 1 && reason <= 3)
                Word(list, row, 4, kReasons[reason]);
            else
                Cell(list, row, 4, "");
            ++row;
        }
    }
    EngGuiListTruncate(list, row);
}

} // namespace

// Lets other dialogs fill the same table for a session of their own, independent of gPitResults.
// The dialog must use the same item names.
int PitFillStandings(int dialog, int session, int offTrackAlways)
{
    FillStandings(dialog, session, offTrackAlways);
    return 0;
}

// The session comes from the caller, but the rider is still taken from the shared
// gPitAnalysisEntry.
int PitFillAnalysis(int dialog, int session)
{
    FillAnalysis(dialog, session);
    return 0;
}

// The dialog passed needs both lists, the ideal laps and the sector ranking.
int PitFillIdealLaps(int dialog, int session)
{
    FillIdeal(dialog, session);
    return 0;
}

// Writes one row per lap into a list the caller has already looked up. The last two arguments are
// where callers differ: the colour of invalid laps and the treatment of laps without a time.
int PitFillLapRows(int list, int raceNumber, int session, int invalidColour, int clearZeroLap)
{
    int laps = 0;
    RaceCliGetLapCount(raceNumber, session, &laps);
    int rows = 0;
    for (int i = 0; i < laps; ++i) {
        LapRecord lap{};
        int marks[RACE_LAP_MARKS] = {};
        if (RaceCliGetLap(raceNumber, session, i, &lap, marks) != 0)
            break;
        // Bit 0 of the flags marks a lap that does not count.
        const bool invalid = (lap.flags & 1) != 0;
        // Invalidity outranks a mark: such a lap takes invalidColour in all the cells coloured
        // here, even where a mark is set.
        auto colour = [&](int column, int mark) {
            EngGuiListSetCellColorIndex(list, i, column, invalid ? invalidColour : (mark ? 1 : 0));
        };
        Number(list, i, 0, i + 1);
        colour(0, 0);
        if (lap.lapTime != 0) {
            // Splits are times since the start of the lap, so each sector is the difference from
            // the split before. Splits of 30, 65 and 95 with a lap of 120 give 30, 35, 30 and 25.
            const float sectors[4] = {lap.split[0], lap.split[1] - lap.split[0], lap.split[2] - lap.split[1],
                                      lap.lapTime - lap.split[2]};
            LapTime(list, i, 1, lap.lapTime);
            // Mark 0 belongs to the lap time, marks 1 to 4 to the sectors and mark 5 to the top
            // speed.
            colour(1, marks[0]);
            for (int k = 0; k < 4; ++k) {
                LapTime(list, i, 2 + k, sectors[k]);
                colour(2 + k, marks[1 + k]);
            }
            Speed(list, i, 6, lap.topSpeed);
            colour(6, marks[5]);
        } else {
            Cell(list, i, 1, "--");
            // Set directly and not through the helper, so the dashes have colour 0 even on an
            // invalid lap.
            EngGuiListSetCellColorIndex(list, i, 1, 0);
            // The argument is part of the loop condition: with 0 the loop does not run, and
            // columns 2 to 6 keep what they held.
            for (int c = 2; clearZeroLap && c <= 6; ++c) {
                Cell(list, i, c, "");
                colour(c, 0);
            }
        }
        rows = i + 1;
    }
    EngGuiListTruncate(list, rows);
    return 0;
}

// Tells whether the rider with this race number is still connected; the tables choose their row
// colour by it.
int PitIsEntryPresent(int raceNumber)
{
    // The local rider is tested through his own slot, so he counts as present without an entry in
    // the client list. Slots count from 1, with the range checked before the array is read.
    if (!gLocalClient.spectator && gLocalRiderSlot >= 1 && gLocalRiderSlot <= CLI_SLOTS &&
        CliSlots()[gLocalRiderSlot - 1].inUse && CliSlots()[gLocalRiderSlot - 1].raceNumber == raceNumber)
        return 1;
    for (const ClientListEntry& c : gClientList) {
        // Spectators hold no rider, and a slot outside the range must be skipped before it is used
        // as an index below.
        if (!c.inUse || c.spectator || c.slot < 1 || c.slot > CLI_SLOTS)
            continue;
        if (CliSlots()[c.slot - 1].raceNumber == raceNumber)
            return 1;
    }
    return 0;
}

// Answers draw messages only, refilling the table each time, so changes in the race data appear
// without a separate notice.
int PitRaceEntriesProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    FillEntries(dialog);
    return 1;
}

int PitStartingGridProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    FillGrid(dialog);
    return 1;
}

int PitClassificationProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    FillClassification(dialog, gPitResults.session);
    // Reads the session at draw time, so a new choice in the pull-down needs no message to this
    // dialog.
    return 1;
}

int PitPracticeProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    // The 0 limits the off-track mark to a running timed session, so it does not appear in the
    // race's fastest laps.
    FillStandings(dialog, gPitResults.session, 0);
    return 1;
}

int PitAnalysisProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Each opening starts with the first entry again.
        gPitAnalysisEntry = 0;
        return 1;
    case GUI_MSG_SPIN:
        if (StrICmp1252(item, "ID_RIDER") != 0)
            return 0;
        // Argument 0 steps back and 1 steps forward. The ends do not wrap, and a step beyond them
        // is still reported as handled.
        if (arg == 0 && gPitAnalysisEntry > 0)
            gPitAnalysisEntry--;
        else if (arg == 1 && gPitAnalysisEntry < Entries() - 1)
            gPitAnalysisEntry++;
        return 1;
    case GUI_MSG_DRAW:
        // The new rider appears with the next draw; the spin message itself changes nothing but
        // the index.
        FillAnalysis(dialog, gPitResults.session);
        return 1;
    default:
        return 0;
    }
}

int PitIdealLapProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    // Both lists are refilled in the same draw, so they show the same state of the session.
    FillIdeal(dialog, gPitResults.session);
    return 1;
}

int PitPenaltiesProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    FillPenalties(dialog, gPitResults.session);
    return 1;
}
