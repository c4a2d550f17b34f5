// What an interrupted save left in the dedicated server's folders. Every
// results document, replay and resume file is written beside its target as
// "<name>.tmp" and renamed over it when whole; a stop in between leaves the
// temporary. A resume save writes its layers before the state that names
// them; a stop in between leaves layers no resume can use. Dated names are
// never saved again, so neither would ever go. Only names of the server's
// own pattern go, and only those untouched for a while: a second server
// sharing the folders may be saving right now.
#include "game/multiplayer/ded_server.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_main.h"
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

// "<prefix>YYYYMMDD-HHMMSS-<something>.<extension>", as the server's saves
// name their files; case as the file system's resolver ignores it.
bool OwnName(const std::string& target, const OwnNames& own)
{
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

// An own name with ".tmp" after it.
bool OwnTemporary(const char* name, const OwnNames& own)
{
    std::string target = name;
    if (target.size() < 4 || StrICmp1252(target.c_str() + target.size() - 4, ".tmp") != 0)
        return false;
    target.resize(target.size() - 4);
    return OwnName(target, own);
}

bool LeftForMinutes(const CatListEntry* entry, const OwnNames& own)
{
    // Seconds as the listing keeps them (the low 32 bits), so the difference
    // holds across their wrap.
    const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(own.now) - static_cast<uint32_t>(entry->time));
    return age >= LEFTOVER_AGE_SEC;
}

void Remove(const char* folder, const char* name)
{
    char path[600];
    std::snprintf(path, sizeof path, "%s%s", folder, name);
    // One inside an archive cannot go and is no trouble there.
    if (EngSysRemoveFile(path) == 0) {
        char line[700];
        std::snprintf(line, sizeof line, "Removed what an interrupted save left: %s", path);
        DedConsolePrint(line);
    }
}

int VisitEntry(const CatListEntry* entry, void* context)
{
    const OwnNames& own = *static_cast<OwnNames*>(context);
    if (LeftForMinutes(entry, own) && OwnTemporary(entry->name, own))
        Remove(own.folder, entry->name);
    return 0;
}

// ---- Layers no state names ----------------------------------------------------

const struct {
    const char* key; // in a state's [event]
    const char* extension;
} kLayerKeys[] = {{"track_groove", ".grv"}, {"track_marbles", ".mrb"}, {"track_wet", ".wet"}};

struct LayerScan {
    OwnNames own;
    // The file names (the path's last part) of the layers that a state
    // names: by name alone, so that a state keeps its layers whichever way
    // it spells the folder, and a folder moved whole keeps its states'.
    std::vector<std::string> named;
    // A path read without its layer's extension may be one cut by the
    // reader's line length: the layer it names cannot be told, so every
    // layer stays.
    bool keepAll;
    // The first state that is there but cannot be read (its permissions, a
    // read error): it names nothing a reader can see, its layers may be any,
    // so every layer stays while it is so. Empty when none.
    std::string unreadable;
};

void NoteLayersOf(const char* state, LayerScan* scan)
{
    const char* why = "";
    if (GamFileUnreadable(state, &why)) {
        if (scan->unreadable.empty())
            scan->unreadable = std::string("\"") + state + "\" " + why;
        scan->keepAll = true;
        return;
    }
    for (const auto& layer : kLayerKeys) {
        char path[600] = "";
        if (EngIniReadString(state, "event", layer.key, path, sizeof path) != 0 || !path[0])
            continue;
        path[sizeof path - 1] = '\0';
        const char* name = path;
        for (const char* c = path; *c; ++c)
            if (*c == '/' || *c == '\\')
                name = c + 1;
        const size_t length = std::strlen(name);
        if (length < 4 || StrICmp1252(name + length - 4, layer.extension) != 0)
            scan->keepAll = true;
        scan->named.emplace_back(name);
    }
}

int VisitState(const char* name, void* context)
{
    auto* scan = static_cast<LayerScan*>(context);
    char path[600];
    std::snprintf(path, sizeof path, "%s%s", scan->own.folder, name);
    NoteLayersOf(path, scan);
    return 0;
}

int VisitLayer(const CatListEntry* entry, void* context)
{
    const LayerScan& scan = *static_cast<LayerScan*>(context);
    if (scan.keepAll || !LeftForMinutes(entry, scan.own) || !OwnName(entry->name, scan.own))
        return 0;
    for (const std::string& named : scan.named)
        if (StrICmp1252(named.c_str(), entry->name) == 0)
            return 0;
    Remove(scan.own.folder, entry->name);
    return 0;
}

// Every state of the folder is read for the layers it names, and the one
// this start resumes from, wherever it lies.
void RemoveUnnamedLayers(const char* folder, const char* resumeFile, int32_t now)
{
    static const char* const kLayers[] = {"grv", "mrb", "wet", nullptr};
    LayerScan scan{{folder, "", kLayers, now}, {}, false, {}};
    CatForEachListed(folder, "ini", VisitState, &scan);
    if (resumeFile[0])
        NoteLayersOf(resumeFile, &scan);
    if (!scan.unreadable.empty()) {
        char line[800];
        std::snprintf(line, sizeof line, "The state file %s: every surface layer in %s is kept",
                      scan.unreadable.c_str(), folder);
        DedConsolePrint(line);
    }
    for (const char* const* e = kLayers; *e; ++e)
        CatForEachListedEntry(folder, *e, VisitLayer, &scan);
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
    if (d.save && d.saveDir[0]) {
        RemoveFrom(d.saveDir, "", kResume, now);
        RemoveUnnamedLayers(d.saveDir, d.resumeFile, now);
    }
}
