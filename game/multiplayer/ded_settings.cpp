// The dedicated server's settings for its start: the three settings files
// (global.ini, the main settings and server.ini, or the file of "-set
// params") read into gDedSettings, the rotation, the resume data and the
// event the network server starts with. A file that is there but does not
// open, or a password too long for its field, ends the start.
#include "game/multiplayer/ded_server.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_results.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"

namespace {

// The peer slots of the network server.
constexpr int SERVER_PEERS_MAX = 50;

struct {
    char file[260]; // server.ini or the "-set params" file
    EventSettings event;
} sStart;

// A settings file that is there but does not open would leave the server on
// its defaults, without its password: the start ends instead. 0 when the
// file opens or is missing, else 1 after the line naming it and why.
int CheckSettingsReadable(const char* file, bool params)
{
    const char* why = "";
    if (GamFileUnreadable(file, &why) == 0)
        return 0;
    char line[360];
    std::snprintf(line, sizeof line, "Server not started: the settings file \"%.259s\"%s %s", file,
                  params ? " (-set params)" : "", why);
    DedStartFailed(line);
    return 1;
}

// A text key into a field of size bytes; 1 (field untouched) when missing.
int ReadText(const char* file, const char* section, const char* key, char* out, int size)
{
    char value[1024] = "";
    if (EngIniReadString(file, section, key, value, static_cast<int>(sizeof value)) != 0)
        return 1;
    StrCopy(out, size, value);
    return 0;
}

// A password key: refused whole when longer than its field, for a prefix of
// it would let in whoever guesses the first characters. 0, or 1 after the
// line that names the key.
int ReadPassword(const char* file, const char* section, const char* key, char* out, int size)
{
    char value[1024] = "";
    if (EngIniReadString(file, section, key, value, static_cast<int>(sizeof value)) != 0)
        return 0;
    if (std::strlen(value) >= static_cast<size_t>(size)) {
        char line[200];
        // Bytes, as the field holds them: a letter outside ASCII takes two
        // or more.
        std::snprintf(line, sizeof line, "Server not started: [%s] \"%s\" is longer than %d bytes", section, key,
                      size - 1);
        DedStartFailed(line);
        return 1;
    }
    StrCopy(out, size, value);
    return 0;
}

int ReadInt(const char* file, const char* section, const char* key, int def)
{
    int value = def;
    EngIniReadInt(file, section, key, &value);
    return value;
}

// Whether text is a number as one writes it by hand: a sign, digits and,
// for a float, a point and an exponent. The readers take the leading digits
// of anything else ("1e30" as 1, "0x40" as 0), so that the value in use would
// not be the one written, without a word.
bool NumberWritten(const char* text, bool whole)
{
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (whole)
        return p > digits && *p == '\0';
    bool any = p > digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        any = any || p > fraction;
    }
    if (any && (*p == 'e' || *p == 'E')) {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const char* exponent = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        any = p > exponent;
    }
    return any && *p == '\0';
}

// Whether a key that is there holds a number as NumberWritten reads one:
// "abc" reads as 0, which would be named as out of range, or pass as a
// value. A key that holds none is named with def, which is used.
bool NumberOrMissing(const char* section, const char* key, const char* def, bool whole)
{
    char value[1024] = "";
    if (EngIniReadString(sStart.file, section, key, value, static_cast<int>(sizeof value)) != 0 ||
        NumberWritten(value, whole))
        return true;
    char line[400];
    std::snprintf(line, sizeof line, "Settings \"%.259s\": [%s] \"%s\" \"%.40s\" is not a%s number; %s is used",
                  sStart.file, section, key, value, whole && NumberWritten(value, false) ? " whole" : "", def);
    DedConsolePrint(line);
    return false;
}

// What an int outside its range gives way to: the default, the nearer
// bound, or the upper bound above and the default below.
enum Hold { HOLD_DEFAULT, HOLD_NEARER, HOLD_TOP };

