// A dedicated server run from a laid-out copy of the program against what a
// hostile user or a careless operator gives it: settings it cannot hold,
// password guessing on its port, a second instance in its folder, archive
// bombs in its content.
#include "tests/engine/core/zip_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/sock.h"
#include "game/multiplayer/mp_records.h"
#include "interface/game_module.h"

class HostileProcessTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::string copy = "cp -r '" MORVALE_SOURCE_DIR "/data/.' '" MORVALE_BINARY_DIR "/generated/.' '" + dir_ +
                                 "/' && cp '" MORVALE_EXE "' '" + dir_ + "/morvale'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        SockInit(); // the probes' sockets
    }
    void TearDown() override
    {
        SockShutdown();
        TempFolderTest::TearDown();
    }
    std::string Exe() const { return dir_ + "/morvale"; }
    // A dedicated server on a port found free, retried on another when some
    // other program took it first; the port, or 0.
    static int StartDedicated(ChildProcess* server, const std::string& exe, const std::vector<std::string>& more = {})
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int port = FreePort();
            std::vector<std::string> args = {"-dedicated", std::to_string(port)};
            args.insert(args.end(), more.begin(), more.end());
            server->Start(exe, args);
            if (server->WaitFor("Waiting - ", 30000))
                return port;
            if (server->Exit(1000) == -1 || server->output.find("cannot open its game port") == std::string::npos)
                return 0;
            *server = ChildProcess{};
        }
        return 0;
    }
};

namespace {

// A game client's socket, enciphered as the client's, towards a server port.
struct Probe {
    int socket = -1;
    explicit Probe(int port, const char* host = "127.0.0.1")
    {
        socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
        NetAddress to{};
        SockParseAddress((std::string(host) + ":" + std::to_string(port)).c_str(), &to);
        SockSetPeer(socket, &to);
    }
    ~Probe() { SockClose(socket); }
    void Send(const std::vector<uint8_t>& bytes) { SockSend(socket, bytes.data(), static_cast<int>(bytes.size())); }
    // The next datagram within ms, or an empty one.
    std::vector<uint8_t> Receive(int ms)
    {
        uint8_t buffer[NET_MAX_DATAGRAM];
        for (int waited = 0; waited <= ms; waited += 5) {
            const int n = SockRecv(socket, buffer, sizeof buffer);
            if (n > 0)
                return std::vector<uint8_t>(buffer, buffer + n);
            usleep(5000);
        }
        return {};
    }
    // The datagram waiting now, or an empty one.
    std::vector<uint8_t> Take()
    {
        uint8_t buffer[NET_MAX_DATAGRAM];
        const int n = SockRecv(socket, buffer, sizeof buffer);
        return n > 0 ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>{};
    }
};

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    BinBuffer w;
    BufWriterInit(&w, out.data(), static_cast<int>(out.size()));
    for (int32_t v : values)
        BufWriteS32(&w, v);
    return out;
}

int32_t IntAt(const std::vector<uint8_t>& b, size_t index)
{
    if (b.size() < 4 * (index + 1))
        return INT32_MIN;
    BinBuffer r;
    BufReaderInit(&r, b.data() + 4 * index, 4);
    return BufReadS32(&r);
}

// A CONNECTION as a game client sends it, with that password and client
// data.
std::vector<uint8_t> Connection(int challenge, const char* password, const JoinRequest* data = nullptr)
{
    std::vector<uint8_t> out(NET_MAX_DATAGRAM);
    BinBuffer w;
    BufWriterInit(&w, out.data(), static_cast<int>(out.size()));
    BufWriteS32(&w, NET_PACKET_CONNECTIONLESS);
    BufWriteS32(&w, NET_MSG_CONNECTION);
    BufWriteS32(&w, 39);
    BufWriteString(&w, ModGetModId());
    BufWriteS32(&w, ModGetDataVersion());
    BufWriteS32(&w, challenge);
    BufWriteString(&w, password);
    BufWriteS32(&w, 0);
    BufWriteS32(&w, data ? static_cast<int32_t>(sizeof *data) : 0);
    if (data)
        BufWriteBytes(&w, data, static_cast<int>(sizeof *data));
    out.resize(static_cast<size_t>(w.length));
    return out;
}

} // namespace

// A password longer than its field ends the start naming its key, never
// the password, rather than guarding the server with its first characters.
TEST_F(HostileProcessTest, AnOverlongPasswordEndsTheStartNamingItsKey)
{
    const std::string password(46, 'x');
    Write("server.ini", "[connection]\npassword=" + password + "\n");
    ChildProcess server;
    server.Start(Exe(), {"-dedicated", std::to_string(FreePort())});
    EXPECT_EQ(server.Exit(30000), 1) << server.output;
    EXPECT_NE(server.output.find("[connection] \"password\" is longer than 31 bytes"), std::string::npos)
        << server.output;
    EXPECT_EQ(server.output.find(password), std::string::npos) << server.output;
    EXPECT_EQ(server.output.find("Waiting - "), std::string::npos) << server.output;
}

