// A recording stand-in for the engine, for tests of game-module code: it
// takes the place of EngineCall behind gEngineCall, records every call with
// its slots as the opcode table gives them, and answers with scripted
// results or hands chosen opcodes on to the real engine core, so that code
// reading files and settings works on real fixture trees.
#pragma once

#include <cstdint>

constexpr int FAKE_ENGINE_MAX_SLOTS = 20;

// One slot as the engine read it.
struct FakeSlot {
    char kind;     // 'i', 'p', 'f' or 'c'
    int i;         // int and char slots (a char zero-extended)
    const void* p; // pointer slots
    float f;       // float slots
};

struct FakeCall {
    int opcode;
    int slotCount; // -1 for a value that has no service at all
    FakeSlot slots[FAKE_ENGINE_MAX_SLOTS];
};

// Scripted behaviour of one opcode: may write through the call's pointer
// slots; its result is the call's.
typedef int (*FakeEngineHandler)(const FakeCall* call);

// Forgets every call and script and makes the fake the game module's engine.
void FakeEngineStart();
// Where the dialogs opened, items found, item services and language keys
// the game code uses are appended, one "<op> <dialog> [<item>]" or
// "<op> <key>" a line; null: the build tree's ui_uses.txt.
void FakeEngineRecordUiUses(const char* path);
// Leaves the game module without an engine.
void FakeEngineStop();

// The entry the game module calls in place of EngineCall.
int FakeEngineCall(int opcode, ...);

// Scripts: a constant result, a handler, or the real engine's service. The
// last one set for an opcode wins; without any the result is 0.
void FakeEngineSetResult(int opcode, int result);
void FakeEngineSetHandler(int opcode, FakeEngineHandler handler);
void FakeEnginePassThrough(int opcode);
// The real service without a record of the call, for long runs that would
// otherwise keep millions of calls.
void FakeEnginePassThroughUnrecorded(int opcode);
// The real services of files, folder listings, INI, slash-key configuration
// and document files.
void FakeEnginePassThroughFiles();

// The caller's buffers die with its frame, often before the test reads the
// call: from now on (until the next start) each call of opcode records a copy
// of its input slot, and the recorded slot points at the copy. bytes < 0 keeps
// a text up to its terminator.
void FakeEngineKeepSlot(int opcode, int slot, int bytes);

int FakeEngineCallCount();
// The index-th call since the start (0 = first); null when out of range.
const FakeCall* FakeEngineGetCall(int index);
// How often, and the last time, opcode was called; null when never.
int FakeEngineCountOf(int opcode);
const FakeCall* FakeEngineLastCall(int opcode);

// "EC_..." of an opcode, null for a value without a service; and its slot
// kinds ("ipf", "" for none).
const char* FakeEngineOpcodeName(int opcode);
const char* FakeEngineOpcodeKinds(int opcode);
