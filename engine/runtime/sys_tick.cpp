// The frame tick and the engine's overlays. Overlay coordinates are the GUI's
// normalised 0..1 with y from the top; colours are UiColor values (alpha,
// blue, green, red from the top byte down) as the 2D drawing takes them.
#include "engine/runtime/sys_tick.h"

#include "engine/core/mem.h"
#include "engine/runtime/mod_adapters.h"
#include "engine/runtime/mod_load.h"
#include "engine/core/str.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "engine/net/net_client_services.h"
#include "engine/input/input.h"
#include "engine/net/net_client.h"
#include "engine/render/img_file.h"
#include "engine/render/render.h"
#include "engine/render/rt_target.h"
#include "engine/scene/scn_entry.h"
#include "engine/scene/scn_frame.h"
#include "engine/gui/drw_prim.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/audio/vid_player.h"
#include "engine/audio/sound.h"
#include "engine/runtime/sys_window.h"
#include "engine/runtime/world_tick.h"
#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/sock.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"
#include "interface/key_codes.h"

#include <cstdio>
#include <cstring>

// Alpha 0x7f over black: a backdrop of about half opacity that keeps text readable on the scene.
static const uint32_t kBoxColour = 0x7f000000;
static const uint32_t kWhite = 0xffffffff;

// corner is a bit set of SYS_CORNER_RIGHT and SYS_CORNER_BOTTOM; with neither bit the overlay sits
// at the top left.
struct SysOverlay {
    int on;
    int corner;
};

// State that lasts from one tick to the next, kept in one struct so that SysTickReset can clear it
// with a single assignment.
static struct {
    // Milliseconds that WorldTickGarage handed back, added to the next tick's elapsed time so that
    // none are lost.
    int physLeftoverMs;
    // The last four frame times, with fpsCounter (0 to 3) naming the slot that SysFpsPush
    // overwrites next.
    int fpsRing[4];
    int fpsCounter;
    int overlayFont;
    int netOverlayFont;
    SysOverlay fps, version, stats;
    int netOverlayOn;
    int netOverlayMode;
    // Index of the first record that SysWriteNetLog has not dealt with yet.
    int netLogPosition;
    // The statistics file keeps its own clock and byte totals, apart from the overlay's below,
    // because the two update at different moments.
    int netStatsMs;
    int64_t netStatsReceived, netStatsSent;
    int overlayRateMs;
    int64_t overlayReceived, overlaySent;
    unsigned downRate, upRate;
    int screenshotRequested;
    char screenshotFolder[STR_PATH_SIZE];
    int screenshotFormat;
    int hrsWidth, hrsHeight, hrsSamples;
    // The frames of the second being counted for the log.
    int logFrames, logMs, logLongest, logSlow;
} sTick;

void SysTickReset()
{
    const int font = sTick.overlayFont;
    const int netFont = sTick.netOverlayFont;
    sTick = {};
    // Fonts belong to the GUI and are released through it, never dropped.
    sTick.overlayFont = font;
    sTick.netOverlayFont = netFont;
    sTick.screenshotFormat = SYS_SHOT_JPEG;
}

// Also drops a screenshot request that is still waiting, together with its folder.
void SysScreenshotConfigure(int format, int hrsWidth, int hrsHeight, int hrsSamples)
{
    sTick.screenshotRequested = 0;
    sTick.screenshotFolder[0] = 0;
    sTick.screenshotFormat = format;
    sTick.hrsWidth = hrsWidth;
    sTick.hrsHeight = hrsHeight;
    sTick.hrsSamples = hrsSamples;
}

// ---- Network log files ------------------------------------------------------

// The log file shows every sent record's value; the overlay only those of
// the reliable channel.
static char* NetLogLine(const NetLogRecord* record, int forOverlay, char* out, int size)
{
    const int showValue = !forOverlay || record->channel == NET_CHANNEL_RELIABLE;
    return NetLogFormatLine(record, showValue, out, size);
}