// Wrong join passwords from one address are answered about once a second,
// as the remote administration's are, each refusal as it always was; another
// address is not slowed by them, and the right password passes afterwards.
TEST_F(HostileProcessTest, WrongJoinPasswordsAreBrakedPerAddress)
{
    Write("server.ini", "[connection]\npassword=secret\n");
    ChildProcess server;
    const int port = StartDedicated(&server, Exe());
    ASSERT_GT(port, 0) << server.output;
    Probe guesser(port);
    guesser.Send(Ints({NET_PACKET_CONNECTIONLESS, NET_MSG_GETCHALLENGE, 39}));
    const std::vector<uint8_t> challenge = guesser.Receive(5000);
    ASSERT_EQ(IntAt(challenge, 0), NET_MSG_CHALLENGE);
    const int number = IntAt(challenge, 1);
    // 60 guesses over about 1.2 s: unbraked, each is answered.
    int answers = 0;
    for (int i = 0; i < 60; ++i) {
        guesser.Send(Connection(number, ("guess" + std::to_string(i)).c_str()));
        const std::vector<uint8_t> answer = guesser.Receive(20);
        if (answer.empty())
            continue;
        ++answers;
        EXPECT_EQ(answer, Ints({NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_PASSWORD, 0}));
    }
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, 4);
    // Another address is answered at once.
    Probe other(port, "[::1]");
    other.Send(Ints({NET_PACKET_CONNECTIONLESS, NET_MSG_GETCHALLENGE, 39}));
    const std::vector<uint8_t> otherChallenge = other.Receive(5000);
    ASSERT_EQ(IntAt(otherChallenge, 0), NET_MSG_CHALLENGE);
    other.Send(Connection(IntAt(otherChallenge, 1), "wrong"));
    EXPECT_EQ(other.Receive(1000), Ints({NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_PASSWORD, 0}));
    // After a second's pause the right password passes (the game then
    // judges the empty request).
    usleep(1100 * 1000);
    while (!guesser.Receive(0).empty()) {
    }
    guesser.Send(Connection(number, "secret"));
    const std::vector<uint8_t> answer = guesser.Receive(5000);
    ASSERT_EQ(IntAt(answer, 0), NET_MSG_CONNECTION_ANSWER);
    EXPECT_NE(IntAt(answer, 2), NET_REFUSE_PASSWORD);
}

// One captured request sent again and again, the game refusing it (a rider
// without a name): every copy is judged and answered, the console names it
// once; the rider who mends his request is let in at once.
TEST_F(HostileProcessTest, ARequestTheGameRefusesIsNamedOnceHoweverOftenItComes)
{
    ChildProcess server;
    const int port = StartDedicated(&server, Exe());
    ASSERT_GT(port, 0) << server.output;
    Probe peer(port);
    peer.Send(Ints({NET_PACKET_CONNECTIONLESS, NET_MSG_GETCHALLENGE, 39}));
    const std::vector<uint8_t> challenge = peer.Receive(5000);
    ASSERT_EQ(IntAt(challenge, 0), NET_MSG_CHALLENGE);
    JoinRequest nameless{};
    nameless.spectator = 1;
    const std::vector<uint8_t> request = Connection(IntAt(challenge, 1), "", &nameless);
    const std::vector<uint8_t> refused = Ints({NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_GAME, 13});
    // About 1,000 a second for 3 s, well inside the challenge's life.
    int answers = 0, others = 0;
    for (int i = 0; i < 3000; ++i) {
        peer.Send(request);
        usleep(1000);
        for (std::vector<uint8_t> a = peer.Take(); !a.empty(); a = peer.Take())
            (a == refused ? answers : others)++;
    }
    for (std::vector<uint8_t> a = peer.Receive(500); !a.empty(); a = peer.Receive(100))
        (a == refused ? answers : others)++;
    // A busy machine may drop a few datagrams; a server writing a line for
    // each answered fewer than half of them.
    EXPECT_GE(answers, 2000);
    EXPECT_EQ(others, 0);
    JoinRequest ann{};
    std::snprintf(ann.name, sizeof ann.name, "Ann");
    ann.spectator = 1;
    peer.Send(Connection(IntAt(challenge, 1), "", &ann));
    const std::vector<uint8_t> answer = peer.Receive(5000);
    EXPECT_EQ(IntAt(answer, 0), NET_MSG_CONNECTION_ANSWER);
    EXPECT_EQ(IntAt(answer, 1), 1);
    ASSERT_TRUE(server.WaitFor("Spectator: Ann", 5000)) << server.output;
    size_t named = 0;
    for (size_t at = server.output.find("- no rider name"); at != std::string::npos;
         at = server.output.find("- no rider name", at + 1))
        ++named;
    EXPECT_EQ(named, 1u) << server.output.substr(0, 4000);
}

