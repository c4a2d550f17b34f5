// The program as a user starts it: a dedicated server without a display,
// run from a laid-out copy of the program in a fresh folder (the executable
// beside the shipped and generated content; the program works in its own
// folder), fed on standard input and stopped with SIGTERM.
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/weekend_ini.h"

#include <gtest/gtest.h>

#include "engine/net/net_client.h"
#include "engine/net/net_server.h"
#include "game/race/race_event.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_notices.h"
#include "tools/netload/netload.h"

#include <cerrno>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

class MorvaleProcessTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::string copy = "cp -r '" MORVALE_SOURCE_DIR "/data/.' '" MORVALE_BINARY_DIR "/generated/.' '" + dir_ +
                                 "/' && cp '" MORVALE_EXE "' '" + dir_ + "/morvale'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0)
            close(in_);
        if (out_ >= 0)
            close(out_);
        TempFolderTest::TearDown();
    }
    void Launch(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv;
            const std::string exe = dir_ + "/morvale";
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // Run from elsewhere: the program must find its own folder.
            if (chdir("/") != 0)
                _exit(120);
            execv(exe.c_str(), argv.data());
            _exit(121);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    // Reads standard output for up to ms milliseconds or until it holds want.
    bool WaitForOutput(const std::string& want, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            char buf[1024];
            ssize_t n;
            while ((n = read(out_, buf, sizeof(buf))) > 0)
                output_.append(buf, static_cast<size_t>(n));
            if (output_.find(want) != std::string::npos)
                return true;
            usleep(20000);
        }
        return false;
    }
    bool WaitForFile(const std::string& name, const std::string& want, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            if (Read(name).find(want) != std::string::npos)
                return true;
            usleep(20000);
        }
        return false;
    }
    // The exit code, or -1 when the program did not end in time.
    int WaitForExit(int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string output_;
};

TEST_F(MorvaleProcessTest, DedicatedServerRunsWithoutADisplayAndEndsOnSigterm)
{
    Launch({"-dedicated", std::to_string(FreePort()), "-log", "-netstats"});
    const std::string header = "\"Receive Rate\",\"Send Rate\"\n\n";
    EXPECT_TRUE(WaitForFile("netstats.txt", header, 5000));
    const std::string line = "status report\n";
    ASSERT_EQ(write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(WaitForOutput("status report\n", 5000)) << output_;
    // Once a second a line of rates (not always zero: other tests' programs
    // may reach the server's port meanwhile).
    // A rate line: "digits","digits" right after the header.
    auto rateLine = [&header](const std::string& text) {
        if (text.compare(0, header.size(), header) != 0)
            return false;
        size_t at = header.size();
        for (int field = 0; field < 2; field++) {
            if (at >= text.size() || text[at++] != '"')
                return false;
            const size_t digits = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                at++;
            if (at == digits || at >= text.size() || text[at++] != '"')
                return false;
            if (at >= text.size() || text[at++] != (field == 0 ? ',' : '\n'))
                return false;
        }
        return true;
    };
    bool rates = false;
    for (int waited = 0; waited <= 5000 && !rates; waited += 20) {
        rates = rateLine(Read("netstats.txt"));
        usleep(20000);
    }
    EXPECT_TRUE(rates) << Read("netstats.txt");
    // End of input neither quits nor spins the server down.
    close(in_);
    in_ = -1;
    // A program that ended is reaped and its pid gone: no signal to send.
    ASSERT_EQ(WaitForExit(300), -1) << output_;
    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitForExit(10000), 0); // a normal end
    EXPECT_EQ(access((dir_ + "/log.txt").c_str(), F_OK), 0);
}

TEST_F(MorvaleProcessTest, FailedStartsSayWhatFailedAndExitNonZero)
{
    struct Case {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{}, "Morvale did not start: "}, // a client without a display
        {{"-dedicated", "abc"},
         "Morvale did not start: \"-dedicated\" needs a port number from 0 to 65535, not \"abc\""},
        {{"-dedicated", "99999"}, "not \"99999\""},
    };
    for (const Case& c : cases) {
        output_.clear();
        Launch(c.args);
        EXPECT_EQ(WaitForExit(10000), 1);
        WaitForOutput(c.line, 1000);
        EXPECT_NE(output_.find(c.line), std::string::npos) << output_;
        close(in_);
        close(out_);
        in_ = out_ = -1;
    }
}

