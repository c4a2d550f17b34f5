// Quoting a value into a refusal line: as the file writes it, cut when long,
// with its control characters shown escaped.
#include "engine/core/cfg_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Quote(const std::string& text)
{
    char quote[CFG_QUOTE_SIZE];
    CfgQuoteValue(quote, text.c_str());
    return quote;
}

TEST(CfgQuoteValue, ControlCharactersAreShownEscapedTheRestAsWritten)
{
    const std::string a62(62, 'a');
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"bikes\\demo = 1, \"2\"", "bikes\\demo = 1, \"2\""},
        {"a\x1b[31mred\x1b[0m", "a\\x1b[31mred\\x1b[0m"},
        {"\t\r\n", "\\t\\r\\n"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"caf\xe9 \xc3\xa9", "caf\xe9 \xc3\xa9"},
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(65, 'x'), std::string(64, 'x') + "... (cut)"},
        // An escape counts as what it shows, and the cut may fall inside it.
        {a62 + "\x1b", a62 + "\\x... (cut)"},
        {a62 + "\t", a62 + "\\t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Quote(c.text), c.shown) << c.shown;
        // A quote quoted again is the same quote.
        EXPECT_EQ(Quote(Quote(c.text)), c.shown) << c.shown;
    }
}

} // namespace
