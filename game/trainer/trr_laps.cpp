// Trainer laps of the local rider: the current lap and the best lap of the
// run as two recordings that swap when a lap beats the best, the profile
// trainer loaded at start, files saved on leaving and under a name, and the
// ten slots of loaded trainers.
#include "game/trainer/trr_laps.h"

#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_trainers.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_sample.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

// Runs one lap recorder on the file-level state s and fills trainer slots from files. TrrStart
// opens two recordings and may load a profile lap. TrrTakeLap only notes that a lap ended, and the
// next TrrRecordFrame with a timed lap judges it, swaps the recordings if it is faster and starts
// the new lap. Laps read from disk, for the profile or a slot, pass the same steps: create a
// recording, load, check the header against the event, build the ghost. TrrSave has to come before
// TrrStop, which frees the recordings and zeroes the state.
TrainerSlot gTrainerSlots[TRR_SLOTS];

namespace {

// Room for one packed state, which the header gives as 264 bytes; the rest stays zero.
constexpr int kSampleRoom = 1000;

// All zero is the state before a start, and TrrStop returns to it. A handle of 0 means nothing is
// held.
struct TrainerState {
    int started;
    int current; // the lap being ridden
    TrainerSlot best;
    // May come from the profile file, so a time here does not prove that best holds a lap;
    // best.lapTime is set only by a lap of this run.
    float bestLapTime; // 0: none yet
    TrainerSlot profile;
    TrainerHeader profileHeader;
    int profileLoaded;
    // Set when the profile loads and cleared by the first faster lap. It decides which ghost is
    // the reference and which recording TrrSaveBestLap writes.
    int profileStillBest;
    // Saving does not clear it, so a second TrrSave writes the file again.
    int newBest;
    int lapFinished;
    int lapRunning; // the last frame recorded had a running timed lap
    float finishedLapTime;
    // The last packed frame, kept outside timed laps too, so that a new lap can open with it.
    uint8_t previous[kSampleRoom];
    int previousClock;
    int previousValid;
};

TrainerState s;

const RiderSlot* LocalSlot()
{
    // The slot number counts from 1: 1 is index 0, and 0 gives null.
    if (gLocalRiderSlot < 1 || gLocalRiderSlot > CLI_SLOTS)
        return nullptr;
    const RiderSlot* slot = &CliSlots()[gLocalRiderSlot - 1];
    return slot->inUse ? slot : nullptr;
}

// Returns true on failure, a zero handle included. Positions are ranged by the bounds of the
// current track, so the recording is made for this event only.
int CreateRecording(int* handle)
{
    *handle = 0;
    Vec3 lo{}, hi{};
    EngPhyTrackGetBounds(CLIENT_WORLD, &lo, &hi);
    int words[RPL_SAMPLE_FIELDS], count = 0;
    float params[RPL_SAMPLE_PARAMS];
    const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
    TrrBuildSchema(&count, words, params, low, high);
    return EngTrnCreate(handle, TRR_RECORDING_BYTES, words, params, count) != 0 || *handle == 0;
}

void FreeRecording(int* handle)
{
    // Zeroing the handle afterwards makes a second call harmless, which the failure paths of
    // TrrStart rely on.
    if (*handle != 0)
        EngTrnFree(*handle);
    *handle = 0;
}

// The handles are released before the memset, which would otherwise lose them. TrrStop also passes
// slots that were never filled.
void FreeGhost(TrainerSlot* g)
{
    FreeRecording(&g->recording);
    if (g->standaloneBike != 0)
        EngBikeStandaloneFree(g->standaloneBike);
    RdrFree(&g->visual);
    std::memset(g, 0, sizeof *g);
}

// "<track>" or "<track>-<layout>" of the running event.
void TrackKey(char* out, int size)
{
    if (gCliServerData.layoutId[0])
        std::snprintf(out, static_cast<size_t>(size), "%s-%s", gCliServerData.trackId, gCliServerData.layoutId);
    else
        std::snprintf(out, static_cast<size_t>(size), "%s", gCliServerData.trackId);
}

// The profile trainer of the bike's first category on this track; 1 when
// the bike is not installed.
int ProfileTrainerPath(char* out, int size, const char* bikeFolder)
{
    char category[CAT_NAME_SIZE], key[80];
    if (CatGetBikeFirstCategory(bikeFolder, category) != 0)
        return 1;
    // Track "hill", layout "b" and category "open" give "hill-b_open.trn". Bikes with the same
    // first category share this one file, so the lap in it may belong to another bike than the one
    // asked for.
    TrackKey(key, sizeof key);
    // A cut path would name another file.
    const int n = std::snprintf(out, static_cast<size_t>(size), "%sprofiles\\%s\\trainers\\%s_%s.trn",
                                gGameFolders.userDir, gGameFolders.profileName, key, category);
    // snprintf returns the full length wanted, so n equal to size already means the last character
    // was cut.
    return n < 0 || n >= size ? 1 : 0;
}

// Every name of a header read from a file ends within its field.
void EndNames(TrainerHeader* h)
{
    char* names[] = {h->track,       h->layout,     h->bikeFolder, h->bikePaint,  h->helmet,
                     h->helmetPaint, h->riderModel, h->riderPaint, h->ridingStyle};
    // Index 31 is the last byte of each 32-byte field. This has to run before any string
    // comparison on a loaded header.
    for (char* n : names)
        n[31] = '\0';
}

// A header from a file fits this event: same track, layout and surface, and
// its bike installed (its catalogue index out).
bool HeaderFits(const TrainerHeader& h, int* bike)
{
    *bike = -1;
    int checks[3] = {};
    EngPhyTrackGetChecksums(CLIENT_WORLD, &checks[0], &checks[1], &checks[2]);
    // The header stores only the first two checksums, so only those are compared. The bike lookup
    // comes last and runs only when the track matches.
    return StrICmp1252(h.track, gCliServerData.trackId) == 0 && StrICmp1252(h.layout, gCliServerData.layoutId) == 0 &&
           h.trackCheck1 == checks[0] && h.trackCheck2 == checks[1] && CatFindBike(bike, h.bikeFolder) == 0;
}

// A ghost for a lap from a file: its bike as a standalone bike, its rider
// resolved through the catalogue, and its visual.
void BuildGhost(TrainerSlot* g, const TrainerHeader& h, int bike)
{
    // The ghost keeps the lap's own setup, because TrrUnpackState takes a setup along with the
    // standalone bike.
    std::memcpy(&g->setup, &h.setup, sizeof g->setup);
    CliBikeFiles f;
    CliGetBikeFiles(&f, bike);
    EngBikeStandaloneLoad(&g->standaloneBike, f.bikeFile, f.tyreFile);
    char rider[CAT_NAME_SIZE] = "", helmet[CAT_NAME_SIZE] = "", paint[CAT_NAME_SIZE] = "", style[CAT_NAME_SIZE] = "";
    CatResolveRiderModel(h.riderModel, rider);
    // The helmet's paint belongs to that helmet only.
    if (CatResolveHelmet(h.helmet, helmet) == 0)
        StrCopy(paint, sizeof paint, h.helmetPaint);
    // Needs the resolved rider from above, as the style is looked up for that rider.
    CatResolveAnimation(rider, h.ridingStyle, style);
    BgfxCreateBike(&g->visual, bike, h.bikePaint, rider, helmet, paint, h.riderPaint, style, 5);
    g->lapTime = h.lapTime;
    g->inUse = 1;
}

// A profile lap is optional: each failure just returns, and the run goes on without one.
void LoadProfileTrainer(const RiderSlot& local)
{
    char path[STR_PATH_SIZE * 2];
    if (ProfileTrainerPath(path, sizeof path, local.bikeId) != 0)
        return;
    TrainerSlot& p = s.profile;
    if (CreateRecording(&p.recording) != 0)
        return;
    TrainerHeader& h = s.profileHeader;
    std::memset(&h, 0, sizeof h);
    int bike = -1;
    // The comma expression ends the names only after a successful load and before HeaderFits reads
    // them.
    if (EngTrnLoad(p.recording, path, TRR_TAG, TRR_DATA_VERSION, &h, sizeof h) != 0 ||
        (EndNames(&h), !HeaderFits(h, &bike))) {
        // Has to be released here, since TrrStop frees the profile only when profileLoaded is set.
        FreeRecording(&p.recording);
        return;
    }
    BuildGhost(&p, h, bike);
    // The file's time becomes the one to beat: with 95.2 loaded, a lap of 96.0 is not kept as
    // best.
    s.bestLapTime = h.lapTime;
    s.profileLoaded = 1;
    s.profileStillBest = 1;
}

// Names come from the local slot as it is at the call, while time and setup come from the best
// lap. Both callers get here only when this run set bestLapTime, so the two belong together.
void BuildHeader(TrainerHeader* h, const RiderSlot& local)
{
    std::memset(h, 0, sizeof *h);
    StrCopy(h->track, sizeof h->track, gCliServerData.trackId);
    StrCopy(h->layout, sizeof h->layout, gCliServerData.layoutId);
    int checks[3] = {};
    EngPhyTrackGetChecksums(CLIENT_WORLD, &checks[0], &checks[1], &checks[2]);
    h->trackCheck1 = checks[0];
    h->trackCheck2 = checks[1];
    StrCopy(h->bikeFolder, sizeof h->bikeFolder, local.bikeId);
    StrCopy(h->bikePaint, sizeof h->bikePaint, local.bikePaint);
    StrCopy(h->riderModel, sizeof h->riderModel, local.riderModel);
    StrCopy(h->helmet, sizeof h->helmet, local.helmet);
    StrCopy(h->helmetPaint, sizeof h->helmetPaint, local.helmetPaint);
    StrCopy(h->riderPaint, sizeof h->riderPaint, local.suitPaint);
    StrCopy(h->ridingStyle, sizeof h->ridingStyle, local.ridingStyle);
    h->lapTime = s.bestLapTime;
    std::memcpy(&h->setup, &s.best.setup, sizeof h->setup);
}

// The catalogue bike whose list name is name, case-insensitively; -1 when none.
int BikeByListName(const char* name)
{
    // With duplicate list names the first one wins.
    for (int i = 0; i < gBikes.count; ++i)
        if (StrICmp1252(gBikes.items[i].name, name) == 0)
            return i;
    return -1;
}

} // namespace

