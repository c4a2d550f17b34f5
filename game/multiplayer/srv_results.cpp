// Results, event-state files and the end of the server world. Saving runs
// at every session phase change and once more when the world ends; each
// save reads the local time once, so every file of one save carries the same
// stamp, and a stem no earlier export holds. A file that cannot be written is named on the console and the save
// goes on with the next one.
#include "game/multiplayer/srv_results.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/ini_file.h"
#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/multiplayer/srv_weather.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

constexpr int PATH_SIZE = 600;

struct Stamp {
    int year, month, day, hour, minute, second;
};

Stamp ReadStamp()
{
    int now = 0;
    Stamp s{};
    EngSysGetTime(&now);
    EngSysGetLocalDate(&now, &s.year, &s.month, &s.day);
    EngSysGetLocalTime(&now, &s.hour, &s.minute, &s.second);
    return s;
}

void NotWritten(const char* path)
{
    char line[PATH_SIZE * 3];
    std::snprintf(line, sizeof line, "Not written: %s", path);
    EngSysConsolePrint(line);
}

bool RecordingReplay()
{
    return gSrvDedicated && gSrvRecordReplay;
}

int Kind()
{
    return gRaceSrv.header.kind;
}

const char* SessionWord(int session)
{
    static const char* const words[] = {"", "practice", "qualify", "warmup", "race"};
    return session >= 1 && session <= 4 ? words[session] : "";
}

// Practice, qualify or warm-up complete, or the race over.
bool JustEnded(int session, int phase)
{
    return (session >= RACE_SESSION_PRACTICE && session <= RACE_SESSION_WARMUP &&
            phase == RACE_PHASE_SESSION_COMPLETE) ||
           (session == RACE_SESSION_RACE && phase == RACE_PHASE_RACE_OVER);
}

void Html(int kind, int session, const char* path)
{
    if (ExpSrvHtmlWrite(kind, session, path, gDedSettings.exportUnits) != 0)
        NotWritten(path);
}

// "folder prefix stamp-track" of every export file.
void ExportStem(char* out, int size, const Stamp& s, const char* track)
{
    std::snprintf(out, static_cast<size_t>(size), "%s%s%04d%02d%02d-%02d%02d%02d-%s", gDedSettings.exportDir,
                  gDedSettings.exportPrefix, s.year, s.month, s.day, s.hour, s.minute, s.second, track);
}

// 1 when a file of the export folder is named "<stem>-..." or "<stem>.":
// an earlier export holds that stem.
bool StemTaken(const char* stem)
{
    struct Look {
        const char* name; // the stem without its folder
        bool taken;
    } look{stem + std::strlen(gDedSettings.exportDir), false};
    CatForEachListed(
        gDedSettings.exportDir, "*",
        [](const char* file, void* context) {
            Look& l = *static_cast<Look*>(context);
            const size_t n = std::strlen(l.name);
            if (std::strlen(file) > n && (file[n] == '-' || file[n] == '.')) {
                std::string head(file, n);
                l.taken = StrICmp1252(head.c_str(), l.name) == 0;
            }
            return l.taken ? 1 : 0;
        },
        &look);
    return look.taken;
}

// The stem of one export, chosen before its first file: two exports within
// one second would otherwise replace each other's files, so a later one
// takes "-2", "-3" ... after the stem an earlier one holds.
void ChooseExportStem(char* out, int size, const Stamp& s, const char* track)
{
    ExportStem(out, size, s, track);
    const std::string base = out;
    for (int n = 2; StemTaken(out) && n < 1000; ++n)
        std::snprintf(out, static_cast<size_t>(size), "%s-%d", base.c_str(), n);
}

void ResultFiles(int kind, int session, int entries, const char* stem);

