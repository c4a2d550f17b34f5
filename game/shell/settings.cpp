#include "game/shell/settings.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/catalogue.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/game_random.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"

ProfileSettings gProfileSettings;
GlobalSettings gGlobalSettings;

namespace {

enum KeyKind { KEY_INT, KEY_FLOAT };

// One number of the profile: its section, key, field and default.
struct NumberKey {
    const char* section;
    const char* key;
    KeyKind kind;
    size_t offset;
    float defaultValue;
};

#define PRF_INT(section, key, field, value)                                                                            \
    {                                                                                                                  \
        section, key, KEY_INT, offsetof(ProfileSettings, field), value                                                 \
    }
#define PRF_FLOAT(section, key, field, value)                                                                          \
    {                                                                                                                  \
        section, key, KEY_FLOAT, offsetof(ProfileSettings, field), value                                               \
    }

// clang-format off
// Read before the display mode.
const NumberKey kInputKeys[] = {
    PRF_INT("info", "race_number", raceNumber, 2),
    PRF_INT("input", "gearbox_preload", gearboxPreload, 0),
    PRF_INT("input", "rider_tracking", riderTracking, 0),
    PRF_FLOAT("input", "rider_tracking_fbgain", riderTrackingFbGain, 0),
    PRF_FLOAT("input", "rider_tracking_lrgain", riderTrackingLrGain, 0),
};

// The display keys besides the mode, read before the bike and rider choices.
const NumberKey kGfxKeys[] = {
    PRF_INT("gfx", "refresh", refresh, 0),
    PRF_INT("gfx", "multisample", multisample, 0),
    PRF_INT("gfx", "vsync", vsync, 0),
    PRF_INT("gfx", "display_ratio", displayRatio, 0),
    PRF_INT("gfx", "texturesize", textureSize, 0),
    PRF_INT("gfx", "texturefilter", textureFilter, 1),
    PRF_INT("gfx", "anisotropic", anisotropic, 3),
    PRF_FLOAT("gfx", "drawdistance", drawDistance, 1000),
    PRF_FLOAT("gfx", "detail_bias", detailBias, 0),
    PRF_INT("gfx", "3d_grass", grass3d, 1),
    PRF_INT("gfx", "marbles_disable", marblesDisable, 0),
    PRF_INT("gfx", "map_shadow_disable", mapShadowDisable, 0),
    PRF_INT("gfx", "shadow_disable", shadowDisable, 0),
    PRF_INT("gfx", "shaders_disable", shadersDisable, 0),
    PRF_INT("gfx", "reflection_disable", reflectionDisable, 0),
    PRF_INT("gfx", "screens_disable", screensDisable, 0),
    PRF_INT("gfx", "hdr_enable", hdrEnable, 0),
};

// Read after the choices; the autochat phrases and the view angles, whose
// keys depend on the VR runtime, go between the [net] and [view] keys.
const NumberKey kSoundMiscKeys[] = {
    PRF_FLOAT("sound", "master_volume", masterVolume, 0.5f),
    PRF_FLOAT("sound", "ui_volume", uiVolume, 1),
    PRF_FLOAT("sound", "music_volume", musicVolume, 1),
    PRF_FLOAT("sound", "brakes_volume", brakesVolume, 1),
    PRF_FLOAT("sound", "aero_volume", aeroVolume, 0.75f),
    PRF_FLOAT("sound", "remotebikes_volume", remoteBikesVolume, 0.75f),
    PRF_INT("sound", "pit_environment_sounds", pitEnvironmentSounds, 0),
    PRF_INT("misc", "units", units, 0),
    PRF_INT("misc", "date", date, 0),
    PRF_INT("misc", "skip_intro", skipIntro, 0),
    PRF_INT("misc", "disable_driving_chat", disableDrivingChat, 0),
    PRF_INT("misc", "track_help", trackHelp, 2),
    PRF_INT("misc", "2d_flags", flags2d, 0),
    PRF_INT("misc", "hide_names", hideNames, 0),
    PRF_INT("misc", "showfps", showFps, 0),
    PRF_INT("net", "connection", connection, 2),
};

const NumberKey kViewKeys[] = {
    PRF_FLOAT("view", "fov", fov, 65),
};

const NumberKey kRestKeys[] = {
    PRF_INT("view", "mode", viewMode, 0),
    PRF_FLOAT("view", "shiftmul_lat", shiftMulLat, 1),
    PRF_FLOAT("view", "shiftmul_vert", shiftMulVert, 1),
    PRF_FLOAT("view", "shiftmul_long", shiftMulLong, 1),
    PRF_INT("view", "dynamic_shift", dynamicShift, 0),
    PRF_INT("view", "static_offset", staticOffset, 0),
    PRF_INT("view", "corner_anticipation", cornerAnticipation, 0),
    PRF_FLOAT("view", "corner_anticipation_scale", cornerAnticipationScale, 0.5f),
    PRF_FLOAT("view", "lean_heading_scale", leanHeadingScale, 20),
    PRF_INT("view", "rider_lean_heading", riderLeanHeading, 0),
    PRF_INT("view", "free_look", freeLook, 0),
    PRF_INT("view", "free_look_input", freeLookInput, 0),
    PRF_INT("view", "show_HUD", showHud, 0),
    PRF_INT("view", "sim_platform", simPlatform, 0),
    PRF_FLOAT("view", "sim_platform_height", simPlatformHeight, 1.15f),
    PRF_FLOAT("view", "sim_platform_scale", simPlatformScale, 0.5f),
    PRF_INT("ext_view", "mode", extMode, 1),
    PRF_INT("ext_view", "dynamic", extDynamic, 1),
    PRF_INT("ext_view", "lean_offset", extLeanOffset, 0),
    PRF_INT("ext_view", "corner_anticipation", extCornerAnticipation, 0),
    PRF_INT("ext_view", "free_look", extFreeLook, 1),
    PRF_FLOAT("ext_view", "distance", extDistance, -0.2f),
    PRF_FLOAT("ext_view", "height", extHeight, 0.3f),
    PRF_INT("aids", "autoshift", autoshift, 1),
    PRF_INT("aids", "brakehelp", brakehelp, 1),
    PRF_INT("aids", "tractionhelp", tractionhelp, 1),
    PRF_INT("aids", "wheelinghelp", wheelinghelp, 1),
    PRF_INT("aids", "riderfbleanlimit", riderfbleanlimit, 0),
    PRF_INT("aids", "autoriderfblean", autoriderfblean, 1),
    PRF_INT("aids", "autoriderlrlean", autoriderlrlean, 1),
    PRF_INT("aids", "autoriderdab", autoriderdab, 1),
    PRF_INT("aids", "bestline", bestline, 1),
    PRF_INT("aids", "leanhelp", leanhelp, 1),
    PRF_FLOAT("aids", "leanhelp_scale", leanhelpScale, 0.15f),
    PRF_INT("aids", "stabilityhelp", stabilityhelp, 1),
    PRF_INT("aids", "shifthelp", shifthelp, 1),
    PRF_INT("aids", "autoclutch", autoclutch, 1),
    PRF_INT("aids", "autotyreschange", autotyreschange, 1),
    PRF_INT("hardcore", "directsteer", directsteer, 0),
    PRF_FLOAT("hardcore", "directsteer_maxtorque", directsteerMaxTorque, 0),
    PRF_FLOAT("hardcore", "directsteer_maxtorque2", directsteerMaxTorque2, 0),
    PRF_FLOAT("hardcore", "directsteer_maxangle", directsteerMaxAngle, 0),
    PRF_INT("testing", "trainer", trainer, 0),
    PRF_FLOAT("testing", "trainer_lead", trainerLead, 0),
    PRF_INT("testing", "auto_bikereset", autoBikeReset, 0),
    PRF_FLOAT("testing", "groove_multiplier", grooveMultiplier, 1),
    PRF_FLOAT("testing", "wet_multiplier", wetMultiplier, 1),
};
// clang-format on

#undef PRF_INT
#undef PRF_FLOAT

constexpr const char* kMainSettings = "morvale.ini";

template <size_t N> void PrfReadNumbers(const char* file, const NumberKey (&keys)[N])
{
    char* base = reinterpret_cast<char*>(&gProfileSettings);
    for (const NumberKey& k : keys) {
        if (k.kind == KEY_INT) {
            int* value = reinterpret_cast<int*>(base + k.offset);
            *value = static_cast<int>(k.defaultValue);
            EngIniReadInt(file, k.section, k.key, value);
        } else {
            float* value = reinterpret_cast<float*>(base + k.offset);
            *value = k.defaultValue;
            EngIniReadFloat(file, k.section, k.key, value);
        }
    }
}

// A text key: the default stored, then the file's value (cut to fit) when
// it has the key.
void PrfReadText(const char* file, const char* section, const char* key, char* value, int size, const char* fallback)
{
    StrCopy(value, size, fallback);
    EngIniReadString(file, section, key, value, size);
}

float PrfClamp(float value, float low, float high)
{
    // NaN cannot come from the reader; a value outside the range meets a bound.
    return value < low ? low : value > high ? high : value;
}

// The display mode: all four keys of the profile, or else all four from the
// shipped defaults.
void PrfReadDisplayMode(const char* file)
{
    ProfileSettings& p = gProfileSettings;
    const int missing = EngIniReadInt(file, "gfx", "x", &p.x) | EngIniReadInt(file, "gfx", "y", &p.y) |
                        EngIniReadInt(file, "gfx", "bpp", &p.bpp) |
                        EngIniReadInt(file, "gfx", "fullscreen", &p.fullscreen);
    if (missing == 0)
        return;
    p.x = 800;
    p.y = 600;
    p.bpp = 32;
    p.fullscreen = 1;
    EngIniReadInt(kMainSettings, "gfx_default", "x", &p.x);
    EngIniReadInt(kMainSettings, "gfx_default", "y", &p.y);
    EngIniReadInt(kMainSettings, "gfx_default", "bpp", &p.bpp);
    EngIniReadInt(kMainSettings, "gfx_default", "fullscreen", &p.fullscreen);
}

// The bike, its paint, the rider model with its suit, the helmet with its
// paint and the riding style, each keyed by the choice it belongs to.
void PrfReadChoices(const char* file)
{
    ProfileSettings& p = gProfileSettings;
    PrfReadText(file, "info", "bikeid", p.bikeId, sizeof(p.bikeId), "");
    int bike = 0;
    if (CatFindBike(&bike, p.bikeId) != 0) {
        bike = -1;
        if (gBikes.count > 0) {
            bike = 0;
            StrCopy(p.bikeId, sizeof(p.bikeId), gBikes.items[0].folder);
        }
    }
    PrfReadText(file, "bike_paint", p.bikeId, p.bikePaint, sizeof(p.bikePaint),
                bike >= 0 ? gBikes.items[bike].defaultPaint : "");

    PrfReadText(file, "rider", p.bikeId, p.riderModel, sizeof(p.riderModel), "modern");
    p.suitPaint[0] = '\0';
    if (CatResolveRiderModel(p.riderModel, p.riderModel) == 0)
        EngIniReadString(file, "suit_paint", p.riderModel, p.suitPaint, sizeof(p.suitPaint));

    PrfReadText(file, "helmet", p.riderModel, p.helmet, sizeof(p.helmet), "");
    p.helmetPaint[0] = '\0';
    if (CatResolveHelmet(p.helmet, p.helmet) == 0)
        EngIniReadString(file, "helmet_paint", p.helmet, p.helmetPaint, sizeof(p.helmetPaint));

    PrfReadText(file, "riding_style", p.bikeId, p.ridingStyle, sizeof(p.ridingStyle), "modern");
    CatResolveAnimation(p.riderModel, p.ridingStyle, p.ridingStyle);
}

void PrfReadRest(const char* file)
{
    ProfileSettings& p = gProfileSettings;
    PrfReadNumbers(file, kSoundMiscKeys);
    p.brakesVolume -= 1.0f;
    p.remoteBikesVolume -= 1.0f;
    for (int i = 0; i < PRF_AUTOCHAT_COUNT; i++) {
        char key[16];
        std::snprintf(key, sizeof(key), "autochat_%02d", i + 1);
        PrfReadText(file, "autochat", key, p.autochat[i], PRF_AUTOCHAT_SIZE, "");
    }
    PrfReadNumbers(file, kViewKeys);
    // The options' slider offers 60..90 degrees; 0 or 1000 draw nothing at all.
    p.fov = PrfClamp(p.fov, 60.0f, 90.0f);
    const int vr = EngSysGetVrRuntime() != 0;
    p.tilt = 0.0f;
    EngIniReadFloat(file, "view", vr ? "tilt_vr" : "tilt", &p.tilt);
    p.pitch = vr ? 0.0f : 0.5f;
    EngIniReadFloat(file, "view", vr ? "pitch_vr" : "pitch", &p.pitch);
    PrfReadNumbers(file, kRestKeys);
    p.grooveMultiplier = PrfClamp(p.grooveMultiplier, 0.0f, 20.0f);
    p.wetMultiplier = PrfClamp(p.wetMultiplier, 0.0f, 20.0f);
}

// Whether file lacks a key that other holds, naming the first in line. The
// writers only ever add or change keys, so a profile that lacks one its
// backup holds was cut short (a crash or a full disk while it was written)
// and must not replace the backup. Every key counts, whoever wrote it
// ([guide] and [ui] of the screens, the per-bike choices), so no list of
// ours can fall behind the writers. The line holds a whole path, section
// and key: cut, it would no longer say which setting went missing.
constexpr size_t PRF_INCOMPLETE_LINE_SIZE = CAT_PATH_SIZE + INI_SECTION_MAX + INI_LINE_SIZE + 160;
bool PrfIsIncomplete(const char* file, const char* other, char* line, size_t lineSize)
{
    char section[INI_SECTION_MAX + 1];
    char key[INI_LINE_SIZE];
    if (IniFindMissingKey(file, other, section, sizeof section, key, sizeof key) != 0)
        return false;
    std::snprintf(line, lineSize, "The profile \"%s\" is incomplete: it lacks [%s] \"%s\", which its backup holds",
                  file, section, key);
    return true;
}

void PrfLogIncomplete(const char* incomplete, const char* outcome)
{
    char line[PRF_INCOMPLETE_LINE_SIZE + 128];
    std::snprintf(line, sizeof line, "%s; %s", incomplete, outcome);
    EngSysLogWrite(line);
}

// A profile cut short takes what it lost from its backup, so that neither
// this run nor the next save puts defaults in place of the rider's values;
// every screen reading the file finds them too. The backup is kept this
// time. Whether it was cut.
bool PrfCompleteFromBackup(const char* path, const char* backup)
{
    char line[PRF_INCOMPLETE_LINE_SIZE];
    if (!PrfIsIncomplete(path, backup, line, sizeof line)) {
        // A last line without its end that was not cut is the rider's own
        // edit: ended, it is never taken for a cut one. Should that write
        // fail, the next load keeps the value the same way.
        IniEndLastLine(path);
        return false;
    }
    PrfLogIncomplete(line, IniAddMissingKeys(path, backup) == 0
                               ? "the missing settings were taken from the backup, which was kept"
                               : "they could not be added from the backup: missing settings took their defaults "
                                 "and the backup was kept");
    return true;
}

} // namespace

