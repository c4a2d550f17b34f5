// The load run: bots join, ride and leave on a 30 ms frame clock while the
// harness times the server's steps and checks every numbered stream.
#include "tools/netload/netload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/sock.h"
#include "engine/net/sock_sim.h"

namespace {

constexpr int kStreamClass = 99;
constexpr int kStreamKind = 7;
// A bot sends one numbered DATA this often (network steps).
constexpr int kDataEvery = 5;

struct Bot {
    NetClient* client;
    int index;
    int expectSeq; // next numbered GAME_MESSAGE
    int sentSeq;   // last numbered DATA
    int stepsInWorld;
    int serverData; // SERVER_DATA taken in the world
    int counted;    // the current join's answer is in the report
    uint16_t port;
    uint8_t join[NET_CLIENT_DATA_MAX]; // the client data it joined with
    int joinLength;
    // Its socket's traffic as last read: a client closes its socket itself
    // when its join fails or it is dropped, and the counts go with it.
    int socket = -1;
    int64_t socketIn, socketOut;
    int dataSteps;                  // -datarate: steps in the world of this join
    int64_t dataDue;                // and the entity data sent in them
    std::vector<std::string> heard; // chat received, oldest first
};

struct Run {
    const NetloadOptions* options;
    NetloadReport* report;
    std::vector<Bot> bots;
    Bot* current; // the bot whose client is ticking: callbacks carry no context
    uint8_t packed[NET_PACKED_ADDRESS_SIZE];
    int64_t retiredIn, retiredOut; // traffic of the sockets bots closed
    int inProcess;
    int frames;
    int measureFrom;
    int64_t inStart, outStart;
    int quiet; // the closing frames: no step times
    double lastStepCpuMs;
    std::vector<double> steps; // server step times, ms
    std::chrono::steady_clock::time_point lastFrame;
};
Run* sRun;

int64_t ResidentKb()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    int64_t kb = 0;
    while (fgets(line, sizeof(line), f)) {
        if (strncmp(line, "VmRSS:", 6) == 0)
            kb = strtoll(line + 6, nullptr, 10);
    }
    fclose(f);
    return kb;
}

int OnBot(int type, int a, int, const void* record)
{
    Bot* b = sRun->current;
    if (!b)
        return 0;
    NetClient* c = b->client;
    if (type == NET_CLI_EV_FINISH) {
        sRun->options->game->buildWorld(b->index, c);
        NetClientEnterOn(c);
    } else if (type == NET_CLI_EV_CHAT && record && a >= 9) {
        // int32 sender, int32 private flag, the text and its NUL.
        int32_t sender = 0;
        memcpy(&sender, record, 4);
        const char* text = static_cast<const char*>(record) + 8;
        const std::string line(text, strnlen(text, static_cast<size_t>(a - 8)));
        b->heard.push_back(line);
        // Told as it comes, so that a test driving a player's program beside
        // this process sees what reached the bots.
        printf("bot %d heard %d: %s\n", b->index, static_cast<int>(sender), line.c_str());
        fflush(stdout);
    } else if (type == NET_CLI_EV_WORLD_CHANGED) {
        // The server moved to another world: the player's game asks to join
        // it as it joined, and is synchronised and finishes again.
        NetClientSetDataOn(c, b->join, b->joinLength);
    } else if (type == NET_CLI_EV_GAME_MESSAGE) {
        int cls = 0, subtype = 0;
        uint8_t payload[NET_GAME_MESSAGE_SIZE];
        NetClientGetGameMessageOn(c, &cls, &subtype, payload);
        if (sRun->options->game->gameMessage)
            sRun->options->game->gameMessage(b->index, c, cls, subtype, payload, std::max(0, c->gameMessageLength - 8));
        if (cls != kStreamClass || c->gameMessageLength != 12)
            return 0;
        int32_t seq = 0;
        memcpy(&seq, payload, 4);
        // Streams start at 1 on every connection.
        if (b->expectSeq == 0)
            b->expectSeq = 1;
        NetloadReport* r = sRun->report;
        if (seq == b->expectSeq)
            ++b->expectSeq;
        else if (seq > b->expectSeq)
            r->lost += seq - b->expectSeq, b->expectSeq = seq + 1;
        else
            ++r->reordered;
    }
    return 0;
}

