// The dedicated server's console on Linux is the terminal it was started
// from: lines go to standard output, typed lines come from standard input
// without ever blocking, and SIGINT or SIGTERM stand for the Quit button.
#pragma once

// Takes over SIGINT and SIGTERM (and ignores SIGPIPE, so a closed output
// pipe cannot kill the server) and starts watching standard input. 0.
int PlatConsoleOpen();

// Gives the signals back to their previous handlers.
void PlatConsoleClose();

// 1 once for every time SIGINT or SIGTERM arrived since the last call.
int PlatConsoleTakeQuit();

// 1 while a SIGINT or SIGTERM waits to be taken, without taking it.
int PlatConsoleQuitPending();

// 1 with the next complete typed line in out (size bytes, cut to fit, turned
// from UTF-8 into single-byte codes, without its line end); 0 when no whole
// line is waiting. Never blocks. End of input (or no input at all) only stops
// the reading; the server goes on.
int PlatConsoleReadLine(char* out, int size);

// Writes text and a line end to standard output and flushes it. The text is
// turned into UTF-8 and control characters become '?': console lines carry
// names and chat from remote players, who must not reach the terminal's
// escape sequences. Standard output kept in a file takes whole lines only
// and ends, below the file-size limit or at a write it refuses, with a line
// saying so; nothing more goes there.
void PlatConsoleWrite(const char* text);

// Shows title in the terminal's title bar when standard output is a terminal.
void PlatConsoleSetTitle(const char* title);
