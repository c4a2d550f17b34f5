// .pkz archive reader over zlib.
//
// Layout read here (little-endian, offsets from each record's start):
//   end record, exactly the file's last 22 bytes (no comment can follow):
//     0 u32 signature 0x06054b50, 10 u16 total entries, 12 u32 directory size
//   the central directory ends where the end record begins; its entries follow
//   each other without gaps:
//     46 fixed bytes: 12 u16 DOS time, 14 u16 DOS date, 28 u16 name length,
//     30 u16 extra length, 32 u16 comment length, 42 u32 local header offset;
//     then name, extra, comment
//   local header, 30 fixed bytes: 8 u16 method (0 stored, 8 deflated),
//     14 u32 CRC-32, 18 u32 compressed size, 22 u32 uncompressed size,
//     26 u16 name length, 28 u16 extra length; then name, extra, data
// The sizes and CRC must stand in the local header; a member written with a
// data descriptor has zeros there and is not delivered.
//
// Each archive's directory is checked once and kept in memory with a name
// index, so opening a member does not walk the directory again; the index is
// keyed by the file's identity and dropped when the file changes.
#include "engine/core/pkz.h"

#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr int kEndSize = 22;
constexpr int kCentralSize = 46;
constexpr int kLocalSize = 30;
constexpr int kMaxNameLength = 271;
constexpr int kChunkSize = 10000;
constexpr size_t kKeptArchives = 16;
// Deflate cannot expand data by more than 1032:1; a larger uncompressed size
// is a forged header asking for memory the data can never fill.
constexpr int64_t kMaxDeflateRatio = 1032;

struct Entry {
    uint32_t nameOffset; // into Archive::names
    uint16_t nameLength;
    uint16_t dosTime;
    uint16_t dosDate;
    uint32_t localOffset;
};

struct Archive {
    PlatFileId id;
    bool refused;
    int64_t dirStart; // member data must end before it
    std::vector<Entry> entries;
    std::string names;
    std::unordered_map<std::string, int> byName; // folded name -> first entry
    uint64_t lastUse;
};

struct {
    std::vector<std::unique_ptr<Archive>> archives;
    uint64_t clock = 0;
    int64_t inflateLimit = -1; // negative: no limit
    int64_t inflated = 0;      // summed while a limit is set
    bool limitReached = false; // archives are read no more
    void (*inflateHook)() = nullptr;
    std::unordered_set<std::string> namedRefusals; // "archive|member" already said
} s;

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A name as the index keys it: '\' read as '/', A-Z folded.
std::string NameKey(const char* name, size_t length)
{
    std::string key(name, length);
    for (char& c : key)
        c = c == '\\' ? '/' : StrFoldAZ(c);
    return key;
}

bool EqualFolded(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (StrFoldAZ(a[i]) != StrFoldAZ(b[i]))
            return false;
    return true;
}

bool SameFile(const PlatFileId& a, const PlatFileId& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}

int ReadAt(FILE* f, int64_t offset, void* dst, size_t size)
{
    if (fseeko(f, offset, SEEK_SET) != 0)
        return 1;
    return std::fread(dst, 1, size, f) == size ? 0 : 1;
}

