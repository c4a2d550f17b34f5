// GameEntry: routes each command to the game module's handler as the command
// table says.
#include "interface/game_entry.h"

#include <type_traits>

#include "interface/game_seams.h"

namespace {

enum GeResult { HANDLER, ZERO, ONE };

typedef int (*GeRunFn)(int a, int b);

// Calls Handler with as many of (a, b) as it takes; a handler that gives no
// result, or none at all yet, answers 0.
template <auto Handler>
int GeRun(int a, int b)
{
    using F = decltype(Handler);
    if constexpr (std::is_null_pointer_v<F>) {
        return 0;
    } else if constexpr (std::is_invocable_v<F, int, int>) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, int, int>>) {
            Handler(a, b);
            return 0;
        } else {
            return Handler(a, b);
        }
    } else if constexpr (std::is_invocable_v<F, int>) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, int>>) {
            Handler(a);
            return 0;
        } else {
            return Handler(a);
        }
    } else {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            Handler();
            return 0;
        } else {
            return Handler();
        }
    }
}

struct GeRoute {
    int command;
    GeResult result;
    GeRunFn run;
};

#define NO_HANDLER nullptr
#define GE_ROUTE(value, NAME, result, handler) {value, result, GeRun<handler>},
constexpr GeRoute kRoutes[] = {GAME_ENTRY_COMMANDS(GE_ROUTE)};
#undef GE_ROUTE
#undef NO_HANDLER

constexpr bool RoutesInOrder()
{
    for (int i = 0; i < GAME_ENTRY_COMMAND_COUNT; i++) {
        if (kRoutes[i].command != i)
            return false;
    }
    return true;
}
static_assert(sizeof(kRoutes) / sizeof(kRoutes[0]) == GAME_ENTRY_COMMAND_COUNT && RoutesInOrder());

} // namespace

int GameEntry(int command, int a, int b)
{
    if (command < 0 || command >= GAME_ENTRY_COMMAND_COUNT)
        return 1;
    const GeRoute& route = kRoutes[command];
    if (route.result == ONE)
        return 1;
    // The local entry is set up only when the server accepted it.
    if (command == GE_CLI_SETUP_LOCAL_ENTRY && a != 0)
        return 0;
    const int result = route.run(a, b);
    return route.result == HANDLER ? result : 0;
}