// Writes the records added since the last call. With position 100, first 130 and count 200, it
// reports 30 dropped, moves the position to 130, writes 70 records and ends at 200.
void SysWriteNetLog()
{
    if (!gNetLogFile)
        return;
    int count = 0;
    int first = 0;
    NetLogCount(&count);
    NetLogFirst(&first);
    int written = 0;
    // More datagrams between two frames than the log keeps: say how many
    // lines are missing rather than leave a silent gap.
    if (first > sTick.netLogPosition) {
        std::fprintf(gNetLogFile, "-- %d records dropped: more datagrams than the log keeps between two frames\n",
                     first - sTick.netLogPosition);
        sTick.netLogPosition = first;
        written++;
    }
    for (int i = sTick.netLogPosition; i < count; i++) {
        NetLogRecord record;
        if (NetLogGet(i, &record) != 0)
            continue;
        char line[NET_LOG_LINE_SIZE];
        NetLogLine(&record, 0, line, sizeof(line));
        std::fputs(line, gNetLogFile);
        written++;
    }
    // Flushing only after a write keeps quiet frames off the disk, yet leaves the file current
    // after each busy one.
    if (written > 0) {
        std::fflush(gNetLogFile);
        SysCapNetLog();
    }
    // The position only moves forward, and it passes records that NetLogGet refused, so these are
    // not tried again.
    if (count > sTick.netLogPosition)
        sTick.netLogPosition = count;
}

// Bytes per second between the totals at the last update and now.
static unsigned RateOf(int64_t total, int64_t lastTotal, int ms)
{
    // 3000 more bytes in 1500 ms give 2000. Callers pass more than 1000 ms, so the divisor is not
    // zero. A total that went backwards gives 0, and the upper clamp keeps the conversion to
    // unsigned in range.
    const double rate = static_cast<double>(total - lastTotal) / (ms / 1000.0);
    return rate < 0 ? 0u : rate > 4294967295.0 ? 4294967295u : static_cast<unsigned>(rate);
}

static void WriteNetStats(int elapsedMs)
{
    if (!gNetStatsFile)
        return;
    sTick.netStatsMs += elapsedMs;
    // Fires on the first tick past one second. The rate is divided by the time really gathered, so
    // an interval of 1016 ms does not distort it.
    if (sTick.netStatsMs <= 1000)
        return;
    int64_t received = 0, sent = 0;
    SockGetTraffic(&received, &sent);
    const unsigned down = RateOf(received, sTick.netStatsReceived, sTick.netStatsMs);
    const unsigned up = RateOf(sent, sTick.netStatsSent, sTick.netStatsMs);
    std::fprintf(gNetStatsFile, "\"%d\",\"%d\"\n", static_cast<int>(down), static_cast<int>(up));
    std::fflush(gNetStatsFile);
    sTick.netStatsMs = 0;
    sTick.netStatsReceived = received;
    sTick.netStatsSent = sent;
}

// ---- The frame --------------------------------------------------------------

int SysFrameTick(int elapsedMs)
{
    // Input is updated before anything else so that the F7 test below sees this tick's key
    // presses. A dedicated server skips both steps.
    if (!gDedicated) {
        InpUpdate(elapsedMs);
        SysLogFrameTime(elapsedMs);
    }
    // Steps through 1 (graphs and rates), 2 (the same with the log lines), 0 (hidden) and back to
    // 1.
    if (sTick.netOverlayOn && InpWasKeyPressed(KEY_F7))
        sTick.netOverlayMode = (sTick.netOverlayMode + 1) % 3;
    NetTick(elapsedMs);
    // With 3 ms left over and 16 ms elapsed, the world is given 19 ms and returns what it did not
    // use.
    if (!gDedicated)
        sTick.physLeftoverMs = WorldTickGarage(elapsedMs + sTick.physLeftoverMs);
    // Comes after NetTick, so records that the network adds in this tick reach the file in the
    // same tick.
    SysWriteNetLog();
    WriteNetStats(elapsedMs);
    // A log stopped by a write of the error output or the frame lines.
    SysTellLogStops();
    // The server's tick ends here: drawing, sound, screenshots and display changes below belong to
    // the client.
    if (gDedicated) {
        ModDedicatedFrame(elapsedMs);
        return 0;
    }
    SysFrameBegin();
    GuiUpdate(elapsedMs);
    GlTick(elapsedMs);
    const int skipRest = ModClientFrame(elapsedMs);
    // Drawing the frame is the long part of it (a slow machine's frame is
    // 70 ms or more): the client's datagrams are taken off the system before
    // a flood at its port fills the buffer until the next tick.
    NetClientDrain();
    // The game module can cut the frame short. Nothing is presented then, and a waiting screenshot
    // or display change stays waiting for a tick that runs to the end.
    if (skipRest != 0)
        return 0;
    SndUpdate(elapsedMs);
    VidUpdateAll(elapsedMs);
    GuiDraw();
    // Drawn after the GUI, so the overlays lie on top of it and also appear in a screenshot.
    SysDrawStatsOverlay(elapsedMs);
    SysDrawNetOverlay(elapsedMs);
    // Must stay before SysPresent: the picture is read from the back buffer, whose content is not
    // dependable after the swap. The request is cleared whatever the result, so a failed shot is
    // not repeated every frame.
    if (sTick.screenshotRequested) {
        SysSaveScreenshot(sTick.screenshotFolder, sTick.screenshotFormat);
        sTick.screenshotRequested = 0;
    }
    SysPresent();
    // Last, so that the finished frame is shown before the window may change. A request that fails
    // stays pending and is tried again on the next complete tick.
    SysApplyDisplaySettings();
    return 0;
}

