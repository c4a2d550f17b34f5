// The panels over the replay picture: lap times, classification, input bars
// and rider label, and the keys that show and hide them.
#pragma once

int RplLapPanelProc(int dialog, int message, int arg, const char* item);
int RplClassificationProc(int dialog, int message, int arg, const char* item);
int RplTelemetryProc(int dialog, int message, int arg, const char* item);
int RplNamePanelProc(int dialog, int message, int arg, const char* item);
// Tab shows or hides the classification of the current view; Ctrl+Tab the
// input bars (control bar) or steps bars and label, label only, neither
// (clean view). Then the classification follows its wish. Every frame.
void RplPanelKeys();
