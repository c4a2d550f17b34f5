// HTML document writer: exact output of documents with tables, the packed
// cell store, slot handling, bad arguments and write failures.
#include "engine/core/html_writer.h"

#include "engine/platform/plat_file.h"
#include "tests/support/temp_folder.h"

#include <string>

namespace {

class HtmlWriterTest : public TempFolderTest {
protected:
    // Documents live in slots that outlast a test, and the tests count on handles starting at 1.
    // Writing a handle whose slot is free just returns 1, so the loop can try them all and ignore
    // the results.
    void TearDown() override
    {
        // Write out whatever a failed test left open so slots are free again.
        for (int h = 1; h <= HTML_DOC_COUNT; h++)
            DocWriteHtml(h);
        // Cleared after the loop, since a document gives up its slot even when its write fails;
        // left in place, the hook would fail the next test's files.
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
};

// The fixed opening of a document, up to and including the BODY tag. The title is inserted as
// given, so a test whose title has special characters must pass it already escaped.
std::string Head(const char* title)
{
    return std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n"
                       "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
                       "<HTML>\n"
                       "<HEAD>\n"
                       "\t<TITLE>") +
           title +
           "</TITLE>\n"
           "\t<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n"
           "\t<STYLE type=\"text/css\">\n"
           "\t</STYLE>\n"
           "</HEAD>\n"
           "<BODY>\n";
}

const char kTail[] = "</BODY>\n</HTML>\n";

// One document with most kinds of item, compared as a whole, so the order of the items and each
// tab and line end count.
TEST_F(HtmlWriterTest, DocumentWithTables)
{
    int doc = 0;
    ASSERT_EQ(DocOpen(&doc, "race.html", "Race"), 0);
    EXPECT_EQ(doc, 1);
    // 150 is the font size in percent, the 1 makes the text bold, and the rest is a printf format
    // with its arguments: "%s - %d laps" becomes "Demo - 12 laps".
    EXPECT_EQ(DocAddParagraph(doc, 150, 1, "%s - %d laps", "Demo", 12), 0);
    EXPECT_EQ(DocAddBreak(doc), 0);
    const int widths[3] = {40, 200, 80};
    // 0 is left, 1 is center and 2 is right. The COL lines spell out all three, while cells of a
    // left column carry no align attribute.
    const int aligns[3] = {1, 0, 2};
    int table = 0;
    // Header cells are sized 110% and body cells 90%. The last argument picks the table's style: 1
    // draws lines above and below, 0 in a later test only collapses the borders, and 5 or 9 gives
    // a bare TABLE tag.
    ASSERT_EQ(DocAddTable(&table, doc, 3, widths, aligns, 110, 90, 1), 0);
    EXPECT_EQ(table, 1);
    EXPECT_EQ(DocAddParagraph(doc, 80, 2, "%s", "after"), 0);
    // Cells are filled after later items and in any order.
    EXPECT_EQ(DocSetCell(doc, table, 1, 1, 0, "Second"), 0);
    // Row -1 is the header, which goes into the THEAD with a line under each cell; body rows count
    // from 0.
    EXPECT_EQ(DocSetCell(doc, table, -1, 0, 1, "Pos"), 0);
    EXPECT_EQ(DocSetCell(doc, table, -1, 1, 0, "Rider"), 0);
    EXPECT_EQ(DocSetCell(doc, table, -1, 2, 0, "Time"), 0);
    EXPECT_EQ(DocSetCell(doc, table, 0, 0, 0, "1"), 0);
    // The 2 prints this body cell bold, as the 1 did for the header cell "Pos", although a 2 on
    // the paragraph above prints plain text.
    EXPECT_EQ(DocSetCell(doc, table, 0, 1, 2, "First"), 0);
    EXPECT_EQ(DocSetCell(doc, table, 0, 2, 0, "1'40.000"), 0);
    // Set last but written first inside the table; 120 is its size in percent and 1 centers it.
    EXPECT_EQ(DocSetCaption(doc, table, "Results", 120, 1), 0);
    int second = 0;
    const int w2[1] = {10};
    const int a2[1] = {0};
    // Tables are numbered on their own: the paragraph and the break in between take no number, so
    // this one is 2. It gets no cells and so has no THEAD and an empty TBODY.
    ASSERT_EQ(DocAddTable(&second, doc, 1, w2, a2, 100, 100, 5), 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(DocWriteHtml(doc), 0);

    // Body row 1 was given only "Second", so its other two cells are written empty but keep the
    // alignment of their columns.
    EXPECT_EQ(Read("race.html"), Head("Race") +
                                     "\t<p style=\"font-size : 150%\"><B>Demo - 12 laps</B></p>\n"
                                     "\t<BR>\n"
                                     "\t<TABLE style=\"border-top : 2px solid black; border-bottom : 2px solid black; "
                                     "border-collapse : collapse\">\n"
                                     "\t<CAPTION style=\"font-size : 120%; text-align : center\">Results</CAPTION>\n"
                                     "\t<COLGROUP>\n"
                                     "\t\t<COL width=\"40\" align=\"center\">\n"
                                     "\t\t<COL width=\"200\" align=\"left\">\n"
                                     "\t\t<COL width=\"80\" align=\"right\">\n"
                                     "\t</COLGROUP>\n"
                                     "\t<THEAD style=\"font-size : 110%\">\n"
                                     "\t<TR>\n"
                                     "\t<TD align=\"center\" style=\"border-bottom: 1px solid black\"><B>Pos</B></TD>\n"
                                     "\t<TD style=\"border-bottom: 1px solid black\">Rider</TD>\n"
                                     "\t<TD align=\"right\" style=\"border-bottom: 1px solid black\">Time</TD>\n"
                                     "\t</TR>\n"
                                     "\t</THEAD>\n"
                                     "\t<TBODY style=\"font-size : 90%\">\n"
                                     "\t<TR style=\"color : black\">\n"
                                     "\t<TD align=\"center\">1</TD>\n"
                                     "\t<TD><B>First</B></TD>\n"
                                     "\t<TD align=\"right\">1'40.000</TD>\n"
                                     "\t</TR>\n"
                                     "\t<TR style=\"color : black\">\n"
                                     "\t<TD align=\"center\"></TD>\n"
                                     "\t<TD>Second</TD>\n"
                                     "\t<TD align=\"right\"></TD>\n"
                                     "\t</TR>\n"
                                     "\t</TBODY>\n"
                                     "\t</TABLE>\n"
                                     "\t<p style=\"font-size : 80%\">after</p>\n"
                                     "\t<TABLE>\n"
                                     "\t<COLGROUP>\n"
                                     "\t\t<COL width=\"10\" align=\"left\">\n"
                                     "\t</COLGROUP>\n"
                                     "\t<TBODY style=\"font-size : 100%\">\n"
                                     "\t</TBODY>\n"
                                     "\t</TABLE>\n" +
                                     kTail);
}

TEST_F(HtmlWriterTest, EmptyDocumentAndTableShapes)
{
    int doc = 0;
    ASSERT_EQ(DocOpen(&doc, "empty.html", "E"), 0);
    EXPECT_EQ(DocWriteHtml(doc), 0);
    EXPECT_EQ(Read("empty.html"), Head("E") + kTail);

    const int widths[1] = {5};
    const int aligns[1] = {0};
    // Shared by all three tables below: the opening tag for style 0 and the single left column.
    const std::string colgroup = "\t<TABLE style=\"border-collapse : collapse\">\n"
                                 "\t<COLGROUP>\n\t\t<COL width=\"5\" align=\"left\">\n\t</COLGROUP>\n";
    const std::string body = "\t<TBODY style=\"font-size : 90%\">\n";
    const std::string emptyRow = "\t<TR style=\"color : black\">\n\t<TD></TD>\n\t</TR>\n";
    ASSERT_EQ(DocOpen(&doc, "shapes.html", "S"), 0);
    // Each DocAddTable overwrites t, so the cell and caption calls after it go to the newest
    // table.
    int t = 0;
    // Header cells only: THEAD and an empty TBODY; an empty caption writes nothing.
    DocAddTable(&t, doc, 1, widths, aligns, 110, 90, 0);
    DocSetCell(doc, t, -1, 0, 0, "H");
    DocSetCaption(doc, t, "", 100, 0);
    // Only body row 3: four body rows and no THEAD.
    DocAddTable(&t, doc, 1, widths, aligns, 110, 90, 0);
    // Rows are made up to the highest one set: row 3 brings rows 0, 1 and 2 with it, hence three
    // times emptyRow before the "x".
    DocSetCell(doc, t, 3, 0, 0, "x");
    // A caption alignment the writer has no word for writes no caption.
    DocAddTable(&t, doc, 1, widths, aligns, 110, 90, 0);
    DocSetCaption(doc, t, "C", 100, 3);
    EXPECT_EQ(DocWriteHtml(doc), 0);
    EXPECT_EQ(Read("shapes.html"), Head("S") + colgroup +
                                       "\t<THEAD style=\"font-size : 110%\">\n\t<TR>\n"
                                       "\t<TD style=\"border-bottom: 1px solid black\">H</TD>\n"
                                       "\t</TR>\n\t</THEAD>\n" +
                                       body + "\t</TBODY>\n\t</TABLE>\n" + colgroup + body + emptyRow + emptyRow +
                                       emptyRow + "\t<TR style=\"color : black\">\n\t<TD>x</TD>\n\t</TR>\n" +
                                       "\t</TBODY>\n\t</TABLE>\n" + colgroup + body + "\t</TBODY>\n\t</TABLE>\n" +
                                       kTail);
}

// Changes the length of a text in the middle of the store and checks that no other cell is lost or
// mixed up.
TEST_F(HtmlWriterTest, CellTextsGrowAndShrinkInPlace)
{
    int doc = 0;
    ASSERT_EQ(DocOpen(&doc, "cells.html", "C"), 0);
    const int widths[3] = {1, 1, 1};
    const int aligns[3] = {0, 0, 0};
    int t = 0;
    DocAddTable(&t, doc, 3, widths, aligns, 100, 100, 9);
    // 120 cells with 450 characters in all: 30 texts of three characters in rows 0 to 9 and 90 of
    // four in rows 10 to 39.
    for (int r = 0; r < 40; r++)
        for (int c = 0; c < 3; c++)
            DocSetCell(doc, t, r, c, 0, (std::to_string(r) + "/" + std::to_string(c)).c_str());
    // A long text makes the store grow past its first 1024 bytes and back.
    const std::string longText(3000, 'L');
    // Cell (5, 1) is the 17th of the 120, so 103 cells come after it and have to survive each
    // change of its length.
    EXPECT_EQ(DocSetCell(doc, t, 5, 1, 0, longText.c_str()), 0);
    EXPECT_EQ(DocSetCell(doc, t, 5, 1, 0, "s"), 0);
    EXPECT_EQ(DocSetCell(doc, t, 5, 1, 0, longText.c_str()), 0);
    EXPECT_EQ(DocWriteHtml(doc), 0);
    std::string want = Head("C") + "\t<TABLE>\n\t<COLGROUP>\n";
    for (int c = 0; c < 3; c++)
        want += "\t\t<COL width=\"1\" align=\"left\">\n";
    want += "\t</COLGROUP>\n\t<TBODY style=\"font-size : 100%\">\n";
    // The same 120 texts as were set above, with only cell (5, 1) replaced by the long one.
    for (int r = 0; r < 40; r++) {
        want += "\t<TR style=\"color : black\">\n";
        for (int c = 0; c < 3; c++) {
            const std::string text = (r == 5 && c == 1) ? longText : std::to_string(r) + "/" + std::to_string(c);
            want += "\t<TD>" + text + "</TD>\n";
        }
        want += "\t</TR>\n";
    }
    // One side has to be a std::string, since two character arrays cannot be added.
    want += "\t</TBODY>\n\t</TABLE>\n" + std::string(kTail);
    EXPECT_EQ(Read("cells.html"), want);
}

// Title, paragraph, cell and caption each carry characters that mean something in HTML and must
// come out as entities.
TEST_F(HtmlWriterTest, TextsAreEscapedAndCut)
{
    int doc = 0;
    ASSERT_EQ(DocOpen(&doc, "esc.html", "A&B"), 0);
    // The paragraph text is a printf format, so outside text is passed as an argument of "%s"; a
    // percent sign in it would otherwise be read as a conversion.
    DocAddParagraph(doc, 100, 0, "%s", "<script>\"x\"</script>");
    const int widths[1] = {1};
    const int aligns[1] = {0};
    int t = 0;
    DocAddTable(&t, doc, 1, widths, aligns, 100, 100, 9);
    DocSetCell(doc, t, 0, 0, 0, "R&D <b>");
    DocSetCaption(doc, t, "<c>", 100, 0);
    // Paragraph texts hold at most 99 characters.
    DocAddParagraph(doc, 100, 0, "%s", std::string(150, 'p').c_str());
    EXPECT_EQ(DocWriteHtml(doc), 0);
    // The p's need no escaping, so the 99 in the output can be compared directly with the 150
    // passed in.
    EXPECT_EQ(Read("esc.html"),
              Head("A&amp;B") + "\t<p style=\"font-size : 100%\">&lt;script&gt;&quot;x&quot;&lt;/script&gt;</p>\n" +
                  "\t<TABLE>\n\t<CAPTION style=\"font-size : 100%; text-align : left\">&lt;c&gt;</CAPTION>\n"
                  "\t<COLGROUP>\n\t\t<COL width=\"1\" align=\"left\">\n\t</COLGROUP>\n"
                  "\t<TBODY style=\"font-size : 100%\">\n"
                  "\t<TR style=\"color : black\">\n\t<TD>R&amp;D &lt;b&gt;</TD>\n\t</TR>\n"
                  "\t</TBODY>\n\t</TABLE>\n" +
                  "\t<p style=\"font-size : 100%\">" + std::string(99, 'p') + "</p>\n" + kTail);
}

TEST_F(HtmlWriterTest, SlotsAndBadArguments)
{
    // Slots are given out from the lowest, so ten opens yield handles 1 to 10; these documents
    // stay open for the checks that follow.
    int handles[HTML_DOC_COUNT];
    for (int i = 0; i < HTML_DOC_COUNT; i++) {
        ASSERT_EQ(DocOpen(&handles[i], ("d" + std::to_string(i) + ".html").c_str(), "t"), 0);
        EXPECT_EQ(handles[i], i + 1);
    }
    // The 99 shows that a refused open resets the handle to 0.
    int h = 99;
    EXPECT_EQ(DocOpen(&h, "eleventh.html", "t"), 1);
    EXPECT_EQ(h, 0);
    // Writing a document closes it and frees its slot, and with the other nine taken the next open
    // has to get 4 again.
    EXPECT_EQ(DocWriteHtml(4), 0);
    EXPECT_EQ(DocOpen(&h, "again.html", "t"), 0);
    EXPECT_EQ(h, 4);

    // 21 entries each, so the arrays are long enough for the column count that is refused next.
    const int widths[21] = {};
    const int aligns[21] = {};
    int t = 7;
    EXPECT_EQ(DocAddTable(&t, 1, 21, widths, aligns, 100, 100, 0), 1);
    // The 7 from above is gone: a refused table also resets its handle to 0.
    EXPECT_EQ(t, 0);
    EXPECT_EQ(DocAddTable(&t, 1, -1, widths, aligns, 100, 100, 0), 1);
    ASSERT_EQ(DocAddTable(&t, 1, 2, widths, aligns, 100, 100, 0), 0);
    // With two columns, valid cells have a row of -1 or more and a column of 0 or 1. The calls
    // here each break one limit, and the last ones name table 2, which was not added, and table 0,
    // which is below the first number.
    EXPECT_EQ(DocSetCell(1, t, -2, 0, 0, "x"), 1);
    EXPECT_EQ(DocSetCell(1, t, 0, -1, 0, "x"), 1);
    EXPECT_EQ(DocSetCell(1, t, 0, 2, 0, "x"), 1);
    EXPECT_EQ(DocSetCell(1, t + 1, 0, 0, 0, "x"), 1);
    EXPECT_EQ(DocSetCell(1, 0, 0, 0, 0, "x"), 1);
    EXPECT_EQ(DocSetCaption(1, t + 1, "x", 100, 0), 1);
    // A row far out is refused rather than taking gigabytes.
    EXPECT_EQ(DocSetCell(1, t, 2000000000, 0, 0, "x"), 1);

    for (int i = 0; i < HTML_DOC_COUNT; i++)
        EXPECT_EQ(DocWriteHtml(i + 1), 0);
    // Handles outside 1..10 and free slots.
    for (int bad : {0, 3, 11, -1}) {
        EXPECT_EQ(DocAddParagraph(bad, 100, 0, "%s", "x"), 1) << bad;
        EXPECT_EQ(DocAddBreak(bad), 1) << bad;
        EXPECT_EQ(DocAddTable(&t, bad, 1, widths, aligns, 100, 100, 0), 1) << bad;
        EXPECT_EQ(DocSetCell(bad, 1, 0, 0, 0, "x"), 1) << bad;
        EXPECT_EQ(DocSetCaption(bad, 1, "x", 100, 0), 1) << bad;
        EXPECT_EQ(DocWriteHtml(bad), 1) << bad;
    }
}

TEST_F(HtmlWriterTest, FailuresKeepTheOldFile)
{
    int doc = 0;
    // A folder that does not exist is noticed at the open already, so the caller gets no handle.
    EXPECT_EQ(DocOpen(&doc, "missing/x.html", "t"), 1);
    EXPECT_EQ(doc, 0);

    Write("old.html", "old");
    // Fails writes only, so the open below still succeeds and the error appears when the document
    // is written. It stays set to the end of the test; TearDown removes it.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    // Differs from the file on disk only in case, which is why the temporary is looked for under
    // both spellings.
    ASSERT_EQ(DocOpen(&doc, "OLD.html", "t"), 0);
    DocAddParagraph(doc, 100, 0, "%s", "new");
    EXPECT_EQ(DocWriteHtml(doc), 1);
    EXPECT_EQ(Read("old.html"), "old");
    EXPECT_EQ(Read("old.html.tmp"), "<missing>");
    EXPECT_EQ(Read("OLD.html.tmp"), "<missing>");
    // The slot is free again all the same.
    EXPECT_EQ(DocAddBreak(doc), 1);
}

} // namespace
