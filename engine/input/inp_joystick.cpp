// The joystick table, quirks, calibration and "calib.txt". Devices are found
// once at start; each keeps its index (the device index of bindings) for the
// whole run. A device opened at the first attach stays open until shutdown:
// a detach only stops reading it, so force effects survive display changes.
#include "engine/input/inp_joystick.h"

#include "engine/core/cfg_file.h"
#include "engine/core/file_replace.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_joystick.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct AxisSlot {
    int present;
    int axisIndex;
    int usesWorking; // the working calibration while calibrating, else the saved entry's
    AxisCalibration working;
    int measuredMin, measuredMax;
    int ffActuator;
    char caption[24];
};

struct Joystick {
    uint8_t guid[16];
    char instanceName[64];
    int fileCalibration;
    char product[64];
    char display[64];
    char caption[68];
    AxisSlot slots[INP_JOY_SLOTS];
    int sliderCount;
    int axisCount;
    int axisList[INP_JOY_SLOTS];
    int forceFeedback;
    int handle; // platform handle, 0 while not open
    PlatJoyState current, reference;
    char hatCaptions[4][20];
    uint8_t hatUdlr[4];
    char buttonCaptions[32][20];
};

struct SavedCalibration {
    uint8_t guid[16];
    char product[64];
    AxisCalibration axes[INP_JOY_SLOTS];
    int axisCount;
    int axisList[INP_JOY_SLOTS];
};

struct JoystickQuirk {
    char name[100];
    uint8_t axes[INP_JOY_SLOTS]; // x, y, z, rx, ry, rz, slider 1, slider 2
    uint8_t hats[4];
    uint8_t buttons[32];
};

static const char* const kSlotNames[INP_JOY_SLOTS] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider1", "Slider2"};
static const int kReopenPolls = 120; // a gone device is looked for about every two seconds

static struct {
    int started;
    int reading; // between attach and detach
    int count;
    Joystick joysticks[INP_MAX_JOYSTICKS];
    int savedCount;
    SavedCalibration saved[INP_MAX_JOYSTICKS];
    int quirkCount;
    JoystickQuirk quirks[INP_MAX_QUIRKS];
    int pollsSinceReopen;
} sJoy;

float InpCalibrate(const AxisCalibration* c, int raw)
{
    if (raw > c->centre) {
        const int half = c->max - c->centre;
        return half < 1 ? 0.0f : static_cast<float>(raw - c->centre) / half;
    }
    const int half = c->centre - c->min;
    return half < 1 ? 0.0f : static_cast<float>(raw - c->centre) / half;
}

static Joystick* Get(int joystick)
{
    return (joystick >= 0 && joystick < sJoy.count) ? &sJoy.joysticks[joystick] : nullptr;
}

static AxisCalibration* SlotCalibration(int joystick, int slot)
{
    Joystick& j = sJoy.joysticks[joystick];
    return j.slots[slot].usesWorking ? &j.slots[slot].working : &sJoy.saved[joystick].axes[slot];
}

static int SlotOfName(const char* name)
{
    for (int s = 0; s < INP_JOY_SLOTS; s++) {
        if (name && StrICmp1252(name, kSlotNames[s]) == 0)
            return s;
    }
    return -1;
}

// ---- Start ------------------------------------------------------------------

static void ReadQuirks(const char* file)
{
    sJoy.quirkCount = 0;
    int cfg = 0;
    if (!file || CfgOpen(&cfg, file) != 0)
        return;
    static const char* const kAxisKeys[INP_JOY_SLOTS] = {"x", "y", "z", "rx", "ry", "rz", "slider1", "slider2"};
    for (int i = 0; i < INP_MAX_QUIRKS; i++) {
        JoystickQuirk q{};
        if (CfgReadString(cfg, q.name, sizeof(q.name), "joystick%d/name", i) != 0)
            break;
        int v = 0;
        for (int s = 0; s < INP_JOY_SLOTS; s++) {
            v = 0;
            CfgReadInt(cfg, &v, "joystick%d/%s", i, kAxisKeys[s]);
            q.axes[s] = v != 0;
        }
        for (int h = 0; h < 4; h++) {
            v = 0;
            CfgReadInt(cfg, &v, "joystick%d/pov%d", i, h + 1);
            q.hats[h] = v != 0;
        }
        for (int b = 0; b < 32; b++) {
            v = 0;
            CfgReadInt(cfg, &v, "joystick%d/button%d", i, b + 1);
            q.buttons[b] = v != 0;
        }
        sJoy.quirks[sJoy.quirkCount++] = q;
    }
    CfgClose(cfg);
}

