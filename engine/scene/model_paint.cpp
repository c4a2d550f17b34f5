// Paint files (PNT): the one reader of their entry table, used by paint
// lists and by the paint catalogues' model query.
#include "engine/scene/model_paint.h"

#include "engine/core/mem.h"
#include "engine/core/pkz.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/platform/plat_log.h"
#include "engine/render/img_file.h"
#include "engine/render/tex_cache.h"
#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_texture.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// An entry's name, two ints and 16 bytes come before its data size.
constexpr int MDL_PAINT_ENTRY_HEAD = MDL_PAINT_NAME_SIZE + 4 + 4 + 16;

// The product is taken in 64 bits so it cannot overflow before the test. The limit is 536870911
// pixels: 23170 x 23170 passes, 23171 x 23171 does not.
bool MdlTexSizeFits(int width, int height)
{
    return width > 0 && height > 0 && static_cast<int64_t>(width) * height <= INT_MAX / 4;
}

// An entry larger than any texture the renderer makes would fail the model
// that takes it, so the part would not be drawn at all: it is left out of
// the list, and the part keeps its own texture. Named once for each paint
// and entry in a row, as every part of a bike reads the same paint.
static bool MdlPaintEntryRefused(const MdlFile* f, const PaintEntry& e)
{
    if (e.width <= IMG_MAX_SIDE && e.height <= IMG_MAX_SIDE)
        return false;
    static char named[sizeof(f->path) + sizeof(e.name) + 1];
    char line[sizeof named];
    std::snprintf(line, sizeof line, "%s|%s", f->path, e.name);
    if (std::strcmp(line, named) != 0) {
        StrCopy(named, sizeof named, line);
        PlatLogError("Paint %s: texture \"%s\" of %dx%d is larger than the renderer's largest texture; the "
                     "part keeps its own",
                     f->path, e.name, e.width, e.height);
    }
    return true;
}

// Walks the whole entry table so that a paint cut short is told from a good
// one before anything uses it. entries may be null.
static bool MdlPaintWalk(MdlFile* f, char* model, std::vector<PaintEntry>* entries, int fileNumber)
{
    char magic[4];
    int32_t count = 0;
    // Comparing four bytes includes the zero after "PNT". An entry takes at least 128 bytes, 124
    // of head and 4 for its data size, and that minimum goes along with the count.
    if (!MdlFileRead(f, magic, 4) || std::memcmp(magic, "PNT", 4) != 0 || !MdlFileName(f, model) ||
        !MdlFileCount(f, &count, MDL_PAINT_ENTRY_HEAD + 4))
        return false;
    for (int32_t i = 0; i < count; i++) {
        PaintEntry e{};
        int32_t size = 0;
        if (!MdlFileName(f, e.name) || !MdlFileInt(f, &e.width) || !MdlFileInt(f, &e.height) ||
            !MdlFileRead(f, e.stamp, 16) || !MdlTexSizeFits(e.width, e.height))
            return false;
        e.file = fileNumber;
        // The position is that of the data size field, not of the data behind it, as it is taken
        // before the size is read. MdlReadPaintTexture seeks back to it.
        e.position = MdlFileTell(f);
        if (!MdlFileInt(f, &size) || !MdlFileSkip(f, size))
            return false;
        // A refused entry has already been skipped over like the others, so leaving it out does
        // not disturb the reading of the next one.
        if (entries && !MdlPaintEntryRefused(f, e))
            entries->push_back(e);
    }
    return true;
}

int MdlGetPaintModel(char* name, const char* path)
{
    MdlFile f;
    if (MdlFileOpen(&f, path) != 0)
        return VfsPkzLimitReached() ? 2 : 1;
    // The model name is read into a local buffer, so the caller's name stays untouched when the
    // walk fails halfway.
    char model[MDL_PAINT_NAME_SIZE];
    const bool complete = MdlPaintWalk(&f, model, nullptr, 0);
    MdlFileClose(&f);
    if (!complete)
        return 1;
    StrCopy(name, MDL_PAINT_NAME_SIZE, model);
    return 0;
}

void MdlPaintListInit(PaintList* list)
{
    std::memset(list, 0, sizeof(*list));
}

int MdlPaintListAdd(PaintList* list, const char* path)
{
    if (!list || !path || list->fileCount >= MDL_MAX_PAINT_FILES)
        return 1;
    MdlFile f;
    if (MdlFileOpen(&f, path) != 0)
        return 1;
    char model[MDL_PAINT_NAME_SIZE];
    std::vector<PaintEntry> entries;
    // The new entries carry n as their file number. It becomes a valid index into files and
    // cacheIndex only when fileCount is raised at the end.
    const int n = list->fileCount;
    // The cache is optional: 0 stands for none, and the paint is still added without it. Only a
    // number above 0 is released.
    int cache = 0;
    if (TexCacheAcquire(&cache, path) != 0)
        cache = 0;
    // Entries are gathered in a local vector, so a file that fails partway adds nothing to the
    // list.
    if (!MdlPaintWalk(&f, model, &entries, n)) {
        if (cache > 0)
            TexCacheRelease(cache);
        MdlFileClose(&f);
        return 1;
    }
    if (!entries.empty()) {
        const size_t total = static_cast<size_t>(list->entryCount) + entries.size();
        auto* grown = static_cast<PaintEntry*>(MemReallocArray(list->entries, total, sizeof(PaintEntry)));
        if (!grown) {
            if (cache > 0)
                TexCacheRelease(cache);
            MdlFileClose(&f);
            return 1;
        }
        std::memcpy(grown + list->entryCount, entries.data(), entries.size() * sizeof(PaintEntry));
        list->entries = grown;
        list->entryCount = static_cast<int32_t>(total);
    }
    // The list takes over the open handle here, since textures are read from it later;
    // MdlPaintListFree closes it. Every failing path above closes the file itself.
    list->files[n] = f.handle;
    list->cacheIndex[n] = cache;
    list->fileCount = n + 1;
    return 0;
}

