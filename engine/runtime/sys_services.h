// Small engine services that the game module reaches through the engine call
// interface: the user-data, mods and cache folders, file copy,
// the clipboard, time and date, and the VR services.
#pragma once

#include "engine/core/str.h"

// The user-data base folder, ending with '/'; "" is the program's folder.
extern char gUserDir[STR_PATH_SIZE];

// Chooses the user-data folder once at start-up: the program's folder, or
// with "core.ini" [windows] "compatibility" set, <Documents>/Talvik/<folder
// title>/ (both created). The mod id is not used.
void SysInitUserDir(const char* modId, const char* folderTitle);

// EC_SYS_GET_USER_DIR: copies gUserDir (260 bytes). 0.
int SysGetUserDir(char* out);
// EC_SYS_GET_MODS_DIR: creates the mods folder tree and gives its path. 0.
int SysGetModsDir(char* out);
// EC_SYS_GET_CACHE_DIR: creates the cache folder and gives its path. 0.
int SysGetCacheDir(char* out);

// EC_SYS_COPY_FILE: copies source over destination (created or replaced).
// The destination is replaced only by a complete copy; copying a file onto
// itself is refused. 0 or 1.
int SysCopyFile(const char* source, const char* destination);

// EC_SYS_CLIPBOARD_SET_TEXT: 0, or 1 when the clipboard cannot take it.
int SysClipboardSetText(const char* text);

// EC_SYS_GET_TIME: seconds since 1970 UTC, cut to 32 bits. 0.
int SysGetTime(int* out);
// EC_SYS_GET_LOCAL_DATE, EC_SYS_GET_LOCAL_TIME: a time of SysGetTime in
// local time. 0, or 1 (outputs 0) when the system cannot represent it.
int SysGetLocalDate(int time, int* year, int* month, int* day);
int SysGetLocalTime(int time, int* hour, int* minute, int* second);

// VR services; without a VR runtime they answer nonzero or do nothing.
int SysGetVrRuntime();
int SysVrReset();
int SysVrGetHeadPose(float angles[3], float position[3]);
int SysVrRecenter();
int SysVrFreezePose(int flag);
