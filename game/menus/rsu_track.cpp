// The track picture and track information dialogs. The picture dialog keeps
// the catalogue index it shows, so that a set-up screen may ask for it every
// frame; one fill memory serves both information dialogs and is emptied when
// either opens, so a fresh dialog is always written.
#include "game/menus/rsu_track.h"

#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Shows a catalogue entry's picture and, on a click, its details, while remembering what is
// already on show so that repeated requests cost little. RsuLoadTrackPicture records the index it
// was given, and the picture dialog's click handler uses that index to fill and show the
// information dialog. RsuFillTrackInfo keeps a separate memory of the last id and layout written.
// Both memories must be reset when their dialogs open, or a new, blank dialog would be taken for
// one already filled.
static struct {
    // Catalogue index last asked for, or -1; a request out of range is stored too.
    int lastPicture = -1;
    int infoDialog;
    char filledTrack[CAT_NAME_SIZE];
    char filledLayout[CAT_NAME_SIZE];
    // Needed besides the names, because an empty id and layout is itself a pair that can be
    // filled.
    int filled; // the memory holds a pair
} sRsu;

namespace {

void ForgetFill()
{
    sRsu.filled = 0;
    sRsu.filledTrack[0] = sRsu.filledLayout[0] = '\0';
}

// "<root>tracks\<group><id>[\<layout>]\<file>" of a catalogue entry.
void EntryFile(char* path, const TrackInfo& t, bool inLayout, const char* file)
{
    // The format puts no backslash after the root or between group and id, so both prefixes must
    // bring their own.
    if (inLayout)
        CatFormatPath(path, "%stracks\\%s%s\\%s\\%s", t.root, t.group, t.id, t.layout, file);
    else
        CatFormatPath(path, "%stracks\\%s%s\\%s", t.root, t.group, t.id, file);
}

void SetText(int dialog, const char* item, const char* text)
{
    EngGuiSetItemText(GamDialogItem(dialog, item), text);
}

} // namespace

int RsuTrackImageProc(int, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Makes the next RsuLoadTrackPicture load even the same entry, since this dialog has no
        // image yet.
        sRsu.lastPicture = -1;
        sRsu.infoDialog = 0;
        GamOpenDialog(&sRsu.infoDialog, "idd_track_info", RsuTrackInfoProc);
        return 0;
    case GUI_MSG_CLOSE:
        // The information dialog is opened by this handler and belongs to it, so it is closed
        // along with the picture.
        GamCloseDialog(sRsu.infoDialog);
        sRsu.infoDialog = 0;
        return 0;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_TRACK_INFO") != 0)
            return 0;
        // The click is handled even when no valid entry is shown, but then nothing opens.
        if (sRsu.lastPicture >= 0 && sRsu.lastPicture < gTracks.count) {
            const TrackInfo& t = gTracks.items[sRsu.lastPicture];
            RsuFillTrackInfo(sRsu.infoDialog, t.id, t.layout);
            EngGuiDialogShow(sRsu.infoDialog, 1, 0);
        }
        return 1;
    default:
        return 0;
    }
}

int RsuTrackInfoProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        ForgetFill();
        return 0;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_CLOSE") != 0)
            return 0;
        EngGuiDialogHide(dialog);
        return 1;
    default:
        return 0;
    }
}

// Only empties the fill memory; returning 0 leaves every message, this one included, to the pit
// screen.
int RsuTrackInfoPitProc(int, int message, int, const char*)
{
    if (message == GUI_MSG_OPEN)
        ForgetFill();
    return 0;
}

int RsuLoadTrackPicture(int dialog, int track)
{
    if (track == sRsu.lastPicture)
        return 0;
    // Stored before the range check, so after a bad index the image stays as it was and a click on
    // information opens nothing.
    sRsu.lastPicture = track;
    if (track < 0 || track >= gTracks.count)
        return 0;
    const TrackInfo& t = gTracks.items[track];
    char path[CAT_PATH_SIZE] = "";
    // A layout without a picture of its own names its track's as "*file".
    if (!t.layout[0])
        EntryFile(path, t, false, t.pic);
    else if (t.pic[0] == '*')
        EntryFile(path, t, false, t.pic + 1);
    else
        EntryFile(path, t, true, t.pic);
    EngGuiBitmapSetImage(GamDialogItem(dialog, "ID_TRACK_PIC"), path, "");
    return 0;
}

