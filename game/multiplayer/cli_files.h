// The files and loaded entries behind a catalogue bike that the client
// creates bikes from, the showroom keys of its INI, and the checks on join
// data that came over the network.
#pragma once

#include "game/multiplayer/mp_records.h"
#include "game/shell/catalogue.h"

struct CliBikeFiles {
    char bikeFile[CAT_PATH_SIZE * 2];
    char tyreFile[CAT_PATH_SIZE * 2];
    char riderFile[CAT_PATH_SIZE * 2];
    char tyreId[CAT_NAME_SIZE];
    char riderSet[CAT_NAME_SIZE];
    int bikeData; // loaded entries, 0 when not loaded
    int tyreData;
    int riderData;
};

// The bike's data, tyre and rider files and entries. 0.
int CliGetBikeFiles(CliBikeFiles* files, int bike);
// [showroom] "frontsusp_length", "rearsusp_length" and "stand" into the
// catalogue, once. 0.
int CliReadShowroom(int bike);
// The helmet's (catalogue index) cameras file, loaded once; 0 when none.
int CliHelmetCameras(int helmet);
// Whether every text of the join data ends within its 32-byte field.
bool CliJoinTextsEnded(const JoinRequest& j);

// The connected server's data into gCliServerData, its texts ended within
// their fields. 0.
int CliReadServerData();

// The start hooter's sample and voice; 0 while none.
struct CliHooter {
    int sample;
    int voice;
};
extern CliHooter gCliHooter;

// The password the password page took for the server to join; "" none.
extern char gCliJoinPassword[100];