// Reads the bot's socket's traffic; a socket that is gone (or replaced)
// leaves its last reading to the retired counts.
void SampleTraffic(Bot* b)
{
    const int socket = b->client ? b->client->socket : -1;
    if (socket != b->socket) {
        sRun->retiredIn += b->socketIn;
        sRun->retiredOut += b->socketOut;
        b->socketIn = b->socketOut = 0;
        b->socket = socket;
    }
    if (socket < 0)
        return;
    int largest = 0;
    SockGetSocketTraffic(socket, &b->socketIn, &b->socketOut, &largest);
    sRun->report->largestDatagram = std::max(sRun->report->largestDatagram, largest);
}

int StartBot(Bot* b, uint16_t port)
{
    if (!b->client)
        b->client = new NetClient();
    b->expectSeq = b->sentSeq = 0;
    b->counted = 0;
    b->dataSteps = 0;
    b->dataDue = 0;
    NetClientSetClientPort(port);
    b->joinLength = sRun->options->game->joinData(b->index, b->join);
    const int failed =
        NetClientStartOn(b->client, sRun->packed, nullptr, b->join, b->joinLength, "", sRun->options->rate, OnBot);
    NetClientSetClientPort(0);
    if (failed)
        return 1;
    b->port = b->client->ownPort;
    return 0;
}

void StopBot(Bot* b)
{
    SampleTraffic(b);
    sRun->current = b;
    NetClientDisconnectOn(b->client);
    sRun->current = nullptr;
    SampleTraffic(b);
}

// One 30 ms frame of a bot: its rider, its numbered DATA, its client.
void TickBot(Bot* b)
{
    NetClient* c = b->client;
    sRun->current = b;
    if (c->state == NET_CLIENT_IN_WORLD) {
        int key = 0;
        uint8_t flag = 0;
        alignas(4) uint8_t state[NET_ENTITY_STATE_ROOM] = {};
        if (sRun->options->game->ownState(b->index, c, c->step, &key, &flag, state)) {
            NetClientSetOwnEntityOn(c, key, 1, flag, state);
            float view[3], dir[3] = {0, 0, 1};
            memcpy(view, state, sizeof(view));
            NetClientSetViewpointOn(c, key, view, dir);
        }
        if (++b->stepsInWorld % kDataEvery == 0 && sRun->options->game->streams) {
            const int32_t seq = ++b->sentSeq;
            NetClientSendDataOn(c, kStreamKind, &seq, 4, 0);
        }
    }
    if (c->state == NET_CLIENT_IN_WORLD && sRun->options->dataRate > 0) {
        // Its own entity data, as a player's game sends it when a setup is
        // committed, at the rate asked for on the frame clock.
        int key = 0;
        uint8_t flag = 0;
        alignas(4) uint8_t state[NET_ENTITY_STATE_ROOM];
        sRun->options->game->ownState(b->index, c, c->step, &key, &flag, state);
        const int64_t due = static_cast<int64_t>(++b->dataSteps) * NET_STEP_MS * sRun->options->dataRate / 1000;
        static const uint8_t kSetup[NETLOAD_ENTITY_DATA_BYTES] = {};
        for (; key != 0 && b->dataDue < due; ++b->dataDue)
            NetClientSendEnteringInfoOn(c, key, sizeof kSetup, kSetup);
    }
    const int before = c->serverDataCount;
    NetClientTickOn(c, NET_STEP_MS);
    SampleTraffic(b);
    if (c->state == NET_CLIENT_IN_WORLD)
        b->serverData += std::max(0, c->serverDataCount - before);
    sRun->current = nullptr;
    // A handshake that found no answer within its five seconds, or whose
    // challenge aged out on the way, is no verdict on the rider: he joins
    // again, and so does a bot (not in the closing frames, which count who
    // got in).
    const int handshakeFailed = c->result[0] == NET_REFUSE_TIMEOUT || c->result[0] == NET_REFUSE_CHALLENGE;
    // Every join is counted at its answer: a refusal that a later join of
    // the same bot makes good is still a refusal.
    if (!b->counted && (c->state == NET_CLIENT_IN_WORLD || (c->state == NET_CLIENT_CLOSED && !handshakeFailed))) {
        NetloadCountJoin(sRun->report, c);
        b->counted = 1;
    }
    if (c->state == NET_CLIENT_CLOSED && handshakeFailed && !sRun->quiet) {
        // From the same port, as a rider's program joins again: a record the
        // server made for a request whose answer was lost is then his again,
        // not a slot held until the server's silence time-out.
        ++sRun->report->handshakeRetries;
        const uint16_t again = b->port;
        StopBot(b);
        StartBot(b, again);
    }
}

