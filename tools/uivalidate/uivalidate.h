// uivalidate: checks a UI kit (the uidef, its menu files, the language
// tables, fonts, sprites and sounds in its folder) against the layout
// reader and against what the code uses of it. Each problem names the file,
// the dialog and the item it was found in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UivProblem {
    std::string file, dialog, item, message;
};

// One use of the kit by the code: a dialog opened (item empty, op 256), an
// item found or an op applied to it (op > 0), a language key looked up
// (op 253) or a prefix collected (op 254).
struct UivUse {
    int op = 0;
    std::string dialog, item, key;
    std::string where; // the source file and line, or the recording
};

// The strict lint of the uidef and every file it names.
void UivLint(const std::string& uidef, std::vector<UivProblem>* problems);

// Reads the kit with the GUI's own reader (no display, no sound) and checks
// that each use names a dialog, item and key that exist, of a kind the op
// takes. 1 when the reader cannot open the uidef.
int UivCheckUses(const std::string& uidef, const std::vector<UivUse>& uses, std::vector<UivProblem>* problems);

// What the kit shows by itself: an item with a text but no key, or a key
// the language table lacks, would read "?????"; a list whose columns are
// wider than its box less its scroll bar runs them off the edge. 1 when the
// reader cannot open the uidef.
int UivCheckShown(const std::string& uidef, std::vector<UivProblem>* problems);

// Uses found in sources: literals beginning "idd_", "ID_" or "cc_" (any
// case) and the names passed to GamOpenDialog.
void UivScanSource(const std::string& text, const std::string& file, std::vector<UivUse>* uses);
// Every .cpp and .h below a folder.
int UivScanFolder(const std::string& folder, std::vector<UivUse>* uses);
// A recording written by the game tests' fake engine, one use a line:
// "<op> <dialog> [<item or key>]".
int UivReadRecording(const std::string& path, std::vector<UivUse>* uses);

std::string UivFormat(const UivProblem& p);

// A PNG of 8-bit RGBA texels; rows bottom first when bottomUp.
int UivWritePng(const std::string& path, const uint8_t* rgba, int width, int height, bool bottomUp);
// Opens a window, shows each dialog of the kit alone and writes
// <folder>/<dialog>.png of it; the paths written go to *written.
int UivRender(const std::string& uidef, const std::string& folder, std::vector<std::string>* written,
              std::string* error);
