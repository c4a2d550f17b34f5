// The race set-up screen: the event a hosted server runs. In host mode the
// choices come from and go back to the profile and Start launches the
// server; in administrator mode they start from the event the server runs
// and Start asks the server to restart with the changed one. The event panel
// beside it edits the categories, the conditions and the sessions.
#pragma once

// Argument 0 host mode, 1 administrator mode.
int RsuRaceSetupScreenEnter(int arg);
int RsuRaceSetupScreenUpdate();
int RsuRaceSetupScreenLeave();
// "idd_race_setup": track and category pull-downs, bike choice, start, back.
int RsuRaceSetupProc(int dialog, int message, int arg, const char* item);
// "idd_host_racesetup": bike categories, conditions, hardcore options and
// the sessions.
int RsuHostRaceSetupProc(int dialog, int message, int arg, const char* item);
// Greys the session controls a testing day or a quick race does without;
// their values are kept.
void RsuEnableSessionControls(int dialog, int testingDay, int quickRace, int warmupLap);
