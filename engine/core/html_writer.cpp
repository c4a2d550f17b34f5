// HTML document writer. Cells live in one packed byte store per table so that
// a table of a few hundred rows costs a few allocations:
//   row record = int32 length (this int included), then per column
//                int32 style and the text with its zero byte.
// Record 0 is the header row (row -1 to callers), record r + 1 body row r.
// The ints sit unaligned, so they are read and written with memcpy.
#include "engine/core/html_writer.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/file_replace.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/xml_writer.h"

// Gathers an HTML document in memory and prints it in one pass at the end. DocOpen takes a slot
// and opens the output's temporary; paragraphs, breaks and tables then queue up as items, while
// cells and captions may be set in any order once their table exists. DocWriteHtml prints the
// items in the order they were added, commits the file and frees the slot, so the handle is spent
// whether or not that worked. Documents and tables are numbered from 1, leaving 0 for none. All
// documents share one static array without a lock.
struct HtmlItem {
    int kind;
    // A percentage: 120 prints as "font-size : 120%".
    int fontSize;
    int bold; // only bit 0 counts
    char text[HTML_TEXT_SIZE];
    int table; // table number of a table item
};

// The records lie back to back from the start of cells and fill cellBytes exactly; every edit must
// keep that sum, each record's own length and rowSlots in step. rowSlots counts the header record
// too, so a table whose last body row is 1 has 3.
struct HtmlTable {
    int columns;
    int width[HTML_MAX_COLUMNS];
    int align[HTML_MAX_COLUMNS];
    int bodyFontSize;
    int headerFontSize;
    int borderStyle;
    char caption[HTML_TEXT_SIZE];
    int captionFontSize;
    int captionAlign;
    int rowSlots;     // row records in cells
    int cellBytes;    // bytes of cells in use
    int cellCapacity; // bytes allocated
    unsigned char* cells;
    int hasHeader; // 1 once a header cell was set
};

// Both arrays move when they grow, so an item refers to its table by number and not by pointer.
struct HtmlDoc {
    int inUse;
    FileReplace out;
    char title[HTML_TEXT_SIZE];
    int tableCount;
    HtmlTable* tables;
    int itemCount;
    int itemCapacity;
    HtmlItem* items;
};

// Static storage starts zeroed, so every slot is free at first.
static struct {
    HtmlDoc docs[HTML_DOC_COUNT];
} sHtml;

// Must stay above 0: TableReserve grows the store by doubling, and doubling 0 would never end.
static constexpr int HTML_CELL_STORE_START = 1024;

// A handle is its slot index plus 1. After the document is written its handle finds nothing, until
// DocOpen gives the slot out again and the same number means the new document.
static HtmlDoc* DocGet(int handle)
{
    if (handle < 1 || handle > HTML_DOC_COUNT)
        return nullptr;
    HtmlDoc* doc = &sHtml.docs[handle - 1];
    return doc->inUse ? doc : nullptr;
}

// Accepts the null that DocGet gives for a bad handle, so callers can chain the two. The pointer
// holds only until the next DocAddTable, which may move the array.
static HtmlTable* DocGetTable(HtmlDoc* doc, int table)
{
    if (!doc || table < 1 || table > doc->tableCount)
        return nullptr;
    return &doc->tables[table - 1];
}