// CPU time of this thread: a step's cost without the time other programs
// took the core away.
double ThreadCpuMs()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

} // namespace

void NetloadDefaults(NetloadOptions* o)
{
    memset(o, 0, sizeof(*o));
    o->bots = 8;
    o->seconds = 5;
    o->rate = 128;
    o->maxClients = 50;
    o->game = NetloadSyntheticGame();
}

int NetloadBegin(const NetloadOptions* o, NetloadReport* r)
{
    memset(r, 0, sizeof(*r));
    r->residentStartKb = ResidentKb();
    sRun = new Run();
    Run& run = *sRun;
    run.options = o;
    run.report = r;
    run.inProcess = o->server[0] == 0;
    NetInit(NET_BASE_PORT, 0);
    NetSetGameIdentity(o->game->gameId, o->game->dataVersion);
    NetClientSetPort(0, 0);
    NetClientSetClientPort(0);
    uint16_t port = 0;
    if (run.inProcess && NetloadServerStart(o->maxClients, o->rate, &port) != 0) {
        fprintf(stderr, "netload: the server did not start\n");
        NetShutdown();
        delete sRun;
        sRun = nullptr;
        return 1;
    }
    char text[96];
    if (run.inProcess)
        snprintf(text, sizeof(text), o->ipv6 ? "[::1]:%u" : "127.0.0.1:%u", static_cast<unsigned>(port));
    else
        snprintf(text, sizeof(text), "%s", o->server);
    NetAddress address = {};
    if (!SockParseAddress(text, &address)) {
        fprintf(stderr, "netload: cannot read the address \"%s\"\n", text);
        if (run.inProcess)
            NetloadServerStop();
        NetShutdown();
        delete sRun;
        sRun = nullptr;
        return 1;
    }
    SockPackAddress(run.packed, &address);
    SockSetSimulation(o->lagMs, o->lossPercent);
    run.lastFrame = std::chrono::steady_clock::now();
    run.bots.resize(static_cast<size_t>(std::max(0, o->bots)));
    for (int i = 0; i < o->bots; ++i) {
        run.bots[i].index = i;
        StartBot(&run.bots[i], 0);
    }
    return 0;
}

double NetloadFrame()
{
    Run& run = *sRun;
    SockFlushDelayed(NET_STEP_MS);
    double took = 0;
    if (run.inProcess) {
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ThreadCpuMs();
        NetServerTick(NET_STEP_MS);
        run.lastStepCpuMs = ThreadCpuMs() - cpu0;
        took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!run.quiet)
            run.steps.push_back(took);
    }
    if (run.options->game->frame)
        run.options->game->frame();
    for (Bot& b : run.bots)
        TickBot(&b);
    ++run.frames;
    if (run.inProcess) {
        std::this_thread::sleep_for(std::chrono::microseconds(150));
    } else {
        // A server elsewhere keeps the wall clock: frames keep to it, or the
        // bots' clocks would run ahead of the server's and time out.
        const auto next = run.lastFrame + std::chrono::milliseconds(NET_STEP_MS);
        const auto now = std::chrono::steady_clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        run.lastFrame = std::max(next, now);
    }
    return took;
}

