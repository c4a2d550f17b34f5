// Track objects. Each object is a model instance of its own, placed in world
// coordinates every frame (the track instance's placement is not applied).
// Times are the frame render's absolute millisecond clock; every object's
// phase shifts it so that equal objects do not move in step.
#include "engine/scene/mdl_track_objects.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/random.h"
#include "engine/core/rotation.h"
#include "engine/core/str.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_instance.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads a track's list of moving scenery into a structure kept on its MapTrack, then turns the
// frame clock into a matrix, a morph weight or a texture frame for the listed objects. Loading
// creates one model instance per entry and stores its handle with the parameters; the update looks
// these up again and changes only the instances, not the list. Wind speed and direction share that
// structure, so they can be set before or after loading, and whichever call comes first allocates
// it. A reload deletes the earlier instances but keeps the wind.
MapTrack* TrackOf(int handle)
{
    ModelInstance* inst = MdlFindInstance(handle);
    return inst ? inst->track : nullptr;
}

// The track's object list, made on first use; null when memory runs out.
TrackObjects* ObjectsOf(MapTrack* track)
{
    if (!track->objects)
        track->objects = static_cast<TrackObjects*>(MemAllocZero(1, sizeof(TrackObjects)));
    return track->objects;
}

// Halves round upwards for either sign: 2.5 gives 3 and -2.5 gives -2.
int Round(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

// 1-based slot of the instance whose texture has the name, 0 when none.
int SlotNamed(int handle, const char* name)
{
    // The first match wins when several slots use the same texture, and the comparison ignores
    // case. An unknown handle skips the loop and gives 0, which AnimateSlots passes over.
    const ModelInstance* inst = MdlFindInstance(handle);
    for (int s = 0; inst && s < inst->slotCount; s++) {
        const TextureEntry* t = inst->slots[s].texture;
        if (t && StrICmp1252(t->name, name) == 0)
            return s + 1;
    }
    return 0;
}

// Texture animations m = 0 .. 9 of prefix ("obj3/" or "") while both keys
// exist.
int ReadAnims(int cfg, const char* prefix, int handle, TextureAnim* out)
{
    int n = 0;
    // Numbering must run from 0 without gaps, because the first missing key ends the list. A name
    // that matches no slot still takes up an entry, with slot 0.
    for (int m = 0; m < MDL_MAX_TEXTURE_ANIMS; m++) {
        char name[CFG_LINE_SIZE];
        int loop = 0;
        if (CfgReadString(cfg, name, sizeof(name), "%stexture%d/name", prefix, m) != 0 ||
            CfgReadInt(cfg, &loop, "%stexture%d/loop_time", prefix, m) != 0)
            break;
        out[n].slot = SlotNamed(handle, name);
        out[n].loopTime = loop;
        n++;
    }
    return n;
}

// Index of the wind data of that name, loading it from folder when new; -1
// when it cannot be had.
int WindIndex(TrackObjects* o, const char* folder, const char* name)
{
    for (int i = 0; i < o->windCount; i++)
        if (StrICmp1252(o->wind[i].name, name) == 0)
            return i;
    if (o->windCount >= MDL_MAX_WIND_DATA)
        return -1;
    char path[MDL_PATH_SIZE];
    if (StrPrintfC(path, sizeof(path), "%s%s", folder, name) < 0)
        return -1;
    int cfg = 0;
    if (CfgOpen(&cfg, path) != 0)
        return -1;
    // The entry is filled in place but counts only once windCount is raised at the end, so a file
    // that cannot be opened uses up no entry.
    WindData& w = o->wind[o->windCount];
    std::memset(&w, 0, sizeof(w));
    StrCopy(w.name, sizeof(w.name), name);
    for (int c = 0; c < MDL_MAX_WIND_CHANNELS; c++) {
        int time = 0;
        // A missing anim_time ends the channels, while a missing max_wind_speed does not.
        if (CfgReadInt(cfg, &time, "channel%d/anim_time", c) != 0)
            break;
        w.animTime[c] = time;
        CfgReadFloat(cfg, &w.maxWindSpeed[c], "channel%d/max_wind_speed", c);
        w.channelCount = c + 1;
    }
    CfgClose(cfg);
    return o->windCount++;
}

// The current frame of each animated slot of the instance at t.
void AnimateSlots(ModelInstance* inst, const TextureAnim* anims, int count, int64_t t)
{
    if (!inst)
        return;
    for (int i = 0; i < count; i++) {
        const TextureAnim& a = anims[i];
        // Besides skipping unmatched slots, this keeps a zero loop time away from the modulo
        // below.
        if (a.slot < 1 || a.slot > inst->slotCount || a.loopTime <= 0)
            continue;
        MaterialSlot& s = inst->slots[a.slot - 1];
        const int k = s.texture ? s.texture->gl.frameCount : 0;
        if (k <= 0)
            continue;
        const double f = double(t % a.loopTime) / a.loopTime;
        // The frame runs from 0 to k, and the modulo folds the rounded-up end back to 0. With k =
        // 3 and a loop of 1000 ms, t = 400 gives 1.6, so frame 2; t = 900 gives 3.6, rounded to 4,
        // so frame 0. Frame 0 thus gets half its share at each end of the loop.
        s.frame = Round(f * (k + 1)) % (k + 1);
    }
}

void Place(const TrackObjects* o, const TrackObject& obj, int64_t t)
{
    Mat4 m;
    if (obj.kind == TRACK_OBJECT_ROTATING) {
        float angle = 0;
        if (obj.rotationTime != 0) {
            const int64_t offset = Round(double(obj.rotationTime) * obj.phase);
            // The remainder takes the sign of the clock and the division the sign of rotationTime,
            // which is how a negative time reverses the turn. With -4000 ms and phase 0.25 the
            // offset is -1000, so t = 2000 leaves 1000 and gives -90 degrees.
            angle = float(double((t + offset) % obj.rotationTime) * 360.0 / obj.rotationTime);
        }
        // A zero axis leaves the object unturned rather than unplaced.
        Mat4 turn, r;
        Mat4Identity(&turn);
        const Vec3 axis = {obj.axis[0], obj.axis[1], obj.axis[2]};
        Mat4FromDirection(&turn, &axis, angle);
        Mat4Transpose(&r, &turn);
        r.m[3] = obj.position[0];
        r.m[7] = obj.position[1];
        r.m[11] = obj.position[2];
        Mat4 arm, euler, tmp;
        Mat4Identity(&arm);
        arm.m[3] = obj.radius;
        Mat4FromEuler(&euler, obj.rotation[0], obj.rotation[1], obj.rotation[2]);
        // Translations sit in the last column, so the rightmost matrix acts first: the model takes
        // its own fixed rotation, moves out by radius along x, and is then swung about the axis
        // through position. Changing the order would make the object orbit or tilt differently.
        Mat4Mul(&tmp, &r, &arm);
        Mat4Mul(&m, &tmp, &euler);
    } else {
        Mat4Identity(&m);
        Mat4RotateY(&m, o->windDirection + 180);
        // Written after the rotation, so the wind direction turns the object on the spot without
        // moving it.
        m.m[3] = obj.position[0];
        m.m[7] = obj.position[1];
        m.m[11] = obj.position[2];
        const WindData* w = obj.wind >= 0 ? &o->wind[obj.wind] : nullptr;
        if (w && w->channelCount > 0) {
            const int j = MdlWindChannel(w, o->windSpeed);
            const int a = w->animTime[j];
            if (a != 0) {
                const int64_t offset = Round(double(a) * obj.phase);
                // The weight climbs from 0 to just under 1 and restarts. With a = 2000 and phase
                // 0.25, t = 5000 gives 5500 % 2000 = 1500, a weight of 0.75.
                MdlSetMorphWeight(obj.instance, j, float(double((t + offset) % a) / a));
            }
        }
    }
    MdlSetMatrix(obj.instance, m.m);
}

} // namespace