void ExportResults(int eventEnd, const Stamp& s, const char* track)
{
    const DedSettings& d = gDedSettings;
    const bool html = d.exportMode == DED_EXPORT_HTML || d.exportMode == DED_EXPORT_BOTH;
    const bool xml = d.exportMode == DED_EXPORT_XML || d.exportMode == DED_EXPORT_BOTH;
    if (!html && !xml)
        return;
    char stem[PATH_SIZE];
    bool write = false;
    if (Kind() == RACE_KIND_TESTING_DAY) {
        if (eventEnd != 1)
            return;
        SrvMakeFolders(d.exportDir);
        ChooseExportStem(stem, sizeof stem, s, track);
        if (html)
            ResultFiles(RACE_KIND_TESTING_DAY, RACE_SESSION_TESTING, 1, stem);
        write = true;
    } else if (Kind() == RACE_KIND_RACE_WEEKEND && eventEnd == 0) {
        int session = 0, phase = 0;
        RaceSrvGetCurrentSession(&session, &phase);
        if (d.exportIncremental) {
            if (!JustEnded(session, phase))
                return;
            SrvMakeFolders(d.exportDir);
            ChooseExportStem(stem, sizeof stem, s, track);
            if (html)
                ResultFiles(RACE_KIND_RACE_WEEKEND, session, 1, stem);
        } else {
            if (!RaceSrvIsEventOver())
                return;
            SrvMakeFolders(d.exportDir);
            ChooseExportStem(stem, sizeof stem, s, track);
            if (html) {
                char path[PATH_SIZE + 40];
                std::snprintf(path, sizeof path, "%s-entries.html", stem);
                Html(EXPORT_DOC_ENTRY_LIST, 0, path);
                for (int k = RACE_SESSION_PRACTICE; k <= RACE_SESSION_RACE; ++k) {
                    int active = 0;
                    RaceSrvIsSessionActive(k, &active);
                    if (active)
                        ResultFiles(RACE_KIND_RACE_WEEKEND, k, 0, stem);
                }
            }
        }
        write = true;
    }
    if (write && xml) {
        char path[PATH_SIZE + 8];
        std::snprintf(path, sizeof path, "%s.xml", stem);
        if (ExpXmlWrite(path, d.exportContacts) != 0)
            NotWritten(path);
    }
}

// An INI file built whole in memory and replaced once when committed, so a
// stop mid-save leaves the old file or the new one, never a part of it; key
// by key, a kill left an entry with its id alone, which a resume took in
// without a word. Named once on the console when a key or the file cannot be
// written.
struct IniOut {
    const char* path;
    IniEdit edit;
    bool opened;
    bool failed;

    explicit IniOut(const char* file) : path(file), edit{}, opened(IniEditBegin(&edit, file) == 0), failed(!opened) {}
    ~IniOut() { IniEditAbort(&edit); }
    IniOut(const IniOut&) = delete;
    IniOut& operator=(const IniOut&) = delete;

    void Text(const char* section, const char* key, const char* value)
    {
        if (opened && IniEditSetString(&edit, section, key, value) != 0)
            failed = true;
    }
    void Int(const char* section, const char* key, int value)
    {
        if (opened && IniEditSetInt(&edit, section, key, value) != 0)
            failed = true;
    }
    // Writes what was set; the file stays untouched when nothing was. True
    // when the file was written.
    bool Commit()
    {
        const bool any = opened && edit.changed;
        const bool written = opened && IniEditCommit(&edit) == 0;
        if (!written || failed)
            NotWritten(path);
        opened = false;
        return written && any;
    }
};

bool Resumable(const ServerClient& c)
{
    return c.inUse == 1 && !c.spectator;
}

// Sets whose three state bytes are not all 0, numbered from 0.
void WriteTyreSets(IniOut* ini, const char* section, const char* prefix, const SrvTyreSet* sets, int count)
{
    int n = 0;
    for (int i = 0; i < count && i < SRV_TYRE_SETS; ++i) {
        const SrvTyreSet& set = sets[i];
        if (set.wear[0] == 0 && set.wear[1] == 0 && set.wear[2] == 0)
            continue;
        char key[40], data[40];
        std::snprintf(key, sizeof key, "%sset%d_name", prefix, n);
        char name[sizeof set.name * 3];
        SrvEscapeResumeText(name, sizeof name, set.name);
        ini->Text(section, key, name);
        std::snprintf(key, sizeof key, "%sset%d_data", prefix, n);
        std::snprintf(data, sizeof data, " %d %d %d", set.wear[0], set.wear[1], set.wear[2]);
        ini->Text(section, key, data);
        ++n;
    }
}