// An int of the settings file that must lie in lo..hi (hi INT_MAX: no upper
// bound). A value outside, or a text that is no whole number, is named on
// the console with what is used instead. A session of -5 minutes would end
// as it starts, a race of no laps never start, a delay of -1 s restart the
// event the moment it is over.
int ReadBounded(const char* section, const char* key, int def, int lo, int hi, Hold hold)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", def);
    if (!NumberOrMissing(section, key, text, true))
        return def;
    const int value = ReadInt(sStart.file, section, key, def);
    if (value >= lo && value <= hi)
        return value;
    const int used = hold == HOLD_NEARER ? (value < lo ? lo : hi) : hold == HOLD_TOP && value > hi ? hi : def;
    char range[40];
    if (hi == INT_MAX)
        std::snprintf(range, sizeof range, "%d or more", lo);
    else
        std::snprintf(range, sizeof range, "%d..%d", lo, hi);
    char line[400];
    std::snprintf(line, sizeof line, "Settings \"%.259s\": [%s] \"%s\" %d is not %s; %d is used", sStart.file, section,
                  key, value, range, used);
    DedConsolePrint(line);
    return used;
}

// A float of the settings file held to lo..hi: a value outside is named on
// the console with the nearer bound, which is used.
float ReadBoundedFloat(const char* section, const char* key, float def, float lo, float hi)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(def));
    if (!NumberOrMissing(section, key, text, false))
        return def;
    float value = def;
    EngIniReadFloat(sStart.file, section, key, &value);
    if (value >= lo && value <= hi)
        return value;
    const float used = value < lo ? lo : hi;
    char line[400];
    std::snprintf(line, sizeof line, "Settings \"%.259s\": [%s] \"%s\" %g is not %g..%g; %g is used", sStart.file,
                  section, key, static_cast<double>(value), static_cast<double>(lo), static_cast<double>(hi),
                  static_cast<double>(used));
    DedConsolePrint(line);
    return used;
}

// A folder key: the default when missing, a "/" appended when needed.
void ReadFolder(const char* section, const char* key, const char* userTail, char* out)
{
    char def[260];
    std::snprintf(def, sizeof def, "%s%s", gGameFolders.userDir, userTail);
    // An empty value is no folder: it would put the files beside the
    // program and print a folder of nothing.
    char value[260] = "";
    if (ReadText(sStart.file, section, key, value, sizeof value) == 0 && value[0] != '\0')
        StrCopy(out, 260, value);
    else
        StrCopy(out, 260, def);
    GamEnsureSlash(out);
}

int SessionFromWord(const char* word)
{
    static const char* const names[] = {"practice", "qualify", "warmup", "race"};
    for (int i = 0; i < 4; ++i)
        if (StrICmp1252(word, names[i]) == 0)
            return i + 1;
    return 0;
}