void SysFrameBegin()
{
    GlBeginFrame();
}

void SysPresent()
{
    DspPresent();
}

// ---- Statistics overlay -------------------------------------------------------

int SysSetOverlayFont(const char* fontFile)
{
    FntLoad(&sTick.overlayFont, fontFile);
    return 0;
}

// Zero means no font is held; clearing the handle keeps a second call from releasing it twice.
void SysFreeOverlayFont()
{
    if (sTick.overlayFont)
        FntRelease(sTick.overlayFont);
    sTick.overlayFont = 0;
}

int SysSetFpsOverlay(int on, int corner)
{
    sTick.fps = SysOverlay{on, corner};
    return 0;
}

int SysSetVersionOverlay(int on, int corner)
{
    sTick.version = SysOverlay{on, corner};
    return 0;
}

int SysSetRenderStats(int on, int corner)
{
    sTick.stats = SysOverlay{on, corner};
    // The scene has to be told as well, because SysDrawStatsOverlay takes its figures from there
    // through ScnQueryStats.
    ScnEnableStats(on);
    return 0;
}

// Averages over four frames: 4 frames times 1000 ms, divided by their sum. Times of 16, 17, 16 and
// 17 sum to 66 and give 60. Four zero times would divide by zero, so the sum becomes 1 and the
// answer 4000. Each call uses up a slot, so call it once a frame; after the overlay is switched
// on, older entries count until four frames have passed.
int SysFpsPush(int elapsedMs)
{
    sTick.fpsRing[sTick.fpsCounter % 4] = elapsedMs;
    sTick.fpsCounter = (sTick.fpsCounter + 1) % 4;
    int sum = sTick.fpsRing[0] + sTick.fpsRing[1] + sTick.fpsRing[2] + sTick.fpsRing[3];
    if (sum == 0)
        sum = 1;
    return 4000 / sum;
}

// What the fps overlay shows, kept where it can be read after the run: one
// line a second, with the longest frame and the frames a rider feels as a
// stutter (over 80 ms).
void SysLogFrameTime(int elapsedMs)
{
    if (!gLogFile)
        return;
    sTick.logFrames++;
    sTick.logMs += elapsedMs;
    if (elapsedMs > sTick.logLongest)
        sTick.logLongest = elapsedMs;
    if (elapsedMs > 80)
        sTick.logSlow++;
    // The line comes with the frame that completes the second: at 16 ms a frame that is the 63rd,
    // with 1008 ms. At least one frame has been counted by then, so the mean has a divisor.
    if (sTick.logMs < 1000)
        return;
    std::fprintf(gLogFile, "Frames: %d in %d ms, mean %.1f ms, longest %d ms, %d over 80 ms\n", sTick.logFrames,
                 sTick.logMs, static_cast<double>(sTick.logMs) / sTick.logFrames, sTick.logLongest, sTick.logSlow);
    std::fflush(gLogFile);
    // All four restart together; time beyond 1000 ms belongs to the line just written and is not
    // carried over.
    sTick.logFrames = sTick.logMs = sTick.logLongest = sTick.logSlow = 0;
}

// Measures widthTemplate in place of text when one is given, so the box keeps its width while the
// digits change. The 0.02 added is a margin of 0.01 on each side: a width of 0.06 at the right
// gives a box from 0.92 to 1 with the text starting at 0.93.
void SysDrawCornerText(const char* text, const char* widthTemplate, int corner)
{
    const float size = 0.03f;
    float width = 0;
    FntTextWidth(&width, sTick.overlayFont, size, widthTemplate ? widthTemplate : text);
    const float w = width + 0.02f;
    const float x = (corner & SYS_CORNER_RIGHT) ? 1 - w : 0;
    const float y = (corner & SYS_CORNER_BOTTOM) ? 1 - size : 0;
    DrwRectFilled(x, y, x + w, y + size, kBoxColour);
    FntDrawText(sTick.overlayFont, x + 0.01f, y, size, kWhite, text);
}