static void AddJoystick(const PlatJoyInfo& info)
{
    Joystick& j = sJoy.joysticks[sJoy.count];
    j = Joystick{};
    StrCopy(j.product, sizeof(j.product), info.name);
    StrCopy(j.display, sizeof(j.display), info.name);
    int counter = 1;
    for (int k = 0; k < sJoy.count; k++) {
        if (StrICmp1252(sJoy.joysticks[k].display, j.display) == 0) {
            counter++;
            std::snprintf(j.display, sizeof(j.display), "%.56s (%d)", info.name, counter);
        }
    }
    std::memcpy(j.guid, info.guid, 16);
    StrCopy(j.instanceName, sizeof(j.instanceName), info.name);
    j.forceFeedback = info.forceFeedback;
    // SDL axis i is slot i: X..Rz, then the first two sliders.
    for (int s = 0; s < info.axes && s < INP_JOY_SLOTS; s++) {
        j.slots[s].present = 1;
        j.slots[s].axisIndex = j.axisCount;
        j.slots[s].ffActuator = info.forceFeedback;
        j.axisList[j.axisCount++] = s;
    }
    j.sliderCount = j.axisCount > 6 ? j.axisCount - 6 : 0;
    for (uint32_t& hat : j.current.hats)
        hat = PLAT_JOY_HAT_CENTRED;
    j.reference = j.current;
    sJoy.count++;
}

void InpBindSavedCalibration()
{
    sJoy.savedCount = sJoy.count;
    for (int i = 0; i < sJoy.count; i++) {
        const Joystick& j = sJoy.joysticks[i];
        SavedCalibration& e = sJoy.saved[i];
        std::memcpy(e.guid, j.guid, 16);
        StrCopy(e.product, sizeof(e.product), j.product);
        e.axisCount = j.axisCount;
        std::memcpy(e.axisList, j.axisList, sizeof(e.axisList));
        for (int s = 0; s < INP_JOY_SLOTS; s++)
            sJoy.joysticks[i].slots[s].usesWorking = 0;
    }
}

int InpStartJoysticks(const char* quirkFile)
{
    sJoy.count = 0;
    sJoy.savedCount = 0;
    sJoy.reading = 0;
    std::memset(sJoy.saved, 0, sizeof(sJoy.saved));
    int failed = 0;
    if (PlatJoyInit() != 0) {
        failed = 1;
    } else {
        sJoy.started = 1;
        const int n = PlatJoyCount();
        for (int index = 0; index < n && sJoy.count < INP_MAX_JOYSTICKS; index++) {
            PlatJoyInfo info;
            if (PlatJoyDescribe(index, &info) == 0)
                AddJoystick(info);
        }
    }
    ReadQuirks(quirkFile);
    InpBindSavedCalibration();
    return failed;
}

int InpOpenJoysticks()
{
    // A device that will not open is skipped; the others still work.
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        if (j.handle == 0)
            j.handle = PlatJoyOpen(j.guid);
    }
    sJoy.reading = 1;
    return 0;
}

int InpCloseJoysticks()
{
    sJoy.reading = 0;
    return 0;
}

void InpStopJoysticks()
{
    for (int i = 0; i < sJoy.count; i++) {
        PlatJoyClose(sJoy.joysticks[i].handle);
        sJoy.joysticks[i].handle = 0;
    }
    if (sJoy.started)
        PlatJoyShutdown();
    sJoy.started = 0;
    sJoy.reading = 0;
}

// ---- Poll -------------------------------------------------------------------

