// The track catalogue: one record per installed track and one per layout of
// it, sorted by display name, found by track id and layout id. Tracks are
// folders under "tracks" of either root, optionally gathered one level deep
// in group folders; layouts are sub-folders of a track. The distinct groups
// form the track groups that the race set-up screens offer.
#pragma once

#include "game/shell/catalogue.h"

// One track (layout empty) or one layout of a track.
struct TrackInfo {
    char id[CAT_NAME_SIZE]; // track folder name, the first find key
    char name[64];          // display name, the sort key
    char shortName[64];
    float length;                     // lap length in metres
    float altitude;                   // metres, the track's; 0 when not given
    char pic[CAT_PATH_SIZE];          // picture file; in a layout, "*name" is the track folder's file
    char picInfo[CAT_PATH_SIZE];      // track map picture file
    char author[64];                  // the track's
    char location[64];                // the track's
    char layout[CAT_NAME_SIZE];       // layout folder name, the second find key; empty for the track
    char group[CAT_NAME_SIZE];        // group folder name and '/', or empty at the top of "tracks"
    char root[CAT_PATH_SIZE];         // root prefix that supplied the record
    char paintTesting[CAT_NAME_SIZE]; // default track paint for testing days, the track's
    char paintRace[CAT_NAME_SIZE];    // default track paint for race events, the track's
};

// One entry of the track groups: a group folder name followed by '/'.
struct TrackGroup {
    char prefix[100];
};

extern CatArray<TrackInfo> gTracks;
extern CatArray<TrackGroup> gTrackGroups;
// One int per track, for the race set-up screens' lists of offered tracks
// and of offered groups; their users fill them.
extern int* gTrackPick;
extern int* gTrackGroupPick;

// Builds the tracks and groups from the data root and then the mods root,
// sorted by display name; 0.
int CatBuildTracks();
// Scans root's "tracks" folder, or the group folder inside it; 1 when the
// group name does not fit a record's group field with its '/' or the folder
// cannot be listed, else 0.
int CatScanTracks(const char* root, const char* group);
// Reads the track folder id (in group, or at the top for "") with its
// layouts; 1 when the track itself is not valid, else 0.
int CatReadTrack(const char* root, const char* group, const char* id);
// Adds a group prefix unless it is already there; 1 for the empty prefix or
// when memory ran out, else 0.
int CatAddTrackName(const char* prefix);
// 0 and *index of the record of track id and layout (the empty layout finds
// the track itself), names compared case-insensitively; 1 when absent.
int CatFindTrack(int* index, const char* id, const char* layout);
// Frees the tracks, the groups and both pick arrays.
int CatFreeTracks();