namespace {

// One more program of a test, its output gathered.
struct Child {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string output;

    void Start(const std::string& exe, const std::vector<std::string>& args)
    {
        int i[2], o[2];
        ASSERT_EQ(pipe(i), 0);
        ASSERT_EQ(pipe(o), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(i[0], STDIN_FILENO);
            dup2(o[1], STDOUT_FILENO);
            dup2(o[1], STDERR_FILENO);
            close(i[1]);
            close(o[0]);
            unsetenv("DISPLAY");
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (chdir("/") != 0)
                _exit(120);
            execv(exe.c_str(), argv.data());
            _exit(121);
        }
        close(i[0]);
        close(o[1]);
        in = i[1];
        out = o[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
    }
    void Drain()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0)
            output.append(buf, static_cast<size_t>(n));
    }
    // Waits up to ms for want to appear count times in the output.
    bool WaitFor(const std::string& want, int ms, int count = 1)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            Drain();
            int seen = 0;
            for (size_t at = output.find(want); at != std::string::npos; at = output.find(want, at + 1))
                ++seen;
            if (seen >= count)
                return true;
            usleep(20000);
        }
        return false;
    }
    void Type(const std::string& line) { ASSERT_EQ(write(in, line.data(), line.size()), (ssize_t)line.size()); }
    // Forgets an ended program's pipes and output, to start it again.
    void Reset()
    {
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
        in = out = -1;
        output.clear();
    }
    int Exit(int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                Drain();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
    }
};

// The master double on a port of its own choosing: that port, or 0.
int StartMasterDouble(Child* master)
{
    master->Start(MASTER_DOUBLE_EXE, {"-port", "0", "-seconds", "300"});
    if (!master->WaitFor("listening on port ", 10000))
        return 0;
    return std::atoi(master->output.c_str() + master->output.find("port ") + 5);
}

} // namespace

// The shipped server.ini: a race weekend on the demo circuit, the summary
// without passwords, "!restart" starting the event again, SIGTERM a clean end.
TEST_F(MorvaleProcessTest, DedicatedServerHostsTheShippedWeekendAndRestartsOnCommand)
{
    std::string ini = Read("server.ini");
    ini.replace(ini.find("\npassword=\n"), 11, "\npassword=hunter2\n");
    ini.replace(ini.find("\nadmin_password=\n"), 17, "\nadmin_password=letmein\n");
    Write("server.ini", ini);
    Child server;
    server.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort())});
    ASSERT_TRUE(server.WaitFor("Track: Morvale Park", 30000)) << server.output;
    for (const char* line : {"Session name: Morvale Park Weekend", "Password: set", "Admin password: set",
                             "Bandwidth: medium", "Race: 6 laps", "Realistic weather"})
        EXPECT_NE(server.output.find(line), std::string::npos) << line << "\n" << server.output;
    EXPECT_EQ(server.output.find("hunter2"), std::string::npos);
    EXPECT_EQ(server.output.find("letmein"), std::string::npos);
    server.Type("!restart\n");
    EXPECT_TRUE(server.WaitFor("Track: Morvale Park", 30000, 2)) << server.output;
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
}

// Without server.ini the defaults hold: a race weekend named
// "dedicatedSession" on the first installed track.
TEST_F(MorvaleProcessTest, DedicatedServerWithoutServerIniRunsTheDefaults)
{
    ASSERT_EQ(unlink((dir_ + "/server.ini").c_str()), 0);
    Child server;
    server.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort())});
    ASSERT_TRUE(server.WaitFor("Track: Morvale Park", 30000)) << server.output;
    for (const char* line :
         {"Session name: dedicatedSession", "Max clients: 20", "Practice: 20 min", "Qualify: 20 min", "Warmup: 20 min"})
        EXPECT_NE(server.output.find(line), std::string::npos) << line << "\n" << server.output;
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
}

