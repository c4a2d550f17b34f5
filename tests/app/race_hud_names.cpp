// The profile's hide-names setting for the race screen's picture test: the
// game's settings header and the test driver's renderer headers cannot meet
// in one file.
#include "game/shell/settings.h"

// Sets [misc] "hide_names" as the profile holds it; the value it had.
int RaceHudSetHideNames(int hide)
{
    const int was = gProfileSettings.hideNames;
    gProfileSettings.hideNames = hide;
    return was;
}
