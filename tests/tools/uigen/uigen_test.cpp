// The kit generator: the menu text it writes for a small description, the
// faults it refuses, and the language table's cp1252.
#include "tools/uigen/uigen.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
const char* const kStyles = R"(style button main
  textid $label tooltip $tip
  button { rect $rect sprite1 a.tga }
  text { font f.fnt pos $w2 0.01 align center }
end
style darkbox panel
  rect $rect color 1 2 3 4
end
)";

std::string Menu(const std::string& desc, std::string* error)
{
    UigKit kit;
    if (UigParse(kStyles + desc, &kit, error) != 0)
        return "";
    std::string out;
    if (UigWriteMenu(kit, "m.mnu", &out, error) != 0)
        return "";
    return out;
}
} // namespace

TEST(UigenTest, GridCellsLabelsAndAbsentTooltipsMakeFullBlocks)
{
    std::string error;
    const std::string out = Menu(R"(menu m.mnu
dialog idd_start
  grid 0.1 0.2 0.2 0.05 0.01 0.02
  button main ID_GO at 1 2 label "Go" tip "Starts it"
  darkbox panel ID_BACK at 0 0 2 1
end
)",
                                 &error);
    ASSERT_EQ(error, "");
    // Cell (1, 2): x 0.1 + 0.21, y 0.2 + 2 * 0.07; the key is made from the
    // dialog and item names; the dialog's darkbox spans two cells.
    EXPECT_EQ(out, R"(dialog
{
  name idd_start

  item_button
  {
    name ID_GO
    textid start_go tooltip start_go_tip
    button
    {
      rect 0.31 0.34 0.51 0.39 sprite1 a.tga
    }
    text
    {
      font f.fnt pos 0.1 0.01 align center
    }
  }

  item_darkbox
  {
    name ID_BACK
    rect 0.1 0.2 0.51 0.25 color 1 2 3 4
  }
}
)");
    // Without a tooltip the key goes with it; a named key stays as named.
    const std::string bare =
        Menu("menu m.mnu\ndialog d\n  button main ID_X rect 0 0 0.1 0.1 label btn_x \"X\"\nend\n", &error);
    EXPECT_NE(bare.find("    textid btn_x\n"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("tooltip"), std::string::npos) << bare;
}

// An item without a label takes the empty "blank" text (a missing key would
// show "?????"); list columns given as shares fill the box less its scroll
// bar, and a share beyond 1 is refused.
TEST(UigenTest, UnlabelledItemsShowNothingAndColumnSharesFitTheBox)
{
    const std::string list =
        "style list cols\n  list { rect $rect numcolumns 2 columnsize0 $w*0.25 columnsize1 $w*0.75 }"
        "\n  sliderwidth 0.02\nend\n";
    std::string error;
    const std::string out = Menu(list + "menu m.mnu\ndialog d\n  button main ID_X rect 0 0 0.1 0.1\n"
                                        "  list cols ID_L rect 0.1 0.2 0.52 0.5\nend\n",
                                 &error);
    ASSERT_EQ(error, "");
    EXPECT_NE(out.find("    textid blank\n"), std::string::npos) << out;
    EXPECT_NE(out.find("columnsize0 0.1 columnsize1 0.3"), std::string::npos) << out;
    UigKit kit;
    ASSERT_EQ(UigParse(kStyles + std::string("text k \"K\"\n"), &kit, &error), 0) << error;
    std::string strings;
    ASSERT_EQ(UigWriteStrings(kit, &strings, &error), 0) << error;
    EXPECT_NE(strings.find("blank\n\n"), std::string::npos) << strings;

    Menu(list.substr(0, list.find("$w*0.75")) + "$w*1.5 }\n  sliderwidth 0.02\nend\n" +
             "menu m.mnu\ndialog d\n  list cols ID_L rect 0 0 0.5 0.5\nend\n",
         &error);
    EXPECT_NE(error.find("no share"), std::string::npos) << error;
}