// ---- The state and its packing ---------------------------------------------------------

int TrrBuildSchema(int* fieldCount, int* words, float* params, const float* trackMin, const float* trackMax)
{
    return RplBuildSampleSchema(RPL_SAMPLE_TRAINER, fieldCount, words, params, trackMin, trackMax);
}

// Schema, packing and unpacking all pass RPL_SAMPLE_TRAINER; they have to stay on the same kind,
// or samples would be read with the wrong layout.
int TrrPackState(const BikeTelemetry* t, uint8_t* buffer)
{
    return RplPackSample(RPL_SAMPLE_TRAINER, buffer, t);
}

int TrrUnpackState(const uint8_t* buffer, int standaloneBike, const BikeSetup* setup, BikeTelemetry* t)
{
    return RplUnpackSample(RPL_SAMPLE_TRAINER, t, buffer, standaloneBike, setup);
}

// ---- The run -------------------------------------------------------------------------------

int TrrStart()
{
    if (s.started)
        return 0;
    const RiderSlot* local = LocalSlot();
    int bike = -1;
    if (!local || CatFindBike(&bike, local->bikeId) != 0)
        return 1;
    // If the first creation fails the second is skipped, and its handle is still 0, so freeing
    // both is fine.
    if (CreateRecording(&s.current) != 0 || CreateRecording(&s.best.recording) != 0) {
        FreeRecording(&s.current);
        FreeRecording(&s.best.recording);
        return 1;
    }
    // Must precede LoadProfileTrainer, which may put the file's time here.
    s.bestLapTime = 0.0f;
    CliBikeFiles f;
    CliGetBikeFiles(&f, bike);
    EngBikeStandaloneLoad(&s.best.standaloneBike, f.bikeFile, f.tyreFile);
    BgfxCreateBike(&s.best.visual, bike, local->bikePaint, local->riderModel, local->helmet, local->helmetPaint,
                   local->suitPaint, local->ridingStyle, 5);
    s.best.inUse = 1;
    LoadProfileTrainer(*local);
    // Set last, so a failed start leaves the other calls refusing to work.
    s.started = 1;
    return 0;
}

