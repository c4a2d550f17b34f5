// Saving the replay stream, or its marked part, under a typed name:
// "idd_replay_save" asks for the name, typed or picked from the replays
// already there, and "idd_replay_overwrite" confirms a name that exists. A
// name the plain-name rules refuse, or a save that fails, keeps the save
// dialog up with its error line; the recorder replaces a file only whole.
#include <cstdio>

#include "engine/core/str.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/catalogue.h"
#include "game/shell/save_dialog.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

ReplayClock gReplayClock = {0, 0, 0, 0, 0, 0, 0, -1, -1};

namespace {

// Long enough to read, short enough not to stand over the next part watched.
constexpr int SAVED_NOTICE_MS = 6000;

// Replays the header reader refuses are not offered.
bool Readable(const char* fileName)
{
    char path[CAT_PATH_SIZE];
    ReplaySummary s;
    return CatFormatPath(path, "%sreplays\\%s", gGameFolders.userDir, fileName) == 0 && RplReadHeader(path, &s) == 0;
}

const SaveDialogKind kReplaySave = {
    "ID_REPLAYNAME",         "replays", "rpy",    "replay_error_name", "replay_error_save", "idd_replay_overwrite",
    RplConfirmOverwriteProc, true,      Readable, RplFileExists,       RplSaveAs,
};
SaveDialog sSave = {&kReplaySave, "", 0, 0, nullptr, ""};

} // namespace

int RplSaveAs(const char* name)
{
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(folder, "%sreplays", gGameFolders.userDir) != 0 ||
        CatFormatPath(path, "%sreplays\\%s.rpy", gGameFolders.userDir, name) != 0)
        return 1;
    EngSysMakeDir(folder);
    if (RplSave(path, gReplayClock.startMarker, gReplayClock.endMarker) != 0)
        return 1;
    char said[2048] = "";
    EngGuiTextLookup("replay_saved", said);
    said[sizeof said - 1] = '\0';
    std::snprintf(gReplayView.savedNotice, sizeof gReplayView.savedNotice, "%s replays/%s.rpy", said, name);
    gReplayView.savedNoticeUntilMs = gGameClocks.runMs + SAVED_NOTICE_MS;
    return 0;
}

int RplFileExists(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(path, "%sreplays\\%s.rpy", gGameFolders.userDir, name) != 0)
        return 0;
    return EngSysFileExists(path) ? 1 : 0;
}

int RplSaveDialogProc(int dialog, int message, int arg, const char* item)
{
    return GamSaveDialogProc(&sSave, dialog, message, arg, item);
}

int RplConfirmOverwriteProc(int dialog, int message, int, const char* item)
{
    return GamSaveAskProc(&sSave, dialog, message, item);
}