// A device that has gone reads at rest, axes on their centres: its last state
// would hold a throttle open.
static void SetAtRest(int index)
{
    Joystick& j = sJoy.joysticks[index];
    std::memset(&j.current, 0, sizeof(j.current));
    for (uint32_t& hat : j.current.hats)
        hat = PLAT_JOY_HAT_CENTRED;
    for (int s = 0; s < INP_JOY_SLOTS; s++)
        j.current.axes[s] = SlotCalibration(index, s)->centre;
}

void InpPollJoysticks()
{
    if (!sJoy.reading)
        return;
    PlatJoyUpdate();
    const bool tryReopen = ++sJoy.pollsSinceReopen >= kReopenPolls;
    if (tryReopen)
        sJoy.pollsSinceReopen = 0;
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        if (j.handle && !PlatJoyIsAttached(j.handle)) {
            PlatJoyClose(j.handle);
            j.handle = 0;
        }
        if (j.handle == 0 && tryReopen)
            j.handle = PlatJoyOpen(j.guid);
        if (j.handle == 0 || PlatJoyRead(j.handle, &j.current) != 0) {
            SetAtRest(i);
            continue;
        }
        for (int q = 0; q < sJoy.quirkCount; q++) {
            const JoystickQuirk& quirk = sJoy.quirks[q];
            if (StrICmp1252(quirk.name, j.product) != 0)
                continue;
            for (int s = 0; s < INP_JOY_SLOTS; s++) {
                if (quirk.axes[s])
                    j.current.axes[s] = SlotCalibration(i, s)->centre;
            }
            for (int h = 0; h < 4; h++) {
                if (quirk.hats[h])
                    j.current.hats[h] = PLAT_JOY_HAT_CENTRED;
            }
            for (int b = 0; b < 32; b++) {
                if (quirk.buttons[b])
                    j.current.buttons[b] = 0;
            }
        }
    }
}

// ---- Services ---------------------------------------------------------------

int InpGetJoystickCount(int* out)
{
    *out = sJoy.count;
    return 0;
}

int InpGetJoystickName(int joystick, char* out)
{
    const Joystick* j = Get(joystick);
    out[0] = 0;
    if (!j)
        return 1;
    StrCopy(out, sizeof(j->display), j->display);
    return 0;
}

int InpGetJoystickAxisCount(int joystick, int* out)
{
    const Joystick* j = Get(joystick);
    *out = j ? j->axisCount : 0;
    return j ? 0 : 1;
}

int InpGetJoystickAxisName(int joystick, int axis, char* out)
{
    out[0] = 0;
    if (!Get(joystick) || axis < 0 || axis >= INP_JOY_SLOTS)
        return 1;
    StrCopy(out, 8, kSlotNames[axis]);
    return 0;
}

int InpGetJoystickAxisRaw(int joystick, int axis, int* out)
{
    *out = 0;
    const Joystick* j = Get(joystick);
    if (!j || axis < 0 || axis >= INP_JOY_SLOTS)
        return 1;
    *out = j->current.axes[axis];
    return 0;
}

int InpGetJoystickAxisRange(int joystick, int axis, int* min, int* max)
{
    *min = *max = 0;
    const Joystick* j = Get(joystick);
    if (!j || axis < 0 || axis >= INP_JOY_SLOTS || !j->slots[axis].present)
        return 1;
    *min = j->slots[axis].measuredMin;
    *max = j->slots[axis].measuredMax;
    return 0;
}

int InpResetAxisRanges()
{
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        for (int s = 0; s < INP_JOY_SLOTS; s++)
            j.slots[s].measuredMin = j.slots[s].measuredMax = j.current.axes[s];
    }
    return 0;
}

int InpWidenAxisRanges()
{
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        for (int s = 0; s < INP_JOY_SLOTS; s++) {
            AxisSlot& a = j.slots[s];
            if (j.current.axes[s] < a.measuredMin)
                a.measuredMin = j.current.axes[s];
            if (j.current.axes[s] > a.measuredMax)
                a.measuredMax = j.current.axes[s];
        }
    }
    return 0;
}

