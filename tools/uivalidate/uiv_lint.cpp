// The strict lint: the layout grammar as a table of blocks, each key with
// the shape of its value. The GUI's reader skips what it does not know and
// reads a key's value as a key when the value is missing; the lint names
// every such token, unclosed blocks, a "}" as the file's last byte (which
// the reader never sees), names too long for their fields, duplicates, the
// slot limits, missing files and language keys.
#include "tools/uivalidate/uivalidate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {
// Checks a uidef file and the menu files it lists against a fixed grammar, and collects the
// problems instead of stopping at the first. UivLint gathers the language keys, then has
// Lint::ReadFile cut the uidef into tokens and look each one up in the table from Blocks(). A key
// whose shape is BLOCK sends control down into ReadBlock; other keys go to Value, which for an
// "addmenu" calls ReadFile again on the named file. These methods share one token list and one
// position in it, and Report labels a problem with the file, dialog and item current at that
// moment.
enum Shape { INT, FLOAT, COLOUR, RECT, POS, RATIO, ALIGN, DIALOG, ITEM, KEY, FONT, SPRITE, SAMPLE, MENU, BLOCK };

// One key a block may hold. Names are written in lower case here, because KeyMatches folds the
// token from the file but not the table's name.
struct Key {
    const char* name; // "%" at the end: an index 0..19 follows
    Shape shape;
    // Must be an entry of Blocks(), since ReadBlock looks it up with at(), which throws on an
    // unknown name. It is null for the other shapes.
    const char* block; // for BLOCK
};

struct Block {
    const char* name;
    std::vector<Key> keys;
};

const std::vector<Key> kText = {
    {"pos", POS, nullptr}, {"font", FONT, nullptr}, {"fontsize", FLOAT, nullptr}, {"align", ALIGN, nullptr}};
const std::vector<Key> kFace = {{"rect", RECT, nullptr},      {"sprite1", SPRITE, nullptr},
                                {"sprite2", SPRITE, nullptr}, {"sprite3", SPRITE, nullptr},
                                {"sample1", SAMPLE, nullptr}, {"sample2", SAMPLE, nullptr}};

