// Datagrams arriving at the network transport. The first byte of the input
// picks whether they come enciphered; then come up to 16 datagrams, each a
// 16-bit little-endian length and its bytes. Each goes where a receiver sends
// it: through the cipher as SockRecv does, to the reliable channel and then
// the master-server link when the channel does not take it; every message the
// channel delivers is a rider state (flag, time, packed state) for the
// entity history, sampled after each store.
#include "engine/core/bin_buffer.h"
#include "engine/core/state_codec.h"
#include "engine/net/net_channel.h"
#include "engine/net/net_entity.h"
#include "engine/net/net_link.h"
#include "engine/net/sock.h"
#include "engine/net/sock_internal.h"
#include "fuzz/fuzz_util.h"
#include "tests/engine/core/state_schema_fixture.h"

#include <cstdlib>

namespace {

StateSchema* gSchema;
int gUnpacked;

void DeliverState(EntityHistory* history, const uint8_t* bytes, int length, int nowMs)
{
    BinBuffer r;
    BufReaderInit(&r, bytes, length);
    const int flag = BufReadU8(&r);
    const int time = BufReadS32(&r);
    if (r.pos > r.length)
        return;
    uint8_t state[NET_ENTITY_STATE_ROOM];
    SchDecode(gSchema, state, bytes + r.pos, length - r.pos);
    NetEntityStoreState(history, gSchema, flag >> 7, static_cast<uint8_t>(flag), state, gUnpacked, time);
    NetEntitySample(history, gSchema, nowMs);
    NetEntityExtrapolate(history, 0.05f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SockInit();
    gSchema = static_cast<StateSchema*>(std::calloc(1, sizeof(StateSchema)));
    int packed = 0;
    if (MixedSchemaDesc().Build(gSchema, &packed, &gUnpacked) != 0 || gUnpacked > NET_ENTITY_MAX_STATE)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    // No socket: what the layers answer goes nowhere.
    NetAddress peer{};
    SockParseAddress("127.0.0.1:54310", &peer);
    ReliableChannel channel{};
    NetChannelInit(&channel, -1, &peer);
    auto* link = static_cast<ReliableLink*>(std::calloc(1, sizeof(ReliableLink)));
    NetLinkInit(link, -1, &peer);
    auto* history = static_cast<EntityHistory*>(std::calloc(1, sizeof(EntityHistory)));
    NetChannelQueue(&channel, "hello", 5);
    NetLinkQueue(link, "result", 6);

    uint8_t datagram[NET_MAX_DATAGRAM];
    uint8_t message[NET_CHANNEL_MAX_MESSAGE];
    int now = 1000;
    for (int n = 0; n < 16 && size >= 2; n++) {
        size_t length = FuzzTakeByte(&data, &size);
        length |= static_cast<size_t>(FuzzTakeByte(&data, &size)) << 8;
        if (length > size)
            length = size;
        const bool fits = length > 0 && length <= NET_MAX_DATAGRAM && (!(mode & 1) || length % 8 == 0);
        if (fits) {
            std::memcpy(datagram, data, length);
            if (mode & 1)
                SockDecipher(datagram, static_cast<int>(length));
        }
        data += length;
        size -= length;
        if (!fits)
            continue; // dropped by the socket layer
        now += 30;
        BinBuffer reader;
        BufReaderInit(&reader, datagram, static_cast<int>(length));
        if (NetChannelReceive(&channel, &reader) != 0)
            NetLinkReceive(link, &reader);
        NetChannelSetHeard(&channel, now);
        int got = 0;
        while (NetChannelNextMessage(&channel, message, sizeof(message), &got) == 0)
            DeliverState(history, message, got, now);
        NetChannelSendAcks(&channel);
        NetChannelUpdate(&channel, now, 30);
        NetLinkUpdate(link, now);
    }
    NetChannelFree(&channel);
    NetLinkReset(link);
    std::free(link);
    std::free(history);
    return 0;
}