void SysDrawStatsOverlay(int elapsedMs)
{
    // The frame time is pushed only while this overlay is on. The template "1000" leaves room for
    // four digits, which covers the highest value SysFpsPush can return.
    if (sTick.fps.on) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d\n", SysFpsPush(elapsedMs));
        SysDrawCornerText(text, "1000", sTick.fps.corner);
    }
    if (sTick.version.on) {
        char version[MOD_TEXT_SIZE];
        ModCopyVersionString(version);
        SysDrawCornerText(version, nullptr, sTick.version.corner);
    }
    if (!sTick.stats.on)
        return;
    int tris = 0, batches[3] = {}, heightmap = 0, switches = 0, textures[3] = {};
    // Without figures from the scene, the whole panel is left out rather than drawn with zeros.
    if (ScnQueryStats(&tris, batches, &heightmap, &switches, textures) != 0)
        return;
    const float x = (sTick.stats.corner & SYS_CORNER_RIGHT) ? 0.85f : 0.0f;
    const float y = (sTick.stats.corner & SYS_CORNER_BOTTOM) ? 0.9f : 0.0f;
    // The panel is 0.15 wide and 0.1 high, so the offsets 0.85 and 0.9 put it flush with the right
    // and bottom edges. Its height is exactly the five text lines of 0.02 drawn below.
    DrwRectFilled(x, y, x + 0.15f, y + 0.1f, kBoxColour);
    char lines[5][96];
    std::snprintf(lines[0], sizeof(lines[0]), "Tris: %d", tris);
    std::snprintf(lines[1], sizeof(lines[1]), "Batches: %d [%d / %d / %d]", batches[0] + batches[1] + batches[2],
                  batches[0], batches[1], batches[2]);
    std::snprintf(lines[2], sizeof(lines[2]), "Heightmap Batches: %d", heightmap);
    std::snprintf(lines[3], sizeof(lines[3]), "Texture Switches: %d", switches);
    std::snprintf(lines[4], sizeof(lines[4]), "Textures: %d [%d / %d / %d]", textures[0] + textures[1] + textures[2],
                  textures[0], textures[1], textures[2]);
    for (int i = 0; i < 5; i++)
        FntDrawText(sTick.overlayFont, x + 0.005f, y + 0.02f * i, 0.02f, kWhite, lines[i]);
}

// ---- Network overlay ------------------------------------------------------------

int SysSetupNetDebug(int, int latencyMs, int lossPercent, const char* fontFile)
{
    NetLogEnable();
    SockSetSimulation(latencyMs, lossPercent);
    // A dedicated server draws no overlay and gets a console instead; the font is loaded for a
    // client only.
    if (gDedicated)
        SysAllocConsole();
    else
        FntLoad(&sTick.netOverlayFont, fontFile);
    sTick.netOverlayOn = 1;
    sTick.netOverlayMode = 1;
    return 0;
}

// 0 stands both for an overlay that was not set up and for one hidden with F7.
int SysGetNetOverlayMode()
{
    return sTick.netOverlayOn ? sTick.netOverlayMode : 0;
}

