// Writes the slash-key text the engine's configuration reader reads: named
// blocks in braces, one "key = value" a line, tab-indented.
#pragma once

#include <cstdio>
#include <string>

struct TgnCfgWriter {
    std::string text;
    int depth = 0;

    void Indent() { text.append(static_cast<size_t>(depth), '\t'); }
    void Open(const std::string& name)
    {
        Indent();
        text += name + "\n";
        Indent();
        text += "{\n";
        depth++;
    }
    void Close()
    {
        depth--;
        Indent();
        text += "}\n";
    }
    void Text(const char* key, const std::string& value)
    {
        Indent();
        text += std::string(key) + " = " + value + "\n";
    }
    // Millimetres are as fine as any position or angle here needs.
    static std::string Number(float value)
    {
        char number[64];
        std::snprintf(number, sizeof(number), "%.3f", static_cast<double>(value));
        return number;
    }
    void Real(const char* key, float value) { Text(key, Number(value)); }
    void Int(const char* key, int value) { Text(key, std::to_string(value)); }
};
