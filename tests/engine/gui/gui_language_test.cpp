// Language tables: the .str format with its blank lines, trailing words and
// line ends, the languages of the UI folder, lookups through the index, the
// prefix collection, and over-long keys, texts and names.
#include "tests/engine/gui/gui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GuiLanguageTest : public GuiTest {
protected:
    // Loads a uidef with no menus beside the given language files.
    int Load(const char* language = "english")
    {
        // There is no uidef block here, so the load takes in the language files alone.
        Write("ui/ui.ui", "ratio 16:9\n");
        return GuiLoadUidef("ui/ui.ui", language, nullptr);
    }
    static std::string Lookup(const char* key)
    {
        static char text[GUI_LOOKUP_TEXT_SIZE];
        GuiTextLookup(text, key);
        return text;
    }
};

TEST_F(GuiLanguageTest, EntriesAreAKeyTokenAndTheWholeNextLine)
{
    // Blank lines before a key are skipped, but the line right after a key is its text even when
    // blank, which is why ID_EMPTY has an empty text. Words after the key on its line are ignored,
    // so "other" cannot be found. The later id_ok differs from ID_OK only in case and loses to it.
    Write("ui/english.str", "ID_OK\nOK\n"
                            "ID_BACK  other words here\nBack\n"
                            "\n\n  ID_EMPTY\n\n"
                            "ID_AFTER\r\n   two blanks kept\r\n"
                            "id_ok\nsecond OK\n"
                            "ID_LAST\nno line feed");
    ASSERT_EQ(Load(), 0);
    struct Case {
        const char* key;
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"ID_OK", "OK", 0},
        {"id_ok", "OK", 0},
        {"ID_BACK", "Back", 0},
        {"ID_EMPTY", "", 0},
        {"ID_AFTER", "   two blanks kept", 0},
        {"ID_LAST", "no line feed", 0},
        {"other", "?????", 1},
        {"", "?????", 1},
    };
    for (const Case& c : cases) {
        char text[GUI_LOOKUP_TEXT_SIZE];
        EXPECT_EQ(GuiTextLookup(text, c.key), c.result) << c.key;
        EXPECT_STREQ(text, c.text) << c.key;
    }
    // Six entries leave the table at its starting size.
    EXPECT_EQ(gUi.stringCapacity, 100);
}

TEST_F(GuiLanguageTest, TheTableDoublesAndTheFirstOfDuplicatesWins)
{
    std::string file;
    // The 150 entries have only 140 different keys: numbers 140 to 149 use key0 to key9 again. So
    // key5 comes with "text5" and later with "text145", and the first must win. More than 100
    // entries make the table double once, to 200.
    for (int i = 0; i < 150; i++)
        file += "key" + std::to_string(i % 140) + "\ntext" + std::to_string(i) + "\n";
    Write("ui/english.str", file);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(gUi.stringCapacity, 200);
    EXPECT_EQ(Lookup("KEY5"), "text5");
    EXPECT_EQ(Lookup("key139"), "text139");
    EXPECT_EQ(Lookup("key140"), "?????");
}

TEST_F(GuiLanguageTest, PrefixCollectionAndItsIndices)
{
    // TRACK_a matches because case is ignored. The key "track" does not, being shorter than the
    // prefix.
    Write("ui/english.str", "track_b\nBravo\nother\nx\nTRACK_a\nAlpha\ntrack\nshort\n");
    ASSERT_EQ(Load(), 0);
    int count = 0;
    EXPECT_EQ(GuiCollectStrings("track_", &count), 2);
    EXPECT_EQ(count, 2);
    char text[GUI_LOOKUP_TEXT_SIZE];
    ASSERT_EQ(GuiCollectedString(0, text), 0);
    EXPECT_STREQ(text, "Bravo");
    ASSERT_EQ(GuiCollectedString(1, text), 0);
    EXPECT_STREQ(text, "Alpha");
    EXPECT_EQ(GuiCollectedString(2, text), 1);
    EXPECT_EQ(GuiCollectedString(-1, text), 1);
    // An empty prefix matches each of the four keys.
    EXPECT_EQ(GuiCollectStrings("", &count), 4);
    EXPECT_EQ(GuiCollectStrings("nothing", &count), 0);
    // A collection that finds nothing still replaces the earlier one, so index 0 no longer
    // answers.
    EXPECT_EQ(GuiCollectedString(0, text), 1);

    // The indices belong to the table they came from: after a language
    // change, or a new load, the collection answers nothing.
    Write("ui/german.str", "track_b\nBravo DE\n");
    ASSERT_EQ(Load(), 0);
    GuiCollectStrings("track_", &count);
    GuiSetLanguage("german");
    EXPECT_EQ(GuiCollectedString(0, text), 1);
    // Collecting again after the change gives indices into the German table.
    GuiCollectStrings("track_", &count);
    ASSERT_EQ(GuiCollectedString(0, text), 0);
    EXPECT_STREQ(text, "Bravo DE");
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(GuiCollectedString(0, text), 1);
}