// Parts of a state written so far, taken back when a later one fails.
struct StateParts {
    char paths[4][PATH_SIZE + 24];
    int count;
};

bool SaveLayer(int (*save)(int, const char*), IniOut* ini, const char* key, const char* path, StateParts* parts)
{
    if (save(SERVER_WORLD, path) != 0) {
        NotWritten(path);
        EngSysRemoveFile(path); // what a limit or a full disk left of it
        return false;
    }
    ini->Text("event", key, path);
    StrCopy(parts->paths[parts->count++], sizeof parts->paths[0], path);
    return true;
}

void SaveEventState(int session, const Stamp& s, const char* track)
{
    const DedSettings& d = gDedSettings;
    char base[PATH_SIZE];
    std::snprintf(base, sizeof base, "%s%04d%02d%02d-%02d%02d%02d-%s", d.saveDir, s.year, s.month, s.day, s.hour,
                  s.minute, s.second, track);
    SrvMakeFolders(d.saveDir);
    char path[PATH_SIZE + 16];
    std::snprintf(path, sizeof path, "%s.ini", base);
    // All or nothing: the state file is committed last, and only once every
    // layer and tyre-sets file it names is whole on disk. A state naming
    // fewer would resume the weekend over a fresh track without a word.
    IniOut ini(path);
    ini.Text("event", "track_id", gSrvEvent.trackId);
    ini.Text("event", "track_layout", gSrvEvent.layoutId);
    StateParts parts{};
    char layer[PATH_SIZE + 16];
    bool whole = true;
    std::snprintf(layer, sizeof layer, "%s.grv", base);
    whole = SaveLayer(EngPhyTrackSaveGroove, &ini, "track_groove", layer, &parts) && whole;
    std::snprintf(layer, sizeof layer, "%s.mrb", base);
    whole = SaveLayer(EngPhyTrackSaveMarbles, &ini, "track_marbles", layer, &parts) && whole;
    std::snprintf(layer, sizeof layer, "%s.wet", base);
    whole = SaveLayer(EngPhyTrackSaveWet, &ini, "track_wet", layer, &parts) && whole;
    int n = 0;
    for (const ServerClient& c : gSrvClients) {
        // A rider whose entry was dropped holds no number to reserve; number
        // 0 would come back as an entry without a key.
        if (!Resumable(c) || c.raceNumber <= 0)
            continue;
        char section[24], guid[24];
        std::snprintf(section, sizeof section, "entry%d", n++);
        PrfFormatGuid(guid, c.userId);
        ini.Text(section, "guid", guid);
        ini.Int(section, "race_number", c.raceNumber);
        char text[sizeof c.name * 3];
        SrvEscapeResumeText(text, sizeof text, c.name);
        ini.Text(section, "name", text);
        SrvEscapeResumeText(text, sizeof text, c.bikeId);
        ini.Text(section, "bike_id", text);
    }
    ini.Text("event", "latest_session", SessionWord(session));
    int qualify = 0;
    RaceSrvIsSessionActive(RACE_SESSION_QUALIFY, &qualify);
    if (session < RACE_SESSION_RACE && qualify) {
        // Qualifying's own riders: those who joined after it hold no place.
        int numbers[RACE_MAX_ENTRIES] = {};
        int count = 0;
        while (count < RACE_MAX_ENTRIES && RaceSrvGetClassifiedEntry(RACE_SESSION_QUALIFY, count, &numbers[count]) == 0)
            ++count;
        ini.Int("qualify_classification", "valid", 1);
        ini.Int("qualify_classification", "num_classified", count);
        for (int p = 0; p < count; ++p) {
            char key[24];
            std::snprintf(key, sizeof key, "entry%d", p);
            ini.Int("qualify_classification", key, numbers[p]);
        }
    }
    char tyres[PATH_SIZE + 24];
    std::snprintf(tyres, sizeof tyres, "%s-tyresets.ini", base);
    IniOut sets(tyres);
    for (const ServerClient& c : gSrvClients) {
        if (!Resumable(c))
            continue;
        char section[24];
        PrfFormatGuid(section, c.userId);
        WriteTyreSets(&sets, section, "front", c.frontTyreSets, c.frontTyreSetCount);
        WriteTyreSets(&sets, section, "rear", c.rearTyreSets, c.rearTyreSetCount);
    }
    // Without limited tyre sets no set is worn and the file is never
    // written: the key stays, empty, as the last line of a whole state.
    const bool anySets = sets.edit.changed;
    const bool setsWritten = whole && sets.Commit();
    if (anySets && !setsWritten)
        whole = false;
    if (setsWritten)
        StrCopy(parts.paths[parts.count++], sizeof parts.paths[0], tyres);
    ini.Text("tyresets", "file", setsWritten ? tyres : "");
    if (whole && ini.Commit())
        return;
    // No state (a commit that failed said so), and none of its parts left
    // to be taken for one.
    if (!whole)
        NotWritten(path);
    for (int i = 0; i < parts.count; ++i)
        EngSysRemoveFile(parts.paths[i]);
}

