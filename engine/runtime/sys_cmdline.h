// The command line of the engine: split into an argument table in the
// engine's own way (quotes, separators, 128 entries) and applied as switches
// to the start-up state that the rest of the engine reads.
#pragma once

#include "engine/core/set_values.h"

#include <cstdint>
#include <cstdio>

constexpr int SYS_MAX_ARGS = 128;
constexpr int SYS_CONNECT_ADDRESS_SIZE = 1000;
constexpr int SYS_MOD_NAME_SIZE = 260;

// Start-up state set by the switches (cleared by SysClearStartState).
extern int gDedicated;     // "-dedicated" given
extern int gDedicatedPort; // its number; the port of every server the game starts (0 = default)
extern int gClientPort;    // "-clientport"; local port of every client connection (0 = default)
extern int gConnectMode;   // 0 menus, 1 "-testing", 2 "-directconnect", 3 "-connect"
extern char gConnectAddress[SYS_CONNECT_ADDRESS_SIZE];
extern char gModName[SYS_MOD_NAME_SIZE];
extern int gVrRequest;      // 0 none, 1 "-vr", 2 "-vro", 3 "-vrs"
extern FILE* gLogFile;      // "log.txt" of "-log", capped (SysOpenCappedLog)
extern FILE* gNetLogFile;   // "netlog.txt" of "-netlog"
extern FILE* gNetStatsFile; // "netstats.txt" of "-netstats"

// netlog.txt grows with every datagram, junk from strangers too: past this
// size it becomes netlog.old.txt (the one before is dropped) and a new
// netlog.txt begins, so the log holds at most twice this on disk.
constexpr int64_t SYS_NETLOG_MAX_BYTES = 64 << 20;
// Starts the next netlog.txt when the open one has reached
// SYS_NETLOG_MAX_BYTES; when it cannot be renamed, the log stops with a line
// saying so rather than grow on.
void SysCapNetLog();

// Builds the argument table from text, which is cut in place and must live
// as long as the table is used. Entry 0 is "exe".
void SysSplitCommandLine(char* text);

// Number of entries in the argument table, "exe" included.
int SysGetArgCount();

// The argument at index, or "" outside 0..count-1.
const char* SysGetArg(int index);

// Clears everything the switches set and closes the logs they opened; the
// argument table stays.
void SysClearStartState();

// A switch value the start cannot run with ("-dedicated abc"), as a line
// saying what is wrong; "" when there is none.
const char* SysCommandLineError();

// Applies the switches of the argument table to the start-up state.
void SysParseCommandLine();

// Copies gConnectAddress into out (1000 bytes). 0.
int SysGetConnectAddress(char* out);
