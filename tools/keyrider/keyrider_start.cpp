#include "tools/keyrider/keyrider_start.h"

#include "interface/plugin_api.h"

namespace {

constexpr int kRace = 4;

} // namespace

void KrStartSession(KrStart* s, int session, int state)
{
    s->session = session;
    s->state = state;
}

void KrStartSessionState(KrStart* s, int session, int state)
{
    s->session = session;
    // Only the tick tells the start sequence from the race running: taken
    // as the sequence until a tick says otherwise.
    s->state = session == kRace && state == PLUGIN_STATE_RUNNING ? PLUGIN_STATE_COMPLETE_OR_START : state;
}

void KrStartTick(KrStart* s, int session, int state)
{
    s->session = session;
    s->state = state;
}

int KrStartHold(const KrStart* s)
{
    return s->session == kRace && (s->state == PLUGIN_STATE_PRE_START || s->state == PLUGIN_STATE_COMPLETE_OR_START);
}
