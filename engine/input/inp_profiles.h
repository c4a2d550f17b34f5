// Controller profiles: configuration files that describe one model of
// controller (its product names, a default calibration, captions for its
// inputs, ready-made bindings and shaping for the game's controls, custom
// values). A joystick profile is made once for every connected joystick of
// its model; a plug-in controller profile is a template, made into a profile
// whenever a plug-in controller of its model appears.
#pragma once

constexpr int INP_MAX_PROFILES = 10;
constexpr int INP_MAX_PROFILE_TEMPLATES = 3;
constexpr int INP_MAX_PROFILE_CONTROLS = 20;
constexpr int INP_MAX_PROFILE_CUSTOM_KEYS = 10;
constexpr int INP_PROFILE_NAME_SIZE = 100;

// ---- Services ---------------------------------------------------------------

// Empties profiles, templates and custom keys (start-up, after InpInit).
int InpResetProfiles();
// Loads every ".cfg" of the folder (which ends with a separator) and keeps
// the force scale applied profiles multiply max force by; 0, or 1 when the
// folder lists nothing.
int InpLoadProfiles(const char* folder, float forceScale);
int InpGetProfileCount(int* out);
// out holds INP_PROFILE_NAME_SIZE bytes; 1 (out "") outside 0..count-1.
int InpGetProfileName(int index, char* out);
// Gives the listed controls whose names the profile holds its bindings and
// shaping. matched (may be null) counts them; positions (may be null) lists
// their places in ids. 0, or 1 for an index outside the profiles or when a
// binding was refused (that control is left as it was and not counted).
int InpApplyProfile(int index, const int* ids, int count, int* matched, int* positions);
// 0 when the listed controls and custom values (may be null) equal the
// profile, else 1 (also for an index outside the profiles).
int InpProfileDiffers(int index, const int* ids, int count, const float* custom);
enum ProfileKeyKind {
    PROFILE_KEY_INTEGER = 0,
    PROFILE_KEY_FLOAT = 1,
};
// A custom key of the profile files, of a ProfileKeyKind; register before
// loading. 1 when 10 keys exist.
int InpAddProfileCustomKey(const char* name, int kind);
// One value per registered key; 1 (values cleared) for an index outside the
// profiles.
int InpGetProfileCustomValues(int index, float* values);

// ---- Module step ------------------------------------------------------------

// Makes profiles for plug-in controllers of a template's model (every update).
void InpMatchPluginProfiles();
