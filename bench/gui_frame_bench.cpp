// The dialog runtime's frame on a 100-item dialog, GL on no-op functions:
// GuiUpdate and GuiDraw together, with the pointer resting on an item and
// the items' text in the overlay font the build generates. The counter
// "allocs" is what the frames after the first allocated (it must stay 0).
#include "engine/core/mem.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/gui/spr_sprite.h"
#include "tests/support/gl_noop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Joined by literal concatenation, so the macro must expand to a string literal.
const char* kFont = MORVALE_BINARY_DIR "/generated/misc/misc.fnt";

// Builds the menu text for the dialog "big", the name the benchmark opens.
std::string Layout()
{
    std::string m = "dialog { name big\n";
    for (int i = 0; i < 100; i++) {
        // A grid of ten by ten with a pitch of 0.098 and cells 0.09 wide. Item 37 is in column 7,
        // row 3, at 0.696 and 0.304; the last cell ends at 0.982, still inside the unit square.
        const float x = 0.01f + static_cast<float>(i % 10) * 0.098f;
        const float y = 0.01f + static_cast<float>(i / 10) * 0.098f;
        char rect[80];
        std::snprintf(rect, sizeof(rect), "%.3f %.3f %.3f %.3f", x, y, x + 0.09f, y + 0.09f);
        const std::string text = " text { font f.fnt fontsize 0.03 pos 0.01 0.01 align center }";
        const std::string name = " name I" + std::to_string(i) + " tooltip tip";
        // Gives 25 items of each of four kinds. The button keeps its rect in a nested block, while
        // the others have it directly in the item.
        switch (i % 4) {
        case 0:
            m += "item_button {" + name + " textid tip button { rect " + rect + " }" + text + " }\n";
            break;
        case 1:
            m += "item_tab {" + name + " group 1 rect " + rect + " textid tip" + text + " }\n";
            break;
        case 2:
            m += "item_checkbox {" + name + " rect " + rect + " textid tip" + text + " }\n";
            break;
        default:
            m += "item_text {" + name + " rect " + rect + " color 255 255 255 255 backcolor 128 0 0 0 textid tip" +
                 text + " }\n";
            break;
        }
    }
    return m + "}\n";
}

void Write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Ignores the dialog's events.
int Callback(int, int, int, const char*)
{
    return 0;
}

void BM_GuiFrame100Items(benchmark::State& state)
{
    // Comes before the font and sprite set-up, so that GL calls made there need no context.
    GlUseNoopProcs();
    FntInit();
    SprInit();
    char folder[] = "/tmp/gui_frame_benchXXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder;
    // The link lets the layout use the short name f.fnt without copying the built font.
    symlink(kFont, (dir + "/f.fnt").c_str());
    Write(dir + "/english.str", "tip\nTip text/rsecond line\n");
    Write(dir + "/m.mnu", Layout());
    // Names the menu and the font by bare file name, so they sit in the same folder and are
    // written before the load.
    Write(dir + "/ui.ui", "ratio 16:9\ntooltip { font f.fnt fontsize 0.03 }\nuidef { addmenu m.mnu }\n");
    int dialog = 0;
    // The order matters: the dialog exists only after the load, and its handle is valid for
    // showing only after the open.
    if (GuiLoadUidef((dir + "/ui.ui").c_str(), "english", nullptr) != 0 ||
        GuiDialogOpen(&dialog, "big", Callback) != 0 || GuiDialogShow(dialog, 0, 0) != 0) {
        state.SkipWithError("the layout did not load");
        return;
    }
    GuiUpdate(16);
    GuiDraw();
    // Taken after one complete frame, so that set-up done on the first update and draw is not
    // counted.
    const long before = MemAllocCount();
    for (auto _ : state) {
        GuiUpdate(16);
        GuiDraw();
    }
    // A total over the timed frames, not an average: one allocation a frame over 5,000 frames
    // would show as 5,000.
    state.counters["allocs"] = static_cast<double>(MemAllocCount() - before);
    // The GUI goes first, before the fonts and sprites that its dialogs draw with.
    GuiShutdown();
    FntShutdown();
    SprShutdown();
    // For f.fnt this removes the link and leaves the built font alone. The files must go first,
    // because rmdir takes only an empty folder.
    for (const char* name : {"/f.fnt", "/english.str", "/m.mnu", "/ui.ui"})
        unlink((dir + name).c_str());
    rmdir(folder);
}
BENCHMARK(BM_GuiFrame100Items);

} // namespace
