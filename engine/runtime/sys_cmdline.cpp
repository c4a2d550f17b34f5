// Command-line splitting and switch parsing. The splitter keeps the engine's
// historical rules exactly (bytes outside 33..126 separate, a quote opens an
// argument only when its closing quote comes before any such byte), since
// shortcuts and scripts written for it depend on them.
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_log_cap.h"

#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int gDedicated;
int gDedicatedPort;
int gClientPort;
int gConnectMode;
char gConnectAddress[SYS_CONNECT_ADDRESS_SIZE];
char gModName[SYS_MOD_NAME_SIZE];
int gVrRequest;
FILE* gLogFile;
FILE* gNetLogFile;
FILE* gNetStatsFile;

static struct {
    const char* args[SYS_MAX_ARGS];
    int argCount;
} sCmd;

static bool IsArgByte(unsigned char c)
{
    return c >= 33 && c <= 126;
}

void SysSplitCommandLine(char* text)
{
    sCmd.args[0] = "exe";
    sCmd.argCount = 1;
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    while (*p && sCmd.argCount < SYS_MAX_ARGS) {
        while (*p && !IsArgByte(*p))
            p++;
        if (!*p)
            break;
        if (*p == '"') {
            unsigned char* close = p + 1;
            while (*close && *close != '"' && *close >= 32 && *close <= 126)
                close++;
            if (*close == '"') {
                sCmd.args[sCmd.argCount++] = reinterpret_cast<char*>(p + 1);
                *close = 0;
                p = close + 1;
                // The byte behind the closing quote is the argument's separator.
                if (*p)
                    *p++ = 0;
                continue;
            }
        }
        sCmd.args[sCmd.argCount++] = reinterpret_cast<char*>(p);
        while (IsArgByte(*p))
            p++;
        if (*p)
            *p++ = 0;
    }
}

int SysGetArgCount()
{
    return sCmd.argCount;
}

const char* SysGetArg(int index)
{
    if (index < 0 || index >= sCmd.argCount)
        return "";
    return sCmd.args[index];
}

static void CloseLog(FILE** file)
{
    if (*file)
        std::fclose(*file);
    *file = nullptr;
}

// What the switches could not take, for a failed start; "" when none.
static char sCmdError[120];

const char* SysCommandLineError()
{
    return sCmdError;
}

void SysClearStartState()
{
    sCmdError[0] = 0;
    gDedicated = 0;
    gDedicatedPort = 0;
    gClientPort = 0;
    gConnectMode = 0;
    gConnectAddress[0] = 0;
    gModName[0] = 0;
    gVrRequest = 0;
    SysClearSetValues();
    PlatLogSetFile(nullptr);
    CloseLog(&gLogFile);
    CloseLog(&gNetLogFile);
    CloseLog(&gNetStatsFile);
}

// A log that cannot be created leaves the program running without it.
// Another instance running in this folder keeps its logs: this one runs
// without them.
static void OpenLog(FILE** file, const char* name)
{
    if (*file)
        return;
    *file = PlatFileOpenOwnLog(name);
}

// log.txt behind its cap: every writer (the error tee, the console, the
// engine's log call, the frame lines) goes through gLogFile, so the cap holds
// for all of them.
static void OpenCappedLog(FILE** file, const char* name)
{
    if (*file)
        return;
    *file = SysOpenCappedLog(name);
}

void SysCapNetLog()
{
    if (!gNetLogFile || ftello(gNetLogFile) < SYS_NETLOG_MAX_BYTES)
        return;
    if (PlatReplaceFile("netlog.txt", "netlog.old.txt") != 0) {
        PlatLogError("netlog.txt reached %d MB and could not be renamed to netlog.old.txt: the network log stops",
                     static_cast<int>(SYS_NETLOG_MAX_BYTES >> 20));
        CloseLog(&gNetLogFile);
        return;
    }
    FILE* next = PlatFileOpenOwnLog("netlog.txt");
    CloseLog(&gNetLogFile);
    gNetLogFile = next;
}

