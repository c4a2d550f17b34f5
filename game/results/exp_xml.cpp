// The XML results file of the server's race event: track, event, entry list
// and every session opened so far. Leaves travel to the writer as one list
// of double-quoted "name","value" fields per group; a double quote inside a
// value is doubled, which the writer's field reader takes as one, so a name
// that holds one cuts no pair. Values are written as the event stores them:
// seconds, metres per second, degrees Celsius.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/race/race_classify.h"
#include "game/race/race_event.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"

namespace {

// A list of fields for one writer call.
struct Fields {
    // Holds the finished pairs, each closed by its own comma: Int("Num", 3) leaves "Num","3", with
    // the last comma kept.
    std::string text;

    // Returns the list itself so that calls chain; the order of the calls is the order of the
    // leaves. Neither pointer may be null, since Quote reads both up to their terminator.
    Fields& Add(const char* name, const char* value)
    {
        Quote(name);
        text += ',';
        Quote(value);
        text += ',';
        return *this;
    }
    // Sixteen bytes are enough for the longest int, -2147483648, which takes twelve with its
    // terminator.
    Fields& Int(const char* name, int value)
    {
        char v[16];
        std::snprintf(v, sizeof v, "%d", value);
        return Add(name, v);
    }
    // Six decimals are written, so 83.5 becomes "83.500000". Even the largest finite float needs
    // fewer than 50 characters, so nothing is cut at 64.
    Fields& Float(const char* name, float value)
    {
        char v[64];
        std::snprintf(v, sizeof v, "%f", static_cast<double>(value));
        return Add(name, v);
    }
    // The pointer holds only until the list changes or goes away. A temporary list passed to a
    // helper lives until that call returns, which is long enough.
    const char* c_str() const { return text.c_str(); }

private:
    // Wraps the value in quotes and doubles each one inside: A"B goes out as "A""B". Commas need
    // no treatment, being inside the quotes.
    void Quote(const char* value)
    {
        text += '"';
        for (const char* p = value; *p; ++p) {
            if (*p == '"')
                text += '"';
            text += *p;
        }
        text += '"';
    }
};

// The zero-based "Num" attribute of repeated elements. "Pos" counts from one, so the first rider
// has Num 0 and Pos 1.
Fields Num(int index)
{
    Fields f;
    f.Int("Num", index);
    return f;
}

void Leaves(const char* wrapper, const Fields& attributes, const Fields& leaves)
{
    EngXmlWriteElement(wrapper, attributes.c_str(), leaves.c_str());
}

// For leaves with no wrapper of their own, such as the RaceNum that follows Begin("Entry").
void Leaves(const Fields& leaves)
{
    EngXmlWriteElement("", "", leaves.c_str());
}

// Pair each call with End of the same name, innermost first. The loops below leave by break only
// before they begin an inner element, so the pairs stay matched.
void Begin(const char* name, const Fields& attributes = Fields{})
{
    EngXmlBeginElement(name, attributes.c_str());
}

void End(const char* name)
{
    EngXmlEndElement(name);
}

int EntryCount()
{
    // Starts at 0, so if the accessor sets nothing the loops over entries do not run.
    int count = 0;
    RaceSrvGetEntryCount(&count);
    return count;
}

void Weather(int session)
{
    int weather = 0;
    // The accessor hands out wind along with the temperatures; the two wind values are read but
    // not written.
    float air = 0.0f, ground = 0.0f, windSpeed = 0.0f, windDirection = 0.0f;
    RaceSrvGetSessionConditions(session, &weather, &air, &ground, &windSpeed, &windDirection);
    Leaves("Weather", Fields{},
           Fields{}
               .Add("Conditions", ExpWeatherWord(weather))
               .Float("AirTemperature", air)
               .Float("GroundTemperature", ground));
}

void Contacts(int session)
{
    int count = 0;
    RaceSrvGetContactCount(session, &count);
    // Leaves before Begin, so a session without contacts has no "Contacts" element at all rather
    // than an empty one.
    if (count <= 0)
        return;
    Begin("Contacts");
    for (int i = 0; i < count; ++i) {
        int time = 0, a = 0, b = 0;
        float speed = 0.0f;
        RaceSrvGetContact(session, i, &time, &a, &b, &speed);
        Leaves("Contact", Num(i),
               Fields{}.Int("Time", time).Int("RaceNum1", a).Int("RaceNum2", b).Float("RelSpeed", speed));
    }
    End("Contacts");
}

// The lap-by-lap content of the entries in the session's classification
// order. Every order ends with the riders of its session: those who joined
// after it ended are not asked for.
void Analysis(int session)
{
    Begin("Analysis");
    const int count = EntryCount();
    for (int p = 0; p < count; ++p) {
        int number = 0;
        // A refusal ends the list instead of skipping one entry, as the riders of the session come
        // first in the order.
        if (RaceSrvGetClassifiedEntry(session, p, &number) != 0)
            break;
        Begin("Entry", Num(p));
        Leaves(Fields{}.Int("RaceNum", number));
        int laps = 0;
        RaceSrvGetLapCount(number, session, &laps);
        for (int l = 0; l < laps; ++l) {
            // Cleared for each lap, so a lap the accessor does not fill has time 0 and is written
            // as "-" instead of repeating the one before.
            LapRecord lap{};
            int marks[RACE_LAP_MARKS] = {};
            RaceSrvGetLap(number, session, l, &lap, marks);
            // A lap without a time still gets its element, which keeps the numbering whole: times
            // of 83.5, 0 and 84.1 give Num 0, 1 and 2, with "-" in the middle one.
            if (lap.lapTime > 0.0f)
                Leaves("Lap", Num(l),
                       Fields{}
                           .Float("LapTime", lap.lapTime)
                           .Float("T1", lap.split[0])
                           .Float("T2", lap.split[1])
                           .Float("T3", lap.split[2])
                           .Float("Speed", lap.topSpeed)
                           .Int("Invalid", (lap.flags & 1) ? 1 : 0));
            else
                Leaves("Lap", Num(l), Fields{}.Add("LapTime", "-"));
        }
        End("Entry");
    }
    End("Analysis");
}

// Best lap, its number, the gap and speed of an entry; lapCount adds
// "Total" (timed sessions).
void BestLapLeaves(Fields* f, int number, int session, bool lapCount)
{
    LapRecord best{};
    int bestNumber = 0;
    RaceSrvGetBestLap(number, session, &best, &bestNumber);
    // Without a timed lap the "-" is the only leaf added: Lap, Total, Gap and Speed are absent,
    // even when lapCount is set.
    if (best.lapTime <= 0.0f) {
        f->Add("LapTime", "-");
        return;
    }
    f->Float("LapTime", best.lapTime).Int("Lap", bestNumber);
    if (lapCount) {
        int laps = 0;
        RaceSrvGetLapCount(number, session, &laps);
        f->Int("Total", laps);
    }
    float gap = 0.0f;
    if (RaceSrvGetBestLapGap(number, session, 0, &gap) == 0)
        f->Float("Gap", gap);
    else
        f->Add("Gap", "-");
    f->Float("Speed", best.topSpeed);
}

// Writes the inside of a session element, so the caller must have begun it and must end it.
void TimedContent(int session, int contacts)
{
    int minutes = 0;
    RaceSrvGetSessionLength(session, &minutes);
    Leaves(Fields{}.Int("Length", minutes));
    Weather(session);
    Begin("Classification");
    const int count = EntryCount();
    for (int p = 0; p < count; ++p) {
        int number = 0;
        if (RaceSrvGetClassifiedEntry(session, p, &number) != 0)
            break;
        Fields f;
        f.Int("RaceNum", number).Int("Pos", p + 1);
        BestLapLeaves(&f, number, session, true);
        Leaves("Entry", Num(p), f);
    }
    End("Classification");
    Analysis(session);
    if (contacts)
        Contacts(session);
}

// The status of a classified rider who is not DNS or DSQ: a retired one
// keeps his time, laps and laps behind, marked as such.
const char* StatusWord(int status)
{
    // DNS and DSQ must be sorted out by the caller first; here they would come out as "-".
    return status == RIDER_STATUS_RET ? "RET" : "-";
}

void RaceContent(int session, int contacts)
{
    int laps = 0;
    RaceSrvGetRaceLaps(session, &laps);
    Leaves(Fields{}.Int("Laps", laps));
    Weather(session);
    const int count = EntryCount();
    Begin("StartingGrid");
    // Unlike the classification loops, this one has no early end: every entry gets a grid place,
    // and those beyond the grid are marked by NotClassified.
    for (int p = 0; p < count; ++p) {
        int number = 0, beyond = 0;
        RaceSrvGetGridEntry(p, &number, &beyond);
        Leaves("Entry", Num(p), Fields{}.Int("RaceNum", number).Int("Pos", p + 1).Int("NotClassified", beyond ? 1 : 0));
    }
    End("StartingGrid");
    Begin("Classification");
    for (int p = 0; p < count; ++p) {
        int number = 0;
        if (RaceSrvGetClassifiedEntry(session, p, &number) != 0)
            break;
        Fields f;
        f.Int("RaceNum", number).Int("Pos", p + 1);
        int status = 0, reason = 0;
        RaceSrvGetEntryStatus(number, session, &status, &reason);
        float time = 0.0f;
        int done = 0;
        RaceSrvGetRaceTime(number, session, &time, &done);
        // Tested before the time, so a rider who is DNS or DSQ gets no RaceTime, Laps or Penalty
        // even if a time is stored.
        if (status == RIDER_STATUS_DNS) {
            f.Add("Status", "DNS");
        } else if (status == RIDER_STATUS_DSQ) {
            f.Add("Status", "DSQ").Add("Reason", ExpDsqWord(reason));
        } else if (time <= 0.0f) {
            f.Add("Status", StatusWord(status)).Add("RaceTime", "-");
        } else {
            f.Add("Status", StatusWord(status)).Float("RaceTime", time).Int("Laps", done);
            float gap = 0.0f;
            int behind = 0;
            // The leader has nobody ahead, so the zeros stay and he is written with Lapped "-" and
            // Gap 0.000000.
            if (p > 0)
                RaceSrvGetRaceGap(number, session, 0, &gap, &behind);
            // Laps or time, not both: a rider two laps down gets Lapped 2 and no Gap.
            if (behind >= 1)
                f.Int("Lapped", behind);
            else
                f.Add("Lapped", "-").Float("Gap", gap);
            float penalty = 0.0f;
            RaceSrvGetPenaltyTime(number, session, &penalty);
            f.Float("Penalty", penalty);
        }
        Leaves("Entry", Num(p), f);
    }
    End("Classification");
    Begin("FastestLap");
    // Ranks the same riders again by best lap, so Pos here can differ from Pos in
    // "Classification": the winner may be fourth in this list.
    for (int p = 0; p < count; ++p) {
        int number = 0;
        if (RaceSrvGetFastestLapEntry(session, p, &number) != 0)
            break;
        Fields f;
        f.Int("RaceNum", number).Int("Pos", p + 1);
        BestLapLeaves(&f, number, session, false);
        Leaves("Entry", Num(p), f);
    }
    End("FastestLap");
    Analysis(session);
    Begin("Penalties");
    for (int p = 0; p < count; ++p) {
        int number = 0, penalties = 0;
        if (RaceSrvGetClassifiedEntry(session, p, &number) != 0)
            break;
        RaceSrvGetPenaltyCount(number, session, &penalties);
        // Num stays the place in the classification, so numbers can be missing: if only the third
        // rider has penalties, the single entry has Num 2.
        if (penalties <= 0)
            continue;
        Begin("Entry", Num(p));
        Leaves(Fields{}.Int("RaceNum", number));
        for (int k = 0; k < penalties; ++k) {
            int reason = 0, lap = 0, type = 0, seconds = 0;
            RaceSrvGetPenalty(number, session, k, &reason, &lap, &type, &seconds);
            Fields f;
            f.Add("Offence", ExpOffenceWord(reason)).Int("Lap", lap);
            // Seconds are written for a time penalty only; any other type is written as a
            // drive-through.
            if (type == PENALTY_TIME)
                f.Add("Type", "Time Penalty").Int("Penalty", seconds);
            else
                f.Add("Type", "Drive-through");
            Leaves("Penalty", Num(k), f);
        }
        End("Entry");
    }
    End("Penalties");
    if (contacts)
        Contacts(session);
}

} // namespace

