// HTML 4.01 documents for the results export: paragraphs, line breaks and
// tables are gathered in memory in any order and written out in one go.
// Up to 10 documents are open at once, addressed by handles 1..10.
#pragma once

constexpr int HTML_DOC_COUNT = 10;
constexpr int HTML_MAX_COLUMNS = 20;
// Titles, paragraphs and captions hold at most 99 characters; longer ones are cut.
constexpr int HTML_TEXT_SIZE = 100;

enum HtmlItemKind {
    HTML_ITEM_PARAGRAPH = 1,
    HTML_ITEM_TABLE = 2,
    HTML_ITEM_BREAK = 3,
};

// Opens a document that will be written to path; 0 and its handle, or 1 and
// handle 0 when all 10 slots are in use or path cannot be created.
int DocOpen(int* outHandle, const char* path, const char* title);

// Adds a paragraph of fontSize percent, bold when bit 0 of bold is set, its
// text formatted printf-style in the "C" locale; 0, or 1 for a bad handle.
int DocAddParagraph(int handle, int fontSize, int bold, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Adds a line break; 0, or 1 for a bad handle.
int DocAddBreak(int handle);

// Adds a table of columns (0..20) columns with their widths and alignments
// (0 left, 1 centre, 2 right), header and body font sizes in percent and a
// border style 0..4; 0 and its number (1, 2, ... in order of adding), or 1
// and 0 for a bad handle or column count.
int DocAddTable(int* outTable, int handle, int columns, const int* widths, const int* aligns, int headerFontSize,
                int bodyFontSize, int borderStyle);

// Sets the text and style (non-zero prints bold) of one cell; row -1 is the
// header row, body rows count from 0. 0, or 1 for a bad handle, table, row or
// column.
int DocSetCell(int handle, int table, int row, int column, int style, const char* text);

// Sets a table's caption ("" for none), its font size in percent and its
// alignment (0 left, 1 centre, 2 right); 0, or 1 for a bad handle or table.
int DocSetCaption(int handle, int table, const char* text, int fontSize, int align);

// Writes the whole document, putting it in place of the old file, and frees
// the slot; 0, or 1 for a bad handle or when the file could not be written
// whole (the old one then stays).
int DocWriteHtml(int handle);
