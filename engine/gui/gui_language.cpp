// Language tables: the ".str" files of the UI folder are the languages; the
// current one is read into a table of key and text entries. Lookups run
// several times a HUD frame, so the used entries are also indexed by their
// folded key (the first of duplicates wins, as in file order).
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/gui/gui.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* MISSING_TEXT = "?????";

// Kept apart from the UI definition: a load does not clear it.
struct {
    int* collected;
    int count;
    int capacity;
    // The table the collection indexes; a new table invalidates it.
    int tableGeneration;
    int collectedGeneration;
} s;

// Folded compare of at most n bytes (n < 0: whole strings).
int FoldCompare(const char* a, const char* b, int n)
{
    for (int i = 0; n < 0 || i < n; i++) {
        const unsigned char ca = static_cast<unsigned char>(StrFoldAZ(a[i]));
        const unsigned char cb = static_cast<unsigned char>(StrFoldAZ(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

void BuildIndex()
{
    MemFree(gUi.stringIndex);
    gUi.stringIndex = nullptr;
    gUi.stringIndexCount = 0;
    if (gUi.stringTable == nullptr || gUi.stringCapacity <= 0)
        return;
    int* index = static_cast<int*>(MemAlloc(gUi.stringCapacity * static_cast<int>(sizeof(int))));
    if (index == nullptr)
        return; // lookups fall back to the scan
    int n = 0;
    for (int i = 0; i < gUi.stringCapacity; i++)
        if (gUi.stringTable[i].used)
            index[n++] = i;
    const StringEntry* table = gUi.stringTable;
    std::stable_sort(index, index + n,
                     [table](int a, int b) { return FoldCompare(table[a].key, table[b].key, -1) < 0; });
    gUi.stringIndex = index;
    gUi.stringIndexCount = n;
}

const StringEntry* Find(const char* key)
{
    if (gUi.stringTable == nullptr)
        return nullptr;
    if (gUi.stringIndex != nullptr) {
        const StringEntry* table = gUi.stringTable;
        const int* end = gUi.stringIndex + gUi.stringIndexCount;
        const int* it =
            std::lower_bound(static_cast<const int*>(gUi.stringIndex), end, key,
                             [table](int slot, const char* k) { return FoldCompare(table[slot].key, k, -1) < 0; });
        if (it != end && FoldCompare(table[*it].key, key, -1) == 0)
            return &table[*it];
        return nullptr;
    }
    for (int i = 0; i < gUi.stringCapacity; i++)
        if (gUi.stringTable[i].used && FoldCompare(gUi.stringTable[i].key, key, -1) == 0)
            return &gUi.stringTable[i];
    return nullptr;
}

bool Grow(int capacity)
{
    void* grown = MemRealloc(gUi.stringTable, capacity * static_cast<int>(sizeof(StringEntry)));
    if (grown == nullptr)
        return false;
    gUi.stringTable = static_cast<StringEntry*>(grown);
    std::memset(gUi.stringTable + gUi.stringCapacity, 0,
                static_cast<size_t>(capacity - gUi.stringCapacity) * sizeof(StringEntry));
    gUi.stringCapacity = capacity;
    return true;
}

// Reads the entries of an open language file into the table.
void ReadEntries(int file, const char* path)
{
    // One byte more than a key may hold, to tell an over-long key.
    char key[GUI_STRING_KEY_SIZE + 1];
    char rest[8];
    // Room for a longest text, its carriage return and one byte more, to
    // tell an over-long line.
    char text[GUI_LOOKUP_TEXT_SIZE + 2];
    int used = 0;
    while (!VfsEof(file)) {
        key[0] = '\0';
        VfsReadToken(file, key, sizeof(key));
        if (key[0] == '\0')
            break;
        // The rest of the key's line is not read.
        VfsReadLineCut(file, sizeof(rest), rest);
        text[0] = '\0';
        VfsReadLineCut(file, sizeof(text), text);
        int length = static_cast<int>(std::strlen(text));
        if (length > 0 && text[length - 1] == '\r')
            text[--length] = '\0';
        if (length > GUI_LOOKUP_TEXT_SIZE - 1) {
            GuiLog("%s: the text of \"%.20s\" is longer than %d characters and was cut", path, key,
                   GUI_LOOKUP_TEXT_SIZE - 1);
            text[GUI_LOOKUP_TEXT_SIZE - 1] = '\0';
        }
        if (std::strlen(key) > GUI_STRING_KEY_SIZE - 1) {
            GuiLog("%s: key \"%.40s...\" is longer than %d characters; its entry is skipped", path, key,
                   GUI_STRING_KEY_SIZE - 1);
            continue;
        }
        if (used == gUi.stringCapacity && !Grow(gUi.stringCapacity * 2)) {
            GuiLog("%s: out of memory after %d entries", path, used);
            return;
        }
        StringEntry* e = &gUi.stringTable[used++];
        e->used = 1;
        StrCopy(e->key, sizeof(e->key), key);
        StrCopy(e->text, sizeof(e->text), text);
    }
}

} // namespace

int GuiScanLanguages()
{
    gUi.languageCount = 0;
    VfsListEntry entry;
    int list = 0;
    // An empty folder part lists the current folder.
    const char* folder = gUi.folder[0] != '\0' ? gUi.folder : ".";
    if (VfsListOpen(&list, folder, "str", &entry) != 0)
        return 1;
    do {
        char* dot = std::strrchr(entry.name, '.');
        if (dot != nullptr)
            *dot = '\0';
        if (std::strlen(entry.name) >= GUI_LANGUAGE_NAME_SIZE) {
            GuiLog("%s%s.str: the language name is longer than %d characters and is not offered", gUi.folder,
                   entry.name, GUI_LANGUAGE_NAME_SIZE - 1);
            continue;
        }
        StrCopy(gUi.languages[gUi.languageCount++], GUI_LANGUAGE_NAME_SIZE, entry.name);
    } while (gUi.languageCount < GUI_MAX_LANGUAGES && VfsListNext(list, &entry) == 0);
    VfsListClose(list);
    return 0;
}

int GuiLoadStringTable(const char* language)
{
    GuiFreeStringTable();
    if (language == nullptr)
        language = "";
    gUi.currentLanguage = 0;
    for (int i = 0; i < gUi.languageCount; i++) {
        if (StrICmp1252(gUi.languages[i], language) == 0) {
            gUi.currentLanguage = i;
            break;
        }
    }
    // A name that is not offered loads the first language; with none listed
    // that is the nameless one.
    const char* name = gUi.languages[gUi.currentLanguage];
    if (gUi.languageCount > 0 && StrICmp1252(name, language) != 0 && language[0] != '\0')
        GuiLog("language \"%s\" is not in %s; \"%s\" is used", language, gUi.folder, name);
    char path[GUI_FOLDER_SIZE + GUI_LANGUAGE_NAME_SIZE + 8];
    int file = 0;
    if (StrPrintfC(path, sizeof(path), "%s%s.str", gUi.folder, name) >= static_cast<int>(sizeof(path)) ||
        VfsOpen(&file, path) != 0) {
        GuiLog("%s: the language file cannot be opened; every text shows \"%s\"", path, MISSING_TEXT);
        return 1;
    }
    if (!Grow(100)) {
        VfsClose(file);
        return 1;
    }
    ReadEntries(file, path);
    VfsClose(file);
    BuildIndex();
    return 0;
}

void GuiFreeStringTable()
{
    MemFree(gUi.stringTable);
    MemFree(gUi.stringIndex);
    gUi.stringTable = nullptr;
    gUi.stringIndex = nullptr;
    gUi.stringCapacity = 0;
    gUi.stringIndexCount = 0;
    s.tableGeneration++;
}

int GuiTextLookup(char* text, const char* key)
{
    if (text == nullptr)
        return 1;
    StrCopy(text, GUI_LOOKUP_TEXT_SIZE, MISSING_TEXT);
    const StringEntry* e = key != nullptr ? Find(key) : nullptr;
    if (e == nullptr)
        return 1;
    StrCopy(text, GUI_LOOKUP_TEXT_SIZE, e->text);
    return 0;
}

int GuiLanguageCount(int* count)
{
    if (count == nullptr)
        return 1;
    *count = gUi.languageCount;
    return 0;
}

int GuiLanguageName(int index, char* name)
{
    if (name == nullptr || index < 0 || index >= gUi.languageCount)
        return 1;
    StrCopy(name, GUI_LANGUAGE_NAME_SIZE, gUi.languages[index]);
    return 0;
}

int GuiLanguageCurrent(char* name)
{
    if (name == nullptr)
        return 1;
    // No language listed leaves an empty name rather than a stale one.
    StrCopy(name, GUI_LANGUAGE_NAME_SIZE, gUi.languageCount > 0 ? gUi.languages[gUi.currentLanguage] : "");
    return 0;
}

int GuiSetLanguage(const char* language)
{
    GuiLoadStringTable(language);
    return 0;
}

int GuiCollectStrings(const char* prefix, int* count)
{
    MemFree(s.collected);
    s.collected = nullptr;
    s.count = 0;
    s.capacity = 0;
    s.collectedGeneration = s.tableGeneration;
    if (prefix == nullptr)
        prefix = "";
    const int n = static_cast<int>(std::strlen(prefix));
    for (int i = 0; i < gUi.stringCapacity; i++) {
        const StringEntry& e = gUi.stringTable[i];
        if (!e.used || FoldCompare(e.key, prefix, n) != 0)
            continue;
        if (s.count == s.capacity) {
            const int capacity = s.capacity == 0 ? 2 : s.capacity * 2;
            void* grown = MemRealloc(s.collected, capacity * static_cast<int>(sizeof(int)));
            if (grown == nullptr)
                break;
            s.collected = static_cast<int*>(grown);
            s.capacity = capacity;
        }
        s.collected[s.count++] = i;
    }
    if (count != nullptr)
        *count = s.count;
    return s.count;
}

int GuiCollectedString(int index, char* text)
{
    if (text == nullptr || s.collected == nullptr || index < 0 || index >= s.count)
        return 1;
    // The indices belong to the table they were collected from.
    if (s.collectedGeneration != s.tableGeneration)
        return 1;
    const int slot = s.collected[index];
    if (slot >= gUi.stringCapacity || !gUi.stringTable[slot].used)
        return 1;
    StrCopy(text, GUI_LOOKUP_TEXT_SIZE, gUi.stringTable[slot].text);
    return 0;
}
