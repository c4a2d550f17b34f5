#include "game/shell/game_start.h"

#include "engine/core/str.h"
#include "game/shell/game_globals.h"
#include "game/shell/profiles.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

// Names the profile to load: the "-set profile" value, else the last one,
// else the first profile folder; none leaves the name empty, which no load
// finds.
void GamChooseProfile()
{
    char value[100] = "";
    gGameFolders.profileName[0] = '\0';
    if (EngSysGetSetValue("profile", value) == 0) {
        StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), value);
        return;
    }
    if (EngIniReadString(gGameFolders.globalIni, "profile", "lastprofile", gGameFolders.profileName,
                         sizeof(gGameFolders.profileName)) == 0)
        return;
    PrfFindFirst(gGameFolders.profileName);
}

int GamLoadProfile()
{
    const int loaded = PrfLoadSettings();
    if (loaded == 0 || loaded == PRF_LOAD_UNREADABLE)
        return loaded;
    char path[STR_PATH_SIZE];
    GamUserPath(path, "profiles");
    EngSysMakeDir(path);
    char folder[256];
    PrfFolderName(folder, "unnamedProfile");
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), folder);
    GamProfilePath(path, "");
    EngSysMakeDir(path);
    GamProfilePath(path, "profile.ini");
    EngIniWriteString(path, "info", "name", "unnamedProfile");
    return PrfLoadSettings();
}
