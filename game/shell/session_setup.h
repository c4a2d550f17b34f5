// What the menus hand to a session before it starts: the event settings the
// in-program server is started with, the filter the bike choice page offers
// bikes through, the server the password page asks for, and the start of a
// session ridden alone (the hosted start, which needs the host settings, is
// the multiplayer side's). The set-up pages fill the records; the bike
// choice page and the set-up pages start.
#pragma once

#include "game/shell/event_settings.h"

// The session set-up handed whole to the in-program server.
extern EventSettings gSessionSetup;

// The event's track and allowed bikes, set by whoever opens the bike choice.
struct BikeChoiceFilter {
    char trackId[40];
    char layoutId[40];
    char categoryList[100]; // '/'-separated, empty for any
    char bikeList[100];     // '/'-separated, empty for any
};
extern BikeChoiceFilter gBikeChoiceFilter;

// The server a password is asked for: the browser and the command-line
// connect fill it before the password page opens.
struct PasswordPageServer {
    char serverName[100];
    char trackId[40];
    char layoutId[40];
    char categoryList[100];
    char bikeList[100];
};
extern PasswordPageServer gPasswordPageServer;

// Starts the in-program server for this rider alone with gSessionSetup,
// points the join at it and opens the "race" layer on "connection". 0; 1
// when the server did not start (its port is taken), with no layer pushed.
int GamStartTestingServer();
