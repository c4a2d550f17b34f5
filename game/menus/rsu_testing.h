// The testing set-up screen: the road to riding alone. The user picks a
// track (optionally narrowed to a track category), damage and the weather,
// may open the bike choice, and starts the in-program server for one rider.
// Every choice lives in the profile's "ui" section and is offered again next
// time. The conditions panel's controls, ranges and formatters are shared
// with the race set-up screen.
#pragma once

int RsuTestingSetupScreenEnter(int arg);
int RsuTestingSetupScreenUpdate();
int RsuTestingSetupScreenLeave();
// "idd_testing_setup": track and category pull-downs, bike choice, start, back.
int RsuTestingSetupProc(int dialog, int message, int arg, const char* item);
// "idd_testing_set": damage, realistic weather and the fixed conditions.
int RsuConditionsProc(int dialog, int message, int arg, const char* item);

// The temperature in the profile's units into the dialog's "ID_TEMPERATURE".
void RsuFormatTemperature(int dialog, int celsius);
// The wind speed in the profile's units into the dialog's "ID_WINDSPEED".
void RsuFormatWindSpeed(int dialog, int metresPerSecond);
// Greys the five fixed-condition controls while realistic is 1.
void RsuEnableConditions(int dialog, int realistic);
