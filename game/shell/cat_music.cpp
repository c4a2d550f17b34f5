/*
 * Collects the file names through a listing callback, then gives each entry a random key and sorts
 * by it to shuffle them.
 */
#include "game/shell/cat_music.h"

#include "game/shell/catalogue.h"
#include "game/shell/game_random.h"

MusicList gMusic;

static int CatAddMusic(const char* file, void*)
{
    MusicEntry& entry = gMusic.entries[gMusic.count];
    StrCopy(entry.name, sizeof(entry.name), file);
    entry.orderKey = 0;
    gMusic.count++;
    // A nonzero result ends the listing once entry 99 is filled.
    return gMusic.count == CAT_MUSIC_MAX;
}

int CatBuildMusic()
{
    gMusic.count = 0;
    CatForEachListed("music", "ogg", CatAddMusic, nullptr);
    gMusic.position = 0;
    for (int i = 0; i < gMusic.count; i++)
        gMusic.entries[i].orderKey = GamRandomFloat();
    CatSort(gMusic.entries, gMusic.count,
            [](const MusicEntry& a, const MusicEntry& b) { return a.orderKey > b.orderKey; });
    return 0;
}