// Two servers on one machine need only their own game ports: a second one
// on a taken port fails loudly while the first runs on; one on another port
// runs beside it, and both report to the master server.
TEST_F(MorvaleProcessTest, ServersShareAMachineByTheirOwnPorts)
{
    Child master;
    const int masterPort = StartMasterDouble(&master);
    ASSERT_GT(masterPort, 0) << master.output;
    Write("morvale.ini", Read("morvale.ini") + "\n[master]\nserver=127.0.0.1:" + std::to_string(masterPort) + "\n");

    const int port1 = FreePort();
    Child first;
    first.Start(dir_ + "/morvale", {"-dedicated", std::to_string(port1)});
    ASSERT_TRUE(first.WaitFor("Track: Morvale Park", 30000)) << first.output;

    Child same;
    same.Start(dir_ + "/morvale", {"-dedicated", std::to_string(port1)});
    EXPECT_EQ(same.Exit(30000), 1) << same.output;
    // The reason is said once, in the closing line.
    const std::string reason = "Server not started: it cannot open its game port";
    EXPECT_NE(same.output.find("did not start: " + reason), std::string::npos) << same.output;
    EXPECT_EQ(same.output.find(reason), same.output.rfind(reason)) << same.output;
    EXPECT_EQ(first.Exit(0), -1); // still running

    int port2 = FreePort();
    while (port2 == port1)
        port2 = FreePort();
    Child second;
    second.Start(dir_ + "/morvale", {"-dedicated", std::to_string(port2)});
    ASSERT_TRUE(second.WaitFor("Track: Morvale Park", 30000)) << second.output;
    // The first report leaves once a server has run for ten seconds.
    EXPECT_TRUE(master.WaitFor(":" + std::to_string(port1) + " \"Morvale Park Weekend\"", 40000)) << master.output;
    EXPECT_TRUE(master.WaitFor(":" + std::to_string(port2) + " \"Morvale Park Weekend\"", 40000)) << master.output;
    for (Child* c : {&first, &second}) {
        kill(c->pid, SIGTERM);
        EXPECT_EQ(c->Exit(20000), 0) << c->output;
    }
}

// The links' ports: remote administration without a password stays closed
// and the server runs; a live-data port that is taken fails the start.
TEST_F(MorvaleProcessTest, DedicatedLinksOpenOrFailLoudly)
{
    Write("server.ini", "[remote_admin]\nenable=1\n");
    Child open;
    open.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort())});
    ASSERT_TRUE(open.WaitFor("Remote administration not opened: it needs a password", 30000)) << open.output;
    EXPECT_EQ(open.Exit(500), -1);
    kill(open.pid, SIGTERM);
    EXPECT_EQ(open.Exit(20000), 0) << open.output;

    // Held by the test on every address, as another program would hold it.
    const int held = socket(AF_INET6, SOCK_DGRAM, 0);
    int off = 0;
    setsockopt(held, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    getsockname(held, reinterpret_cast<sockaddr*>(&a), &n);
    const std::string port = std::to_string(ntohs(a.sin6_port));
    Write("server.ini", "[live]\nenable=1\nport=" + port + "\npassword=x\n");
    Child taken;
    taken.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort())});
    EXPECT_EQ(taken.Exit(30000), 1) << taken.output;
    EXPECT_NE(taken.output.find("did not start: Server not started: the live link cannot open port " + port),
              std::string::npos)
        << taken.output;
    // Nothing of a server that does not run: no summary, no event.
    for (const char* line : {"Session name: ", "Track: ", "Waiting - "})
        EXPECT_EQ(taken.output.find(line), std::string::npos) << line << "\n" << taken.output;
    close(held);
}

