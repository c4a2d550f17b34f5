// The description reader and the menu and language writers of uigen.
//
// Description, one directive a line, "#" starts a comment, texts in double
// quotes (\" and \\ inside):
//   menu <file.mnu>                 the following dialogs go into this file
//   style <kind> <name> ... end     a template in layout syntax; $rect, $label,
//                                   $tip, $guide, $w2 (half width) and $h2
//                                   are filled per item, and $w*<share>
//                                   with that share of the item's width
//                                   less the style's "sliderwidth" (list
//                                   columns that fit any box)
//   dialog <name> ... end           items, each on one line:
//     grid x0 y0 cellw cellh gapx gapy
//     <kind> <style> <NAME> (at col row [cols rows] | rect x1 y1 x2 y2)
//         [label [key] ["English"]] [tip [key] ["English"]] [guide key]
//         [with <layout tokens to the end of the line>]
//   gallery <name>                  a dialog holding one item of every style
//   text <key> "English"            a message key the code looks up
//   include <file.uig>              another description beside this one
//                                   (uigen's main expands it before parsing)
#include "tools/uigen/uigen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {
// Turns a textual description of dialogs into layout files and a language table. The text passes
// through ExpandIncludes first, which splices in other files, then UigParse fills a UigKit with
// styles, dialogs and strings, and the writers read that kit without changing it. Styles stay as
// token templates until UigWriteMenu fills them for each item, so an item's mismatch with its
// style shows up when writing, not when parsing. SplitLine is the common tokeniser for expansion
// and parsing. The functions that can fail on bad input return 1, and parsing stops at the first
// error.
const char* const kKinds[] = {"button",  "tab",  "spin", "slider", "checkbox", "radio",
                              "editbox", "list", "pull", "text",   "bitmap",   "darkbox"};
// The item name, dialog name and key fields of the layout records.
constexpr size_t kItemName = 51, kDialogName = 55, kKey = 31;
// Items are counted per dialog and dialogs per menu file; the menu limit holds for the whole kit.
constexpr size_t kMaxItems = 100, kMaxDialogs = 25, kMaxMenus = 50;

// The empty text an item without a label shows until the game writes its
// own: without a key the GUI would show "?????" there.
const char* const kBlankKey = "blank";

bool IsKind(const std::string& k)
{
    return std::find(std::begin(kKinds), std::end(kKinds), k) != std::end(kKinds);
}

// The cast matters: tolower on a negative char is undefined, and bytes of UTF-8 text can be
// negative where char is signed.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// quoted tells a text from a bare word with the same letters, so a label reading "with" is not
// taken for the keyword.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line; braces are tokens of their own even when written glued.
int SplitLine(const std::string& line, std::vector<Token>* out, std::string* error)
{
    out->clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Counting the carriage return as a blank lets descriptions with CRLF line ends parse the
        // same way.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // A comment starts only where a token could start: in a#b the mark belongs to the
            // word, and inside quotes it is plain text.
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    *error = "unterminated text";
                    return 1;
                }
                // A backslash takes the next character as it stands, whichever it is, so an
                // escaped quote does not end the text. There are no escapes for line breaks or
                // codes.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    t.text += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    t.text += line[i++];
                }
            }
            out->push_back(t);
        } else if (c == '{' || c == '}') {
            out->push_back({std::string(1, c), false});
            ++i;
        } else {
            Token t;
            // A word also ends at a brace or a quote, so a{b gives three tokens. The character
            // that ends it is left for the next round of the outer loop.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '{' &&
                   line[i] != '}' && line[i] != '"')
                t.text += line[i++];
            out->push_back(t);
        }
    }
    return 0;
}

// Writes *v even when it fails, so callers must look at the result before using the value.
int ParseNumber(const std::string& s, double* v)
{
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    // The whole token has to be a number: trailing letters, an empty string, infinities and NaN
    // are all refused.
    return (s.empty() || *end != 0 || !std::isfinite(*v)) ? 1 : 0;
}