TEST_F(GuiLanguageTest, LanguagesAreTheStrFilesOfTheUiFolder)
{
    Write("ui/english.str", "ID\nEnglish\n");
    Write("ui/German.str", "ID\nDeutsch\n");
    // This name is too long to be offered, so the count below is 2, and notes.txt does not count
    // either.
    Write("ui/" + std::string(100, 'x') + ".str", "ID\nlong\n");
    Write("ui/notes.txt", "");
    // The name is matched without regard to case, and the current name is then given as the file
    // spells it.
    ASSERT_EQ(Load("GERMAN"), 0);
    int count = 0;
    GuiLanguageCount(&count);
    EXPECT_EQ(count, 2);
    // Asks for just 40 of the 100 letters, so the check holds even if the log line shortens the
    // name.
    EXPECT_TRUE(Logged(std::string(40, 'x')));
    char name[GUI_LANGUAGE_NAME_SIZE];
    ASSERT_EQ(GuiLanguageCurrent(name), 0);
    EXPECT_STREQ(name, "German");
    EXPECT_EQ(Lookup("id"), "Deutsch");
    // With two languages the valid indices are 0 and 1.
    EXPECT_EQ(GuiLanguageName(2, name), 1);
    EXPECT_EQ(GuiLanguageName(-1, name), 1);

    // A name that is not offered loads the first language.
    EXPECT_EQ(GuiSetLanguage("klingon"), 0);
    // The test assumes no order between the two files, so it asks for the first name and derives
    // the expected text from it.
    char first[GUI_LANGUAGE_NAME_SIZE];
    ASSERT_EQ(GuiLanguageName(0, first), 0);
    ASSERT_EQ(GuiLanguageCurrent(name), 0);
    EXPECT_STREQ(name, first);
    EXPECT_EQ(Lookup("id"), std::string(first) == "German" ? "Deutsch" : "English");
}

TEST_F(GuiLanguageTest, TwentyLanguagesAreOffered)
{
    // One file more than the limit. Which one is left out is not checked, only that 20 remain with
    // 19 as the last index.
    for (int i = 0; i < 21; i++)
        Write("ui/lang" + std::to_string(i) + ".str", "ID\nlanguage " + std::to_string(i) + "\n");
    ASSERT_EQ(Load(), 0);
    int count = 0;
    GuiLanguageCount(&count);
    EXPECT_EQ(count, 20);
    char name[GUI_LANGUAGE_NAME_SIZE];
    EXPECT_EQ(GuiLanguageName(19, name), 0);
    EXPECT_EQ(GuiLanguageName(20, name), 1);
}

TEST_F(GuiLanguageTest, AMissingLanguageFileIsLoggedAndEveryTextIsMissing)
{
    ASSERT_EQ(Load(), 0);
    // Starts at 1, so the 0 expected below shows that the call wrote it.
    int count = 1;
    GuiLanguageCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Lookup("ID_OK"), "?????");
    // With no language to name, the path that is logged has nothing between the folder and the
    // extension.
    EXPECT_TRUE(Logged("ui/.str"));
}

TEST_F(GuiLanguageTest, OverlongKeysAreSkippedAndOverlongTextsCut)
{
    // A key of 49 characters is the longest kept. One of 50 is dropped along with its text line,
    // so "dropped" is not read as a key.
    const std::string key49(49, 'k'), key50(50, 'k');
    // The longest text kept is 2046 characters. LONG goes past it by its tail, while EXACT just
    // fits because its line end does not count.
    const std::string text2046(2046, 't');
    Write("ui/english.str", key49 + "\nfits\n" + key50 + "\ndropped\n" + "LONG\n" + text2046 +
                                "TAIL_AS_KEY\r\nNEXT\nnext text\n" + "EXACT\n" + text2046 + "\r\n");
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(Lookup(key49.c_str()), "fits");
    // Cutting key50 to 49 characters gives key49 again, so this finds the first entry.
    EXPECT_EQ(Lookup(key50.substr(0, 49).c_str()), "fits");
    EXPECT_EQ(Lookup("LONG"), text2046);
    // The rest of the long line is dropped, not read as the next key.
    EXPECT_EQ(Lookup("TAIL_AS_KEY"), "?????");
    EXPECT_EQ(Lookup("NEXT"), "next text");
    EXPECT_EQ(Lookup("EXACT"), text2046);
    EXPECT_TRUE(Logged("ui/english.str"));
    int count = 0;
    // The lookups alone could not show a cut key50 stored as a duplicate, since the first entry
    // wins. The count of 1 shows that it was not stored.
    EXPECT_EQ(GuiCollectStrings("k", &count), 1);
}

} // namespace
