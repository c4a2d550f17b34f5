// Process services of the Linux platform layer: the command line as one text,
// the program's own folder, the user's Documents folder, and the file-size
// limit with what a write past it does.
#pragma once

#include <cstdint>

// Joins argv[1..argc-1] with single blanks into out (size bytes, always ended
// when size > 0), putting in double quotes every argument that is empty or
// holds a byte at or below 32, so that the engine's splitter gives the same
// arguments back. Returns the length of the whole text, which may exceed
// size - 1: call with size 0 to learn the buffer needed.
int PlatJoinArguments(int argc, const char* const* argv, char* out, int size);

// The folder that holds the running executable, with its trailing '/'; 0, or
// 1 (out "") when it cannot be found or does not fit into size bytes.
int PlatGetProgramFolder(char* out, int size);

// Makes the folder that holds the running executable (/proc/self/exe) the
// current folder; 0, or 1 when it cannot be found or entered.
int PlatEnterProgramFolder();

// The user's Documents folder without a trailing separator: $XDG_DOCUMENTS_DIR,
// else $HOME/Documents. 0, or 1 (out "") when neither names an existing
// folder or the path does not fit into size bytes.
int PlatGetDocumentsFolder(char* out, int size);

// A write past the process's file-size limit (ulimit -f) fails with EFBIG as
// a write to a full disk fails, rather than end the process with SIGXFSZ:
// the saves and logs already know what to do with a failed write. Process
// wide; once at start-up.
void PlatSetAsideFileSizeSignal();

// The process's file-size limit in bytes (RLIMIT_FSIZE, soft), or -1 for
// none; read by PlatReadFileSizeLimit, which start-up calls with the signal
// set aside, or at the first ask. Logs keep room below it for their last
// line, as below their own caps.
int64_t PlatFileSizeLimit();
// Reads the limit again (a test that set one); returns it as above.
int64_t PlatReadFileSizeLimit();
