// join_guess: wrong join passwords against a running dedicated server from
// many loopback addresses at once, and a rider with the right password among
// them; the by-hand check of the server's join brake.
//   join_guess PORT PASSWORD [-addresses N] [-seconds S] [-every MS] [-rider AT]
//              [-mistype K]
// N addresses (default 256: 127.0.0.2 upwards) each send a wrong password
// every MS ms (default 10) for S seconds (default 30); from second AT
// (default 10) a rider on 127.0.0.1 tries once a second, as the game's
// client does, between the crowd's bursts: his first K tries (default 0)
// with a mistyped password, then the right one, asking for a challenge
// again when told his aged out. Prints the wrong-password answers of every
// second, their mean and the rider's wait from his first right try. Exits 1
// when a second held more than ten answers or the rider was not let in
// within 5 s of his first right try (the game's client gives up there), 2 on
// a bad command line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/sock_cipher.h"
#include "interface/game_module.h"

namespace {

BlowfishContext sCipher;

struct Guesser {
    int fd = -1;
    int challenge = 0;
    bool hasChallenge = false;
};

int SendTo(int fd, int port, std::vector<uint8_t> bytes)
{
    while (bytes.size() % 8 != 0)
        bytes.push_back(0x0a); // the cipher's padding
    BfEncipherBlocks(&sCipher, bytes.data(), static_cast<int>(bytes.size()));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return static_cast<int>(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
}

// The next datagram's first ints, deciphered; empty when none waits.
std::vector<int32_t> Receive(int fd)
{
    uint8_t buffer[2048];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0 || n % 8 != 0)
        return {};
    BfDecipherBlocks(&sCipher, buffer, static_cast<int>(n));
    std::vector<int32_t> ints;
    BinBuffer r;
    BufReaderInit(&r, buffer, static_cast<int>(n));
    for (int i = 0; i < 4 && i * 4 + 4 <= n; ++i)
        ints.push_back(BufReadS32(&r));
    return ints;
}

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    BinBuffer w;
    BufWriterInit(&w, out.data(), static_cast<int>(out.size()));
    for (int32_t v : values)
        BufWriteS32(&w, v);
    return out;
}

std::vector<uint8_t> Connection(int challenge, const char* password)
{
    std::vector<uint8_t> out(NET_MAX_DATAGRAM);
    BinBuffer w;
    BufWriterInit(&w, out.data(), static_cast<int>(out.size()));
    BufWriteS32(&w, NET_PACKET_CONNECTIONLESS);
    BufWriteS32(&w, NET_MSG_CONNECTION);
    BufWriteS32(&w, NET_PROTOCOL);
    BufWriteString(&w, ModGetModId());
    BufWriteS32(&w, ModGetDataVersion());
    BufWriteS32(&w, challenge);
    BufWriteString(&w, password);
    BufWriteS32(&w, 0);
    BufWriteS32(&w, 0);
    out.resize(static_cast<size_t>(w.length));
    return out;
}