int TrrTakeLap(float lapTime)
{
    if (!s.started)
        return 1;
    // Only a note: the finished lap stays in s.current until TrrRecordFrame handles it.
    s.lapFinished = 1;
    s.finishedLapTime = lapTime;
    return 0;
}

int TrrRecordFrame()
{
    if (!s.started)
        return 1;
    const RiderSlot* local = LocalSlot();
    if (!local)
        return 0;
    static BikeTelemetry t;
    EngBikeGetTelemetry(local->physicsBike, &t, 0);
    // Leaves before anything is touched, so a finished lap stays pending and the previous frame is
    // kept.
    if (t.free == 0)
        return 0;
    uint8_t packed[kSampleRoom] = {};
    TrrPackState(&t, packed);
    int clock = 0;
    RaceCliGetSessionClock(&clock);
    float start = 0.0f;
    // A result of 0 means a timed lap is running, with start as its start in seconds on the
    // session clock.
    if (RaceCliGetLapStartTime(local->raceNumber, &start) == 0) {
        if (s.lapFinished) {
            const float lap = s.finishedLapTime;
            // A lap without a positive time never counts, and a tie keeps the older lap: 90.0 does
            // not replace 90.0.
            if (lap > 0.0f && (s.bestLapTime == 0.0f || lap < s.bestLapTime)) {
                EngBikeGetSetup(local->physicsBike, &s.best.setup);
                // Only the handles change places, no samples are copied. The old best becomes the
                // current recording and is emptied by the reset below.
                const int swap = s.current;
                s.current = s.best.recording;
                s.best.recording = swap;
                s.bestLapTime = lap;
                s.best.lapTime = lap;
                s.newBest = 1;
                s.profileStillBest = 0;
            }
        }
        // Every lap starts with the frame before its start line: after a
        // finished lap, and also the run's first (or one begun after time
        // without a timed lap), which would otherwise start a frame late.
        if (s.lapFinished || !s.lapRunning) {
            // Has to follow the swap; done earlier it would erase the lap just finished.
            EngTrnReset(s.current);
            // This sample's time is normally negative: a previous clock of 61990 ms and a start of
            // 62.0 s give about -0.01 s.
            if (s.previousValid)
                EngTrnAddSample(s.current, s.previous, static_cast<float>(s.previousClock) / 1000.0f - start);
            s.lapFinished = 0;
        }
        EngTrnAddSample(s.current, packed, static_cast<float>(clock) / 1000.0f - start);
        s.lapRunning = 1;
    } else {
        s.lapRunning = 0;
    }
    // Runs with or without a timed lap, after the old frame has been used above.
    std::memcpy(s.previous, packed, sizeof s.previous);
    s.previousClock = clock;
    s.previousValid = 1;
    return 0;
}

