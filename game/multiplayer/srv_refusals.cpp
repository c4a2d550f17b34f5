// The race server's words for its refusals, as its console prints them.
#include "game/multiplayer/srv_clients.h"

#include <cstdio>

#include "game/race/race_event.h"
#include "interface/engine_call.h"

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