int PrfReadUserId(const char* file, uint8_t* id, char* guid, bool* asGuid, bool* present)
{
    char text[32] = "";
    std::memset(id, 0, 9);
    guid[0] = '\0';
    *asGuid = false;
    *present = false;
    bool ok = false;
    if (EngIniReadString(file, "info", "guid", text, sizeof(text)) == 0) {
        *present = true;
        ok = PrfParseGuid(id, text) == 0;
        if (ok) {
            *asGuid = true;
            StrCopy(guid, 32, text);
        }
    }
    if (!ok && EngIniReadString(file, "info", "userid", text, sizeof(text)) == 0) {
        *present = true;
        ok = std::strlen(text) == 18;
        for (int i = 0; ok && i < 9; i++) {
            unsigned value = 0;
            ok = std::sscanf(text + 2 * i, "%2x", &value) == 1 &&
                 std::isxdigit(static_cast<unsigned char>(text[2 * i])) &&
                 std::isxdigit(static_cast<unsigned char>(text[2 * i + 1]));
            id[i] = static_cast<uint8_t>(value);
        }
    }
    uint8_t any = 0;
    for (int i = 0; i < 9; i++)
        any |= id[i];
    return ok && any != 0 ? 0 : 1;
}

int PrfDrawRiderId(uint8_t* id)
{
    // Three 31-bit draws of the engine's generator fill the nine bytes; all
    // zero means "no id", so that draw is taken again, a few times.
    uint8_t any = 0;
    for (int attempt = 0; any == 0 && attempt < 4; attempt++) {
        for (int i = 0; i < 9; i += 3) {
            const int draw = GamRandomInt();
            for (int k = 0; k < 3; k++)
                id[i + k] = static_cast<uint8_t>(draw >> (8 * k));
        }
        for (int i = 0; i < 9; i++)
            any |= id[i];
    }
    if (any == 0)
        id[8] = 1;
    return 0;
}

