// What the code uses of the kit: found in the sources and in the recording
// of the game tests, checked against the kit as the GUI itself reads it.
#include "engine/gui/gui.h"
#include "tools/uivalidate/uivalidate.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Gathers uses of a kit as UivUse records and checks them against the kit as the GUI loads it.
// Records come from source text, where UivScanFolder hands files to UivScanSource to pick out
// string literals, or from a recording parsed line by line by UivReadRecording. UivCheckUses loads
// the uidef without resources and resolves each record by its op and filled fields: a language
// key, a key prefix, a bare item name, or a dialog and perhaps an item whose kind must suit the
// op. AnyItemNamed reads the global gUi, so it has to run between GuiLoadUidef and GuiShutdown.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only s is folded, so prefix must be given in lower case. A string shorter than the prefix simply
// compares unequal: "id" does not start with "id_".
bool StartsFolded(const std::string& s, const char* prefix)
{
    return Lower(s.substr(0, std::char_traits<char>::length(prefix))) == prefix;
}

// The kinds an op takes; empty for ops that take any item.
std::vector<int> KindsOf(int op, const Control& c, std::string* extra)
{
    extra->clear();
    switch (op) {
    case 267:
        return {WIDGET_BUTTON, WIDGET_TAB, WIDGET_CHECKBOX, WIDGET_RADIO, WIDGET_EDITBOX};
    case 270:
    case 271:
    case 272:
        return {WIDGET_BUTTON, WIDGET_SPIN, WIDGET_EDITBOX, WIDGET_TEXT};
    case 273:
        return {WIDGET_TEXT};
    case 269:
        return {WIDGET_BUTTON, WIDGET_BITMAP};
    case 266:
        return {WIDGET_BITMAP};
    case 268:
        return {WIDGET_CHECKBOX};
    case 274:
    case 275:
    case 277:
        return {WIDGET_EDITBOX};
    case 276:
        // The kind is tested before the cast, as state is an EditboxItem only for edit boxes. On
        // another kind extra stays empty and the caller reports the kind instead.
        if (c.kind == WIDGET_EDITBOX && !static_cast<EditboxItem*>(c.state)->edit.multiline)
            *extra = "op 276 needs a multi-line edit box";
        return {WIDGET_EDITBOX};
    case 303:
        return {WIDGET_BUTTON, WIDGET_TAB, WIDGET_CHECKBOX, WIDGET_BITMAP};
    default:
        break;
    }
    // Op 287 falls in this range too; UivCheckUses then also asks for an image column.
    if (op >= 278 && op <= 293)
        return {WIDGET_LIST};
    if (op >= 294 && op <= 298)
        return {WIDGET_PULL};
    if (op >= 299 && op <= 302)
        return {WIDGET_SLIDER};
    // The caller takes an empty list as "no kind check", so an op not listed above passes on any
    // item.
    return {};
}

// The table is indexed by kind, so its order must follow the WIDGET_ values up to WIDGET_DARKBOX;
// a kind added among them needs its name at the same place.
const char* KindName(int kind)
{
    static const char* const names[] = {"none",     "button", "tab",       "spin", "slider", "checkbox", "radio",
                                        "edit box", "list",   "pull-down", "text", "bitmap", "darkbox"};
    return kind >= 0 && kind <= WIDGET_DARKBOX ? names[kind] : "unknown";
}

bool AnyItemNamed(const std::string& name)
{
    for (Menu* m : gUi.menus) {
        if (m == nullptr)
            continue;
        for (Dialog* d : m->dialogs) {
            if (d == nullptr)
                continue;
            for (Control* c : d->controls)
                if (c != nullptr && Lower(c->name) == Lower(name))
                    return true;
        }
    }
    return false;
}
} // namespace

