// The flagman at the finish line, the marshal posts and the flag lights of a
// layout's "marshals.cfg": which flag each shows is worked out afresh every
// update from the rider's track position and flags, nothing is latched.
#include "game/ontrack/tsc_furniture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/tsc_scene.h"
#include "game/race/race_flags.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_main.h"
#include "game/shell/game_random.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

namespace {

// The window around a post in which the rider sees its flag: 250 m before
// it to 50 m past it.
constexpr float WINDOW_BEFORE = -250.0f;
// Both ends of the window are open: WindowFlag shows nothing at exactly -250 or exactly 50.
constexpr float WINDOW_AFTER = 50.0f;
// The finish-line flag of a black-flagged rider.
constexpr int FINISH_FLAG_BLACK = 8;

// The format holds at most one %d for n; a key without a number, such as "flagman/long", simply
// ignores the argument. The engine's status comes back unchanged, 0 meaning the value was read.
int ReadFloat(int cfg, float* out, const char* format, int n)
{
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    return EngCfgReadFloat(cfg, out, key);
}

// The three position keys of a post; 1 when any is missing.
int ReadPosition(int cfg, const char* prefix, int n, float* position)
{
    // The key is formatted in two steps: the prefix and axis make a format such as
    // "marshal3/pos/x", which ReadFloat then formats again with n. A prefix must therefore hold no
    // percent sign other than a %d meant for n.
    char format[48];
    static const char* const kAxes[3] = {"x", "y", "z"};
    for (int c = 0; c < 3; ++c) {
        std::snprintf(format, sizeof format, "%s/pos/%s", prefix, kAxes[c]);
        // Stopping at the first missing axis leaves the earlier ones already written, so a caller
        // must not use the position after a 1.
        if (ReadFloat(cfg, &position[c], format, n) != 0)
            return 1;
    }
    return 0;
}

// A pose whose forward axis is the direction, placed at a point.
void PoseAt(Mat4* pose, const float* direction, const float* at)
{
    const Vec3 d = {direction[0], direction[1], direction[2]};
    Mat4Identity(pose);
    // The transpose turns the rotation into the layout used here, with the translation in elements
    // 3, 7 and 11. It has to come before the position is written, or it would move the position
    // into the bottom row.
    if (Mat4FromDirection(pose, &d, 0.0f) == 0)
        Mat4Transpose(pose, pose);
    pose->m[3] = at[0];
    pose->m[7] = at[1];
    pose->m[11] = at[2];
}

// The track's level forward direction at the post's track position and the
// post's side of the line.
void Orient(TscPost* p)
{
    SurfaceContact c{};
    EngPhyTrackLayerQuery(CLIENT_WORLD, 0, p->trackPosition, 0.0f, &c);
    // Dropping the height part keeps posts upright on a slope. A direction that cannot be
    // normalised falls back to the z axis, so the pose still has a valid heading.
    Vec3 d = {c.direction[0], 0.0f, c.direction[2]};
    if (Vec3Normalize(&d, &d) != 0)
        d = {0.0f, 0.0f, 1.0f};
    p->direction[0] = d.x;
    p->direction[1] = d.y;
    p->direction[2] = d.z;
    // The frame stands on the track at the post's distance and looks along it. Its inverse brings
    // the post's world position into that frame, where x is the distance to the side: negative on
    // the left, positive on the right.
    const float at[3] = {c.x, c.height, c.z};
    Mat4 frame, inverse;
    PoseAt(&frame, p->direction, at);
    Mat4InverseRigid(&inverse, &frame);
    const Vec3 world = {p->position[0], p->position[1], p->position[2]};
    Vec3 local;
    Mat4TransformPoint(&local, &inverse, &world);
    p->lateral = local.x;
}

// A model with its animation files, its animations found, hidden.
int LoadModel(const char* file, const char* anm1, const char* anm2, const char* name1, int* anim1, const char* name2,
              int* anim2)
{
    // A failed load leaves handle 0, which TscFreeFlagPosts skips when deleting.
    int model = 0;
    if (EngMdlCreateFromFileSimple(&model, file, nullptr, 0) != 0)
        model = 0;
    EngMdlLoadInstanceAnimations(model, anm1);
    // The second animation file and the second animation name are optional; marshals pass null for
    // both and only have their "waving" handle filled in.
    if (anm2)
        EngMdlLoadInstanceAnimations(model, anm2);
    *anim1 = 0;
    if (EngMdlFindAnimation(model, anim1, name1) != 0)
        *anim1 = 0;
    if (anim2) {
        *anim2 = 0;
        if (EngMdlFindAnimation(model, anim2, name2) != 0)
            *anim2 = 0;
    }
    // Models start hidden, so nothing stands at the model's own origin before the first update has
    // placed it.
    EngMdlSetHidden(model, 1);
    return model;
}

void LoadFlagman(int cfg)
{
    Flagman& f = gTscFurniture.flagman;
    float position[3];
    // Reading into a local first means an incomplete position leaves the flagman zeroed and not
    // present, which TscUpdateFlagPosts reports as bit 1.
    if (ReadPosition(cfg, "flagman", 0, position) != 0)
        return;
    f.present = 1;
    std::memcpy(f.post.position, position, sizeof position);
    // The track position must be set before Orient, which queries the track there to find the
    // direction and the side.
    ReadFloat(cfg, &f.post.trackPosition, "flagman/long", 0);
    Orient(&f.post);
    f.post.phase = 0.0f;
    // The side from Orient picks the model. A post exactly on the line counts as right, as it does
    // in ShowMarshals.
    if (f.post.lateral >= 0.0f)
        f.model =
            LoadModel("misc\\marshals\\flagman_right.edf", "misc\\marshals\\flagman_right.anm",
                      "misc\\marshals\\flagman_rightf.anm", "waving", &f.waving, "waving_finish", &f.wavingFinish);
    else
        f.model = LoadModel("misc\\marshals\\flagman_left.edf", "misc\\marshals\\flagman_left.anm",
                            "misc\\marshals\\flagman_leftf.anm", "waving", &f.waving, "waving_finish", &f.wavingFinish);
}

void LoadMarshals(int cfg)
{
    TscFurniture& t = gTscFurniture;
    for (int k = 0; k < TSC_MAX_MARSHALS; ++k) {
        // The slot after the last counted post is filled in place and only counted once its
        // position is complete. Posts must be numbered without gaps: with marshal0, marshal1 and
        // marshal3 in the file, only the first two are loaded.
        TscPost& p = t.marshals[t.marshalCount];
        std::memset(&p, 0, sizeof p);
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "marshal%d", k);
        if (ReadPosition(cfg, prefix, 0, p.position) != 0)
            break;
        ReadFloat(cfg, &p.trackPosition, "marshal%d/long", k);
        Orient(&p);
        // A random phase per post keeps neighbouring marshals from waving in step.
        p.phase = GamRandomFloat();
        t.marshalCount++;
    }
    // The models belong to a shared pool, not to posts: ShowMarshals lends them out anew at each
    // update, so their number does not grow with the number of posts.
    for (auto& pair : t.marshalModels) {
        const int j = static_cast<int>(&pair - t.marshalModels);
        pair[0] = LoadModel("misc\\marshals\\marshal_left.edf", "misc\\marshals\\marshal_left.anm", nullptr, "waving",
                            &t.marshalWaving[j][0], nullptr, nullptr);
        pair[1] = LoadModel("misc\\marshals\\marshal_right.edf", "misc\\marshals\\marshal_right.anm", nullptr, "waving",
                            &t.marshalWaving[j][1], nullptr, nullptr);
    }
}

