// The server's step-time histograms and its refusal and drop counters.
#include "engine/net/net_server_stats.h"

#include <cstdio>
#include <cstring>

#include "engine/net/net_server.h"
#include "engine/net/sock.h"
#include "engine/platform/plat_time.h"

namespace {

constexpr int kLinear = 32; // values below this have a bucket each
constexpr int kSubBits = 5; // 32 buckets per octave above

NetServerStats sStats;
NetServerConsoleFn sConsole;

// The top bit picks the octave and the next 5 bits one of its 32 buckets. For 100 us top is 6 and
// sub is (100 >> 1) & 31 = 18, so the bucket is 32 + 32 + 18 = 82. A bucket is thus never wider
// than 1/32 of its lowest value, beyond the first 32.
int BucketOf(uint64_t us)
{
    if (us < kLinear)
        return static_cast<int>(us);
    // The clamp holds top at 31 and so the index at 32 + 26 * 32 + 31 = 895; the counts array must
    // have at least 896 entries.
    if (us > 0xffffffffu)
        us = 0xffffffffu;
    const int top = 63 - __builtin_clzll(us); // 5..31
    const int sub = static_cast<int>((us >> (top - kSubBits)) & (kLinear - 1));
    return kLinear + (top - kSubBits) * kLinear + sub;
}

// The bucket's lowest value and width, us.
void BucketRange(int bucket, double* low, double* width)
{
    if (bucket < kLinear) {
        *low = bucket;
        *width = 1;
        return;
    }
    // The reverse of BucketOf: bucket 82 gives octave 1, sub 18 and step 2, so it starts at (32 +
    // 18) * 2 = 100 and covers 100 and 101 us.
    const int octave = (bucket - kLinear) / kLinear;
    const int sub = (bucket - kLinear) % kLinear;
    const double step = static_cast<double>(1ull << octave);
    *low = (kLinear + sub) * step;
    *width = step;
}

} // namespace

void NetStepTimesAdd(NetStepTimes* t, uint64_t us)
{
    ++t->counts[BucketOf(us)];
    ++t->total;
}

double NetStepTimesPercentileMs(const NetStepTimes* t, double q)
{
    if (t->total <= 0)
        return 0;
    // With q held to 0..1 the rank stays within the total, and q = 0 is raised to rank 1, the
    // smallest value.
    q = q < 0 ? 0 : q > 1 ? 1 : q;
    // The rank of the value wanted, 1-based: the median of 4 is the 2nd.
    int64_t rank = static_cast<int64_t>(q * static_cast<double>(t->total) + 0.999999);
    rank = rank < 1 ? 1 : rank;
    int64_t seen = 0;
    for (int b = 0; b < NET_STEP_TIME_BUCKETS; ++b) {
        seen += t->counts[b];
        if (seen >= rank) {
            double low = 0, width = 0;
            BucketRange(b, &low, &width);
            // The middle of the bucket's whole microseconds, in ms: bucket 82 gives (100 + 0.5) /
            // 1000 = 0.1005. A bucket of width 1 gives its exact value.
            return (low + (width - 1) / 2) / 1000.0;
        }
    }
    return 0;
}

// The pointer is to the live record, so later counts and a clear show through it.
const NetServerStats* NetServerGetStats()
{
    return &sStats;
}

void NetServerClearStats()
{
    // This zeroes the CPU baseline as well; the next game step counted takes a new one because the
    // total is 0 again. The console function is kept apart and stays set.
    memset(&sStats, 0, sizeof sStats);
}

void NetServerCountStepTime(uint64_t us, uint64_t cpuUs)
{
    // Tested before the step is added, while the total still tells the first one.
    // NetServerFormatStats divides the CPU used since this baseline by the number of steps.
    if (sStats.game.total == 0)
        sStats.processCpuAtFirstUs = PlatGetProcessCpuMicroseconds();
    NetStepTimesAdd(&sStats.game, us);
    NetStepTimesAdd(&sStats.gameCpu, cpuUs);
}

