// The photo page: the local rider's bike at the track's photo point, the
// camera free to move; it switches the pit box behind it into its photo
// view while its dialog is open. Space hides the interface for the picture.
#include <cmath>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/showroom.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/presentation/prv_camera.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

float gPhotoPoint[3];
PrvCamera gPhotoCamera;
int gPhotoGuideSeen;

static struct {
    int photo;
    int dummy;
} sPhoto;

static const MenuTurntable kPhoto = {"photo", &gPhotoGuideSeen, &gPhotoCamera, &sPhoto.photo, &sPhoto.dummy, true};

int MenuPhotoReadPoint(float* point)
{
    point[0] = point[1] = point[2] = 0;
    // The local rider's stall, unless the track names a whole photo point.
    const RiderSlot* local = CliLocalSlot();
    if (local)
        RaceCliGetEntryStallPos(local->raceNumber, &point[0], &point[1], &point[2]);
    int track = -1;
    if (CatFindTrack(&track, gCliServerData.trackId, gCliServerData.layoutId) != 0 || track < 0)
        return 1;
    const TrackInfo& t = gTracks.items[track];
    char path[CAT_PATH_SIZE];
    const int failed =
        t.layout[0] ? CatFormatPath(path, "%stracks\\%s%s\\%s\\%s.ini", t.root, t.group, t.id, t.layout, t.layout)
                    : CatFormatPath(path, "%stracks\\%s%s\\%s.ini", t.root, t.group, t.id, t.id);
    if (failed)
        return 1;
    float read[3] = {};
    static const char* const kKeys[] = {"long", "lat", "angle"};
    for (int i = 0; i < 3; ++i)
        if (EngIniReadFloat(path, "photo", kKeys[i], &read[i]) != 0 || !std::isfinite(read[i]))
            return 1;
    std::memcpy(point, read, sizeof read);
    return 0;
}

int MenuPhotoScreenEnter(int)
{
    PrvCamera& c = gPhotoCamera;
    c = PrvCamera{};
    c.mode = 0;
    c.distance = 2.4f;
    c.angleX = 30;
    c.angleY = 10;
    c.shiftX = -0.1f;
    c.shiftY = 0;
    c.freeRotX = 150;
    c.freeRotY = 10;
    c.freePos = {-1.05f, 1.05f, 2.2f};
    MenuPhotoReadPoint(gPhotoPoint);
    sPhoto.photo = sPhoto.dummy = 0;
    GamOpenDialog(&sPhoto.photo, "idd_photo", MenuPhotoProc);
    GamOpenDialog(&sPhoto.dummy, "idd_dummy", MenuPhotoInputProc);
    EngGuiDialogShow(sPhoto.photo, 0, 0);
    return 0;
}

int MenuPhotoScreenUpdate()
{
    return 0;
}

int MenuPhotoScreenLeave()
{
    GamCloseDialog(sPhoto.dummy);
    GamCloseDialog(sPhoto.photo);
    sPhoto.photo = sPhoto.dummy = 0;
    return 0;
}

int MenuPhotoProc(int dialog, int message, int, const char* item)
{
    // The pit box behind the page shows its photo view while the page is open.
    if (message == GUI_MSG_OPEN)
        PitBoxSetViewMode(1);
    else if (message == GUI_MSG_CLOSE)
        PitBoxSetViewMode(0);
    return MenuTurntableProc(kPhoto, dialog, message, item);
}

int MenuPhotoInputProc(int dialog, int message, int, const char*)
{
    return MenuTurntableInputProc(kPhoto, dialog, message);
}