void NetloadMeasureFromHere()
{
    Run& run = *sRun;
    run.measureFrom = run.frames;
    for (Bot& b : run.bots)
        SampleTraffic(&b);
    run.inStart = run.retiredIn;
    run.outStart = run.retiredOut;
    for (const Bot& b : run.bots) {
        run.inStart += b.socketIn;
        run.outStart += b.socketOut;
    }
}

void NetloadCycleBot(int index)
{
    Bot& b = sRun->bots[static_cast<size_t>(index) % sRun->bots.size()];
    const uint16_t again = sRun->options->samePort ? b.port : 0;
    if (!b.counted)
        NetloadCountJoin(sRun->report, b.client); // left before its answer
    StopBot(&b);
    StartBot(&b, again);
}

double NetloadLastStepCpuMs()
{
    return sRun ? sRun->lastStepCpuMs : 0;
}

NetClient* NetloadBotClient(int index)
{
    return sRun && index >= 0 && index < static_cast<int>(sRun->bots.size()) ? sRun->bots[index].client : nullptr;
}

const char* NetloadHeard(int bot, int index)
{
    if (!sRun || bot < 0 || bot >= static_cast<int>(sRun->bots.size()))
        return nullptr;
    const std::vector<std::string>& heard = sRun->bots[static_cast<size_t>(bot)].heard;
    return index >= 0 && index < static_cast<int>(heard.size()) ? heard[static_cast<size_t>(index)].c_str() : nullptr;
}

void NetloadCountJoin(NetloadReport* r, const NetClient* c)
{
    if (c->state == NET_CLIENT_IN_WORLD) {
        ++r->admitted;
        return;
    }
    if (c->result[0] > 0 && c->result[0] < 8)
        ++r->refused[c->result[0]];
    else
        ++r->notAnswered;
    // The game's verdict is the refusal's second detail; its first is 0.
    if (c->result[0] == NET_REFUSE_GAME)
        ++r->gameRefusals[std::clamp(c->result[2], 0, 15)];
}

int NetloadEnd()
{
    Run& run = *sRun;
    const NetloadOptions* o = run.options;
    NetloadReport* r = run.report;
    // Quiet frames so that every reliable message in flight lands.
    if (run.inProcess)
        NetloadServerSetStream(0);
    SockSetSimulation(0, 0);
    run.quiet = 1;
    for (int f = 0; f < 100; ++f)
        NetloadFrame();
    for (Bot& b : run.bots)
        SampleTraffic(&b);
    int64_t in = run.retiredIn, out = run.retiredOut, ratioSteps = 0, ratioData = 0;
    for (Bot& b : run.bots) {
        NetClient* c = b.client;
        if (!b.counted)
            NetloadCountJoin(r, c);
        r->inWorld += c->state == NET_CLIENT_IN_WORLD;
        in += b.socketIn;
        out += b.socketOut;
        ratioSteps += b.stepsInWorld;
        ratioData += b.serverData;
    }
    if (run.inProcess) {
        int64_t si = 0, so = 0;
        int largest = 0;
        SockGetSocketTraffic(NetServerGetUdpSocket(), &si, &so, &largest);
        r->largestDatagram = std::max(r->largestDatagram, largest);
        int64_t lost = 0, doubled = 0;
        NetloadServerStreamFaults(&lost, &doubled);
        r->lost += lost;
        r->doubled += doubled;
    }
    const double seconds = std::max(1, run.frames - std::max(0, run.measureFrom)) * NET_STEP_MS / 1000.0;
    const int counted = std::max(1, o->bots);
    r->inPerClient = static_cast<double>(in - run.inStart) / counted / seconds;
    r->outPerClient = static_cast<double>(out - run.outStart) / counted / seconds;
    r->updateRatio = ratioSteps > 0 ? static_cast<double>(ratioData) / static_cast<double>(ratioSteps) : 0;
    if (!run.steps.empty()) {
        double sum = 0;
        for (double v : run.steps)
            sum += v;
        r->stepMeanMs = sum / static_cast<double>(run.steps.size());
        r->stepP99Ms = Percentile(run.steps, 0.99);
        r->stepMaxMs = *std::max_element(run.steps.begin(), run.steps.end());
    }
    r->droppedDatagrams = SockGetDroppedCount();
    for (Bot& b : run.bots) {
        StopBot(&b);
        delete b.client;
    }
    if (o->game->end)
        o->game->end();
    if (run.inProcess)
        NetloadServerStop();
    NetShutdown();
    r->residentEndKb = ResidentKb();
    delete sRun;
    sRun = nullptr;
    const int faulty =
        r->lost || r->doubled || r->reordered || r->droppedDatagrams || r->largestDatagram > NET_MAX_DATAGRAM;
    return faulty ? 1 : 0;
}