// Adds a language entry; the same key twice must say the same thing.
int AddString(UigKit* kit, const std::string& key, const std::string& text, std::string* error)
{
    // Only keys that arrive with a text pass through here. A key used by itself is not measured or
    // looked up.
    if (key.empty() || key.size() > kKey) {
        *error = "language key \"" + key + "\" is empty or longer than 31 characters";
        return 1;
    }
    for (const auto& [k, t] : kit->strings) {
        // Keys are compared without regard to case but texts exactly. A repeat with the same text
        // adds nothing, so the first spelling and the first position stay.
        if (Lower(k) == Lower(key)) {
            if (t != text) {
                *error = "language key \"" + key + "\" given two texts";
                return 1;
            }
            return 0;
        }
    }
    kit->strings.emplace_back(key, text);
    return 0;
}

// The prefix must be given in lower case, since only the start of s is lowered for the comparison.
// Without a match s comes back unchanged.
std::string Strip(const std::string& s, const char* prefix)
{
    const std::string p = prefix;
    return Lower(s.substr(0, p.size())) == p ? s.substr(p.size()) : s;
}

// Origin, cell size and gaps of a dialog's grid. The defaults hold until the dialog's first grid
// line, and a later grid line affects only the items after it.
struct Grid {
    double x0 = 0, y0 = 0, w = 0.1, h = 0.05, gx = 0, gy = 0;
};

// label/tip: [key] ["English"]; a key alone names an entry given elsewhere.
int ReadText(const std::vector<Token>& t, size_t* i, const std::string& autoKey, UigKit* kit, std::string* key,
             std::string* error)
{
    *key = autoKey;
    bool named = false;
    // The clause words cannot serve as keys here, because a bare one means the next clause has
    // begun. Quoted tokens are left for the text check below.
    if (*i < t.size() && !t[*i].quoted && t[*i].text != "label" && t[*i].text != "tip" && t[*i].text != "guide" &&
        t[*i].text != "with") {
        *key = t[(*i)++].text;
        named = true;
    }
    // With the key left out, the text goes under autoKey, which must then fit the 31 characters
    // AddString allows. Long dialog and item names therefore need a key of their own.
    if (*i < t.size() && t[*i].quoted)
        return AddString(kit, *key, t[(*i)++].text, error);
    if (!named) {
        *error = "a label or tip needs a key or a text";
        return 1;
    }
    return 0;
}

