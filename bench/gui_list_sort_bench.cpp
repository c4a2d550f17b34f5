// The list's per-frame sort: 100 rows of two text columns re-sorted by the
// first column's text, the direction switched every frame so that each
// frame really moves the rows (the exchange sort compares every pair either
// way). No display is needed: the GUI loads no sprite, font or sound.
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void Write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

int Callback(int, int, int, const char*)
{
    return 0;
}

void BM_ListSort100RowsByText(benchmark::State& state)
{
    GuiSetResourceHooks(GuiNoResources());
    char folder[] = "/tmp/gui_list_benchXXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder;
    Write(dir + "/m.mnu", "dialog { name d item_list { name l list { rect 0 0 1 1 spacing 0.02 numcolumns 2 "
                          "columnsize0 0.5 columnsize1 0.5 } } }\n");
    Write(dir + "/ui.ui", "uidef { addmenu m.mnu }\n");
    int dialog = 0, item = 0;
    if (GuiLoadUidef((dir + "/ui.ui").c_str(), "english", nullptr) != 0 || GuiDialogOpen(&dialog, "d", Callback) != 0 ||
        GuiFindItem(dialog, &item, "l") != 0) {
        state.SkipWithError("the layout did not load");
        return;
    }
    // Server-browser-like names: a shared prefix, then a scrambled number.
    for (int i = 0; i < 100; i++) {
        char text[64];
        std::snprintf(text, sizeof(text), "Morvale Server %03d", (i * 37) % 100);
        int row = 0;
        GuiListAddRow(item, &row, text);
        GuiListSetCellText(item, row, 1, "Demo Circuit");
    }
    ListState* l = &static_cast<ListItem*>(GuiItemFromHandle(item)->state)->list;
    GuiListSetSort(item, 0, 0, 0);
    int descending = 0;
    for (auto _ : state) {
        l->descending = descending ^= 1;
        GuiListSort(l);
        benchmark::DoNotOptimize(l->order[0]);
    }
    GuiShutdown();
    GuiSetResourceHooks(nullptr);
    unlink((dir + "/m.mnu").c_str());
    unlink((dir + "/ui.ui").c_str());
    rmdir(folder);
}
BENCHMARK(BM_ListSort100RowsByText)->Unit(benchmark::kMicrosecond);

} // namespace
