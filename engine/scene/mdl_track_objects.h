// Animated scenery of a track: objects that turn about an axis (wheels,
// signs, fans), objects that move with the wind (flags: a morph channel
// chosen by the wind speed), and texture animations on the objects and on
// the track's own materials. Loaded from the track's object list after the
// track; the frame render updates them with its clock.
#pragma once

#include "engine/scene/mdl_records.h"

constexpr int MDL_MAX_TRACK_OBJECTS = 100;
constexpr int MDL_MAX_WIND_DATA = 10;
constexpr int MDL_MAX_WIND_CHANNELS = 5;
constexpr int MDL_MAX_TEXTURE_ANIMS = 10;

struct TextureAnim {
    int slot;     // 1-based material slot, 0 none
    int loopTime; // ms
};

// A track object's "flag": it turns about an axis, or sways in the wind.
enum TrackObjectKind {
    TRACK_OBJECT_ROTATING = 0,
    TRACK_OBJECT_WIND = 1,
};

struct TrackObject {
    int kind;     // TrackObjectKind
    int instance; // the object's model instance
    float axis[3];
    int rotationTime; // ms per turn; negative turns the other way
    float radius;
    float position[3];
    float rotation[3]; // degrees
    int wind;          // index of the wind data, -1 none
    float phase;       // [0, 1), drawn at load
    int animCount;
    TextureAnim anims[MDL_MAX_TEXTURE_ANIMS];
};

struct WindData {
    char name[MDL_PATH_SIZE];
    int channelCount;
    float maxWindSpeed[MDL_MAX_WIND_CHANNELS];
    int animTime[MDL_MAX_WIND_CHANNELS];
};

// Kept on the track's MapTrack.
struct TrackObjects {
    int count;
    TrackObject objects[MDL_MAX_TRACK_OBJECTS];
    int windCount;
    WindData wind[MDL_MAX_WIND_DATA];
    int trackAnimCount;
    TextureAnim trackAnims[MDL_MAX_TEXTURE_ANIMS];
    float windSpeed, windDirection;
};

// EC_MDL_TRACK_LOAD_OBJECTS: the list file of the track instance; names
// starting with '*' are taken from the shared folder (may be null). 0 loaded
// (also when the list ends early), 1 no track or no list file.
int MdlTrackLoadObjects(int trackInstance, const char* listPath, const char* sharedFolder);
// EC_MDL_TRACK_SET_WIND: speed and direction in degrees. 0, or 1 without a
// track.
int MdlTrackSetWind(int trackInstance, float speed, float direction);
// Places and animates the objects of a track instance at time t (ms, the
// frame render's clock). 0, or 1 for an instance without track.
int MdlUpdateTrackObjects(ModelInstance* instance, int timeMs);
// The channel of wind data for a wind speed: the first before the last whose
// maximum speed is strictly above it, else the last.
int MdlWindChannel(const WindData* wind, float speed);
// Deletes the object instances and the list (with the track).
void MdlTrackObjectsFree(MapTrack* track);