void NetServerCountTickTime(uint64_t us, uint64_t cpuUs)
{
    NetStepTimesAdd(&sStats.whole, us);
    NetStepTimesAdd(&sStats.wholeCpu, cpuUs);
}

void NetServerCountRefusal(int reason)
{
    // A reason outside the 8 counters is ignored rather than written past the array.
    if (reason >= 0 && reason < 8)
        ++sStats.refusals[reason];
}

// A null print silences the console lines, while the counters go on.
void NetServerSetConsole(NetServerConsoleFn print)
{
    sConsole = print;
}

// The index of a reason's own episode in NetRefusalEpisodes, or -1 for a reason that has none and
// is limited only together with all other lines.
int NetOwnRefusalOf(int reason)
{
    switch (reason) {
    case NET_REFUSE_FULL:
        return NET_OWN_REFUSAL_FULL;
    case NET_REFUSE_PASSWORD:
        return NET_OWN_REFUSAL_PASSWORD;
    case NET_REFUSE_BANNED:
        return NET_OWN_REFUSAL_BANNED;
    default:
        return -1;
    }
}

namespace {

// The way back from an episode's index to its reason, for NetServerTellDueRefusals. The order must
// match the NET_OWN_REFUSAL values, and a new episode needs an entry here and a case in
// NetOwnRefusalOf.
constexpr int kOwnReasons[NET_OWN_REFUSALS] = {NET_REFUSE_FULL, NET_REFUSE_PASSWORD, NET_REFUSE_BANNED};

// again: a line of repeats alone, no refusal at this time.
void WriteRefusal(const NetAddress* from, int reason, int detail, int unsaid, bool again)
{
    static const char* const kBans[] = {"by an administrator", "by a vote", "for a high ping", "by a content check"};
    char address[NET_ADDRESS_TEXT_SIZE] = "";
    SockFormatAddress(from, address, sizeof address);
    char why[80];
    switch (reason) {
    case NET_REFUSE_FULL:
        snprintf(why, sizeof why, "the server is full");
        break;
    case NET_REFUSE_PASSWORD:
        snprintf(why, sizeof why, "wrong password");
        break;
    case NET_REFUSE_BANNED: {
        // For a ban, detail is the ban's reason and indexes kBans; outside 0..3 the line says just
        // "banned".
        const bool known = detail >= 0 && detail <= 3;
        snprintf(why, sizeof why, "banned%s%s", known ? " " : "", known ? kBans[detail] : "");
        break;
    }
    default:
        snprintf(why, sizeof why, "reason %d", reason);
        break;
    }
    char more[64] = "";
    // With 3 unsaid, a line of repeats ends ", 3 times since the line before" and a new refusal "
    // (and 3 times since the line before)". A new refusal with none unsaid adds nothing.
    if (again)
        snprintf(more, sizeof more, ", %d time%s since the line before", unsaid, unsaid == 1 ? "" : "s");
    else if (unsaid > 0)
        snprintf(more, sizeof more, " (and %d times since the line before)", unsaid);
    char line[NET_ADDRESS_TEXT_SIZE + 160];
    snprintf(line, sizeof line, "Refused%s: %s - %s%s", again ? " again" : "",
             address[0] ? address : "the program's own client", why, more);
    sConsole(line);
}

} // namespace

void NetServerTellRefusal(const NetAddress* from, int reason, int detail, NetRefusalEpisodes* kept,
                          NetRefusalLines* all, int32_t now)
{
    // Without a console no episode is opened either, so refusals met now are not told later as
    // repeats.
    if (!sConsole)
        return;
    const int own = NetOwnRefusalOf(reason);
    // Without a record, or for a reason with no episode of its own, the null leaves just the limit
    // shared by all lines.
    NetRefusalOnce* once = kept && own >= 0 ? &kept->once[own] : nullptr;
    // Kept because the line of repeats is written later from NetServerTellDueRefusals, which has
    // no detail at hand.
    if (once && reason == NET_REFUSE_BANNED)
        kept->banReason = detail;
    int unsaid = 0;
    if (LogOnceMet(once, all, now, &unsaid))
        WriteRefusal(from, reason, detail, unsaid, false);
}

