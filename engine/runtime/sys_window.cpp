// Main window over the platform layer's SDL windows, and the dedicated
// server's console on the terminal.
#include "engine/runtime/sys_window.h"

#include <cstring>

#include "engine/runtime/mod_adapters.h"
#include "engine/core/str.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_log_cap.h"
#include "engine/runtime/sys_main.h"
#include "engine/input/input.h"
#include "engine/render/img_file.h"
#include "engine/render/render.h"
#include "engine/platform/plat_console.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"
#include "engine/platform/plat_window.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

int gMainWnd;
FILE* gTextLog;

// Text limit of the console log: a line that can never fit is refused, as
// the console window's log control refused it.
static const int kConsoleLimit = 32767;

static struct {
    int windowMode;
    int active;
    int clientWidth, clientHeight;
    int consoleOpen;
    char lastInput[SYS_CONSOLE_INPUT_SIZE];
} sWnd;

// ---- Main window ------------------------------------------------------------

// The game's icon file through the image readers; a name they do not read
// (the game names an ".ico") is tried with ".tga" in its place. No icon is
// no error: the window keeps the desktop's default.
static void SetWindowIcon(int window)
{
    if (!gIconFile[0])
        return;
    char path[SYS_TITLE_SIZE + 8];
    std::snprintf(path, sizeof(path), "%s", gIconFile);
    char* dot = std::strrchr(path, '.');
    static const char* const kRead[] = {".tga", ".bmp", ".jpg", ".dds"};
    bool readable = false;
    for (const char* e : kRead)
        readable = readable || (dot && strcasecmp(dot, e) == 0);
    if (!readable) {
        if (dot && !std::strchr(dot, '/') && !std::strchr(dot, '\\'))
            *dot = 0;
        std::strncat(path, ".tga", sizeof(path) - std::strlen(path) - 1);
    }
    Image img;
    if (ImgOpen(&img, path, 0) != 0)
        return;
    std::vector<uint8_t> rgba(static_cast<size_t>(img.width) * img.height * 4);
    if (ImgCopyAll(&img, rgba.data(), 0, IMG_CHANNELS_RGBA, 0) == 0)
        PlatWindowSetIcon(window, rgba.data(), img.width, img.height);
    ImgClose(&img);
}

int SysCreateMainWindow(int width, int height, int windowMode, int* clientWidth, int* clientHeight,
                        const DspRect* monitor)
{
    *clientWidth = *clientHeight = 0;
    if (width <= 0 || height <= 0)
        return 0;
    int availW = 0, availH = 0, left = 0, top = 0;
    if (monitor) {
        availW = monitor->right - monitor->left;
        availH = monitor->bottom - monitor->top;
        left = monitor->left;
        top = monitor->top;
    } else {
        PlatGetDesktopSize(&availW, &availH);
    }
    PlatWindowDesc desc{};
    desc.title = gProductTitle;
    desc.width = (availW > 0 && width > availW) ? availW : width;
    desc.height = (availH > 0 && height > availH) ? availH : height;
    if (windowMode != 0) {
        desc.borderless = 1;
        desc.onTop = 1;
        desc.x = left;
        desc.y = top;
    } else {
        desc.x = left + (availW > desc.width ? (availW - desc.width) / 2 : 0);
        desc.y = top + (availH > desc.height ? (availH - desc.height) / 2 : 0);
    }
    const int window = PlatWindowCreate(&desc);
    if (!window)
        return 0;
    sWnd.windowMode = windowMode;
    gMainWnd = window;
    SetWindowIcon(window);
    PlatWindowShow(window);
    PlatWindowGetClientSize(window, &sWnd.clientWidth, &sWnd.clientHeight);
    *clientWidth = sWnd.clientWidth;
    *clientHeight = sWnd.clientHeight;
    PlatShowCursor(0);
    return window;
}

void SysDestroyMainWindow()
{
    if (!gMainWnd)
        return;
    PlatWindowDestroy(gMainWnd);
    gMainWnd = 0;
}

int SysIsActive()
{
    return sWnd.active;
}

int SysGetWindowMode()
{
    return sWnd.windowMode;
}

void SysGetClientSize(int* width, int* height)
{
    *width = sWnd.clientWidth;
    *height = sWnd.clientHeight;
}

static void OnActivate(int active)
{
    sWnd.active = active;
    if (sWnd.windowMode == 1) {
        // A full-screen window steps aside while another program is used.
        PlatWindowSetOnTop(gMainWnd, active);
        if (active)
            PlatWindowRestore(gMainWnd);
        else
            PlatWindowMinimise(gMainWnd);
    } else if (sWnd.windowMode == 2) {
        PlatWindowSetOnTop(gMainWnd, 0);
    }
}

void SysMainWndProc(const PlatEvent* event)
{
    switch (event->kind) {
    case PLAT_EV_KEY_DOWN:
    case PLAT_EV_KEY_UP:
    case PLAT_EV_CHAR:
        InpOnKeyMessage(event);
        break;
    case PLAT_EV_MOUSE_MOVE:
    case PLAT_EV_MOUSE_DOWN:
    case PLAT_EV_MOUSE_UP:
    case PLAT_EV_MOUSE_WHEEL:
        InpOnMouseMessage(event);
        break;
    case PLAT_EV_CLOSE:
        // The window stays until shutdown takes it down.
        gQuitCode = 2;
        break;
    case PLAT_EV_ACTIVATE:
        OnActivate(event->a);
        break;
    default:
        break;
    }
}