void UpperCopy(char* out, int size, const char* text)
{
    int n = 0;
    for (; text[n] && n < size - 1; ++n)
        out[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
    out[n] = '\0';
}

void ReadOutputKeys()
{
    DedSettings& d = gDedSettings;
    const char* f = sStart.file;
    if (GamReadGlobalInt("debug", "netcode", 0) != 0)
        EngSysSetupNetDebug(0, 0, 0, "");
    char master[100];
    if (EngIniReadString(GAM_MAIN_SETTINGS, "master", "server", master, sizeof master) == 0)
        EngMstAddServer(master);
    char log[260];
    if (ReadText(f, "log", "file", log, sizeof log) == 0)
        EngSysLogOpen(log);

    char results[10] = "";
    ReadText(f, "export", "results", results, sizeof results);
    d.exportMode = StrICmp1252(results, "html") == 0   ? DED_EXPORT_HTML
                   : StrICmp1252(results, "xml") == 0  ? DED_EXPORT_XML
                   : StrICmp1252(results, "both") == 0 ? DED_EXPORT_BOTH
                                                       : DED_EXPORT_NONE;
    ReadFolder("export", "directory", "exports", d.exportDir);
    ReadText(f, "export", "prefix", d.exportPrefix, sizeof d.exportPrefix);
    d.exportIncremental = ReadInt(f, "export", "incremental", 0);
    d.exportUnits = ReadInt(f, "export", "units", 0);
    d.exportContacts = ReadInt(f, "export", "contacts", 0);

    d.replaySave = ReadInt(f, "replay", "save", 0);
    ReadFolder("replay", "directory", "replays", d.replayDir);
    ReadText(f, "replay", "prefix", d.replayPrefix, sizeof d.replayPrefix);
    if (d.replaySave) {
        d.replayBufferMb = GamReadGlobalInt("core", "replay", 10);
        if (d.replayBufferMb > 512)
            d.replayBufferMb = 512;
    }
}

// Every "/r" of the message of the day becomes one line break.
void ExpandMotd(char* text)
{
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (in[0] == '/' && in[1] == 'r') {
            *out++ = '\n';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// 0, or 1 when a password is refused.
int ReadConnectionKeys()
{
    DedSettings& d = gDedSettings;
    const char* f = sStart.file;
    StrCopy(d.sessionName, sizeof d.sessionName, "dedicatedSession");
    ReadText(f, "connection", "name", d.sessionName, sizeof d.sessionName);
    // The network server takes 1..50 peers; the summary shows what it takes.
    d.maxClients = ReadBounded("connection", "maxclient", 20, 1, SERVER_PEERS_MAX, HOLD_NEARER);
    if (ReadPassword(f, "connection", "password", d.password, sizeof d.password) != 0 ||
        ReadPassword(f, "connection", "admin_password", d.adminPassword, sizeof d.adminPassword) != 0)
        return 1;
    d.bandwidthPreset = ReadInt(f, "connection", "bandwidth", 2);
    d.maxPing = ReadInt(f, "connection", "max_ping", 0);
    d.pollsDisabled = ReadInt(f, "connection", "polls_disable", 0);
    ReadText(f, "connection", "location", d.location, sizeof d.location);
    ReadText(f, "connection", "whitelist", gServerWhitelistFile, sizeof gServerWhitelistFile);
    EntReadWhitelist();
    ReadText(f, "connection", "blacklist", gServerBlacklistFile, sizeof gServerBlacklistFile);
    EntReadBlacklist();
    ReadText(f, "connection", "motd", d.motd, sizeof d.motd);
    ExpandMotd(d.motd);

    d.liveEnable = ReadInt(f, "live", "enable", 0);
    if (d.liveEnable == 1) {
        d.livePort = ReadInt(f, "live", "port", 0);
        if (ReadPassword(f, "live", "password", d.livePassword, sizeof d.livePassword) != 0)
            return 1;
    } else if (d.liveEnable == 2) {
        ReadText(f, "live", "file", d.liveFile, sizeof d.liveFile);
        d.liveOptions = (ReadInt(f, "live", "track_position", 0) != 0 ? 1 : 0) | (ReadInt(f, "live", "contacts", 0) & 3)
                                                                                     << 1;
    }
    d.adminEnable = ReadInt(f, "remote_admin", "enable", 0);
    if (d.adminEnable != 0) {
        d.adminPort = ReadInt(f, "remote_admin", "port", 0);
        if (ReadPassword(f, "remote_admin", "password", d.adminLinkPassword, sizeof d.adminLinkPassword) != 0)
            return 1;
    }
    char rating[2] = "";
    ReadText(f, "rating", "class", rating, sizeof rating);
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rating[0])));
    d.ratingClass = c == 'A' ? 4 : c == 'B' ? 3 : c == 'C' ? 2 : c == 'D' ? 1 : 0;
    return 0;
}

// The first catalogue track whose upper-case display name holds both the
// upper-case track id and layout id; -1 when none.
int FindTrackLoosely(const char* trackId, const char* layoutId)
{
    char track[100], layout[100], name[64];
    UpperCopy(track, sizeof track, trackId);
    UpperCopy(layout, sizeof layout, layoutId);
    for (int i = 0; i < gTracks.count; ++i) {
        UpperCopy(name, sizeof name, gTracks.items[i].name);
        if (std::strstr(name, track) && std::strstr(name, layout))
            return i;
    }
    return -1;
}

