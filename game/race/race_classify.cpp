#include "game/race/race_classify.h"

#include <cmath>
#include <cstring>

#include "game/race/race_penalties.h"

namespace {

// The one sort of every order: from the entries' numbers in entry order, for
// each place i the number now there is compared with each later one in turn
// and exchanged when the later one ranks first. Ties and tie-breaks depend on
// this very sequence of exchanges.
template <typename RanksFirst> void ExchangeItems(int* items, int n, RanksFirst ranksFirst)
{
    for (int i = 0; i + 1 < n; i++) {
        for (int j = i + 1; j < n; j++) {
            if (ranksFirst(items[j], items[i])) {
                const int t = items[i];
                items[i] = items[j];
                items[j] = t;
            }
        }
    }
}

template <typename RanksFirst> void ExchangeSort(int* order, const RaceEvent* event, RanksFirst ranksFirst)
{
    const int n = event->entryCount;
    for (int i = 0; i < n; i++)
        order[i] = event->entries[i].raceNumber;
    ExchangeItems(order, n, ranksFirst);
}

// The same sort by a value valueOf(entry index) gives, taken once per entry
// rather than at each of the n^2/2 comparisons (a server sorts its fifty
// riders several times over whenever one ends a lap), and by index, so that
// no entry is looked up by its number again. The numbers move through their
// entries' places; ranksFirst(valueB, valueA, numberB, numberA) decides as
// the sort above.
template <typename Value, typename ValueOf, typename RanksFirst>
void ExchangeSortBy(int* order, const RaceEvent* event, ValueOf valueOf, RanksFirst ranksFirst)
{
    const int n = event->entryCount < RACE_MAX_ENTRIES ? event->entryCount : RACE_MAX_ENTRIES;
    Value values[RACE_MAX_ENTRIES];
    int places[RACE_MAX_ENTRIES];
    for (int i = 0; i < n; i++) {
        values[i] = valueOf(i);
        places[i] = i;
    }
    ExchangeItems(places, n, [&](int b, int a) {
        return ranksFirst(values[b], values[a], event->entries[b].raceNumber, event->entries[a].raceNumber);
    });
    for (int i = 0; i < n; i++)
        order[i] = event->entries[places[i]].raceNumber;
}

float ClockSeconds(const RaceSession* s)
{
    return static_cast<float>(s->clockMs) / 1000.0f;
}

float Penalty(RaceEvent* event, int number, int type, int lap, int excludeCutting)
{
    float seconds = 0;
    RaceSumTimePenalties(event, number, type, lap, excludeCutting, &seconds);
    return seconds;
}

// Place of a number in an order of the first count places; -1 when absent.
int PlaceIn(const int* order, int count, int number)
{
    for (int i = 0; i < count; i++) {
        if (order[i] == number)
            return i;
    }
    return -1;
}

// Best-lap record of a timing block; null when none.
const LapRecord* BestOf(const RaceTiming* t)
{
    if (t->bestLap < 1 || t->bestLap > t->laps || t->bestLap > t->lapCapacity)
        return nullptr;
    return &t->lapRecords[t->bestLap - 1];
}

float SectorOf(const LapRecord& lap, int k)
{
    if (k == 0)
        return lap.split[0];
    if (k < 3)
        return lap.split[k] - lap.split[k - 1];
    return lap.lapTime - lap.split[2];
}

struct RaceKey {
    int status;
    int laps; // classified
    float time;
    int progress; // split reached in the running lap
    float at;     // time there
    int start;    // place in the starting order, -1 for none
};

} // namespace

int RaceCompareLaps(const LapRecord* a, const LapRecord* b)
{
    if (a->lapTime > b->lapTime)
        return 1;
    if (a->lapTime < b->lapTime)
        return -1;
    if (a->totalTime > b->totalTime)
        return 1;
    if (a->totalTime < b->totalTime)
        return -1;
    return 0;
}

void RaceCountClassifiedLaps(RaceEvent* event, int sessionType, int entryIndex, int* laps, float* time)
{
    *laps = 0;
    *time = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s || entryIndex < 0 || entryIndex >= event->entryCount)
        return;
    const RaceTiming& t = s->timing[entryIndex];
    const int number = event->entries[entryIndex].raceNumber;
    const int recorded = t.laps < t.lapCapacity ? t.laps : t.lapCapacity;
    if (s->winnerFinished) {
        if (recorded > 0) {
            *laps = t.laps;
            *time = t.lapRecords[recorded - 1].totalTime + Penalty(event, number, sessionType, -1, 0);
        }
        return;
    }
    const float clock = ClockSeconds(s);
    for (int k = recorded; k >= 1; k--) {
        const float at = t.lapRecords[k - 1].totalTime + Penalty(event, number, sessionType, k - 1, 0);
        if (at <= clock) {
            *laps = k;
            *time = at;
            return;
        }
    }
}