void NetServerForgetRefusal(const NetRefusalEpisodes* kept, NetRefusalLines* all)
{
    // The episodes are only read here; clearing or reusing kept is left to the caller.
    for (const NetRefusalOnce& once : kept->once)
        LogOnceForget(&once, all);
}

void NetServerTellDueRefusals(const NetAddress* from, NetRefusalEpisodes* kept, NetRefusalLines* all, int32_t now,
                              int last)
{
    for (int i = 0; i < NET_OWN_REFUSALS; ++i) {
        int unsaid = 0;
        // LogOnceDue comes first so that the episode moves on even with no console set. The ban
        // reason is passed for all three reasons, but WriteRefusal uses it for a ban alone.
        if (LogOnceDue(&kept->once[i], all, now, last, &unsaid) && sConsole)
            WriteRefusal(from, kOwnReasons[i], kept->banReason, unsaid, true);
    }
}

// Ends a sweep of all: the count of times no line named, when due, told in
// format, which takes the count and the lines a minute.
static void EndSweep(LogOnceLines* all, int32_t now, int last, const char* format)
{
    // The sweep is ended before the console is looked at, so the bookkeeping does not depend on
    // anybody listening.
    const int64_t unnamed = LogOnceSweepEnd(all, now, last);
    if (unnamed <= 0 || !sConsole)
        return;
    char line[160];
    // format must take a long long and then an int, in that order; both callers pass literals that
    // do.
    snprintf(line, sizeof line, format, static_cast<long long>(unnamed), LOG_ONCE_LINES);
    sConsole(line);
}

void NetServerEndRefusalSweep(NetRefusalLines* all, int32_t now, int last)
{
    EndSweep(all, now, last,
             "Refused: %lld more requests since the line before, their senders not named (at most %d such lines a "
             "minute)");
}

