/*
 * Runs the game's master list against a scripted master, the double, and raw sockets on the local
 * machine. A test adds the double first, because MstStartList fails without a master, then opens
 * the list, requests it and ticks frames. The ticks send the requests, take in the pages and ping
 * the listed servers, and Listed() copies out what has arrived. Other tests feed pages or single
 * entries straight to the reader to check its bounds and what it ignores.
 */
#include "tests/engine/net/master_fixture.h"

namespace {

std::vector<uint8_t> Packed(const NetAddress& a)
{
    std::vector<uint8_t> p(NET_PACKED_ADDRESS_SIZE);
    SockPackAddress(p.data(), &a);
    return p;
}

// An entry for the double to serve. The port matters only in the ping test, where a real socket
// must receive the PING; elsewhere the name is enough to tell entries apart.
MasterDoubleEntry Entry(const std::string& name, uint16_t port = 9)
{
    MasterDoubleEntry e;
    e.name = name;
    NetAddress a = NetTestLocalAddress(port);
    SockPackAddress(e.address, &a);
    e.players = 2;
    e.maxPlayers = 10;
    e.location = "Here";
    e.option = 3;
    e.hostData = {1, 2, 3};
    return e;
}

// A HOSTDATA as a further hosting program would send it.
std::vector<uint8_t> HostData(const char* name, uint16_t port)
{
    std::vector<uint8_t> out = MasterLines({"HOSTDATA", "39", "morvale-test", "7"});
    std::vector<uint8_t> address = Packed(NetTestLocalAddress(port));
    out.insert(out.end(), address.begin(), address.end());
    out.push_back(0);
    for (uint8_t b : MasterLines({name}))
        out.push_back(b);
    // One player of at most 16, which the list test reads back.
    out.insert(out.end(), {1, 16, 0});
    for (uint8_t b : MasterLines({"There"}))
        out.push_back(b);
    // Integers go low byte first: option 2 in four bytes, then a length of 2 in two bytes, then
    // the two bytes of host data.
    out.insert(out.end(), {2, 0, 0, 0, 2, 0, 7, 7});
    return out;
}

// A snapshot of the list as it stands, also while pages are still coming in. The buffer has room
// for the longest list, so the copied count alone sets the size.
std::vector<ServerListEntry> Listed()
{
    std::vector<ServerListEntry> out(MST_MAX_ENTRIES);
    int copied = 0;
    EXPECT_EQ(MstGetServers(0, out.data(), MST_MAX_ENTRIES, &copied), 0);
    out.resize(static_cast<size_t>(copied));
    return out;
}

class MasterListTest : public MasterRig {
protected:
    // Frames until the listing ends.
    void List(int frames = 200)
    {
        // The frame limit makes a listing that never ends fail the caller's next check instead of
        // hanging the test.
        for (int i = 0; i < frames && MstIsListing(); ++i)
            Frames(1, 10);
    }
};

TEST_F(MasterListTest, ListsThreeHostingServersOverPagesAndIgnoresRepeatedPages)
{
    Init();
    MasterDouble* md = AddDouble();
    // One entry to a page, so three servers take three requests.
    md->pageSize = 1;
    md->copies = 2; // every page arrives twice
    StartServer(true, "Engine");
    // Two further hosting programs report through sockets of their own.
    const int other1 = Raw(), other2 = Raw();
    SendTo(other1, md->port, HostData("Second", NetTestBoundPort(other1)));
    SendTo(other2, md->port, HostData("Third", NetTestBoundPort(other2)));
    // 334 steps of 30 ms make 10020 ms, just past the 10 s at which the engine's server first
    // reports itself. One step fewer would stop at 9990.
    for (int i = 0; i < 334; ++i)
        NetTick(30);
    ASSERT_TRUE(WaitFor([&] { return md->hosts.size() == 3; }));

    ASSERT_EQ(MstStartList(), 0);
    EXPECT_EQ(MstStartList(), 1); // open already
    ASSERT_EQ(MstRequestList(0), 0);
    EXPECT_EQ(MstIsListing(), 1);
    List();
    EXPECT_EQ(MstIsListing(), 0);
    const std::vector<ServerListEntry> got = Listed();
    ASSERT_EQ(got.size(), 3u);
    // The engine's server comes last because its report left about 10 s after the other two were
    // sent.
    EXPECT_STREQ(got[0].name, "Second");
    EXPECT_STREQ(got[1].name, "Third");
    EXPECT_STREQ(got[2].name, "Engine");
    EXPECT_EQ(got[0].players, 1);
    EXPECT_EQ(got[0].maxPlayers, 16);
    EXPECT_STREQ(got[0].location, "There");
    EXPECT_EQ(got[0].option, 2);
    EXPECT_EQ(got[0].hostData[0], 7);
    // Only two bytes of host data were sent, so the third reads as zero.
    EXPECT_EQ(got[0].hostData[2], 0);
    // The engine's server is listed where it answers.
    NetAddress listed = {};
    SockUnpackAddress(&listed, got[2].address);
    EXPECT_EQ(SockGetAddressPort(&listed), base + 11);
    // Pages 1, 2, 3: one request each, however many copies came back.
    EXPECT_EQ(md->listRequests, (std::vector<int>{1, 2, 3}));

    // Copies past the list's end.
    std::vector<ServerListEntry> two(2);
    int copied = -1;
    // From index 2 of three entries one is left, though two would fit. A start at 3 or at -1
    // copies none.
    MstGetServers(2, two.data(), 2, &copied);
    EXPECT_EQ(copied, 1);
    MstGetServers(3, two.data(), 2, &copied);
    EXPECT_EQ(copied, 0);
    MstGetServers(-1, two.data(), 2, &copied);
    EXPECT_EQ(copied, 0);

    // A new request empties the list and starts over.
    ASSERT_EQ(MstRequestList(0), 0);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(MasterListTest, SilentMasterIsAskedEvery3SecondsUntil30)
{
    Init();
    EXPECT_EQ(MstStartList(), 1); // no master yet
    EXPECT_EQ(MstRequestList(0), 1);
    // With no list open, the tick reports failure just as the start and the request do.
    EXPECT_EQ(MstTick(10), 1);
    MasterDouble* md = AddDouble();
    md->silent = true;
    ASSERT_EQ(MstStartList(), 0);
    ASSERT_EQ(MstRequestList(0), 0);
    NetLogEnable(); // its time stamps are the frames' own clock
    // 299 frames of 100 ms bring the clock to 29900. The one after the loop reaches 30000, where
    // the listing gives up.
    for (int clock = 0; clock < 29900; clock += 100)
        NetTick(100);
    EXPECT_EQ(MstIsListing(), 1);
    NetTick(100);
    EXPECT_EQ(MstIsListing(), 0);
    std::vector<int> askedAt;
    int count = 0;
    NetLogCount(&count);
    for (int i = 0; i < count; ++i) {
        NetLogRecord rec;
        NetLogGet(i, &rec);
        // Only what went out to the master counts. The first request leaves in the first frame, at
        // 100, and not in MstRequestList; after 27100 the next would be due at 30100, past the
        // end.
        if (rec.channel == NET_CHANNEL_MASTER && rec.direction == NET_DIR_SENT)
            askedAt.push_back(static_cast<int>(rec.time));
    }
    EXPECT_EQ(askedAt, (std::vector<int>{100, 3100, 6100, 9100, 12100, 15100, 18100, 21100, 24100, 27100}));
    EXPECT_TRUE(WaitFor([&] { return md->listRequests.size() >= 10; }));
    // Lets a surplus request arrive before the exact count is checked.
    Settle();
    EXPECT_EQ(md->listRequests.size(), 10u);
    // No page ever came, so each request still asks from entry 1.
    for (int first : md->listRequests)
        EXPECT_EQ(first, 1);
}

TEST_F(MasterListTest, PingsGiveTheEchoedTimeAndASilentServerGetsThree)
{
    Init();
    MasterDouble* md = AddDouble();
    const int answering = Raw(), silent = Raw();
    md->entries = {Entry("Answers", NetTestBoundPort(answering)), Entry("Silent", NetTestBoundPort(silent))};
    ASSERT_EQ(MstStartList(), 0);
    ASSERT_EQ(MstRequestList(0), 0);
    int clock = 0;
    std::vector<int> pingedAt;
    while (clock < 1250) {
        NetTick(10);
        clock += 10;
        Settle();
        for (const NetTestBytes& d : NetTestTake(silent)) {
            ASSERT_GE(d.size(), 5u);
            EXPECT_EQ(memcmp(d.data(), "PING\n", 5), 0);
            // The number after the PING line is the clock at sending. An ECHO returns it, and the
            // ping is the clock at arrival less that number.
            pingedAt.push_back(atoi(reinterpret_cast<const char*>(d.data()) + 5));
        }
    }
    ASSERT_EQ(Listed().size(), 2u);
    EXPECT_GE(NetTestTake(answering).size(), 1u);
    // An ECHO from an address of no entry changes nothing; the server's own
    // ECHO of 1000, taken at clock 1250, gives 250.
    const int stranger = Raw();
    SendTo(stranger, static_cast<uint16_t>(base), MasterLines({"ECHO", "1000"}));
    SendTo(answering, static_cast<uint16_t>(base), MasterLines({"ECHO", "1000"}));
    // Frames of no time keep the clock at 1250 while the two arrive.
    EXPECT_TRUE(WaitFor([&] {
        NetTick(0);
        return Listed()[0].ping != -1;
    }));
    EXPECT_EQ(Listed()[0].ping, 250);
    // -1 means no echo yet. The stranger's ECHO carried the same number but matched no entry's
    // address.
    EXPECT_EQ(Listed()[1].ping, -1);
    // Runs on well past the third ping, so that a fourth would be caught by the count below.
    while (clock < 8000) {
        NetTick(10);
        clock += 10;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (const NetTestBytes& d : NetTestTake(silent))
            pingedAt.push_back(atoi(reinterpret_cast<const char*>(d.data()) + 5));
    }
    // The last datagrams may still be on their way when the frames end, so they get up to 20 ms
    // more.
    for (int i = 0; i < 20 && pingedAt.size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const NetTestBytes& d : NetTestTake(silent))
            pingedAt.push_back(atoi(reinterpret_cast<const char*>(d.data()) + 5));
    }
    ASSERT_EQ(pingedAt.size(), 3u);
    EXPECT_EQ(pingedAt[1] - pingedAt[0], 1000);
    EXPECT_EQ(pingedAt[2] - pingedAt[1], 1000);
    EXPECT_EQ(Listed()[1].ping, -1);
    EXPECT_EQ(Listed()[1].pingTries, 3);
}

TEST_F(MasterListTest, PagesOfTheOtherKindOrFromStrangersAreIgnored)
{
    Init();
    MasterDouble* md = AddDouble();
    md->entries = {Entry("One"), Entry("Two")};
    ASSERT_EQ(MstStartList(), 0);
    // GETLIST2 brings LIST2 pages, and such lists are never pinged.
    ASSERT_EQ(MstRequestList(1), 0);
    List();
    EXPECT_EQ(md->getList2, 1);
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(Listed()[0].pingTries, 0);

    ASSERT_EQ(MstRequestList(0), 0);
    // Requests leave only in a tick, so silencing the double now means that only the pages built
    // below can fill the list.
    md->silent = true;
    NetAddress master = NetTestLocalAddress(md->port);
    std::vector<uint8_t> page2 = MasterLines({"LIST2", "1", "1", "X"});
    page2.resize(page2.size() + 2 * NET_PACKED_ADDRESS_SIZE + 3, 0); // addresses, counts
    page2.push_back('\n');                                           // location
    page2.insert(page2.end(), {0, 0, 0, 0, 0, 0, '\n'});             // option, no description, the end
    // Handed in directly with the master's own address, so the page can be refused for its kind
    // alone.
    MstHandleDatagram(page2.data(), static_cast<int>(page2.size()), &master);
    EXPECT_TRUE(Listed().empty());
    std::vector<uint8_t> page = page2;
    // Dropping the 2 turns the page into the kind that was asked for. It is ignored from a
    // stranger and then taken from the master, which shows that the sender decides and not the
    // bytes.
    page.erase(page.begin() + 4); // "LIST"
    const int stranger = Raw();
    SendTo(stranger, static_cast<uint16_t>(base), page);
    Settle();
    NetTick(10);
    EXPECT_TRUE(Listed().empty());
    MstHandleDatagram(page.data(), static_cast<int>(page.size()), &master);
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_STREQ(Listed()[0].name, "X");
    EXPECT_EQ(MstIsListing(), 0); // "1": the last page
}

TEST_F(MasterListTest, TakenMasterPortFailsTheListButNotTheReports)
{
    Init();
    // Holds the port that the list's socket needs, so MstStartList cannot open it.
    const int holder = Raw(static_cast<uint16_t>(base));
    ASSERT_GE(holder, 0);
    MasterDouble* md = AddDouble();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MstStartList(), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    // The message must name the port that was taken.
    EXPECT_NE(log.find(std::to_string(base)), std::string::npos) << log;
    EXPECT_EQ(MstRequestList(0), 1);
    EXPECT_TRUE(Listed().empty());
    StartServer(true);
    // Past 10 s again: the server's report does not depend on the list's socket.
    for (int i = 0; i < 334; ++i)
        NetTick(30);
    EXPECT_TRUE(WaitFor([&] { return md->hostReports == 1; }));
}

TEST(MasterList, AddServerKeepsTenAndCountsUnresolvedNames)
{
    NetInit(TestPortBlock(), 0);
    // A name that does not resolve still takes a slot, marked as not valid.
    EXPECT_EQ(MstAddServer("no-such-host:port"), 0);
    EXPECT_EQ(MstGetAddressCount(), 1);
    EXPECT_EQ(MstGetAddress(0)->valid, 0);
    // Starts at 1 because the unresolved name holds slot 0. The same address may be added again
    // and takes a new slot each time; the eleventh is refused.
    for (int i = 1; i < MST_MAX_SERVERS; ++i)
        EXPECT_EQ(MstAddServer("127.0.0.1:1"), 0);
    EXPECT_EQ(MstAddServer("127.0.0.1:1"), 1);
    EXPECT_EQ(MstGetAddressCount(), MST_MAX_SERVERS);
    NetShutdown();
}

// ---- the entry reader ----------------------------------------------------

struct EntryCase {
    const char* what;
    int nameLength;
    int locationLength;
    int declared; // the s16 description length
    int present;  // description bytes present
    int cut;      // bytes cut off the end of the entry
    // 0 when the entry was read, 2 when it was refused.
    int result;
};

TEST(MasterListReader, KeepsEveryEntryWithinItsFields)
{
    // 300 bytes is the longest description taken, and 301 is refused even with all its bytes
    // present. In the last case 14 bytes follow the addresses, so cutting 47 takes 33 of the
    // addresses too.
    const EntryCase cases[] = {
        {"plain", 5, 4, 3, 3, 0, 0},
        {"longest description", 5, 4, 300, 300, 0, 0},
        {"200-character texts cut", 200, 200, 3, 3, 0, 0},
        {"negative length", 5, 4, -1, 3, 0, 2},
        {"length over 300", 5, 4, 301, 301, 0, 2},
        {"length 5000", 5, 4, 5000, 10, 0, 2},
        {"length past the datagram", 5, 4, 100, 10, 0, 2},
        {"cut inside the addresses", 5, 4, 0, 0, 47, 2},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> d(static_cast<size_t>(c.nameLength), 'n');
        d.push_back('\n');
        // Counting bytes make each offset visible: address[1] must be 1, and the second address
        // must begin with the size of the first.
        for (int i = 0; i < 2 * NET_PACKED_ADDRESS_SIZE; ++i)
            d.push_back(static_cast<uint8_t>(i));
        d.insert(d.end(), {4, 12, 1});
        d.insert(d.end(), static_cast<size_t>(c.locationLength), 'l');
        d.push_back('\n');
        d.insert(d.end(), {9, 0, 0, 0});
        // Low byte first: 300 goes out as 2c 01 and -1 as ff ff.
        d.push_back(static_cast<uint8_t>(c.declared & 0xff));
        d.push_back(static_cast<uint8_t>((c.declared >> 8) & 0xff));
        d.insert(d.end(), static_cast<size_t>(c.present), 0xab);
        d.resize(d.size() - static_cast<size_t>(c.cut));
        BinBuffer r;
        BufReaderInit(&r, d.data(), static_cast<int>(d.size()));
        ServerListEntry e;
        ASSERT_EQ(MstReadListEntry(&r, &e), c.result);
        if (c.result != 0)
            continue;
        // Texts are cut to 65 and 31 characters, so a name of 200 keeps 65.
        EXPECT_EQ(strlen(e.name), static_cast<size_t>(c.nameLength < 65 ? c.nameLength : 65));
        EXPECT_EQ(strlen(e.location), static_cast<size_t>(c.locationLength < 31 ? c.locationLength : 31));
        EXPECT_EQ(e.players, 4);
        EXPECT_EQ(e.maxPlayers, 12);
        EXPECT_EQ(e.passwordFlag, 1);
        EXPECT_EQ(e.option, 9);
        EXPECT_EQ(e.address[1], 1);
        EXPECT_EQ(e.secondAddress[0], NET_PACKED_ADDRESS_SIZE);
        EXPECT_EQ(e.hostData[c.declared - 1], 0xab);
        // A cut text is still read to its line feed. Otherwise the next entry on a page would
        // start in the wrong place.
        EXPECT_EQ(r.pos, r.length);
    }
}

TEST_F(MasterListTest, OversizedListsStayWithinTheirBounds)
{
    Init();
    MasterDouble* md = AddDouble();
    md->pageSize = 20;
    // A bad entry ends its page; the entries before it stay.
    MasterDoubleEntry negative = Entry("Negative"), huge = Entry("Huge");
    // Replaces the length that the double writes for the description, so this entry breaks the
    // reader's bounds.
    negative.declaredLength = -1;
    huge.declaredLength = 5000;
    md->entries = {Entry(std::string(200, 'x')), negative, Entry("After")};
    ASSERT_EQ(MstStartList(), 0);
    ASSERT_EQ(MstRequestList(0), 0);
    EXPECT_TRUE(WaitFor([&] {
        NetTick(10);
        return !MstIsListing();
    }));
    // "After" is lost with the rest of its page, and the listing still ends.
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(strlen(Listed()[0].name), 65u);
    md->entries = {Entry("Before"), huge, Entry("After")};
    ASSERT_EQ(MstRequestList(0), 0);
    EXPECT_TRUE(WaitFor([&] {
        NetTick(10);
        return !MstIsListing();
    }));
    EXPECT_EQ(Listed().size(), 1u);

    // 5000 entries fill the list's 4096 and end the listing.
    md->entries.assign(5000, Entry("S"));
    ASSERT_EQ(MstRequestList(0), 0);
    // 4096 entries at 20 to a page take 205 pages, so 400 frames leave room for slow ones. The
    // poll between the sleeps lets the double answer before the next frame.
    for (int i = 0; i < 400 && MstIsListing(); ++i) {
        NetTick(10);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        MasterDoublePoll(md);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(MstIsListing(), 0);
    EXPECT_EQ(Listed().size(), static_cast<size_t>(MST_MAX_ENTRIES));
    // The page from 4081 brought the last 16 that fit.
    EXPECT_EQ(md->listRequests.back(), 4081);
}

} // namespace
