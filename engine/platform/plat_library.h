// Shared objects opened at run time (input plug-ins, tracker libraries), over
// dlopen. Only paths holding '/' are opened, never the loader's search path,
// so a plug-in named in a folder is that file and no other.
#pragma once

// Opens the shared object at path; a handle, or null when path holds no '/'
// or the loader refuses it (the reason is written to stderr).
void* PlatLibOpen(const char* path);

// Address of an exported symbol, or null.
void* PlatLibSymbol(void* library, const char* name);

void PlatLibClose(void* library);
