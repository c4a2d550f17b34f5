// The game module's folders, mode and profile that several parts of the
// shell read. The game module's start sets them; until then the folders are
// empty and the flags 0.
#pragma once

// User-data root, ending in a path separator or empty for the program
// folder; every user path (settings, profiles, screenshots) is formed under it.
extern char gGameUserDir[260];
// Mods root, ending in a path separator; empty when no mods root is scanned.
extern char gGameModsDir[260];
// Cache root (texture cache, paint caches, usage counters), ending in a path
// separator or empty for the program folder.
extern char gGameCacheDir[260];
// 1 while the game module runs as a dedicated server.
extern int gGameDedicated;
// Folder name of the current profile under "profiles".
extern char gProfileName[260];