// Reads the fixed part first (kind, style, name, place), then the clauses in whatever order they
// come. The style's existence is not checked here, so a style may be defined after the dialog that
// uses it.
int ParseItem(const std::vector<Token>& t, const Grid& grid, UigDialog* dialog, UigKit* kit, std::string* error)
{
    UigItem item;
    if (t.size() < 4) {
        *error = "an item needs kind, style, name and a place";
        return 1;
    }
    item.kind = t[0].text;
    item.style = t[1].text;
    item.name = t[2].text;
    if (item.name.size() > kItemName) {
        *error = "item name " + item.name + " is longer than 51 characters";
        return 1;
    }
    // Names must differ by more than case within a dialog; another dialog may use the same name.
    for (const UigItem& other : dialog->items) {
        if (Lower(other.name) == Lower(item.name)) {
            *error = "item " + item.name + " twice in " + dialog->name;
            return 1;
        }
    }
    size_t i = 3;
    // Reads n numbers from position i and moves i past them, sharing i with the rest of the
    // function. It returns 1 as soon as a token is missing or is no number.
    const auto numbers = [&](int n, double* out) {
        for (int k = 0; k < n; ++k) {
            if (i >= t.size() || ParseNumber(t[i].text, &out[k])) {
                *error = "item " + item.name + ": a number is missing";
                return 1;
            }
            ++i;
        }
        return 0;
    };
    if (t[i].text == "rect") {
        ++i;
        if (numbers(4, item.rect))
            return 1;
    } else if (t[i].text == "at") {
        ++i;
        double cell[4] = {0, 0, 1, 1};
        if (numbers(2, cell))
            return 1;
        // The span is optional. A number after column and row means that both span values follow,
        // while a clause word leaves the span at 1 x 1.
        double probe = 0;
        if (i + 1 < t.size() && !ParseNumber(t[i].text, &probe) && numbers(2, cell + 2))
            return 1;
        // With grid 0.1 0.2 0.2 0.05 0.01 0.02, the place "at 1 2 2 1" starts at x 0.1 + 1 * 0.21
        // = 0.31 and y 0.2 + 2 * 0.07 = 0.34.
        item.rect[0] = grid.x0 + cell[0] * (grid.w + grid.gx);
        item.rect[1] = grid.y0 + cell[1] * (grid.h + grid.gy);
        // A span covers the gaps between its cells but not the one after the last. In the same
        // example two columns end at 0.31 + 0.4 + 0.01 = 0.72, and one row ends at 0.34 + 0.05 =
        // 0.39.
        item.rect[2] = item.rect[0] + cell[2] * grid.w + (cell[2] - 1) * grid.gx;
        item.rect[3] = item.rect[1] + cell[3] * grid.h + (cell[3] - 1) * grid.gy;
    } else {
        *error = "item " + item.name + ": \"at\" or \"rect\" expected";
        return 1;
    }
    // Default key for the item's texts: dialog IDD_MAIN with item ID_OK gives main_ok, and
    // main_ok_tip for the tooltip.
    const std::string base = Lower(Strip(dialog->name, "idd_")) + "_" + Lower(Strip(item.name, "id_"));
    while (i < t.size()) {
        const std::string word = t[i++].text;
        if (word == "label") {
            if (ReadText(t, &i, base, kit, &item.labelKey, error))
                return 1;
        } else if (word == "tip") {
            if (ReadText(t, &i, base + "_tip", kit, &item.tipKey, error))
                return 1;
        } else if (word == "guide" && i < t.size()) {
            item.guideKey = t[i++].text;
        } else if (word == "with") {
            // This clause takes all that is left of the line, so it has to come last: a label or
            // tip after it would become layout tokens.
            for (; i < t.size(); ++i)
                item.extra.push_back(t[i].text);
        } else {
            *error = "item " + item.name + ": unknown word " + word;
            return 1;
        }
    }
    dialog->items.push_back(item);
    return 0;
}

// One item of every style, four to a row, for looking at the styles.
void AddGallery(UigKit* kit, const std::string& name, const std::string& menu)
{
    // Shows only the styles defined so far, so the gallery directive belongs after the styles it
    // is meant to show.
    UigDialog d;
    d.name = name;
    d.menu = menu;
    int n = 0;
    for (const UigStyle& s : kit->styles) {
        UigItem item;
        item.kind = s.kind;
        item.style = s.name;
        item.name = "ID_" + s.kind + "_" + s.name;
        // Item 5 lands in column 1 of row 1, at x 0.265 and y 0.13. The last column ends at 0.02 +
        // 0.735 + 0.22 = 0.975, still within a width of 1.
        const double x = 0.02 + (n % 4) * 0.245, y = 0.03 + (n / 4) * 0.1;
        item.rect[0] = x;
        item.rect[1] = y;
        item.rect[2] = x + 0.22;
        item.rect[3] = y + (s.kind == "list" || s.kind == "editbox" ? 0.085 : 0.05);
        // Keys are set only where the template has a place for them; otherwise UigWriteMenu would
        // refuse the item.
        for (const auto& line : s.lines) {
            for (const std::string& tok : line) {
                if (tok == "$label")
                    item.labelKey = "gallery_label";
                if (tok == "$tip")
                    item.tipKey = "gallery_tip";
                if (tok == "$guide")
                    item.guideKey = "gallery_tip";
            }
        }
        d.items.push_back(item);
        ++n;
    }
    // If the description already gave one of these keys another text, that text stays and the
    // message is dropped.
    std::string ignored;
    AddString(kit, "gallery_label", "Sample", &ignored);
    AddString(kit, "gallery_tip", "How this style looks", &ignored);
    kit->dialogs.push_back(d);
}

// Kind and name must both match, case included, so two kinds may each have a style of the same
// name.
const UigStyle* FindStyle(const UigKit& kit, const std::string& kind, const std::string& name)
{
    for (const UigStyle& s : kit.styles)
        if (s.kind == kind && s.name == name)
            return &s;
    return nullptr;
}

