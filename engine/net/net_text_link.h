// What the two text links of a server share (the live race-data link and
// remote administration): reading a datagram line by line, decimal numbers
// that cannot overflow, sending a datagram of lines, the brake on password
// guessing and the answer to a CONNECT. Both speak plain UDP and end every
// line with a byte 10.
#pragma once

#include <cstdint>

#include "engine/core/bin_buffer.h"
#include "engine/net/sock.h"

// Room for any line of a datagram and its terminator.
constexpr int NET_TEXT_LINE_SIZE = NET_MAX_DATAGRAM + 1;
// A link's password is kept whole or refused: a cut one would let a prefix in.
constexpr int NET_TEXT_PASSWORD_SIZE = 100;

// The next line of the datagram into line (NET_TEXT_LINE_SIZE bytes); an
// empty text past the end. 1 when the datagram had ended before this line.
int NetTextReadLine(BinBuffer* reader, char* line);
// Opens a datagram that arrived on socket: its sender into from, reader
// over its bytes, and its first line (the command word, NET_TEXT_LINE_SIZE
// bytes) read. A CONNECT, which any sender may send, goes to onConnect with
// the reader past the word. 0 when the caller has the datagram to handle; 1
// when it holds no line or was a CONNECT.
int NetTextOpenDatagram(int socket, const void* data, int length, void (*onConnect)(BinBuffer*, const NetAddress*),
                        NetAddress* from, BinBuffer* reader, char* word);
// 1 while the reader has bytes left.
int NetTextHasMore(const BinBuffer* reader);
// A decimal line: optional sign, then digits only; 0 with the value, or 1
// (value 0) for anything else or a value outside int32.
int NetTextParseInt(const char* line, int* outValue);
// 1 when the word equals the keyword, A-Z folded.
int NetTextIsWord(const char* word, const char* keyword);
// Opens a link's plain UDP socket on port (1..65535): the handle, with the
// bound port in outPort, or -1 after a line naming the link and the port.
int NetTextOpenSocket(int port, const char* link, int* outPort);
// 0 when the password fits NET_TEXT_PASSWORD_SIZE, else 1 after a line
// naming the link (never the password).
int NetTextCheckPassword(const char* password, const char* link);
// Writes the lines, each followed by a byte 10, into out (NET_MAX_DATAGRAM
// bytes): the datagram's length, or 0 when they do not fit.
int NetTextBuild(uint8_t* out, const char* const* lines, int count);

// Password guessing is slowed: a CONNECT from an IP whose last wrong password
// is under a second old, or any CONNECT once ten wrong ones fell within the
// last second, goes unanswered. An IPv6 address counts by its /64, which one
// host owns whole. The table is large enough that an attack from many
// addresses keeps its rows rather than evicting them into strangers.
constexpr int NET_GUESS_ROWS = 1024;
constexpr int NET_GUESS_BURST = 10;
constexpr int NET_GUESS_PAUSE_MS = 1000;
// A server's join brake: known guessers (NET_GUESS_KNOWN_WRONGS wrong
// passwords, the last in the last ten minutes, counted from its last
// CONNECT) share half the burst, so that a rider who is none still finds
// room; a rider who mistyped once or twice is none. A newcomer held back is
// not heard again until it waits half a second, as a client does between
// its tries (a second).
constexpr int NET_GUESS_KNOWN_BURST = NET_GUESS_BURST / 2;
constexpr int NET_GUESS_KNOWN_WRONGS = 3;
constexpr int NET_GUESS_FORGET_MS = 10 * 60 * 1000;
constexpr int NET_GUESS_RETRY_MS = NET_GUESS_PAUSE_MS / 2;
struct NetGuessBrake {
    uint8_t ip[NET_GUESS_ROWS][16];
    int32_t lastWrong[NET_GUESS_ROWS];
    int32_t lastSeen[NET_GUESS_ROWS]; // last wrong password or CONNECT held back
    // Wrong passwords since the row was last forgotten (255 at most); 0
    // while lastWrong holds no time.
    uint8_t wrong[NET_GUESS_ROWS];
    int32_t rowCount;                // rows 0..rowCount-1 are in use
    int32_t recent[NET_GUESS_BURST]; // times of the last wrong passwords, a ring
    int32_t recentNext;              // the slot written next: the oldest once full
    int32_t recentFilled;
};
// 1 when a CONNECT from that address is to be ignored at now (ms).
int NetGuessBlocked(const NetGuessBrake* brake, const NetAddress* from, int32_t now);
// A server's join brake: 1 when a CONNECT from that address is to be ignored
// at now (ms). Its address's own second after a wrong password (a newcomer
// held back: its own half second), then the burst of all addresses: ten
// wrong passwords a second at most, of which known guessers get five, so
// that guessing from any number of addresses cannot keep a newcomer with
// the right password out.
int NetGuessJoinBlocked(NetGuessBrake* brake, const NetAddress* from, int32_t now);
// Notes a wrong password from that address at now.
void NetGuessNoteWrong(NetGuessBrake* brake, const NetAddress* from, int32_t now);

// ---- CONNECT on a link that admits one peer -----------------------------------

// Where the link's one peer stands; a started peer's CONNECT goes unanswered.
enum NetTextPeerState { NET_TEXT_PEER_NONE = 0, NET_TEXT_PEER_CONNECTED = 1, NET_TEXT_PEER_STARTED = 2 };
enum NetTextConnectVerdict {
    NET_TEXT_CONNECT_IGNORED = 0,  // no answer: guessing braked, or the started peer again
    NET_TEXT_CONNECT_FULL = 1,     // "FULL": another peer holds the link
    NET_TEXT_CONNECT_WRONG = 2,    // "WRONGPASSWORD", noted against the sender
    NET_TEXT_CONNECT_AGAIN = 3,    // "OK": the connected peer asked again
    NET_TEXT_CONNECT_ADMITTED = 4, // "OK": the sender is the new peer
};
// Judges a CONNECT from `from` whose password is the reader's next line, on
// a link whose peer (when peerState is not NET_TEXT_PEER_NONE) is peer. An
// empty link password admits anyone. Notes a wrong password in brake; the
// caller keeps the peer and its activity.
int NetTextJudgeConnect(BinBuffer* reader, const NetAddress* from, int peerState, const NetAddress* peer,
                        const char* password, NetGuessBrake* brake, int32_t now);
// The answer to a verdict into out (NET_MAX_DATAGRAM bytes): "OK" with the
// game's identity and data version, "FULL" or "WRONGPASSWORD"; its length,
// 0 when the verdict has none.
int NetTextConnectAnswer(int verdict, uint8_t* out);
