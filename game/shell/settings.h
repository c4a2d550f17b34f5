// The game's settings: the machine-wide "global.ini" in the user-data root,
// the shipped defaults of "morvale.ini" and the rider's own "profile.ini"
// with its backup. Every key is read with its default stored first, so a
// missing file, section or key gives the default.
#pragma once

#include <cstdint>

#include "game/shell/settings_sizes.h"

// The loaded profile; each field holds the key of the same name.
struct ProfileSettings {
    // [info]
    char name[PRF_TEXT_SIZE]; // display name
    int raceNumber;
    char bikeId[PRF_TEXT_SIZE];
    // [input]
    char controllerProfile[100];
    int gearboxPreload;
    int riderTracking;
    float riderTrackingFbGain;
    float riderTrackingLrGain;
    // [gfx]
    int x, y, bpp, fullscreen;
    int refresh;
    int multisample;
    int vsync;
    int displayRatio;
    int textureSize;
    int textureFilter;
    int anisotropic;
    float drawDistance;
    float detailBias;
    int grass3d;
    int marblesDisable;
    int mapShadowDisable;
    int shadowDisable;
    int shadersDisable;
    int reflectionDisable;
    int screensDisable;
    int hdrEnable;
    // Choices keyed by the bike id, the rider model and the helmet.
    char bikePaint[PRF_TEXT_SIZE];
    char riderModel[PRF_TEXT_SIZE];
    char suitPaint[PRF_TEXT_SIZE];
    char helmet[PRF_TEXT_SIZE];
    char helmetPaint[PRF_TEXT_SIZE];
    char ridingStyle[PRF_TEXT_SIZE];
    // [sound]
    float masterVolume;
    float uiVolume;
    float musicVolume;
    float brakesVolume; // the key's value minus 1
    float aeroVolume;
    float remoteBikesVolume; // the key's value minus 1
    int pitEnvironmentSounds;
    // [misc]
    int units;
    int date;
    int skipIntro;
    int disableDrivingChat;
    int trackHelp;
    int flags2d;
    int hideNames;
    int showFps;
    // [net]
    int connection;
    // [autochat] "autochat_01" .. "autochat_10"
    char autochat[PRF_AUTOCHAT_COUNT][PRF_AUTOCHAT_SIZE];
    // [view]
    float fov;
    float tilt;  // "tilt_vr" with a VR runtime
    float pitch; // "pitch_vr" with a VR runtime
    int viewMode;
    float shiftMulLat, shiftMulVert, shiftMulLong;
    int dynamicShift;
    int staticOffset;
    int cornerAnticipation;
    float cornerAnticipationScale;
    float leanHeadingScale;
    int riderLeanHeading;
    int freeLook;
    int freeLookInput;
    int showHud;
    int simPlatform;
    float simPlatformHeight;
    float simPlatformScale;
    // [ext_view]
    int extMode;
    int extDynamic;
    int extLeanOffset;
    int extCornerAnticipation;
    int extFreeLook;
    float extDistance;
    float extHeight;
    // [aids]
    int autoshift, brakehelp, tractionhelp, wheelinghelp;
    int riderfbleanlimit;
    int autoriderfblean, autoriderlrlean, autoriderdab, bestline, leanhelp;
    float leanhelpScale;
    int stabilityhelp, shifthelp, autoclutch, autotyreschange;
    // [hardcore]
    int directsteer;
    float directsteerMaxTorque, directsteerMaxTorque2, directsteerMaxAngle;
    // [testing]
    int trainer;
    float trainerLead;
    int autoBikeReset;
    float grooveMultiplier; // 0..20
    float wetMultiplier;    // 0..20
};

// Machine-wide settings of "global.ini" and the shipped ones of
// "morvale.ini", as the game's start read them.
struct GlobalSettings {
    // global.ini
    int cacheTextures;
    int cacheModels; // 1: models and sounds loaded by bikes stay cached until exit
    char language[100];
    int textureQuality;
    int mouseSensitivity;
    float mouseDeadzone;
    float mouseLinearity;
    float mouseSmooth;
    char freeLookJoystickName[100];
    int freeLookJoystickCenter;
    int freeLookJoystickRange;
    int replay; // at most 512
    int bikeShadow;
    int bikeReflections;
    int editGroove;
    int debugPhysics;
    int debugLinks;
    int debugNetcode;
    int debugNetlag;
    int debugNetquality;
    int debugRenderStats;
    // morvale.ini
    int soundDriver;
    int soundMaxSounds;
    int soundEfx;
};

// The renderer's options as the game hands them over (19 words; words 3 and
// 4 are floats).
struct RenderOptions {
    int32_t textureQuality; // [core] "texture_quality" of global.ini
    int32_t textureSize;
    int32_t textureFilter;
    float anisotropy; // 2 to the power [gfx] "anisotropic"
    float detailBias;
    int32_t reserved5, reserved6;
    int32_t screensOff;
    int32_t reflectionsOff;
    int32_t shadersOff;
    int32_t mapShadowOff;
    int32_t shadowsOff;
    int32_t reserved12;
    int32_t grassOff; // 1 when [gfx] "3d_grass" is 0
    int32_t marblesOff;
    int32_t hdrOn;
    int32_t enable16, enable17, enable18; // 1 always
};
static_assert(sizeof(RenderOptions) == 19 * 4);

extern ProfileSettings gProfileSettings;
extern GlobalSettings gGlobalSettings;

// Loads the profile gGameFolders.profileName into gProfileSettings from its
// "profile.ini", or from "profile.ini.bak" when the first has no readable
// name (the backup is then copied back). 0, or 1 when neither is readable,
// or PRF_LOAD_UNREADABLE, after a log line naming it, when "profile.ini" is
// there but does not open: it is left as it is, not replaced by the older
// backup.
constexpr int PRF_LOAD_UNREADABLE = 2;
int PrfLoadSettings();
// The first profile folder under "profiles" whose "profile.ini" has a name.
// 0, or 1 with folder (260 bytes) untouched when there is none.
int PrfFindFirst(char* folder);
// A rider id of file: [info] "guid" in the form servers print and their
// lists take (from byte 8 down, as PrfFormatGuid writes it), or in profiles
// of earlier builds "userid", 18 hex digits byte 0 first. 0 with a valid id
// (not all zero), its "guid" text (32 bytes; empty for the earlier form) and
// whether it came as "guid"; 1 when none is valid, present set when either
// key is there at all.
int PrfReadUserId(const char* file, uint8_t* id, char* guid, bool* asGuid, bool* present);
// A new rider id (9 bytes, never all zero) from the engine's generator. 0.
int PrfDrawRiderId(uint8_t* id);
// Applies the profile's controller profile, or the first one when the
// setting is empty, to the riding controls. 0.
int PrfApplyControllerProfile();
// Fills options from gProfileSettings and the global texture quality, as the
// game's start and a profile change hand them to the renderer. 0.
int PrfFillRenderOptions(RenderOptions* options);
