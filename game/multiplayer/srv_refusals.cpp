// The race server's words for its refusals, as its console prints them:
// each rider's refusal named once an episode, its repeats counted, and the
// lines of all refusals bounded whatever the requests say.
#include "game/multiplayer/srv_clients.h"

#include <cstdio>
#include <cstring>

#include "engine/core/log_once.h"
#include "engine/core/str.h"
#include "game/race/race_event.h"
#include "interface/engine_call.h"

namespace {

// A peer sending its captured request again and again is refused each time
// (the verdict is asked for anew: a rider who mends his request gets in),
// but its line is written once an episode (log_once.h). Riders are free to
// make up names and ids: only a written line begins an episode, so at most
// LOG_ONCE_LINES rows are taken a minute; a row is given up by the episode
// heard from longest ago.
constexpr int EPISODES = 32;
constexpr int HEAD_SIZE = 260;

struct Episode {
    LogOnce once;
    char head[HEAD_SIZE]; // the line up to its clock: what the episode names
};

struct {
    Episode episodes[EPISODES];
    LogOnceLines lines;
} sRefusals;

// again: a line of repeats alone, no refusal at this time.
void Write(const char* head, int unsaid, bool again)
{
    char more[64] = "";
    if (again)
        std::snprintf(more, sizeof more, " again, %d time%s since the line before", unsaid, unsaid == 1 ? "" : "s");
    else if (unsaid > 0)
        std::snprintf(more, sizeof more, " (and %d times since the line before)", unsaid);
    char line[HEAD_SIZE + 100];
    std::snprintf(line, sizeof line, "%s%s - %s", head, more, CliFormatClock());
    EngSysConsolePrint(line);
}

// The row of head's episode, or the row a new one takes: a free one, else
// the one heard from longest ago.
Episode* Find(const char* head, int32_t now, bool* same)
{
    Episode* take = &sRefusals.episodes[0];
    for (Episode& e : sRefusals.episodes) {
        if (e.once.open && std::strcmp(e.head, head) == 0) {
            *same = true;
            return &e;
        }
        if (take->once.open &&
            (!e.once.open || LogOnceElapsed(now, e.once.last) > LogOnceElapsed(now, take->once.last)))
            take = &e;
    }
    *same = false;
    return take;
}

} // namespace

void SrvTellRefusal(const char* head, int32_t now)
{
    bool same = false;
    Episode* e = Find(head, now, &same);
    // A row taken from another rider begins afresh, and only once a line is
    // written: its untold repeats are then counted unnamed.
    LogOnce fresh = {};
    int unsaid = 0;
    const int write = LogOnceMet(same ? &e->once : &fresh, &sRefusals.lines, now, &unsaid);
    if (!write)
        return;
    Write(head, unsaid, false);
    if (!same) {
        LogOnceForget(&e->once, &sRefusals.lines);
        e->once = fresh;
        StrCopy(e->head, sizeof e->head, head);
    }
}

void SrvTellDueRefusals(int32_t now, int last)
{
    LogOnceLines* all = &sRefusals.lines;
    if (!last && !LogOnceSweepDue(all, now))
        return;
    LogOnceSweepBegin(all, now, last);
    for (Episode& e : sRefusals.episodes) {
        int unsaid = 0;
        if (LogOnceDue(&e.once, all, now, last, &unsaid))
            Write(e.head, unsaid, true);
    }
    const int64_t unnamed = LogOnceSweepEnd(all, now, last);
    if (unnamed <= 0)
        return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Refused: %lld more requests since the line before, their riders not named (at most %d "
                  "such lines a minute) - %s",
                  static_cast<long long>(unnamed), LOG_ONCE_LINES, CliFormatClock());
    EngSysConsolePrint(line);
}

void SrvClearRefusals()
{
    sRefusals = {};
}

// The rating's numbers are the request's own, so that the operator can tell
// a newcomer from a cheat.
void SrvRefusalText(int verdict, const JoinRequest& r, char* out, size_t size)
{
    switch (verdict) {
    case SRV_REFUSE_ERROR:
        std::snprintf(out, size, "an error in admission");
        return;
    case SRV_REFUSE_NO_ROW:
        std::snprintf(out, size, "all %d client rows are held", SRV_CLIENTS_MAX);
        return;
    case SRV_REFUSE_BIKE_UNKNOWN:
        std::snprintf(out, size, "unknown bike \"%s\"", r.bikeId);
        return;
    case SRV_REFUSE_CATEGORY:
        std::snprintf(out, size, "bike \"%s\" not allowed in this event", r.bikeId);
        return;
    case SRV_REFUSE_RACE_STARTED:
        std::snprintf(out, size, "the race has started");
        return;
    case SRV_REFUSE_PITS_FULL:
        std::snprintf(out, size, "no free pit stall");
        return;
    case SRV_REFUSE_NO_NUMBER:
        std::snprintf(out, size, "no race number free");
        return;
    case SRV_REFUSE_RATING: {
        int ratingClass = 0;
        EngNetServerGetOption(&ratingClass);
        static const char kClasses[] = "DCBA";
        if (ratingClass >= 1 && ratingClass <= 4)
            std::snprintf(out, size, "rating %d in %d rated races is outside rating class %c", r.rating, r.ratedRaces,
                          kClasses[ratingClass - 1]);
        else
            std::snprintf(out, size, "rating %d in %d rated races is outside rating class %d", r.rating, r.ratedRaces,
                          ratingClass);
        return;
    }
    case SRV_REFUSE_NOT_WHITELISTED:
        std::snprintf(out, size, "not on the whitelist");
        return;
    case SRV_REFUSE_BLACKLISTED:
        std::snprintf(out, size, "on the blacklist");
        return;
    case SRV_REFUSE_NO_NAME:
        std::snprintf(out, size, "no rider name");
        return;
    case SRV_REFUSE_BIKE_NOT_BUILT:
        std::snprintf(out, size, "bike \"%s\" cannot be built from the server's files (the log names why)", r.bikeId);
        return;
    case SRV_REFUSE_FULL:
        std::snprintf(out, size, "the event's %d entries are all held", RACE_MAX_ENTRIES);
        return;
    default:
        std::snprintf(out, size, "verdict %d", verdict);
        return;
    }
}
