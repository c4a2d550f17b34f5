// Line reading, numbers, datagram building and the password-guess brake of
// the live race-data link and remote administration.
#include "engine/net/net_text_link.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_server_record.h"
#include "engine/platform/plat_log.h"

int NetTextReadLine(BinBuffer* reader, char* line)
{
    line[0] = 0;
    if (!NetTextHasMore(reader))
        return 1;
    BufReadLine(reader, line, NET_TEXT_LINE_SIZE);
    return 0;
}

int NetTextOpenDatagram(int socket, const void* data, int length, void (*onConnect)(BinBuffer*, const NetAddress*),
                        NetAddress* from, BinBuffer* reader, char* word)
{
    *from = {};
    SockGetSender(socket, from);
    BufReaderInit(reader, data, length);
    if (NetTextReadLine(reader, word) != 0)
        return 1;
    if (!NetTextIsWord(word, "CONNECT"))
        return 0;
    onConnect(reader, from);
    return 1;
}

int NetTextHasMore(const BinBuffer* reader)
{
    return reader->pos < reader->length;
}

int NetTextParseInt(const char* line, int* outValue)
{
    *outValue = 0;
    const char* p = line;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!*p)
        return 1;
    int64_t v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 1;
        v = v * 10 + (*p - '0');
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            return 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return 1;
    *outValue = static_cast<int>(v);
    return 0;
}

int NetTextIsWord(const char* word, const char* keyword)
{
    return StrICmp1252(word, keyword) == 0;
}

int NetTextOpenSocket(int port, const char* link, int* outPort)
{
    *outPort = 0;
    const int socket = port > 0 && port <= 65535 ? SockOpen(static_cast<uint16_t>(port), SOCK_KIND_UDP6) : -1;
    if (socket < 0) {
        PlatLogError("%s: cannot open port %d", link, port);
        return -1;
    }
    NetAddress bound = {};
    SockGetSender(socket, &bound);
    *outPort = SockGetAddressPort(&bound);
    return socket;
}

int NetTextCheckPassword(const char* password, const char* link)
{
    if (password && strlen(password) >= NET_TEXT_PASSWORD_SIZE) {
        PlatLogError("%s: the password is longer than %d bytes", link, NET_TEXT_PASSWORD_SIZE - 1);
        return 1;
    }
    return 0;
}

int NetTextBuild(uint8_t* out, const char* const* lines, int count)
{
    BinBuffer w;
    BufWriterInit(&w, out, NET_MAX_DATAGRAM);
    for (int i = 0; i < count; ++i) {
        if (BufWriteLine(&w, lines[i]) != 0)
            return 0;
    }
    return w.length;
}

// ---- Password-guess brake ----------------------------------------------------

namespace {

int32_t Age(int32_t now, int32_t then)
{
    return netsrv::Since(now, then);
}

// The brake's key: an IPv4 address whole, an IPv6 address by its /64.
void BrakeKey(const NetAddress* from, uint8_t key[16])
{
    netsrv::CanonicalIp(from, key);
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (from->family == NET_FAMILY_IPV6 && memcmp(key, kMapped, sizeof kMapped) != 0)
        memset(key + 8, 0, 8);
}

int FindRow(const NetGuessBrake* b, const uint8_t key[16])
{
    for (int i = 0; i < b->rowCount; ++i) {
        if (memcmp(b->ip[i], key, 16) == 0)
            return i;
    }
    return -1;
}

// Wrong passwords noted within the last pause, newest first in the ring.
int RecentWrong(const NetGuessBrake* b, int32_t now)
{
    int count = 0;
    for (int k = 1; k <= b->recentFilled; ++k) {
        const int slot = (b->recentNext - k + NET_GUESS_BURST) % NET_GUESS_BURST;
        if (Age(now, b->recent[slot]) >= NET_GUESS_PAUSE_MS)
            break;
        ++count;
    }
    return count;
}

} // namespace

int NetGuessBlocked(const NetGuessBrake* b, const NetAddress* from, int32_t now)
{
    if (RecentWrong(b, now) >= NET_GUESS_BURST)
        return 1;
    uint8_t key[16];
    BrakeKey(from, key);
    const int row = FindRow(b, key);
    return row >= 0 && b->wrong[row] && Age(now, b->lastWrong[row]) < NET_GUESS_PAUSE_MS;
}