// A second server in the same folder runs without the first one's log
// ("[log] file=" and "-log") rather than emptying it under its feet.
TEST_F(HostileProcessTest, ASecondServerLeavesTheFirstOnesLogsAlone)
{
    Write("server.ini", "[log]\nfile=server.log\n");
    ChildProcess first;
    ASSERT_GT(StartDedicated(&first, Exe(), {"-log"}), 0) << first.output;
    const std::string before = Read("server.log");
    ASSERT_NE(before.find("Waiting - "), std::string::npos) << before;
    const std::string logBefore = Read("log.txt");
    ChildProcess second;
    ASSERT_GT(StartDedicated(&second, Exe(), {"-log"}), 0) << second.output;
    for (const char* line : {"server.log is in use by another instance in this folder: running without it",
                             "log.txt is in use by another instance in this folder: running without it"})
        EXPECT_NE(second.output.find(line), std::string::npos) << line << "\n" << second.output;
    first.Type("status report\n");
    EXPECT_TRUE(first.WaitFor("status report", 5000));
    kill(first.pid, SIGTERM);
    EXPECT_EQ(first.Exit(20000), 0) << first.output;
    kill(second.pid, SIGTERM);
    EXPECT_EQ(second.Exit(20000), 0) << second.output;
    const std::string after = Read("server.log");
    EXPECT_EQ(after.rfind(before, 0), 0u) << after;
    EXPECT_EQ(after.find('\0'), std::string::npos);
    EXPECT_EQ(Read("log.txt").rfind(logBefore, 0), 0u);
}

namespace {

// The text behind key in a running process's /proc status, or "".
std::string ProcStatus(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return "";
}

// The peak resident memory of a running process in kB, or -1.
long PeakResidentKb(pid_t pid)
{
    const std::string kb = ProcStatus(pid, "VmHWM:");
    return kb.empty() ? -1 : std::atol(kb.c_str());
}

// Waits up to ms until the process catches SIGTERM itself (the server
// console has taken it over, just before start-up reads its content).
bool WaitForTermHandler(pid_t pid, int ms)
{
    for (int waited = 0; waited <= ms; waited += 5) {
        const std::string caught = ProcStatus(pid, "SigCgt:");
        if (!caught.empty() && (std::strtoull(caught.c_str(), nullptr, 16) >> (SIGTERM - 1) & 1) != 0)
            return true;
        usleep(5000);
    }
    return false;
}

} // namespace

// Four small archives in bikes/, each a bike whose geometry file inflates to
// 255,000,000 bytes, under the cap for one member: start-up inflates only
// what its limit for all archives allows, says where it stopped, stays
// small, and a quit during it is taken at once.
TEST_F(HostileProcessTest, ArchiveBombsInTheContentTreeAreBoundedAtStart)
{
    std::string cfg = Read("bikes/demo1000/demo1000.cfg");
    const size_t geom = cfg.find("geom = geometry.cfg");
    ASSERT_NE(geom, std::string::npos);
    cfg.replace(geom, std::string("geom = geometry.cfg").size(), "geom = big.bin");
    const std::string ini = Read("bikes/demo1000/demo1000.ini");
    zipfix::Member big = zipfix::ZeroMember("", 255000000u);
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "bomb" + std::to_string(i);
        big.name = name + "/big.bin";
        Write("bikes/" + name + ".pkz",
              zipfix::Make({{name + "/" + name + ".ini", ini}, {name + "/" + name + ".cfg", cfg}, big}).bytes);
    }
    ChildProcess server;
    ASSERT_GT(StartDedicated(&server, Exe()), 0) << server.output;
    const long peakKb = PeakResidentKb(server.pid);
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 700L * 1024) << "peak resident memory in kB";
    std::printf("peak resident memory %ld kB\n", peakKb);
    const size_t stop = server.output.find("Archives are read no more during start-up, from ");
    ASSERT_NE(stop, std::string::npos) << server.output;
    EXPECT_NE(server.output.find("bikes/bomb", stop), std::string::npos) << server.output;
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;

    // Asked to quit while it starts, it ends well before the guard.
    ChildProcess quitting;
    quitting.Start(Exe(), {"-dedicated", std::to_string(FreePort()), "-log"});
    ASSERT_TRUE(WaitForTermHandler(quitting.pid, 30000));
    kill(quitting.pid, SIGTERM);
    EXPECT_EQ(quitting.Exit(10000), 0) << quitting.output;
    EXPECT_NE(Read("log.txt").find("Start-up stopped: a quit was asked"), std::string::npos) << quitting.output;
}