// Returns 1 when the overlay is off or hidden and nothing was drawn, else 0.
int SysDrawNetOverlay(int elapsedMs)
{
    if (!sTick.netOverlayOn || sTick.netOverlayMode == 0)
        return 1;
    float ratios[10] = {};
    int roundTrips[10] = {}, offsets[10] = {}, corrections[10] = {};
    NetClientGetPingHistory(ratios, roundTrips, offsets, corrections);
    // Ten columns of 0.015 fill the 0.15 wide graphs from right to left: entry 0 spans 0.135 to
    // 0.15, entry 9 spans 0 to 0.015.
    for (int i = 0; i < 10; i++) {
        const float x1 = 0.15f - 0.015f * (i + 1);
        const float x2 = 0.15f - 0.015f * i;
        // The red bar hangs from the top and shows what the ratio lacks to 1: a ratio of 1 draws
        // nothing, 0.8 a bar of 0.01, and 0 fills the box of 0.05.
        DrwRectFilled(x1, 0.1f, x2, 0.1f + (1 - ratios[i]) * 0.05f, 0xff0000ff);
        // A yellow bar, where a round trip of 100 takes up the full 0.05 of its box.
        DrwRectFilled(x1, 0.16f, x2, 0.16f + roundTrips[i] / 100.0f * 0.05f, 0xff00ffff);
        // Offsets grow from the line at 0.4, negative ones upwards: -5 gives a bar from 0.35 to
        // 0.4. The two conditionals pass the smaller y first, and 10 units either way reach the
        // edge of the outlines below.
        const float y = 0.4f + offsets[i] * 0.01f;
        DrwRectFilled(x1, y < 0.4f ? y : 0.4f, x2, y < 0.4f ? 0.4f : y, 0xffff00ff);
    }
    DrwRectOutline(0, 0.1f, 0.15f, 0.15f, kWhite);
    DrwRectOutline(0, 0.16f, 0.15f, 0.21f, kWhite);
    DrwRectOutline(0, 0.3f, 0.15f, 0.4f, kWhite);
    DrwRectOutline(0, 0.4f, 0.15f, 0.5f, kWhite);
    if (sTick.netOverlayMode == 2) {
        int count = 0;
        NetLogCount(&count);
        // Shows the newest 20 records at most: a count of 137 starts at 117. Twenty rows of 0.02
        // fill the box from 0.55 to 0.95 exactly.
        const int first = count - 20 > 0 ? count - 20 : 0;
        if (count > first)
            DrwRectFilled(0.65f, 0.55f, 1, 0.95f, kBoxColour);
        for (int i = first; i < count; i++) {
            NetLogRecord record;
            // The row is worked out from the index, so a record that cannot be read leaves its row
            // blank and the others keep their places.
            if (NetLogGet(i, &record) != 0)
                continue;
            char line[NET_LOG_LINE_SIZE];
            NetLogLine(&record, 1, line, sizeof(line));
            FntDrawText(sTick.netOverlayFont, 0.65f, 0.55f + 0.02f * (i - first), 0.02f, kWhite, line);
        }
    }
    // The rates are renewed about once a second and kept in sTick in between, so the figures stay
    // readable instead of flickering with every frame.
    sTick.overlayRateMs += elapsedMs;
    if (sTick.overlayRateMs > 1000) {
        int64_t received = 0, sent = 0;
        SockGetTraffic(&received, &sent);
        sTick.downRate = RateOf(received, sTick.overlayReceived, sTick.overlayRateMs);
        sTick.upRate = RateOf(sent, sTick.overlaySent, sTick.overlayRateMs);
        sTick.overlayRateMs = 0;
        sTick.overlayReceived = received;
        sTick.overlaySent = sent;
    }
    int ping = 0;
    NetClientGetPing(-1, &ping);
    char text[64];
    std::snprintf(text, sizeof(text), "Ping: %d", ping);
    FntDrawText(sTick.netOverlayFont, 0.01f, 0.63f, 0.02f, kWhite, text);
    // The unit printed as b/s is bytes per second, as RateOf computes it.
    std::snprintf(text, sizeof(text), "D/R: %u b/s", sTick.downRate);
    FntDrawText(sTick.netOverlayFont, 0.01f, 0.65f, 0.02f, kWhite, text);
    std::snprintf(text, sizeof(text), "U/R: %u b/s", sTick.upRate);
    FntDrawText(sTick.netOverlayFont, 0.01f, 0.67f, 0.02f, kWhite, text);
    return 0;
}

// ---- Screenshots ------------------------------------------------------------------

int SysRequestScreenshot(const char* folder)
{
    // Only notes the wish; SysFrameTick takes the picture once the frame is drawn. A second
    // request before then replaces the folder, and a single image results.
    StrCopy(sTick.screenshotFolder, sizeof(sTick.screenshotFolder), folder);
    sTick.screenshotRequested = 1;
    return 0;
}

static void ScreenshotPath(char* out, int size, const char* folder, int number, const char* extension)
{
    // Folder "shots", number 7 and extension "jpg" give shots\screen007.jpg.
    std::snprintf(out, size, "%s\\screen%03d.%s", folder, number, extension);
}

// Returns the lowest free number, so gaps are filled: with 000 and 002 present the answer is 1.
// Each extension is counted on its own, and -1 means that all 1000 names are taken.
int SysFindScreenshotNumber(const char* folder, const char* extension)
{
    for (int n = 0; n < 1000; n++) {
        char path[STR_PATH_SIZE + 32];
        ScreenshotPath(path, sizeof(path), folder, n, extension);
        FILE* f = PlatFileOpen(path, "rb");
        if (!f)
            return n;
        std::fclose(f);
    }
    return -1;
}