namespace {

// The address's row, made (the longest quiet one making way when the table
// is full) when it has none.
int TakeRow(NetGuessBrake* b, const NetAddress* from, int32_t now)
{
    uint8_t key[16];
    BrakeKey(from, key);
    int row = FindRow(b, key);
    if (row >= 0)
        return row;
    if (b->rowCount < NET_GUESS_ROWS) {
        row = b->rowCount++;
    } else {
        int32_t oldestAge = -1;
        for (int i = 0; i < NET_GUESS_ROWS; ++i) {
            const int32_t age = Age(now, b->lastSeen[i]);
            if (age > oldestAge) {
                oldestAge = age;
                row = i;
            }
        }
    }
    memcpy(b->ip[row], key, 16);
    b->wrong[row] = 0;
    b->lastSeen[row] = now;
    return row;
}

} // namespace

int NetGuessJoinBlocked(NetGuessBrake* b, const NetAddress* from, int32_t now)
{
    uint8_t key[16];
    BrakeKey(from, key);
    const int row = FindRow(b, key);
    if (row >= 0 && b->wrong[row] && Age(now, b->lastWrong[row]) < NET_GUESS_PAUSE_MS)
        return 1;
    // Closing the join to everyone would let guessing lock the riders out;
    // known guessers are held to part of the burst instead. Only several
    // wrong passwords make an address known: a rider who mistyped keeps the
    // newcomers' share, and so does one held back while a crowd's first
    // guesses filled the second. A newcomer held back that asks again
    // sooner than any client repeats (a crowd's address hammering) is held
    // back unheard, so that a crowd spends the newcomers' share once, not
    // for as long as it guesses.
    const bool known =
        row >= 0 && b->wrong[row] >= NET_GUESS_KNOWN_WRONGS && Age(now, b->lastSeen[row]) < NET_GUESS_FORGET_MS;
    const bool hammering = row >= 0 && !known && Age(now, b->lastSeen[row]) < NET_GUESS_RETRY_MS;
    if (!hammering && RecentWrong(b, now) < (known ? NET_GUESS_KNOWN_BURST : NET_GUESS_BURST))
        return 0;
    b->lastSeen[TakeRow(b, from, now)] = now;
    return 1;
}

void NetGuessNoteWrong(NetGuessBrake* b, const NetAddress* from, int32_t now)
{
    b->recent[b->recentNext] = now;
    b->recentNext = (b->recentNext + 1) % NET_GUESS_BURST;
    if (b->recentFilled < NET_GUESS_BURST)
        ++b->recentFilled;
    const int row = TakeRow(b, from, now);
    // A guesser quiet past the forgetting is counted afresh.
    if (Age(now, b->lastSeen[row]) >= NET_GUESS_FORGET_MS)
        b->wrong[row] = 0;
    if (b->wrong[row] < UINT8_MAX)
        ++b->wrong[row];
    b->lastWrong[row] = b->lastSeen[row] = now;
}

int NetTextJudgeConnect(BinBuffer* reader, const NetAddress* from, int peerState, const NetAddress* peer,
                        const char* password, NetGuessBrake* brake, int32_t now)
{
    const bool fromPeer = peerState != NET_TEXT_PEER_NONE && SockAddressEquals(peer, from);
    // The peer's own CONNECT is never braked: it has shown its password.
    if (!fromPeer && NetGuessBlocked(brake, from, now))
        return NET_TEXT_CONNECT_IGNORED;
    if (peerState != NET_TEXT_PEER_NONE) {
        if (!fromPeer)
            return NET_TEXT_CONNECT_FULL;
        return peerState == NET_TEXT_PEER_STARTED ? NET_TEXT_CONNECT_IGNORED : NET_TEXT_CONNECT_AGAIN;
    }
    char line[NET_TEXT_LINE_SIZE];
    NetTextReadLine(reader, line);
    if (password[0] && std::strcmp(line, password) != 0) {
        NetGuessNoteWrong(brake, from, now);
        return NET_TEXT_CONNECT_WRONG;
    }
    return NET_TEXT_CONNECT_ADMITTED;
}

int NetTextConnectAnswer(int verdict, uint8_t* out)
{
    switch (verdict) {
    case NET_TEXT_CONNECT_FULL: {
        const char* lines[] = {"FULL"};
        return NetTextBuild(out, lines, 1);
    }
    case NET_TEXT_CONNECT_WRONG: {
        const char* lines[] = {"WRONGPASSWORD"};
        return NetTextBuild(out, lines, 1);
    }
    case NET_TEXT_CONNECT_AGAIN:
    case NET_TEXT_CONNECT_ADMITTED: {
        char id[NET_GAME_ID_SIZE];
        int version = 0;
        NetGetGameIdentity(id, &version);
        char versionText[16];
        snprintf(versionText, sizeof(versionText), "%d", version);
        const char* lines[] = {"OK", id, versionText};
        return NetTextBuild(out, lines, 3);
    }
    default:
        return 0;
    }
}
