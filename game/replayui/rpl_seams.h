// The replay screen's panels (lap times, classification, input bars, rider
// label), not built yet: their dialogs open with these handlers.
#pragma once

int RplLapPanelProc(int dialog, int message, int arg, const char* item);
int RplClassificationProc(int dialog, int message, int arg, const char* item);
int RplTelemetryProc(int dialog, int message, int arg, const char* item);
int RplNamePanelProc(int dialog, int message, int arg, const char* item);