// The rows read; named = rows that named a track, installed or not.
void ReadRotation(int* named)
{
    *named = 0;
    DedRotation& r = gDedRotation;
    r.count = 0;
    r.current = 0;
    for (int k = 0; k < DED_ROTATION_MAX; ++k) {
        char key[32], layoutKey[40], paintKey[40];
        if (k == 0) {
            std::snprintf(key, sizeof key, "track");
        } else {
            std::snprintf(key, sizeof key, "track%d", k + 1);
        }
        std::snprintf(layoutKey, sizeof layoutKey, "%s_layout", key);
        std::snprintf(paintKey, sizeof paintKey, "%s_paint", key);
        DedRotationRow row{};
        if (ReadText(sStart.file, "event", key, row.trackId, 32) != 0)
            break;
        ReadText(sStart.file, "event", layoutKey, row.layoutId, 32);
        StrCopy(row.paint, sizeof row.paint, "*");
        ReadText(sStart.file, "event", paintKey, row.paint, 32);
        int index = -1;
        if (row.trackId[0] != '\0')
            ++*named;
        if (CatFindTrack(&index, row.trackId, row.layoutId) != 0) {
            if (row.trackId[0] == '\0')
                continue;
            index = FindTrackLoosely(row.trackId, row.layoutId);
            if (index < 0) {
                char line[160];
                std::snprintf(line, sizeof line, "Rotation: no track \"%.31s\" \"%.31s\" is installed; skipped",
                              row.trackId, row.layoutId);
                DedConsolePrint(line);
                continue;
            }
            StrCopy(row.trackId, sizeof row.trackId, gTracks.items[index].id);
            StrCopy(row.layoutId, sizeof row.layoutId, gTracks.items[index].layout);
        }
        row.trackIndex = index;
        r.rows[r.count++] = row;
    }
}

// "/"-separated names kept when known, joined within 99 characters; the
// first known name that would overflow ends the list.
template <typename Known> void FilterList(const char* text, char* out, Known known)
{
    char list[100] = "";
    int length = 0;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        char piece[100];
        StrCopy(piece, static_cast<int>(n + 1 < sizeof piece ? n + 1 : sizeof piece), p);
        if (piece[0] && known(piece)) {
            const int add = static_cast<int>(std::strlen(piece)) + (length > 0 ? 1 : 0);
            if (length + add > 99)
                break;
            if (length > 0)
                list[length++] = '/';
            std::memcpy(list + length, piece, std::strlen(piece) + 1);
            length = static_cast<int>(std::strlen(list));
        }
        if (!end)
            break;
        p = end + 1;
    }
    StrCopy(out, 100, list);
}

void ReadEventKeys()
{
    EventSettings& e = sStart.event;
    const char* f = sStart.file;
    char text[100] = "";
    ReadText(f, "event", "category", text, sizeof text);
    FilterList(text, e.categoryList, [](const char* name) {
        for (int i = 0; i < gBikeCategories.count; ++i)
            if (StrICmp1252(gBikeCategories.items[i].name, name) == 0)
                return true;
        return false;
    });
    text[0] = '\0';
    ReadText(f, "event", "allowed_bikes", text, sizeof text);
    FilterList(text, e.allowedBikes, [](const char* name) {
        int index = 0;
        return CatFindBike(&index, name) == 0;
    });
    e.dynamicSurfaceDisabled = ReadInt(f, "dynamicsurface", "disable", 0);
    e.persistentSurface = ReadInt(f, "dynamicsurface", "persistent", 0);
    e.realisticWeather = ReadInt(f, "weather", "realistic", 1);
    e.fixedCondition = ReadBounded("weather", "conditions", 0, 0, 2, HOLD_DEFAULT); // clear, cloudy, rain
    // Held to what the worlds take, as the session weather would hold them,
    // so that the console says what the riders get.
    e.fixedTemperature = ReadBounded("weather", "temperature", 20, static_cast<int>(WEATHER_AIR_TEMP_MIN),
                                     static_cast<int>(WEATHER_AIR_TEMP_MAX), HOLD_NEARER);
    e.fixedWindDirection = ReadBounded("weather", "wind_direction", 0, 0, 7, HOLD_DEFAULT); // steps of 45 degrees
    e.fixedWindSpeed = ReadBounded("weather", "wind_speed", 0, 0, static_cast<int>(WEATHER_WIND_MAX), HOLD_NEARER);
    e.fixedTrackConditions = ReadBoundedFloat("weather", "track_conditions", 0.0f, 0.0f, 1.0f); // dry .. wet
    e.forceCockpit = ReadInt(f, "hardcore", "force_cockpit", 0);
    e.noAids = ReadInt(f, "hardcore", "no_aids", 0);
    e.limitedTyreSets = ReadInt(f, "hardcore", "limited_tyre_sets", 0);
    e.noPollsDuringRaces = ReadInt(f, "polls", "disable_during_races", 0);
}