int InpStoreAxisCalibration()
{
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        for (int s = 0; s < INP_JOY_SLOTS; s++)
            j.slots[s].working = {j.slots[s].measuredMin, j.slots[s].measuredMax, j.current.axes[s]};
    }
    return 0;
}

int InpBeginCalibration()
{
    for (int i = 0; i < sJoy.count; i++) {
        for (int s = 0; s < INP_JOY_SLOTS; s++) {
            AxisSlot& a = sJoy.joysticks[i].slots[s];
            a.working = sJoy.saved[i].axes[s];
            a.usesWorking = 1;
        }
    }
    return 0;
}

int InpCancelCalibration()
{
    for (int i = 0; i < sJoy.count; i++) {
        for (int s = 0; s < INP_JOY_SLOTS; s++)
            sJoy.joysticks[i].slots[s].usesWorking = 0;
    }
    return 0;
}

int InpCommitCalibration()
{
    // Entries of devices not plugged in today stay: the wheel left in its
    // box keeps its calibration for the day it comes back.
    if (sJoy.savedCount < sJoy.count)
        sJoy.savedCount = sJoy.count;
    for (int i = 0; i < sJoy.count; i++) {
        Joystick& j = sJoy.joysticks[i];
        SavedCalibration& e = sJoy.saved[i];
        std::memcpy(e.guid, j.guid, 16);
        StrCopy(e.product, sizeof(e.product), j.product);
        e.axisCount = j.axisCount;
        std::memcpy(e.axisList, j.axisList, sizeof(e.axisList));
        for (int s = 0; s < INP_JOY_SLOTS; s++) {
            e.axes[s] = j.slots[s].working;
            j.slots[s].usesWorking = 0;
        }
    }
    return 0;
}

// ---- Calibration file -------------------------------------------------------
//
// "calib.txt", one value per line:
//   entry count
//   per entry: "{", instance GUID (8-4-4-4-12 hex digits), product name,
//   axis count, per axis its slot then centre, min and max, "}"

static void FormatGuid(const uint8_t g[16], char out[37])
{
    const unsigned d1 = g[0] | g[1] << 8 | g[2] << 16 | static_cast<unsigned>(g[3]) << 24;
    const unsigned d2 = g[4] | g[5] << 8;
    const unsigned d3 = g[6] | g[7] << 8;
    std::snprintf(out, 37, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", d1, d2, d3, g[8], g[9], g[10], g[11],
                  g[12], g[13], g[14], g[15]);
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static bool ParseGuid(std::string_view text, uint8_t g[16])
{
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    uint8_t bytes[16]; // in text order
    int n = 0;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (text[i] == '-')
            i++;
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0 || n >= 16)
            return false;
        bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (n != 16)
        return false;
    // The first three fields are numbers, stored little-endian.
    g[0] = bytes[3], g[1] = bytes[2], g[2] = bytes[1], g[3] = bytes[0];
    g[4] = bytes[5], g[5] = bytes[4];
    g[6] = bytes[7], g[7] = bytes[6];
    std::memcpy(g + 8, bytes + 8, 8);
    return true;
}

struct LineReader {
    std::vector<std::string_view> lines;
    size_t next = 0;

    bool Line(std::string_view* out)
    {
        if (next >= lines.size())
            return false;
        *out = lines[next++];
        return true;
    }
    // The next non-blank line, trimmed.
    bool Token(std::string_view* out)
    {
        while (next < lines.size()) {
            std::string_view t = lines[next++];
            while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
                t.remove_prefix(1);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
                t.remove_suffix(1);
            if (!t.empty()) {
                *out = t;
                return true;
            }
        }
        return false;
    }
    bool Int(int* out)
    {
        std::string_view t;
        if (!Token(&t) || t.size() > 15)
            return false;
        char buf[16];
        std::memcpy(buf, t.data(), t.size());
        buf[t.size()] = 0;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(buf, &end, 10);
        if (end == buf || *end != 0 || errno != 0 || v < -2147483647L - 1 || v > 2147483647L)
            return false;
        *out = static_cast<int>(v);
        return true;
    }
};

