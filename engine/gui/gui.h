// The dialog GUI's services to the engine and, through EngineCall, to the game
// module: loading the UI definition (layout files and language), its aspect,
// the language tables, the UI loaders and samples, and the shutdown. Records
// and handles are in gui_records.h. Status 0 = done, 1 = failed.
#pragma once

#include "engine/gui/gui_state.h"

// ---- UI definition -----------------------------------------------------------

// Reads the uidef file and every menu file it names, lists the languages of
// its folder and loads the one named; query answers the four action flags
// each frame. 1 when the uidef cannot be opened (the GUI then stays empty).
// A GUI still loaded is shut down first. Op 244.
int GuiLoadUidef(const char* file, const char* language, GuiUiQuery query);
// The loaded definition's aspect; 0 while none is loaded. Op 246.
int GuiGetUiAspect(float* aspect);
// Frees every menu, dialog and item, the styles' fonts and sprites, the
// samples and the language table. Op 245.
int GuiShutdown();

// ---- Language tables ---------------------------------------------------------

int GuiScanLanguages();
int GuiLoadStringTable(const char* language);
void GuiFreeStringTable();
// text receives "?????" or the key's text (room for 2047 bytes); 1 when the
// key is missing.
int GuiTextLookup(char* text, const char* key);
int GuiLanguageCount(int* count);
int GuiLanguageName(int index, char* name);
int GuiLanguageCurrent(char* name);
int GuiSetLanguage(const char* language);
// Collects the entries whose key begins with prefix; returns their count.
int GuiCollectStrings(const char* prefix, int* count);
// 1 when nothing is collected, the index is out of range, or the table the
// collection was made from has been replaced since.
int GuiCollectedString(int index, char* text);

// ---- Loaders and UI samples ----------------------------------------------------
// Names are relative to the UI folder.

int GuiLoadSprite(const char* name, int* handle);
int GuiLoadFont(int* handle, const char* name);
int GuiFreeFont(int handle);
int GuiFreeSprite(int handle);
// 0 and a shared sample id (1..100), or 1 with 0 when all slots are taken.
int GuiSampleAcquire(int* id, const char* name);
int GuiSampleRelease(int id);
// Stops every UI voice, then plays the sample; an unknown id plays nothing.
int GuiSamplePlay(int id);
// Clamped to 0..1. Op 248.
int GuiSetSoundVolume(float volume);
// Acquires the UI samples that an item of its kind uses.
void GuiLoadControlSamples(Control* control);
// Releases them again.
void GuiReleaseControlSamples(Control* control);
