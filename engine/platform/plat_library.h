// Shared objects opened at run time (input plug-ins, tracker libraries, the
// sound library), over dlopen. Plug-ins are opened only by paths holding '/',
// never through the loader's search path, so a plug-in named in a folder is
// that file and no other; system libraries are opened by their fixed names.
#pragma once

// Opens the shared object at path; a handle, or null when path holds no '/'
// or the loader refuses it (the reason is written to stderr).
void* PlatLibOpen(const char* path);

// Opens a system library by the Windows name the engine asks for ("soft_oal.dll"
// and "openal32.dll" are OpenAL Soft, libopenal.so.1), through the loader's
// search path; null for a name without a Linux counterpart or when the
// library is not installed.
void* PlatLibOpenSystem(const char* name);

// Address of an exported symbol, or null.
void* PlatLibSymbol(void* library, const char* name);

void PlatLibClose(void* library);