int RsuFillTrackInfo(int dialog, const char* trackId, const char* layoutId)
{
    if (!trackId)
        trackId = "";
    if (!layoutId)
        layoutId = "";
    // Case is ignored. A pair the catalogue lacks is remembered as well, so it is not searched for
    // again on each call.
    if (sRsu.filled && StrICmp1252(trackId, sRsu.filledTrack) == 0 && StrICmp1252(layoutId, sRsu.filledLayout) == 0)
        return 0;
    StrCopy(sRsu.filledTrack, sizeof sRsu.filledTrack, trackId);
    StrCopy(sRsu.filledLayout, sizeof sRsu.filledLayout, layoutId);
    sRsu.filled = 1;
    const int location = GamDialogItem(dialog, "ID_TRACK_LOCATION");
    const int caption = GamDialogItem(dialog, "ID_LOCATION_TEXT");
    int index = -1;
    if (CatFindTrack(&index, trackId, layoutId) != 0 || index < 0 || index >= gTracks.count) {
        for (const char* item : {"ID_TRACK_AUTHOR", "ID_TRACK_LOCATION", "ID_TRACKLENGTH", "ID_TRACKALTITUDE"})
            SetText(dialog, item, "");
        // The caption goes with the location, so no label is left standing beside an empty text.
        EngGuiHideItem(caption);
        EngGuiHideItem(location);
        EngGuiBitmapSetImage(GamDialogItem(dialog, "ID_TRACKMAP"), "", "");
        return 0;
    }
    const TrackInfo& t = gTracks.items[index];
    SetText(dialog, "ID_TRACK_AUTHOR", t.author);
    if (t.location[0]) {
        EngGuiShowItem(caption);
        EngGuiShowItem(location);
        EngGuiSetItemText(location, t.location);
    } else {
        EngGuiHideItem(caption);
        EngGuiHideItem(location);
    }
    // Miles and feet for US units only; UK riders read metres here.
    const bool us = gProfileSettings.units == 1;
    // Converting a double beyond the int range is undefined in C++, so such values become 0. NaN
    // fails both comparisons and also gives 0.
    auto whole = [](double v) { return v > -2e9 && v < 2e9 ? static_cast<int>(v) : 0; };
    char text[64];
    if (us)
        std::snprintf(text, sizeof text, "%.2f mi", static_cast<double>(t.length) / 1609.0);
    else
        std::snprintf(text, sizeof text, "%d m", whole(t.length));
    SetText(dialog, "ID_TRACKLENGTH", text);
    char path[CAT_PATH_SIZE] = "";
    // A layout has its map in its own folder; the "*" form of the picture name is not looked for
    // here.
    EntryFile(path, t, t.layout[0] != '\0', t.picInfo);
    EngGuiBitmapSetImage(GamDialogItem(dialog, "ID_TRACKMAP"), path, "");
    // An altitude of 100 m is 328.08 feet, shown as "328 ft".
    if (us)
        std::snprintf(text, sizeof text, "%d ft", whole(static_cast<double>(t.altitude) / 0.3048));
    else
        std::snprintf(text, sizeof text, "%d m", whole(t.altitude));
    SetText(dialog, "ID_TRACKALTITUDE", text);
    return 0;
}

void RsuScreenOpen(int* setup, int* image, int* panel, const char* setupLayout, DialogHandler setupProc,
                   const char* panelLayout, DialogHandler panelProc)
{
    *setup = *image = *panel = 0;
    // The set-up dialog's open message comes before the image handle exists, so its handler must
    // not load a picture then.
    GamOpenDialog(setup, setupLayout, setupProc);
    GamOpenDialog(image, "idd_track_image", RsuTrackImageProc);
    GamOpenDialog(panel, panelLayout, panelProc);
    EngGuiDialogShow(*setup, 0, 0);
    EngGuiDialogShow(*image, 0, 0);
    EngGuiDialogShow(*panel, 0, 0);
}

void RsuScreenClose(int* setup, int* image, int* panel)
{
    // Closing the image dialog also closes the information dialog that its handler opened.
    GamCloseDialog(*panel);
    GamCloseDialog(*image);
    GamCloseDialog(*setup);
    *setup = *image = *panel = 0;
}
