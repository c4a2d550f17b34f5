#include "game/multiplayer/mpd_host_setup.h"

int MpdBandwidthFromPreset(int preset, int* value)
{
    switch (preset) {
    case -1:
        *value = 0;
        break;
    case 1:
        *value = 64;
        break;
    case 2:
        *value = 128;
        break;
    case 3:
        *value = 192;
        break;
    case 4:
        *value = 384;
        break;
    default:
        *value = 56;
        break;
    }
    return 0;
}
