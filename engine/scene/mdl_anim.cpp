// ANM animation sets, read whole and bounded.
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_resource.h"

#include <cstdlib>
#include <cstring>

// Reads animation files into sets that live in a handle table and are then found and freed by
// handle. MdlLoadAnimations takes a table entry first and lets MdlReadAnimations fill it in place,
// so a failed read has to free the partial set and give the entry back. The reader raises each
// count before it reads the item, and MdlFreeAnimationSet relies on those counts to release
// whatever was reached.
static struct {
    HandleTable* sets;
} sAnim;

void MdlFreeAnimationSet(AnimationSet* set)
{
    for (int a = 0; a < set->count; a++) {
        Animation& anim = set->animations[a];
        for (int t = 0; t < anim.trackCount; t++)
            MemFree(anim.tracks[t].keys);
        MemFree(anim.tracks);
    }
    MemFree(set->animations);
    std::memset(set, 0, sizeof(*set));
}

static bool MdlReadAnimation(MdlFile* f, Animation* a)
{
    int32_t tracks = 0;
    // The frame count is tested for a negative value before it sizes the last argument; the 64-bit
    // product there cannot overflow for a large count.
    if (!MdlFileName(f, a->name) || !MdlFileInt(f, &a->frameCount) || a->frameCount < 0 ||
        !MdlFileCount(f, &tracks, 100 + int64_t(a->frameCount) * sizeof(AnimKey) + 4))
        return false;
    if (tracks == 0)
        return true;
    a->tracks = static_cast<AnimTrack*>(MemAllocZero(static_cast<size_t>(tracks), sizeof(AnimTrack)));
    if (!a->tracks)
        return false;
    for (int t = 0; t < tracks; t++) {
        AnimTrack& track = a->tracks[t];
        // Raised before the track is read, so a track that fails halfway still lies within what
        // MdlFreeAnimationSet walks.
        a->trackCount = t + 1;
        if (!MdlFileName(f, track.node) || !MdlFileArrayOf(f, &track.keys, a->frameCount, 1) ||
            !MdlFileFloats(f, &track.trackWeight, 1))
            return false;
    }
    return true;
}

bool MdlReadAnimations(const char* path, AnimationSet* set)
{
    // Cleared before the open can fail: callers pass the set to MdlFreeAnimationSet after any
    // failure.
    std::memset(set, 0, sizeof(*set));
    MdlFile f;
    if (MdlFileOpen(&f, path) != 0)
        return false;
    char magic[4];
    int32_t count = 0;
    // Four bytes are compared, so the zero that ends "ANM" must be in the file too.
    bool ok = MdlFileRead(&f, magic, 4) && std::memcmp(magic, "ANM", 4) == 0 && MdlFileCount(&f, &count, 108);
    if (ok && count > 0) {
        set->animations = static_cast<Animation*>(MemAllocZero(static_cast<size_t>(count), sizeof(Animation)));
        ok = set->animations != nullptr;
        for (int a = 0; ok && a < count; a++) {
            set->count = a + 1;
            ok = MdlReadAnimation(&f, &set->animations[a]);
        }
    }
    MdlFileClose(&f);
    return ok;
}

int MdlLoadAnimations(int* outHandle, const char* path)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    int handle = 0;
    auto* set = static_cast<AnimationSet*>(HndAdd(sAnim.sets, &handle, sizeof(AnimationSet)));
    if (!set)
        return 1;
    if (!MdlReadAnimations(path, set)) {
        // Must come before HndRemove, since the entry holds the pointers to the tracks.
        MdlFreeAnimationSet(set);
        HndRemove(sAnim.sets, handle);
        return 1;
    }
    *outHandle = handle;
    return 0;
}

AnimationSet* MdlFindAnimations(int handle)
{
    return static_cast<AnimationSet*>(HndFind(sAnim.sets, handle));
}

int MdlFreeAnimations(int handle)
{
    AnimationSet* set = MdlFindAnimations(handle);
    if (!set)
        return 1;
    MdlFreeAnimationSet(set);
    HndRemove(sAnim.sets, handle);
    return 0;
}
