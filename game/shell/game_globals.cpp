#include "game/shell/game_globals.h"

char gGameModsDir[260];
char gGameCacheDir[260];
int gGameDedicated;
