#pragma once

// The one table from the symbol names the windows ask for ("record.circle", "trash") to glyphs of
// one icon set, Google's Material Icons font as Debian packages it. Every symbol comes from that
// set, which the application loads from its file, so that a symbol looks and means the same on
// every desktop whatever its icon theme (themes lack drawing tools, and fallbacks mix styles).

#include <span>
#include <string_view>

namespace sablewick {

struct StudioSymbolEntry {
    std::string_view symbol;
    std::string_view glyphName;  // the set's own name for the glyph, as its codepoint list spells it
    char32_t codepoint = 0;      // where the font keeps that glyph
};

// Sorted by symbol.
std::span<const StudioSymbolEntry> studioSymbolTable();

// The entry of a symbol; null for a name the table does not know.
const StudioSymbolEntry* studioSymbol(std::string_view symbol);

// The font file of the set, where its package installs it.
inline constexpr std::string_view studioSymbolFontPath =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

} // namespace sablewick