void RaceGetLapProgress(RaceEvent* event, int sessionType, int entryIndex, int lap, int* progress, float* time)
{
    *progress = 0;
    *time = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s || entryIndex < 0 || entryIndex >= event->entryCount || lap < 0)
        return;
    const RaceTiming& t = s->timing[entryIndex];
    if (lap > t.laps || lap >= t.lapCapacity)
        return;
    const int number = event->entries[entryIndex].raceNumber;
    const float penalty = Penalty(event, number, sessionType, lap, 1);
    const float base = lap == 0 ? 0 : t.lapRecords[lap - 1].totalTime;
    const LapRecord& r = t.lapRecords[lap];
    const float clock = ClockSeconds(s);
    for (int split = 3; split >= 1; split--) {
        if (!(r.split[split - 1] > 0))
            continue;
        *progress = split;
        *time = base + r.split[split - 1] + penalty;
        if (*time <= clock)
            return;
    }
}

int RaceGetSplitTimeAt(RaceEvent* event, int sessionType, int entryIndex, int lap, int split, float* time)
{
    *time = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s || entryIndex < 0 || entryIndex >= event->entryCount || lap < 0 || split < 0 || split > 2)
        return 1;
    const RaceTiming& t = s->timing[entryIndex];
    if (lap >= t.lapCapacity)
        return 0;
    const LapRecord& r = t.lapRecords[lap];
    if (r.split[split] == 0)
        return 1;
    const int number = event->entries[entryIndex].raceNumber;
    const float base = lap == 0 ? 0 : t.lapRecords[lap - 1].totalTime;
    const float at = base + r.split[split] + Penalty(event, number, sessionType, lap, 1);
    if (at > ClockSeconds(s))
        return 1;
    *time = at;
    return 0;
}

int RaceCompareStartOrder(const RaceSession* session, int a, int b)
{
    const int pa = PlaceIn(session->startingOrder, RACE_MAX_ENTRIES, a);
    const int pb = PlaceIn(session->startingOrder, RACE_MAX_ENTRIES, b);
    return pb >= 0 && (pa < 0 || pb < pa) ? 1 : 0;
}

void RaceClassifyRace(RaceEvent* event, int sessionType)
{
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s)
        return;
    RaceKey keys[RACE_MAX_ENTRIES] = {};
    s->orderCount = event->entryCount < RACE_MAX_ENTRIES ? event->entryCount : RACE_MAX_ENTRIES;
    for (int i = 0; i < event->entryCount; i++) {
        RaceKey& k = keys[i];
        k.status = s->timing[i].status;
        RaceCountClassifiedLaps(event, sessionType, i, &k.laps, &k.time);
        RaceGetLapProgress(event, sessionType, i, k.laps, &k.progress, &k.at);
        k.start = PlaceIn(s->startingOrder, RACE_MAX_ENTRIES, event->entries[i].raceNumber);
    }
    // As RaceCompareStartOrder(s, a, b) == 1, from the places found once.
    auto startsBefore = [](const RaceKey& A, const RaceKey& B) {
        return B.start >= 0 && (A.start < 0 || B.start < A.start);
    };
    // Each entry's key found once, not at each of the n^2/2 comparisons: the
    // server classifies its fifty riders whenever one of them crosses a line.
    auto key = [&](int index) { return &keys[index]; };
    ExchangeSortBy<const RaceKey*>(s->classification, event, key, [&](const RaceKey* pb, const RaceKey* pa, int, int) {
        const RaceKey& A = *pa;
        const RaceKey& B = *pb;
        const bool aDns = A.status == RIDER_STATUS_DNS, bDns = B.status == RIDER_STATUS_DNS;
        if (aDns || bDns)
            return aDns && bDns ? startsBefore(A, B) : aDns;
        const bool aDsq = A.status == RIDER_STATUS_DSQ, bDsq = B.status == RIDER_STATUS_DSQ;
        if (aDsq || bDsq)
            return aDsq && bDsq ? startsBefore(A, B) : aDsq;
        if (A.laps == 0 && B.laps == 0) {
            if (A.progress != B.progress)
                return A.progress < B.progress;
            if (A.progress == 0)
                return startsBefore(A, B);
            return B.at < A.at;
        }
        if (A.laps != B.laps)
            return A.laps < B.laps;
        if (A.progress != B.progress)
            return A.progress < B.progress;
        if (A.progress == 0)
            return B.time < A.time;
        return B.at < A.at;
    });
    RaceSortByBestLap(s->fastestLapOrder, event, s);
}

