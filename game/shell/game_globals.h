// The game module's folders, run mode and profile that several parts of the
// shell read. The game module's start sets them; until then the folders are
// empty and the flags 0.
#pragma once

// The folders every file of the game module is found under.
struct GameFolders {
    // User-data root, ending in a path separator or empty for the program
    // folder; every user path (settings, profiles, screenshots) is formed under it.
    char userDir[260];
    // Mods root, ending in a path separator; empty when no mods root is scanned.
    char modsDir[260];
    // Cache root (texture cache, paint caches, usage counters), ending in a path
    // separator or empty for the program folder.
    char cacheDir[260];
    // global.ini under the user-data root.
    char globalIni[260];
    // Folder name of the current profile under "profiles".
    char profileName[260];
};
extern GameFolders gGameFolders;

// How this run of the game module started and whether it is to end.
struct GameRun {
    int startMode;     // GameStartMode
    int dedicated;     // 1 while the game module runs as a dedicated server
    int quitRequested; // set by GamRequestQuit; the next frame asks the engine to quit
};
extern GameRun gGameRun;