// Takes the first list by value, so the shared lists below stay unchanged when a block type is put
// together from them.
std::vector<Key> Join(std::vector<Key> a, const std::vector<Key>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The "name" key with shape ITEM is also what makes ReadBlock treat a block type as an item, so a
// new item type has to include this list.
const std::vector<Key> kItem = {{"name", ITEM, nullptr}, {"tooltip", KEY, nullptr}};
// Kept apart from kItem because only the button, tab, checkbox and bitmap items accept it.
const std::vector<Key> kGuide = {{"guide", KEY, nullptr}};
const std::vector<Key> kBoxLike = {
    {"rect", RECT, nullptr},         {"spriteposx", FLOAT, nullptr},  {"spriteposy", FLOAT, nullptr},
    {"spritesizex", FLOAT, nullptr}, {"spritesizey", FLOAT, nullptr}, {"sprite1", SPRITE, nullptr},
    {"sprite2", SPRITE, nullptr},    {"sample1", SAMPLE, nullptr},    {"sample2", SAMPLE, nullptr},
    {"textid", KEY, nullptr},        {"text", BLOCK, "text"},         {"color", COLOUR, nullptr}};
// Shared by the items that can scroll: editbox, list-item and pull.
const std::vector<Key> kSliders = {{"slider", BLOCK, "slider"}, {"sliderwidth", FLOAT, nullptr}};

const std::map<std::string, std::vector<Key>>& Blocks()
{
    // The entries are block types, not the words found in the file. The word "slider" opens a
    // "slider" block, while "item_slider" opens a "slider-item", which in turn holds a "slider".
    // One word can also differ by place: "tooltip" is a block at the top of the uidef but a
    // language key inside an item.
    static const std::map<std::string, std::vector<Key>> blocks = {
        {"uidef-top",
         {{"ratio", RATIO, nullptr},
          {"uidef", BLOCK, "uidef"},
          {"pointer", BLOCK, "pointer"},
          {"tooltip", BLOCK, "tooltip"},
          {"guide", BLOCK, "guide"},
          {"volume_attenuation", FLOAT, nullptr}}},
        {"uidef", {{"addmenu", MENU, nullptr}}},
        {"pointer", {{"normal", BLOCK, "normal"}}},
        {"normal",
         {{"sprite", SPRITE, nullptr},
          {"shadow", SPRITE, nullptr},
          {"sizex", FLOAT, nullptr},
          {"sizey", FLOAT, nullptr}}},
        {"tooltip",
         {{"font", FONT, nullptr},
          {"fontsize", FLOAT, nullptr},
          {"fontcolor", COLOUR, nullptr},
          {"backcolor", COLOUR, nullptr},
          {"bordercolor", COLOUR, nullptr}}},
        {"guide",
         {{"font", FONT, nullptr},
          {"fontsize", FLOAT, nullptr},
          {"fontcolor", COLOUR, nullptr},
          {"backcolor", COLOUR, nullptr},
          {"bordercolor", COLOUR, nullptr},
          {"arrow_tl", SPRITE, nullptr},
          {"arrow_tr", SPRITE, nullptr},
          {"arrow_bl", SPRITE, nullptr},
          {"arrow_br", SPRITE, nullptr}}},
        {"menu-top", {{"dialog", BLOCK, "dialog"}}},
        {"dialog",
         {{"name", DIALOG, nullptr},
          {"item_button", BLOCK, "button"},
          {"item_tab", BLOCK, "tab"},
          {"item_spin", BLOCK, "spin"},
          {"item_slider", BLOCK, "slider-item"},
          {"item_checkbox", BLOCK, "checkbox"},
          {"item_radio", BLOCK, "radio"},
          {"item_editbox", BLOCK, "editbox"},
          {"item_list", BLOCK, "list-item"},
          {"item_pull", BLOCK, "pull"},
          {"item_text", BLOCK, "text-item"},
          {"item_bitmap", BLOCK, "bitmap"},
          {"item_darkbox", BLOCK, "darkbox"}}},
        {"button", Join(Join(kItem, kGuide), {{"button", BLOCK, "face"},
                                              {"text", BLOCK, "text"},
                                              {"textid", KEY, nullptr},
                                              {"color1", COLOUR, nullptr},
                                              {"color2", COLOUR, nullptr},
                                              {"color3", COLOUR, nullptr}})},
        {"tab", Join(Join(kItem, kGuide), {{"group", INT, nullptr},
                                           {"rect", RECT, nullptr},
                                           {"sprite1", SPRITE, nullptr},
                                           {"sprite2", SPRITE, nullptr},
                                           {"sample1", SAMPLE, nullptr},
                                           {"sample2", SAMPLE, nullptr},
                                           {"textid", KEY, nullptr},
                                           {"text", BLOCK, "text"},
                                           {"color1", COLOUR, nullptr},
                                           {"color2", COLOUR, nullptr}})},
        {"spin", Join(kItem, {{"rect", RECT, nullptr},
                              {"spin", BLOCK, "spin-block"},
                              {"text", BLOCK, "text"},
                              {"color", COLOUR, nullptr}})},
        {"slider-item", Join(kItem, {{"slider", BLOCK, "slider"}, {"readonly", INT, nullptr}})},
        {"checkbox", Join(Join(kItem, kGuide), kBoxLike)},
        {"radio", Join(Join(kItem, kBoxLike), {{"group", INT, nullptr}})},
        {"editbox", Join(Join(kItem, kSliders), {{"rect", RECT, nullptr}, {"editbox", BLOCK, "edit"}})},
        {"list-item", Join(Join(kItem, kSliders), {{"list", BLOCK, "list"}})},
        {"pull", Join(Join(kItem, kSliders), {{"rect", RECT, nullptr},
                                              {"noselection", INT, nullptr},
                                              {"search", INT, nullptr},
                                              {"pullwidth", FLOAT, nullptr},
                                              {"text", BLOCK, "text"},
                                              {"editbox", BLOCK, "edit"},
                                              {"textcolor", COLOUR, nullptr},
                                              {"backcolor", COLOUR, nullptr},
                                              {"spacing", FLOAT, nullptr},
                                              {"visiblerows", INT, nullptr},
                                              {"pullbackcolor", COLOUR, nullptr},
                                              {"pulltextcolor1", COLOUR, nullptr},
                                              {"pulltextcolor2", COLOUR, nullptr},
                                              {"switchsize", FLOAT, nullptr},
                                              {"sprite1", SPRITE, nullptr},
                                              {"sprite2", SPRITE, nullptr},
                                              {"sample", SAMPLE, nullptr},
                                              {"spin", BLOCK, "spin-block"}})},
        {"text-item", Join(kItem, {{"rect", RECT, nullptr},
                                   {"text", BLOCK, "text"},
                                   {"textid", KEY, nullptr},
                                   {"color", COLOUR, nullptr},
                                   {"backcolor", COLOUR, nullptr}})},
        {"bitmap", Join(Join(kItem, kGuide), {{"rect", RECT, nullptr}, {"sprite", SPRITE, nullptr}})},
        {"darkbox", Join(kItem, {{"rect", RECT, nullptr}, {"color", COLOUR, nullptr}})},
        {"text", kText},
        {"face", kFace},
        {"spin-block",
         {{"buttonssize", FLOAT, nullptr},
          {"type", INT, nullptr},
          {"button1", BLOCK, "face"},
          {"button2", BLOCK, "face"}}},
        {"slider",
         {{"rect", RECT, nullptr},
          {"size", FLOAT, nullptr},
          {"sprite1", SPRITE, nullptr},
          {"sprite2", SPRITE, nullptr},
          {"buttonssize", FLOAT, nullptr},
          {"button0", BLOCK, "face"},
          {"button1", BLOCK, "face"},
          {"sample", SAMPLE, nullptr}}},
        {"edit",
         {{"password", INT, nullptr},
          {"readonly", INT, nullptr},
          {"multiline", INT, nullptr},
          {"text", BLOCK, "text"},
          {"color1", COLOUR, nullptr},
          {"color2", COLOUR, nullptr},
          {"backcolor", COLOUR, nullptr},
          {"spacing", FLOAT, nullptr}}},
        {"list",
         {{"rect", RECT, nullptr},
          {"spacing", FLOAT, nullptr},
          {"numcolumns", INT, nullptr},
          {"columnsize%", FLOAT, nullptr},
          {"columntype%", INT, nullptr},
          {"selectable", INT, nullptr},
          {"text", BLOCK, "text"},
          {"color1", COLOUR, nullptr},
          {"color2", COLOUR, nullptr},
          {"color3", COLOUR, nullptr},
          {"backcolor", COLOUR, nullptr},
          {"autosizeback", INT, nullptr},
          {"sortbar", INT, nullptr},
          {"columntextid%", KEY, nullptr},
          {"sortbarheight", FLOAT, nullptr},
          {"sortbartext", BLOCK, "text"},
          {"sortbartextcolor", COLOUR, nullptr},
          {"sortbartextcolor2", COLOUR, nullptr},
          {"sortbartextcolor3", COLOUR, nullptr},
          {"sortbackcolor", COLOUR, nullptr},
          {"sort", INT, nullptr},
          {"sortsprite1", SPRITE, nullptr},
          {"sortsprite2", SPRITE, nullptr}}},
    };
    return blocks;
}

// What each kind cannot do without: its rectangle (inside the face, slider
// or list block for the kinds that keep it there) and the blocks it draws
// with.
std::vector<std::string> Needs(const std::string& type)
{
    // The names listed must be keys of the same type in Blocks(), spelled the same way, because
    // ReadBlock compares them with the table names it has seen. A type that is not listed needs
    // nothing.
    static const std::map<std::string, std::vector<std::string>> needs = {
        {"button", {"button", "text"}},   {"tab", {"rect", "text"}},      {"spin", {"rect", "spin", "text"}},
        {"slider-item", {"slider"}},      {"checkbox", {"rect", "text"}}, {"radio", {"rect", "text"}},
        {"editbox", {"rect", "editbox"}}, {"list-item", {"list"}},        {"pull", {"rect", "text"}},
        {"text-item", {"rect", "text"}},  {"bitmap", {"rect"}},           {"darkbox", {"rect"}},
    };
    const auto it = needs.find(type);
    return it != needs.end() ? it->second : std::vector<std::string>{};
}

std::string Lower(std::string s)
{
    // The cast matters for bytes above 127: where char is signed they would be negative, and
    // tolower is undefined for such values.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares without regard to case. For a name ending in "%" the token must be the stem plus an
// index: "columnsize7" and "columnsize19" match "columnsize%", while "columnsize", "columnsize07"
// and "columnsize20" do not.
bool KeyMatches(const Key& k, const std::string& tok)
{
    const std::string name = k.name, t = Lower(tok);
    if (name.back() != '%')
        return t == name;
    const std::string stem = name.substr(0, name.size() - 1);
    // The upper bound of two digits also keeps the number given to stoi below small, so it cannot
    // overflow.
    if (t.compare(0, stem.size(), stem) != 0 || t.size() == stem.size() || t.size() > stem.size() + 2)
        return false;
    const std::string digits = t.substr(stem.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    // A leading zero is refused only when there are two digits, so index "0" itself passes.
    return std::stoi(digits) < 20 && (digits.size() == 1 || digits[0] != '0');
}

// Decides from the start of the token: an optional sign, then a point if real is set, then a
// digit. So "-.5" passes as a real but not as an integer. The token must not be empty, which holds
// for what Tokenise produces.
bool IsNumber(const std::string& tok, bool real)
{
    size_t i = (tok[0] == '-' || tok[0] == '+') ? 1 : 0;
    if (real && i < tok.size() && tok[i] == '.')
        ++i;
    return i < tok.size() && std::isdigit(static_cast<unsigned char>(tok[i]));
}

struct Lint {
    // Either empty or ending in "/", so that a file name can be appended directly.
    std::string folder;
    std::vector<UivProblem>* problems;
    // keys[i] belongs to languages[i]. The size of this array is why UivLint stops after eight
    // language files.
    std::set<std::string> keys[8]; // per language file, folded
    std::vector<std::string> languages;
    std::set<std::string> dialogs; // folded, across the kit
    // Counts "addmenu" entries over the whole run, including those that name a missing or repeated
    // file.
    int menus = 0;
    std::set<std::string> menuFiles;

    // Per file being read.
    std::string file;
    std::vector<std::string> toks;
    // Index of the next token to read. It may equal toks.size(), which means the file is used up.
    size_t at = 0;
    // The names Report attaches. They are empty outside a dialog or item, and also inside one
    // until its "name" key has been read.
    std::string dialog, item;
    // Folded names of the current dialog only, so two dialogs may use the same item name.
    std::set<std::string> items;
    int dialogCount = 0, itemCount = 0;

    void Report(const std::string& message) { problems->push_back({file, dialog, item, message}); }

    // Uses the error_code overload, so a path that cannot be examined counts as not there instead
    // of throwing.
    bool FileExists(const std::string& name)
    {
        std::error_code ec;
        return std::filesystem::is_regular_file(folder + name, ec);
    }

    void Value(const Key& k, const std::string& keyTok);
    bool ReadBlock(const std::string& type);
    void ReadFile(const std::string& name, const std::string& top);
};

// Tokens as the reader cuts them; a "}" as the last byte of the file is
// reported, since the reader takes the file as ended before it.
int Tokenise(const std::string& bytes, std::vector<std::string>* out)
{
    std::string cur;
    // Only white space separates tokens. A brace is therefore recognised only when it stands
    // alone: "button{" stays one token and matches no key.
    for (char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            if (!cur.empty())
                out->push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last token may have no white space after it.
    if (!cur.empty())
        out->push_back(cur);
    return 0;
}

// Takes as many tokens as the shape calls for, whatever they are, and checks them. For "rect 0 0
// 100 }" the brace is taken as the fourth number and reported, and the block then goes on to the
// next "}".
void Lint::Value(const Key& k, const std::string& keyTok)
{
    // Indexed by Shape, so the entries must follow the order of the enum. A colour or a rectangle
    // takes four tokens, a position two. BLOCK takes none, as its callers send it to ReadBlock.
    const int counts[] = {1, 1, 4, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    const int n = counts[k.shape];
    if (at + n > toks.size()) {
        Report("\"" + keyTok + "\" is cut short by the end of the file");
        // Moving to the end makes the caller's loop stop, and the enclosing block is then reported
        // as not closed.
        at = toks.size();
        return;
    }
    for (int i = 0; i < n; ++i) {
        const std::string& v = toks[at + i];
        if ((k.shape == INT || k.shape == COLOUR) && !IsNumber(v, false))
            Report("\"" + keyTok + "\" takes numbers, not \"" + v + "\"");
        if ((k.shape == FLOAT || k.shape == RECT || k.shape == POS) && !IsNumber(v, true))
            Report("\"" + keyTok + "\" takes numbers, not \"" + v + "\"");
    }
    // A copy, not a reference: the MENU case has ReadFile replace toks while v is still in use.
    const std::string v = toks[at];
    at += n;
    int w = 0, h = 0;
    char tail = 0;
    switch (k.shape) {
    case RATIO:
        // The trailing %c catches leftovers: "16:9" converts two fields and passes, while "16:9x"
        // converts three and is reported.
        if (std::sscanf(v.c_str(), "%d:%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0)
            Report("ratio \"" + v + "\" is not W:H with two positive numbers");
        break;
    case ALIGN:
        if (Lower(v) != "left" && Lower(v) != "center" && Lower(v) != "right")
            Report("align \"" + v + "\" is not left, center or right");
        break;
    case DIALOG:
        // Set before the checks, so that their reports already carry the new name.
        dialog = v;
        if (v.size() > 55)
            Report("dialog name longer than 55 characters");
        if (!dialogs.insert(Lower(v)).second)
            Report("dialog name used twice");
        break;
    case ITEM:
        item = v;
        if (v.size() > 51)
            Report("item name longer than 51 characters");
        if (!items.insert(Lower(v)).second)
            Report("item name used twice in the dialog");
        break;
    case KEY:
        // A key that is too long is reported once and not looked up in the languages as well.
        if (v.size() > 31) {
            Report("language key \"" + v + "\" longer than 31 characters");
            break;
        }
        // Every entry whose key begins "tip_" is shown as a connection tip.
        if (keyTok == "tooltip" && Lower(v).rfind("tip_", 0) == 0)
            Report("tooltip key \"" + v + "\" begins \"tip_\", which marks the connection tips");
        // Gives one report for each language that lacks the key. Without language files the loop
        // does nothing, and UivLint has already reported that.
        for (size_t i = 0; i < languages.size(); ++i)
            if (!keys[i].count(Lower(v)))
                Report("language key \"" + v + "\" missing from " + languages[i]);
        break;
    case FONT:
    case SPRITE:
    case SAMPLE:
        if (v.size() > 31)
            Report("file name \"" + v + "\" longer than 31 characters");
        else if (!FileExists(v))
            Report("\"" + keyTok + "\" names " + v + ", which is not in the UI folder");
        break;
    case MENU: {
        // Counted before the file is looked at, so from the 51st entry on each one is reported and
        // not read.
        if (++menus > 50) {
            Report("more than 50 menu files");
            break;
        }
        // ReadFile overwrites the file name, the tokens and the position. Without saving and
        // restoring them, the rest of the uidef would be lost once the first menu had been read.
        // The "menu-top" grammar has no MENU key, so this goes one level deep.
        const std::string saved = file;
        const std::vector<std::string> savedToks = toks;
        const size_t savedAt = at;
        // The order decides the report: a missing file never enters menuFiles, so listing it twice
        // reports it missing twice, not as a repeat.
        if (!FileExists(v))
            Report("menu file " + v + " is not in the UI folder");
        else if (!menuFiles.insert(Lower(v)).second)
            Report("menu file " + v + " listed twice");
        else
            ReadFile(v, "menu-top");
        file = saved;
        toks = savedToks;
        at = savedAt;
        break;
    }
    default:
        break;
    }
}

// After the block's key: "{", keys, "}". False when the file ended inside.
bool Lint::ReadBlock(const std::string& type)
{
    const auto& keys = Blocks().at(type);
    const bool isDialog = type == "dialog";
    // Derived from the table, not from a list of type names. Inner blocks such as "slider" or
    // "face" have no ITEM key, so they neither count as items nor clear the current item name.
    const bool isItem = std::any_of(keys.begin(), keys.end(), [](const Key& k) { return k.shape == ITEM; });
    if (at >= toks.size() || toks[at] != "{") {
        Report("\"{\" expected" + (at < toks.size() ? ", not \"" + toks[at] + "\"" : std::string()));
        // The unexpected token is not consumed. With tokens left this returns true, and the caller
        // reads that token as its next key.
        return at < toks.size();
    }
    ++at;
    if (isDialog) {
        // Cleared on opening, so that problems found before the new "name" key are not put down to
        // the previous dialog. Item names and their count start afresh here too.
        dialog.clear();
        items.clear();
        itemCount = 0;
        if (++dialogCount > 25)
            Report("more than 25 dialogs in the menu file");
    }
    if (isItem) {
        item.clear();
        if (++itemCount > 100)
            Report("more than 100 items in the dialog");
    }
    // Holds the names from the table, so "RECT" in the file satisfies the need for "rect".
    std::set<std::string> seen;
    while (at < toks.size()) {
        const std::string tok = toks[at++];
        if (tok == "}") {
            if (isItem) {
                // Needs can only be judged at the closing brace, since keys may come in any order.
                for (const std::string& need : Needs(type))
                    if (!seen.count(need))
                        Report("a " + type + " item needs \"" + need + "\"");
                item.clear();
            }
            if (isDialog)
                dialog.clear();
            return true;
        }
        if (tok.size() > 111)
            Report("token longer than 111 characters");
        const auto k = std::find_if(keys.begin(), keys.end(), [&](const Key& key) { return KeyMatches(key, tok); });
        if (k == keys.end()) {
            Report("\"" + tok + "\" is no key of a " + type + " block and is skipped");
            // Only this one token is skipped; what follows is tried as keys in turn. An unknown
            // "foo 1 2" gives three reports, and a "}" after it closes the current block.
            continue;
        }
        seen.insert(k->name);
        if (k->shape == BLOCK) {
            // A false result means the tokens have run out. Passing it straight up leaves one
            // report from the innermost block instead of one from each enclosing block.
            if (!ReadBlock(k->block))
                return false;
        } else {
            Value(*k, tok);
        }
    }
    Report("a " + type + " block is not closed");
    return false;
}

// Resets what belongs to a single file, while the dialog names, menu names and menu count carry on
// across the kit. The top argument picks the grammar outside any block: "uidef-top" or "menu-top".
void Lint::ReadFile(const std::string& name, const std::string& top)
{
    file = name;
    dialog.clear();
    item.clear();
    dialogCount = 0;
    std::ifstream in(folder + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    // Tested on the raw bytes, because Tokenise yields the same final "}" whether or not a newline
    // follows it.
    if (!bytes.empty() && bytes.back() == '}')
        Report("the file's last byte is \"}\", which the reader never sees: end it with a newline");
    toks.clear();
    Tokenise(bytes, &toks);
    at = 0;
    const auto& keys = Blocks().at(top);
    while (at < toks.size()) {
        const std::string tok = toks[at++];
        const auto k = std::find_if(keys.begin(), keys.end(), [&](const Key& key) { return KeyMatches(key, tok); });
        // A stray "}" also lands here, as no block is open at this level.
        if (k == keys.end()) {
            Report("\"" + tok + "\" is no key at the top of the file and is skipped");
            continue;
        }
        if (k->shape == BLOCK) {
            if (!ReadBlock(k->block))
                return;
        } else {
            Value(*k, tok);
        }
    }
}
} // namespace

// The keys of a language file, as the GUI reads it.
static std::set<std::string> ReadKeys(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::set<std::string> keys;
    std::string line;
    // Set when the line just read was a key, so that the next line is its text. That line is
    // skipped whatever it holds, even if it is blank or looks like a key.
    bool isText = false;
    while (std::getline(in, line)) {
        if (isText) {
            isText = false;
            continue;
        }
        // Takes the first word as the key and ignores the rest of the line, including a carriage
        // return. Blank lines where a key is expected yield no word and are passed over.
        std::istringstream words(line);
        std::string key;
        if (words >> key) {
            keys.insert(Lower(key));
            isText = true;
        }
    }
    return keys;
}

// Appends to problems and does not clear it. The language keys must be loaded before ReadFile
// runs, as Value checks each key against them on the spot.
void UivLint(const std::string& uidef, std::vector<UivProblem>* problems)
{
    Lint lint;
    lint.problems = problems;
    const std::filesystem::path path(uidef);
    // "ui/main.def" gives "ui/", and a bare file name gives an empty folder, for which the scan
    // below uses "." instead.
    lint.folder = path.parent_path().empty() ? std::string() : path.parent_path().string() + "/";
    std::error_code ec;
    std::vector<std::string> strs;
    // With the error code, a folder that cannot be opened gives an empty range, which leads to the
    // report about missing language files.
    for (const auto& e : std::filesystem::directory_iterator(lint.folder.empty() ? "." : lint.folder, ec))
        if (Lower(e.path().extension().string()) == ".str")
            strs.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting keeps the reports in the same order from run to run
    // and settles which eight files are used when there are more.
    std::sort(strs.begin(), strs.end());
    if (strs.empty())
        problems->push_back({path.filename().string(), "", "", "no language file (.str) beside the uidef"});
    for (size_t i = 0; i < strs.size() && i < 8; ++i) {
        lint.languages.push_back(strs[i]);
        lint.keys[i] = ReadKeys(lint.folder + strs[i]);
    }
    // Checked after the language files, so both problems are reported when both apply.
    if (!std::filesystem::is_regular_file(uidef, ec)) {
        problems->push_back({path.filename().string(), "", "", "cannot open the uidef"});
        return;
    }
    lint.ReadFile(path.filename().string(), "uidef-top");
}

// Leaves out empty parts: a problem in an item reads "file: dialog: item: message", and one
// outside any dialog reads "file: message".
std::string UivFormat(const UivProblem& p)
{
    std::string s = p.file;
    if (!p.dialog.empty())
        s += ": " + p.dialog;
    if (!p.item.empty())
        s += ": " + p.item;
    return s + ": " + p.message;
}