void RaceSortByBestLap(int* order, RaceEvent* event, RaceSession* session)
{
    ExchangeSortBy<const LapRecord*>(
        order, event, [&](int index) { return BestOf(&session->timing[index]); },
        [](const LapRecord* lb, const LapRecord* la, int b, int a) {
            if (!la && !lb)
                return b < a;
            if (!la || !lb)
                return lb != nullptr;
            return RaceCompareLaps(la, lb) > 0;
        });
}

int RaceGetBestSectors(RaceEvent* event, int raceNumber, int sessionType, LapRecord* lap)
{
    std::memset(lap, 0, sizeof(*lap));
    RaceSession* s = RaceGetSession(event, sessionType);
    const int index = RaceFindEntry(event, raceNumber);
    if (!s || index < 0)
        return 1;
    const RaceTiming& t = s->timing[index];
    float sum = 0;
    LapRecord out = {};
    for (int k = 0; k < 4; k++) {
        const int best = t.bestSectorLap[k];
        if (best < 1 || best > t.laps || best > t.lapCapacity)
            return 0;
        sum += SectorOf(t.lapRecords[best - 1], k);
        if (k < 3)
            out.split[k] = sum;
    }
    if (t.topSpeedLap < 1 || t.topSpeedLap > t.laps || t.topSpeedLap > t.lapCapacity)
        return 0;
    out.lapTime = sum;
    out.topSpeed = t.lapRecords[t.topSpeedLap - 1].topSpeed;
    *lap = out;
    return 0;
}

int RaceGetBestSector(RaceEvent* event, int raceNumber, int sessionType, int sector, float* seconds)
{
    *seconds = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    const int index = RaceFindEntry(event, raceNumber);
    if (!s || index < 0 || sector < 0 || sector > 3)
        return 1;
    const RaceTiming& t = s->timing[index];
    const int best = t.bestSectorLap[sector];
    if (best >= 1 && best <= t.laps && best <= t.lapCapacity)
        *seconds = SectorOf(t.lapRecords[best - 1], sector);
    return 0;
}

void RaceSortIdealAndSectors(int* idealOrder, int (*sectorOrders)[RACE_MAX_ENTRIES], RaceEvent* event, int sessionType)
{
    // Value 0 stands for none and ranks after every time.
    auto sortBy = [&](int* order, auto value) {
        ExchangeSortBy<float>(order, event, value, [](float vb, float va, int b, int a) {
            if (va == 0 && vb == 0)
                return b < a;
            if (va == 0)
                return vb > 0;
            return va > 0 && vb > 0 && vb < va;
        });
    };
    sortBy(idealOrder, [&](int index) {
        LapRecord lap;
        RaceGetBestSectors(event, event->entries[index].raceNumber, sessionType, &lap);
        return lap.lapTime;
    });
    for (int k = 0; k < 4; k++) {
        sortBy(sectorOrders[k], [&](int index) {
            float seconds = 0;
            RaceGetBestSector(event, event->entries[index].raceNumber, sessionType, k, &seconds);
            return seconds;
        });
    }
}

void RaceClassifyTimed(RaceEvent* event, int sessionType)
{
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s)
        return;
    s->orderCount = event->entryCount < RACE_MAX_ENTRIES ? event->entryCount : RACE_MAX_ENTRIES;
    RaceSortByBestLap(s->classification, event, s);
    RaceSortIdealAndSectors(s->idealLapOrder, s->sectorOrder, event, sessionType);
}

void RaceDropFromOrders(RaceSession* s, int raceNumber)
{
    int count = s->orderCount < 0 ? 0 : (s->orderCount > RACE_MAX_ENTRIES ? RACE_MAX_ENTRIES : s->orderCount);
    int* orders[] = {s->classification, s->fastestLapOrder, s->idealLapOrder, s->sectorOrder[0],
                     s->sectorOrder[1], s->sectorOrder[2],  s->sectorOrder[3]};
    bool found = false;
    for (int* order : orders) {
        const int place = PlaceIn(order, count, raceNumber);
        if (place < 0)
            continue;
        found = true;
        for (int i = place; i + 1 < count; i++)
            order[i] = order[i + 1];
        order[count - 1] = 0;
    }
    if (found)
        s->orderCount = count - 1;
}