// Parses the whole text into entries; false on any fault, so a damaged file
// changes nothing.
static bool ParseCalibration(const std::string& text, std::vector<SavedCalibration>* out)
{
    LineReader r;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        r.lines.push_back(line);
        start = end + 1;
    }
    int count = 0;
    if (!r.Int(&count) || count < 0)
        return false;
    if (count > INP_MAX_JOYSTICKS)
        count = INP_MAX_JOYSTICKS;
    for (int k = 0; k < count; k++) {
        SavedCalibration e{};
        std::string_view t;
        if (!r.Token(&t) || t != "{")
            return false;
        if (!r.Token(&t) || !ParseGuid(t, e.guid))
            return false;
        if (!r.Line(&t))
            return false;
        const size_t nameLength = t.size() < sizeof(e.product) - 1 ? t.size() : sizeof(e.product) - 1;
        std::memcpy(e.product, t.data(), nameLength);
        if (!r.Int(&e.axisCount) || e.axisCount < 0 || e.axisCount > INP_JOY_SLOTS)
            return false;
        for (int a = 0; a < e.axisCount; a++) {
            int slot = 0;
            if (!r.Int(&slot) || slot < 0 || slot >= INP_JOY_SLOTS)
                return false;
            e.axisList[a] = slot;
            AxisCalibration& c = e.axes[slot];
            if (!r.Int(&c.centre) || !r.Int(&c.min) || !r.Int(&c.max))
                return false;
        }
        if (!r.Token(&t) || t != "}")
            return false;
        out->push_back(e);
    }
    return true;
}

static bool SameLayout(const SavedCalibration& a, const SavedCalibration& b)
{
    if (std::memcmp(a.guid, b.guid, 16) != 0 || std::strcmp(a.product, b.product) != 0 || a.axisCount != b.axisCount)
        return false;
    for (int i = 0; i < a.axisCount; i++) {
        if (a.axisList[i] != b.axisList[i])
            return false;
    }
    return true;
}

int InpLoadCalibration(const char* path)
{
    FILE* file = PlatFileOpen(path, "rb");
    if (!file)
        return 1;
    std::string text;
    char buffer[4096];
    size_t n = 0;
    // A calibration file is a few kilobytes; anything huge is not ours.
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    std::vector<SavedCalibration> entries;
    if (readFailed || !ParseCalibration(text, &entries)) {
        std::fprintf(stderr, "%s: not a calibration file, ignored\n", path);
        return 1;
    }
    for (const SavedCalibration& e : entries) {
        int match = -1;
        for (int i = 0; i < sJoy.savedCount && match < 0; i++) {
            if (SameLayout(sJoy.saved[i], e))
                match = i;
        }
        if (match >= 0) {
            sJoy.saved[match] = e;
            if (match < sJoy.count)
                sJoy.joysticks[match].fileCalibration = 1;
        } else if (sJoy.savedCount < INP_MAX_JOYSTICKS) {
            sJoy.saved[sJoy.savedCount++] = e;
        }
    }
    return 0;
}

int InpSaveCalibration(const char* path)
{
    FileReplace out;
    if (FileReplaceBegin(&out, path) != 0)
        return 1;
    std::fprintf(out.file, "%d\n", sJoy.savedCount);
    for (int i = 0; i < sJoy.savedCount; i++) {
        const SavedCalibration& e = sJoy.saved[i];
        char guid[37];
        FormatGuid(e.guid, guid);
        std::fprintf(out.file, "{\n%s\n%s\n%d\n", guid, e.product, e.axisCount);
        for (int a = 0; a < e.axisCount; a++) {
            const int slot = e.axisList[a];
            const AxisCalibration& c = e.axes[slot];
            std::fprintf(out.file, "%d\n%d\n%d\n%d\n", slot, c.centre, c.min, c.max);
        }
        std::fprintf(out.file, "}\n");
    }
    return FileReplaceCommit(&out);
}

// ---- For bindings and controller profiles -----------------------------------

const AxisCalibration* InpGetAxisCalibration(int joystick, int slot)
{
    const Joystick* j = Get(joystick);
    if (!j || slot < 0 || slot >= INP_JOY_SLOTS || !j->slots[slot].present)
        return nullptr;
    return SlotCalibration(joystick, slot);
}

