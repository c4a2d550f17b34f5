/*
 * Defines the shell's shared folders and run state, zeroed at program start.
 */
#include "game/shell/game_globals.h"

GameFolders gGameFolders;
GameRun gGameRun;