// The image-writer types and the channel order and row flags of a buffer
// read back from GL.
static const int kImgTga = 1;
static const int kImgJpeg = 3;
static const int kChannelsRgba = 1;
static const int kRowsInBufferOrder = 2;

// The image goes to a temporary beside its name and takes the name only
// once whole: a file-size limit or a full disk would otherwise leave a
// screenshot cut short under a name the next one skips. 0, or 1 after a
// "Not written" line, with nothing left behind.
static int WriteShotWhole(const char* path, int kind, int bitsOrQuality, const uint8_t* pixels, int width, int height)
{
    // The buffer is 8 bytes larger than the callers' path buffers, which leaves room for the added
    // ".tmp".
    char temp[STR_PATH_SIZE + 40];
    std::snprintf(temp, sizeof(temp), "%s.tmp", path);
    if (ImgWrite(temp, kind, bitsOrQuality, pixels, width, height, 0, kChannelsRgba, kRowsInBufferOrder) == 0 &&
        PlatReplaceFile(temp, path) == 0)
        return 0;
    // Reached when either the write or the renaming failed, so a partial temporary does not stay
    // behind.
    PlatRemoveFile(temp);
    PlatLogError("Not written: %s", path);
    return 1;
}

int SysSaveScreenshot(const char* folder, int format)
{
    // Checked first, so an unknown format creates no folder.
    if (format != SYS_SHOT_TGA && format != SYS_SHOT_JPEG)
        return 1;
    const char* extension = format == SYS_SHOT_TGA ? "tga" : "jpg";
    PlatMakeDir(folder);
    const int n = SysFindScreenshotNumber(folder, extension);
    if (n < 0)
        return 1;
    int width = 0, height = 0;
    SysGetClientSize(&width, &height);
    // The limit also protects the size below: 16384 x 16384 x 4 is 1073741824, which still fits an
    // int. A window without area is refused too.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 1;
    uint8_t* pixels = static_cast<uint8_t*>(MemAlloc(width * height * 4));
    if (!pixels)
        return 1;
    GlReadBackBuffer(width, height, pixels);
    char path[STR_PATH_SIZE + 32];
    ScreenshotPath(path, sizeof(path), folder, n, extension);
    // The third argument depends on the type: 24 bits per pixel for TGA, quality 90 for JPEG.
    const int result = format == SYS_SHOT_TGA ? WriteShotWhole(path, kImgTga, 24, pixels, width, height)
                                              : WriteShotWhole(path, kImgJpeg, 90, pixels, width, height);
    MemFree(pixels);
    return result;
}

// Renders the scene once more into an offscreen target of the size given to
// SysScreenshotConfigure, and writes it as TGA. Only the scene is drawn, so the GUI and the
// overlays are absent from the image.
int SysScreenshotHighRes(const char* folder)
{
    const int n = SysFindScreenshotNumber(folder, "tga");
    if (n < 0)
        return 1;
    const int width = sTick.hrsWidth, height = sTick.hrsHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 1;
    if (RtCreateOffscreen(width, height, sTick.hrsSamples) != 0)
        return 1;
    uint8_t* pixels = static_cast<uint8_t*>(MemAlloc(width * height * 4));
    if (!pixels) {
        // The target already exists at this point, so this exit has to delete it as well.
        RtDeleteOffscreen();
        return 1;
    }
    PlatMakeDir(folder);
    // Bound before GlBeginFrame, so that the frame is begun on the offscreen target and not on the
    // window.
    RtBindOffscreen();
    GlBeginFrame();
    int timeMs = 0;
    // Takes the time of the last frame rather than a new one, so the image shows the same moment
    // as the screen.
    ScnGetLastFrameTime(&timeMs);
    ScnRenderFrame(timeMs);
    // The pixels have to be fetched while the target is still bound; after that, unbinding comes
    // before deletion, so the target is not deleted while in use.
    RtReadPixels(width, height, pixels);
    char path[STR_PATH_SIZE + 32];
    ScreenshotPath(path, sizeof(path), folder, n, "tga");
    const int result = WriteShotWhole(path, kImgTga, 24, pixels, width, height);
    RtUnbind();
    RtDeleteOffscreen();
    MemFree(pixels);
    return result;
}
