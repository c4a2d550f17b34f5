// The state of the dialog GUI that one UI definition load fills and the GUI's
// shutdown frees: the menus, the visible stack, the pointer, tooltip and guide
// styles, the languages with the current table, and the UI samples. The
// modules of the GUI share this one record; nothing outside the GUI reads it.
#pragma once

#include "engine/gui/gui_records.h"

constexpr int GUI_FOLDER_SIZE = 260;
constexpr int GUI_MAX_LANGUAGES = 20;
constexpr int GUI_LANGUAGE_NAME_SIZE = 100;
constexpr int GUI_MAX_SAMPLES = 100;
constexpr int GUI_STRING_KEY_SIZE = 50;
constexpr int GUI_STRING_TEXT_SIZE = 2050;
// Out texts of a lookup need room for a 2046-character text and its zero.
constexpr int GUI_LOOKUP_TEXT_SIZE = 2047;
// Longest token of a layout file.
constexpr int GUI_TOKEN_SIZE = 112;

struct UiPointer {
    float sizeX, sizeY;
    int spriteHandle;
    char sprite[GUI_KEY_SIZE];
    int shadowHandle;
    char shadow[GUI_KEY_SIZE];
};

// The tooltip and the guide; the arrows are the guide's only.
struct GuiTextStyle {
    char font[GUI_KEY_SIZE];
    int fontHandle;
    float fontSize;
    UiColor fontColor, backColor, borderColor;
    char arrowNames[4][GUI_KEY_SIZE]; // arrow_tl, arrow_tr, arrow_bl, arrow_br
    int arrowSprites[4];
};

struct UiSample {
    char name[GUI_KEY_SIZE];
    int sampleId;
    int voiceId;
    int refCount;
};

struct StringEntry {
    int used;
    char key[GUI_STRING_KEY_SIZE];
    char text[GUI_STRING_TEXT_SIZE];
};

typedef int (*GuiUiQuery)(int* back, int* backPass, int* accept, int* alternate);

struct UiDefinition {
    int loaded; // a load ran and no shutdown followed
    Menu* menus[GUI_MAX_MENUS];
    VisibleDialog visible[GUI_MAX_VISIBLE];
    int visibleCount;

    int ratioWidth, ratioHeight;
    float defAspect;
    char folder[GUI_FOLDER_SIZE]; // with its trailing separator, or ""
    int pixelWidth, pixelHeight;

    UiPointer pointer;
    GuiTextStyle tooltip;
    GuiTextStyle guide;
    float volumeAttenuation;
    float soundVolume;
    UiSample* samples[GUI_MAX_SAMPLES];

    int languageCount;
    char languages[GUI_MAX_LANGUAGES][GUI_LANGUAGE_NAME_SIZE];
    int currentLanguage;
    int stringCapacity;
    StringEntry* stringTable; // owned
    int stringIndexCount;
    int* stringIndex; // owned: used slots ordered by folded key, then slot

    GuiUiQuery queryCallback;
};

extern UiDefinition gUi;

// ---- Resources --------------------------------------------------------------
// Every sprite, font and UI sound the GUI takes goes through this one table,
// so that layouts can be read without a display or a sound device (the
// content validator, the fuzz harnesses, tests).

struct GuiResourceHooks {
    int (*spriteLoad)(const char* path, int* handle);
    int (*spriteRelease)(int handle);
    int (*fontLoad)(int* handle, const char* path);
    int (*fontRelease)(int handle);
    int (*createSamples)(int n, int* ids);
    int (*deleteSamples)(int n, const int* ids);
    int (*loadWav)(const char* path, int sample, int flags);
    int (*createVoices)(int n, int* ids);
    int (*deleteVoices)(int n, const int* ids);
    int (*voiceSetSample)(int voice, int sample);
    int (*voiceStop)(int voice);
    int (*voiceSetGain)(int voice, float gain);
    int (*voicePlay)(int voice);
};

// Copies the table; null restores the engine's sprites, fonts and sound.
void GuiSetResourceHooks(const GuiResourceHooks* hooks);
// A table that loads nothing and plays nothing: every handle stays 0.
const GuiResourceHooks* GuiNoResources();
const GuiResourceHooks& GuiResources();

// ---- Log --------------------------------------------------------------------
// Layout and language files that need mending say so in one line naming the
// file; by default on stderr.

typedef void (*GuiLogSink)(const char* line);
void GuiSetLogSink(GuiLogSink sink);
void GuiLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
