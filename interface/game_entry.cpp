// GameEntry: routes each command to the handler the game module bound to it,
// as the command table says.
#include "interface/game_entry.h"

namespace {

enum GeResult { HANDLER, ZERO, ONE };

#define GE_RESULT(value, NAME, result, handler) result,
constexpr GeResult kResults[] = {GAME_ENTRY_COMMANDS(GE_RESULT)};
#undef GE_RESULT

#define GE_VALUE(value, NAME, result, handler) value,
constexpr int kValues[] = {GAME_ENTRY_COMMANDS(GE_VALUE)};
#undef GE_VALUE

constexpr bool CommandsInOrder()
{
    for (int i = 0; i < GAME_ENTRY_COMMAND_COUNT; i++) {
        if (kValues[i] != i)
            return false;
    }
    return true;
}
static_assert(sizeof(kValues) / sizeof(kValues[0]) == GAME_ENTRY_COMMAND_COUNT && CommandsInOrder());

GameEntryHandler sHandlers[GAME_ENTRY_COMMAND_COUNT];

} // namespace

int GameEntryBind(int command, GameEntryHandler handler)
{
    if (command < 0 || command >= GAME_ENTRY_COMMAND_COUNT || kResults[command] == ONE)
        return 1;
    sHandlers[command] = handler;
    return 0;
}

int GameEntry(int command, int a, int b)
{
    if (command < 0 || command >= GAME_ENTRY_COMMAND_COUNT)
        return 1;
    if (kResults[command] == ONE)
        return 1;
    // The local entry is set up only when the server accepted it.
    if (command == GE_CLI_SETUP_LOCAL_ENTRY && a != 0)
        return 0;
    const GameEntryHandler handler = sHandlers[command];
    const int result = handler ? handler(a, b) : 0;
    return kResults[command] == HANDLER ? result : 0;
}
