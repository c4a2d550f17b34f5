// Reader of .pkz archives: the ZIP subset in which content folders are packed
// (no comment, no encryption, no data descriptors, no 64-bit records; stored
// or deflated members). Archives come from users and mod authors, so every
// size, offset and name is checked against the file before it is used.
#pragma once

#include "engine/core/vfs.h"

// The largest member a read inflates (256 MB): no content file comes near
// it, and a forged size beyond it would cost that much memory and time.
constexpr int PKZ_MAX_MEMBER_SIZE = 256 * 1024 * 1024;
// The largest settings text (.ini, .cfg, .txt) a read inflates: catalogues
// and settings are a few kilobytes, and start-up reads many of them, so a
// member declaring more is refused before a byte of it is inflated.
constexpr int PKZ_MAX_TEXT_MEMBER_SIZE = 4 * 1024 * 1024;

// What the archives read during start-up may inflate in all (256 MB): start-up
// reads the catalogues of the whole content tree, and a few small archives
// whose members each stay under the caps above could still inflate gigabytes.
constexpr int64_t PKZ_START_INFLATE_LIMIT = 256 * 1024 * 1024;

// Reads the member name ('\' read as '/', A-Z folded, the first directory
// entry carrying it wins) of the archive at path. 0 and a stream owning the
// uncompressed bytes; 1 when the archive is missing or refused, the member is
// absent, or it cannot be delivered (0 bytes, over PKZ_MAX_MEMBER_SIZE or a
// settings text over PKZ_MAX_TEXT_MEMBER_SIZE, other method, bad data or CRC).
int VfsPkzReadMember(VfsStream* out, const char* archivePath, const char* member);

// Walks the member names of the archive under prefix (ignoring case): with an
// extension, names directly under the prefix whose text behind the last '.'
// equals it ignoring case; with "/", the first segment behind the prefix of
// every member below one (repeats included). Starts at *cursor (0 to begin).
// 0 with the name (at most 259 characters), its time and the cursor behind the
// entry; 1 when no further name matches or the archive is missing or refused.
int VfsPkzList(const char* archivePath, const char* prefix, const char* extension, int* cursor, char* name, int* time);

// The same walk in one pass: add receives every matching name and its time in
// directory order. 0, or 1 when the archive is missing or refused.
typedef void (*VfsPkzListFn)(void* context, const char* name, int time);
int VfsPkzListAll(const char* archivePath, const char* prefix, const char* extension, VfsPkzListFn add, void* context);

// Seconds since 1970 UTC, low 32 bits, of a DOS date and time read as local
// time; 0.
int VfsDosTimeToTime(int* time, int dosDate, int dosTime);

// Sums what archives inflate from now on against limit (negative: no limit,
// the sum cleared). The member that would take the sum past it is refused from
// its header, before a byte of it is inflated; from then on no archive is read
// or listed until the limit is lifted, and one log line names the archive
// where reading stopped.
void VfsPkzSetInflateLimit(int64_t limit);
// 1 once that limit has stopped the reading of archives, else 0: a read that
// fails then says nothing about the file it asked for.
int VfsPkzLimitReached();

// Called after each piece of a member being inflated, so that a caller can
// notice a quit request during a long one; nullptr removes it.
void VfsPkzSetInflateHook(void (*hook)());

// Forgets every archive directory kept in memory.
void VfsPkzFlush();
