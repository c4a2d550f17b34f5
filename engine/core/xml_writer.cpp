// XML results writer. Lines are written as the calls come; the file reaches
// its place at XmlClose.
#include "engine/core/xml_writer.h"

#include <cstring>

#include "engine/core/file_replace.h"
#include "engine/core/str.h"

// Indentation is one tab per level, at most this many.
static constexpr int XML_MAX_DEPTH = 99;

// The state all calls share. XmlOpen fills out and sets open; the element calls and XmlClose
// return 1 while open is 0. depth counts begun elements below the root.
static struct {
    FileReplace out;
    int open;
    int depth;
    char indent[XML_MAX_DEPTH + 1];
} sXml;

static const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Returns the shared buffer, so the text holds only until the next call. Depth itself may pass 99;
// only the tabs are capped, which keeps begin and end lines counted alike.
static const char* XmlIndent()
{
    int n = sXml.depth < XML_MAX_DEPTH ? sXml.depth : XML_MAX_DEPTH;
    std::memset(sXml.indent, '\t', static_cast<size_t>(n));
    sXml.indent[n] = 0;
    return sXml.indent;
}

void XmlWriteEscaped(FILE* file, const char* text)
{
    for (const char* p = text; *p; p++) {
        switch (*p) {
        case '&':
            std::fputs("&amp;", file);
            break;
        case '<':
            std::fputs("&lt;", file);
            break;
        case '>':
            std::fputs("&gt;", file);
            break;
        case '"':
            std::fputs("&quot;", file);
            break;
        default:
            std::fputc(*p, file);
            break;
        }
    }
}

// From a "b", c written as "a ""b"", c" in a list, the field becomes a "b", c and the returned
// position is behind the comma after the closing quote.
const char* XmlNextField(const char* text, char* field)
{
    const char* p = StrTrimLeft(OrEmpty(text));
    const bool quoted = *p == '"';
    size_t n = 0;
    if (quoted) {
        // A doubled quote inside a quoted field stands for one quote, so
        // values that hold quotes cut no pair.
        p++;
        while (*p) {
            if (*p == '"') {
                if (p[1] != '"')
                    break;
                p++;
            }
            // Bytes past the limit are read but not stored, so the scan still finds the closing
            // quote and the next field starts in the right place.
            if (n < XML_FIELD_SIZE - 1)
                field[n++] = *p;
            p++;
        }
        // Whatever follows the closing quote up to the comma is dropped.
        while (*p && *p != ',')
            p++;
    } else {
        const char* start = p;
        while (*p && *p != ',')
            p++;
        n = static_cast<size_t>(p - start);
        if (n > XML_FIELD_SIZE - 1)
            n = XML_FIELD_SIZE - 1;
        std::memcpy(field, start, n);
    }
    field[n] = 0;
    // At the end of the list p stays on the terminator, so further calls keep giving empty fields.
    if (*p == ',')
        p++;
    if (!quoted)
        StrTrimRight(field);
    return p;
}

int XmlOpen(const char* path)
{
    if (sXml.open)
        return 1;
    if (FileReplaceBegin(&sXml.out, path) != 0)
        return 1;
    std::fputs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", sXml.out.file);
    std::fputs("<TalvikXML version=\"1.0\">\n", sXml.out.file);
    sXml.open = 1;
    // The root is not counted: its children are written without a tab.
    sXml.depth = 0;
    return 0;
}

int XmlBeginElement(const char* name, const char* attributes)
{
    if (!sXml.open)
        return 1;
    name = OrEmpty(name);
    FILE* f = sXml.out.file;
    char attrName[XML_FIELD_SIZE];
    // Only the first pair is used: "a,1,b,2" gives a="1".
    const char* p = XmlNextField(attributes, attrName);
    std::fprintf(f, "%s<%s", XmlIndent(), name);
    if (attrName[0]) {
        char value[XML_FIELD_SIZE];
        XmlNextField(p, value);
        std::fprintf(f, " %s=\"", attrName);
        XmlWriteEscaped(f, value);
        std::fputc('"', f);
    }
    std::fputs(">\n", f);
    // Raised after the begin line is written, and lowered in XmlEndElement before the end line, so
    // both get the same indentation.
    sXml.depth++;
    return 0;
}

int XmlEndElement(const char* name)
{
    if (!sXml.open)
        return 1;
    // More ends than begins stay at the root's children.
    if (sXml.depth > 0)
        sXml.depth--;
    std::fprintf(sXml.out.file, "%s</%s>\n", XmlIndent(), OrEmpty(name));
    return 0;
}

// With wrapper "Car" and children "Speed,10,Gear,3", Speed and Gear are written one level inside
// Car. Null children give no elements, and a last name without a text gives an empty element.
int XmlWriteElement(const char* wrapper, const char* wrapperAttributes, const char* children)
{
    if (!sXml.open)
        return 1;
    wrapper = OrEmpty(wrapper);
    if (wrapper[0])
        XmlBeginElement(wrapper, wrapperAttributes);
    FILE* f = sXml.out.file;
    char name[XML_FIELD_SIZE];
    char text[XML_FIELD_SIZE];
    const char* p = children;
    for (;;) {
        p = XmlNextField(p, name);
        if (!name[0])
            break;
        p = XmlNextField(p, text);
        std::fprintf(f, "%s<%s>", XmlIndent(), name);
        XmlWriteEscaped(f, text);
        std::fprintf(f, "</%s>\n", name);
    }
    if (wrapper[0])
        XmlEndElement(wrapper);
    return 0;
}

int XmlClose()
{
    if (!sXml.open)
        return 1;
    std::fputs("</TalvikXML>", sXml.out.file);
    // Cleared before the commit, so XmlOpen can start a new file even when the commit fails.
    sXml.open = 0;
    sXml.depth = 0;
    return FileReplaceCommit(&sXml.out);
}
