/*
 * Checks what a hosting server sends to its masters, and how a master brings a client and a server
 * together. Each test adds one or two master doubles, starts a server and ticks it, then compares
 * what the doubles recorded with what was sent. Host reports and results go to every master, while
 * list requests and the goodbye go to the first alone. The last test runs a client in the same
 * process and reads both ends' traffic from the shared net log.
 */
#include "tests/engine/net/master_fixture.h"

#include "engine/net/net_client.h"
#include "engine/net/net_link.h"
#include "engine/net/net_log.h"

namespace {

class MasterHostTest : public MasterRig {
protected:
    // Server steps of 30 ms until the server clock reaches ms.
    void RunServerTo(int ms)
    {
        // Stops at the first multiple of 30 that is not below ms, so 9990 is reached exactly and
        // the next step is 10020.
        while (NetServerGetTime() < ms)
            NetTick(30);
        Settle();
    }
};

TEST_F(MasterHostTest, ReportsGoToEveryMasterOnTimeAndCloseToTheFirstOnly)
{
    Init();
    MasterDouble* first = AddDouble();
    MasterDouble* second = AddDouble();
    ServerSettings s = {};
    s.port = base + 11;
    StrCopy(s.name, sizeof(s.name), "Two\nLines");
    StrCopy(s.location, sizeof(s.location), "Here");
    s.maxClients = 12;
    s.passwordFlag = 1;
    s.ratingClass = 3;
    ASSERT_EQ(NetServerStart(&s, MasterTestServerEvents), 0);
    // Not hosting: nothing is reported, nothing queued.
    EXPECT_EQ(MstSendHostData(), 1);
    EXPECT_EQ(MstSendToMasters("x", 1), 1);
    // From here on the server reports itself; the two calls above were refused without it.
    MstEnableHosting();
    const uint8_t info[] = {'i', 'n', 'f', 'o'};
    ASSERT_EQ(NetServerSetServerInfo(info, sizeof(info)), 0);

    RunServerTo(9990);
    EXPECT_EQ(first->hostReports, 0);
    RunServerTo(10020); // the first step past 10 s
    EXPECT_TRUE(WaitFor([&] { return first->hostReports >= 1 && second->hostReports >= 1; }));
    EXPECT_EQ(first->hostReports, 1);
    EXPECT_EQ(second->hostReports, 1);
    ASSERT_EQ(first->hosts.size(), 1u);
    // A name that held a line feed was cleaned at start: no field shifted.
    const MasterDoubleHost& h = first->hosts[0];
    EXPECT_EQ(h.protocol, NET_PROTOCOL);
    EXPECT_EQ(h.gameId, "morvale-test");
    EXPECT_EQ(h.dataVersion, 7);
    EXPECT_EQ(h.linkMode, 0);
    EXPECT_EQ(h.name, "TwoLines");
    EXPECT_EQ(h.players, 0);
    EXPECT_EQ(h.maxPlayers, 12);
    EXPECT_EQ(h.passwordFlag, 1);
    EXPECT_EQ(h.location, "Here");
    EXPECT_EQ(h.option, 3);
    EXPECT_TRUE(h.hostData.empty());
    // What arrives may be longer than the four bytes set, so only the start is compared.
    ASSERT_GE(h.serverInfo.size(), sizeof(info));
    EXPECT_EQ(memcmp(h.serverInfo.data(), info, sizeof(info)), 0);
    NetAddress reported = {};
    ASSERT_EQ(SockUnpackAddress(&reported, h.address), 1);
    EXPECT_EQ(SockGetAddressPort(&reported), base + 11);

    // A change of host data is reported at once, to every master.
    const uint8_t host[] = {1, 2, 3};
    ASSERT_EQ(NetServerSetHostData(host, sizeof(host)), 0);
    EXPECT_TRUE(WaitFor([&] { return first->hostReports >= 2 && second->hostReports >= 2; }));
    EXPECT_EQ(first->hostReports, 2);
    EXPECT_EQ(second->hostReports, 2);
    EXPECT_EQ(first->hosts[0].hostData, std::vector<uint8_t>(host, host + 3));
    // The period runs from the last periodic report.
    RunServerTo(39990);
    EXPECT_EQ(first->hostReports, 2);
    RunServerTo(40020);
    EXPECT_TRUE(WaitFor([&] { return first->hostReports >= 3 && second->hostReports >= 3; }));
    EXPECT_EQ(first->hostReports, 3);
    EXPECT_EQ(second->hostReports, 3);

    // The list goes to the first master only, and so does the goodbye.
    ASSERT_EQ(MstStartList(), 0);
    ASSERT_EQ(MstRequestList(0), 0);
    // The request leaves in this frame.
    NetTick(10);
    EXPECT_TRUE(WaitFor([&] { return !first->listRequests.empty(); }));
    EXPECT_EQ(first->listRequests.size(), 1u);
    EXPECT_TRUE(second->listRequests.empty());
    NetStopServer();
    EXPECT_TRUE(WaitFor([&] { return first->closes >= 1; }));
    // Gives a second goodbye, or one to the other master, time to show up before the counts are
    // checked.
    Settle();
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(second->closes, 0);
}

TEST_F(MasterHostTest, ResultsReachEveryMasterThroughTheLinkUnderLoss)
{
    Init();
    MasterDouble* lossy = AddDouble();
    MasterDouble* clean = AddDouble();
    lossy->dropPercent = 40;
    StartServer(true);
    std::vector<std::vector<uint8_t>> sent;
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> lap = MasterLines({"LAPDATA"});
        // Each message is filled with its own index, so a lost, repeated or swapped one shows in
        // the comparison.
        lap.insert(lap.end(), 400, static_cast<uint8_t>(i)); // about 3 per block
        sent.push_back(lap);
        ASSERT_EQ(MstSendToMasters(lap.data(), static_cast<int>(lap.size())), 0);
    }
    std::vector<uint8_t> race = MasterLines({"RACEDATA"});
    race.insert(race.end(), {3, 0, 0});
    sent.push_back(race);
    ASSERT_EQ(MstSendToMasters(race.data(), static_cast<int>(race.size())), 0);
    // One byte over the limit is refused. The buffer is far shorter than the length given, so the
    // refusal must come before the data is read. The message is not added to sent either: if it
    // were queued, the lists would differ.
    EXPECT_EQ(MstSendToMasters(race.data(), NET_LINK_MAX_MESSAGE + 1), 1);
    // Up to 60 s of server time, enough for lost blocks to be sent again.
    for (int i = 0; i < 2000 && lossy->linkMessages.size() < sent.size(); ++i) {
        NetTick(30);
        Settle();
    }
    // Without a real loss the test would prove nothing about resending.
    EXPECT_GT(lossy->dropped, 0);
    EXPECT_EQ(lossy->linkMessages, sent); // in order, each once
    EXPECT_EQ(clean->linkMessages, sent);
}