// Problems found do not change the result: it is 0 whenever the uidef could be opened, and callers
// must look at *problems.
int UivCheckUses(const std::string& uidef, const std::vector<UivUse>& uses, std::vector<UivProblem>* problems)
{
    GuiSetResourceHooks(GuiNoResources());
    if (GuiLoadUidef(uidef.c_str(), "english", nullptr) != 0) {
        problems->push_back({uidef, "", "", "the GUI cannot open the uidef"});
        GuiSetResourceHooks(nullptr);
        return 1;
    }
    char text[GUI_LOOKUP_TEXT_SIZE];
    for (const UivUse& u : uses) {
        const auto report = [&](const std::string& why) {
            // A use without an item shows its key in the item's place, so a missing language key
            // can still be told from the report.
            problems->push_back({u.where, u.dialog, u.item.empty() ? u.key : u.item, why});
        };
        // The two key ops come before the test for an empty dialog: their records carry no dialog
        // or item and would otherwise be skipped there unchecked.
        if (u.op == 253) {
            if (GuiTextLookup(text, u.key.c_str()) != 0)
                report("language key \"" + u.key + "\" missing from english.str");
            continue;
        }
        if (u.op == 254) {
            int count = 0;
            if (GuiCollectStrings(u.key.c_str(), &count) == 0 && count == 0)
                report("no language key begins with \"" + u.key + "\"");
            continue;
        }
        if (u.dialog.empty()) {
            // An item name seen in a source, its dialog unknown.
            if (!u.item.empty() && !AnyItemNamed(u.item))
                report("no dialog has an item " + u.item);
            continue;
        }
        int dialog = 0, item = 0;
        if (GuiFindDialog(u.dialog.c_str(), nullptr, &dialog) != 0) {
            report("no dialog " + u.dialog);
            continue;
        }
        // A use that only opens a dialog is done once the dialog is found.
        if (u.item.empty())
            continue;
        if (GuiFindItem(dialog, &item, u.item.c_str()) != 0) {
            report("dialog " + u.dialog + " has no item " + u.item);
            continue;
        }
        const Control& c = *GuiItemFromHandle(item);
        std::string extra;
        const std::vector<int> kinds = KindsOf(u.op, c, &extra);
        // The tests form one chain, so a use yields at most one problem here, the wrong kind
        // first. Op 273 on a button reports "op 273 on a button".
        if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end())
            report("op " + std::to_string(u.op) + " on a " + KindName(c.kind));
        else if (!extra.empty())
            report(extra);
        else if (u.op == 287 && c.kind == WIDGET_LIST) {
            const ListState& l = static_cast<ListItem*>(c.state)->list;
            bool image = false;
            // The second bound keeps the index within GUI_MAX_COLUMNS even if numColumns is
            // larger.
            for (int i = 0; i < l.numColumns && i < GUI_MAX_COLUMNS; ++i)
                image = image || l.columnType[i] == 1;
            if (!image)
                report("op 287 needs a list with an image column");
        }
    }
    GuiShutdown();
    GuiSetResourceHooks(nullptr);
    return 0;
}

// Appends to *uses and leaves earlier entries alone, so several files can share one list.
void UivScanSource(const std::string& text, const std::string& file, std::vector<UivUse>* uses)
{
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line;
        if (text[i] != '"')
            continue;
        // The search also stops at a line end, so a quote left open on its line is skipped without
        // swallowing the next one, and the newline is still counted.
        const size_t end = text.find_first_of("\"\n", i + 1);
        if (end == std::string::npos || text[end] != '"')
            continue;
        const std::string lit = text.substr(i + 1, end - i - 1);
        // True when the nearest GamOpenDialog before the literal has no semicolon between them,
        // that is, when both stand in one statement. This catches dialog names without the "idd_"
        // prefix.
        const bool opened = text.rfind("GamOpenDialog", i) != std::string::npos &&
                            text.substr(text.rfind("GamOpenDialog", i), i - text.rfind("GamOpenDialog", i)).find(';') ==
                                std::string::npos;
        UivUse u;
        u.where = file + ":" + std::to_string(line);
        // Rejects literals such as "id_%d", which are formats and not whole names.
        const bool ident = !lit.empty() && std::all_of(lit.begin(), lit.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        // Tested first, so a literal "id_x" inside a GamOpenDialog statement counts as a dialog,
        // not an item.
        if (ident && (StartsFolded(lit, "idd_") || opened)) {
            u.op = 256;
            u.dialog = lit;
        } else if (ident && StartsFolded(lit, "id_")) {
            // The op stays 0 and the dialog empty, which makes UivCheckUses accept the name if any
            // dialog has such an item.
            u.item = lit;
        } else if (ident && StartsFolded(lit, "cc_")) {
            u.op = 253;
            u.key = lit;
        } else {
            // Jumps to the closing quote, which would otherwise be taken as the start of another
            // literal.
            i = end;
            continue;
        }
        uses->push_back(u);
        i = end;
    }
}

// Collects the paths before reading any file, so a failed walk returns 1 with *uses unchanged.
int UivScanFolder(const std::string& folder, std::vector<UivUse>* uses)
{
    std::error_code ec;
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files.push_back(it->path().string());
    }
    if (ec)
        return 1;
    // Directory order is unspecified; sorting keeps the uses, and the problems reported from them,
    // in the same order on each run.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        UivScanSource(ss.str(), f, uses);
    }
    return 0;
}

int UivReadRecording(const std::string& path, std::vector<UivUse>* uses)
{
    std::ifstream in(path);
    if (!in)
        return 1;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so the number in where matches the recording.
        ++n;
        std::istringstream words(line);
        UivUse u;
        std::string second;
        // Blank lines and lines that do not start with a number are passed over.
        if (!(words >> u.op))
            continue;
        u.where = path + ":" + std::to_string(n);
        // The second word is a key for ops 253 and 254 and a dialog for the rest. "253 cc_ok" sets
        // key to "cc_ok"; "256 idd_main" sets the dialog and leaves item empty.
        if (u.op == 253 || u.op == 254) {
            words >> u.key;
        } else {
            words >> u.dialog >> u.item;
        }
        uses->push_back(u);
    }
    return 0;
}