namespace {

// The profile's rider id, so that servers' lists and resumed events know the
// same rider again. The earlier "userid" form is kept and written again as
// "guid". An id that fails its check, or is missing, or was cut short (its
// text a beginning of the backup's), is taken from the backup when the
// backup's is valid: the rider's identity must not be lost from both
// copies. Only a profile with neither gets a random id. 1 when the primary's
// id needed that repair: the profile must not then replace the backup.
int PrfLoadUserId(const char* file, const char* primary, const char* backup)
{
    uint8_t id[9] = {};
    char guid[32];
    bool asGuid = false, present = false;
    const bool valid = PrfReadUserId(file, id, guid, &asGuid, &present) == 0;
    uint8_t saved[9] = {};
    char savedGuid[32];
    bool savedAsGuid = false, savedPresent = false;
    const bool savedValid = file != backup && PrfReadUserId(backup, saved, savedGuid, &savedAsGuid, &savedPresent) == 0;
    const bool cut = valid && asGuid && savedValid && savedAsGuid && std::strcmp(guid, savedGuid) != 0 &&
                     std::strncmp(savedGuid, guid, std::strlen(guid)) == 0;
    bool write = !valid || !asGuid || cut;
    int repaired = 0;
    if (!valid || cut) {
        if (savedValid) {
            std::memcpy(id, saved, sizeof(id));
            repaired = 1;
        } else {
            repaired = present ? 1 : 0;
            PrfDrawRiderId(id);
        }
        write = true;
    }
    if (write) {
        char text[32];
        PrfFormatGuid(text, id);
        EngIniWriteString(primary, "info", "guid", text);
    }
    std::memcpy(gRiderId, id, sizeof(id));
    return repaired;
}

} // namespace

