/*
 * Forwards each trainer call through one stored table of function pointers; a null entry gives 0,
 * which callers cannot tell from a bound entry returning 0.
 */
#include "game/multiplayer/cli_trainers.h"

namespace {

CliTrainerEntries sEntries{};

} // namespace

void CliBindTrainers(const CliTrainerEntries& entries)
{
    // Replaces the whole table, so a member left null unbinds that call.
    sEntries = entries;
}

int CliTrainerStart()
{
    return sEntries.start ? sEntries.start() : 0;
}

int CliTrainerRecordFrame()
{
    return sEntries.recordFrame ? sEntries.recordFrame() : 0;
}

int CliTrainerTakeLap(float lapTime)
{
    return sEntries.takeLap ? sEntries.takeLap(lapTime) : 0;
}

int CliTrainerSave()
{
    return sEntries.save ? sEntries.save() : 0;
}

int CliTrainerStop()
{
    return sEntries.stop ? sEntries.stop() : 0;
}
