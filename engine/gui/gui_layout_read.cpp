// Tokens and values of the layout files.
#include "engine/gui/gui_layout_read.h"

#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/gui/gui_state.h"

#include <cstdint>
#include <cstring>

bool GuiIsKey(const char* token, const char* key)
{
    return StrICmp1252(token, key) == 0;
}

int GuiReadToken(GuiReader* r, char* tok)
{
    // One byte more than a token may use, so a token that is too long shows: with a size of 112,
    // text of 111 characters fits, and a length of 112 means it must be cut.
    char buf[GUI_TOKEN_SIZE + 1];
    buf[0] = '\0';
    VfsReadToken(r->file, buf, sizeof(buf));
    if (std::strlen(buf) > GUI_TOKEN_SIZE - 1) {
        buf[GUI_TOKEN_SIZE - 1] = '\0';
        GuiLog("%s: a token longer than %d characters was cut: %.40s...", r->path, GUI_TOKEN_SIZE - 1, buf);
    }
    // Copies all GUI_TOKEN_SIZE bytes, so tok must be that large. The NUL is always among them
    // after the cut above.
    std::memcpy(tok, buf, GUI_TOKEN_SIZE);
    // The last token of a file comes back filled together with a 1.
    return VfsEof(r->file) ? 1 : 0;
}

int GuiReadValue(GuiReader* r, char* tok, int* ended)
{
    *ended = GuiReadToken(r, tok);
    // Judges by the token alone: a "5" at the very end of the file gives 0 with *ended set to 1.
    return tok[0] == '\0' ? 1 : 0;
}

int GuiParseInt(const char* tok)
{
    const char* p = tok;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    int64_t v = 0;
    // Adding stops once v has passed INT32_MAX, so it cannot overflow 64 bits. "99999999999" stops
    // at 9999999999 and is then clamped to 2147483647.
    for (; *p >= '0' && *p <= '9'; p++)
        if (v <= INT32_MAX)
            v = v * 10 + (*p - '0');
    if (negative)
        v = -v;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

int GuiReadValues(GuiReader* r, char (*toks)[GUI_TOKEN_SIZE], int n, int* count)
{
    *count = 0;
    // With the file ending right after the last value the result is 1 but *count is n. That is why
    // the callers store by count and not by the result.
    for (int i = 0; i < n; i++) {
        int ended = 0;
        if (GuiReadValue(r, toks[i], &ended))
            return 1;
        ++*count;
        if (ended)
            return 1;
    }
    return 0;
}

int GuiReadInt(GuiReader* r, int* out)
{
    char tok[1][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = GuiReadValues(r, tok, 1, &count);
    if (count == 1)
        *out = GuiParseInt(tok[0]);
    return result;
}

int GuiReadFloat(GuiReader* r, float* out)
{
    char tok[1][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = GuiReadValues(r, tok, 1, &count);
    if (count == 1)
        *out = StrToFloatC(tok[0]);
    return result;
}

int GuiReadName(GuiReader* r, char* field, int size)
{
    char tok[GUI_TOKEN_SIZE];
    int ended = 0;
    if (GuiReadValue(r, tok, &ended))
        return 1;
    if (static_cast<int>(std::strlen(tok)) >= size) {
        GuiLog("%s: \"%.40s...\" is longer than %d characters and is left out", r->path, tok, size - 1);
        field[0] = '\0';
    } else {
        StrCopy(field, size, tok);
    }
    // A name that was too long is not a failure: only the end of the file is reported.
    return ended;
}

int GuiReadKey(GuiReader* r, char* field)
{
    return GuiReadName(r, field, GUI_KEY_SIZE);
}

namespace {

// Each component as an unsigned value limited to 255, so -1 gives 255.
uint32_t GuiClampByte(int v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return u > 255 ? 255 : u;
}

} // namespace

int GuiParseColor(GuiReader* r, UiColor* color)
{
    char toks[4][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = GuiReadValues(r, toks, 4, &count);
    // "255 128 0 300" gives 0xFF8000FF, the 300 being limited to 255.
    if (count == 4)
        *color = GuiClampByte(GuiParseInt(toks[0])) << 24 | GuiClampByte(GuiParseInt(toks[1])) << 16 |
                 GuiClampByte(GuiParseInt(toks[2])) << 8 | GuiClampByte(GuiParseInt(toks[3]));
    return result;
}

int GuiParseRect(GuiReader* r, Rect* rect)
{
    char toks[4][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = GuiReadValues(r, toks, 4, &count);
    // The middle two are swapped: "10 20 110 60" gives x1 10, x2 110, y1 20, y2 60.
    if (count == 4)
        *rect = {StrToFloatC(toks[0]), StrToFloatC(toks[2]), StrToFloatC(toks[1]), StrToFloatC(toks[3])};
    return result;
}

int GuiOpenBlock(GuiReader* r)
{
    char tok[GUI_TOKEN_SIZE];
    if (GuiReadToken(r, tok))
        return 1;
    return GuiIsKey(tok, "{") ? 0 : 1;
}

int GuiIndexedKey(const char* tok, const char* stem)
{
    const int n = static_cast<int>(std::strlen(stem));
    // A token shorter than the stem differs at its NUL, so nothing behind it is read.
    for (int i = 0; i < n; i++)
        if (StrFoldAZ(tok[i]) != StrFoldAZ(stem[i]))
            return -1;
    const char* digits = tok + n;
    if (digits[0] < '0' || digits[0] > '9')
        return -1;
    if (digits[1] == '\0')
        return digits[0] - '0';
    // "columnsize12" gives 10 + 2 = 12, while "columnsize07" and "columnsize20" give -1.
    if (digits[0] == '1' && digits[1] >= '0' && digits[1] <= '9' && digits[2] == '\0')
        return 10 + digits[1] - '0';
    return -1;
}
