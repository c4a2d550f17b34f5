// The menu music: the Ogg files of the data root's "music" folder in an order
// shuffled afresh every run, which the game module's frame plays one after
// another from the first.
#pragma once

constexpr int CAT_MUSIC_MAX = 100;

struct MusicEntry {
    float orderKey; // random key of the shuffle, in [0, 1]
    char name[260]; // file name in "music", extension included
};

struct MusicList {
    MusicEntry entries[CAT_MUSIC_MAX];
    int count;
    int position; // the entry that plays next
};

extern MusicList gMusic;

// Lists "music" (at most CAT_MUSIC_MAX files, the rest left out), shuffles
// the entries and starts at the first; 0.
int CatBuildMusic();