void LoadFlagLights(int cfg)
{
    TscFurniture& t = gTscFurniture;
    for (int k = 0; k < TSC_MAX_FLAG_LIGHTS; ++k) {
        char key[48], name[ENG_CFG_TEXT_SIZE] = "";
        std::snprintf(key, sizeof key, "flaglight%d/texture", k);
        // As with the marshals, the first missing number ends the list.
        if (EngCfgReadString(cfg, name, key) != 0)
            break;
        FlagLight& l = t.flagLights[t.flagLightCount];
        l.material = 0;
        // The material is looked up in the track scene model, so that model has to be loaded
        // before the flag lights are.
        if (EngMdlFindMaterial(&l.material, gTrackSceneState.sceneModel, name) != 0)
            l.material = 0;
        l.trackPosition = 0.0f;
        ReadFloat(cfg, &l.trackPosition, "flaglight%d/long", k);
        l.flag = 0;
        t.flagLightCount++;
    }
}

// The flag a post shows for a rider at delta metres from it (negative while
// approaching).
int WindowFlag(float delta, int positionFlags)
{
    // Written as a negated test so that a delta that is not a number also shows no flag.
    if (!(delta > WINDOW_BEFORE && delta < WINDOW_AFTER))
        return 0;
    // The rider's flags 1, 2 and 4 become the consecutive numbers 1, 2 and 3, which also serve as
    // frame numbers. With flag 4 and a post 100 m ahead, delta is -100 and the result is 3. A
    // combination such as 3 matches no case and shows nothing.
    switch (positionFlags) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// The marshal pairs: the ten nearest flagged posts, each on its side.
void ShowMarshals(float seconds)
{
    TscFurniture& t = gTscFurniture;
    int list[TSC_MAX_MARSHALS];
    int count = 0;
    for (int i = 0; i < t.marshalCount; ++i)
        if (t.marshals[i].flag != 0)
            list[count++] = i;
    // Sorts the post indices by distance, nearest first, and leaves the posts themselves in file
    // order. The exchange sort is quadratic, but the list never exceeds TSC_MAX_MARSHALS entries.
    for (int j = 0; j < count; ++j)
        for (int k = j + 1; k < count; ++k)
            if (t.marshals[list[j]].distance > t.marshals[list[k]].distance) {
                const int swap = list[j];
                list[j] = list[k];
                list[k] = swap;
            }
    for (int j = 0; j < TSC_MARSHAL_MODELS; ++j) {
        // Pool entries beyond the number of flagged posts are hidden, which also clears away
        // models used in an earlier update.
        if (j >= count) {
            EngMdlSetHidden(t.marshalModels[j][0], 1);
            EngMdlSetHidden(t.marshalModels[j][1], 1);
            continue;
        }
        const TscPost& p = t.marshals[list[j]];
        const int side = p.lateral < 0.0f ? 0 : 1;
        const int model = t.marshalModels[j][side];
        // An entry may have served a post on the other side in the last update, so the opposite
        // model is hidden each time.
        EngMdlSetHidden(t.marshalModels[j][1 - side], 1);
        Mat4 pose;
        PoseAt(&pose, p.direction, p.position);
        EngMdlSetMatrix(model, pose.m);
        EngMdlSetFrameAll(model, p.flag);
        const int waving = t.marshalWaving[j][side];
        EngMdlAnimSetState(model, waving, 1);
        // One wave lasts two seconds and the position is its fraction from 0 to 1: at 7.0 s with
        // phase 0.25, 7.5 modulo 2 is 1.5, giving 0.75. The phase belongs to the post, so the
        // motion carries on smoothly when the post moves to another pool entry.
        EngMdlAnimSetPosition(model, waving, static_cast<float>(std::fmod(seconds + p.phase * 2.0f, 2.0f) / 2.0f));
        EngMdlSetHidden(model, 0);
    }
}

// State 1 black, 2 white, 3 chequered (timed), 4 chequered (race), 5 green.
int FlagmanState(int finishFlag)
{
    switch (finishFlag) {
    case RACE_FLAG_GREEN:
        return 5;
    case FINISH_FLAG_BLACK:
        return 1;
    case RACE_FLAG_WHITE:
        return 2;
    case RACE_FLAG_CHEQUERED_TIMED:
        return 3;
    case RACE_FLAG_CHEQUERED:
        return 4;
    default:
        return 0;
    }
}

void ShowFlagman(int finishFlag, float seconds)
{
    Flagman& f = gTscFurniture.flagman;
    f.post.flag = FlagmanState(finishFlag);
    if (f.post.flag == 0) {
        EngMdlSetHidden(f.model, 1);
        return;
    }
    // Indexed by state: both chequered states share frame 3 and green takes frame 4. Entry 0 is
    // never used, as state 0 has returned above.
    static const int kFrames[6] = {0, 1, 2, 3, 3, 4};
    Mat4 pose;
    PoseAt(&pose, f.post.direction, f.post.position);
    EngMdlSetMatrix(f.model, pose.m);
    EngMdlSetFrameAll(f.model, kFrames[f.post.flag]);
    // Only the race's chequered flag, state 4, uses the finish animation. The other animation is
    // stopped below so that the two do not play together.
    const int play = f.post.flag == 4 ? f.wavingFinish : f.waving;
    const int other = f.post.flag == 4 ? f.waving : f.wavingFinish;
    EngMdlAnimSetState(f.model, play, 1);
    // The flagman's wave lasts 1.5 seconds; at 4.0 s with phase 0 the position is 1.0 / 1.5, about
    // 0.67.
    EngMdlAnimSetPosition(f.model, play, static_cast<float>(std::fmod(seconds + f.post.phase * 1.5f, 1.5f) / 1.5f));
    EngMdlAnimStop(f.model, other);
    EngMdlSetHidden(f.model, 0);
}

} // namespace