// What the operator gave is named when it cannot be used: a settings file
// of "-set params" that is missing ends the start; a rotation of tracks
// that are not installed falls back to the first installed one and says
// so; unknown switches are named and the start goes on. Under "-log" the
// log holds those lines and the console's, the summary before the event.
TEST_F(MorvaleProcessTest, DedicatedStartNamesWhatItCannotUse)
{
    Child missing;
    missing.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort()), "-set", "params", "nosuch.ini"});
    EXPECT_EQ(missing.Exit(30000), 1) << missing.output;
    EXPECT_NE(missing.output.find("did not start: Server not started: the settings file \"nosuch.ini\" (-set "
                                  "params) is missing"),
              std::string::npos)
        << missing.output;

    Write("elsewhere.ini", "[event]\ntrack=nowhere\ntrack2=neither\n");
    Child server;
    server.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort()), "-bogus", "-set", "params",
                                     "elsewhere.ini", "--help", "-log"});
    ASSERT_TRUE(server.WaitFor("Waiting - ", 30000)) << server.output;
    // The session's lines may follow the waiting line by a moment.
    ASSERT_TRUE(server.WaitFor("Track: ", 30000)) << server.output;
    for (const char* line :
         {"Unknown switch \"-bogus\" skipped; README.md lists the switches\n", "Unknown switch \"--help\" skipped",
          "Rotation: none of its tracks is installed; "
          "hosting \"Morvale Park\"",
          "Track: Morvale Park"})
        EXPECT_NE(server.output.find(line), std::string::npos) << line << "\n" << server.output;
    EXPECT_LT(server.output.find("Session name: dedicatedSession"), server.output.find("Track: Morvale Park"))
        << server.output;
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
    const std::string log = Read("log.txt");
    for (const char* line : {"Unknown switch \"-bogus\" skipped", "Rotation: none of its tracks is installed",
                             "Session name: dedicatedSession\n", "Track: Morvale Park\n", "Waiting - "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A live link into a file opens once the event has started, so it begins
// with the status dump (the event, the waiting session) and then carries
// the periodic classification.
TEST_F(MorvaleProcessTest, DedicatedLiveFileCarriesTheRaceData)
{
    const std::string file = dir_ + "/live.txt";
    Write("server.ini", "[live]\nenable=2\nfile=" + file + "\n");
    Child server;
    server.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort())});
    ASSERT_TRUE(server.WaitFor("Waiting - ", 30000)) << server.output;
    WaitForFile(file, "CLASSIFICATION\n", 10000);
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
    const std::string live = Read(file);
    EXPECT_EQ(live.rfind("EVENT\nRACE\n\nMorvale Park\n", 0), 0u) << live;
    for (const char* record : {"\n\nSESSION\nWAITING\n--\n0\n\n", "\n\nCLASSIFICATION\nWAITING\n--\n"})
        EXPECT_NE(live.find(record), std::string::npos) << record << "\n" << live;
    EXPECT_LT(live.find("SESSION\n"), live.find("CLASSIFICATION\n"));
}

// A live-data peer that starts the stream receives the status dump first:
// the event, then the current session.
TEST_F(MorvaleProcessTest, LivePeerStartingTheStreamGetsTheStatus)
{
    const int livePort = FreePort();
    Write("server.ini", "[live]\nenable=1\nport=" + std::to_string(livePort) + "\npassword=x\n");
    Child server;
    server.Start(dir_ + "/morvale", {"-dedicated", std::to_string(FreePort())});
    ASSERT_TRUE(server.WaitFor("Waiting - ", 30000)) << server.output;

    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(livePort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto send = [&](const std::string& d) {
        sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    // Sends the datagram every 200 ms until an answer starts with word: the
    // link opens a moment after the event has started. Bounded.
    auto ask = [&](const std::string& d, const std::string& word) {
        for (int i = 0; i < 100; ++i) {
            send(d);
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char buf[1500];
            const ssize_t n = recv(s, buf, sizeof buf, 0);
            if (n > 0 && std::string(buf, static_cast<size_t>(n)).rfind(word, 0) == 0)
                return std::string(buf, static_cast<size_t>(n));
        }
        return std::string();
    };
    EXPECT_NE(ask("CONNECT\nx\n", "OK\n"), "");
    const std::string msg = ask("START\n0\n0\n", "MSG\n");
    close(s);
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
    ASSERT_EQ(msg.rfind("MSG\n0\nEVENT\nRACE\n", 0), 0u) << msg;
    EXPECT_NE(msg.find("\n\nSESSION\nWAITING\n--\n0\n\n"), std::string::npos) << msg;
    EXPECT_LT(msg.find("EVENT"), msg.find("SESSION"));
}

namespace {

// A dedicated server on a port found free; when another program takes the
// port before the server binds it, again on another. The port, or 0.
int StartDedicated(Child* server, const std::string& exe)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreePort();
        server->Start(exe, {"-dedicated", std::to_string(port)});
        if (server->WaitFor("Waiting - ", 30000))
            return port;
        if (server->Exit(1000) == -1 || server->output.find("cannot open its game port") == std::string::npos)
            return 0;
        server->Reset();
    }
    return 0;
}

// The sessions of the host data the master double printed, in order: the
// byte after the event kind and the weekend's six session settings (a
// testing day and a quick event put it elsewhere).
std::vector<int> ReportedSessions(const std::string& output)
{
    std::vector<int> sessions;
    for (size_t at = output.find(" data "); at != std::string::npos; at = output.find(" data ", at + 1)) {
        std::vector<int> bytes;
        for (size_t i = at + 6; i + 1 < output.size() && isxdigit(output[i]) && isxdigit(output[i + 1]); i += 2)
            bytes.push_back(std::stoi(output.substr(i, 2), nullptr, 16));
        size_t i = 1; // dedicated flag
        for (int text = 0; text < 4 && i < bytes.size(); ++i)
            text += bytes[i] == 0;
        if (i + 7 < bytes.size())
            sessions.push_back(bytes[i] == 2 ? bytes[i + 7] : -1);
    }
    return sessions;
}

// A bot's race messages as "class class ...".
std::string Classes(int bot)
{
    const NetloadRaceMessage* m = nullptr;
    const int n = NetloadRaceLog(bot, &m);
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? " " : "") + std::to_string(m[i].cls);
    return text;
}

