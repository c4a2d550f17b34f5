// Game-module handlers that GameEntry reaches before the game shell that owns
// them is built, by the names the shell gives them. Each body in
// game_seams.cpp is the least that lets the engine start and run; the shell
// replaces it and takes the declaration into its own header.
#pragma once

// GE_CLIENT_INIT: asks for a display in a window so that the engine has a
// window to run in. 0.
int GamInit(int startMode);