int MdlWindChannel(const WindData* w, float speed)
{
    // The last channel's maximum is not compared, so it takes all stronger winds. With maxima 5,
    // 10 and 20, a speed of 5 picks channel 1 because the test is strict, and 30 picks channel 2.
    for (int j = 0; j + 1 < w->channelCount; j++)
        if (w->maxWindSpeed[j] > speed)
            return j;
    return w->channelCount > 0 ? w->channelCount - 1 : 0;
}

int MdlTrackLoadObjects(int trackInstance, const char* listPath, const char* sharedFolder)
{
    MapTrack* track = TrackOf(trackInstance);
    if (!track || !listPath)
        return 1;
    int cfg = 0;
    // Opened before anything is cleared, so a list that cannot be opened leaves the earlier
    // objects in place.
    if (CfgOpen(&cfg, listPath) != 0)
        return 1;
    char folder[MDL_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(listPath));
    TrackObjects* o = ObjectsOf(track);
    // Objects of an earlier load stay owned by the list until the track goes.
    MdlTrackObjectsFree(track);
    o = ObjectsOf(track);
    if (!o) {
        CfgClose(cfg);
        return 1;
    }
    // Each break below ends the whole list, not just one entry, yet the load still returns 0 with
    // the objects read so far. The count rises only at the end of the body, so a half-read entry
    // is not kept.
    for (int n = 0; o->count < MDL_MAX_TRACK_OBJECTS; n++) {
        char name[CFG_LINE_SIZE];
        if (CfgReadString(cfg, name, sizeof(name), "obj%d/name", n) != 0)
            break;
        int kind = 0;
        CfgReadInt(cfg, &kind, "obj%d/flag", n);
        char path[MDL_PATH_SIZE];
        if (name[0] == '*') {
            if (!sharedFolder)
                break;
            // Folder and name are joined as they are, so sharedFolder must end with its separator.
            StrPrintfC(path, sizeof(path), "%s%s", sharedFolder, name + 1);
        } else {
            StrPrintfC(path, sizeof(path), "%s%s", folder, name);
        }
        // Tested before the model is created, so an unknown kind leaves no instance behind.
        if (kind != TRACK_OBJECT_ROTATING && kind != TRACK_OBJECT_WIND)
            break;
        char paint[CFG_LINE_SIZE] = "", paintPath[MDL_PATH_SIZE] = "";
        // The paint comes from the list's folder even when the model itself is a shared one.
        if (kind == TRACK_OBJECT_WIND && CfgReadString(cfg, paint, sizeof(paint), "obj%d/paint", n) == 0 && paint[0])
            StrPrintfC(paintPath, sizeof(paintPath), "%s%s", folder, paint);
        int handle = 0;
        // The last step that can end the list. From here on the handle must reach the entry, since
        // MdlTrackObjectsFree finds instances only there.
        if (MdlCreateFromFileSimple(&handle, path, paintPath[0] ? paintPath : nullptr, 0) != 0)
            break;
        TrackObject& obj = o->objects[o->count];
        std::memset(&obj, 0, sizeof(obj));
        obj.kind = kind;
        obj.instance = handle;
        obj.wind = -1;
        CfgReadFloats(cfg, obj.position, 3, "obj%d/pos", n);
        if (kind == TRACK_OBJECT_ROTATING) {
            CfgReadFloats(cfg, obj.axis, 3, "obj%d/rot_axis", n);
            Vec3 axis = {obj.axis[0], obj.axis[1], obj.axis[2]};
            // The axis is replaced only when normalising succeeds, so a zero axis stays as read
            // and Place leaves the object unturned.
            if (Vec3Normalize(&axis, &axis) == 0)
                obj.axis[0] = axis.x, obj.axis[1] = axis.y, obj.axis[2] = axis.z;
            CfgReadInt(cfg, &obj.rotationTime, "obj%d/rot_time", n);
            CfgReadFloats(cfg, obj.rotation, 3, "obj%d/rot", n);
            CfgReadFloat(cfg, &obj.radius, "obj%d/radius", n);
        } else {
            char data[CFG_LINE_SIZE];
            if (CfgReadString(cfg, data, sizeof(data), "obj%d/data", n) == 0 && data[0]) {
                char modelFolder[MDL_PATH_SIZE];
                // Wind data is looked up beside the model, so a shared model brings its own from
                // the shared folder.
                StrCopy(modelFolder, sizeof(modelFolder), StrPathFolder(path));
                obj.wind = WindIndex(o, modelFolder, data);
            }
            MdlSetMorphCyclic(handle);
        }
        obj.phase = float(MthRandomUnit());
        char prefix[32];
        StrPrintfC(prefix, sizeof(prefix), "obj%d/", n);
        // Needs the instance to exist already, as texture names are resolved to its slots here.
        // The prefix ends in a slash, giving keys such as obj3/texture0/name.
        obj.animCount = ReadAnims(cfg, prefix, handle, obj.anims);
        o->count++;
    }
    o->trackAnimCount = ReadAnims(cfg, "", trackInstance, o->trackAnims);
    CfgClose(cfg);
    return 0;
}

