// Race control of the server: administrators' commands and polls that
// passed (go to a session, disqualify, reset the track), the gate that lets
// a poll start and says who may vote, and the server console's commands,
// private messages and chat.
#pragma once

// GE_SRV_CLIENT_REQUEST: 0 the pending poll may start; 1 a spectator may
// not start it now; 2 race-control polls are off during the race.
int SrvOnPollCreate();
// GE_SRV_RACE_CONTROL: the admin command of that client, or with -1 the
// poll that has just passed. 0.
int SrvOnRaceControlRequest(int clientId);
// Resolves "#number" (a rider's race number) or the start of a name at the
// start of text: the rest of the text after it and its blanks, or null when
// it names nobody or several.
const char* CmdFindRiderServer(int* clientId, const char* text);
// A line typed into the server console: "!" commands, "@rider text" private
// messages, anything else chat to everybody. 0, or 1 when not recognised,
// naming nobody, or a chat line the network layer did not send (no server,
// or held past the console's chat allowance).
int CmdConsoleCommand(const char* line);
