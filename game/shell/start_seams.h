// Records and calls of later parts of the game module that the game's start,
// frame and exit use, by the names their owners give them. The records are
// laid out whole; each call does the least that lets the start run, and the
// owning module replaces it and takes the declaration into its own header.
#pragma once

#include <cstdint>

#include "game/shell/event_settings.h"
#include "game/shell/session_setup.h"

// ---- Multiplayer (game/multiplayer): the server the password page asks for.
struct PasswordPageServer {
    char serverName[100];
    char trackId[40];
    char layoutId[40];
    char categoryList[100];
    char bikeList[100];
};
extern PasswordPageServer gPasswordPageServer;
