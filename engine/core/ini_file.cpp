// INI reader and writer. Both directions see a line the same way: its end
// trimmed, a comment from the first ';' set aside, leading blanks skipped,
// then a header ("[" first and a "]" somewhere), a key line (holds '='), or
// nothing the format knows.
#include "engine/core/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/file_replace.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"

// Key lines with a comment are padded with blanks to this width before it.
static constexpr size_t INI_COMMENT_COLUMN = 60;

enum IniLineKind { INI_LINE_EMPTY, INI_LINE_HEADER, INI_LINE_KEY, INI_LINE_OTHER };

struct IniLine {
    IniLineKind kind;
    std::string_view header;  // from "[" to the last "]"
    std::string_view key;     // blanks and tabs trimmed at both ends
    std::string_view value;   // trimmed at both ends
    std::string_view comment; // from ";" to the end of the line, or empty
};

static bool IniIsBlank(char c)
{
    return c == ' ' || c == '\t';
}

static bool IniIsEndBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char* IniTrimLeft(char* text)
{
    while (IniIsBlank(*text))
        text++;
    return *text ? text : nullptr;
}

char* IniTrimRight(char* text)
{
    char* end = text + std::strlen(text);
    while (end > text && IniIsEndBlank(end[-1]))
        end--;
    return end > text ? end : nullptr;
}

static std::string_view IniTrimView(std::string_view s)
{
    while (!s.empty() && IniIsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IniIsEndBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

static IniLine IniParseLine(std::string_view line)
{
    IniLine l = {};
    while (!line.empty() && IniIsEndBlank(line.back()))
        line.remove_suffix(1);
    const size_t semi = line.find(';');
    if (semi != std::string_view::npos) {
        l.comment = line.substr(semi);
        line = line.substr(0, semi);
    }
    while (!line.empty() && IniIsBlank(line.front()))
        line.remove_prefix(1);
    if (line.empty()) {
        l.kind = INI_LINE_EMPTY;
        return l;
    }
    const size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos) {
        l.kind = INI_LINE_HEADER;
        l.header = line.substr(0, close + 1);
        return l;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        l.kind = INI_LINE_OTHER;
        return l;
    }
    l.kind = INI_LINE_KEY;
    l.key = IniTrimView(line.substr(0, eq));
    l.value = IniTrimView(line.substr(eq + 1));
    return l;
}

static bool IniEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (StrFoldAZ(a[i]) != StrFoldAZ(b[i]))
            return false;
    }
    return true;
}

// A header names section when it begins with "[" + section + "]"; text behind
// the "]" does not matter.
static bool IniHeaderMatches(std::string_view header, std::string_view section)
{
    return header.size() >= section.size() + 2 && IniEqual(header.substr(1, section.size()), section) &&
           header[section.size() + 1] == ']';
}

// Lines of a held file's edit, cut as the file layer cuts them.
struct IniMemorySource {
    VfsStream stream;
    bool Eof() { return VfsStreamEof(&stream) != 0; }
    void Line(char* line, int size) { VfsStreamReadLineCut(&stream, size, line); }
};

struct IniFileSource {
    int handle;
    bool Eof() { return VfsEof(handle) != 0; }
    void Line(char* line, int size) { VfsReadLineCut(handle, size, line); }
};

// last, when given, tells whether the line found was the last one.
template <typename Source>
static int IniFind(Source* source, const char* section, const char* key, char* text, int size, bool* last = nullptr)
{
    bool inside = false;
    char line[INI_LINE_SIZE];
    for (bool first = true; !source->Eof(); first = false) {
        source->Line(line, sizeof(line));
        const IniLine l = IniParseLine(first ? StrSkipUtf8Bom(line) : line);
        if (l.kind == INI_LINE_HEADER) {
            // Only the first section of the name counts.
            if (inside)
                return 1;
            inside = IniHeaderMatches(l.header, section);
        } else if (l.kind == INI_LINE_KEY && inside && IniEqual(l.key, key)) {
            size_t n = l.value.size();
            if (n > static_cast<size_t>(size - 1))
                n = static_cast<size_t>(size - 1);
            std::memcpy(text, l.value.data(), n);
            text[n] = 0;
            if (last)
                *last = source->Eof();
            return 0;
        }
    }
    return 1;
}

