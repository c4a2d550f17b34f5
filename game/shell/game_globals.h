// The game module's folders and mode that several parts of the shell read:
// the mods and cache roots and the dedicated-server flag. The game module's
// start sets them; until then the roots are empty and the flag is 0.
#pragma once

// Mods root, ending in a path separator; empty when no mods root is scanned.
extern char gGameModsDir[260];
// Cache root (texture cache, paint caches, usage counters), ending in a path
// separator or empty for the program folder.
extern char gGameCacheDir[260];
// 1 while the game module runs as a dedicated server.
extern int gGameDedicated;