void SysSetWindowTitle(const char* title)
{
    if (sWnd.consoleOpen)
        PlatConsoleSetTitle(title);
    else if (gMainWnd)
        PlatWindowSetTitle(gMainWnd, title);
}

int SysPumpMessages()
{
    if (sWnd.consoleOpen) {
        // SIGINT and SIGTERM stand for the console's Quit button.
        while (PlatConsoleTakeQuit())
            gQuitCode = 1;
        char line[SYS_CONSOLE_INPUT_SIZE];
        while (PlatConsoleReadLine(line, sizeof(line)))
            SysConsoleEditProc(line);
        return 0;
    }
    PlatEvent event;
    while (PlatPollEvent(&event)) {
        if (event.kind == PLAT_EV_QUIT) {
            gQuitCode = 1;
            return 1;
        }
        // The extra monitors' windows are never closed, activated or sized
        // by the user; their keys and mouse still reach the input.
        if (event.window != 0 && event.window != gMainWnd && event.kind != PLAT_EV_KEY_DOWN &&
            event.kind != PLAT_EV_KEY_UP && event.kind != PLAT_EV_CHAR && event.kind != PLAT_EV_MOUSE_WHEEL)
            continue;
        SysMainWndProc(&event);
    }
    return 0;
}

// ---- Dedicated console ------------------------------------------------------

int SysCreateDedicatedWindow()
{
    if (PlatConsoleOpen() != 0)
        return 0;
    sWnd.consoleOpen = 1;
    char title[SYS_TITLE_SIZE + 32];
    std::snprintf(title, sizeof(title), "%s - Dedicated Server", gProductTitle);
    PlatConsoleSetTitle(title);
    return 1;
}

void SysCloseDedicatedWindow()
{
    if (!sWnd.consoleOpen)
        return;
    PlatConsoleClose();
    sWnd.consoleOpen = 0;
}

void SysConsoleEditProc(const char* line)
{
    if (!line[0])
        return;
    // Copy first: line may be the last input itself.
    char text[SYS_CONSOLE_INPUT_SIZE];
    StrCopy(text, sizeof(text), line);
    SysConsolePrint(text);
    StrCopy(sWnd.lastInput, sizeof(sWnd.lastInput), text);
    ModConsoleCommand();
}

int SysConsoleCallback(int code, const char* text)
{
    if (code == 0)
        gQuitCode = 1;
    else if (code == 1 && text)
        SysConsoleEditProc(text);
    return 0;
}

int SysConsoleGetInput(char* out)
{
    StrCopy(out, SYS_CONSOLE_INPUT_SIZE, sWnd.lastInput);
    return 0;
}

// The line the console last echoed into "-log"'s file, so that the same
// text logged right after it (a failure printed and logged) is one line.
static char sConsoleLogLine[SYS_LOG_LINE_SIZE];

int SysConsolePrint(const char* text)
{
    if (sWnd.consoleOpen) {
        if (static_cast<size_t>(kConsoleLimit) < std::strlen(text) + 2)
            return 1;
        PlatConsoleWrite(text);
    }
    if (gTextLog) {
        std::fprintf(gTextLog, "%s\n", text);
        std::fflush(gTextLog);
    }
    // "-log" holds what the operator reads on the console.
    if (gLogFile) {
        std::fprintf(gLogFile, "%s\n", text);
        std::fflush(gLogFile);
        StrCopy(sConsoleLogLine, sizeof(sConsoleLogLine), text);
    }
    SysTellLogStops();
    return 0;
}

void SysTellLogStops()
{
    // Taken before it is printed: the print comes back here.
    char line[SYS_LOG_LINE_SIZE + STR_PATH_SIZE];
    while (SysTakeLogStop(line, sizeof(line))) {
        // The log that stopped takes nothing more; the console and the other
        // log say so. A client has no console: its error output does.
        if (sWnd.consoleOpen)
            SysConsolePrint(line);
        else
            PlatLogError("%s", line);
    }
}

// ---- Text logs --------------------------------------------------------------

int SysLogOpen(const char* fileName)
{
    SysLogClose();
    if (!fileName[0])
        return 0;
    // Locked as "-log"'s file, so that a second server in this folder does
    // not empty the first one's log, and capped as it is: every console line
    // comes here, a peer's doings too.
    gTextLog = SysOpenCappedLog(fileName);
    // A log.txt that another instance holds was said on the error output
    // before this log opened: this log says it as well.
    char refused[STR_PATH_SIZE + 96];
    while (PlatFileTakeOwnLogRefusal(refused, sizeof refused)) {
        if (gTextLog) {
            std::fprintf(gTextLog, "%s\n", refused);
            std::fflush(gTextLog);
        }
    }
    return gTextLog ? 0 : 1;
}

void SysLogClose()
{
    if (gTextLog)
        std::fclose(gTextLog);
    gTextLog = nullptr;
}

static char sLastLogLine[SYS_LOG_LINE_SIZE];

const char* SysLastLogLine()
{
    return sLastLogLine;
}

void SysForgetLastLogLine()
{
    sLastLogLine[0] = 0;
}

int SysLogWrite(const char* text)
{
    StrCopy(sLastLogLine, sizeof(sLastLogLine), text);
    const bool echoed = sConsoleLogLine[0] && std::strcmp(sConsoleLogLine, text) == 0;
    sConsoleLogLine[0] = 0;
    if (gLogFile && !echoed) {
        std::fprintf(gLogFile, "%s\n", text);
        std::fflush(gLogFile);
    }
    SysTellLogStops();
    return 0;
}

int SysAllocConsole()
{
    return 1;
}
