// The slash-key lookup as a walk of the whole text for every key: how the
// configuration reader found values before it indexed files at open. The
// reader's tests compare against it, and its benchmark times it side by side.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"

// The value of key in text, or false.
inline bool CfgScanReference(std::string_view text, const char* key, std::string* value)
{
    if (std::strlen(key) >= CFG_KEY_SIZE)
        return false;
    char segments[CFG_MAX_SEGMENTS][CFG_SEGMENT_SIZE];
    int count = 0;
    for (const char* p = key;;) {
        const char* slash = std::strchr(p, '/');
        const size_t n = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
        if (count == CFG_MAX_SEGMENTS || n >= CFG_SEGMENT_SIZE)
            return false;
        std::memcpy(segments[count], p, n);
        segments[count][n] = 0;
        count++;
        if (!slash)
            break;
        p = slash + 1;
    }
    const int keyDepth = count - 1;
    int depth = 0, matched = 0;
    char pending[CFG_KEY_SIZE] = "";
    bool pendingTooLong = false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The lines, a long one as pieces of CFG_LINE_SIZE - 1 characters and a
    // rest; a carriage return before the line feed ends the line.
    std::string_view rest;
    bool more = false;
    while (more || !text.empty()) {
        std::string_view raw = rest;
        if (!more) {
            const size_t lf = text.find('\n');
            raw = text.substr(0, lf);
            text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
            if (lf != std::string_view::npos && !raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
        }
        more = raw.size() > CFG_LINE_SIZE - 1;
        if (more) {
            rest = raw.substr(CFG_LINE_SIZE - 1);
            raw = raw.substr(0, CFG_LINE_SIZE - 1);
        }
        char line[CFG_LINE_SIZE];
        std::memcpy(line, raw.data(), raw.size());
        line[raw.size()] = 0;
        if (char* semi = std::strchr(line, ';'))
            *semi = 0;
        *CfgTrimRight(line) = 0;
        char* t = CfgTrimLeft(line);
        if (std::strcmp(t, "{") == 0) {
            if (matched == depth && depth != keyDepth && !pendingTooLong && StrICmp1252(pending, segments[depth]) == 0)
                matched++;
            depth++;
        } else if (std::strcmp(t, "}") == 0) {
            if (depth == 0)
                continue;
            if (matched == depth)
                matched--;
            depth--;
        } else if (char* eq = std::strchr(t, '=')) {
            if (matched != depth || depth != keyDepth)
                continue;
            *eq = 0;
            *CfgTrimRight(t) = 0;
            if (StrICmp1252(t, segments[keyDepth]) != 0)
                continue;
            *value = CfgTrimLeft(eq + 1);
            return true;
        } else {
            pendingTooLong = std::strlen(t) >= sizeof(pending);
            StrCopy(pending, sizeof(pending), pendingTooLong ? "" : t);
        }
    }
    return false;
}