int TscLoadFlagPosts(int track)
{
    TscFurniture& t = gTscFurniture;
    // Handles are cleared here without being deleted, so models of an earlier track must already
    // have been released by TscFreeFlagPosts. Clearing before the file is opened makes a layout
    // without one end up with no posts or lights.
    std::memset(&t.flagman, 0, sizeof t.flagman);
    t.marshalCount = 0;
    std::memset(t.marshalModels, 0, sizeof t.marshalModels);
    std::memset(t.marshalWaving, 0, sizeof t.marshalWaving);
    t.flagLightCount = 0;
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    int cfg = 0;
    if (TscLayoutFolder(folder, track) != 0 || CatFormatPath(path, "%smarshals.cfg", folder) != 0 ||
        EngCfgOpen(&cfg, path) != 0)
        return 0;
    LoadFlagman(cfg);
    LoadMarshals(cfg);
    LoadFlagLights(cfg);
    EngCfgClose(cfg);
    return 0;
}

int TscFreeFlagPosts()
{
    TscFurniture& t = gTscFurniture;
    for (auto& pair : t.marshalModels)
        for (int& model : pair) {
            // Setting each handle to 0 after deletion makes a second call harmless.
            if (model)
                EngMdlDelete(model);
            model = 0;
        }
    if (t.flagman.model)
        EngMdlDelete(t.flagman.model);
    std::memset(&t.flagman, 0, sizeof t.flagman);
    t.marshalCount = 0;
    t.flagLightCount = 0;
    return 0;
}