// A joining client's race data in order: header, timing lines, pit stalls,
// pit boards, grid and weather; an entry and its pit stall per entry; the
// sessions held so far (waiting up to the current one); the current session;
// each entry's status in every timed session held. Riders here have neither
// laps nor penalties, and none has left.
bool SyncInOrder(int bot)
{
    const NetloadRaceMessage* m = nullptr;
    const int n = NetloadRaceLog(bot, &m);
    int i = 0;
    for (int cls : {1, 14, 11, 13, 15, 9})
        if (i >= n || m[i++].cls != cls)
            return false;
    int entries = 0, sessions = 0, statuses = 0;
    for (; i + 1 < n && m[i].cls == 4 && m[i + 1].cls == 12; i += 2)
        ++entries;
    for (; i < n && m[i].cls == 2; ++i)
        ++sessions;
    if (entries == 0 || i >= n || m[i].cls != 3 || sessions != m[i].first + 1)
        return false;
    for (++i; i < n && m[i].cls == 5; ++i)
        ++statuses;
    return statuses == entries * (sessions - 1) && (i == n || (m[i].cls != 6 && m[i].cls != 7 && m[i].cls != 8));
}

// Index of the first class-10 notice of that code and session at or after
// from, or -1.
int FindNotice(int bot, int code, int session, int from)
{
    const NetloadRaceMessage* m = nullptr;
    const int n = NetloadRaceLog(bot, &m);
    for (int i = from; i < n; ++i)
        if (m[i].cls == 10 && m[i].subtype == code && m[i].first == session)
            return i;
    return -1;
}

} // namespace

