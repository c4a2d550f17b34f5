// XML results writer: the exact layout, field splitting, escaping of player
// texts, and a file that is replaced only when written whole.
#include "engine/core/xml_writer.h"

#include "engine/platform/plat_file.h"
#include "tests/support/temp_folder.h"

#include <sys/stat.h>

#include <string>

namespace {

class XmlWriterTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        XmlClose();
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
};

const char kHead[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TalvikXML version=\"1.0\">\n";

TEST_F(XmlWriterTest, ResultsFileLayout)
{
    ASSERT_EQ(XmlOpen("results.xml"), 0);
    EXPECT_EQ(XmlBeginElement("Results", ""), 0);
    EXPECT_EQ(XmlWriteElement("Entry", "\"Num\",\"12\"", "\"Name\",\"A B\",\"Bike\",\"X\""), 0);
    EXPECT_EQ(XmlEndElement("Results"), 0);
    EXPECT_EQ(XmlClose(), 0);
    EXPECT_EQ(Read("results.xml"), std::string(kHead) + "<Results>\n"
                                                        "\t<Entry Num=\"12\">\n"
                                                        "\t\t<Name>A B</Name>\n"
                                                        "\t\t<Bike>X</Bike>\n"
                                                        "\t</Entry>\n"
                                                        "</Results>\n"
                                                        "</TalvikXML>");
}

TEST_F(XmlWriterTest, ListsAndEdgesOfTheLayout)
{
    ASSERT_EQ(XmlOpen("r.xml"), 0);
    // A missing value gives an empty attribute; an empty name position ends
    // the children; a name without text gives an empty element.
    XmlBeginElement("Session", "\"Type\"");
    XmlWriteElement("", "", "\"Lap\",\"1\",,\"Lost\",\"2\"");
    XmlWriteElement("", "", "Best");
    // Ends beyond the begins stay at the root's children.
    XmlEndElement("Session");
    XmlEndElement("Extra");
    // An element left open is not closed by XmlClose.
    XmlBeginElement("Open", "");
    EXPECT_EQ(XmlClose(), 0);
    EXPECT_EQ(Read("r.xml"), std::string(kHead) + "<Session Type=\"\">\n"
                                                  "\t<Lap>1</Lap>\n"
                                                  "\t<Best></Best>\n"
                                                  "</Session>\n"
                                                  "</Extra>\n"
                                                  "<Open>\n"
                                                  "</TalvikXML>");
}

TEST_F(XmlWriterTest, PlayerTextsAreEscaped)
{
    ASSERT_EQ(XmlOpen("r.xml"), 0);
    XmlWriteElement("Entry", "\"Team\",\"A&B <x>\"", "\"Name\",\"</Name><Hack>\",\"Bike\",\"say \"hi\"");
    XmlClose();
    EXPECT_EQ(Read("r.xml"), std::string(kHead) + "<Entry Team=\"A&amp;B &lt;x&gt;\">\n"
                                                  "\t<Name>&lt;/Name&gt;&lt;Hack&gt;</Name>\n"
                                                  "\t<Bike>say </Bike>\n"
                                                  "</Entry>\n"
                                                  "</TalvikXML>");
    // Unquoted fields may carry a quote, which must not end the attribute.
    ASSERT_EQ(XmlOpen("q.xml"), 0);
    XmlBeginElement("E", "a, x\"y");
    XmlClose();
    EXPECT_EQ(Read("q.xml"), std::string(kHead) + "<E a=\"x&quot;y\">\n</TalvikXML>");
}

TEST(XmlNextField, Splitting)
{
    struct Case {
        const char* list;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a , b", {"a", "b"}},
        {"\"c, d\",e", {"c, d", "e"}},
        {"\"x\" junk,y", {"x", "y"}},
        {" \" pad \" ", {" pad "}},
        {"\"open", {"open"}},
        {"", {}},
        {"a,,b", {"a", "", "b"}},
        // A doubled quote inside quotes is one quote and cuts nothing.
        {"\"say \"\"hi\"\", x\",n", {"say \"hi\", x", "n"}},
        {"\"\"\"\",\"\"", {"\"", ""}},
    };
    for (const Case& c : cases) {
        const char* p = c.list;
        char field[XML_FIELD_SIZE];
        for (const std::string& want : c.fields) {
            p = XmlNextField(p, field);
            EXPECT_EQ(field, want) << c.list;
        }
        // At the end the field is empty and the position stays there.
        const char* end = XmlNextField(p, field);
        EXPECT_STREQ(field, "") << c.list;
        EXPECT_EQ(end, p) << c.list;
        EXPECT_EQ(*p, 0) << c.list;
    }
    // An over-long field is cut, and the next field is still found.
    std::string longList(1500, 'z');
    longList += ",next";
    char field[XML_FIELD_SIZE];
    const char* p = XmlNextField(longList.c_str(), field);
    EXPECT_EQ(std::string(field), std::string(XML_FIELD_SIZE - 1, 'z'));
    XmlNextField(p, field);
    EXPECT_STREQ(field, "next");
}

TEST_F(XmlWriterTest, OneFileAtATimeAndCallsNeedIt)
{
    EXPECT_EQ(XmlBeginElement("A", ""), 1);
    EXPECT_EQ(XmlEndElement("A"), 1);
    EXPECT_EQ(XmlWriteElement("", "", "a,b"), 1);
    EXPECT_EQ(XmlClose(), 1);
    ASSERT_EQ(XmlOpen("first.xml"), 0);
    EXPECT_EQ(XmlOpen("second.xml"), 1);
    XmlBeginElement("A", "");
    EXPECT_EQ(XmlClose(), 0);
    EXPECT_EQ(Read("first.xml"), std::string(kHead) + "<A>\n</TalvikXML>");
    EXPECT_EQ(Read("second.xml"), "<missing>");
    // A file can be opened again after the close.
    EXPECT_EQ(XmlOpen("second.xml"), 0);
    EXPECT_EQ(XmlClose(), 0);
}

TEST_F(XmlWriterTest, PathsResolveAndFailuresKeepTheOldFile)
{
    ASSERT_EQ(mkdir("Exports", 0777), 0);
    Write("Exports/results.xml", "old");
    // Backslashes and another case find the existing folder and file.
    ASSERT_EQ(XmlOpen("exports\\RESULTS.xml"), 0);
    EXPECT_EQ(XmlClose(), 0);
    EXPECT_EQ(Read("Exports/results.xml"), std::string(kHead) + "</TalvikXML>");
    EXPECT_EQ(Read("Exports/results.xml.tmp"), "<missing>");

    // A missing folder cannot take the file.
    EXPECT_EQ(XmlOpen("nowhere/results.xml"), 1);

    // A full disk: the close reports it, the old file stays, no temporary is left.
    Write("Exports/results.xml", "old");
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    ASSERT_EQ(XmlOpen("exports/results.xml"), 0);
    XmlBeginElement("Results", "");
    EXPECT_EQ(XmlClose(), 1);
    EXPECT_EQ(Read("Exports/results.xml"), "old");
    EXPECT_EQ(Read("Exports/results.xml.tmp"), "<missing>");
    // The rename refused.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_RENAME ? 1 : 0; });
    ASSERT_EQ(XmlOpen("exports/results.xml"), 0);
    EXPECT_EQ(XmlClose(), 1);
    EXPECT_EQ(Read("Exports/results.xml"), "old");
    EXPECT_EQ(Read("Exports/results.xml.tmp"), "<missing>");
}

} // namespace