// Checks the end record and the whole central directory against the file.
// Any fault refuses the archive: a refused archive supplies nothing.
void ParseDirectory(FILE* f, Archive& a)
{
    a.refused = true;
    const int64_t fileSize = a.id.size;
    if (fileSize < kEndSize)
        return;
    uint8_t end[kEndSize];
    if (ReadAt(f, fileSize - kEndSize, end, sizeof(end)) != 0 || Get32(end) != kEndSignature)
        return;
    const int total = Get16(end + 10);
    const int64_t dirSize = Get32(end + 12);
    if (dirSize > fileSize - kEndSize)
        return;
    a.dirStart = fileSize - kEndSize - dirSize;
    std::vector<uint8_t> dir(static_cast<size_t>(dirSize));
    if (dirSize > 0 && ReadAt(f, a.dirStart, dir.data(), dir.size()) != 0)
        return;

    a.entries.reserve(static_cast<size_t>(total));
    int64_t pos = 0;
    for (int i = 0; i < total; ++i) {
        if (pos + kCentralSize > dirSize)
            return;
        const uint8_t* p = dir.data() + pos;
        const int nameLength = Get16(p + 28);
        const int64_t next = pos + kCentralSize + nameLength + Get16(p + 30) + Get16(p + 32);
        const uint32_t local = Get32(p + 42);
        if (nameLength > kMaxNameLength || next > dirSize || static_cast<int64_t>(local) + kLocalSize > a.dirStart)
            return;
        Entry e;
        e.nameOffset = static_cast<uint32_t>(a.names.size());
        e.nameLength = static_cast<uint16_t>(nameLength);
        e.dosTime = Get16(p + 12);
        e.dosDate = Get16(p + 14);
        e.localOffset = local;
        const char* name = reinterpret_cast<const char*>(p + kCentralSize);
        a.names.append(name, static_cast<size_t>(nameLength));
        a.byName.emplace(NameKey(name, static_cast<size_t>(nameLength)), i); // keeps the first
        a.entries.push_back(e);
        pos = next;
    }
    // The entries must fill the directory exactly: anything else means the
    // directory is not where the end record says.
    if (pos != dirSize)
        return;
    a.refused = false;
}

