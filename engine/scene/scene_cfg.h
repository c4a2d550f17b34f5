// Checks the scene's file readers share.
#pragma once

// Length in bytes of the file at path; -1 when it does not open. A record
// takes at least one byte of its file, so a count above this is a damaged
// file, refused before anything is allocated for it.
int ScnFileLength(const char* path);
