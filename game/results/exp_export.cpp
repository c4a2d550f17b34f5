// The export by hand: "idd_export_save" asks for a name, typed or picked
// from the exports already there, and "idd_export_overwrite" confirms a name
// that exists. The document of the pending request is written only under a
// name the plain-name rules accept; a refused name or a failed write keeps
// the export dialog up with its error line.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/results/exp_results.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/save_dialog.h"
#include "game/shell/game_globals.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

bool Html(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    return dot && StrICmp1252(dot + 1, "html") == 0;
}

struct {
    int count;
    char path[CAT_PATH_SIZE];
} sWritten;

int Write(const char* name)
{
    const ExportRequest& r = gExportRequest;
    if (ExpHtmlWrite(r.kind, r.session, name, r.units) != 0)
        return 1;
    // Named as the user's file manager shows it: the folder as the system
    // gave it, the page's own name as typed.
    StrPrintfC(sWritten.path, sizeof sWritten.path, "%sexports/%s.html", gGameFolders.userDir, name);
    sWritten.count++;
    return 0;
}

const SaveDialogKind kExportSave = {
    "ID_EXPORTNAME",
    "exports",
    "html",
    "export_error_name",
    "export_error_write",
    "idd_export_overwrite",
    ExpConfirmOverwriteProc,
    false,
    Html,
    ExpHtmlFileExists,
    Write,
};
SaveDialog sExport = {&kExportSave, "", 0, 0, nullptr, ""};

} // namespace

int ExpHtmlFileExists(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(path, "%sexports\\%s.html", gGameFolders.userDir, name) != 0)
        return 0;
    return EngSysFileExists(path) ? 1 : 0;
}

int ExpWrittenCount()
{
    return sWritten.count;
}

const char* ExpWrittenPath()
{
    return sWritten.path;
}

void ExpShowWritten(int dialog, int* seen)
{
    const int line = GamDialogItem(dialog, "ID_EXPORTED");
    if (*seen < 0) {
        *seen = sWritten.count;
        EngGuiSetItemText(line, "");
        return;
    }
    if (*seen == sWritten.count)
        return;
    *seen = sWritten.count;
    char said[2048] = "", text[CAT_PATH_SIZE + 128];
    EngGuiTextLookup(gGameFolders.userDir[0] ? "export_written" : "export_written_here", said);
    said[sizeof said - 1] = '\0';
    std::snprintf(text, sizeof text, "%.100s %s", said, sWritten.path);
    EngGuiSetItemText(line, text);
}

int ExpExportDialogProc(int dialog, int message, int arg, const char* control)
{
    return GamSaveDialogProc(&sExport, dialog, message, arg, control);
}

int ExpConfirmOverwriteProc(int dialog, int message, int, const char* control)
{
    return GamSaveAskProc(&sExport, dialog, message, control);
}