TEST(UigenTest, RefusesWhatTheReaderWouldLoseOrMisread)
{
    struct Case {
        std::string desc;
        const char* error;
    };
    const std::string longName(52, 'N');
    const std::string longDialog(56, 'd');
    const std::string hundredOne = [] {
        std::string s = "menu m.mnu\ndialog d\n";
        for (int i = 0; i < 101; ++i)
            s += "  darkbox panel ID_" + std::to_string(i) + " rect 0 0 1 1\n";
        return s + "end\n";
    }();
    const Case cases[] = {
        {"menu m.mnu\ndialog d\n  button main ID_A rect 0 0 1 1\n  button main id_a rect 0 0 1 1\nend\n", "twice"},
        {"menu m.mnu\ndialog d\n  darkbox panel " + longName + " rect 0 0 1 1\nend\n", "51"},
        {"menu m.mnu\ndialog " + longDialog + "\nend\n", "55"},
        {hundredOne, "100 items"},
        {"menu m.mnu\ndialog d\n  button main ID_A rect 0 0 1\nend\n", "number"},
        {"menu m.mnu\ndialog d\n  widget main ID_A rect 0 0 1 1\nend\n", "unknown item kind"},
        {"menu m.mnu\ndialog d\n  button main ID_A rect 0 0 1 1 label k \"A\"\n"
         "  button main ID_B rect 0 0 1 1 label k \"B\"\nend\n",
         "two texts"},
        {"menu m.mnu\ndialog d\n  button main ID_A rect 0 0 1 1 label a_key_much_longer_than_thirty_one \"A\"\nend\n",
         "31"},
        {"menu m.mnu\ndialog d\n", "end"},
        {"dialog d\nend\n", "before any menu"},
        {"text k \"unterminated\n", "unterminated"},
    };
    for (const Case& c : cases) {
        UigKit kit;
        std::string error;
        EXPECT_EQ(UigParse(kStyles + c.desc, &kit, &error), 1) << c.desc;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.desc << " gave " << error;
    }
    // A label on an item whose style has no place for it, an unknown style.
    std::string error;
    EXPECT_EQ(Menu("menu m.mnu\ndialog d\n  darkbox panel ID_A rect 0 0 1 1 label \"A\"\nend\n", &error), "");
    EXPECT_NE(error.find("no place"), std::string::npos) << error;
    EXPECT_EQ(Menu("menu m.mnu\ndialog d\n  darkbox other ID_A rect 0 0 1 1\nend\n", &error), "");
    EXPECT_NE(error.find("no darkbox style other"), std::string::npos) << error;
}

TEST(UigenTest, LanguageTextsAreCp1252OrRefused)
{
    struct Case {
        const char* utf8;
        const char* cp1252; // null: refused
    };
    const Case cases[] = {
        {"Plain", "Plain"},
        {"Caf\xc3\xa9 \xc2\xa3", "Caf\xe9 \xa3"},                 // é £ from Latin-1
        {"\xe2\x82\xac \xe2\x80\x94 \xc5\x93", "\x80 \x97 \x9c"}, // € — œ from the 0x80 row
        {"\xc4\x80", nullptr},                                    // Ā
        {"\xe2\x86\x92", nullptr},                                // →
        {"\xc2\x81", nullptr},                                    // a C1 control
        {"a\tb", nullptr},                                        // a tab would break the line format
        {"\xc3", nullptr},                                        // cut short
        {"\xc1\x81", nullptr},                                    // over-long 'A'
        {"\xe0\x81\x81", nullptr},                                // over-long 'A'
        {"\xed\xa0\x80", nullptr},                                // a surrogate
    };
    for (const Case& c : cases) {
        std::string out, error;
        EXPECT_EQ(UigToCp1252(c.utf8, &out, &error), c.cp1252 ? 0 : 1) << c.utf8;
        if (c.cp1252)
            EXPECT_EQ(out, c.cp1252);
        else
            EXPECT_NE(error, "");
    }
    // The table lists each key once, in first use (after the kit's own
    // empty "blank"), with its text on the next line.
    UigKit kit;
    std::string error, str;
    ASSERT_EQ(UigParse("text a \"\xc3\xa9t\xc3\xa9\"\ntext B \"b\"\ntext A \"\xc3\xa9t\xc3\xa9\"\n", &kit, &error), 0)
        << error;
    ASSERT_EQ(UigWriteStrings(kit, &str, &error), 0);
    EXPECT_EQ(str, "blank\n\na\n\xe9t\xe9\nB\nb\n");
}

TEST(UigenTest, TheSpritesAreWholeAndTheSameEachTime)
{
    const auto a = UigMakeSprites(), b = UigMakeSprites();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].rgba, b[i].rgba) << a[i].name;
        EXPECT_EQ(a[i].rgba.size(), static_cast<size_t>(a[i].width) * a[i].height * 4) << a[i].name;
        // Something drawn in each.
        bool opaque = false;
        for (size_t k = 3; k < a[i].rgba.size(); k += 4)
            opaque = opaque || a[i].rgba[k] != 0;
        EXPECT_TRUE(opaque) << a[i].name;
    }
}

TEST(UigenTest, IncludesAreExpandedInPlaceAndAMissingOneIsNamed)
{
    const std::string folder = ::testing::TempDir() + "uigen_include_";
    {
        std::ofstream(folder + "outer.uig") << "text b \"B\"\ninclude inner.uig\ntext d \"D\"\n";
        std::ofstream(folder + "inner.uig") << "text c \"C\"\n";
    }
    // The folder prefix is joined to the name as given.
    std::string out, error;
    ASSERT_EQ(UigExpandIncludes("text a \"A\"\n  include outer.uig\n", folder, &out, &error), 0) << error;
    EXPECT_EQ(out, "text a \"A\"\ntext b \"B\"\ntext c \"C\"\ntext d \"D\"\n");
    EXPECT_EQ(UigExpandIncludes("include gone.uig\n", folder, &out, &error), 1);
    EXPECT_NE(error.find("gone.uig"), std::string::npos);
    // A file that includes itself stops at the depth limit.
    std::ofstream(folder + "self.uig") << "include self.uig\n";
    EXPECT_EQ(UigExpandIncludes("include self.uig\n", folder, &out, &error), 1);
    EXPECT_NE(error.find("deeper"), std::string::npos);
}