// Splits text at each '|' and adds the pieces in order, ignoring failures, so one bad paint does
// not stop the rest. The order matters: MdlPaintFind takes the first match, so an earlier file
// wins over a later one.
void MdlPaintListAddAll(PaintList* list, const char* text)
{
    if (!text)
        return;
    for (const char* p = text;;) {
        const char* bar = std::strchr(p, '|');
        const size_t n = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        // A longer path would be cut into another file's name.
        if (n < MDL_PATH_SIZE) {
            char path[MDL_PATH_SIZE];
            std::memcpy(path, p, n);
            path[n] = 0;
            MdlPaintListAdd(list, path);
        }
        if (!bar)
            break;
        p = bar + 1;
    }
}

void MdlPaintListFree(PaintList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->fileCount; i++) {
        if (list->cacheIndex[i] > 0)
            TexCacheRelease(list->cacheIndex[i]);
        VfsClose(list->files[i]);
    }
    MemFree(list->entries);
    std::memset(list, 0, sizeof(*list));
}

// Returns the entry's number counted from 1, so that 0 can mean not found. Case is ignored, and of
// two entries with the same name the first is taken.
static int MdlPaintFind(const PaintList* list, const char* name)
{
    for (int i = 0; i < list->entryCount; i++)
        if (strcasecmp(list->entries[i].name, name) == 0)
            return i + 1;
    return 0;
}

int MdlFindTextureSource(const PaintList* list, TextureDesc* desc)
{
    if (!list || !desc)
        return 0;
    const int base = MdlPaintFind(list, desc->name);
    if (base == 0)
        return 0;
    const PaintEntry& b = list->entries[base - 1];
    std::vector<int> frames(static_cast<size_t>(desc->frameCount > 0 ? desc->frameCount : 0));
    for (int n = 1; n <= desc->frameCount; n++) {
        char name[MDL_NAME_SIZE + 16];
        // Frame names count from 2, as the base texture is the first picture: with a frameCount of
        // 2, "wheel" needs "wheel#2" and "wheel#3".
        std::snprintf(name, sizeof(name), "%s#%d", desc->name, n + 1);
        const int k = MdlPaintFind(list, name);
        // A paint must replace the base and all its frames at one size. If one is missing or
        // differs, 0 is returned with desc unchanged.
        if (k == 0 || list->entries[k - 1].width != b.width || list->entries[k - 1].height != b.height)
            return 0;
        frames[static_cast<size_t>(n - 1)] = k;
    }
    // From here nothing can fail, so desc is changed as a whole. Size and stamps now describe the
    // paint's pictures, and each frame keeps the number of its entry.
    desc->width = b.width;
    desc->height = b.height;
    std::memcpy(desc->stamp, b.stamp, 16);
    for (int n = 0; n < desc->frameCount; n++) {
        const int k = frames[static_cast<size_t>(n)];
        std::memcpy(desc->frames[n].stamp, list->entries[k - 1].stamp, 16);
        desc->frames[n].paintSource = k;
    }
    return base;
}

// Number is an entry number as MdlFindTextureSource returns it, counted from 1. The outputs are
// cleared first, so they are defined on the early failures too.
int MdlReadPaintTexture(const PaintList* list, int number, int* outSize, uint8_t** outData, int* outKind,
                        const TextureEntry* entry, int frame)
{
    *outSize = 0;
    *outData = nullptr;
    *outKind = 0;
    if (!list || number < 1 || number > list->entryCount)
        return 1;
    const PaintEntry& e = list->entries[number - 1];
    const int file = list->files[e.file];
    if (VfsSeek(file, e.position, 0) != 0)
        return 1;
    TexRecord record{};
    if (entry) {
        MdlTexRecordOf(entry, &record);
        // The record starts from the base texture. Frame 2 takes its stamp from frames[1], so the
        // record does not carry the base's stamp for a frame's pixels.
        if (frame > 0 && frame <= entry->gl.frameCount)
            std::memcpy(record.stamp, entry->frames[frame - 1].stamp, 16);
    }
    // The paint's cache is used only together with a record, so a call without an entry passes
    // cache 0 and a null record.
    return TexLoadEmbedded(file, entry ? list->cacheIndex[e.file] : 0, outSize, outData, outKind,
                           entry ? &record : nullptr, frame);
}

// A folder list is a paint list under another name: the same struct, file format and limits apply,
// and the three functions only pass the call on.
void MdlFolderListInit(PaintList* list)
{
    MdlPaintListInit(list);
}

int MdlFolderListAdd(PaintList* list, const char* path)
{
    return MdlPaintListAdd(list, path);
}

void MdlFolderListFree(PaintList* list)
{
    MdlPaintListFree(list);
}

int MdlReadEmbeddedTexture(const PaintList* list, int index, int* outSize, uint8_t** outData)
{
    int kind = 0;
    return MdlReadPaintTexture(list, index, outSize, outData, &kind, nullptr, 0);
}
