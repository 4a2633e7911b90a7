#include "components/StudioSymbols.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace sablewick {
namespace {

// The set's own list of its glyphs, name to codepoint, as its package installs it.
std::map<std::string, char32_t> packagedCodepoints()
{
    std::ifstream file("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
    std::map<std::string, char32_t> codepoints;
    const std::regex line(R"re(^\s*"([a-z0-9_]+)": ([0-9a-f]+),?\s*$)re");
    std::string text;
    // A codepoint line is short; the bound keeps a strange file from growing one string forever.
    while (codepoints.size() < 100000 && std::getline(file, text)) {
        std::smatch match;
        if (text.size() < 200 && std::regex_match(text, match, line))
            codepoints[match[1]] = static_cast<char32_t>(std::stoul(match[2], nullptr, 16));
    }
    return codepoints;
}

// The table's codepoints are those its set gives the glyphs it names, so each symbol shows the
// picture chosen for its meaning and not a neighbour of it.
TEST(StudioSymbols, EverySymbolIsTheNamedGlyphOfTheSet)
{
    const std::map<std::string, char32_t> codepoints = packagedCodepoints();
    ASSERT_GT(codepoints.size(), 1000u) << "the icon set's package is not installed";
    const auto table = studioSymbolTable();
    ASSERT_FALSE(table.empty());
    for (const StudioSymbolEntry& entry : table) {
        const auto found = codepoints.find(std::string(entry.glyphName));
        ASSERT_NE(found, codepoints.end()) << entry.symbol << " -> " << entry.glyphName;
        EXPECT_EQ(found->second, entry.codepoint) << entry.symbol << " -> " << entry.glyphName;
    }
}

TEST(StudioSymbols, LookupFindsEveryEntryAndNothingElse)
{
    for (const StudioSymbolEntry& entry : studioSymbolTable())
        EXPECT_EQ(studioSymbol(entry.symbol), &entry) << entry.symbol;
    ASSERT_NE(studioSymbol("trash"), nullptr);
    EXPECT_EQ(studioSymbol("trash")->glyphName, "delete");
    EXPECT_EQ(studioSymbol("no.such.symbol"), nullptr);
    EXPECT_EQ(studioSymbol(""), nullptr);
    EXPECT_EQ(studioSymbol("Trash"), nullptr);
    EXPECT_EQ(studioSymbol("record.circle.fill.extra"), nullptr);
}

} // namespace
} // namespace sablewick