void RaceBuildGridOrder(RaceEvent* event, int sessionType)
{
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s)
        return;
    int present = 0;
    for (int i = 0; i < event->entryCount; i++)
        present += event->entries[i].left ? 0 : 1;
    auto left = [&](int number) { return event->entries[RaceFindEntry(event, number)].left != 0; };
    RaceSession* qualify = RaceGetSession(event, RACE_SESSION_QUALIFY);
    if (event->header.kind == RACE_KIND_RACE_WEEKEND && qualify && qualify->active) {
        ExchangeSort(s->startingOrder, event, [&](int b, int a) { return left(a) && !left(b); });
        // Within the present riders, by qualifying place; the unplaced after.
        const int n = present;
        for (int i = 0; i + 1 < n; i++) {
            for (int j = i + 1; j < n; j++) {
                const int pa = PlaceIn(qualify->classification, event->entryCount, s->startingOrder[i]);
                const int pb = PlaceIn(qualify->classification, event->entryCount, s->startingOrder[j]);
                if (pb >= 0 && (pa < 0 || pb < pa)) {
                    const int t = s->startingOrder[i];
                    s->startingOrder[i] = s->startingOrder[j];
                    s->startingOrder[j] = t;
                }
            }
        }
    } else if (event->resume.qualifyValid) {
        int count = 0;
        const int q = event->resume.qualifyCount < 0                  ? 0
                      : event->resume.qualifyCount > RACE_MAX_ENTRIES ? RACE_MAX_ENTRIES
                                                                      : event->resume.qualifyCount;
        for (int i = 0; i < q; i++) {
            const int number = event->resume.qualifyOrder[i];
            if (RaceFindEntry(event, number) >= 0 && PlaceIn(s->startingOrder, count, number) < 0)
                s->startingOrder[count++] = number;
        }
        for (int i = 0; i < event->entryCount; i++) {
            const int number = event->entries[i].raceNumber;
            if (PlaceIn(s->startingOrder, count, number) < 0)
                s->startingOrder[count++] = number;
        }
    } else {
        ExchangeSort(s->startingOrder, event, [&](int b, int a) {
            const RaceEntry& A = event->entries[RaceFindEntry(event, a)];
            const RaceEntry& B = event->entries[RaceFindEntry(event, b)];
            if ((A.left != 0) == (B.left != 0))
                return B.listPosition > 0 && (A.listPosition <= 0 || B.listPosition < A.listPosition);
            return A.left != 0 && B.left == 0;
        });
    }
    s->startingCount = present;
    s->startingOrderBuilt = 1;
}

// ---- Gaps and times ----------------------------------------------------------

int RaceGetTimeAtLap(RaceEvent* event, int raceNumber, int sessionType, int lap, float* seconds)
{
    *seconds = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    const int index = RaceFindEntry(event, raceNumber);
    if (!s || index < 0 || lap < 1)
        return 1;
    const RaceTiming& t = s->timing[index];
    if (t.laps >= lap && lap <= t.lapCapacity)
        *seconds = t.lapRecords[lap - 1].totalTime + Penalty(event, raceNumber, sessionType, lap - 1, 0);
    return 0;
}

int RaceGetRaceTime(RaceEvent* event, int raceNumber, int sessionType, float* seconds, int* laps)
{
    *seconds = 0;
    *laps = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    const int index = RaceFindEntry(event, raceNumber);
    if (!s || index < 0)
        return 1;
    const RaceTiming& t = s->timing[index];
    if (t.laps > 0 && t.laps <= t.lapCapacity) {
        *seconds = t.lapRecords[t.laps - 1].totalTime + Penalty(event, raceNumber, sessionType, -1, 0);
        *laps = t.laps;
    }
    return 0;
}

int RaceGetBestLapGap(RaceEvent* event, int raceNumber, int sessionType, int offset, float* seconds)
{
    *seconds = 0;
    RaceSession* s = RaceGetSession(event, sessionType);
    if (!s || RaceFindEntry(event, raceNumber) < 0)
        return 1;
    const bool race = event->header.kind == RACE_KIND_RACE_WEEKEND && sessionType == RACE_SESSION_RACE;
    const int* order = race ? s->fastestLapOrder : s->classification;
    const int place = PlaceIn(order, event->entryCount, raceNumber);
    if (place < 0)
        return 1;
    const int reference = offset == 0 ? 0 : place + offset;
    if (reference < 0 || reference >= event->entryCount || (offset == 0 && place == 0))
        return 1;
    auto best = [&](int number) {
        const LapRecord* lap = BestOf(&s->timing[RaceFindEntry(event, number)]);
        return lap ? lap->lapTime : 0.0f;
    };
    *seconds = best(raceNumber) - best(order[reference]);
    return 0;
}

