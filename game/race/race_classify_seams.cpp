// Stands in for the classification until it is built: laps are appended and
// entries deleted without reordering.
#include "game/race/race_classify.h"

void RaceClassifyRace(RaceEvent*, int)
{
}

void RaceClassifyTimed(RaceEvent*, int)
{
}
