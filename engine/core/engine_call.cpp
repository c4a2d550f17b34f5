// The dispatcher serves the start-up's own services so far; every other
// opcode answers 0 until the full table joins.
#include "engine/core/engine_call.h"

#include "engine/core/sys_main.h"
#include "engine/core/sys_seams.h"
#include "engine/core/sys_window.h"
#include "interface/engine_call.h"

#include <cstdarg>

// Pulls the arguments an opcode expects off the variable list and passes them to its service, so
// callers must pass exactly the types read here. The seven display settings go through an array
// because C++ does not fix the order in which arguments inside one call are evaluated. The server
// name case leaves result at 0.
int EngineCall(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    int result = 0;
    switch (opcode) {
    case EC_SYS_CONSOLE_GET_INPUT:
        result = SysConsoleGetInput(va_arg(args, char*));
        break;
    case EC_SYS_CONSOLE_PRINT:
        result = SysConsolePrint(va_arg(args, const char*));
        break;
    case EC_SYS_REQUEST_QUIT:
        result = SysRequestQuit();
        break;
    case EC_SYS_SET_DISPLAY_SETTINGS: {
        int v[7];
        for (int& x : v)
            x = va_arg(args, int);
        result = SysSetDisplaySettings(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        break;
    }
    case EC_NET_SERVER_GET_NAME:
        NetServerGetName(va_arg(args, char*));
        break;
    default:
        break;
    }
    va_end(args);
    return result;
}
