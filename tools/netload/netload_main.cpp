// netload: the command line of the load harness.
//   netload [-bots N] [-seconds S] [-rate lan|56|64|128|192|384|N] [-lag MS]
//           [-loss PERCENT] [-ipv6] [-cycles N] [-sameport] [-maxclients N] [-datarate N]
//           [-server HOST:PORT [-race FOLDER [-freshids] [-firstbot N] [-say TEXT [-sayrate N]]
//           [-votes YN] [-claimspeed M/S] [-replace]]]
// -race: the bots join the server as the race game's players, from the
// installed program folder FOLDER, and ride; -freshids: every second rejoin
// of a bot (-cycles) comes as a newcomer with a user id never used;
// -firstbot: this process's bots are numbered from N (names, user ids), so
// that several processes ride on one server as different riders; -say:
// each bot says TEXT in every world it enters, and with -sayrate N times a
// second from then on (a chat flood, as a hostile peer's); -votes: bot i votes yes ('y')
// or no ('n', anything else: not at all) by the i-th letter in every poll;
// -claimspeed: as a hostile peer would, each bot's states claim that speed;
// -replace: likewise, each state says its bike was put back anew (its
// placement byte changes at every state). -datarate: each bot in the world
// sends its own entity data (1,300 bytes, as a player's game does when a
// setup is committed) N times a second.
// Exits 1 when a numbered message was lost, doubled or reordered, or a
// datagram was oversize; 2 on a bad command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/net/net_server.h"
#include "game/multiplayer/sync_rider.h"
#include "tools/netload/netload.h"