int TscUpdateFlagPosts(float riderPosition, int positionFlags, int finishFlag, float seconds)
{
    TscFurniture& t = gTscFurniture;
    int mask = 0;
    for (int i = 0; i < t.marshalCount; ++i) {
        TscPost& p = t.marshals[i];
        float delta = 0.0f;
        // Flag and distance are both refreshed for each post before ShowMarshals runs, since it
        // filters by the one and sorts by the other.
        RaceTrackDelta(CLIENT_WORLD, &delta, riderPosition, p.trackPosition);
        p.flag = WindowFlag(delta, positionFlags);
        p.distance = std::fabs(delta);
    }
    ShowMarshals(seconds);
    if (t.marshalCount == 0)
        mask |= 2;
    const int model = gTrackSceneState.sceneModel;
    for (int i = 0; i < t.flagLightCount; ++i) {
        FlagLight& l = t.flagLights[i];
        float delta = 0.0f;
        RaceTrackDelta(CLIENT_WORLD, &delta, riderPosition, l.trackPosition);
        l.flag = WindowFlag(delta, positionFlags);
        // A light without a flag gets frame 0 and no emission, so it goes dark as soon as the
        // rider leaves the window.
        const float e = l.flag != 0 ? 3.0f : 0.0f;
        EngMdlMatSetFrame(model, l.material, l.flag);
        EngMdlMatSetEmission(model, l.material, e, e, e);
    }
    if (t.flagLightCount == 0)
        mask |= 4;
    // The missing flagman is checked last, so marshals and lights are already updated. A layout
    // without the file returns 2 | 4 | 1 = 7.
    if (!t.flagman.present)
        return mask | 1;
    ShowFlagman(finishFlag, seconds);
    return mask;
}

int TscHideFlagPosts()
{
    TscFurniture& t = gTscFurniture;
    for (auto& pair : t.marshalModels) {
        EngMdlSetHidden(pair[0], 1);
        EngMdlSetHidden(pair[1], 1);
    }
    // Only the models and materials change here; the loaded posts stay, and the next
    // TscUpdateFlagPosts shows whatever applies again.
    EngMdlSetHidden(t.flagman.model, 1);
    const int model = gTrackSceneState.sceneModel;
    for (int i = 0; i < t.flagLightCount; ++i) {
        EngMdlMatSetFrame(model, t.flagLights[i].material, 0);
        EngMdlMatSetEmission(model, t.flagLights[i].material, 0.0f, 0.0f, 0.0f);
    }
    return 0;
}

int TscUpdateFlagPostsFromRiders()
{
    // Significance: white, then the two chequered flags, green above all.
    const auto rank = [](int flag) {
        switch (flag) {
        case RACE_FLAG_WHITE:
            return 1;
        case RACE_FLAG_CHEQUERED_TIMED:
            return 2;
        case RACE_FLAG_CHEQUERED:
            return 3;
        case RACE_FLAG_GREEN:
            return 4;
        default:
            return 0;
        }
    };
    int shown = 0;
    for (const RiderSlot& s : CliSlots()) {
        // Slots that are free or whose rider has left have no say in the flag.
        if (!s.inUse || s.left)
            continue;
        int positionFlags = 0, lineFlag = 0;
        RaceCliGetRiderFlags(s.raceNumber, &positionFlags, &lineFlag);
        // Only a strictly higher rank replaces the choice. A black flag has rank 0, so one rider's
        // black flag is not shown here: riders with white, black and timed chequered flags give
        // the timed chequered one.
        if (rank(lineFlag) > rank(shown))
            shown = lineFlag;
    }
    // Position flags of 0 make WindowFlag return 0 for each post and light, so marshals are hidden
    // and lights dark, and only the flagman can show something. The run clock is in milliseconds,
    // the animations count in seconds.
    TscUpdateFlagPosts(0.0f, 0, shown, static_cast<float>(gGameClocks.runMs) / 1000.0f);
    return 0;
}