// Numbers as the layout files want them: "C" digits, no exponent, no
// trailing zeros; the same bytes from every build.
std::string Num(double v)
{
    // Rounding first lets tiny negatives be caught: -0.00001 becomes a negative zero, which the
    // test below turns into a plain 0 and not "-0".
    const double r = std::round(v * 10000.0) / 10000.0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4f", r == 0 ? 0.0 : r);
    std::string s = buf;
    // The four decimals guarantee a point in the string, and that stops this loop before it can
    // eat zeros of the whole part: 100.0000 ends as 100, 0.2500 as 0.25.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// Writes tokens as layout lines: braces on lines of their own, blocks
// indented, so the reader always finds them between blanks.
struct Writer {
    // out holds finished lines and line the one being gathered. Text in line reaches out only
    // through Flush, so a Flush must come before anything is appended to out directly.
    std::string out;
    int depth = 0;
    std::string line;
    void Flush()
    {
        if (!line.empty())
            out += std::string(depth * 2, ' ') + line + "\n";
        line.clear();
    }
    void Put(const std::string& tok)
    {
        // The waiting line goes out before the depth changes, so it keeps the indent of the block
        // it belongs to.
        if (tok == "{") {
            Flush();
            out += std::string(depth * 2, ' ') + "{\n";
            ++depth;
        } else if (tok == "}") {
            Flush();
            --depth;
            out += std::string(depth * 2, ' ') + "}\n";
        } else {
            line += (line.empty() ? "" : " ") + tok;
        }
    }
};
} // namespace

// Appends to *out, so nested calls add their text exactly where the include line stood. The folder
// is the same at every depth: a nested include is looked up there too, not beside the file that
// names it.
static int ExpandIncludes(const std::string& text, const std::string& folder, int depth, std::string* out,
                          std::string* error)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::vector<Token> t;
        std::string why;
        // A line that fails to split is copied as it is, which leaves the complaint to UigParse,
        // where it gets a line number. The test does not look at blocks, so an include also works
        // inside a style or dialog.
        if (SplitLine(line, &t, &why) == 0 && t.size() == 2 && t[0].text == "include" && !t[1].quoted) {
            // The main text has depth 0, so files may nest through depth 8. The limit also ends a
            // file that includes itself.
            if (depth >= 8) {
                *error = "includes nested deeper than 8 at " + t[1].text;
                return 1;
            }
            std::ifstream in(folder + t[1].text, std::ios::binary);
            if (!in) {
                *error = "cannot read the included " + folder + t[1].text;
                return 1;
            }
            std::stringstream body;
            body << in.rdbuf();
            if (ExpandIncludes(body.str(), folder, depth + 1, out, error))
                return 1;
            continue;
        }
        *out += line + "\n";
    }
    return 0;
}

int UigExpandIncludes(const std::string& text, const std::string& folder, std::string* out, std::string* error)
{
    out->clear();
    return ExpandIncludes(text, folder, 0, out, error);
}

