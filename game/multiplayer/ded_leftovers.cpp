// Temporaries an interrupted save left in the dedicated server's folders.
// Every results document, replay and resume file is written beside its
// target as "<name>.tmp" and renamed over it when whole; a stop in between
// leaves the temporary, and its dated name is never saved again. Only names
// of the server's own pattern go, and only those untouched for a while: a
// second server sharing the folders may be writing one right now.
#include "game/multiplayer/ded_server.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/str.h"
#include "game/shell/catalogue.h"
#include "interface/engine_call.h"

namespace {

// A temporary is still being written while it changes; one this old is left
// over. Far above the time the largest replay takes to reach the disk.
constexpr int32_t LEFTOVER_AGE_SEC = 300;

struct OwnNames {
    const char* folder;
    const char* prefix;            // the folder's file-name prefix, "" when none
    const char* const* extensions; // of the targets, null-terminated
    int32_t now;
};

bool Digits(const std::string& text, size_t at, size_t count)
{
    if (at + count > text.size())
        return false;
    for (size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// "<prefix>YYYYMMDD-HHMMSS-<something>.<extension>.tmp", as the server's
// saves name their temporaries; case as the file system's resolver ignores it.
bool OwnTemporary(const char* name, const OwnNames& own)
{
    std::string target = name;
    if (target.size() < 4 || StrICmp1252(target.c_str() + target.size() - 4, ".tmp") != 0)
        return false;
    target.resize(target.size() - 4);
    const size_t p = std::strlen(own.prefix);
    if (target.size() < p || StrICmp1252(target.substr(0, p).c_str(), own.prefix) != 0)
        return false;
    if (!Digits(target, p, 8) || target.size() < p + 16 || target[p + 8] != '-' || !Digits(target, p + 9, 6) ||
        target[p + 15] != '-')
        return false;
    const std::string rest = target.substr(p + 16);
    for (const char* const* e = own.extensions; *e; ++e) {
        const std::string tail = std::string(".") + *e;
        if (rest.size() > tail.size() && StrICmp1252(rest.c_str() + rest.size() - tail.size(), tail.c_str()) == 0)
            return true;
    }
    return false;
}

int VisitEntry(const CatListEntry* entry, void* context)
{
    OwnNames& own = *static_cast<OwnNames*>(context);
    // Seconds as the listing keeps them (the low 32 bits), so the difference
    // holds across their wrap.
    const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(own.now) - static_cast<uint32_t>(entry->time));
    if (age < LEFTOVER_AGE_SEC || !OwnTemporary(entry->name, own))
        return 0;
    char path[600];
    std::snprintf(path, sizeof path, "%s%s", own.folder, entry->name);
    // One inside an archive cannot go and is no trouble there.
    if (EngSysRemoveFile(path) == 0) {
        char line[700];
        std::snprintf(line, sizeof line, "Removed what an interrupted save left: %s", path);
        DedConsolePrint(line);
    }
    return 0;
}

void RemoveFrom(const char* folder, const char* prefix, const char* const* extensions, int32_t now)
{
    if (!folder[0])
        return;
    OwnNames own{folder, prefix, extensions, now};
    CatForEachListedEntry(folder, "tmp", VisitEntry, &own);
}

} // namespace

void DedRemoveLeftovers()
{
    static const char* const kExports[] = {"html", "xml", nullptr};
    static const char* const kReplays[] = {"rpy", nullptr};
    static const char* const kResume[] = {"ini", "grv", "mrb", "wet", nullptr};
    int now = 0;
    EngSysGetTime(&now);
    const DedSettings& d = gDedSettings;
    RemoveFrom(d.exportDir, d.exportPrefix, kExports, now);
    RemoveFrom(d.replayDir, d.replayPrefix, kReplays, now);
    if (d.save)
        RemoveFrom(d.saveDir, "", kResume, now);
}