int PrfLoadSettings()
{
    char path[CAT_PATH_SIZE];
    char backup[CAT_PATH_SIZE];
    if (PrfFormatPath(path, gGameFolders.profileName, "profile.ini") ||
        PrfFormatPath(backup, gGameFolders.profileName, "profile.ini.bak"))
        return 1;
    char name[PRF_TEXT_SIZE];
    const char* file = path;
    if (EngIniReadString(path, "info", "name", name, sizeof(name)) != 0) {
        // One that is there but does not open may hold newer settings than
        // the backup: the rider decides, not the copy.
        const char* why = "";
        if (GamFileUnreadable(path, &why)) {
            char line[CAT_PATH_SIZE + 100];
            std::snprintf(line, sizeof line, "The profile's settings file \"%s\" %s; it is left as it is", path, why);
            EngSysLogWrite(line);
            return PRF_LOAD_UNREADABLE;
        }
        if (EngIniReadString(backup, "info", "name", name, sizeof(name)) != 0)
            return 1;
        if (EngSysCopyFile(backup, path) != 0)
            return 1;
        char line[CAT_PATH_SIZE + 100];
        std::snprintf(line, sizeof line,
                      "The profile \"%s\" was missing or had no [info] \"name\": restored from its backup", path);
        EngSysLogWrite(line);
        file = backup;
    }
    const bool cut = file == path && PrfCompleteFromBackup(path, backup);

    gProfileSettings = ProfileSettings{};
    StrCopy(gProfileSettings.name, sizeof(gProfileSettings.name), name);
    PrfReadNumbers(file, kInputKeys);
    PrfReadText(file, "input", "controller_profile", gProfileSettings.controllerProfile,
                sizeof(gProfileSettings.controllerProfile), "");
    PrfReadDisplayMode(file);
    PrfReadNumbers(file, kGfxKeys);
    PrfReadChoices(file);
    PrfReadRest(file);
    const int idRepaired = PrfLoadUserId(file, path, backup);

    // The backup follows the primary only once the whole profile came from
    // it, it still reads as a profile and it holds every key the backup
    // holds: a primary that broke before or while it was read, or was cut
    // short, never replaces the only good copy.
    if (file == path && !cut && EngIniReadString(path, "info", "name", name, sizeof(name)) == 0) {
        char line[PRF_INCOMPLETE_LINE_SIZE];
        if (idRepaired)
            EngSysLogWrite("The profile's rider id was damaged: it was repaired and the backup was kept");
        else if (!PrfIsIncomplete(path, backup, line, sizeof line))
            EngSysCopyFile(path, backup);
        else
            PrfLogIncomplete(line, "the backup was kept");
    }
    return 0;
}