// The track's own paint for the event kind when the row says "*".
void SetPaint(const DedRotationRow* row, int kind)
{
    EventSettings& e = sStart.event;
    e.trackPaint[0] = '\0';
    if (!row)
        return;
    if (std::strcmp(row->paint, "*") != 0) {
        StrCopy(e.trackPaint, sizeof e.trackPaint, row->paint);
        return;
    }
    const TrackInfo& t = gTracks.items[row->trackIndex];
    StrCopy(e.trackPaint, sizeof e.trackPaint, kind == EVENT_TESTING_DAY ? t.paintTesting : t.paintRace);
}

void ReadTyreSets(const char* file, const char* section, const char* prefix, ResumeTyreSet* sets, int32_t* count)
{
    *count = 0;
    for (int i = 0; i < RESUME_TYRE_SETS; ++i) {
        char key[32], name[300], data[64];
        std::snprintf(key, sizeof key, "%sset%d_name", prefix, i);
        if (ReadText(file, section, key, name, sizeof name) != 0)
            return;
        std::snprintf(key, sizeof key, "%sset%d_data", prefix, i);
        if (ReadText(file, section, key, data, sizeof data) != 0)
            return;
        int a = 0, b = 0, c = 0;
        if (std::sscanf(data, "%d %d %d", &a, &b, &c) != 3)
            return;
        ResumeTyreSet& s = sets[(*count)++];
        SrvUnescapeResumeText(s.name, sizeof s.name, name);
        s.wear[0] = static_cast<uint8_t>(a);
        s.wear[1] = static_cast<uint8_t>(b);
        s.wear[2] = static_cast<uint8_t>(c);
    }
}

// The keys every save writes, the tyre-sets key last of all, each file it
// names whole: 0 when the file holds them, else 1 with why it cannot be
// resumed from. A stop between the single writes of an older save left a
// file without them; a copy stopped short, a file cut anywhere.
int ResumeUnusable(const char* file, char* why, int size)
{
    const char* unreadable = "";
    if (GamFileUnreadable(file, &unreadable) != 0) {
        StrCopy(why, size, unreadable);
        return 1;
    }
    if (!EngSysFileExists(file)) {
        StrCopy(why, size, "is missing");
        return 1;
    }
    char value[300] = "";
    if (ReadText(file, "event", "track_id", value, sizeof value) != 0 || value[0] == '\0') {
        StrCopy(why, size, "names no track ([event] \"track_id\")");
        return 1;
    }
    const struct {
        const char* section;
        const char* key;
    } always[] = {{"event", "track_layout"}, {"event", "latest_session"}, {"tyresets", "file"}};
    for (const auto& k : always)
        if (ReadText(file, k.section, k.key, value, sizeof value) != 0) {
            std::snprintf(why, static_cast<size_t>(size), "is incomplete (no [%s] \"%s\")", k.section, k.key);
            return 1;
        }
    ReadText(file, "event", "latest_session", value, sizeof value);
    if (SessionFromWord(value) == 0) {
        StrCopy(why, size, "is incomplete ([event] \"latest_session\" names no session)");
        return 1;
    }
    return DedResumeFilesCut(file, why, size);
}

} // namespace