TEST_F(MasterHostTest, PunchBringsEndpointAndTheServersNopsToTheClient)
{
    Init();
    MasterDouble* md = AddDouble();
    StartServer(false);
    ASSERT_EQ(MstStartList(), 0);
    NetLogEnable();
    NetClientSetClientPort(0);
    auto owned = std::make_unique<NetClient>();
    NetClient& client = *owned;
    NetAddress server = NetTestLocalAddress(static_cast<uint16_t>(base + 11));
    uint8_t packed[NET_PACKED_ADDRESS_SIZE];
    SockPackAddress(packed, &server);
    ASSERT_EQ(NetClientStartOn(&client, packed, nullptr, "abcd", 4, "", 0, nullptr), 0);
    // Client and server must both be ticked: the client's failing attempts lead to the punch
    // request, which has to reach the double within 100 frames.
    for (int i = 0; i < 100 && md->punches == 0; ++i) {
        NetClientTickOn(&client, 30);
        NetTick(30);
        Settle();
    }
    EXPECT_GE(md->punches, 1);
    int serverNops = 0, clientNops = 0;
    // WaitFor calls this again and again, so the counts start from zero each time. Frames of no
    // time take in what has arrived without moving either clock.
    auto countNops = [&] {
        NetTick(0);
        NetClientTickOn(&client, 0);
        int count = 0;
        NetLogCount(&count);
        serverNops = clientNops = 0;
        for (int i = 0; i < count; ++i) {
            NetLogRecord rec;
            NetLogGet(i, &rec);
            if (rec.kind != NET_MSG_NOP)
                continue;
            // Both ends write to one log, so the channel tells the server's sent NOPs from those
            // the client received.
            serverNops += rec.channel == NET_CHANNEL_SERVER && rec.direction == NET_DIR_SENT;
            clientNops += rec.channel == NET_CHANNEL_CLIENT && rec.direction == NET_DIR_RECEIVED;
        }
        return serverNops >= 2 * md->punches && clientNops >= 1;
    };
    EXPECT_TRUE(WaitFor(countNops));
    // The wait asks for at least two NOPs per punch; this check also rules out more.
    EXPECT_EQ(serverNops, 2 * md->punches);
    NetClientDisconnectOn(&client);
}

} // namespace