// Works line by line in one of three states: inside a style, inside a dialog, or at the top level.
// At most one of the pointers style and dialog is set, and it decides how a line is read.
int UigParse(const std::string& text, UigKit* kit, std::string* error)
{
    *kit = UigKit();
    // UigWriteMenu writes this key for items without a label, so it has to be in the language
    // table of every kit.
    kit->strings.emplace_back(kBlankKey, "");
    std::string menu;
    UigStyle* style = nullptr;
    UigDialog* dialog = nullptr;
    Grid grid;
    int lineNo = 0;
    size_t at = 0;
    // Numbers count the lines of the text passed in, so after UigExpandIncludes they refer to the
    // expanded text, not to one source file.
    const auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return 1;
    };
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        std::vector<Token> t;
        std::string why;
        if (SplitLine(line, &t, &why))
            return fail(why);
        if (t.empty())
            continue;
        const std::string& w = t[0].text;
        // Tested before any directive, so a template line may begin with words such as text or
        // list without being taken for one.
        if (style != nullptr) {
            if (w == "end" && t.size() == 1) {
                style = nullptr;
                continue;
            }
            std::vector<std::string> toks;
            for (const Token& k : t) {
                if (k.quoted)
                    return fail("a template holds no quoted text");
                toks.push_back(k.text);
            }
            // Line breaks are kept because UigWriteMenu writes template lines one by one and
            // matches a key with its value only within a line.
            style->lines.push_back(toks);
        } else if (dialog != nullptr) {
            if (w == "end" && t.size() == 1) {
                dialog = nullptr;
            } else if (w == "grid") {
                double v[6] = {};
                if (t.size() != 7)
                    return fail("grid takes x0 y0 cellwidth cellheight gapx gapy");
                for (int k = 0; k < 6; ++k)
                    if (ParseNumber(t[k + 1].text, &v[k]))
                        return fail("grid: bad number " + t[k + 1].text);
                grid = {v[0], v[1], v[2], v[3], v[4], v[5]};
            } else if (IsKind(w)) {
                if (dialog->items.size() >= kMaxItems)
                    return fail("more than 100 items in " + dialog->name);
                if (ParseItem(t, grid, dialog, kit, &why))
                    return fail(why);
            } else {
                return fail("unknown item kind " + w);
            }
        } else if (w == "menu" && t.size() == 2) {
            menu = t[1].text;
            // Naming a menu again returns to it without a second entry, and only new names count
            // towards the limit.
            if (std::find(kit->menus.begin(), kit->menus.end(), menu) == kit->menus.end()) {
                if (kit->menus.size() >= kMaxMenus)
                    return fail("more than 50 menu files");
                kit->menus.push_back(menu);
            }
        } else if (w == "style" && t.size() == 3) {
            if (!IsKind(t[1].text))
                return fail("unknown kind " + t[1].text);
            if (FindStyle(*kit, t[1].text, t[2].text))
                return fail("style " + t[2].text + " twice");
            kit->styles.push_back({t[1].text, t[2].text, {}});
            // The pointer stays valid because no style can be added until "end" clears it; growing
            // the vector could move its elements. The dialog pointer below relies on the same
            // rule.
            style = &kit->styles.back();
        } else if ((w == "dialog" || w == "gallery") && t.size() == 2) {
            if (menu.empty())
                return fail("a dialog before any menu");
            if (t[1].text.size() > kDialogName)
                return fail("dialog name longer than 55 characters");
            int inMenu = 0;
            for (const UigDialog& d : kit->dialogs) {
                // Dialog names must be unique across all menu files, ignoring case, while the
                // count beside this check covers the current menu only.
                if (Lower(d.name) == Lower(t[1].text))
                    return fail("dialog " + t[1].text + " twice");
                inMenu += d.menu == menu;
            }
            if (inMenu >= static_cast<int>(kMaxDialogs))
                return fail("more than 25 dialogs in " + menu);
            // A gallery is complete at once and opens no block, so no "end" follows it.
            if (w == "gallery") {
                AddGallery(kit, t[1].text, menu);
            } else {
                kit->dialogs.push_back({t[1].text, menu, {}});
                dialog = &kit->dialogs.back();
                // Each dialog starts from the default grid, so cells set in one dialog do not
                // carry over to the next.
                grid = Grid();
            }
        } else if (w == "text" && t.size() == 3 && t[2].quoted) {
            if (AddString(kit, t[1].text, t[2].text, &why))
                return fail(why);
        } else {
            return fail("unknown directive " + w);
        }
    }
    // Reaching the end inside a block is an error, reported with the number of the last line read.
    if (style != nullptr || dialog != nullptr)
        return fail("missing \"end\"");
    return 0;
}

namespace {
// The width a style's scroll bar takes inside the item's box, 0 without one.
double SliderWidth(const UigStyle& s)
{
    // Takes the first "sliderwidth" that has a number right after it on the same line; a value on
    // the next line is not seen.
    for (const auto& line : s.lines)
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            double v = 0;
            if (line[i] == "sliderwidth" && ParseNumber(line[i + 1], &v) == 0)
                return v;
        }
    return 0;
}
} // namespace