int TrrSave()
{
    if (!s.started)
        return 1;
    // No new best is a success with nothing to write, so an existing file stays as it is.
    if (!s.newBest)
        return 0;
    const RiderSlot* local = LocalSlot();
    if (!local)
        return 1;
    char path[STR_PATH_SIZE * 2], folder[STR_PATH_SIZE * 2];
    if (ProfileTrainerPath(path, sizeof path, local->bikeId) != 0)
        return 1;
    static TrainerHeader h;
    BuildHeader(&h, *local);
    if (std::snprintf(folder, sizeof folder, "%sprofiles\\%s\\trainers", gGameFolders.userDir,
                      gGameFolders.profileName) >= static_cast<int>(sizeof folder))
        return 1;
    EngSysMakeDir(folder);
    return EngTrnSave(s.best.recording, path, TRR_TAG, TRR_DATA_VERSION, &h, sizeof h);
}

int TrrSaveBestLap(const char* name)
{
    // Only plain names: nothing outside "trainers" is ever written.
    if (!s.started || !name || !SetupPlainNameValid(name))
        return 1;
    char path[STR_PATH_SIZE * 2], folder[STR_PATH_SIZE * 2];
    std::snprintf(folder, sizeof folder, "%strainers", gGameFolders.userDir);
    std::snprintf(path, sizeof path, "%strainers\\%s.trn", gGameFolders.userDir, name);
    // The loaded lap is written with the header it came with, so its bike, names and setup are
    // kept instead of the local rider's.
    if (s.profileLoaded && s.profileStillBest) {
        EngSysMakeDir(folder);
        return EngTrnSave(s.profile.recording, path, TRR_TAG, TRR_DATA_VERSION, &s.profileHeader,
                          sizeof s.profileHeader);
    }
    const RiderSlot* local = LocalSlot();
    if (!local || s.bestLapTime <= 0.0f)
        return 1;
    static TrainerHeader h;
    BuildHeader(&h, *local);
    EngSysMakeDir(folder);
    return EngTrnSave(s.best.recording, path, TRR_TAG, TRR_DATA_VERSION, &h, sizeof h);
}