static IniEdit* IniHeldEdit(const char* path);

int IniReadString(const char* path, const char* section, const char* key, char* text, int size)
{
    if (!path || !section || !key || !text || size < 1 || std::strlen(section) > INI_SECTION_MAX)
        return 1;
    if (IniEdit* held = IniHeldEdit(path)) {
        IniMemorySource source;
        VfsStreamInit(&source.stream, held->text, held->size);
        return IniFind(&source, section, key, text, size);
    }
    IniFileSource source{};
    if (VfsOpenSettings(&source.handle, path) != 0)
        return 1;
    const int result = IniFind(&source, section, key, text, size);
    VfsClose(source.handle);
    return result;
}

// Whether path's plain file ends inside a line. Every writer ends its lines,
// so the last line of such a file may have been cut anywhere, its value too.
static bool IniEndsOpen(const char* path)
{
    if (IniHeldEdit(path))
        return false;
    IniFileSource source{};
    if (VfsOpenSettings(&source.handle, path) != 0)
        return false;
    char end = '\n';
    if (VfsSeek(source.handle, -1, SEEK_END) == 0)
        VfsRead(source.handle, 1, &end);
    VfsClose(source.handle);
    return end != '\n';
}

// Whether a read of section/key in path finds it on the file's last line
// with a value that reference's was cut to: empty, or a beginning of it.
// Any other value there is an edit by hand (an editor that ends no file with
// a line end), never a cut.
static bool IniFoundLastCut(const char* path, const char* reference, const char* section, const char* key)
{
    IniFileSource source{};
    if (VfsOpenSettings(&source.handle, path) != 0)
        return false;
    char value[INI_LINE_SIZE];
    bool last = false;
    const bool found = IniFind(&source, section, key, value, sizeof(value), &last) == 0;
    VfsClose(source.handle);
    char other[INI_LINE_SIZE];
    return found && last && IniReadString(reference, section, key, other, sizeof(other)) == 0 &&
           std::strcmp(value, other) != 0 && std::strncmp(other, value, std::strlen(value)) == 0;
}

int IniEndLastLine(const char* path)
{
    if (!path || !IniEndsOpen(path))
        return 0;
    // Only a plain file: one read from an archive has none to end.
    FILE* f = PlatFileOpen(path, "r+b");
    if (!f)
        return errno == ENOENT ? 0 : 1;
    const bool failed = fseeko(f, 0, SEEK_END) != 0 || std::fputc('\n', f) == EOF;
    return std::fclose(f) != 0 || failed ? 1 : 0;
}

// Calls missing(section, key) for every key line of the first section of each
// name in reference (as reads find them) that path lacks, or holds on a last
// line that was cut, in file order, until
// it returns false. 1 when reference does not open.
template <typename Missing> static int IniEachMissingKey(const char* path, const char* reference, Missing missing)
{
    const bool endsOpen = IniEndsOpen(path);
    IniFileSource source{};
    if (VfsOpenSettings(&source.handle, reference) != 0)
        return 1;
    // Names of the sections met so far: a later section of a name is never
    // read, so its keys do not count.
    std::string seen = "\n";
    char name[INI_SECTION_MAX + 1] = "";
    bool counts = false;
    bool going = true;
    char line[INI_LINE_SIZE];
    for (bool first = true; going && !source.Eof(); first = false) {
        source.Line(line, sizeof(line));
        const IniLine l = IniParseLine(first ? StrSkipUtf8Bom(line) : line);
        if (l.kind == INI_LINE_HEADER) {
            const std::string_view n = l.header.substr(1, l.header.find(']') - 1);
            std::string folded = "\n";
            for (char c : n)
                folded += StrFoldAZ(c);
            folded += '\n';
            counts = n.size() <= INI_SECTION_MAX && seen.find(folded) == std::string::npos;
            if (counts) {
                seen.append(folded, 1, std::string::npos);
                std::memcpy(name, n.data(), n.size());
                name[n.size()] = 0;
            }
        } else if (l.kind == INI_LINE_KEY && counts && !l.key.empty()) {
            char wanted[INI_LINE_SIZE];
            std::memcpy(wanted, l.key.data(), l.key.size());
            wanted[l.key.size()] = 0;
            char value[4];
            if (IniReadString(path, name, wanted, value, sizeof(value)) != 0 ||
                (endsOpen && IniFoundLastCut(path, reference, name, wanted)))
                going = missing(name, wanted);
        }
    }
    VfsClose(source.handle);
    return 0;
}