int PrfFindFirst(char* folder)
{
    char profiles[CAT_PATH_SIZE];
    if (PrfFormatPath(profiles, "", ""))
        return 1;
    struct Search {
        char* folder;
        int found;
    } search = {folder, 0};
    CatForEachListed(
        profiles, "/",
        [](const char* name, void* context) {
            Search& s = *static_cast<Search*>(context);
            char path[CAT_PATH_SIZE];
            char text[100];
            if (PrfFormatPath(path, name, "profile.ini") ||
                EngIniReadString(path, "info", "name", text, sizeof(text)) != 0)
                return 0;
            StrCopy(s.folder, CAT_PATH_SIZE, name);
            s.found = 1;
            return 1;
        },
        &search);
    return search.found ? 0 : 1;
}

int PrfApplyControllerProfile()
{
    ProfileSettings& p = gProfileSettings;
    int count = 0;
    EngInpGetProfileCount(&count);
    for (int i = 0; i < count; i++) {
        char name[100] = {};
        EngInpGetProfileName(i, name);
        name[sizeof(name) - 1] = '\0';
        const int wantsFirst = p.controllerProfile[0] == '\0';
        if (!wantsFirst && StrICmp1252(name, p.controllerProfile) != 0)
            continue;
        EngInpApplyProfile(i, gRidingControlIds, CTL_RIDING_COUNT, nullptr, nullptr);
        if (wantsFirst)
            StrCopy(p.controllerProfile, sizeof(p.controllerProfile), name);
        break;
    }
    return 0;
}

int PrfFillRenderOptions(RenderOptions* options)
{
    const ProfileSettings& p = gProfileSettings;
    *options = RenderOptions{};
    options->textureQuality = gGlobalSettings.textureQuality;
    options->textureSize = p.textureSize;
    options->textureFilter = p.textureFilter;
    options->anisotropy = std::ldexp(1.0f, p.anisotropic);
    options->detailBias = p.detailBias;
    options->screensOff = p.screensDisable;
    options->reflectionsOff = p.reflectionDisable;
    options->shadersOff = p.shadersDisable;
    options->mapShadowOff = p.mapShadowDisable;
    options->shadowsOff = p.shadowDisable;
    options->grassOff = p.grass3d == 0 ? 1 : 0;
    options->marblesOff = p.marblesDisable;
    options->hdrOn = p.hdrEnable;
    options->enable16 = 1;
    options->enable17 = 1;
    options->enable18 = 1;
    return 0;
}
