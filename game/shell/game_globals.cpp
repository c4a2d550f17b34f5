#include "game/shell/game_globals.h"

GameFolders gGameFolders;
GameRun gGameRun;

char (&gGameUserDir)[260] = gGameFolders.userDir;
char (&gGameModsDir)[260] = gGameFolders.modsDir;
char (&gGameCacheDir)[260] = gGameFolders.cacheDir;
int& gGameDedicated = gGameRun.dedicated;
char (&gProfileName)[260] = gGameFolders.profileName;