// Writes the menu's dialogs in the order they were parsed. *out is assigned only at the very end,
// so a failure leaves the caller's string alone; a menu without dialogs gives an empty text and
// success.
int UigWriteMenu(const UigKit& kit, const std::string& menu, std::string* out, std::string* error)
{
    Writer w;
    bool first = true;
    for (const UigDialog& d : kit.dialogs) {
        if (d.menu != menu)
            continue;
        if (!first)
            w.out += "\n";
        first = false;
        w.Put("dialog");
        w.Put("{");
        w.Put("name");
        w.Put(d.name);
        w.Flush();
        for (const UigItem& item : d.items) {
            const UigStyle* s = FindStyle(kit, item.kind, item.style);
            const std::string where = d.name + " " + item.name + ": ";
            if (s == nullptr) {
                *error = where + "no " + item.kind + " style " + item.style;
                return 1;
            }
            w.out += "\n";
            w.Put("item_" + item.kind);
            w.Put("{");
            w.Put("name");
            w.Put(item.name);
            w.Flush();
            // A text the item does not have counts as dealt with from the start. What is still
            // false after the template has run is a text given in the description that the style
            // would silently lose.
            bool placed = false, labelled = item.labelKey.empty(), tipped = item.tipKey.empty(),
                 guided = item.guideKey.empty();
            for (const auto& line : s->lines) {
                // A word is held back until the next token shows whether it has a value. For a
                // line "tooltip $tip", an item with tip key main_ok_tip gets "tooltip
                // main_ok_tip", and an item without a tip gets neither word.
                std::string pending; // a key whose value may turn out absent
                for (const std::string& tok : line) {
                    const std::string* fill = nullptr;
                    if (tok == "$label")
                        fill = &item.labelKey, labelled = true;
                    else if (tok == "$tip")
                        fill = &item.tipKey, tipped = true;
                    else if (tok == "$guide")
                        fill = &item.guideKey, guided = true;
                    if (fill != nullptr) {
                        // No text for this item: the key goes with it; an
                        // item's own text is never absent.
                        if (fill == &item.labelKey && fill->empty()) {
                            if (!pending.empty())
                                w.Put(pending);
                            // Labels differ from tips and guides here: a missing one keeps its
                            // layout key and points to the blank entry.
                            w.Put(kBlankKey);
                        } else if (!fill->empty()) {
                            if (!pending.empty())
                                w.Put(pending);
                            w.Put(*fill);
                        }
                        pending.clear();
                        continue;
                    }
                    // The token is no optional text, so the word held back is wanted and must go
                    // out first to keep the template's order.
                    if (!pending.empty())
                        w.Put(pending);
                    pending.clear();
                    if (tok == "$rect") {
                        for (int k = 0; k < 4; ++k)
                            w.Put(Num(item.rect[k]));
                        placed = true;
                    } else if (tok == "$w2") {
                        w.Put(Num((item.rect[2] - item.rect[0]) / 2));
                    } else if (tok == "$h2") {
                        w.Put(Num((item.rect[3] - item.rect[1]) / 2));
                    } else if (tok.rfind("$w*", 0) == 0) {
                        // What follows the star is the share, so "$w*0.25" asks for a quarter of
                        // the usable width.
                        double share = 0;
                        if (ParseNumber(tok.substr(3), &share) != 0 || share < 0 || share > 1) {
                            *error = where + "style " + s->name + ": " + tok + " is no share of 0..1";
                            return 1;
                        }
                        // For a box 0.5 wide with a sliderwidth of 0.02, a share of 0.25 gives
                        // 0.25 * 0.48 = 0.12. Shares adding up to 1 thus fill the box beside the
                        // bar.
                        w.Put(Num(share * (item.rect[2] - item.rect[0] - SliderWidth(*s))));
                    } else if (tok != "{" && tok != "}" && !tok.empty() &&
                               std::isalpha(static_cast<unsigned char>(tok[0]))) {
                        // Only tokens that start with a letter are held back. Numbers and braces
                        // are written at once, as they cannot be the key of an optional value.
                        pending = tok;
                    } else {
                        w.Put(tok);
                    }
                }
                // A word at the end of a line has no value to wait for and is written as it is.
                if (!pending.empty())
                    w.Put(pending);
                w.Flush();
            }
            if (!placed) {
                *error = where + "style " + s->name + " has no $rect";
                return 1;
            }
            if (!labelled || !tipped || !guided) {
                *error = where + "style " + s->name + " has no place for the item's label, tip or guide";
                return 1;
            }
            // The item's own tokens come after the whole template but before the closing brace, so
            // they are still part of its block.
            for (const std::string& tok : item.extra)
                w.Put(tok);
            w.Flush();
            w.Put("}");
        }
        w.Put("}");
    }
    *out = w.out;
    return 0;
}