namespace {

// The rider's name a peer's client data begins with (the game's join
// record puts it first, as every other console line names him): its
// printable characters, empty when it has none.
void PeerName(int clientId, char* out, int size)
{
    // Set first, so that an unknown client leaves an empty string and not an unwritten buffer.
    out[0] = '\0';
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return;
    int n = 0;
    for (int i = 0; i < p->clientDataLength && i < NET_CLIENT_NAME_SIZE - 1 && p->clientData[i]; ++i) {
        const unsigned char c = p->clientData[i];
        // One control character, or more text than fits, discards the whole name instead of
        // cutting it: such data is probably no name. Testing n before the store keeps room for the
        // terminator.
        if (c < 0x20 || c == 0x7f || n >= size - 1) {
            n = 0; // not a name: another kind of data
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    out[n] = '\0';
}

// A peer as the operator knows him from every other console line: "<name> at
// <address>", the address alone when the peer names nobody, or the program's
// own client.
void FormatSender(const NetAddress* from, int clientId, char* out, int size)
{
    // An address that formats to nothing marks the program's own client, which has no address to
    // show.
    char address[NET_ADDRESS_TEXT_SIZE] = "";
    SockFormatAddress(from, address, sizeof address);
    char name[NET_CLIENT_NAME_SIZE];
    PeerName(clientId, name, sizeof name);
    if (name[0] && address[0])
        snprintf(out, static_cast<size_t>(size), "%s at %s", name, address);
    else if (name[0])
        snprintf(out, static_cast<size_t>(size), "%s (the program's own client)", name);
    else
        snprintf(out, static_cast<size_t>(size), "%s", address[0] ? address : "the program's own client");
}

// "Chat: <who> ..." for a sender held past the allowance, unsaid repeats
// since the line before.
void WriteChatHeld(const NetAddress* from, int clientId, int announcement, int unsaid)
{
    // The default stands when from is null, which is how the console's own chat is reported.
    char who[NET_ADDRESS_TEXT_SIZE + NET_CLIENT_NAME_SIZE + 32] = "the console";
    if (from)
        FormatSender(from, clientId, who, sizeof who);
    char more[64] = "";
    if (unsaid > 0)
        snprintf(more, sizeof more, " (and %d lines since the line before)", unsaid);
    char line[sizeof who + 192];
    if (announcement)
        snprintf(line, sizeof line,
                 "Chat: %s sends its data to everybody more than %d times a second; its newest is "
                 "passed on as the allowance refills%s",
                 who, NET_CHAT_LINES_PER_S, more);
    else
        snprintf(line, sizeof line, "Chat: %s says more than %d lines a second; the rest are dropped%s", who,
                 NET_CHAT_LINES_PER_S, more);
    sConsole(line);
}

} // namespace

void NetServerTellChatHeld(const NetAddress* from, int clientId, int announcement, LogOnce* once, LogOnceLines* all,
                           int32_t now)
{
    // Counted before the limiter is asked, so the statistics hold the cases no line told.
    if (announcement)
        ++sStats.announcementsHeld;
    else
        ++sStats.chatHeld;
    // The comparison adds 1 for a null address. Console lines are therefore in chatHeld as well,
    // and consoleChatHeld is a part of that count.
    sStats.consoleChatHeld += from == nullptr;
    int unsaid = 0;
    if (LogOnceMet(once, all, now, &unsaid) && sConsole)
        WriteChatHeld(from, clientId, announcement, unsaid);
}

void NetServerTellDueChat(const NetAddress* from, int clientId, int announcement, LogOnce* once, LogOnceLines* all,
                          int32_t now, int last)
{
    int unsaid = 0;
    if (LogOnceDue(once, all, now, last, &unsaid) && sConsole)
        WriteChatHeld(from, clientId, announcement, unsaid);
}

void NetServerEndChatSweep(LogOnceLines* all, int32_t now, int last)
{
    EndSweep(all, now, last,
             "Chat: %lld more lines dropped or queues overflowed since the line before, not named (at most %d such "
             "lines a minute)");
}

// The conditional picks the counter itself, so count is added to the chat relays when chat is
// non-zero and to the data relays otherwise.
void NetServerCountRelaysDropped(int chat, int count)
{
    (chat ? sStats.chatRelaysDropped : sStats.relaysDropped) += count;
}

namespace {

// The rider named is the receiver whose queue is full, not the one whose chat or data was passed
// over.
void WriteRelayPassed(const NetAddress* to, int clientId, int unsaid)
{
    char who[NET_ADDRESS_TEXT_SIZE + NET_CLIENT_NAME_SIZE + 32];
    FormatSender(to, clientId, who, sizeof who);
    char more[64] = "";
    if (unsaid > 0)
        snprintf(more, sizeof more, " (and %d more since the line before)", unsaid);
    char line[sizeof who + 192];
    snprintf(line, sizeof line,
             "Relays: other riders' chat or data is passed over for %s, whose queue holds as much of it as it "
             "may%s",
             who, more);
    sConsole(line);
}

} // namespace

void NetServerTellRelayPassed(const NetAddress* to, int clientId, LogOnce* once, LogOnceLines* all, int32_t now)
{
    int unsaid = 0;
    // LogOnceMet stands before the console test so that the episode is recorded even when no line
    // can be written.
    if (LogOnceMet(once, all, now, &unsaid) && sConsole)
        WriteRelayPassed(to, clientId, unsaid);
}

void NetServerTellDueRelayPassed(const NetAddress* to, int clientId, LogOnce* once, LogOnceLines* all, int32_t now,
                                 int last)
{
    int unsaid = 0;
    if (LogOnceDue(once, all, now, last, &unsaid) && sConsole)
        WriteRelayPassed(to, clientId, unsaid);
}

// To be called while the peer can still be found: FormatSender looks the name up by client id, and
// gives the address alone once that fails.
void NetServerTellOverflow(const NetAddress* from, int clientId, LogOnceLines* all, int32_t now)
{
    ++sStats.overflows;
    int unsaid = 0;
    // No episode is kept for the peer, so the null leaves the shared limit on lines a minute as
    // the only one.
    if (!LogOnceMet(nullptr, all, now, &unsaid) || !sConsole)
        return;
    char who[NET_ADDRESS_TEXT_SIZE + NET_CLIENT_NAME_SIZE + 32];
    FormatSender(from, clientId, who, sizeof who);
    char line[sizeof who + 128];
    // The shift turns bytes into whole MB, rounding down: 4194304 >> 20 is 4.
    snprintf(line, sizeof line, "Dropped: %s - its reliable queue reached %d MB unacknowledged", who,
             NET_CHANNEL_QUEUE_MAX >> 20);
    sConsole(line);
}

void NetServerCountDrop(int reason)
{
    if (reason >= 0 && reason < 6)
        ++sStats.drops[reason];
}

int NetServerFormatStats(int line, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    const NetServerStats& s = sStats;
    const auto ll = [](int64_t v) { return static_cast<long long>(v); };
    if (line == 0) {
        const auto p = [](const NetStepTimes& t, double q) { return NetStepTimesPercentileMs(&t, q); };
        // The CPU of the whole process since the baseline, shared out over the game steps: 500000
        // us over 1000 steps is 0.5 ms. Before the first step there is no baseline and nothing to
        // divide by, hence 0.
        const double process = s.game.total > 0
                                   ? static_cast<double>(PlatGetProcessCpuMicroseconds() - s.processCpuAtFirstUs) /
                                         1000.0 / static_cast<double>(s.game.total)
                                   : 0.0;
        snprintf(out, static_cast<size_t>(size),
                 "Server steps: %lld; game side median %.3f ms, 99th percentile %.3f ms (CPU %.3f, %.3f); whole step "
                 "median %.3f ms, 99th percentile %.3f ms (CPU %.3f, %.3f); the process's CPU per step, passes "
                 "between steps too: %.3f ms",
                 ll(s.game.total), p(s.game, 0.5), p(s.game, 0.99), p(s.gameCpu, 0.5), p(s.gameCpu, 0.99),
                 p(s.whole, 0.5), p(s.whole, 0.99), p(s.wholeCpu, 0.5), p(s.wholeCpu, 0.99), process);
        return 0;
    }
    if (line == 1) {
        int64_t in = 0, sent = 0;
        int largest = 0;
        // The call fills three values, of which the line shows the largest datagram.
        SockGetSocketTraffic(NetServerGetUdpSocket(), &in, &sent, &largest);
        const int64_t* r = s.refusals;
        const int64_t* d = s.drops;
        snprintf(out, static_cast<size_t>(size),
                 "Server refusals: game %lld, full %lld, password %lld, banned %lld, timeout %lld, challenge %lld, "
                 "mismatch %lld; drops: left %lld, timeout %lld, refused %lld, banned %lld, mismatch %lld, ejected "
                 "%lld; largest datagram sent %d bytes",
                 ll(r[NET_REFUSE_GAME]), ll(r[NET_REFUSE_FULL]), ll(r[NET_REFUSE_PASSWORD]), ll(r[NET_REFUSE_BANNED]),
                 ll(r[NET_REFUSE_TIMEOUT]), ll(r[NET_REFUSE_CHALLENGE]), ll(r[NET_REFUSE_MISMATCH]),
                 ll(d[NET_DROP_LEFT]), ll(d[NET_DROP_TIMEOUT]), ll(d[NET_DROP_REFUSED]), ll(d[NET_DROP_BANNED]),
                 ll(d[NET_DROP_MISMATCH]), ll(d[NET_DROP_EJECTED]), largest);
        return 0;
    }
    if (line == 2) {
        snprintf(out, static_cast<size_t>(size),
                 "Server chat: %lld lines dropped past their sender's %d a second (the console's %lld); relays "
                 "passed over at a rider's full queue: chat %lld, data %lld; data to everybody held %lld; riders "
                 "dropped for a full queue %lld",
                 ll(s.chatHeld), NET_CHAT_LINES_PER_S, ll(s.consoleChatHeld), ll(s.chatRelaysDropped),
                 ll(s.relaysDropped), ll(s.announcementsHeld), ll(s.overflows));
        return 0;
    }
    return 1;
}
