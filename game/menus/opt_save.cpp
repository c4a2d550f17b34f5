// Applying and saving the options: the settings screen's confirmation runs
// the edits of every options dialog into ProfileSettings, the engine and the
// profile's files, or tries and restores a display mode without saving.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/menus/opt_options.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/profiles.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

// Carries the values held in gOptionsState over to gProfileSettings, the engine and the profile's
// files. Two paths share the same helpers: a trial builds its render options and display mode from
// the working copies and leaves the profile alone, while a save writes the profile first and then
// builds the render options from it. Because a trial never touches gProfileSettings, restoring
// needs no backup: it sends the profile's values again. During a save each write result goes into
// one log, which later becomes the message naming the files that failed.
const float gOptDrawDistances[OPT_DRAW_STEPS] = {500.0f, 700.0f, 1000.0f, 1400.0f, 2000.0f};
const int gOptTextureSizes[OPT_SIZE_STEPS] = {80, 40, 0};
const float gOptDetailBiases[OPT_DETAIL_STEPS] = {0.4f, 0.2f, 0.0f};
const char* const gOptQualityKeys[OPT_DRAW_STEPS] = {"CC_Low", "CC_Medium", "CC_High", "CC_VeryHigh", "CC_Max"};

namespace {

// Clamps the index to the table, so an out-of-range position gives the nearest end: for
// gOptTextureSizes, -1 gives 80 and 3 gives 0. N is deduced from the array, so the bound follows
// the table's size.
template <typename T, int N> T TableValue(const T (&table)[N], int index)
{
    return table[index < 0 ? 0 : (index >= N ? N - 1 : index)];
}

// Collects the write results of one save, each file named once.
struct SaveLog {
    int failed;
    // Must start out empty, as Note searches it and measures its length before the first name goes
    // in; OptApplyAndSave zeroes the whole log for that.
    char files[OPT_MESSAGE_SIZE];
    // A result of 0 means success and leaves the log alone. The search for the name keeps a file
    // listed once even when many of its keys fail, giving for example "calib.txt, profile.ini".
    void Note(int result, const char* file)
    {
        if (result == 0 || std::strstr(files, file) != nullptr)
            return;
        failed = 1;
        const size_t used = std::strlen(files);
        // Appends behind the existing text, with the size limited to the room left, so a list that
        // grows too long is cut off rather than written past the buffer.
        std::snprintf(files + used, sizeof files - used, "%s%s", used ? ", " : "", file);
    }
};

// Stores each value in its settings field first and then writes the key from that field. The new
// value is therefore in use for this run even when the write fails, and the failure only reaches
// the log.
struct ProfileWriter {
    const char* path;
    SaveLog* log;
    void Text(const char* section, const char* key, char* field, int size, const char* value)
    {
        // Compares the addresses, not the texts: a caller may pass the field itself as the value,
        // and then there is nothing to copy.
        if (field != value)
            StrCopy(field, size, value);
        log->Note(EngIniWriteString(path, section, key, field), "profile.ini");
    }
    void Int(const char* section, const char* key, int& field, int value)
    {
        field = value;
        log->Note(EngIniWriteInt(path, section, key, field), "profile.ini");
    }
    void Float(const char* section, const char* key, float& field, float value)
    {
        field = value;
        log->Note(EngIniWriteFloat(path, section, key, field), "profile.ini");
    }
};

void WriteProfile(const char* path, SaveLog* log)
{
    ProfileSettings& p = gProfileSettings;
    const OptionsState& s = gOptionsState;
    ProfileWriter w{path, log};
    w.Text("input", "controller_profile", p.controllerProfile, sizeof p.controllerProfile, s.controllerProfile);
    w.Int("input", "gearbox_preload", p.gearboxPreload, s.preloadMode);
    w.Int("input", "rider_tracking", p.riderTracking, s.riderTracking);

    OptDisplayChoice mode;
    // Where a list is empty the choice falls back to the profile's own value, so the lines below
    // write that value back unchanged.
    OptGetDisplayChoice(&mode);
    w.Int("gfx", "x", p.x, mode.width);
    w.Int("gfx", "y", p.y, mode.height);
    w.Int("gfx", "fullscreen", p.fullscreen, mode.windowMode);
    w.Int("gfx", "bpp", p.bpp, mode.bpp);
    w.Int("gfx", "refresh", p.refresh, mode.refresh);
    w.Int("gfx", "vsync", p.vsync, mode.vsync);
    // The profile holds the sample count, not the position of the control: position 2 is saved as
    // 4.
    w.Int("gfx", "multisample", p.multisample, mode.samples);

    // The working copies hold whole percentages and the profile holds fractions, so 75 becomes
    // 0.75.
    w.Float("sound", "master_volume", p.masterVolume, s.masterVolume / 100.0f);
    EngSndSetMasterVolume(p.masterVolume);
    w.Float("sound", "ui_volume", p.uiVolume, s.uiVolume / 100.0f);
    EngGuiSetSoundVolume(p.uiVolume);
    w.Float("sound", "music_volume", p.musicVolume, s.musicVolume / 100.0f);
    // These two are held as the key's value minus 1.
    w.Float("sound", "brakes_volume", p.brakesVolume, s.brakesVolume / 100.0f);
    // Has to follow the write, so that the file gets the plain fraction and only the field is
    // shifted: 80 gives 0.8 in the file and -0.2 in memory. The aero volume is not shifted.
    p.brakesVolume -= 1.0f;
    w.Float("sound", "aero_volume", p.aeroVolume, s.aeroVolume / 100.0f);
    w.Float("sound", "remotebikes_volume", p.remoteBikesVolume, s.remoteBikesVolume / 100.0f);
    p.remoteBikesVolume -= 1.0f;
    w.Int("sound", "pit_environment_sounds", p.pitEnvironmentSounds, s.pitSounds);
    w.Int("misc", "units", p.units, s.units);
    w.Int("misc", "date", p.date, s.dateFormat);
    w.Int("net", "connection", p.connection, s.connection);
    for (int n = 0; n < PRF_AUTOCHAT_COUNT; n++) {
        char key[16];
        // Keys count from 1 while the array counts from 0, so the first text goes to autochat_01.
        std::snprintf(key, sizeof key, "autochat_%02d", n + 1);
        w.Text("autochat", key, p.autochat[n], PRF_AUTOCHAT_SIZE, s.autochat[n]);
    }

    w.Int("aids", "stabilityhelp", p.stabilityhelp, s.stabilityhelp);
    w.Int("aids", "autoshift", p.autoshift, s.autoshift);
    w.Int("aids", "shifthelp", p.shifthelp, s.shifthelp);
    w.Int("aids", "autoclutch", p.autoclutch, s.autoclutch);
    w.Int("aids", "brakehelp", p.brakehelp, s.brakehelp);
    w.Int("aids", "tractionhelp", p.tractionhelp, s.tractionhelp);
    w.Int("aids", "wheelinghelp", p.wheelinghelp, s.wheelinghelp);
    w.Int("aids", "autoriderfblean", p.autoriderfblean, s.autoriderfblean);
    w.Int("aids", "autoriderlrlean", p.autoriderlrlean, s.autoriderlrlean);
    w.Int("aids", "bestline", p.bestline, s.bestline);
    w.Float("aids", "leanhelp_scale", p.leanhelpScale, s.directLean / 100.0f);
    w.Int("aids", "autotyreschange", p.autotyreschange, s.autotyreschange);

    // Selects the key names only: tilt and pitch each have one field in memory but separate keys
    // with and without a headset, so a save in one mode leaves the other mode's keys as they were.
    const int vr = EngSysGetVrRuntime() != 0;
    w.Float("view", "fov", p.fov, static_cast<float>(s.fov));
    w.Float("view", vr ? "tilt_vr" : "tilt", p.tilt, s.tilt / 100.0f);
    w.Float("view", vr ? "pitch_vr" : "pitch", p.pitch, s.pitch / 100.0f);
    w.Int("view", "corner_anticipation", p.cornerAnticipation, s.cornerAnticipation);
    w.Float("view", "corner_anticipation_scale", p.cornerAnticipationScale, s.apexScale / 100.0f);
    // The percentage is scaled to a range that ends at 40 for 100: a setting of 50 is stored as
    // 20.
    w.Float("view", "lean_heading_scale", p.leanHeadingScale, s.leanHeadingScale / 100.0f * 40.0f);
    w.Int("view", "free_look", p.freeLook, s.freeLook);
    w.Int("view", "free_look_input", p.freeLookInput, s.freeLookInput);
    w.Int("view", "mode", p.viewMode, s.viewMode);
    w.Int("view", "show_HUD", p.showHud, s.showHud);
    w.Int("ext_view", "mode", p.extMode, s.extMode);
    w.Int("ext_view", "dynamic", p.extDynamic, s.extDynamic);
    w.Int("ext_view", "lean_offset", p.extLeanOffset, s.extLeanOffset);
    // 100 is the neutral position and is stored as 0; 150 gives 0.25 and 50 gives -0.25. The
    // height below has no such midpoint: 50 gives 0.3.
    w.Float("ext_view", "distance", p.extDistance, (s.extDistance - 100) / 100.0f * 0.5f);
    w.Float("ext_view", "height", p.extHeight, s.extHeight / 100.0f * 0.6f);
    w.Int("misc", "skip_intro", p.skipIntro, s.skipIntro);
    w.Int("misc", "disable_driving_chat", p.disableDrivingChat, s.disableDrivingChat);
    w.Int("misc", "2d_flags", p.flags2d, s.flags2d);
    w.Int("misc", "hide_names", p.hideNames, s.hideNames);
    w.Int("misc", "track_help", p.trackHelp, s.trackHelp);

    w.Int("gfx", "display_ratio", p.displayRatio, s.screenRatio);
    // The profile keeps the table's value and not the slider position, so position 2 is saved as
    // 1000.
    w.Float("gfx", "drawdistance", p.drawDistance, TableValue(gOptDrawDistances, s.drawIndex));
    w.Float("gfx", "detail_bias", p.detailBias, TableValue(gOptDetailBiases, s.detailIndex));
    w.Int("gfx", "3d_grass", p.grass3d, s.grass3d);
    // The working copy says "on" while the key says "disable", hence the negation here and on the
    // other _disable keys. The grass and HDR keys already say "on" and are copied directly.
    w.Int("gfx", "screens_disable", p.screensDisable, !s.trackScreens);
    w.Int("gfx", "texturesize", p.textureSize, TableValue(gOptTextureSizes, s.sizeIndex));
    w.Int("gfx", "texturefilter", p.textureFilter, s.textureFilter);
    // Saved as the slider position; the trial options turn the same position into a power of two.
    w.Int("gfx", "anisotropic", p.anisotropic, s.anisotropy);
    w.Int("gfx", "shadow_disable", p.shadowDisable, !s.bikeShadows);
    w.Int("gfx", "shaders_disable", p.shadersDisable, !s.shaders);
    w.Int("gfx", "hdr_enable", p.hdrEnable, s.hdr);
    w.Int("gfx", "reflection_disable", p.reflectionDisable, !s.bikeReflection);
}

// The engine takes the record as a plain run of ints, so the order and size of the fields in
// RenderOptions are part of the interface and can't be changed on this side alone.
void SendRenderOptions(const RenderOptions& options)
{
    EngGlSetRenderOptions(reinterpret_cast<const int*>(&options));
}

} // namespace