int DedReadResume(const char* file)
{
    DedResume& r = gDedResume;
    r = DedResume{};
    std::memset(&gSrvResume, 0, sizeof gSrvResume);
    // A file cut short by a stop mid-save would resume a weekend with riders
    // or tyre wear missing, without a word: named, and the event starts
    // afresh as without a resume file.
    char why[480];
    if (ResumeUnusable(file, why, sizeof why)) {
        char line[800];
        std::snprintf(line, sizeof line, "Resume file \"%.259s\" %s: the event starts afresh", file, why);
        DedConsolePrint(line);
        return 1;
    }
    ReadText(file, "event", "track_id", r.trackId, sizeof r.trackId);
    ReadText(file, "event", "track_layout", r.layoutId, sizeof r.layoutId);
    ReadText(file, "event", "track_groove", r.groovePath, sizeof r.groovePath);
    ReadText(file, "event", "track_marbles", r.marblesPath, sizeof r.marblesPath);
    ReadText(file, "event", "track_wet", r.wetPath, sizeof r.wetPath);
    DedResumeTellMissingLayers(file);
    for (int i = 0; i < RESUME_ENTRIES_MAX; ++i) {
        char section[16], guid[20];
        std::snprintf(section, sizeof section, "entry%d", i);
        if (ReadText(file, section, "guid", guid, sizeof guid) != 0)
            break;
        ResumeEntry& e = gSrvResume.entries[gSrvResume.count];
        e = ResumeEntry{};
        if (EntParseGuid(e.userId, guid) != 0)
            continue;
        e.raceNumber = ReadInt(file, section, "race_number", 0);
        char text[300] = "";
        ReadText(file, section, "name", text, sizeof text);
        SrvUnescapeResumeText(e.name, sizeof e.name, text);
        text[0] = '\0';
        ReadText(file, section, "bike_id", text, sizeof text);
        SrvUnescapeResumeText(e.bikeId, sizeof e.bikeId, text);
        ++gSrvResume.count;
    }
    char word[100] = "";
    ReadText(file, "event", "latest_session", word, sizeof word);
    r.latestSession = SessionFromWord(word);
    r.qualifyValid = ReadInt(file, "qualify_classification", "valid", 0);
    if (r.qualifyValid) {
        int wanted = ReadInt(file, "qualify_classification", "num_classified", 0);
        if (wanted > 50)
            wanted = 50;
        for (int i = 0; i < wanted; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "entry%d", i);
            int number = 0;
            if (EngIniReadInt(file, "qualify_classification", key, &number) != 0)
                break;
            r.qualifyOrder[r.qualifyCount++] = number;
        }
    }
    char tyres[260] = "";
    if (ReadText(file, "tyresets", "file", tyres, sizeof tyres) == 0 && tyres[0]) {
        for (int i = 0; i < gSrvResume.count; ++i) {
            ResumeEntry& e = gSrvResume.entries[i];
            char section[24];
            PrfFormatGuid(section, e.userId);
            ReadTyreSets(tyres, section, "front", e.frontSets, &e.frontSetCount);
            ReadTyreSets(tyres, section, "rear", e.rearSets, &e.rearSetCount);
        }
    }
    r.active = 1;
    StrCopy(sStart.event.trackId, sizeof sStart.event.trackId, r.trackId);
    StrCopy(sStart.event.layoutId, sizeof sStart.event.layoutId, r.layoutId);
    return 0;
}