// Once the file is open there is no early return, so EngXmlClose is always reached. The writer
// calls in between are not checked one by one; only the result of the close decides between 0 and
// 1.
int ExpXmlWrite(const char* path, int contacts)
{
    if (EngXmlOpen(path) != 0)
        return 1;
    // Written before "Results" begins, so this leaf is not inside it.
    Leaves(Fields{}.Add("Source", "Morvale"));
    Begin("Results");
    char trackName[100] = "";
    float length = 0.0f;
    RaceSrvGetTrackName(trackName);
    RaceSrvGetTrackLength(&length);
    Leaves("Track", Fields{}, Fields{}.Add("Name", trackName).Float("Length", length));
    RaceEventHeader header{};
    RaceSrvGetHeader(&header);
    // Quote reads up to a zero byte, so the name is ended by force before it goes into a field.
    header.name[sizeof header.name - 1] = '\0';
    const bool testing = header.kind == RACE_KIND_TESTING_DAY;
    int now = 0;
    // Date is the clock as the file is written, so exporting the same event again later gives
    // another value.
    EngSysGetTime(&now);
    Leaves("Event", Fields{},
           Fields{}.Add("Type", testing ? "TestingDay" : "Race").Add("Name", header.name).Int("Date", now));
    Begin("Entries");
    const int count = EntryCount();
    for (int i = 0; i < count; ++i) {
        int number = 0;
        RaceSrvGetEntryNumber(i, &number);
        char name[RACE_NAME_SIZE], bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
        char tag[RACE_TAG_SIZE];
        uint8_t id[RACE_RIDER_ID_SIZE];
        RaceSrvGetEntryInfo(number, name, bike, bikeShort, category, id, tag);
        char guid[24];
        // The raw id becomes text first, because a field ends at the first zero byte and an id may
        // hold one.
        PrfFormatGuid(guid, id);
        Leaves("Entry", Fields{},
               Fields{}
                   .Int("RaceNum", number)
                   .Add("Name", name)
                   .Add("Bike", bike)
                   .Add("Category", category)
                   .Add("GUID", guid)
                   .Add("Extra", tag));
    }
    End("Entries");
    if (testing) {
        Begin("TestingDay");
        TimedContent(RACE_SESSION_TESTING, contacts);
        End("TestingDay");
    } else if (header.kind == RACE_KIND_RACE_WEEKEND) {
        // Indexed by session number; sessions count from 1, so the first name is only a filler.
        static const char* const elements[] = {"", "Practice", "Qualify", "Warmup", "Race"};
        for (int session = 1; session <= 4; ++session) {
            int active = 0;
            RaceSrvIsSessionActive(session, &active);
            // A session not opened yet leaves no element: a weekend still in qualifying has no
            // "Race".
            if (!active)
                continue;
            Begin(elements[session]);
            if (session == RACE_SESSION_RACE)
                RaceContent(session, contacts);
            else
                TimedContent(session, contacts);
            End(elements[session]);
        }
    }
    End("Results");
    return EngXmlClose() != 0 ? 1 : 0;
}
