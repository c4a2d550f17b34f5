/*
 * Plays the menu playlist one track at a time, advancing a little on each frame. The current
 * screen can switch it on or off; while on, an open stream follows the profile's volume until it
 * ends or F9 skips it, then a gap runs down before the next entry opens.
 */
#include "game/shell/game_start.h"

#include <cstdio>

#include "game/shell/cat_music.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"

MenuMusic gMenuMusic;

namespace {

constexpr int MUSIC_GAP_MS = 1000;

} // namespace

void GamCloseMusic(int gapMs)
{
    EngVidClose(gMenuMusic.stream);
    gMenuMusic.stream = 0;
    gMenuMusic.playing = 0;
    gMenuMusic.gapMs = gapMs;
}

void GamUpdateMusic()
{
    const int wish = GamScreenWantsMusic();
    // Any other answer keeps the switch as the last 1 or -1 left it.
    if (wish == 1)
        gMenuMusic.off = 0;
    else if (wish == -1)
        gMenuMusic.off = 1;
    if (gMenuMusic.off != 0) {
        if (gMenuMusic.stream != 0)
            GamCloseMusic(0);
        // With no gap left over, music starts at once when switched on again.
        gMenuMusic.gapMs = 0;
        return;
    }
    if (gMenuMusic.stream != 0) {
        if (EngInpWasKeyPressed(KEY_F9) != 0 || EngVidIsPlaying(gMenuMusic.stream) == 0)
            GamCloseMusic(MUSIC_GAP_MS);
        else
            EngVidSetVolume(gMenuMusic.stream, gProfileSettings.musicVolume);
        return;
    }
    if (gMenuMusic.gapMs > 0)
        gMenuMusic.gapMs -= gGameClocks.frameMs;
    // The frame that uses up the gap goes on to open: 10 ms less a 16 ms frame leaves -6.
    if (gMenuMusic.gapMs > 0)
        return;
    if (gMusic.position < 0 || gMusic.position >= gMusic.count)
        gMusic.position = 0;
    char path[STR_PATH_SIZE];
    const int n = std::snprintf(path, sizeof(path), "music/%s", gMusic.entries[gMusic.position].name);
    if (n < 0 || n >= static_cast<int>(sizeof(path)))
        return;
    int stream = 0;
    const int opened = EngVidOpen(&stream, path) == 0 && stream != 0;
    // Wraps after the last entry: with five, (4 + 1) % 5 is 0.
    gMusic.position = (gMusic.position + 1) % gMusic.count;
    if (!opened) {
        // A track that does not open is skipped after the usual gap, so a
        // bad file neither stalls the playlist nor is retried every frame.
        gMenuMusic.gapMs = MUSIC_GAP_MS;
        return;
    }
    gMenuMusic.stream = stream;
    EngVidSetVolume(gMenuMusic.stream, gProfileSettings.musicVolume);
    EngVidPlay(gMenuMusic.stream);
    gMenuMusic.playing = 1;
}
