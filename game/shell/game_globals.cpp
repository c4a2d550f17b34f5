#include "game/shell/game_globals.h"

char gGameUserDir[260];
char gGameModsDir[260];
char gGameCacheDir[260];
int gGameDedicated;
char gProfileName[260];