namespace {

int Usage(const char* why)
{
    fprintf(stderr, "netload: %s\n", why);
    fprintf(stderr, "usage: netload [-bots N] [-seconds S] [-rate lan|56|64|128|192|384|N] [-lag MS] "
                    "[-loss PERCENT] [-ipv6] [-cycles N] [-sameport] [-maxclients N] [-datarate N] "
                    "[-server HOST:PORT [-race FOLDER [-freshids] [-firstbot N] [-say TEXT [-sayrate N]] "
                    "[-votes YN] [-claimspeed M/S] [-replace]]]\n");
    return 2;
}

// A whole number within [lo, hi], or 0 (with out untouched) when it is not.
int ReadInt(const char* text, int lo, int hi, int* out)
{
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!text[0] || *end || v < lo || v > hi)
        return 0;
    *out = static_cast<int>(v);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    const char* race = nullptr;
    const char* say = nullptr;
    const char* votes = nullptr;
    int freshIds = 0;
    int firstBot = 0;
    int claimSpeed = 0;
    int replace = 0;
    int sayRate = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        const int takes = strcmp(a, "-ipv6") != 0 && strcmp(a, "-sameport") != 0 && strcmp(a, "-freshids") != 0 &&
                          strcmp(a, "-replace") != 0;
        if (takes && !v)
            return Usage("a switch without its value");
        int ok = 1;
        if (strcmp(a, "-bots") == 0)
            ok = ReadInt(v, 0, 1000, &o.bots);
        else if (strcmp(a, "-seconds") == 0) {
            char* end = nullptr;
            o.seconds = strtod(v, &end);
            ok = *end == 0 && o.seconds > 0 && o.seconds <= 86400;
        } else if (strcmp(a, "-rate") == 0)
            ok = strcmp(v, "lan") == 0 ? (o.rate = 0, 1) : ReadInt(v, 1, 1000000, &o.rate);
        else if (strcmp(a, "-lag") == 0)
            ok = ReadInt(v, 0, 10000, &o.lagMs);
        else if (strcmp(a, "-loss") == 0)
            ok = ReadInt(v, 0, 100, &o.lossPercent);
        else if (strcmp(a, "-cycles") == 0)
            ok = ReadInt(v, 0, 100000, &o.cycles);
        else if (strcmp(a, "-maxclients") == 0)
            ok = ReadInt(v, 1, 50, &o.maxClients);
        else if (strcmp(a, "-datarate") == 0)
            ok = ReadInt(v, 1, 1000, &o.dataRate);
        else if (strcmp(a, "-server") == 0)
            ok = snprintf(o.server, sizeof(o.server), "%s", v) < static_cast<int>(sizeof(o.server));
        else if (strcmp(a, "-firstbot") == 0)
            ok = ReadInt(v, 0, 60000, &firstBot);
        else if (strcmp(a, "-sayrate") == 0)
            ok = ReadInt(v, 1, 100000, &sayRate);
        else if (strcmp(a, "-claimspeed") == 0)
            ok = ReadInt(v, 1, 100000, &claimSpeed);
        else if (strcmp(a, "-race") == 0)
            race = v;
        else if (strcmp(a, "-say") == 0)
            say = v;
        else if (strcmp(a, "-votes") == 0)
            votes = v;
        else if (strcmp(a, "-ipv6") == 0)
            o.ipv6 = 1;
        else if (strcmp(a, "-sameport") == 0)
            o.samePort = 1;
        else if (strcmp(a, "-freshids") == 0)
            freshIds = 1;
        else if (strcmp(a, "-replace") == 0)
            replace = 1;
        else
            return Usage("an unknown switch");
        if (!ok)
            return Usage("a value out of range");
        i += takes;
    }
    if (race) {
        if (!o.server[0])
            return Usage("-race needs -server: the race game's bots join a race-game server");
        o.game = NetloadRaceGame(race);
        if (!o.game)
            return 1;
        const NetloadRiderCodec codec = {SyncInitRiderSchema, SyncPackRiderState};
        NetloadRaceSetCodec(&codec);
        NetloadRaceSetFreshIds(freshIds);
        NetloadRaceSetFirstBot(firstBot);
        if (sayRate && !say)
            return Usage("-sayrate needs -say: it repeats the -say line");
        NetloadRaceSetTalk(say, votes, sayRate);
        NetloadRaceSetClaimSpeed(static_cast<float>(claimSpeed));
        // The rider state clips each axis of the velocity: a larger claim
        // reaches the server as the most it carries, which is below what the
        // server's claim check refuses.
        if (claimSpeed > SYNC_RIDER_VELOCITY_MAX)
            printf("netload: -claimspeed %d: a rider state carries at most %.0f m/s on each axis of the velocity, so "
                   "the server reads each axis of the claim cut to that\n",
                   claimSpeed, SYNC_RIDER_VELOCITY_MAX);
        NetloadRaceSetReplace(replace);
    } else if (say || sayRate || votes || claimSpeed || replace) {
        return Usage(
            "-say, -sayrate, -votes, -claimspeed and -replace need -race: only the race game's bots talk and ride");
    }
    NetloadReport r;
    const auto began = std::chrono::steady_clock::now();
    const int result = NetloadRun(&o, &r);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Read before the release frees them: whether the bots rode at all tells
    // a run's figures from one whose bots sat starved in the pits.
    int rode = 0, stopped = 0;
    double distance = 0, framesRiding = 0;
    for (int i = 0; race && i < o.bots; ++i) {
        NetloadRaceRiding ride;
        if (NetloadRaceRider(i, &ride) != 0)
            continue;
        rode += ride.framesRiding > 0;
        stopped += ride.stops > 0;
        distance += ride.distance;
        framesRiding += ride.framesRiding;
    }
    NetloadRaceRelease();
    if (result < 0)
        return 1;
    NetloadPrint(&o, &r);
    if (race && o.bots > 0) {
        // Frames keep to the server's clock but never hurry: a starved process
        // takes longer over its frames, and rides fewer of the server's seconds.
        const double seconds = framesRiding * NET_STEP_MS / 1000.0;
        printf("race bots: %d of %d rode; %.1f s riding a bot; a run of %.0f s in %.1f s; %.0f m along the line at "
               "%.1f m/s; %d taken to the pit, their bikes not to be ridden\n",
               rode, o.bots, seconds / o.bots, o.seconds, wall, distance, seconds > 0 ? distance / seconds : 0.0,
               stopped);
    }
    return result;
}
