// The track picture beside the track choice of the set-up screens, the
// modal track information it opens, and the information filler the pit
// screens' track tabs share with it. Everything shown comes from the track
// catalogue; the GUI loads the picture files.
#pragma once

#include "game/shell/dialogs.h"

// A set-up screen's three dialogs into their handles: the set-up itself, the
// track picture and the panel beside them, opened and shown in that order.
void RsuScreenOpen(int* setup, int* image, int* panel, const char* setupLayout, DialogHandler setupProc,
                   const char* panelLayout, DialogHandler panelProc);
// Closes them in the opposite order and zeroes the handles.
void RsuScreenClose(int* setup, int* image, int* panel);

int RsuTrackImageProc(int dialog, int message, int arg, const char* item);
int RsuTrackInfoProc(int dialog, int message, int arg, const char* item);
// The pit screens' own copy of the information dialog.
int RsuTrackInfoPitProc(int dialog, int message, int arg, const char* item);
// Shows the picture of catalogue entry track on the dialog's "ID_TRACK_PIC";
// a repeated request for the same entry does nothing. 0.
int RsuLoadTrackPicture(int dialog, int track);
// Writes the information of a track and layout into an information dialog;
// the same pair twice in a row writes it once. A pair the catalogue does not
// hold empties the texts, hides the location and clears the map. 0.
int RsuFillTrackInfo(int dialog, const char* trackId, const char* layoutId);
