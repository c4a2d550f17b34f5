/*
 * Turns the text of a join link into the fixed-size fields of a ConnectLink. A local copy is
 * decoded and unquoted first, then the scheme is checked, and then one cursor moves through the
 * fields from left to right. A failure partway leaves earlier fields written, so the result counts
 * only when 0 is returned.
 */
#include "game/shell/connect_link.h"

#include <cstring>

#include "engine/core/str.h"

namespace {

// Cuts the next field of a connect link, ended by '/' (or by the end of the
// text when last). 1 when the separator is missing or the field does not fit
// size; nothing is written past field.
int NextLinkField(const char** text, char* field, int size, bool last)
{
    const char* start = *text;
    const char* end = last ? start + std::strlen(start) : std::strchr(start, '/');
    // Using >= keeps a byte for the end mark: the 8-byte passwordFlag takes at most 7 characters.
    if (end == nullptr || end - start >= size)
        return 1;
    std::memcpy(field, start, static_cast<size_t>(end - start));
    field[end - start] = '\0';
    *text = last ? end : end + 1;
    return 0;
}

} // namespace

int ParseConnectLink(const char* raw, ConnectLink* link)
{
    char text[1000];
    int n = 0;
    // At most 999 characters are kept, and each "%20" counts as one of them.
    for (const char* c = raw; *c != '\0' && n < static_cast<int>(sizeof(text)) - 1;) {
        if (std::strncmp(c, "%20", 3) == 0) {
            text[n++] = ' ';
            c += 3;
        } else {
            text[n++] = *c++;
        }
    }
    text[n] = '\0';
    const char* cursor = text;
    if (text[0] == '"') {
        // The n > 1 test keeps a lone quote from being taken as its own closing quote.
        if (n > 1 && text[n - 1] == '"')
            text[n - 1] = '\0';
        cursor++;
    }
    const char* scheme = std::strstr(cursor, "://");
    if (scheme == nullptr)
        return 1;
    char schemeName[16];
    if (scheme - cursor >= static_cast<int>(sizeof(schemeName)))
        return 1;
    std::memcpy(schemeName, cursor, static_cast<size_t>(scheme - cursor));
    schemeName[scheme - cursor] = '\0';
    if (StrICmp1252(schemeName, "morvale") != 0)
        return 1;
    cursor = scheme + 3;
    // The || chain stops at the first bad field. The last one runs to the end of the text, so
    // categories such as "a/b" keep their '/'.
    if (NextLinkField(&cursor, link->address, sizeof(link->address), false) ||
        NextLinkField(&cursor, link->address2, sizeof(link->address2), false) ||
        NextLinkField(&cursor, link->serverName, sizeof(link->serverName), false) ||
        NextLinkField(&cursor, link->passwordFlag, sizeof(link->passwordFlag), false) ||
        NextLinkField(&cursor, link->trackId, sizeof(link->trackId), false) ||
        NextLinkField(&cursor, link->layoutId, sizeof(link->layoutId), false) ||
        NextLinkField(&cursor, link->categories, sizeof(link->categories), true))
        return 1;
    if (StrICmp1252(link->categories, "open") == 0)
        link->categories[0] = '\0';
    return 0;
}
