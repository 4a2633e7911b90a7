/*
 * Maps the symbol names the windows ask for to glyphs of one icon font, each entry pairing the
 * symbol with the font's own glyph name and codepoint. The table is a constexpr array sorted by
 * symbol, which a static_assert checks when building. studioSymbol finds one entry by binary
 * search. studioSymbolTable hands out the whole array as a span, a view onto static storage rather
 * than a copy.
 */
#include "components/StudioSymbols.h"

#include <algorithm>

namespace sablewick {

namespace {

// Sorted by symbol: lookups search it by halves. Where the set has no picture of the very same
// thing, the nearest in meaning stands in: a dashed selection with a pointer for the select tool,
// a pointer device for the cursor page, a numbered badge for the number tool.
constexpr StudioSymbolEntry entries[] = {
    {"1.circle", "looks_one", 0xE400},
    {"arrow.clockwise.circle.fill", "change_circle", 0xE2E7},
    {"arrow.down.document", "file_download", 0xE2C4},
    {"arrow.left.arrow.right", "swap_horiz", 0xE8D4},
    {"arrow.right", "arrow_forward", 0xE5C8},
    {"arrow.up.right", "north_east", 0xF1E1},
    {"arrow.uturn.backward", "undo", 0xE166},
    {"arrow.uturn.forward", "redo", 0xE15A},
    {"backward.end.fill", "skip_previous", 0xE045},
    {"camera", "photo_camera", 0xE412},
    {"camera.viewfinder", "screenshot_monitor", 0xEC08},
    {"checkmark", "check", 0xE5CA},
    {"checkmark.circle.fill", "check_circle", 0xE86C},
    {"chevron.down", "expand_more", 0xE5CF},
    {"chevron.right", "chevron_right", 0xE5CC},
    {"circle", "radio_button_unchecked", 0xE836},
    {"clock.arrow.circlepath", "history", 0xE889},
    {"crop", "crop", 0xE3BE},
    {"cursorarrow", "highlight_alt", 0xEF52},
    {"cursorarrow.click", "ads_click", 0xE762},
    {"cursorarrow.motionlines", "mouse", 0xE323},
    {"display.trianglebadge.exclamationmark", "desktop_access_disabled", 0xE99D},
    {"doc", "insert_drive_file", 0xE24D},
    {"doc.on.clipboard", "content_paste", 0xE14F},
    {"doc.on.doc", "content_copy", 0xE14D},
    {"doc.text", "description", 0xE873},
    {"ellipsis", "more_horiz", 0xE5D3},
    {"film", "local_movies", 0xE54D},
    {"film.stack", "video_library", 0xE04A},
    {"folder", "folder", 0xE2C7},
    {"gearshape", "settings", 0xE8B8},
    {"highlighter", "border_color", 0xE22B},
    {"info.circle", "info_outline", 0xE88F},
    {"internaldrive", "storage", 0xE1DB},
    {"keyboard", "keyboard", 0xE312},
    {"line.diagonal", "horizontal_rule", 0xF108},
    {"lock.shield", "security", 0xE32A},
    {"macwindow", "web_asset", 0xE069},
    {"mic.slash", "mic_off", 0xE02B},
    {"minus.magnifyingglass", "zoom_out", 0xE900},
    {"music.note", "music_note", 0xE405},
    {"pause.fill", "pause", 0xE034},
    {"pencil.tip", "edit", 0xE3C9},
    {"photo", "image", 0xE3F4},
    {"photo.badge.plus", "add_photo_alternate", 0xE43E},
    {"photo.on.rectangle", "photo_library", 0xE413},
    {"play.fill", "play_arrow", 0xE037},
    {"plus.magnifyingglass", "zoom_in", 0xE8FF},
    {"record.circle", "radio_button_checked", 0xE837},
    {"record.circle.fill", "fiber_manual_record", 0xE061},
    {"rectangle", "crop_landscape", 0xE3C3},
    {"rectangle.inset.filled", "wallpaper", 0xE1BC},
    {"repeat", "repeat", 0xE040},
    {"scissors", "content_cut", 0xE14E},
    {"scope", "gps_fixed", 0xE1B3},
    {"shuffle", "shuffle", 0xE043},
    {"sidebar.right", "view_sidebar", 0xF114},
    {"slider.horizontal.3", "tune", 0xE429},
    {"speaker.slash", "volume_off", 0xE04F},
    {"square.and.arrow.down", "save_alt", 0xE171},
    {"square.and.arrow.up", "ios_share", 0xE6B8},
    {"square.grid.3x3.fill", "blur_on", 0xE3A5},
    {"stop.circle.fill", "stop_circle", 0xEF71},
    {"stop.fill", "stop", 0xE047},
    {"textformat", "text_fields", 0xE262},
    {"trash", "delete", 0xE872},
    {"viewfinder", "crop_free", 0xE3C2},
    {"waveform", "graphic_eq", 0xE1B8},
    {"xmark", "close", 0xE5CD},
};

// Order is string_view's character-by-character comparison: a prefix sorts first, so "camera"
// precedes "camera.viewfinder", and "arrow.right" precedes "arrow.up.right". An entry added out of
// order fails the build instead of making lookups silently miss.
static_assert(std::ranges::is_sorted(entries, {}, &StudioSymbolEntry::symbol), "lookups need the table sorted");

} // namespace

std::span<const StudioSymbolEntry> studioSymbolTable()
{
    // The span points at static storage, so it stays valid for the life of the program.
    return entries;
}

const StudioSymbolEntry* studioSymbol(std::string_view symbol)
{
    // The comparator takes an entry and the bare key, so no temporary entry is needed. The search
    // yields the first entry whose symbol is not less than the key.
    const auto found = std::lower_bound(
        std::begin(entries), std::end(entries), symbol,
        [](const StudioSymbolEntry& entry, std::string_view key) { return entry.symbol < key; });
    // lower_bound also lands somewhere for an absent name: "camera.x" lands on "checkmark". The
    // equality test turns such near misses into null.
    if (found == std::end(entries) || found->symbol != symbol)
        return nullptr;
    // Points into the static table; the caller never owns or frees it.
    return found;
}

} // namespace sablewick