int OpenFrom(uint32_t address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    const int big = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

const std::vector<uint8_t> kGetChallenge = Ints({NET_PACKET_CONNECTIONLESS, NET_MSG_GETCHALLENGE, NET_PROTOCOL});

int Usage(const char* why)
{
    fprintf(stderr,
            "join_guess: %s\nusage: join_guess PORT PASSWORD [-addresses N] [-seconds S] [-every MS] "
            "[-rider AT] [-mistype K]\n",
            why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage("a port and the server's password are needed");
    const int port = atoi(argv[1]);
    const std::string password = argv[2];
    int addresses = 256, seconds = 30, everyMs = 10, riderAt = 10, mistypes = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        const int v = atoi(argv[i + 1]);
        if (!strcmp(argv[i], "-addresses"))
            addresses = v;
        else if (!strcmp(argv[i], "-seconds"))
            seconds = v;
        else if (!strcmp(argv[i], "-every"))
            everyMs = v;
        else if (!strcmp(argv[i], "-rider"))
            riderAt = v;
        else if (!strcmp(argv[i], "-mistype"))
            mistypes = v;
        else
            return Usage("unknown switch");
    }
    if (port <= 0 || port > 65535 || addresses < 1 || addresses > 60000 || seconds < 1 || everyMs < 1 || mistypes < 0)
        return Usage("bad value");
    BfInit(&sCipher, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);

    std::vector<Guesser> guessers(static_cast<size_t>(addresses));
    for (int i = 0; i < addresses; ++i) {
        // 127.0.0.2 upwards, the rider keeping 127.0.0.1.
        guessers[i].fd = OpenFrom(0x7f000002u + static_cast<uint32_t>(i));
        if (guessers[i].fd < 0) {
            perror("join_guess: bind");
            return 2;
        }
    }
    Guesser rider;
    rider.fd = OpenFrom(0x7f000001u);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto msSince = [&](Clock::time_point t) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
    };
    std::vector<int> perSecond(static_cast<size_t>(seconds), 0);
    int otherAnswers = 0, lastOther = 0;
    int sent = 0, riderIn = -1, riderTries = 0, lastRiderTry = -1000000, lastRound = -1000000;
    // The rider's tries that carried his password (a mistyped one first),
    // and when the first right one went.
    int riderSent = 0, firstRight = -1;
    for (int now = 0; now < seconds * 1000; now = msSince(start)) {
        const bool burst = now - lastRound >= everyMs;
        if (burst) {
            lastRound = now;
            for (size_t i = 0; i < guessers.size(); ++i) {
                Guesser& g = guessers[i];
                if (g.hasChallenge) {
                    SendTo(g.fd, port, Connection(g.challenge, ("wrong" + std::to_string(sent % 1000)).c_str()));
                    ++sent;
                } else {
                    SendTo(g.fd, port, kGetChallenge);
                }
            }
        }
        // The rider's client keeps its own time: it sends between the crowd's
        // bursts, never right behind one, where each try would meet the
        // server at the burst's tail.
        if (!burst && now - lastRound >= everyMs / 2 && now >= riderAt * 1000 && riderIn < 0 &&
            now - lastRiderTry >= 1000) {
            lastRiderTry = now;
            ++riderTries;
            if (rider.hasChallenge) {
                const bool right = riderSent >= mistypes;
                if (right && firstRight < 0)
                    firstRight = now;
                ++riderSent;
                SendTo(rider.fd, port, Connection(rider.challenge, right ? password.c_str() : "mistyped"));
            } else {
                SendTo(rider.fd, port, kGetChallenge);
            }
        }
        for (Guesser& g : guessers) {
            for (std::vector<int32_t> a = Receive(g.fd); !a.empty(); a = Receive(g.fd)) {
                if (a[0] == NET_MSG_CHALLENGE && a.size() >= 2) {
                    g.challenge = a[1];
                    g.hasChallenge = true;
                } else if (a[0] == NET_MSG_CONNECTION_ANSWER && a.size() >= 3 && a[2] == NET_REFUSE_PASSWORD) {
                    const int second = msSince(start) / 1000;
                    ++perSecond[static_cast<size_t>(second < seconds ? second : seconds - 1)];
                } else if (a[0] == NET_MSG_CONNECTION_ANSWER && a.size() >= 3 && a[2] == NET_REFUSE_CHALLENGE) {
                    g.hasChallenge = false; // expired: asked for again, as a client would
                } else if (a[0] == NET_MSG_CONNECTION_ANSWER) {
                    ++otherAnswers;
                    lastOther = a.size() >= 3 ? a[2] : -1;
                }
            }
        }
        for (std::vector<int32_t> a = Receive(rider.fd); !a.empty(); a = Receive(rider.fd)) {
            if (a[0] == NET_MSG_CHALLENGE && a.size() >= 2) {
                rider.challenge = a[1];
                rider.hasChallenge = true;
                lastRiderTry = -1000000; // the CONNECTION goes at once
            } else if (a[0] == NET_MSG_CONNECTION_ANSWER && riderIn < 0 && a.size() >= 3) {
                const bool refused = a[1] == 2;
                if (refused && a[2] == NET_REFUSE_CHALLENGE)
                    rider.hasChallenge = false; // aged out: asked for again, as the game's client does
                else if (refused && a[2] == NET_REFUSE_PASSWORD && firstRight >= 0)
                    printf("the rider's right password was refused as wrong\n");
                else if (!refused || a[2] != NET_REFUSE_PASSWORD)
                    // Past the brake: admitted, or the game's verdict on the
                    // rider's empty join data, which is no concern here.
                    riderIn = msSince(start) - firstRight;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    int total = 0, most = 0;
    for (int s = 0; s < seconds; ++s) {
        printf("second %2d: %d answers\n", s, perSecond[s]);
        total += perSecond[s];
        most = perSecond[s] > most ? perSecond[s] : most;
    }
    printf("%d addresses sent %d wrong passwords in %d s: %d answered, %.1f a second, at most %d in a second\n",
           addresses, sent, seconds, total, static_cast<double>(total) / seconds, most);
    if (otherAnswers > 0)
        printf("%d other answers to the guesses (the last refusing for reason %d)\n", otherAnswers, lastOther);
    if (riderIn >= 0)
        printf("the rider was let in %.1f s after his first right try (%d tries, %d of them mistyped)\n",
               riderIn / 1000.0, riderTries, mistypes);
    else
        printf("the rider was not let in (%d tries, %d of them mistyped)\n", riderTries, mistypes);
    for (Guesser& g : guessers)
        close(g.fd);
    close(rider.fd);
    return most > 10 || riderIn < 0 || riderIn > 5000 ? 1 : 0;
}
