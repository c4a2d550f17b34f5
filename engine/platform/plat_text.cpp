// Code page 1252: bytes 0x80..0x9F carry typographic characters, the rest
// equal their Unicode code points. The five unused bytes map to the C1
// controls of the same value, as Windows does, so every byte survives a round
// trip.
#include "engine/platform/plat_text.h"

#include <cstdint>

static const uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

static unsigned int UnicodeOf(unsigned char c)
{
    return (c >= 0x80 && c < 0xA0) ? kHigh1252[c - 0x80] : c;
}

int PlatCodeFromUnicode(unsigned int cp)
{
    if (cp == 0)
        return 0;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; i++) {
        if (kHigh1252[i] == cp)
            return 0x80 + i;
    }
    return 0;
}

int PlatTextToUtf8(const char* text, char* out, int size)
{
    if (size <= 0)
        return 1;
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const unsigned int cp = UnicodeOf(*p);
        char enc[3];
        int len;
        if (cp < 0x80) {
            enc[0] = static_cast<char>(cp);
            len = 1;
        } else if (cp < 0x800) {
            enc[0] = static_cast<char>(0xC0 | (cp >> 6));
            enc[1] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 2;
        } else {
            enc[0] = static_cast<char>(0xE0 | (cp >> 12));
            enc[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            enc[2] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 3;
        }
        if (n + len > size - 1) {
            out[n] = 0;
            return 1;
        }
        for (int i = 0; i < len; i++)
            out[n++] = enc[i];
    }
    out[n] = 0;
    return 0;
}

// Decodes one UTF-8 character at p; returns its length (at least 1) and the
// code point, or 0xFFFFFFFF for a malformed or overlong sequence.
static int DecodeUtf8(const unsigned char* p, unsigned int* cp)
{
    const unsigned char c = p[0];
    int len;
    unsigned int v;
    unsigned int min;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, v = c & 0x07, min = 0x10000;
    } else {
        *cp = 0xFFFFFFFFu;
        return 1;
    }
    for (int i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            *cp = 0xFFFFFFFFu;
            return i; // resume at the byte that broke the sequence
        }
        v = (v << 6) | (p[i] & 0x3F);
    }
    *cp = (v < min || v > 0x10FFFF) ? 0xFFFFFFFFu : v;
    return len;
}

int PlatTextFromUtf8(const char* utf8, char* out, int size)
{
    if (size <= 0)
        return 1;
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned int cp;
        p += DecodeUtf8(p, &cp);
        int code = cp == 0xFFFFFFFFu ? 0 : PlatCodeFromUnicode(cp);
        if (code == 0)
            code = '?';
        if (n >= size - 1) {
            out[n] = 0;
            return 1;
        }
        out[n++] = static_cast<char>(code);
    }
    out[n] = 0;
    return 0;
}
