/*
 * Replays runs of session messages into a KrStart and checks after each one whether the bike is
 * held. Each message goes to the call for its kind, and KrStartHold is then compared with the
 * value the table expects. State carries over within a case, so the order of its messages matters,
 * while every case begins from a zeroed KrStart.
 */
#include "tools/keyrider/keyrider_start.h"

#include "interface/plugin_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the plug-in interface tells of the sessions, in the order the game
// sends it, and whether keyrider holds the bike after each message.
enum Kind { SESSION, STATE, TICK };
struct Message {
    Kind kind;
    int session, state;
    // What KrStartHold must return once this message is in: 1 holds the bike, 0 lets it ride.
    int hold;
};

struct Case {
    const char* name;
    std::vector<Message> messages;
};

// The same state can call for different answers: PLUGIN_STATE_RUNNING lets session 1 ride, but in
// session 4 it holds as a STATE and releases as a TICK.
const Case kCases[] = {
    {"a testing day rides at once", {{SESSION, 1, PLUGIN_STATE_RUNNING, 0}, {TICK, 1, PLUGIN_STATE_RUNNING, 0}}},
    {"practice rides out of the pit; so does the session's end",
     {{SESSION, 1, PLUGIN_STATE_WAITING, 0},
      {STATE, 1, PLUGIN_STATE_RUNNING, 0},
      {TICK, 1, PLUGIN_STATE_RUNNING, 0},
      {STATE, 1, PLUGIN_STATE_COMPLETE_OR_START, 0}}},
    // The start sequence reaches the session-state export as "running": the
    // bike stays held until the client's own state is running.
    {"the race from the grid",
     {{SESSION, 4, PLUGIN_STATE_PRE_START, 1},
      {TICK, 4, PLUGIN_STATE_PRE_START, 1},
      {STATE, 4, PLUGIN_STATE_RUNNING, 1},
      {TICK, 4, PLUGIN_STATE_COMPLETE_OR_START, 1},
      {TICK, 4, PLUGIN_STATE_COMPLETE_OR_START, 1},
      {TICK, 4, PLUGIN_STATE_RUNNING, 0},
      {TICK, 4, PLUGIN_STATE_RUNNING, 0},
      {STATE, 4, PLUGIN_STATE_RACE_OVER, 0},
      {STATE, 4, PLUGIN_STATE_COMPLETE, 0}}},
    {"joined during the start sequence",
     {{SESSION, 4, PLUGIN_STATE_COMPLETE_OR_START, 1}, {TICK, 4, PLUGIN_STATE_RUNNING, 0}}},
    {"a warm-up lap is ridden, then the grid holds",
     {{SESSION, 4, PLUGIN_STATE_SIGHTING_LAP, 0},
      {STATE, 4, PLUGIN_STATE_WARMUP_LAP, 0},
      {TICK, 4, PLUGIN_STATE_WARMUP_LAP, 0},
      {STATE, 4, PLUGIN_STATE_RUNNING, 1},
      {TICK, 4, PLUGIN_STATE_RUNNING, 0}}},
    {"a new weekend after the race waits in no grid",
     {{SESSION, 4, PLUGIN_STATE_PRE_START, 1}, {SESSION, 0, PLUGIN_STATE_WAITING, 0}, {TICK, 1, 16, 0}}},
    {"nothing heard: rides", {}},
};

TEST(KeyriderStart, HoldsOnTheGridUntilTheStart)
{
    for (const Case& c : kCases) {
        KrStart s{};
        // The only check the case without messages gets, as its loop never runs.
        EXPECT_EQ(KrStartHold(&s), 0) << c.name;
        for (size_t i = 0; i < c.messages.size(); i++) {
            const Message& m = c.messages[i];
            if (m.kind == SESSION)
                KrStartSession(&s, m.session, m.state);
            else if (m.kind == STATE)
                KrStartSessionState(&s, m.session, m.state);
            else
                KrStartTick(&s, m.session, m.state);
            // Checking after every message, not just the last, catches a hold that comes or goes
            // one message early or late.
            EXPECT_EQ(KrStartHold(&s), m.hold) << c.name << ", message " << i;
        }
    }
}

} // namespace
