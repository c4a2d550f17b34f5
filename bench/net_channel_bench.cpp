// Cost of the reliable channel per block datagram: queueing a block's worth
// of messages, sending it, storing and acknowledging it on the other end,
// delivering its messages and clearing it with the acknowledgement. The two
// ends meet over the in-process loopback, so the machine's network is not in
// the figure; the server pays this once per client and tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_channel.h"
#include "engine/net/sock_sim.h"

namespace {

struct Pair {
    int server = -1, client = -1;
    ReliableChannel sender = {}, receiver = {};

    Pair()
    {
        NetInit(NET_BASE_PORT, 0);
        server = SockOpen(0, SOCK_KIND_LOOPBACK);
        client = SockOpen(0, SOCK_KIND_LOOPBACK);
        NetAddress toServer = {}, toClient = {};
        toServer.loopback = toClient.loopback = SOCK_KIND_LOOPBACK;
        toClient.family = 1;
        NetChannelInit(&sender, client, &toServer);
        NetChannelInit(&receiver, server, &toClient);
    }
    ~Pair()
    {
        NetChannelFree(&sender);
        NetChannelFree(&receiver);
        NetShutdown();
    }
};

// Every datagram waiting at socket into the channel; the count.
int Pump(int socket, ReliableChannel* ch)
{
    uint8_t buf[NET_MAX_DATAGRAM];
    int n, count = 0;
    while ((n = SockRecvDelayed(socket, buf, sizeof(buf))) != SOCK_RECV_NOTHING) {
        if (n <= 0)
            continue;
        BinBuffer r;
        BufReaderInit(&r, buf, n);
        NetChannelReceive(ch, &r);
        ++count;
    }
    return count;
}

// One block per iteration, filled with messages of the given size.
void BM_ChannelBlockRoundTrip(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int perBlock = NET_CHANNEL_MAX_PAYLOAD / (size + 4);
    std::vector<uint8_t> message(static_cast<size_t>(size), 0x5A);
    Pair p;
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    int length = 0, now = 0;
    int64_t messages = 0;
    for (auto _ : state) {
        for (int i = 0; i < perBlock; ++i)
            NetChannelQueue(&p.sender, message.data(), size);
        now += 30;
        NetChannelSetHeard(&p.sender, now);
        NetChannelUpdate(&p.sender, now, 30);
        Pump(p.server, &p.receiver);
        NetChannelSendAcks(&p.receiver);
        while (NetChannelNextMessage(&p.receiver, out, sizeof(out), &length) == 0)
            ++messages;
        Pump(p.client, &p.sender);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["messages"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelBlockRoundTrip)->Arg(16)->Arg(100)->Arg(NET_CHANNEL_MAX_MESSAGE);

// The sender's tick with a backlog of unacknowledged blocks that are not yet
// due: the walk a server makes for a client whose acknowledgements are lost.
void BM_ChannelUpdateWithBacklog(benchmark::State& state)
{
    const int blocks = static_cast<int>(state.range(0));
    std::vector<uint8_t> message(NET_CHANNEL_MAX_MESSAGE, 0x5A);
    Pair p;
    for (int i = 0; i < blocks; ++i) {
        NetChannelQueue(&p.sender, message.data(), NET_CHANNEL_MAX_MESSAGE);
        NetChannelUpdate(&p.sender, 0, 1000); // everything goes out at time 0
    }
    uint8_t buf[NET_MAX_DATAGRAM];
    while (SockRecv(p.server, buf, sizeof(buf)) > 0) {
    }
    int now = 0;
    for (auto _ : state) {
        now = (now + 30) % 780; // never due
        NetChannelSetHeard(&p.sender, now);
        NetChannelUpdate(&p.sender, now, 30);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelUpdateWithBacklog)->Arg(8)->Arg(64);

} // namespace
