// The owned storage of edit boxes, lists and pull-downs through opens,
// closes, services on dialogs never opened and the shutdown, without a
// display: the leak check of this program sees everything they allocate.
#include "tests/engine/gui/gui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* kMenu = R"(dialog { name d
  item_editbox { name e rect 0 0 1 0.5 editbox { multiline 1 spacing 0.05 } slider { rect 0 0 0 0 } sliderwidth 0.02 }
  item_list { name l list { rect 0 0.5 1 1 spacing 0.05 numcolumns 2 } slider { rect 0 0 0 0 } sliderwidth 0.02 }
  item_pull { name p rect 0 0 1 0.1 search 1 visiblerows 4 spacing 0.05 editbox { spacing 0.05 } }
}
dialog { name never
  item_editbox { name e rect 0 0 1 1 editbox { multiline 1 } }
  item_list { name l list { rect 0 0 1 1 numcolumns 1 } }
  item_pull { name p rect 0 0 1 1 }
}
)";

class WidgetStorage : public GuiTest {};

TEST_F(WidgetStorage, EveryOpenCloseAndServiceGivesItsStorageBack)
{
    ASSERT_EQ(LoadMenu(kMenu), 0);
    const std::string big(5000, 'b');
    auto fill = [&](const char* dialog) {
        int d = 0, e = 0, l = 0, p = 0, row = 0;
        ASSERT_EQ(GuiFindDialog(dialog, nullptr, &d), 0);
        GuiFindItem(d, &e, "e");
        GuiFindItem(d, &l, "l");
        GuiFindItem(d, &p, "p");
        for (int i = 0; i < 30; i++) {
            EXPECT_EQ(GuiEditAddParagraph(e, big.c_str(), 0xffffffffu), 0);
            EXPECT_EQ(GuiListAddRow(l, &row, big.c_str()), 0);
            EXPECT_EQ(GuiPullAddItem(p, big.c_str()), 0);
        }
        EXPECT_EQ(GuiListSetSort(l, 0, 1, 0), 0);
        EXPECT_EQ(GuiListDeleteRow(l, 3), 0);
        EXPECT_EQ(GuiPullSelectText(p, big.c_str()), 0);
        EXPECT_EQ(GuiSetItemText(e, big.c_str()), 0);
    };
    fill("never");
    int d = 0;
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(GuiDialogOpen(&d, "d", nullptr), 0);
        fill("d");
        ASSERT_EQ(GuiDialogClose(d), 0);
    }
    fill("d"); // closed again: the services still act
    ASSERT_EQ(GuiDialogOpen(&d, "d", nullptr), 0);
    fill("d");
    // The shutdown of the fixture frees the open dialog and the rest.
}

} // namespace
