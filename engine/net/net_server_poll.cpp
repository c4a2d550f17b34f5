// Polls and votes: a peer's POLL_CREATE and VOTE, and the close that counts
// the votes and acts on the outcome. The server decides the share a poll
// needs, whatever the requester asked.
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"

using namespace netsrv;

namespace {

void SendVoteInfo(NetPeer* p)
{
    uint8_t out[16];
    Queue(p, out, Build(out, {NET_MSG_VOTE_INFO, gSrv.poll.number, p->mayVote, p->vote}));
}

void AnswerPoll(NetPeer* p, int code, int detail)
{
    uint8_t out[12];
    Queue(p, out, Build(out, {NET_MSG_POLL_ANSWER, code, detail}));
}

// The share a poll needs is the server's: 50 % to start a session or reset
// the track, 60 % for everything else, whatever the requester asked.
int PollPercentage(int kind, int value)
{
    return kind == NET_POLL_COMMAND && (value == 1 || value == 3) ? 50 : 60;
}

} // namespace

// Refusals go as a POLL_ANSWER to the requester alone: code 3 when polls are disabled, 1 while one
// is running, 2 too soon after the last, 4 when the game's callback objects. An opened poll is
// announced to everybody.
int netsrv::HandlePollCreate(NetPeer* p, BinBuffer* r)
{
    const int kind = BufReadS32(r);
    const int value = BufReadS32(r);
    BufReadS32(r); // the requester's percentage
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_POLL_DATA_SIZE, &bytes, &n) != 0)
        return Malformed();
    NetPoll* poll = &gSrv.poll;
    if (gSrv.pollsDisabled) {
        AnswerPoll(p, 3, 0);
        return 0;
    }
    if (poll->running) {
        AnswerPoll(p, 1, 0);
        return 0;
    }
    // The spacing counts from the last poll's opening, not its close. The number is 0 until a poll
    // has opened, so the first need not wait.
    if (poll->number > 0 && Since(gSrv.time, poll->start) < NET_POLL_SPACING_MS) {
        AnswerPoll(p, 2, 0);
        return 0;
    }
    // Filled before the callback, which can read the proposal through NetServerGetPoll. A refusal
    // leaves number, start and running as they were, so it costs no spacing.
    poll->creator = p->clientId;
    poll->kind = kind;
    poll->value = value;
    poll->percentage = PollPercentage(kind, value);
    poll->dataLength = n;
    memcpy(poll->data, bytes, static_cast<size_t>(n));
    // Reset before the callback too, so that a right or vote it sets with NetServerSetPeerVote
    // survives.
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* o = &gSrv.peers[i];
        if (o->state == NET_PEER_ENTERED) {
            o->mayVote = 1;
            o->vote = 0;
        }
    }
    const int verdict = Raise(NET_SRV_EV_POLL, 0, 0, 0);
    // The callback may have dropped the requester; its slot is then free, and the poll is not
    // opened.
    if (p->state == NET_PEER_FREE)
        return 0;
    if (verdict != 0) {
        AnswerPoll(p, 4, verdict);
        return 0;
    }
    ++poll->number;
    poll->start = gSrv.time;
    poll->running = 1;
    uint8_t out[28 + NET_POLL_DATA_SIZE];
    const int length = Build(out, {NET_MSG_POLL_INFO, poll->number, NET_POLL_OPENED, poll->creator, kind, value},
                             poll->data, poll->dataLength);
    NetServerSendToOthers(out, length, 0);
    // The creator counts as a yes, set before the loop below so that its own VOTE_INFO shows it.
    p->vote = 2;
    for (int i = 0; i < gSrv.maxClients; ++i) {
        if (gSrv.peers[i].state == NET_PEER_ENTERED)
            SendVoteInfo(&gSrv.peers[i]);
    }
    return 0;
}

int netsrv::HandleVote(NetPeer* p, BinBuffer* r)
{
    const int number = BufReadS32(r);
    const int vote = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed();
    if (!gSrv.poll.running || number != gSrv.poll.number || !p->mayVote)
        return 1;
    // A later vote replaces the earlier one until the close, which counts 2 as yes and 1 as no;
    // other values abstain.
    p->vote = vote;
    SendVoteInfo(p);
    return 0;
}

int NetServerClosePoll()
{
    NetPoll* poll = &gSrv.poll;
    if (!poll->running || Since(gSrv.time, poll->start) < NET_POLL_LENGTH_MS)
        return 1;
    int yes = 0, no = 0;
    for (int i = 0; i < gSrv.maxClients; ++i) {
        const NetPeer* o = &gSrv.peers[i];
        if (o->state != NET_PEER_ENTERED || !o->mayVote)
            continue;
        yes += o->vote == 2;
        no += o->vote == 1;
    }
    poll->running = 0;
    // More than the share must say yes: at 60 %, 5 votes need 5 * 60 / 100 + 1 = 4. With no votes
    // the need is 1, so the poll fails.
    const int passed = yes >= (yes + no) * poll->percentage / 100 + 1;
    uint8_t out[24];
    NetServerSendToOthers(out, Build(out, {NET_MSG_POLL_INFO, poll->number, NET_POLL_CLOSED, yes, no, passed}), 0);
    if (!passed)
        return 0;
    // For a command the event carries client -1, with which NetServerGetAdminCommand hands out the
    // poll's value and data. Other kinds end with the announcement.
    if (poll->kind == NET_POLL_BAN)
        NetServerBanAndEject(poll->value, NET_BAN_POLL);
    else if (poll->kind == NET_POLL_KICK)
        NetServerEject(poll->value, 0);
    else if (poll->kind == NET_POLL_COMMAND)
        Raise(NET_SRV_EV_ADMIN, -1, 0, 0);
    return 0;
}