int OptSampleCount(int antialias)
{
    // Position 0 must be caught here, since the shift would turn it into 1 instead of 0. Positions
    // above 4 are capped, so 3 gives 8 and 6 gives 16.
    if (antialias <= 0)
        return 0;
    return 1 << (antialias > 4 ? 4 : antialias);
}

void OptGetDisplayChoice(OptDisplayChoice* choice)
{
    const OptionsState& s = gOptionsState;
    const ProfileSettings& p = gProfileSettings;
    *choice = OptDisplayChoice{};
    // An empty list keeps the profile's own mode rather than a stale entry.
    if (s.resolutionCount > 0 && s.resolutionIndex >= 0 && s.resolutionIndex < s.resolutionCount) {
        choice->width = s.resolutions[s.resolutionIndex].width;
        choice->height = s.resolutions[s.resolutionIndex].height;
    } else {
        choice->width = p.x;
        choice->height = p.y;
    }
    // Depth and rate fall back separately, each when its list is empty or its index lies outside
    // it. Window mode, vsync and samples have no list and come straight from the working copies.
    choice->bpp = s.depthCount > 0 && s.depthIndex >= 0 && s.depthIndex < s.depthCount ? s.depths[s.depthIndex] : p.bpp;
    choice->refresh =
        s.rateCount > 0 && s.rateIndex >= 0 && s.rateIndex < s.rateCount ? s.rates[s.rateIndex] : p.refresh;
    choice->windowMode = s.windowMode;
    choice->vsync = s.vsync;
    choice->samples = OptSampleCount(s.antialias);
}

