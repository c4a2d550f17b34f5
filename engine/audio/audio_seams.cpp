// Reverb environments until they are built: no reverb.
#include "engine/audio/audio_seams.h"

int SndUpdateEnvironment(const float*)
{
    return 0;
}
