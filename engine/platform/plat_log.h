// The engine's error log. Every layer reports what went wrong through one
// function, which writes the line to stderr and, while "-log" holds a file
// open, into that file as well.
#pragma once

#include <cstdio>

// The "-log" file that error lines go to besides stderr; null stops that.
// The file stays the caller's to close.
void PlatLogSetFile(FILE* file);

// Writes one line, formatted as printf does and ended by a line feed, to
// stderr and to the "-log" file.
void PlatLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
