/*
 * Builds the user-data, mods and cache paths on one shared base, gUserDir, and serves file copies,
 * the clipboard, the clock and the VR runtimes by handing the work to the platform and render
 * layers. SysInitUserDir has to run before the folder getters, which only append to the base it
 * stored; until then they answer with paths relative to the current folder. Results come back
 * through the caller's buffers, and the path getters expect STR_PATH_SIZE bytes there. A file copy
 * passes through memory and a replacement file, so the destination changes only at the commit.
 */
#include "engine/runtime/sys_services.h"

#include "engine/core/file_replace.h"
#include "engine/core/ini_file.h"
#include "engine/core/mem.h"
#include "engine/runtime/sys_main.h"
#include "engine/render/render.h"
#include "engine/render/vr_output.h"
#include "engine/platform/plat_clipboard.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_process.h"
#include "engine/platform/plat_time.h"

#include <cstring>
#include <sys/stat.h>

char gUserDir[STR_PATH_SIZE];

// ---- Folders ------------------------------------------------------------------

// Joins a and b into out (STR_PATH_SIZE bytes); 1 when it does not fit.
static int JoinPath(char* out, const char* a, const char* b)
{
    // snprintf returns the length the whole text needs, so a result of exactly STR_PATH_SIZE is
    // already too long: the terminator needs a byte too.
    const int n = std::snprintf(out, STR_PATH_SIZE, "%s%s", a, b);
    return (n < 0 || n >= STR_PATH_SIZE) ? 1 : 0;
}

void SysInitUserDir(const char*, const char* folderTitle)
{
    // Each early return below leaves this empty base in place, which selects the program's folder.
    gUserDir[0] = 0;
    int compatibility = 0;
    IniReadInt("core.ini", "windows", "compatibility", &compatibility);
    if (compatibility == 0)
        return;
    char documents[STR_PATH_SIZE];
    if (PlatGetDocumentsFolder(documents, sizeof(documents)) != 0)
        return;
    char company[STR_PATH_SIZE];
    char user[STR_PATH_SIZE];
    char title[STR_PATH_SIZE];
    // A title long enough to lose its slash here cannot pass the join below, since company already
    // adds at least 8 characters.
    std::snprintf(title, sizeof(title), "%s/", folderTitle);
    if (JoinPath(company, documents, "/Talvik/") || JoinPath(user, company, title))
        return;
    PlatMakeDir(company);
    PlatMakeDir(user);
    StrCopy(gUserDir, sizeof(gUserDir), user);
}

int SysGetUserDir(char* out)
{
    StrCopy(out, STR_PATH_SIZE, gUserDir);
    return 0;
}

int SysGetModsDir(char* out)
{
    // Parents stand before their children ("misc/" before "misc/dashes/"), because the loop makes
    // the folders in this order.
    static const char* const kFolders[] = {
        "bikes/",         "misc/",         "misc/dashes/", "misc/stands/", "rider/", "rider/animations/",
        "rider/helmets/", "rider/riders/", "tracks/",      "tyres/",
    };
    char mods[STR_PATH_SIZE];
    // A path that does not fit still returns 0; the caller recognises it only by the empty out.
    if (JoinPath(mods, gUserDir, "mods/")) {
        out[0] = 0;
        return 0;
    }
    PlatMakeDir(mods);
    for (const char* folder : kFolders) {
        char path[STR_PATH_SIZE];
        if (JoinPath(path, mods, folder) == 0)
            PlatMakeDir(path);
    }
    StrCopy(out, STR_PATH_SIZE, mods);
    return 0;
}

int SysGetCacheDir(char* out)
{
    char cache[STR_PATH_SIZE];
    if (JoinPath(cache, gUserDir, "cache/")) {
        out[0] = 0;
        return 0;
    }
    PlatMakeDir(cache);
    StrCopy(out, STR_PATH_SIZE, cache);
    return 0;
}

// ---- Files --------------------------------------------------------------------

// 1 when both paths name one existing file (found ignoring case).
static bool SameFile(const char* a, const char* b)
{
    // Compares device and inode, so two spellings or links to one file count as the same. A
    // missing destination compares as different and the copy goes ahead.
    char ra[PLAT_PATH_SIZE], rb[PLAT_PATH_SIZE];
    if (PlatResolvePath(a, ra, sizeof(ra)) || PlatResolvePath(b, rb, sizeof(rb)))
        return false;
    struct stat sa, sb;
    if (stat(ra, &sa) != 0 || stat(rb, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int SysCopyFile(const char* source, const char* destination)
{
    if (SameFile(source, destination))
        return 1;
    FILE* in = PlatFileOpen(source, "rb");
    if (!in)
        return 1;
    // Read the whole source first: nothing of the destination is touched
    // until the copy is complete.
    int result = 1;
    char* data = nullptr;
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0)
        size = std::ftell(in);
    // The upper bound keeps size + 1 within int: the largest accepted size, 0x7ffffffe, asks for
    // 0x7fffffff bytes.
    if (size >= 0 && size <= 0x7fffffffL - 1 && std::fseek(in, 0, SEEK_SET) == 0) {
        // The extra byte keeps the request above zero for an empty source, which is then copied as
        // an empty file.
        data = static_cast<char*>(MemAlloc(static_cast<int>(size) + 1));
        if (data && std::fread(data, 1, static_cast<size_t>(size), in) == static_cast<size_t>(size))
            result = 0;
    }
    std::fclose(in);
    if (result == 0) {
        FileReplace out;
        // Counts as failed again until the commit reports success; a short write aborts instead.
        result = 1;
        if (FileReplaceBegin(&out, destination) == 0) {
            if (std::fwrite(data, 1, static_cast<size_t>(size), out.file) == static_cast<size_t>(size))
                result = FileReplaceCommit(&out);
            else
                FileReplaceAbort(&out);
        }
    }
    MemFree(data);
    return result;
}

// ---- Clipboard, time ------------------------------------------------------------

int SysClipboardSetText(const char* text)
{
    return PlatClipboardSetText(text);
}

int SysGetTime(int* out)
{
    *out = static_cast<int>(static_cast<uint32_t>(PlatGetCalendarTime()));
    return 0;
}

int SysGetLocalDate(int time, int* year, int* month, int* day)
{
    PlatLocalTime t;
    // The outputs are written even when the conversion fails, so callers go by the result.
    const int result = PlatToLocalTime(static_cast<int64_t>(time), &t);
    *year = t.year;
    *month = t.month;
    *day = t.day;
    return result;
}

int SysGetLocalTime(int time, int* hour, int* minute, int* second)
{
    PlatLocalTime t;
    const int result = PlatToLocalTime(static_cast<int64_t>(time), &t);
    *hour = t.hour;
    *minute = t.minute;
    *second = t.second;
    return result;
}

// ---- VR -------------------------------------------------------------------------

int SysGetVrRuntime()
{
    return gVrRuntime;
}

// Oculus is asked first, and a nonzero answer passes the request on to OpenVR; gVrRuntime is not
// consulted.
int SysVrReset()
{
    if (VrOculusReset() != 0)
        return VrOpenVrReset();
    return 0;
}

int SysVrGetHeadPose(float angles[3], float position[3])
{
    const int result = VrOculusGetHeadPose(angles, position);
    if (result != 0)
        return VrOpenVrGetHeadPose(angles, position);
    return result;
}

// Unlike the reset, both wrappers are called whatever the first one does.
int SysVrRecenter()
{
    VrOculusGetOffsets();
    VrOpenVrGetOffsets();
    return 0;
}

int SysVrFreezePose(int flag)
{
    VrSetTrackingOption(flag);
    return 0;
}