void OptFillTrialRenderOptions(RenderOptions* options)
{
    const OptionsState& s = gOptionsState;
    // Fills the whole record from the saved settings first; the lines after it replace just the
    // fields listed there, so this call can't be moved below them.
    PrfFillRenderOptions(options);
    options->textureSize = TableValue(gOptTextureSizes, s.sizeIndex);
    options->textureFilter = s.textureFilter;
    // Turns the position into a power of two: 0 gives 1.0 and 3 gives 8.0.
    options->anisotropy = std::ldexp(1.0f, s.anisotropy);
    options->detailBias = TableValue(gOptDetailBiases, s.detailIndex);
    options->reflectionsOff = !s.bikeReflection;
    options->shadersOff = !s.shaders;
    options->shadowsOff = !s.bikeShadows;
    options->grassOff = !s.grass3d;
    options->hdrOn = s.hdr;
}

int OptApplyAndSave(int displayApplied)
{
    OptionsState& s = gOptionsState;
    ProfileSettings& p = gProfileSettings;
    // Cleared before the early return too, so that the message of an earlier failed save does not
    // linger.
    s.saveMessage[0] = '\0';
    if (!s.changed)
        return 0;
    const int textureSize = TableValue(gOptTextureSizes, s.sizeIndex);
    // Has to be worked out before WriteProfile, which overwrites the saved values compared here. A
    // confirmed trial has already set the display with these options, so it needs no second reset.
    const int resetNeeded = !displayApplied && (textureSize != p.textureSize || s.textureFilter != p.textureFilter ||
                                                s.anisotropy != p.anisotropic || s.hdr != p.hdrEnable);

    SaveLog log{};
    char path[260];
    if (s.calibrationChanged) {
        EngInpCommitCalibration();
        // A failed path skips the write, and either failure counts against the file. The
        // calibration is already committed by then, so it does not depend on the file.
        log.Note(PrfFormatPath(path, gGameFolders.profileName, "calib.txt") || EngInpSaveCalibration(path),
                 "calib.txt");
    } else {
        EngInpCancelCalibration();
    }

    // Pairs each edited control with the named control of the same row, so both arrays of a set
    // must keep the same row order. A row with a 0 on either side is skipped.
    const struct {
        const int* work;
        const int* named;
        int count;
    } sets[] = {{s.ridingWork, gRidingControlIds, CTL_RIDING_COUNT},
                {s.replayWork, gReplayControlIds, CTL_REPLAY_COUNT},
                {s.uiWork, gSystemControlIds, CTL_SYSTEM_COUNT}};
    for (const auto& set : sets)
        for (int row = 0; row < set.count; row++)
            if (set.work[row] != 0 && set.named[row] != 0)
                EngInpCopyControl(set.named[row], set.work[row]);
    // Follows the copies above because the call gets just a path: the edited bindings must be in
    // the named controls by then.
    log.Note(PrfFormatPath(path, gGameFolders.profileName, "controls.txt") || CtlSaveMapping(path), "controls.txt");

    const int profileFailed = PrfFormatPath(path, gGameFolders.profileName, "profile.ini");
    log.Note(profileFailed, "profile.ini");
    if (!profileFailed) {
        // Some eighty keys: built in memory and put on disk once, so a stop
        // mid-save leaves the old profile or the new one.
        const int held = IniHoldBegin(path) == 0;
        // Runs even if the hold could not be started; only the commit depends on it.
        WriteProfile(path, &log);
        if (held)
            log.Note(IniHoldCommit(), "profile.ini");
    }

    RenderOptions options;
    // Comes after WriteProfile, so the record is filled from the new settings.
    PrfFillRenderOptions(&options);
    SendRenderOptions(options);
    if (resetNeeded)
        EngSysSetDisplaySettings(p.x, p.y, p.bpp, p.fullscreen, p.refresh, p.vsync, p.multisample);
    EngGlSetAspectMode(p.displayRatio);

    if (!log.failed)
        return 0;
    std::snprintf(s.saveMessage, sizeof s.saveMessage, "Not saved: %s. The settings stay in use until the game ends.",
                  log.files);
    return 1;
}

int OptTryDisplayMode()
{
    // Sends the render options before setting the display, the same order as in a save and a
    // restore.
    RenderOptions options;
    OptFillTrialRenderOptions(&options);
    SendRenderOptions(options);
    OptDisplayChoice mode;
    OptGetDisplayChoice(&mode);
    EngSysSetDisplaySettings(mode.width, mode.height, mode.bpp, mode.windowMode, mode.refresh, mode.vsync,
                             mode.samples);
    EngGlSetAspectMode(gOptionsState.screenRatio);
    return 0;
}

// Depends on gProfileSettings still holding the old mode, so it must run before any save of the
// tried one. The working copies keep the rejected choice.
int OptRestoreDisplayMode()
{
    const ProfileSettings& p = gProfileSettings;
    RenderOptions options;
    PrfFillRenderOptions(&options);
    SendRenderOptions(options);
    EngSysSetDisplaySettings(p.x, p.y, p.bpp, p.fullscreen, p.refresh, p.vsync, p.multisample);
    EngGlSetAspectMode(p.displayRatio);
    return 0;
}
