// The program's own text logs behind a cap: log.txt of "-log" and the
// dedicated server's text log. A fault that repeats or a flood of lines
// cannot fill the disk, and a disk that is full stops the log with a line
// saying so where it can still be written, rather than leave it cut mid-line.
#pragma once

#include <cstdint>
#include <cstdio>

// A capped log holds at most this many bytes, or the process's file-size
// limit when that is lower: past it the file ends with a line saying which
// it reached and whatever else is written is dropped.
constexpr int64_t SYS_LOG_MAX_BYTES = 64 << 20;

// Opens name as one of the program's own logs (PlatFileOpenOwnLog: locked,
// emptied, a line on the error output when it cannot be had) behind a stream
// that counts the bytes the file took. At the cap, or at the first write the
// file does not take whole, the log ends with a line naming name and why
// (the cap, or the system's reason) and nothing more is written to the file;
// the writers never see an error. A write the disk took in part is taken
// back to the last whole line, so the file ends on whole lines. Null when the file cannot be had; the
// plain file when the counting stream cannot be made.
FILE* SysOpenCappedLog(const char* name);

// The line a capped log ended with, once for each log that stopped (at its
// cap or at a failed write), for the console and the other log: 1 with the
// line in out (size bytes), 0 when none is waiting.
int SysTakeLogStop(char* out, int size);