int IniFindMissingKey(const char* path, const char* reference, char* section, int sectionSize, char* key, int keySize)
{
    if (!path || !reference || !section || !key || sectionSize < 1 || keySize < 1)
        return 1;
    int result = 1;
    IniEachMissingKey(path, reference, [&](const char* name, const char* wanted) {
        StrCopy(section, sectionSize, name);
        StrCopy(key, keySize, wanted);
        result = 0;
        return false;
    });
    return result;
}

int IniAddMissingKeys(const char* path, const char* reference)
{
    if (!path || !reference)
        return 1;
    IniEdit edit;
    if (IniEditBegin(&edit, path) != 0)
        return 1;
    bool failed = false;
    // The value a read of reference gives: its first line of the key.
    const int unread = IniEachMissingKey(path, reference, [&](const char* name, const char* wanted) {
        char value[INI_LINE_SIZE];
        failed = IniReadString(reference, name, wanted, value, sizeof(value)) != 0 ||
                 IniEditSetString(&edit, name, wanted, value) != 0;
        return !failed;
    });
    if (unread || failed) {
        IniEditAbort(&edit);
        return 1;
    }
    return IniEditCommit(&edit);
}

int IniReadInt(const char* path, const char* section, const char* key, int* out)
{
    char text[INI_LINE_SIZE];
    if (!out || IniReadString(path, section, key, text, sizeof(text)) != 0)
        return 1;
    *out = StrToInt(text);
    return 0;
}

int IniReadFloat(const char* path, const char* section, const char* key, float* out)
{
    char text[INI_LINE_SIZE];
    if (!out || IniReadString(path, section, key, text, sizeof(text)) != 0)
        return 1;
    *out = StrToFloatC(text);
    return 0;
}

// Texts that would read back as other lines than the one written.
static bool IniWritable(const char* section, const char* key, const char* value)
{
    if (std::strlen(section) > INI_SECTION_MAX)
        return false;
    for (const char* s : {section, key, value})
        if (std::strpbrk(s, "\r\n"))
            return false;
    const char* k = key;
    while (IniIsBlank(*k))
        k++;
    return *k != '[' && !std::strchr(key, '=');
}