void SaveReplay(int session, const Stamp& s, const char* track)
{
    const DedSettings& d = gDedSettings;
    const char* word = Kind() == RACE_KIND_TESTING_DAY ? "testingday" : SessionWord(session);
    char path[PATH_SIZE * 2];
    const int length = std::snprintf(path, sizeof path, "%s%s%04d%02d%02d-%02d%02d%02d-%s-%s.rpy", d.replayDir,
                                     d.replayPrefix, s.year, s.month, s.day, s.hour, s.minute, s.second, word, track);
    // A cut name would save the replay under another file's name.
    if (length < 0 || length >= static_cast<int>(sizeof path)) {
        NotWritten(path);
        return;
    }
    SrvMakeFolders(d.replayDir);
    if (RplSave(path, SrvSessionStartClock(), -1) != 0)
        NotWritten(path);
}

// "%sprofiles\%s\tracks\%s[\%s]\" of the offline testing files.
void TestingFolder(char* out, int size)
{
    if (gSrvEvent.layoutId[0])
        std::snprintf(out, static_cast<size_t>(size), "%sprofiles\\%s\\tracks\\%s\\%s\\", gGameFolders.userDir,
                      gGameFolders.profileName, gSrvEvent.trackId, gSrvEvent.layoutId);
    else
        std::snprintf(out, static_cast<size_t>(size), "%sprofiles\\%s\\tracks\\%s\\", gGameFolders.userDir,
                      gGameFolders.profileName, gSrvEvent.trackId);
}

void SaveTestingSurface()
{
    char folder[PATH_SIZE], path[PATH_SIZE + 16];
    TestingFolder(folder, sizeof folder);
    SrvMakeFolders(folder);
    std::snprintf(path, sizeof path, "%stesting.grv", folder);
    if (EngPhyTrackSaveGroove(SERVER_WORLD, path) != 0)
        NotWritten(path);
    std::snprintf(path, sizeof path, "%stesting.mrb", folder);
    if (EngPhyTrackSaveMarbles(SERVER_WORLD, path) != 0)
        NotWritten(path);
}

// The bike, tyre and rider data the event loaded, forgotten with their
// handles so that the next event loads its own.
void FreeEventData()
{
    for (int i = 0; i < gBikes.count; ++i)
        if (gBikes.items[i].bikeData) {
            EngBikeInfoFree(gBikes.items[i].bikeData);
            gBikes.items[i].bikeData = 0;
        }
    for (int i = 0; i < gTyres.count; ++i)
        if (gTyres.items[i].tyreData) {
            EngBikeTyreSetFree(gTyres.items[i].tyreData);
            gTyres.items[i].tyreData = 0;
        }
    for (int i = 0; i < gRiderSets.count; ++i)
        if (gRiderSets.items[i].riderData) {
            EngBikeRiderInfoFree(gRiderSets.items[i].riderData);
            gRiderSets.items[i].riderData = 0;
        }
}

} // namespace