// The checked directory of the open archive file f; null when it is refused.
const Archive* ArchiveOf(FILE* f)
{
    PlatFileId id;
    if (PlatGetFileId(f, &id) != 0)
        return nullptr;
    ++s.clock;
    for (auto& a : s.archives) {
        if (SameFile(a->id, id)) {
            a->lastUse = s.clock;
            return a->refused ? nullptr : a.get();
        }
    }
    auto a = std::make_unique<Archive>();
    a->id = id;
    a->lastUse = s.clock;
    ParseDirectory(f, *a);
    if (a->refused) {
        // A refused archive keeps only its identity, so that a damaged archive
        // on a search path is not read again on every open below it.
        a->entries = {};
        a->names = {};
        a->byName = {};
    }
    if (s.archives.size() >= kKeptArchives) {
        size_t oldest = 0;
        for (size_t i = 1; i < s.archives.size(); ++i)
            if (s.archives[i]->lastUse < s.archives[oldest]->lastUse)
                oldest = i;
        s.archives.erase(s.archives.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    s.archives.push_back(std::move(a));
    const Archive* kept = s.archives.back().get();
    return kept->refused ? nullptr : kept;
}

int Inflate(FILE* f, int64_t compressed, uint8_t* out, int size)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return 1;
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    std::vector<uint8_t> chunk(kChunkSize);
    int ret = Z_OK;
    int64_t remaining = compressed;
    while (remaining > 0 && ret == Z_OK) {
        const size_t n = static_cast<size_t>(remaining < kChunkSize ? remaining : kChunkSize);
        if (std::fread(chunk.data(), 1, n, f) != n)
            break;
        remaining -= static_cast<int64_t>(n);
        z.next_in = chunk.data();
        z.avail_in = static_cast<uInt>(n);
        ret = inflate(&z, Z_SYNC_FLUSH);
        if (s.inflateHook != nullptr)
            s.inflateHook();
        // Output space used up with input left over: the data is longer than
        // the header says.
        if (ret == Z_OK && z.avail_out == 0 && z.avail_in > 0)
            ret = Z_BUF_ERROR;
    }
    const bool whole = ret == Z_STREAM_END && z.total_out == static_cast<uLong>(size);
    inflateEnd(&z);
    return whole ? 0 : 1;
}

// The most a member of that name may inflate to, by its kind.
int64_t MemberLimit(const char* member)
{
    const char* dot = std::strrchr(member, '.');
    if (dot && std::strchr(dot, '/') == nullptr)
        for (const char* text : {".ini", ".cfg", ".txt"})
            if (StrICmp1252(dot, text) == 0)
                return PKZ_MAX_TEXT_MEMBER_SIZE;
    return PKZ_MAX_MEMBER_SIZE;
}

// Adds size to what has been inflated under the limit; 1 when it would pass
// the limit, which then stops all reading of archives.
int ChargeInflate(const char* archivePath, const char* member, int64_t size)
{
    if (s.inflateLimit < 0)
        return 0;
    if (s.inflated + size <= s.inflateLimit) {
        s.inflated += size;
        return 0;
    }
    s.limitReached = true;
    PlatLogError("Archives are read no more during start-up, from %s on: its member %s (%lld bytes) would take what "
                 "they inflate past %lld MB",
                 archivePath, member, static_cast<long long>(size),
                 static_cast<long long>(s.inflateLimit / (1024 * 1024)));
    return 1;
}

int ReadMember(FILE* f, const Archive& a, const char* archivePath, const char* member, VfsStream* out)
{
    auto it = a.byName.find(NameKey(member, std::strlen(member)));
    if (it == a.byName.end())
        return 1;
    const Entry& e = a.entries[static_cast<size_t>(it->second)];
    uint8_t h[kLocalSize];
    if (ReadAt(f, e.localOffset, h, sizeof(h)) != 0)
        return 1;
    const int method = Get16(h + 8);
    const uint32_t crc = Get32(h + 14);
    const int64_t compressed = Get32(h + 18);
    const int64_t size = Get32(h + 22);
    const int64_t dataStart = static_cast<int64_t>(e.localOffset) + kLocalSize + Get16(h + 26) + Get16(h + 28);
    if (size == 0 || dataStart + compressed > a.dirStart)
        return 1;
    // A member claiming more than its kind ever holds, or more than its
    // data can inflate to, is a bomb: named once, so that content which
    // goes missing for it is not a mystery.
    const char* forged = nullptr;
    if (size > MemberLimit(member))
        forged = "more than a member of its kind holds";
    else if (method == 8 && size > compressed * kMaxDeflateRatio + kMaxDeflateRatio)
        forged = "more than its packed data can hold";
    if (forged) {
        if (s.namedRefusals.insert(std::string(archivePath) + "|" + member).second)
            PlatLogError("%s: member %s is not read: it claims %lld bytes, %s", archivePath, member,
                         static_cast<long long>(size), forged);
        return 1;
    }
    if (method == 0 ? compressed != size : method != 8)
        return 1;
    if (method == 8 && ChargeInflate(archivePath, member, size) != 0)
        return 1;
    if (fseeko(f, dataStart, SEEK_SET) != 0 || VfsStreamAlloc(out, static_cast<int>(size)) != 0)
        return 1;
    int bad;
    if (method == 0)
        bad = std::fread(out->data, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size);
    else
        bad = Inflate(f, compressed, out->data, out->size);
    if (bad || crc32(0L, out->data, static_cast<uInt>(size)) != crc) {
        VfsStreamFree(out);
        out->data = nullptr;
        return 1;
    }
    return 0;
}

// Matches one directory name against prefix and extension; 0 and the listed
// name (at most 259 characters), else 1.
int MatchListed(const char* name, size_t length, const std::string& prefix, const char* extension, std::string& out)
{
    if (length < prefix.size() || !EqualFolded(name, prefix.data(), prefix.size()))
        return 1;
    const char* rest = name + prefix.size();
    const size_t restLength = length - prefix.size();
    const char* slash = static_cast<const char*>(std::memchr(rest, '/', restLength));
    if (std::strcmp(extension, "/") == 0) {
        if (slash == nullptr || slash == rest)
            return 1;
        out.assign(rest, static_cast<size_t>(slash - rest));
    } else {
        if (slash != nullptr)
            return 1;
        size_t dot = restLength;
        while (dot > 0 && rest[dot - 1] != '.')
            --dot;
        const size_t extLength = std::strlen(extension);
        if (dot == 0 || restLength - dot != extLength || !EqualFolded(rest + dot, extension, extLength))
            return 1;
        out.assign(rest, restLength);
    }
    // A name the caller's record cannot hold, or one cut by a zero byte,
    // would name something else.
    return (out.size() > 259 || out.find('\0') != std::string::npos) ? 1 : 0;
}

} // namespace

int VfsPkzReadMember(VfsStream* out, const char* archivePath, const char* member)
{
    if (out == nullptr)
        return 1;
    *out = VfsStream{};
    if (archivePath == nullptr || member == nullptr || s.limitReached)
        return 1;
    FILE* f = PlatFileOpen(archivePath, "rb");
    if (f == nullptr)
        return 1;
    const Archive* a = ArchiveOf(f);
    const int result = a != nullptr ? ReadMember(f, *a, archivePath, member, out) : 1;
    std::fclose(f);
    return result;
}