int InpGetJoystickSlotRaw(int joystick, int slot)
{
    const Joystick* j = Get(joystick);
    return (j && slot >= 0 && slot < INP_JOY_SLOTS) ? j->current.axes[slot] : 0;
}

int InpHasFileCalibration(int joystick)
{
    const Joystick* j = Get(joystick);
    return j ? j->fileCalibration : 0;
}

int InpSetAxisCalibrationByName(int joystick, const char* axis, int min, int max, int centre)
{
    const int slot = SlotOfName(axis);
    if (!Get(joystick) || slot < 0)
        return 1;
    sJoy.saved[joystick].axes[slot] = {min, max, centre};
    return 0;
}

int InpGetJoystickProduct(int joystick, char* out, int size)
{
    const Joystick* j = Get(joystick);
    StrCopy(out, size, j ? j->product : "");
    return j ? 0 : 1;
}

int InpFormatJoystickGuid(int joystick, char* out)
{
    const Joystick* j = Get(joystick);
    out[0] = 0;
    if (!j)
        return 1;
    FormatGuid(j->guid, out);
    return 0;
}

int InpSetJoystickCaption(int joystick, const char* caption)
{
    Joystick* j = Get(joystick);
    if (!j)
        return 1;
    StrCopy(j->caption, sizeof(j->caption), caption ? caption : "");
    return 0;
}

int InpGetJoystickCaption(int joystick, char* out, int size)
{
    const Joystick* j = Get(joystick);
    StrCopy(out, size, j ? j->caption : "");
    return j ? 0 : 1;
}

int InpSetAxisCaption(int joystick, const char* axis, const char* caption)
{
    Joystick* j = Get(joystick);
    const int slot = SlotOfName(axis);
    if (!j || slot < 0)
        return 1;
    StrCopy(j->slots[slot].caption, sizeof(j->slots[slot].caption), caption ? caption : "");
    return 0;
}

int InpGetAxisCaption(int joystick, int slot, char* out, int size)
{
    const Joystick* j = Get(joystick);
    const bool ok = j && slot >= 0 && slot < INP_JOY_SLOTS;
    StrCopy(out, size, ok ? j->slots[slot].caption : "");
    return ok ? 0 : 1;
}

int InpSetButtonCaption(int joystick, int button, const char* caption)
{
    Joystick* j = Get(joystick);
    if (!j || button < 0 || button >= 32)
        return 1;
    StrCopy(j->buttonCaptions[button], sizeof(j->buttonCaptions[button]), caption ? caption : "");
    return 0;
}

int InpGetButtonCaption(int joystick, int button, char* out, int size)
{
    const Joystick* j = Get(joystick);
    const bool ok = j && button >= 0 && button < 32;
    StrCopy(out, size, ok ? j->buttonCaptions[button] : "");
    return ok ? 0 : 1;
}

int InpSetPovCaption(int joystick, int hat, const char* caption, int udlrFlags)
{
    Joystick* j = Get(joystick);
    if (!j || hat < 0 || hat >= 4)
        return 1;
    StrCopy(j->hatCaptions[hat], sizeof(j->hatCaptions[hat]), caption ? caption : "");
    j->hatUdlr[hat] = static_cast<uint8_t>(udlrFlags);
    return 0;
}

int InpGetPovCaption(int joystick, int hat, char* out, int size)
{
    const Joystick* j = Get(joystick);
    const bool ok = j && hat >= 0 && hat < 4;
    StrCopy(out, size, ok ? j->hatCaptions[hat] : "");
    return ok ? 0 : 1;
}

int InpGetJoystickButton(int joystick, int button)
{
    const Joystick* j = Get(joystick);
    return (j && button >= 0 && button < 32) ? (j->current.buttons[button] & 0x80) != 0 : 0;
}

uint32_t InpGetJoystickHat(int joystick, int hat)
{
    const Joystick* j = Get(joystick);
    return (j && hat >= 0 && hat < 4) ? j->current.hats[hat] : PLAT_JOY_HAT_CENTRED;
}