int MdlTrackSetWind(int trackInstance, float speed, float direction)
{
    MapTrack* track = TrackOf(trackInstance);
    if (!track)
        return 1;
    TrackObjects* o = ObjectsOf(track);
    if (!o)
        return 1;
    o->windSpeed = speed;
    o->windDirection = direction;
    return 0;
}

int MdlUpdateTrackObjects(ModelInstance* inst, int timeMs)
{
    if (!inst || !inst->track)
        return 1;
    const TrackObjects* o = inst->track->objects;
    // A track with neither objects nor wind set is a normal case, not an error.
    if (!o)
        return 0;
    // Widened to 64 bits so that adding a phase offset late in the clock's range cannot overflow.
    const int64_t t = timeMs;
    for (int i = 0; i < o->count; i++) {
        Place(o, o->objects[i], t);
        AnimateSlots(MdlFindInstance(o->objects[i].instance), o->objects[i].anims, o->objects[i].animCount, t);
    }
    AnimateSlots(inst, o->trackAnims, o->trackAnimCount, t);
    return 0;
}

void MdlTrackObjectsFree(MapTrack* track)
{
    TrackObjects* o = track ? track->objects : nullptr;
    if (!o)
        return;
    // The handles must be used before the memset below wipes them. The structure itself stays
    // allocated and attached to the track, and a reload fills it again.
    for (int i = 0; i < o->count; i++)
        MdlDelete(o->objects[i].instance);
    // The wind stays as the game set it.
    const float speed = o->windSpeed, direction = o->windDirection;
    std::memset(o, 0, sizeof(*o));
    o->windSpeed = speed;
    o->windDirection = direction;
}