namespace {

// One rider of a race gap: entry index and number, classified laps and the
// time they were done at, and whether he has finished.
struct GapRider {
    int index;
    int number;
    int laps;
    float time;
    bool finished;
};

struct GapScene {
    RaceEvent* event;
    int sessionType;
    const RaceSession* session;
};

GapRider GapRiderOf(const GapScene& g, int index)
{
    GapRider r{index, g.event->entries[index].raceNumber, 0, 0.0f, false};
    RaceCountClassifiedLaps(g.event, g.sessionType, index, &r.laps, &r.time);
    r.finished = g.session->timing[index].finished != 0;
    return r;
}

// Whether the rider will complete no further lap: finished, retired, or the
// race over.
bool RidesNoFurtherLap(const GapScene& g, const GapRider& r)
{
    const int state = g.session->state;
    return r.finished || state == RACE_PHASE_RACE_OVER || state == RACE_PHASE_COMPLETE ||
           g.session->timing[r.index].status == RIDER_STATUS_RET;
}

// The mirror of a gap measured with the two riders exchanged; 0 - g keeps a
// tie at +0.
float Mirrored(float gap)
{
    return 0.0f - gap;
}

// How far x trails y in lap index lap, both running it, x having passed
// fewer of its splits (px, at time xx): to y's time at the split x last
// passed, or from line to line when x has passed none. 1 when x is not
// behind, or when neither has left the grid's line on the first lap.
int TrailOnLap(const GapScene& g, const GapRider& x, const GapRider& y, int lap, int px, float xx, float* gap)
{
    *gap = 0;
    float trail;
    if (px == 0) {
        if (lap == 0)
            return 1;
        trail = x.time - y.time;
    } else {
        float atY;
        if (RaceGetSplitTimeAt(g.event, g.sessionType, y.index, lap, px - 1, &atY) != 0)
            return 1;
        trail = xx - atY;
    }
    if (trail < 0)
        return 1;
    *gap = trail;
    return 0;
}

// Both riders on the same classified lap.
int SameLapGap(const GapScene& g, const GapRider& a, const GapRider& b, float* gap)
{
    *gap = 0;
    const int lap = a.laps;
    if (lap > 0 && a.finished) {
        *gap = a.time - b.time;
        return 0;
    }
    int pa, pb;
    float xa, xb;
    RaceGetLapProgress(g.event, g.sessionType, a.index, lap, &pa, &xa);
    RaceGetLapProgress(g.event, g.sessionType, b.index, lap, &pb, &xb);
    if (pa == pb) {
        if (pa != 0)
            *gap = xa - xb;
        else if (lap > 0)
            *gap = a.time - b.time;
        else
            return 1; // neither has reached a split of the first lap
        return 0;
    }
    if (pa < pb)
        return TrailOnLap(g, a, b, lap, pa, xa, gap);
    float trail;
    if (TrailOnLap(g, b, a, lap, pb, xb, &trail) != 0)
        return 1;
    *gap = Mirrored(trail);
    return 0;
}

// x on fewer classified laps than y: the whole laps x is down and, when none
// and x has begun a timed lap, how far he trails on the road, y measured on
// the lap x is running. A rider who will complete no further lap is down
// every lap he lacks: the lap he was on is no lap closed short of the line.
int LapsDownGap(const GapScene& g, const GapRider& x, const GapRider& y, int* lapsDown, float* gap)
{
    *lapsDown = 0;
    *gap = 0;
    if (RidesNoFurtherLap(g, x)) {
        *lapsDown = y.laps - x.laps;
        return 0;
    }
    int down = y.laps - x.laps - 1;
    if (x.laps > 0 && y.time < x.time)
        down++;
    *lapsDown = down;
    if (x.laps == 0 || down != 0)
        return 0;
    int px, py;
    float xx, xy;
    RaceGetLapProgress(g.event, g.sessionType, x.index, x.laps, &px, &xx);
    RaceGetLapProgress(g.event, g.sessionType, y.index, y.laps - 1, &py, &xy);
    // Equal progress measures at that split; with neither past a split (a
    // track or lap without split times) 0 - 0 says nothing, so the lines.
    const bool atOneSplit = px == py && px != 0;
    float trail;
    if (atOneSplit) {
        trail = xx - xy;
    } else if (px == 0) {
        float atY;
        RaceGetTimeAtLap(g.event, y.number, g.sessionType, y.laps - 1, &atY);
        trail = x.time - atY;
    } else {
        float atY;
        if (RaceGetSplitTimeAt(g.event, g.sessionType, y.index, x.laps, px - 1, &atY) != 0)
            return 1;
        trail = xx - atY;
    }
    if (!atOneSplit && trail < 0)
        return 1;
    *gap = trail;
    return 0;
}

} // namespace