void SrvTrackText(char* out, int size)
{
    if (gSrvEvent.layoutId[0])
        std::snprintf(out, static_cast<size_t>(size), "%.31s_%.31s", gSrvEvent.trackId, gSrvEvent.layoutId);
    else
        std::snprintf(out, static_cast<size_t>(size), "%.31s", gSrvEvent.trackId);
}

void SrvEscapeResumeText(char* out, int size, const char* text)
{
    if (size < 1)
        return;
    const int length = static_cast<int>(std::strlen(text));
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool edge = (i == 0 || i == length - 1) && (c == ' ' || c == '\t');
        if (c < 32 || c == 127 || c == ';' || c == '%' || edge) {
            if (n + 3 > size - 1)
                break;
            std::snprintf(out + n, 4, "%%%02X", c);
            n += 3;
        } else {
            if (n + 1 > size - 1)
                break;
            out[n++] = static_cast<char>(c);
        }
    }
    out[n] = '\0';
}

void SrvUnescapeResumeText(char* out, int size, const char* text)
{
    if (size < 1)
        return;
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    int n = 0;
    for (const char* p = text; *p && n < size - 1; ++p) {
        if (p[0] == '%' && p[1] && p[2] && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
            out[n++] = static_cast<char>(hex(p[1]) * 16 + hex(p[2]));
            p += 2;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

void SrvMakeFolders(const char* path)
{
    char part[PATH_SIZE];
    const int length = static_cast<int>(std::strlen(path));
    for (int i = 1; i < length && i < PATH_SIZE; ++i) {
        if (path[i] != '/' && path[i] != '\\')
            continue;
        std::memcpy(part, path, static_cast<size_t>(i));
        part[i] = '\0';
        EngSysMakeDir(part);
    }
}

int SrvResultFileNames(int kind, int session, int entries, int year, int month, int day, int hour, int minute,
                       int second, const char* trackText)
{
    char stem[PATH_SIZE];
    ExportStem(stem, sizeof stem, Stamp{year, month, day, hour, minute, second}, trackText);
    ResultFiles(kind, session, entries, stem);
    return 0;
}

namespace {

void ResultFiles(int kind, int session, int entries, const char* stem)
{
    char path[PATH_SIZE + 80];
    auto doc = [&](int docKind, const char* suffix) {
        if (kind == RACE_KIND_TESTING_DAY)
            std::snprintf(path, sizeof path, "%s-testingday_%s.html", stem, suffix);
        else
            std::snprintf(path, sizeof path, "%s-%s_%s.html", stem, SessionWord(session), suffix);
        Html(docKind, session, path);
    };
    if (entries)
        doc(EXPORT_DOC_ENTRY_LIST, "entries");
    if (kind != RACE_KIND_TESTING_DAY && session == RACE_SESSION_RACE) {
        doc(EXPORT_DOC_STARTING_GRID, "startinggrid");
        doc(EXPORT_DOC_RACE_CLASSIFICATION, "classification");
        doc(EXPORT_DOC_CLASSIFICATION, "fastestlap");
        doc(EXPORT_DOC_ANALYSIS, "analysis");
        doc(EXPORT_DOC_PENALTIES, "penalties");
    } else {
        doc(EXPORT_DOC_CLASSIFICATION, "classification");
        doc(EXPORT_DOC_ANALYSIS, "analysis");
        doc(EXPORT_DOC_IDEAL_LAP, "ideallaptime");
    }
}

} // namespace

int SrvSaveResults(int eventEnd)
{
    if (!gSrvDedicated)
        return 0;
    const Stamp s = ReadStamp();
    char track[80];
    SrvTrackText(track, sizeof track);
    ExportResults(eventEnd, s, track);
    int session = 0, phase = 0;
    RaceSrvGetCurrentSession(&session, &phase);
    const bool weekendEnd = Kind() == RACE_KIND_RACE_WEEKEND && eventEnd == 0 && JustEnded(session, phase);
    if (gDedSettings.save && weekendEnd && session == gDedSettings.saveSession)
        SaveEventState(session, s, track);
    if (gDedSettings.replaySave && gSrvRecordReplay &&
        ((Kind() == RACE_KIND_TESTING_DAY && eventEnd == 1) || weekendEnd))
        SaveReplay(session, s, track);
    return 0;
}

int SrvPrepareSessionTrack(int keep)
{
    if (!keep) {
        EngPhyTrackResetGroove(SERVER_WORLD);
        EngPhyTrackResetMarbles(SERVER_WORLD);
        if (gSrvEvent.eventKind == EVENT_OFFLINE_TESTING) {
            // No saved layer yet (the first testing day here) keeps the reset one.
            char folder[PATH_SIZE], path[PATH_SIZE + 16];
            TestingFolder(folder, sizeof folder);
            std::snprintf(path, sizeof path, "%stesting.grv", folder);
            EngPhyTrackLoadGroove(SERVER_WORLD, path);
            std::snprintf(path, sizeof path, "%stesting.mrb", folder);
            EngPhyTrackLoadMarbles(SERVER_WORLD, path);
        }
    }
    if (!RecordingReplay())
        return 0;
    Vec3 lo{}, hi{};
    EngPhyTrackGetBounds(SERVER_WORLD, &lo, &hi);
    const float min[3] = {lo.x, lo.y, lo.z};
    const float max[3] = {hi.x, hi.y, hi.z};
    int sums[3] = {};
    EngPhyTrackGetChecksums(SERVER_WORLD, &sums[0], &sums[1], &sums[2]);
    int sizes[4] = {};
    EngPhyTrackGetLayerSize(SERVER_WORLD, 0, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    // Every tile of the recorded layers is one band of full rows.
    const EventWeather* weather = SrvGetEventWeather();
    RplDefine(gDedSettings.replayBufferMb * 1000000, min, max, gSrvEvent.trackId, gSrvEvent.layoutId, sums[0], sums[1],
              sizes[0], sizes[1], sizes[0], sizes[3], gSrvEvent.trackPaint, weather ? weather->skyChoice : 0.0f);
    static RaceGridSlotsRecord grid;
    static RacePitStallsRecord stalls;
    static RaceTimingLinesRecord lines;
    RaceSrvGetGridSlots(&grid);
    RaceSrvGetPitStalls(&stalls);
    RaceSrvGetTimingLines(&lines);
    RplSetStartGrid(grid.count, &grid.slots[0][0]);
    RplSetPitStalls(stalls.count, &stalls.stalls[0][0]);
    const float splits[3] = {lines.splits[0][0], lines.splits[1][0], lines.splits[2][0]};
    RplSetTrackValues(lines.finish[0], splits, lines.speedTrap[0]);
    // The replay carries the race record's kind (testing day or race weekend),
    // which its readers show sessions and timing by, not the settings' kind.
    RaceEventHeader header{};
    RaceSrvGetHeader(&header);
    RplPutEventKind(header.kind);
    return 0;
}

int SrvRestartSessionTrack(int keep)
{
    if (RecordingReplay())
        RplReset();
    return SrvPrepareSessionTrack(keep);
}

int SrvSaveTestingDay(int, int)
{
    const int kind = gSrvEvent.eventKind;
    SrvTellDueRefusals(gSrvEventState.serverTime, 1);
    SrvSaveResults(1);
    if (RecordingReplay())
        RplReset();
    RaceSrvClear();
    SrvLiveEmitEnd();
    for (ServerClient& c : gSrvClients) {
        if (c.inUse != 1 || c.spectator || c.state != SRV_CLIENT_CONNECTED)
            continue;
        if (RecordingReplay())
            RdrRemoveEmitters(&c.emitters);
        if (c.remoteBike)
            EngBikeRemoteDestroy(c.remoteBike);
        if (c.bikeRecord)
            EngBikeStandaloneFree(c.bikeRecord);
        if (c.entityKey)
            EngNetServerDestroyEntity(c.entityKey);
        c.remoteBike = c.bikeRecord = c.entityKey = 0;
    }
    FreeEventData();
    if (RecordingReplay())
        PfxFreeAll();
    if (kind == EVENT_OFFLINE_TESTING && !gSrvEventState.trackFailed)
        SaveTestingSurface();
    EngPhyWorldUnloadTrack(SERVER_WORLD);
    return 0;
}
