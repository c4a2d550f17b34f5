// The UI-file harnesses: a ui/ folder in the working folder holding the files
// a harness fixes, and a GUI that loads no sprite, font or sound and logs
// nowhere, set up once for the run.
#pragma once

#include "engine/gui/gui.h"
#include "fuzz/fuzz_util.h"

#include <cstring>
#include <initializer_list>
#include <utility>

// Sets the GUI up and writes each (path, text) of fixed under ui/, once.
inline void FuzzUiFolder(std::initializer_list<std::pair<const char*, const char*>> fixed)
{
    FuzzWorkFolder();
    static bool once = false;
    if (once)
        return;
    FuzzMakeParents("ui/");
    GuiSetResourceHooks(GuiNoResources());
    GuiSetLogSink([](const char*) {});
    for (const auto& [path, text] : fixed)
        FuzzWriteFile(path, text, std::strlen(text));
    once = true;
}