// The whole plain file into a block from MemAlloc; 0 with *outData null when
// the file does not exist. 1 when it exists but cannot be read whole.
static int IniLoadPlain(const char* path, char** outData, size_t* outSize)
{
    *outData = nullptr;
    *outSize = 0;
    FILE* f = PlatFileOpen(path, "rb");
    if (!f)
        return errno == ENOENT ? 0 : 1;
    // No settings file is this large: rewriting it would only copy it.
    if (fseeko(f, 0, SEEK_END) != 0 || ftello(f) > VFS_SETTINGS_MAX_BYTES || fseeko(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 1;
    }
    size_t capacity = 4096;
    char* data = static_cast<char*>(MemAlloc(static_cast<int>(capacity)));
    size_t size = 0;
    while (data) {
        size += std::fread(data + size, 1, capacity - size, f);
        if (size < capacity)
            break;
        if (capacity > static_cast<size_t>(INT_MAX) / 2) {
            MemFree(data);
            data = nullptr;
            break;
        }
        capacity *= 2;
        char* grown = static_cast<char*>(MemRealloc(data, static_cast<int>(capacity)));
        if (!grown)
            MemFree(data);
        data = grown;
    }
    const bool failed = !data || std::ferror(f);
    std::fclose(f);
    if (failed) {
        MemFree(data);
        return 1;
    }
    *outData = data;
    *outSize = size;
    return 0;
}

static void IniPut(std::string* out, std::string_view text)
{
    out->append(text);
}

static void IniPutKeyLine(std::string* f, std::string_view key, std::string_view value, std::string_view comment)
{
    IniPut(f, key);
    IniPut(f, "=");
    IniPut(f, value);
    if (!comment.empty()) {
        const size_t width = key.size() + 1 + value.size();
        if (width < INI_COMMENT_COLUMN)
            f->append(INI_COMMENT_COLUMN - width, ' ');
        IniPut(f, comment);
    }
    IniPut(f, "\n");
}

// Writes old content in normal form with key set: headers after a blank line,
// key lines as key=value with comments at column 61, all else dropped. A new
// key ends its section, a new section ends the file.
static void IniRewrite(std::string* f, std::string_view old, std::string_view section, std::string_view key,
                       std::string_view value)
{
    enum { BEFORE, INSIDE, DONE } state = BEFORE;
    while (!old.empty()) {
        const size_t lf = old.find('\n');
        const std::string_view raw = old.substr(0, lf);
        old.remove_prefix(lf == std::string_view::npos ? old.size() : lf + 1);
        const IniLine l = IniParseLine(raw);
        if (l.kind == INI_LINE_HEADER) {
            if (state == INSIDE) {
                IniPutKeyLine(f, key, value, {});
                state = DONE;
            } else if (state == BEFORE && IniHeaderMatches(l.header, section)) {
                state = INSIDE;
            }
            IniPut(f, "\n");
            IniPut(f, l.header);
            IniPut(f, "\n");
        } else if (l.kind == INI_LINE_KEY && !l.key.empty()) {
            std::string_view v = l.value;
            if (state == INSIDE && IniEqual(l.key, key)) {
                v = value;
                state = DONE;
            }
            IniPutKeyLine(f, l.key, v, l.comment);
        }
    }
    if (state == INSIDE) {
        IniPutKeyLine(f, key, value, {});
    } else if (state == BEFORE) {
        IniPut(f, "\n[");
        IniPut(f, section);
        IniPut(f, "]\n");
        IniPutKeyLine(f, key, value, {});
    }
}

// ---- Edits ----------------------------------------------------------------

int IniEditBegin(IniEdit* edit, const char* path)
{
    std::memset(edit, 0, sizeof(*edit));
    if (!path || std::strlen(path) >= sizeof(edit->path))
        return 1;
    char* old = nullptr;
    size_t oldSize = 0;
    if (IniLoadPlain(path, &old, &oldSize) != 0)
        return 1;
    StrCopy(edit->path, sizeof(edit->path), path);
    edit->text = old;
    edit->size = static_cast<int>(oldSize);
    // The first rewrite drops a byte-order mark; later ones never see one.
    if (oldSize >= 3 && std::memcmp(old, "\xEF\xBB\xBF", 3) == 0) {
        std::memmove(old, old + 3, oldSize - 3);
        edit->size -= 3;
    }
    edit->open = 1;
    return 0;
}

int IniEditSetString(IniEdit* edit, const char* section, const char* key, const char* value)
{
    if (!edit || !edit->open || !section || !key || !value || !IniWritable(section, key, value))
        return 1;
    // A single write would refuse to load a file this large again.
    if (edit->size > VFS_SETTINGS_MAX_BYTES)
        return 1;
    std::string out;
    IniRewrite(&out, std::string_view(edit->text ? edit->text : "", static_cast<size_t>(edit->size)), section, key,
               value);
    if (out.size() > static_cast<size_t>(INT_MAX) - 1)
        return 1;
    char* text = static_cast<char*>(MemAlloc(static_cast<int>(out.size()) + 1));
    if (!text)
        return 1;
    std::memcpy(text, out.data(), out.size());
    MemFree(edit->text);
    edit->text = text;
    edit->size = static_cast<int>(out.size());
    edit->changed = 1;
    return 0;
}

int IniEditSetInt(IniEdit* edit, const char* section, const char* key, int value)
{
    char text[304];
    std::snprintf(text, sizeof(text), "%d", value);
    return IniEditSetString(edit, section, key, text);
}

int IniEditSetFloat(IniEdit* edit, const char* section, const char* key, float value)
{
    char text[304];
    StrPrintfC(text, sizeof(text), "%f", static_cast<double>(value));
    return IniEditSetString(edit, section, key, text);
}

int IniEditCommit(IniEdit* edit)
{
    if (!edit || !edit->open)
        return 1;
    int result = 0;
    if (edit->changed) {
        FileReplace out;
        result = FileReplaceBegin(&out, edit->path);
        if (result == 0) {
            std::fwrite(edit->text, 1, static_cast<size_t>(edit->size), out.file);
            result = FileReplaceCommit(&out);
        }
    }
    IniEditAbort(edit);
    return result;
}

void IniEditAbort(IniEdit* edit)
{
    if (!edit || !edit->open)
        return;
    MemFree(edit->text);
    edit->text = nullptr;
    edit->size = 0;
    edit->open = 0;
    edit->changed = 0;
}

// ---- Held file --------------------------------------------------------------

static struct {
    IniEdit edit;
    char resolved[PLAT_PATH_SIZE]; // the held file as it lies on disk
    int depth;                     // holds begun and not yet committed
} sIniHold;

// The held edit when path names the held file, else null.
static IniEdit* IniHeldEdit(const char* path)
{
    if (!sIniHold.edit.open)
        return nullptr;
    char resolved[PLAT_PATH_SIZE];
    if (PlatResolvePath(path, resolved, sizeof(resolved)) != 0)
        return nullptr;
    return std::strcmp(resolved, sIniHold.resolved) == 0 ? &sIniHold.edit : nullptr;
}

int IniHoldBegin(const char* path)
{
    if (!path)
        return 1;
    if (sIniHold.edit.open) {
        if (!IniHeldEdit(path))
            return 1;
        sIniHold.depth++;
        return 0;
    }
    if (PlatResolvePath(path, sIniHold.resolved, sizeof(sIniHold.resolved)) != 0 ||
        IniEditBegin(&sIniHold.edit, path) != 0)
        return 1;
    sIniHold.depth = 1;
    return 0;
}

int IniHoldCommit()
{
    if (!sIniHold.edit.open || --sIniHold.depth > 0)
        return 0;
    return IniEditCommit(&sIniHold.edit);
}

// ---- Single writes ----------------------------------------------------------

int IniWriteString(const char* path, const char* section, const char* key, const char* value)
{
    if (!path || !section || !key || !value || !IniWritable(section, key, value))
        return 1;
    if (IniEdit* held = IniHeldEdit(path))
        return IniEditSetString(held, section, key, value);
    IniEdit edit;
    if (IniEditBegin(&edit, path) != 0)
        return 1;
    if (IniEditSetString(&edit, section, key, value) != 0) {
        IniEditAbort(&edit);
        return 1;
    }
    return IniEditCommit(&edit);
}

int IniWriteInt(const char* path, const char* section, const char* key, int value)
{
    char text[304];
    std::snprintf(text, sizeof(text), "%d", value);
    return IniWriteString(path, section, key, text);
}

int IniWriteFloat(const char* path, const char* section, const char* key, float value)
{
    char text[304];
    StrPrintfC(text, sizeof(text), "%f", static_cast<double>(value));
    return IniWriteString(path, section, key, text);
}
