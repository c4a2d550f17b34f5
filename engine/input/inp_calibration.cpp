// The calibration workflow of the options dialog (measured ranges, a working
// copy, commit and cancel) and the per-profile file "calib.txt".
#include "engine/input/inp_joystick.h"
#include "engine/input/inp_joystick_table.h"

#include "engine/core/file_replace.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Measures how far joystick axes travel, turns that into a minimum, maximum and centre per slot,
// and keeps the results in a saved table that is read from and written to text. A session copies
// the saved values into a working copy, resets and widens the measured ranges while the player
// moves the axes, stores them as the working copy, and ends in commit or cancel. The shared
// joystick table holds all of this state: below count, saved[i] belongs to joysticks[i], and
// higher entries are for absent devices. Loading parses the whole text before it touches that
// table.
static JoystickTable& sJoy = InpJoystickTable();

// ---- Ranges and the working copy --------------------------------------------

int InpResetAxisRanges()
{
    // Both ends collapse onto the present reading, because InpWidenAxisRanges can only push them
    // outwards. Without this an extreme from an earlier session would survive.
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
            // Two separate tests, not an else-if chain, so each end is judged on its own. After a
            // reset at 500, readings of 300 and 900 leave the range 300 to 900.
            if (j.current.axes[s] < a.measuredMin)
                a.measuredMin = j.current.axes[s];
            if (j.current.axes[s] > a.measuredMax)
                a.measuredMax = j.current.axes[s];
        }
    }
    return 0;
}

// The reading at the moment of the call becomes the centre, so the axes must be at rest by then.
// An axis swept from 100 to 900 and released at 480 is stored with 480 as its centre.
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
            // Starting from the saved values means that a commit without any measuring writes the
            // same calibration back.
            a.working = sJoy.saved[i].axes[s];
            a.usesWorking = 1;
        }
    }
    return 0;
}

// Dropping the flag is enough to cancel: the saved entries were not touched, and the leftover
// working values are overwritten by the next InpBeginCalibration.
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
    // Copies the working values of every attached device, measured or not, so InpBeginCalibration
    // must have filled them first. Identity and axis list are written too, since SameLayout needs
    // them to recognise the device on a later load.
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

void InpFormatGuid(const uint8_t g[16], char out[37])
{
    // The first three fields are assembled low byte first: bytes 78 56 34 12 print as 12345678.
    // The cast keeps a top byte of 80 or more from being shifted into the sign bit of an int. The
    // remaining eight bytes print in stored order.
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

// Reverses InpFormatGuid and accepts either letter case. The output is written only after all 16
// bytes have been read, so a refused text leaves it untouched.
static bool ParseGuid(std::string_view text, uint8_t g[16])
{
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    uint8_t bytes[16]; // in text order
    int n = 0;
    // Steps by digit pairs and hops over a dash when it lands on one: after the pairs at 0, 2, 4
    // and 6 it meets the dash at 8 and reads on from 9.
    for (size_t i = 0; i < text.size(); i += 2) {
        if (text[i] == '-')
            i++;
        // A dash out of its place would shift the pairs past the text's end.
        if (i + 1 >= text.size())
            return false;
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

// Walks through the split lines with one shared cursor. The views point into the caller's text,
// which must outlive the reader.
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
        // The limit of 15 characters leaves room for the terminator that strtol needs, as a view
        // has none.
        if (!Token(&t) || t.size() > 15)
            return false;
        char buf[16];
        std::memcpy(buf, t.data(), t.size());
        buf[t.size()] = 0;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(buf, &end, 10);
        // The whole token must be a number, so "12x" fails. The explicit range test matters where
        // long is wider than int; errno covers values that overflow long itself.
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
    // Using <= also takes in a last line without a newline. Text that ends in a newline gains one
    // blank line, which Token skips.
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
        // The name is read raw, right after the GUID, because it may be blank or carry spaces at
        // its ends. Token would skip a blank name and take the axis count in its place.
        if (!r.Line(&t))
            return false;
        // A long name is cut to leave one byte, which the zeroed entry already holds as
        // terminator.
        const size_t nameLength = t.size() < sizeof(e.product) - 1 ? t.size() : sizeof(e.product) - 1;
        std::memcpy(e.product, t.data(), nameLength);
        if (!r.Int(&e.axisCount) || e.axisCount < 0 || e.axisCount > INP_JOY_SLOTS)
            return false;
        for (int a = 0; a < e.axisCount; a++) {
            int slot = 0;
            if (!r.Int(&slot) || slot < 0 || slot >= INP_JOY_SLOTS)
                return false;
            e.axisList[a] = slot;
            // Calibrations are indexed by slot, whereas axisList is indexed by axis number. With
            // slot 5 listed first, axisList[0] is 5 and the values go to axes[5].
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

// The axis order counts as well as the identity, because bindings name an axis by its position in
// that list.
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
    // The error state has to be read before fclose ends the stream.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    std::vector<SavedCalibration> entries;
    if (readFailed || !ParseCalibration(text, &entries)) {
        PlatLogError("%s: not a calibration file, ignored", path);
        return 1;
    }
    for (const SavedCalibration& e : entries) {
        int match = -1;
        // savedCount grows as entries are appended, so a duplicate later in the file finds the
        // earlier one and replaces it.
        for (int i = 0; i < sJoy.savedCount && match < 0; i++) {
            if (SameLayout(sJoy.saved[i], e))
                match = i;
        }
        if (match >= 0) {
            sJoy.saved[match] = e;
            // Only indexes below count have an attached joystick to flag; a match further up just
            // updates the stored entry.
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
    // Runs to savedCount rather than count, so absent devices are written too. The order of the
    // values must stay in step with ParseCalibration.
    for (int i = 0; i < sJoy.savedCount; i++) {
        const SavedCalibration& e = sJoy.saved[i];
        char guid[37];
        InpFormatGuid(e.guid, guid);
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
