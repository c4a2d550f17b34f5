/*
 * Reads a typed command line piece by piece. The readers first skip blanks, then return the
 * position where the next call goes on, so a caller chains them. Nothing is kept between calls and
 * the text itself is not changed.
 */
#include "game/multiplayer/cmd_tokens.h"

#include <climits>

namespace {

bool Blank(char c)
{
    // The cast keeps bytes from 128 up, which are negative where char is signed, from counting as
    // blanks.
    return static_cast<unsigned char>(c) <= 32 && c != '\0';
}

} // namespace

const char* CmdSkipBlanks(const char* text)
{
    while (Blank(*text))
        ++text;
    return text;
}

const char* CmdReadChar(char* out, const char* text)
{
    *out = '\0';
    text = CmdSkipBlanks(text);
    if (*text == '\0')
        return nullptr;
    *out = *text;
    return text + 1;
}

const char* CmdReadNumber(int* out, const char* text)
{
    *out = 0;
    text = CmdSkipBlanks(text);
    long long value = 0;
    int digits = 0;
    while (digits < 79 && *text >= '0' && *text <= '9') {
        // Saturates past int: such a number is nobody's race number.
        if (value <= INT_MAX)
            value = value * 10 + (*text - '0');
        ++text;
        ++digits;
    }
    if (digits == 0)
        return nullptr;
    *out = value > INT_MAX ? -1 : static_cast<int>(value);
    return text;
}

const char* CmdReadWord(char* out, int size, const char* text)
{
    if (size < 1)
        return nullptr;
    text = CmdSkipBlanks(text);
    int n = 0;
    while (n < size - 1 && *text != '\0' && !Blank(*text))
        out[n++] = *text++;
    out[n] = '\0';
    return text;
}
