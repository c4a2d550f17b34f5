// Whole-file replacement for the engine's writers (INI files, results
// documents): the new content goes into a temporary beside the target and is
// renamed over it only once every byte is on disk, so a failed write leaves
// the old file as it was.
#pragma once

#include <cstdio>

#include "engine/platform/plat_file.h"

struct FileReplace {
    FILE* file;                    // the temporary; null when none is open
    char target[PLAT_PATH_SIZE];   // the path as the caller gave it
    char temp[PLAT_PATH_SIZE + 8]; // target + ".tmp"
};

// Creates the temporary beside path (through the platform resolver, so '\'
// reads as '/' and existing segments match ignoring case); 0, or 1 with
// file null when it cannot be created. Writers then write to replace->file.
int FileReplaceBegin(FileReplace* replace, const char* path);

// Flushes and syncs the temporary and renames it over the target; 0, or 1
// when any write, the flush or the rename failed: the temporary is then
// removed and the target untouched. The record is closed either way.
int FileReplaceCommit(FileReplace* replace);

// Closes and removes the temporary; the target is untouched. Does nothing on
// a closed record.
void FileReplaceAbort(FileReplace* replace);