int NetloadRun(const NetloadOptions* o, NetloadReport* r)
{
    if (NetloadBegin(o, r) != 0)
        return -1;
    const int frames = static_cast<int>(o->seconds * 1000.0 / NET_STEP_MS);
    int cycles = 0;
    for (int f = 0; f < frames; ++f) {
        NetloadFrame();
        // Traffic counts once everyone who gets in is in: from a third of
        // the run. Cycles in the middle third: a bot leaves and comes back.
        if (f == frames / 3)
            NetloadMeasureFromHere();
        if (o->cycles > cycles && f > frames / 3 && f < 2 * frames / 3 && f % 20 == 0 && o->bots > 0)
            NetloadCycleBot(cycles++);
    }
    return NetloadEnd();
}

void NetloadPrint(const NetloadOptions* o, const NetloadReport* r)
{
    printf("netload: %d bots, %.1f s, rate %d, lag %d ms, loss %d%%, %s, %s", o->bots, o->seconds, o->rate, o->lagMs,
           o->lossPercent, o->ipv6 ? "IPv6" : "IPv4", o->server[0] ? o->server : "in-process server");
    if (o->dataRate > 0)
        printf(", entity data %d times a second", o->dataRate);
    printf("\n");
    printf("admitted %d, refused: full %d, password %d, banned %d, game %d, timeout %d, challenge %d, mismatch %d; "
           "not answered %d\n",
           r->admitted, r->refused[NET_REFUSE_FULL], r->refused[NET_REFUSE_PASSWORD], r->refused[NET_REFUSE_BANNED],
           r->refused[NET_REFUSE_GAME], r->refused[NET_REFUSE_TIMEOUT], r->refused[NET_REFUSE_CHALLENGE],
           r->refused[NET_REFUSE_MISMATCH], r->notAnswered);
    printf("in the world at the end: %d; handshakes timed out and begun again: %d\n", r->inWorld, r->handshakeRetries);
    if (r->refused[NET_REFUSE_GAME] > 0) {
        printf("refused by the game, by its verdict:");
        for (int v = 0; v < 16; ++v)
            if (r->gameRefusals[v] > 0)
                printf(" %d x%d", v, r->gameRefusals[v]);
        printf("\n");
    }
    if (!o->server[0])
        printf("server network step: mean %.3f ms, p99 %.3f ms, max %.3f ms\n", r->stepMeanMs, r->stepP99Ms,
               r->stepMaxMs);
    printf("per client: %.0f B/s in, %.0f B/s out; update ratio %.2f; largest datagram %d bytes\n", r->inPerClient,
           r->outPerClient, r->updateRatio, r->largestDatagram);
    printf("streams: %lld lost, %lld doubled, %lld reordered; %lld datagrams dropped\n",
           static_cast<long long>(r->lost), static_cast<long long>(r->doubled), static_cast<long long>(r->reordered),
           static_cast<long long>(r->droppedDatagrams));
    printf("resident memory: %lld kB at start, %lld kB at end\n", static_cast<long long>(r->residentStartKb),
           static_cast<long long>(r->residentEndKb));
}
