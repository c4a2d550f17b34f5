// The renderer log "e3dlog.txt": what the driver offers and how the renderer
// started, one flushed line at a time. A log that cannot be opened only
// silences it.
#pragma once

// Opens (truncates) the log in the current folder and writes the first line.
void GlLogOpen();

// Writes one printf-style entry and flushes it; nothing while closed.
void GlLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the last line and closes the log; 0, or 1 when closing failed.
int GlLogClose();