// The race game's bots against a real dedicated server that reports to the
// master double: each bot is admitted on the shipped bike, receives a joining
// client's race data in order and then the session notices; the master
// receives the host data at each session change (practice as the riders
// arrive, qualify at the operator's "!start qualify").
TEST_F(MorvaleProcessTest, RaceBotsSynchroniseAndHearEverySessionChange)
{
    Child master;
    const int masterPort = StartMasterDouble(&master);
    ASSERT_GT(masterPort, 0) << master.output;
    Write("morvale.ini", Read("morvale.ini") + "\n[master]\nserver=127.0.0.1:" + std::to_string(masterPort) + "\n");
    Child server;
    const int port = StartDedicated(&server, dir_ + "/morvale");
    ASSERT_GT(port, 0) << server.output;

    constexpr int kBots = 3;
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = kBots;
    snprintf(o.server, sizeof o.server, "127.0.0.1:%d", port);
    o.game = NetloadRaceGame(dir_.c_str());
    ASSERT_NE(o.game, nullptr);
    NetloadReport r;
    ASSERT_EQ(NetloadBegin(&o, &r), 0);
    // Frames of the bots (30 ms each) until done() holds; bounded.
    auto frames = [&](int most, const auto& done) {
        for (int f = 0; f < most && !done(); ++f) {
            NetloadFrame();
            master.Drain();
            server.Drain();
        }
        return done();
    };
    auto inWorld = [&] {
        int n = 0;
        for (int i = 0; i < kBots; ++i)
            n += NetloadBotClient(i)->state == NET_CLIENT_IN_WORLD;
        return n == kBots;
    };
    auto reported = [&](int session) {
        const std::vector<int> s = ReportedSessions(master.output);
        return std::find(s.begin(), s.end(), session) != s.end();
    };
    EXPECT_TRUE(frames(2000, inWorld)) << server.output;
    // The first rider's entry starts practice.
    EXPECT_TRUE(frames(2000, [&] { return reported(RACE_SESSION_PRACTICE); })) << master.output;

    // What each bot has heard so far; the session notices come after it.
    int heard[kBots];
    for (int i = 0; i < kBots; ++i) {
        EXPECT_TRUE(SyncInOrder(i)) << "bot " << i << ": " << Classes(i);
        const NetloadRaceMessage* m = nullptr;
        heard[i] = NetloadRaceLog(i, &m);
    }
    server.Type("!start qualify\n");
    auto notified = [&] {
        for (int i = 0; i < kBots; ++i) {
            const int complete = FindNotice(i, RACE_NOTIFY_SESSION_STATE, RACE_SESSION_PRACTICE, heard[i]);
            if (complete < 0 || FindNotice(i, RACE_NOTIFY_SESSION, RACE_SESSION_QUALIFY, complete) < 0)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(frames(2000, notified)) << Classes(0) << "\n" << server.output;
    EXPECT_TRUE(frames(2000, [&] {
        const std::vector<int> s = ReportedSessions(master.output);
        const auto practice = std::find(s.begin(), s.end(), RACE_SESSION_PRACTICE);
        return std::find(practice, s.end(), RACE_SESSION_QUALIFY) != s.end();
    })) << master.output;
    EXPECT_NE(server.output.find("Qualify: In Progress"), std::string::npos) << server.output;

    NetloadEnd();
    NetloadRaceRelease();
    EXPECT_EQ(r.admitted, kBots);
    EXPECT_EQ(r.droppedDatagrams, 0);

    // Another installation, the same but for a tuned engine in the bike's
    // file: its bot is refused at entering, as any client whose bike differs.
    const std::string tuned = dir_ + "/tuned";
    const std::string make = "mkdir '" + tuned + "' && cd '" + tuned +
                             "' && for f in ../*; do case \"$f\" in ../bikes|../tuned) ;; *) ln -s \"$f\" . ;; esac; "
                             "done && cp -r ../bikes . && sed -i 's/^\tinertia = 0.035$/\tinertia = 0.036/' "
                             "bikes/demo1000/demo1000.cfg && grep -q 'inertia = 0.036' bikes/demo1000/demo1000.cfg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    NetloadOptions other;
    NetloadDefaults(&other);
    other.bots = 1;
    snprintf(other.server, sizeof other.server, "127.0.0.1:%d", port);
    other.game = NetloadRaceGame(tuned.c_str());
    ASSERT_NE(other.game, nullptr);
    NetloadRaceSetFirstBot(kBots);
    NetloadReport refused;
    ASSERT_EQ(NetloadBegin(&other, &refused), 0);
    EXPECT_TRUE(frames(1000, [] { return NetloadBotClient(0)->result[0] != 0; })) << server.output;
    EXPECT_NE(NetloadBotClient(0)->state, NET_CLIENT_IN_WORLD);
    NetloadEnd();
    NetloadRaceRelease();
    NetloadRaceSetFirstBot(0);
    EXPECT_EQ(refused.admitted, 0);
    EXPECT_EQ(refused.refused[NET_REFUSE_MISMATCH], 1) << server.output;
    EXPECT_EQ(refused.notAnswered, 0);

    // At its end the server sums up its life for the operator: its steps
    // timed, the three riders who left and the one refused for his bike.
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
    EXPECT_NE(server.output.find("Server steps: "), std::string::npos) << server.output;
    EXPECT_NE(server.output.find("drops: left 3, timeout 0, refused 0, banned 0, mismatch 1, ejected 0"),
              std::string::npos)
        << server.output;
}

// Bikes whose files break their physics (a fork 999 m long, on the server
// and the bots alike): each bot's bike flies off the track whenever it is
// put back, so after a few put backs without riding on it goes to the pit,
// where its world neither steps it nor puts it back, and the bots' run keeps
// to the server's clock.
TEST_F(MorvaleProcessTest, RaceBotsTakeABikeThatCannotBeRiddenToThePit)
{
    ASSERT_EQ(std::system(("sed -i 's/^front_length = 0.120$/front_length = 999/' '" + dir_ +
                           "/bikes/demo1000/geometry.cfg' && grep -q '^front_length = 999$' '" + dir_ +
                           "/bikes/demo1000/geometry.cfg'")
                              .c_str()),
              0);
    Child server;
    const int port = StartDedicated(&server, dir_ + "/morvale");
    ASSERT_GT(port, 0) << server.output;
    constexpr int kBots = 4;
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = kBots;
    snprintf(o.server, sizeof o.server, "127.0.0.1:%d", port);
    o.game = NetloadRaceGame(dir_.c_str());
    ASSERT_NE(o.game, nullptr);
    const NetloadRiderCodec codec = {SyncInitRiderSchema, SyncPackRiderState};
    NetloadRaceSetCodec(&codec);
    NetloadReport r;
    ASSERT_EQ(NetloadBegin(&o, &r), 0);
    auto takenOut = [&] {
        for (int i = 0; i < kBots; ++i) {
            NetloadRaceRiding ride;
            if (NetloadRaceRider(i, &ride) != 0 || ride.stops == 0)
                return false;
        }
        return true;
    };
    bool out = false;
    for (int f = 0; f < 3000 && !out; ++f) {
        NetloadFrame();
        server.Drain();
        out = takenOut();
    }
    EXPECT_TRUE(out) << server.output;
    // In the pit it stays: a hundred frames more take no bike out again.
    for (int f = 0; f < 100; ++f)
        NetloadFrame();
    for (int i = 0; i < kBots; ++i) {
        NetloadRaceRiding ride;
        ASSERT_EQ(NetloadRaceRider(i, &ride), 0);
        EXPECT_EQ(ride.stops, 1) << "bot " << i;
        EXPECT_EQ(ride.world, 0) << "bot " << i;
        EXPECT_LT(ride.distance, 50.0f) << "bot " << i;
    }
    NetloadEnd();
    NetloadRaceRelease();
    NetloadRaceSetCodec(nullptr);
    EXPECT_EQ(r.admitted, kBots);
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
}

namespace {

// The names of the folder's files that end with suffix.
std::vector<std::string> FilesEnding(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    closedir(d);
    return names;
}

int Count(const std::string& text, const std::string& want)
{
    int n = 0;
    for (size_t at = text.find(want); at != std::string::npos; at = text.find(want, at + 1))
        ++n;
    return n;
}

} // namespace

// A whole race weekend on loopback with three riding bots: the server's
// settings cut it to a minute of practice and a one-lap race without
// sighting or warm-up laps, a few seconds before the next rotation row.
// Run alone (ctest RUN_SERIAL): the bots' physics must keep to the wall clock
// the server keeps.
class MorvaleWeekendTest : public MorvaleProcessTest {};

TEST_F(MorvaleWeekendTest, BotsRideEverySessionToTheResultsAndTheNextRow)
{
    IniEdits edits = ShortWeekendEdits();
    edits.insert(edits.end(), {{"\nrestart_delay=300\n", "\nrestart_delay=5\n"},
                               {"\ntrack_paint=*\n", "\ntrack_paint=*\ntrack2=morvalepark\n"},
                               {"\nsave=0\nsave_session=\n", "\nsave=1\nsave_session=race\n"}});
    std::string missing;
    const std::string ini = EditIni(Read("server.ini"), edits, &missing);
    ASSERT_NE(ini, "") << missing;
    Write("server.ini", ini);
    Child server;
    const int port = StartDedicated(&server, dir_ + "/morvale");
    ASSERT_GT(port, 0) << server.output;

    constexpr int kBots = 3;
    const NetloadRiderCodec codec = {SyncInitRiderSchema, SyncPackRiderState};
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = kBots;
    snprintf(o.server, sizeof o.server, "127.0.0.1:%d", port);
    o.game = NetloadRaceGame(dir_.c_str());
    ASSERT_NE(o.game, nullptr);
    NetloadRaceSetCodec(&codec);
    NetloadReport r;
    ASSERT_EQ(NetloadBegin(&o, &r), 0);
    auto frames = [&](int most, const auto& done) {
        for (int f = 0; f < most && !done(); ++f) {
            NetloadFrame();
            server.Drain();
        }
        return done();
    };
    auto report = [&] {
        std::string text;
        for (int i = 0; i < kBots; ++i) {
            NetloadRaceRiding ride;
            NetloadRaceRider(i, &ride);
            text += "bot " + std::to_string(i) + ": builds " + std::to_string(ride.builds) + ", grid " +
                    std::to_string(ride.gridPlacements) + ", riding " + std::to_string(ride.framesRiding) +
                    " frames, " + std::to_string(static_cast<int>(ride.distance)) + " m\n";
        }
        return text + server.output;
    };
    auto riders = [&](const auto& test) {
        for (int i = 0; i < kBots; ++i) {
            NetloadRaceRiding ride;
            if (NetloadRaceRider(i, &ride) != 0 || !test(ride))
                return false;
        }
        return true;
    };
    // Practice, the race from the grid, and the results: bounded by the
    // minute of practice, the pre-start, the lights and a lap (~95 s), with
    // room for the lap practice leaves open.
    EXPECT_TRUE(frames(20000, [&] { return Count(server.output, "Waiting - ") >= 2; })) << server.output;
    for (const char* line :
         {"Practice: In Progress", "Practice: Complete", "Race: Pre-Start", "Race: Start Sequence", "Race: Race Over"})
        EXPECT_NE(server.output.find(line), std::string::npos) << line << "\n" << server.output;
    EXPECT_TRUE(riders([](const NetloadRaceRiding& ride) {
        return ride.gridPlacements >= 1 && ride.distance > 3000.0f && ride.builds >= 1;
    })) << report();

    // The documents under their names in the shipped "exports" folder, the
    // XML's race classification with the three riders, each with its lap and
    // time, and the resume files in "resume".
    const std::string exports = dir_ + "/exports", resume = dir_ + "/resume";
    for (const char* suffix : {"-entries.html", "-practice_classification.html", "-race_classification.html",
                               "-race_analysis.html", "-race_startinggrid.html", "-morvalepark.xml"})
        EXPECT_EQ(FilesEnding(exports, suffix).size(), 1u) << suffix;
    for (const char* suffix : {"-morvalepark.ini", "-morvalepark.grv", "-morvalepark.mrb", "-morvalepark.wet"})
        EXPECT_EQ(FilesEnding(resume, suffix).size(), 1u) << suffix;
    const std::vector<std::string> xml = FilesEnding(exports, "-morvalepark.xml");
    ASSERT_EQ(xml.size(), 1u);
    const std::string doc = Read(exports + "/" + xml[0]);
    const size_t race = doc.find("<Race>");
    ASSERT_NE(race, std::string::npos) << doc;
    const std::string classification = doc.substr(
        doc.find("<Classification>", race), doc.find("</Classification>", race) - doc.find("<Classification>", race));
    EXPECT_EQ(Count(classification, "<Entry "), kBots) << classification;
    EXPECT_EQ(Count(classification, "<Laps>1</Laps>"), kBots) << classification;
    EXPECT_EQ(Count(classification, "<Status>-</Status>"), kBots) << classification;
    EXPECT_EQ(Count(classification, "<RaceTime>-</RaceTime>"), 0) << classification;

    // After the delay the next row: the bots build their world again and
    // ride its practice.
    EXPECT_TRUE(frames(3000, [&] { return Count(server.output, "Practice: In Progress") >= 2; })) << server.output;
    NetloadRaceRiding before[kBots];
    for (int i = 0; i < kBots; ++i)
        NetloadRaceRider(i, &before[i]);
    int bot = 0;
    EXPECT_TRUE(frames(1000, [&] {
        bot = 0;
        return riders([&](const NetloadRaceRiding& ride) {
            const NetloadRaceRiding& was = before[bot++];
            return ride.builds > was.builds && ride.distance > was.distance + 200.0f;
        });
    })) << report();

    server.Type("!restart\n");
    EXPECT_TRUE(frames(1000, [&] { return Count(server.output, "Track: Morvale Park") >= 3; })) << server.output;
    NetloadEnd();
    NetloadRaceRelease();
    NetloadRaceSetCodec(nullptr);
    EXPECT_EQ(r.admitted, kBots);
    EXPECT_EQ(r.droppedDatagrams, 0);
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.Exit(20000), 0) << server.output;
}