namespace {

void ReadRaceKeys()
{
    EventSettings& e = sStart.event;
    DedSettings& d = gDedSettings;
    DedRotation& r = gDedRotation;
    const char* f = sStart.file;
    const DedRotationRow* row0 = r.count > 0 ? &r.rows[0] : nullptr;
    d.raceLaps = 10;
    r.restartDelaySec = 0;
    if (ReadInt(f, "race", "testing_day", 0) != 0) {
        e.eventKind = EVENT_TESTING_DAY;
        SetPaint(row0, EVENT_TESTING_DAY);
        return;
    }
    e.eventKind = EVENT_RACE_WEEKEND;
    SetPaint(row0, EVENT_RACE_WEEKEND);
    e.quickRace = ReadInt(f, "race", "quick_race", 0);
    // A session of 0 minutes is one the weekend leaves out. A longer one than
    // the session's clock (an int of ms) holds would stop short of its length.
    constexpr int kMostMinutes = INT_MAX / 60000;
    e.practiceMinutes = ReadBounded("race", "practice_length", 20, 0, kMostMinutes, HOLD_TOP);
    e.qualifyMinutes = ReadBounded("race", "qualify_length", 20, 0, kMostMinutes, HOLD_TOP);
    e.warmupMinutes = ReadBounded("race", "warmup_length", 20, 0, kMostMinutes, HOLD_TOP);
    e.sightingLap = ReadInt(f, "race", "sighting_lap", 0);
    e.warmupLap = ReadInt(f, "race", "warmup_lap", 0);
    d.raceLaps = ReadBounded("race", "race_laps", 10, 1, INT_MAX, HOLD_DEFAULT);
    e.raceLengthInLaps = ReadInt(f, "race", "race_use_laps", 0);
    e.raceLength = e.raceLengthInLaps ? d.raceLaps : ReadBounded("race", "race_length", 10, 1, INT_MAX, HOLD_DEFAULT);
    // 0 is a setting of its own: the event is kept once over, never restarted.
    r.restartDelaySec = ReadBounded("race", "restart_delay", 300, 0, INT_MAX, HOLD_DEFAULT);
    ReadText(f, "race", "resume", d.resumeFile, sizeof d.resumeFile);
    d.pause = ReadInt(f, "race", "pause", 0);
    char word[100] = "";
    ReadText(f, "race", "pause_session", word, sizeof word);
    d.pauseSession = SessionFromWord(word);
    d.save = d.pause ? 1 : ReadInt(f, "race", "save", 0);
    if (d.pause) {
        d.saveSession = d.pauseSession;
    } else {
        word[0] = '\0';
        ReadText(f, "race", "save_session", word, sizeof word);
        d.saveSession = SessionFromWord(word);
    }
    if (d.save)
        ReadFolder("race", "save_directory", "resume/", d.saveDir);
    if (d.resumeFile[0])
        DedReadResume(d.resumeFile);
}

} // namespace

int DedReadSettings()
{
    sStart.event = EventSettings{};
    EventSettings& e = sStart.event;

    // A settings file the operator named must be there; server.ini may be
    // missing and the defaults hold.
    const bool params = EngSysGetSetValue("params", sStart.file) == 0 && sStart.file[0] != '\0';
    if (params) {
        if (!EngSysFileExists(sStart.file)) {
            char line[360];
            std::snprintf(line, sizeof line,
                          "Server not started: the settings file \"%.259s\" (-set params) is missing", sStart.file);
            DedStartFailed(line);
            return 1;
        }
    } else {
        StrCopy(sStart.file, sizeof sStart.file, "server.ini");
    }
    if (CheckSettingsReadable(sStart.file, params) != 0)
        return 1;
    ReadOutputKeys();
    gSrvRecordReplay = gDedSettings.replaySave ? 1 : 0;
    if (ReadConnectionKeys() != 0)
        return 1;

    ReadText(sStart.file, "event", "name", e.eventName, sizeof e.eventName);
    DedSanitizeText(e.eventName);
    if (gTracks.count > 0) {
        StrCopy(e.trackId, sizeof e.trackId, gTracks.items[0].id);
        StrCopy(e.layoutId, sizeof e.layoutId, gTracks.items[0].layout);
    }
    int named = 0;
    ReadRotation(&named);
    DedRotation& r = gDedRotation;
    r.shuffle = ReadInt(sStart.file, "event", "tracks_shuffle", 0);
    if (r.shuffle != 0)
        DedShuffleTracks();
    if (r.count > 0) {
        r.current = 0;
        StrCopy(e.trackId, sizeof e.trackId, r.rows[0].trackId);
        StrCopy(e.layoutId, sizeof e.layoutId, r.rows[0].layoutId);
    } else if (named > 0 && gTracks.count > 0) {
        char line[200];
        std::snprintf(line, sizeof line, "Rotation: none of its tracks is installed; hosting \"%.63s\"",
                      gTracks.items[0].name);
        DedConsolePrint(line);
    }
    ReadEventKeys();
    ReadRaceKeys();
    return 0;
}

EventSettings* DedStartEvent()
{
    return &sStart.event;
}
