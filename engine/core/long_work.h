// Long start-up work that opens no file between its steps (terrain pictures
// drawn and read back, textures compressed for the cache, track graphics
// built) calls LongWorkStep between them, as file reads pass the file
// layer's hook: while the runtime has set a hook, during start-up only, a
// quit asked meanwhile is taken there instead of after the work.
#pragma once

typedef void (*LongWorkHook)();

// nullptr removes the hook.
void LongWorkSetHook(LongWorkHook hook);
// Calls the hook when one is set; costs a load and a test otherwise. The
// hook may end the process.
void LongWorkStep();
