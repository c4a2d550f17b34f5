// What the game module's start, frame and exit share across their files:
// the global settings file, paths under the user folder, and the steps of
// the start in the order GamInit runs them.
#pragma once

#include "engine/core/str.h"

constexpr const char* GAM_MAIN_SETTINGS = "morvale.ini";
constexpr const char* GAM_OVERLAY_FONT = "misc/misc.fnt";

// A path under the user-data root, or of the current profile's folder; ""
// when it would not fit, which no file call finds.
void GamUserPath(char* path, const char* tail);
void GamProfilePath(char* path, const char* file);
// A key of global.ini, else the default.
int GamReadGlobalInt(const char* section, const char* key, int def);
float GamReadGlobalFloat(const char* section, const char* key, float def);

// Folders and catalogues (start_folders.cpp).
void GamFindFolders();
// 1 when the bike catalogue came out empty: nothing could be ridden.
int GamBuildCatalogues();
void GamFreeCatalogues();

// The profile choice (start_profile.cpp): names the profile, then loads it,
// making an unnamed one when none loads. 0, or 1 when even that fails, or
// PRF_LOAD_UNREADABLE when the named profile's file is there but does not
// open (no other profile is made then).
void GamChooseProfile();
int GamLoadProfile();

// Settings handed to the engine (start_engine.cpp).
void GamSendRenderOptions();
void GamSetUpInput();
void GamSetUpSound();
// 1 when the interface definition does not load.
int GamSetUpInterface();
void GamReadEngineOptions();

// The first screen by start mode (first_screen.cpp, start_testing.cpp): 0, or
// 1 when start-up must fail.
int GamOpenFirstScreen(int startMode);
int GamStartTesting();
// Going back left the last layer of screens: the program quits, or after a
// "-testing" ride opens its main menu. 0.
int GamLastLayerLeft();

// Menu music (menu_music.cpp), run from the frame while a list exists.
void GamUpdateMusic();
// Closes the open track and waits gapMs before the next.
void GamCloseMusic(int gapMs);
