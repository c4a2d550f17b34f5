// The XML results file: indented elements under one fixed root, laid out from
// element names and comma-separated field lists the game passes. One file is
// open at a time; it replaces the old one only when closed whole.
#pragma once

#include <cstdio>

// A field of an attribute or child list holds at most 999 characters.
constexpr int XML_FIELD_SIZE = 1000;

// Starts the file at path with the declaration and the root element; 0, or 1
// when a file is open already or path cannot be created.
int XmlOpen(const char* path);

// Writes the begin line of name, with the attribute when the list
// "name,value" gives a non-empty name, and goes one level deeper; 0, or 1
// when no file is open.
int XmlBeginElement(const char* name, const char* attributes);

// Goes one level up and writes the end line of name (not compared with what
// was begun); 0, or 1 when no file is open.
int XmlEndElement(const char* name);

// Writes one text element per (name, text) pair of children, inside a
// wrapper element with its attribute list when wrapper is not empty; an empty
// name ends the list. 0, or 1 when no file is open.
int XmlWriteElement(const char* wrapper, const char* wrapperAttributes, const char* children);

// Ends the root and puts the file in place of the old one; 0, or 1 when no
// file is open or the file could not be written whole (the old one then
// stays).
int XmlClose();

// Copies the next field of a comma-separated list at text into field
// (XML_FIELD_SIZE bytes; longer fields are cut) and returns the position
// behind it. A field in double quotes keeps blanks and commas, and a doubled
// quote inside it is one quote.
const char* XmlNextField(const char* text, char* field);

// Writes text with '&', '<', '>' and '"' as entities, so names that players
// typed cannot break the markup.
void XmlWriteEscaped(FILE* file, const char* text);