// A port number as the switches take it: decimal digits only, 0..65535.
static bool ParsePort(const char* text, int* port)
{
    if (!text[0])
        return true; // a missing number asks for the default, 0
    long value = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9' || value > 65535)
            return false;
        value = value * 10 + (*c - '0');
    }
    if (value > 65535)
        return false;
    *port = static_cast<int>(value);
    return true;
}

// An address or name too long for its buffer is taken as missing rather than
// cut into another one.
static void CopyWhole(char* dst, int size, const char* src)
{
    if (std::strlen(src) >= static_cast<size_t>(size)) {
        PlatLogError("Command line value longer than %d characters, ignored", size - 1);
        src = "";
    }
    StrCopy(dst, size, src);
}

static bool Is(const char* arg, const char* name)
{
    return StrICmp1252(arg, name) == 0;
}

void SysParseCommandLine()
{
    // Named once the walk is over, so that a "-log" later on the line
    // holds the lines too.
    int unknown[SYS_MAX_ARGS];
    int unknownCount = 0;
    int i = 1;
    while (i < sCmd.argCount) {
        const char* arg = sCmd.args[i];
        const char* next = SysGetArg(i + 1);
        if (Is(arg, "-dedicated")) {
            gDedicated = 1;
            gDedicatedPort = 0;
            if (!ParsePort(next, &gDedicatedPort)) {
                char value[24];
                StrCopy(value, sizeof(value), next);
                std::snprintf(sCmdError, sizeof(sCmdError),
                              "\"-dedicated\" needs a port number from 0 to 65535, not \"%s\"", value);
            }
            i += 2;
        } else if (Is(arg, "-clientport")) {
            gClientPort = StrToInt(next);
            i += 2;
        } else if (Is(arg, "-testing")) {
            gConnectMode = 1;
            i += 1;
        } else if (Is(arg, "-directconnect") || Is(arg, "-connect")) {
            CopyWhole(gConnectAddress, SYS_CONNECT_ADDRESS_SIZE, next);
            gConnectMode = Is(arg, "-connect") ? 3 : 2;
            i += 2;
        } else if (Is(arg, "-mod")) {
            CopyWhole(gModName, SYS_MOD_NAME_SIZE, next);
            i += 2;
        } else if (Is(arg, "-set")) {
            SysAddSetValue(next, SysGetArg(i + 2));
            i += 3;
        } else if (Is(arg, "-vr")) {
            gVrRequest = 1;
            i += 1;
        } else if (Is(arg, "-vro")) {
            gVrRequest = 2;
            i += 1;
        } else if (Is(arg, "-vrs")) {
            gVrRequest = 3;
            i += 1;
        } else if (Is(arg, "-log")) {
            // The error output is teed into log.txt at start, so the error
            // log needs no file of its own: it would write each line twice.
            OpenCappedLog(&gLogFile, "log.txt");
            i += 1;
        } else if (Is(arg, "-netlog")) {
            OpenLog(&gNetLogFile, "netlog.txt");
            i += 1;
        } else if (Is(arg, "-netstats")) {
            const bool wasOpen = gNetStatsFile != nullptr;
            OpenLog(&gNetStatsFile, "netstats.txt");
            if (gNetStatsFile && !wasOpen) {
                std::fputs("\"Receive Rate\",\"Send Rate\"\n\n", gNetStatsFile);
                std::fflush(gNetStatsFile);
            }
            i += 1;
        } else {
            unknown[unknownCount++] = i;
            i += 1;
        }
    }
    for (int k = 0; k < unknownCount; k++)
        std::fprintf(stderr, "Unknown switch \"%s\" skipped; README.md lists the switches\n", sCmd.args[unknown[k]]);
}

int SysGetConnectAddress(char* out)
{
    StrCopy(out, SYS_CONNECT_ADDRESS_SIZE, gConnectAddress);
    return 0;
}