int RaceGetRaceGap(RaceEvent* event, int raceNumber, int sessionType, int offset, float* seconds, int* lapsBehind)
{
    *seconds = 0;
    *lapsBehind = 0;
    if (event->header.kind != RACE_KIND_RACE_WEEKEND || sessionType != RACE_SESSION_RACE)
        return 1;
    RaceSession* s = RaceGetSession(event, sessionType);
    const int ia = RaceFindEntry(event, raceNumber);
    if (!s || ia < 0)
        return 1;
    const int place = PlaceIn(s->classification, event->entryCount, raceNumber);
    if (place < 0)
        return 1;
    const int reference = offset == 0 ? 0 : place + offset;
    if (reference < 0 || reference >= event->entryCount || (offset == 0 && place == 0))
        return 1;
    const int ib = RaceFindEntry(event, s->classification[reference]);
    if (ib < 0)
        return 1;
    const int statusB = s->timing[ib].status;
    if (statusB == RIDER_STATUS_DNS || statusB == RIDER_STATUS_RET || statusB == RIDER_STATUS_DSQ)
        return 1;
    const GapScene g{event, sessionType, s};
    const GapRider a = GapRiderOf(g, ia);
    const GapRider b = GapRiderOf(g, ib);
    float gap = 0;
    int down = 0;
    if (a.laps == b.laps) {
        if (SameLapGap(g, a, b, &gap) != 0)
            return 1;
    } else if (a.laps < b.laps) {
        if (LapsDownGap(g, a, b, &down, &gap) != 0)
            return 1;
    } else {
        // b is the one down: measured from b, both values mirrored.
        float trail;
        int ahead;
        if (LapsDownGap(g, b, a, &ahead, &trail) != 0)
            return 1;
        down = -ahead;
        gap = Mirrored(trail);
    }
    *seconds = gap;
    *lapsBehind = down;
    return 0;
}

int RaceSrvGetRaceGap(int raceNumber, int sessionType, int offset, float* seconds, int* lapsBehind)
{
    return RaceGetRaceGap(&gRaceSrv, raceNumber, sessionType, offset, seconds, lapsBehind);
}

int RaceCliGetRaceGap(int raceNumber, int sessionType, int offset, float* seconds, int* lapsBehind)
{
    return RaceGetRaceGap(&gRaceCli, raceNumber, sessionType, offset, seconds, lapsBehind);
}

int RaceSrvGetBestLapGap(int raceNumber, int sessionType, int offset, float* seconds)
{
    return RaceGetBestLapGap(&gRaceSrv, raceNumber, sessionType, offset, seconds);
}

int RaceCliGetBestLapGap(int raceNumber, int sessionType, int offset, float* seconds)
{
    return RaceGetBestLapGap(&gRaceCli, raceNumber, sessionType, offset, seconds);
}

int RaceSrvGetTimeAtLap(int raceNumber, int sessionType, int lap, float* seconds)
{
    return RaceGetTimeAtLap(&gRaceSrv, raceNumber, sessionType, lap, seconds);
}

int RaceCliGetTimeAtLap(int raceNumber, int sessionType, int lap, float* seconds)
{
    return RaceGetTimeAtLap(&gRaceCli, raceNumber, sessionType, lap, seconds);
}

int RaceSrvGetRaceTime(int raceNumber, int sessionType, float* seconds, int* laps)
{
    return RaceGetRaceTime(&gRaceSrv, raceNumber, sessionType, seconds, laps);
}

int RaceCliGetRaceTime(int raceNumber, int sessionType, float* seconds, int* laps)
{
    return RaceGetRaceTime(&gRaceCli, raceNumber, sessionType, seconds, laps);
}
