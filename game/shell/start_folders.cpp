#include "game/shell/game_start.h"

#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_music.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "game/shell/settings.h"
#include "game/shell/session_setup.h"
#include "interface/engine_call.h"

namespace {
GamDashListFn sBuildDashList;
GamDashListFn sFreeDashList;
} // namespace

void GamBindDashList(GamDashListFn build, GamDashListFn release)
{
    sBuildDashList = build;
    sFreeDashList = release;
}

// A path under the user-data root, or of the current profile's folder; ""
// when it would not fit, which no file call finds.
void GamUserPath(char* path, const char* tail)
{
    if (CatFormatPath(path, "%s%s", gGameFolders.userDir, tail) != 0)
        path[0] = '\0';
}

void GamProfilePath(char* path, const char* file)
{
    if (PrfFormatPath(path, gGameFolders.profileName, file) != 0)
        path[0] = '\0';
}

int GamReadGlobalInt(const char* section, const char* key, int def)
{
    int value = def;
    EngIniReadInt(gGameFolders.globalIni, section, key, &value);
    return value;
}

float GamReadGlobalFloat(const char* section, const char* key, float def)
{
    float value = def;
    EngIniReadFloat(gGameFolders.globalIni, section, key, &value);
    return value;
}

namespace {

// A folder key of global.ini, else of the main settings: 0 and the value
// when either file has it, 1 when neither does.
int ReadFolderKey(const char* section, char* value)
{
    value[0] = '\0';
    if (EngIniReadString(gGameFolders.globalIni, section, "folder", value, STR_PATH_SIZE) == 0)
        return 0;
    return EngIniReadString(GAM_MAIN_SETTINGS, section, "folder", value, STR_PATH_SIZE);
}

} // namespace

void GamFindFolders()
{
    char value[STR_PATH_SIZE];
    gGameFolders.modsDir[0] = '\0';
    if (ReadFolderKey("mods", value) == 0) {
        if (value[0] == '\0') {
            EngSysGetModsDir(gGameFolders.modsDir);
        } else {
            StrCopy(gGameFolders.modsDir, sizeof(gGameFolders.modsDir), value);
            GamEnsureSlash(gGameFolders.modsDir);
        }
    }
    gGameFolders.cacheDir[0] = '\0';
    if (ReadFolderKey("cache", value) == 0) {
        if (value[0] == '\0') {
            EngSysGetCacheDir(gGameFolders.cacheDir);
        } else {
            StrCopy(gGameFolders.cacheDir, sizeof(gGameFolders.cacheDir), value);
            GamEnsureSlash(gGameFolders.cacheDir);
        }
    } else {
        StrCopy(gGameFolders.cacheDir, sizeof(gGameFolders.cacheDir), "cache/");
        EngSysMakeDir(gGameFolders.cacheDir);
    }
    gGlobalSettings.cacheTextures = GamReadGlobalInt("cache", "textures", 1);
    if (gGlobalSettings.cacheTextures != 0) {
        char textures[STR_PATH_SIZE];
        const int n = std::snprintf(textures, sizeof(textures), "%stextures/", gGameFolders.cacheDir);
        if (n > 0 && n < static_cast<int>(sizeof(textures))) {
            EngSysMakeDir(textures);
            EngTexCacheOpen(textures);
        }
    }
    gGlobalSettings.cacheModels = GamReadGlobalInt("cache", "models", 1);
}

void GamFreeCatalogues()
{
    CatFreeTracks();
    CatFreeTyres();
    CatFreeRiderSets();
    CatFreeBikes();
    CatWritePaintCacheVersion();
    CatFreeBikePaints();
    CatFreeHelmets();
    CatFreeHelmetPaints();
    CatFreeRiderModels();
    CatFreeRiderPaints();
    CatFreeAnimations();
    CatFreeStands();
    if (sFreeDashList != nullptr)
        sFreeDashList();
}

// 1 when the bike catalogue came out empty: nothing could be ridden.
int GamBuildCatalogues()
{
    CatBuildTracks();
    CatBuildTyres();
    CatBuildRiderSets();
    CatBuildBikes();
    if (gBikes.count < 1)
        return 1;
    CatCheckPaintCache();
    CatBuildBikePaints();
    CatBuildHelmets();
    CatBuildHelmetPaints();
    CatBuildRiderModels();
    CatBuildRiderPaints();
    CatBuildAnimations();
    CatBuildStands();
    if (sBuildDashList != nullptr)
        sBuildDashList();
    CatBuildMusic();
    return 0;
}

int GamEnsureSlash(char* folder)
{
    const size_t length = std::strlen(folder);
    if (length == 0 || folder[length - 1] == '/' || folder[length - 1] == '\\')
        return 0;
    // A folder of 259 characters has no room for the separator; it stays as
    // it is rather than being cut.
    if (length + 1 < STR_PATH_SIZE) {
        folder[length] = '/';
        folder[length + 1] = '\0';
    }
    return 0;
}

int GamFileUnreadable(const char* path, const char** why)
{
    *why = "";
    if (!EngSysFileExists(path))
        return 0;
    // The configuration reader opens any text; what it cannot open, the
    // settings readers cannot either, and would take for missing.
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        EngCfgClose(cfg);
        return 0;
    }
    char inside[STR_PATH_SIZE + 4];
    std::snprintf(inside, sizeof inside, "%s\\.", path);
    *why = EngSysFileExists(inside) ? "is a folder" : "cannot be read";
    return 1;
}