int UigToCp1252(const std::string& utf8, std::string* out, std::string* error)
{
    // cp1252's 0x80..0x9f; 0 marks the five it leaves undefined.
    static const uint16_t kHigh[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                       0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                       0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                       0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};
    out->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        // The lead byte gives the number of bytes to follow and its own low bits. 0x80 to 0xc1 and
        // anything from 0xf5 up cannot begin a character and are refused.
        uint32_t cp = p[i];
        int more = 0;
        if (cp >= 0xf0 && cp < 0xf5)
            cp &= 0x07, more = 3;
        else if (cp >= 0xe0 && cp < 0xf0)
            cp &= 0x0f, more = 2;
        else if (cp >= 0xc2 && cp < 0xe0)
            cp &= 0x1f, more = 1;
        else if (cp >= 0x80) {
            *error = "bad UTF-8 in \"" + utf8 + "\"";
            return 1;
        }
        // Tests that the last byte of the sequence exists before the loop below reads it; a text
        // cut off in mid-character fails here.
        if (i + more >= n) {
            *error = "bad UTF-8 in \"" + utf8 + "\"";
            return 1;
        }
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xc0) != 0x80) {
                *error = "bad UTF-8 in \"" + utf8 + "\"";
                return 1;
            }
            // Each further byte adds six bits: e2 82 ac starts as 2, becomes 0x82 and then 0x20ac,
            // the euro sign, which the table below maps to byte 0x80.
            cp = cp << 6 | (p[i + k] & 0x3f);
        }
        i += 1 + more;
        // Smallest code point that needs each length. Without this check e0 80 80 would pass as
        // code 0 in three bytes; surrogates and values beyond Unicode's range are refused along
        // with it.
        static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || (cp >= 0xd800 && cp < 0xe000) || cp > 0x10ffff) {
            *error = "bad UTF-8 in \"" + utf8 + "\"";
            return 1;
        }
        int byte = -1;
        // These two ranges have the same codes in cp1252 and Unicode. Control characters below
        // 0x20 are left out, so a text cannot contain a line break that would upset the language
        // file's pairs of lines.
        if ((cp < 0x80 && cp >= 0x20) || (cp >= 0xa0 && cp < 0x100))
            byte = static_cast<int>(cp);
        // Skipping the zero entries keeps code 0 from matching one of the undefined places; it is
        // reported as a missing character instead.
        for (int k = 0; k < 32 && byte < 0; ++k)
            if (kHigh[k] != 0 && kHigh[k] == cp)
                byte = 0x80 + k;
        if (byte < 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", cp);
            *error = std::string("character ") + buf + " of \"" + utf8 + "\" is not in cp1252";
            return 1;
        }
        out->push_back(static_cast<char>(byte));
    }
    return 0;
}

// Entries keep the kit's order, so the blank key that UigParse adds comes first, followed by an
// empty line as its text. Keys are copied byte for byte; only the texts are converted.
int UigWriteStrings(const UigKit& kit, std::string* out, std::string* error)
{
    out->clear();
    for (const auto& [key, text] : kit.strings) {
        std::string bytes;
        // The converter knows only the text, so the key is put in front of its message to show
        // which entry failed.
        if (UigToCp1252(text, &bytes, error)) {
            *error = key + ": " + *error;
            return 1;
        }
        *out += key + "\n" + bytes + "\n";
    }
    return 0;
}