namespace {

// Opens the archive for a listing; its checked directory, or null when it is
// missing or refused.
const Archive* ListedArchive(const char* archivePath)
{
    if (s.limitReached)
        return nullptr;
    FILE* f = PlatFileOpen(archivePath, "rb");
    if (f == nullptr)
        return nullptr;
    const Archive* a = ArchiveOf(f);
    std::fclose(f);
    return a;
}

// The first entry at or after index first that matches; its index and listed
// name, or -1.
int NextListed(const Archive& a, int first, const std::string& prefix, const char* extension, std::string& listed)
{
    const int count = static_cast<int>(a.entries.size());
    for (int i = first < 0 ? 0 : first; i < count; ++i) {
        const Entry& e = a.entries[static_cast<size_t>(i)];
        if (MatchListed(a.names.data() + e.nameOffset, e.nameLength, prefix, extension, listed) == 0)
            return i;
    }
    return -1;
}

std::string ListPrefix(const char* prefix)
{
    std::string pre(prefix);
    for (char& c : pre)
        c = c == '\\' ? '/' : c;
    return pre;
}

} // namespace

int VfsPkzList(const char* archivePath, const char* prefix, const char* extension, int* cursor, char* name, int* time)
{
    if (name != nullptr)
        name[0] = 0;
    if (time != nullptr)
        *time = 0;
    if (archivePath == nullptr || prefix == nullptr || extension == nullptr || cursor == nullptr || name == nullptr ||
        time == nullptr)
        return 1;
    const Archive* a = ListedArchive(archivePath);
    if (a == nullptr)
        return 1;
    std::string listed;
    const int i = NextListed(*a, *cursor, ListPrefix(prefix), extension, listed);
    if (i < 0)
        return 1;
    const Entry& e = a->entries[static_cast<size_t>(i)];
    std::memcpy(name, listed.c_str(), listed.size() + 1);
    VfsDosTimeToTime(time, e.dosDate, e.dosTime);
    *cursor = i + 1;
    return 0;
}

int VfsPkzListAll(const char* archivePath, const char* prefix, const char* extension, VfsPkzListFn add, void* context)
{
    if (archivePath == nullptr || prefix == nullptr || extension == nullptr || add == nullptr)
        return 1;
    const Archive* a = ListedArchive(archivePath);
    if (a == nullptr)
        return 1;
    const std::string pre = ListPrefix(prefix);
    std::string listed;
    // Members packed together share their stamps, and the local-time
    // conversion is the costly part of a large listing.
    int lastDate = -1;
    int lastTime = -1;
    int time = 0;
    for (int i = NextListed(*a, 0, pre, extension, listed); i >= 0; i = NextListed(*a, i + 1, pre, extension, listed)) {
        const Entry& e = a->entries[static_cast<size_t>(i)];
        if (e.dosDate != lastDate || e.dosTime != lastTime) {
            VfsDosTimeToTime(&time, e.dosDate, e.dosTime);
            lastDate = e.dosDate;
            lastTime = e.dosTime;
        }
        add(context, listed.c_str(), time);
    }
    return 0;
}

int VfsDosTimeToTime(int* time, int dosDate, int dosTime)
{
    const int64_t t = PlatLocalTimeToTime(1980 + (dosDate >> 9 & 0x7f), dosDate >> 5 & 0x0f, dosDate & 0x1f,
                                          dosTime >> 11 & 0x1f, dosTime >> 5 & 0x3f, 2 * (dosTime & 0x1f));
    *time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
    return 0;
}

void VfsPkzSetInflateLimit(int64_t limit)
{
    s.inflateLimit = limit;
    s.inflated = 0;
    s.limitReached = false;
}

int VfsPkzLimitReached()
{
    return s.limitReached ? 1 : 0;
}

void VfsPkzSetInflateHook(void (*hook)())
{
    s.inflateHook = hook;
}

void VfsPkzFlush()
{
    s.archives.clear();
    s.clock = 0;
}