static int32_t LoadInt(const unsigned char* at)
{
    int32_t v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

static void StoreInt(unsigned char* at, int32_t v)
{
    std::memcpy(at, &v, sizeof(v));
}

// The next free item, the array doubling when full; null when memory fails.
static HtmlItem* DocAppendItem(HtmlDoc* doc)
{
    if (doc->itemCount == doc->itemCapacity) {
        // Keeps the doubled capacity, counted in bytes, within the int that MemRealloc is given.
        if (doc->itemCapacity > INT_MAX / 2 / static_cast<int>(sizeof(HtmlItem)))
            return nullptr;
        const int capacity = doc->itemCapacity * 2;
        void* grown = MemRealloc(doc->items, capacity * static_cast<int>(sizeof(HtmlItem)));
        if (!grown)
            return nullptr;
        doc->items = static_cast<HtmlItem*>(grown);
        std::memset(doc->items + doc->itemCapacity, 0,
                    static_cast<size_t>(capacity - doc->itemCapacity) * sizeof(HtmlItem));
        doc->itemCapacity = capacity;
    }
    // The returned pointer is good only until the next append, which may move the array.
    HtmlItem* item = &doc->items[doc->itemCount++];
    std::memset(item, 0, sizeof(*item));
    return item;
}

// Doubles the cell store until need bytes fit; 0, or 1 when memory fails.
static int TableReserve(HtmlTable* t, int64_t need)
{
    if (need <= t->cellCapacity)
        return 0;
    // Counted in 64 bits so that doubling cannot overflow. From 1024 the sizes are powers of two,
    // so the largest one allowed is 2^30 bytes; the next, 2^31, is above INT_MAX and is refused.
    int64_t capacity = t->cellCapacity;
    while (capacity < need)
        capacity *= 2;
    if (capacity > INT_MAX)
        return 1;
    void* grown = MemRealloc(t->cells, static_cast<int>(capacity));
    if (!grown)
        return 1;
    t->cells = static_cast<unsigned char*>(grown);
    t->cellCapacity = static_cast<int>(capacity);
    return 0;
}

// Appends row records until record index `record` exists; 0, or 1 when memory fails.
static int TableEnsureRecord(HtmlTable* t, int record)
{
    if (record < t->rowSlots)
        return 0;
    // An empty record is its 4-byte length plus, per column, a 4-byte style and one zero byte: 19
    // bytes for 3 columns. Setting body row 4 first in such a table creates records 0 to 5, 114
    // bytes.
    const int recordBytes = 4 + 5 * t->columns;
    const int64_t add = static_cast<int64_t>(record + 1 - t->rowSlots) * recordBytes;
    // Room for all the new records is reserved at once, so a failure adds none of them.
    if (TableReserve(t, t->cellBytes + add) != 0)
        return 1;
    for (int r = t->rowSlots; r <= record; r++) {
        unsigned char* at = t->cells + t->cellBytes;
        StoreInt(at, recordBytes);
        unsigned char* cell = at + 4;
        for (int c = 0; c < t->columns; c++) {
            StoreInt(cell, 0);
            cell[4] = 0;
            cell += 5;
        }
        t->cellBytes += recordBytes;
    }
    t->rowSlots = record + 1;
    return 0;
}

// Records vary in length, so the offset is found by adding up the lengths of those before it; the
// cost grows with the row number. The record must exist already.
static int RecordOffset(const HtmlTable* t, int record)
{
    int offset = 0;
    for (int r = 0; r < record; r++)
        offset += LoadInt(t->cells + offset);
    return offset;
}

// Offset of cell c within the record at offset.
static int CellOffset(const HtmlTable* t, int recordOffset, int column)
{
    // Skips the record's length, then style, text and zero byte of each cell before the wanted
    // one. With "ab" in column 0 of a record at 0, column 1 starts at 4 + 4 + 2 + 1 = 11.
    int offset = recordOffset + 4;
    for (int c = 0; c < column; c++)
        offset += 4 + static_cast<int>(std::strlen(reinterpret_cast<const char*>(t->cells + offset + 4))) + 1;
    return offset;
}

// Frees each table's cells before the array that holds their pointers. Clearing the record also
// clears inUse, which frees the slot. The output file is not closed here, so it must be committed,
// or never have opened, before this runs.
static void ReleaseDoc(HtmlDoc* doc)
{
    for (int i = 0; i < doc->tableCount; i++)
        MemFree(doc->tables[i].cells);
    MemFree(doc->tables);
    MemFree(doc->items);
    std::memset(doc, 0, sizeof(*doc));
}

// Opens the temporary straight away, so a path that cannot be written fails here and not after the
// document has been built.
int DocOpen(int* outHandle, const char* path, const char* title)
{
    *outHandle = 0;
    int slot = 0;
    while (slot < HTML_DOC_COUNT && sHtml.docs[slot].inUse)
        slot++;
    if (slot == HTML_DOC_COUNT)
        return 1;
    HtmlDoc* doc = &sHtml.docs[slot];
    std::memset(doc, 0, sizeof(*doc));
    doc->items = static_cast<HtmlItem*>(MemAlloc(sizeof(HtmlItem)));
    if (!doc->items)
        return 1;
    std::memset(doc->items, 0, sizeof(HtmlItem));
    if (FileReplaceBegin(&doc->out, path) != 0) {
        ReleaseDoc(doc);
        return 1;
    }
    // Set only once the items and the file are there, so a failed open leaves the slot free.
    doc->inUse = 1;
    StrCopy(doc->title, sizeof(doc->title), title ? title : "");
    doc->itemCapacity = 1;
    *outHandle = slot + 1;
    return 0;
}

// A new item of kind at the end of the document of handle; null for a bad
// handle or when memory fails.
static HtmlItem* DocAddItem(int handle, int kind)
{
    HtmlDoc* doc = DocGet(handle);
    HtmlItem* item = doc ? DocAppendItem(doc) : nullptr;
    if (item)
        item->kind = kind;
    return item;
}

// The text is formatted now, so the arguments need not outlive the call.
int DocAddParagraph(int handle, int fontSize, int bold, const char* format, ...)
{
    HtmlItem* item = DocAddItem(handle, HTML_ITEM_PARAGRAPH);
    if (!item)
        return 1;
    item->fontSize = fontSize;
    item->bold = bold;
    va_list args;
    va_start(args, format);
    StrVPrintfC(item->text, sizeof(item->text), format ? format : "", args);
    va_end(args);
    return 0;
}

int DocAddBreak(int handle)
{
    return DocAddItem(handle, HTML_ITEM_BREAK) ? 0 : 1;
}

// Widths and alignments are copied, so the caller's arrays may go afterwards. Both may be null
// when columns is 0.
int DocAddTable(int* outTable, int handle, int columns, const int* widths, const int* aligns, int headerFontSize,
                int bodyFontSize, int borderStyle)
{
    *outTable = 0;
    HtmlDoc* doc = DocGet(handle);
    if (!doc || columns < 0 || columns > HTML_MAX_COLUMNS || (columns > 0 && (!widths || !aligns)))
        return 1;
    unsigned char* cells = static_cast<unsigned char*>(MemAlloc(HTML_CELL_STORE_START));
    if (!cells)
        return 1;
    void* grown = MemRealloc(doc->tables, (doc->tableCount + 1) * static_cast<int>(sizeof(HtmlTable)));
    if (!grown) {
        MemFree(cells);
        return 1;
    }
    // Stored at once because the old pointer is dead after a successful realloc. If the item fails
    // below, the extra entry stays uncounted and the next table takes it.
    doc->tables = static_cast<HtmlTable*>(grown);
    // The item goes in before the table counts, so a failure leaves both as they were.
    HtmlItem* item = DocAppendItem(doc);
    if (!item) {
        MemFree(cells);
        return 1;
    }
    HtmlTable* t = &doc->tables[doc->tableCount++];
    std::memset(t, 0, sizeof(*t));
    t->columns = columns;
    for (int c = 0; c < columns; c++) {
        t->width[c] = widths[c];
        // An alignment the writer has no words for prints as left.
        t->align[c] = (aligns[c] >= 0 && aligns[c] <= 2) ? aligns[c] : 0;
    }
    t->headerFontSize = headerFontSize;
    t->bodyFontSize = bodyFontSize;
    t->borderStyle = borderStyle;
    t->cells = cells;
    t->cellCapacity = HTML_CELL_STORE_START;
    item->kind = HTML_ITEM_TABLE;
    // The count has already gone up, so it equals the new table's number: 1 for the first.
    item->table = doc->tableCount;
    *outTable = doc->tableCount;
    return 0;
}

// Replaces one cell's text inside the packed store, first adding empty records up to the row asked
// for. Everything behind the cell shifts by the difference in text length, so the cost grows with
// the size of the table.
int DocSetCell(int handle, int table, int row, int column, int style, const char* text)
{
    HtmlTable* t = DocGetTable(DocGet(handle), table);
    if (!t || row < -1 || row == INT_MAX || column < 0 || column >= t->columns)
        return 1;
    if (!text)
        text = "";
    const int record = row + 1;
    // A far row must not ask for more memory than an int can count.
    if (static_cast<int64_t>(record + 1) * (4 + 5 * t->columns) > INT_MAX / 2)
        return 1;
    if (TableEnsureRecord(t, record) != 0)
        return 1;
    // Kept as offsets and not pointers, since TableReserve below may move the store.
    const int recordOffset = RecordOffset(t, record);
    const int cell = CellOffset(t, recordOffset, column);
    const int textAt = cell + 4;
    const int64_t oldLen = static_cast<int64_t>(std::strlen(reinterpret_cast<char*>(t->cells + textAt)));
    const int64_t newLen = static_cast<int64_t>(std::strlen(text));
    const int64_t delta = newLen - oldLen;
    // A shorter text gives a negative delta and needs no room. On failure the old text and style
    // stand, though rows added above remain.
    if (TableReserve(t, t->cellBytes + delta) != 0)
        return 1;
    StoreInt(t->cells + cell, style);
    const int tailFrom = textAt + static_cast<int>(oldLen) + 1;
    // The tail must move before the text is copied, or a longer text would overwrite the next
    // cell. Changing "ab" to "abcde" moves it up by 3 bytes, and the record length and cellBytes
    // grow by the same 3.
    std::memmove(t->cells + tailFrom + delta, t->cells + tailFrom, static_cast<size_t>(t->cellBytes - tailFrom));
    std::memcpy(t->cells + textAt, text, static_cast<size_t>(newLen) + 1);
    StoreInt(t->cells + recordOffset, LoadInt(t->cells + recordOffset) + static_cast<int32_t>(delta));
    t->cellBytes += static_cast<int>(delta);
    // Record 0 exists as soon as any body row does, so its presence does not show that a header
    // was wanted; this flag does. An empty header text counts too.
    if (row == -1)
        t->hasHeader = 1;
    return 0;
}

// Replaces an earlier caption. The alignment is stored unchecked and tested when the table is
// written.
int DocSetCaption(int handle, int table, const char* text, int fontSize, int align)
{
    HtmlTable* t = DocGetTable(DocGet(handle), table);
    if (!t)
        return 1;
    StrCopy(t->caption, sizeof(t->caption), text ? text : "");
    t->captionFontSize = fontSize;
    t->captionAlign = align;
    return 0;
}

// Indexed by alignment, so a value must be known to lie in 0..2 before it is used here.
static const char* const kAlignWords[3] = {"left", "center", "right"};

static void WriteBold(FILE* f, int bold, const char* text)
{
    if (bold)
        std::fputs("<B>", f);
    XmlWriteEscaped(f, text);
    if (bold)
        std::fputs("</B>", f);
}

// The cells of the record at offset, one TD line each.
static void WriteCells(FILE* f, const HtmlTable* t, int offset, bool header)
{
    int cell = offset + 4;
    for (int c = 0; c < t->columns; c++) {
        // Any nonzero style prints bold, unlike a paragraph, where bit 0 alone decides.
        const int style = LoadInt(t->cells + cell);
        const char* text = reinterpret_cast<const char*>(t->cells + cell + 4);
        std::fputs("\t<TD", f);
        // Left, 0, is not written on the cell; the COL line of the column names it in any case.
        if (t->align[c] != 0)
            std::fprintf(f, " align=\"%s\"", kAlignWords[t->align[c]]);
        if (header)
            std::fputs(" style=\"border-bottom: 1px solid black\"", f);
        std::fputc('>', f);
        WriteBold(f, style != 0, text);
        std::fputs("</TD>\n", f);
        cell += 4 + static_cast<int>(std::strlen(text)) + 1;
    }
}

static void WriteTable(FILE* f, const HtmlTable* t)
{
    static const char* const kBorders[5] = {
        " style=\"border-collapse : collapse\"",
        " style=\"border-top : 2px solid black; border-bottom : 2px solid black; border-collapse : collapse\"",
        " style=\"border-top : 2px solid black; border-collapse : collapse\"",
        " style=\"border-bottom : 2px solid black; border-collapse : collapse\"",
        " style=\"border : 2px solid black; border-collapse : collapse\"",
    };
    std::fputs("\t<TABLE", f);
    // A style outside 0..4 leaves the table without a style attribute.
    if (t->borderStyle >= 0 && t->borderStyle <= 4)
        std::fputs(kBorders[t->borderStyle], f);
    std::fputs(">\n", f);
    // An empty caption, or one with an alignment outside 0..2, is left out whole.
    if (t->caption[0] && t->captionAlign >= 0 && t->captionAlign <= 2) {
        std::fprintf(f, "\t<CAPTION style=\"font-size : %d%%; text-align : %s\">", t->captionFontSize,
                     kAlignWords[t->captionAlign]);
        XmlWriteEscaped(f, t->caption);
        std::fputs("</CAPTION>\n", f);
    }
    std::fputs("\t<COLGROUP>\n", f);
    for (int c = 0; c < t->columns; c++)
        std::fprintf(f, "\t\t<COL width=\"%d\" align=\"%s\">\n", t->width[c], kAlignWords[t->align[c]]);
    std::fputs("\t</COLGROUP>\n", f);

    int offset = 0;
    if (t->rowSlots > 0) {
        if (t->hasHeader) {
            std::fprintf(f, "\t<THEAD style=\"font-size : %d%%\">\n\t<TR>\n", t->headerFontSize);
            WriteCells(f, t, offset, true);
            std::fputs("\t</TR>\n\t</THEAD>\n", f);
        }
        // Steps over record 0 even when no header was printed, so that the body starts at record
        // 1.
        offset += LoadInt(t->cells + offset);
    }
    std::fprintf(f, "\t<TBODY style=\"font-size : %d%%\">\n", t->bodyFontSize);
    // Carries the offset along from row to row; calling RecordOffset for each would walk the table
    // from its start every time.
    for (int r = 1; r < t->rowSlots; r++) {
        std::fputs("\t<TR style=\"color : black\">\n", f);
        WriteCells(f, t, offset, false);
        std::fputs("\t</TR>\n", f);
        offset += LoadInt(t->cells + offset);
    }
    std::fputs("\t</TBODY>\n\t</TABLE>\n", f);
}

// Single writes go unchecked because the commit tests the stream's error state and answers 1 if
// any of them failed.
int DocWriteHtml(int handle)
{
    HtmlDoc* doc = DocGet(handle);
    if (!doc)
        return 1;
    FILE* f = doc->out.file;
    std::fputs("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n"
               "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
               "<HTML>\n"
               "<HEAD>\n"
               "\t<TITLE>",
               f);
    XmlWriteEscaped(f, doc->title);
    std::fputs("</TITLE>\n"
               "\t<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n"
               "\t<STYLE type=\"text/css\">\n"
               "\t</STYLE>\n"
               "</HEAD>\n"
               "<BODY>\n",
               f);
    for (int i = 0; i < doc->itemCount; i++) {
        const HtmlItem* item = &doc->items[i];
        if (item->kind == HTML_ITEM_PARAGRAPH) {
            std::fprintf(f, "\t<p style=\"font-size : %d%%\">", item->fontSize);
            WriteBold(f, item->bold & 1, item->text);
            std::fputs("</p>\n", f);
        } else if (item->kind == HTML_ITEM_BREAK) {
            std::fputs("\t<BR>\n", f);
        } else if (item->kind == HTML_ITEM_TABLE) {
            WriteTable(f, &doc->tables[item->table - 1]);
        }
    }
    std::fputs("</BODY>\n</HTML>\n", f);
    const int result = FileReplaceCommit(&doc->out);
    // Runs after a failed commit as well, so a document cannot be written a second time.
    ReleaseDoc(doc);
    return result;
}
