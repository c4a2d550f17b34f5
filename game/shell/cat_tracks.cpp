// A track folder holds "<id>.ini" and one sub-folder per layout with
// "<layout>.ini". A top-level folder that is no valid track is taken for a
// group of tracks; inside a group, such a folder is ignored.
#include "game/shell/cat_tracks.h"

#include <cstdio>

#include "game/shell/game_globals.h"
#include "interface/engine_call.h"

CatArray<TrackInfo> gTracks;
CatArray<TrackGroup> gTrackGroups;
int* gTrackPick;
int* gTrackGroupPick;

// The group prefix of a group folder name: "name/", or "" for none.
static void CatGroupPrefix(char* prefix, const char* group)
{
    if (group[0] == '\0')
        prefix[0] = '\0';
    else
        std::snprintf(prefix, CAT_NAME_SIZE, "%s/", group);
}

// Index of the first record of track id and layout, or -1.
static int CatTrackIndex(const char* id, const char* layout)
{
    for (int i = 0; i < gTracks.count; i++) {
        const TrackInfo& track = gTracks.items[i];
        if (StrICmp1252(track.id, id) == 0 && StrICmp1252(track.layout, layout) == 0)
            return i;
    }
    return -1;
}

// Overwrites the record of the same track id and layout, whatever its group
// and root, or appends one.
static void CatPutTrack(const TrackInfo& track)
{
    const int index = CatTrackIndex(track.id, track.layout);
    if (index >= 0)
        gTracks.items[index] = track;
    else
        CatArrayAppend(&gTracks, track);
}

// Reads one layout folder of the track that context points to; a layout
// whose INI lacks a required key is left out.
static int CatReadLayout(const char* name, void* context)
{
    const TrackInfo& track = *static_cast<const TrackInfo*>(context);
    if (!CatNameFits(name))
        return 0;
    char path[CAT_PATH_SIZE];
    if (CatFormatPath(path, "%stracks/%s%s/%s/%s.ini", track.root, track.group, track.id, name, name))
        return 0;
    // The layout repeats what belongs to the whole track.
    TrackInfo layout = track;
    StrCopy(layout.layout, sizeof(layout.layout), name);
    layout.pic[0] = '*';
    StrCopy(layout.pic + 1, sizeof(layout.pic) - 1, track.pic);
    layout.picInfo[0] = '\0';
    int missing = 0;
    missing |= EngIniReadString(path, "info", "name", layout.name, sizeof(layout.name));
    missing |= EngIniReadString(path, "info", "short_name", layout.shortName, sizeof(layout.shortName));
    missing |= EngIniReadFloat(path, "info", "length", &layout.length);
    EngIniReadString(path, "ui", "pic", layout.pic, sizeof(layout.pic));
    missing |= EngIniReadString(path, "ui", "pic_info", layout.picInfo, sizeof(layout.picInfo));
    if (missing == 0)
        CatPutTrack(layout);
    return 0;
}

int CatReadTrack(const char* root, const char* group, const char* id)
{
    TrackInfo track{};
    char path[CAT_PATH_SIZE];
    CatGroupPrefix(track.group, group);
    if (!CatNameFits(id) || CatFormatPath(path, "%stracks/%s%s/%s.ini", root, track.group, id, id))
        return 1;
    StrCopy(track.id, sizeof(track.id), id);
    StrCopy(track.root, sizeof(track.root), root);
    int missing = 0;
    missing |= EngIniReadString(path, "info", "name", track.name, sizeof(track.name));
    missing |= EngIniReadString(path, "info", "short_name", track.shortName, sizeof(track.shortName));
    missing |= EngIniReadFloat(path, "info", "length", &track.length);
    EngIniReadFloat(path, "info", "altitude", &track.altitude);
    missing |= EngIniReadString(path, "ui", "pic", track.pic, sizeof(track.pic));
    missing |= EngIniReadString(path, "ui", "pic_info", track.picInfo, sizeof(track.picInfo));
    EngIniReadString(path, "ui", "author", track.author, sizeof(track.author));
    EngIniReadString(path, "ui", "location", track.location, sizeof(track.location));
    EngIniReadString(path, "paint", "testing", track.paintTesting, sizeof(track.paintTesting));
    EngIniReadString(path, "paint", "race", track.paintRace, sizeof(track.paintRace));
    if (missing != 0)
        return 1;
    CatPutTrack(track);

    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%stracks/%s%s", root, track.group, id) == 0) {
        CatForEachListed(folder, "/", CatReadLayout, &track);
    }
    return 0;
}

namespace {
struct TrackScan {
    const char* root;
    const char* group;
};
} // namespace

static int CatScanTrackEntry(const char* name, void* context)
{
    const TrackScan& scan = *static_cast<TrackScan*>(context);
    if (CatReadTrack(scan.root, scan.group, name) != 0 && scan.group[0] == '\0')
        CatScanTracks(scan.root, name);
    return 0;
}

int CatScanTracks(const char* root, const char* group)
{
    // The group field holds the name and its '/'; a longer group is skipped
    // rather than read under a cut name.
    if (std::strlen(group) + 1 >= CAT_NAME_SIZE)
        return 1;
    char folder[CAT_PATH_SIZE];
    const int tooLong =
        group[0] == '\0' ? CatFormatPath(folder, "%stracks", root) : CatFormatPath(folder, "%stracks/%s", root, group);
    if (tooLong)
        return 1;
    TrackScan scan{root, group};
    return CatForEachListed(folder, "/", CatScanTrackEntry, &scan);
}

int CatAddTrackName(const char* prefix)
{
    if (prefix[0] == '\0')
        return 1;
    if (CatArrayIndexOf(gTrackGroups, &TrackGroup::prefix, prefix) >= 0)
        return 0;
    TrackGroup entry{};
    StrCopy(entry.prefix, sizeof(entry.prefix), prefix);
    return CatArrayAppend(&gTrackGroups, entry) < 0;
}

int CatBuildTracks()
{
    CatFreeTracks();
    CatScanTracks("", "");
    if (gGameFolders.modsDir[0] != '\0')
        CatScanTracks(gGameFolders.modsDir, "");
    gTrackPick = static_cast<int*>(CatAllocScratch(gTracks.count, sizeof(int)));
    CatSort(gTracks.items, gTracks.count,
            [](const TrackInfo& a, const TrackInfo& b) { return StrICmp1252(a.name, b.name) > 0; });
    for (int i = 0; i < gTracks.count; i++)
        CatAddTrackName(gTracks.items[i].group);
    gTrackGroupPick = static_cast<int*>(CatAllocScratch(gTracks.count, sizeof(int)));
    CatSort(gTrackGroups.items, gTrackGroups.count,
            [](const TrackGroup& a, const TrackGroup& b) { return StrICmp1252(a.prefix, b.prefix) > 0; });
    return 0;
}

int CatFindTrack(int* index, const char* id, const char* layout)
{
    const int found = CatTrackIndex(id, layout);
    if (found < 0)
        return 1;
    *index = found;
    return 0;
}

int CatFreeTracks()
{
    CatArrayFree(&gTracks);
    CatArrayFree(&gTrackGroups);
    CatFreeScratch(&gTrackPick);
    CatFreeScratch(&gTrackGroupPick);
    return 0;
}