int TrrLoadTrainer(int* slot, const char* name)
{
    *slot = -1;
    int free = -1;
    for (int i = 0; i < TRR_SLOTS && free < 0; ++i)
        if (!gTrainerSlots[i].inUse)
            free = i;
    // Only a started run frees its slots again.
    if (!s.started || free < 0 || !name || !name[0])
        return 1;
    char path[STR_PATH_SIZE * 2];
    int listedBike = -1;
    // The prefix is two characters, so "* Bike A" looks up "Bike A". The length test turns away a
    // bare "*" before name + 2 is used.
    if (name[0] == '*') {
        // "* <list name>": the profile trainer of that bike.
        if (std::strlen(name) <= 2 || (listedBike = BikeByListName(name + 2)) < 0)
            return 1;
        if (TrrProfileTrainerPath(path, sizeof path, name + 2) != 0)
            return 1;
    } else {
        if (!SetupPlainNameValid(name))
            return 1;
        std::snprintf(path, sizeof path, "%strainers\\%s.trn", gGameFolders.userDir, name);
    }
    TrainerSlot& g = gTrainerSlots[free];
    std::memset(&g, 0, sizeof g);
    if (CreateRecording(&g.recording) != 0)
        return 1;
    static TrainerHeader h;
    std::memset(&h, 0, sizeof h);
    int bike = -1;
    // inUse is set only by BuildGhost, so after this failure the slot still counts as free.
    if (EngTrnLoad(g.recording, path, TRR_TAG, TRR_DATA_VERSION, &h, sizeof h) != 0 ||
        (EndNames(&h), !HeaderFits(h, &bike))) {
        FreeRecording(&g.recording);
        return 1;
    }
    BuildGhost(&g, h, bike);
    // Labelled with the bike named in the file, which can differ from the listed one because a
    // category shares one profile file.
    if (listedBike >= 0)
        std::snprintf(g.name, sizeof g.name, "* %s", gBikes.items[bike].name);
    else
        StrCopy(g.name, sizeof g.name, name);
    *slot = free;
    return 0;
}

float TrrBestLapTime()
{
    // Includes the profile's time while no lap has beaten it.
    return s.started ? s.bestLapTime : 0.0f;
}

int TrrGetGhosts(TrainerSlot** reference, TrainerSlot** other)
{
    *reference = nullptr;
    *other = nullptr;
    if (!s.started)
        return 1;
    TrainerSlot* profile = s.profileLoaded ? &s.profile : nullptr;
    // best.inUse is 1 from the start of the run, even before it holds a lap; best.lapTime is 0
    // until then.
    if (profile && s.profileStillBest) {
        *reference = profile;
        *other = &s.best;
    } else {
        *reference = &s.best;
        *other = profile;
    }
    return 0;
}

int TrrFreeSlot(int slot)
{
    if (slot < 0 || slot >= TRR_SLOTS)
        return 1;
    FreeGhost(&gTrainerSlots[slot]);
    return 0;
}

int TrrProfileTrainerPath(char* path, int size, const char* name)
{
    // An unknown name leaves an empty path.
    path[0] = '\0';
    const int bike = name ? BikeByListName(name) : -1;
    return bike < 0 || ProfileTrainerPath(path, size, gBikes.items[bike].folder) != 0;
}

int TrrStop()
{
    if (!s.started)
        return 1;
    // Without a loaded profile its recording was already released or never made.
    if (s.profileLoaded)
        FreeGhost(&s.profile);
    FreeGhost(&s.best);
    FreeRecording(&s.current);
    for (int i = 0; i < TRR_SLOTS; ++i)
        TrrFreeSlot(i);
    // Comes after all the frees, as it wipes the handles; it also clears started, so TrrStart can
    // run again.
    std::memset(&s, 0, sizeof s);
    return 0;
}

void TrrBindEntries()
{
    // The entries are matched by position, so their order has to follow the client's struct.
    CliBindTrainers({TrrStart, TrrRecordFrame, TrrTakeLap, TrrSave, TrrStop});
}
