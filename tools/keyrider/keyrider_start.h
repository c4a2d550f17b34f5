// keyrider on the starting grid: whether the bike is held on its grid slot
// (throttle shut, brake on, no lean keys, no reset) while the race waits for
// its start, as a racer holds his bike until the lights go out. Read from
// what the plug-in interface tells of the session, kept apart from the keys
// so that a start can be stepped through without a game.
#pragma once

struct KrStart {
    int session; // 0 waiting .. 4 race
    int state;   // the session's state, as the client's copy has it
};

// A new session (RaceSession).
void KrStartSession(KrStart* s, int session, int state);
// A change of state (RaceSessionState). The race's start sequence comes as
// "running" here, and its end, the start itself, comes as no change at all.
void KrStartSessionState(KrStart* s, int session, int state);
// The state at every network tick (RaceClassification): the client's own,
// the start sequence as such and the start when its time has come.
void KrStartTick(KrStart* s, int session, int state);
// 1 while the bike is held on its slot: the race's pre-start and its start
// sequence.
int KrStartHold(const KrStart* s);
