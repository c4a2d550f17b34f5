// EngineCall: the game module's one entry into the engine's services. One
// bounds test and one indexed jump pick the opcode's case, which reads the
// slots that the opcode table gives and calls the handler named there.
#pragma once

#include <cstdarg>

// Runs the service of opcode with that opcode's arguments and returns its
// result; 0 for an opcode without a service, without reading any argument.
int EngineCall(int opcode, ...);

// EngineCall over an argument list the caller has started; args is left as
// it was given.
int EngineCallV(int opcode, va_list args);
