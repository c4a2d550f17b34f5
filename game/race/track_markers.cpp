// Track marker timing and its "marker.ini" section per track and layout.
#include "engine/core/ini_file.h"
#include "game/race/track_markers.h"

#include "game/shell/server_data.h"
#include "game/shell/game_main.h"
#include "game/shell/game_globals.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSetAfterMs = 1000;  // a longer hold drops the marker
constexpr int kShortPressMs = 500; // a shorter press recalls it
constexpr int kMessageMs = 3000;

// Shared by every function below; all zero at start, so no marker is set.
TrackMarker gMarker;

// The profile's marker file and the current track's section: 0, or 1 when
// either does not fit.
int MarkerFile(char* path, char* section, int sectionSize)
{
    const ServerData& data = gCliServerData;
    // No race world or no profile: nowhere to keep a marker.
    if (data.trackId[0] == '\0' || gGameFolders.profileName[0] == '\0')
        return 1;
    // The precision caps each read at the field's size, so an id that fills its array without a
    // terminator is not read past. Track "a" with layout "b" gives "a/b", without a layout just
    // "a".
    const int n = data.layoutId[0] != '\0' ? std::snprintf(section, static_cast<size_t>(sectionSize), "%.*s/%.*s",
                                                           static_cast<int>(sizeof(data.trackId)), data.trackId,
                                                           static_cast<int>(sizeof(data.layoutId)), data.layoutId)
                                           : std::snprintf(section, static_cast<size_t>(sectionSize), "%.*s",
                                                           static_cast<int>(sizeof(data.trackId)), data.trackId);
    // snprintf returns the length it wanted: with 80 bytes, a name of 80 characters already loses
    // its last one, and a cut name could match another section.
    if (n < 0 || n >= sectionSize)
        return 1;
    return PrfFormatPath(path, gGameFolders.profileName, "marker.ini");
}

} // namespace

int MrkLoad()
{
    // Also forgets a press in progress, so a control still down starts a fresh press at the next
    // MrkHold.
    gMarker = TrackMarker{};
    char path[260], section[80];
    if (MarkerFile(path, section, sizeof(section)) != 0)
        return 0;
    float x, y, z, angle;
    // Joined with | rather than || so that all four reads run; the floats are used only when none
    // reported a miss.
    const int missing = EngIniReadFloat(path, section, "x", &x) | EngIniReadFloat(path, section, "y", &y) |
                        EngIniReadFloat(path, section, "z", &z) | EngIniReadFloat(path, section, "angle", &angle);
    if (missing)
        return 0;
    gMarker.x = x;
    gMarker.y = y;
    gMarker.z = z;
    gMarker.angle = angle;
    gMarker.set = 1;
    return 0;
}

int MrkSave()
{
    char path[260], section[80];
    if (!gMarker.set || MarkerFile(path, section, sizeof(section)) != 0)
        return 0;
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteFloat(path, section, "x", gMarker.x);
    EngIniWriteFloat(path, section, "y", gMarker.y);
    EngIniWriteFloat(path, section, "z", gMarker.z);
    EngIniWriteFloat(path, section, "angle", gMarker.angle);
    if (held)
        IniHoldCommit();
    return 0;
}

int MrkHold(const Mat4* pose)
{
    // Only the frame in which the control goes down starts a press, so after a drop the same hold
    // cannot start another.
    if (!gMarker.controlWasDown)
        gMarker.holdActive = 1;
    if (gMarker.holdActive) {
        gMarker.holdMs += gGameClocks.frameMs;
        // At 16 ms a frame the 62nd gives 992 and the 63rd 1008, which drops the marker.
        if (gMarker.holdMs > kSetAfterMs) {
            const Vec3 origin{0, 0, 0}, ahead{0, 0, 1};
            Vec3 at, forward;
            Mat4TransformPoint(&at, pose, &origin);
            Mat4RotateVec(&forward, pose, &ahead);
            gMarker.x = at.x;
            gMarker.y = at.y;
            gMarker.z = at.z;
            // Heading from +z towards +x: forward (0, 0, 1) gives 0 degrees, (1, 0, 0) gives 90.
            gMarker.angle = static_cast<float>(
                std::atan2(static_cast<double>(forward.x), static_cast<double>(forward.z)) * MTH_RAD_TO_DEG);
            gMarker.set = 1;
            // Once per press: the rest of this hold does nothing.
            gMarker.holdActive = 0;
            gMarker.holdMs = 0;
            gMarker.messageMs = kMessageMs;
        }
    }
    gMarker.controlWasDown = 1;
    return 0;
}

int MrkRelease(float* x, float* y, float* z, float* angle)
{
    bool recall = false;
    if (gMarker.holdActive) {
        // A hold of 300 ms recalls a set marker; one of 700 ms does nothing, being too long to
        // recall and too short to drop.
        recall = gMarker.set && gMarker.holdMs < kShortPressMs;
        gMarker.holdActive = 0;
        gMarker.holdMs = 0;
    }
    gMarker.controlWasDown = 0;
    if (!recall)
        return 0;
    *x = gMarker.x;
    *y = gMarker.y;
    *z = gMarker.z;
    *angle = gMarker.angle;
    return 1;
}

int MrkTickMessage()
{
    // Stops at 0: 10 ms left and a 16 ms frame give 0, not -6.
    if (gMarker.messageMs > 0)
        gMarker.messageMs = gMarker.messageMs > gGameClocks.frameMs ? gMarker.messageMs - gGameClocks.frameMs : 0;
    return 0;
}

int MrkGetMessageTime()
{
    return gMarker.messageMs;
}

const TrackMarker* MrkGet()
{
    return &gMarker;
}
