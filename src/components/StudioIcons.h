#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>

class QRawFont;

namespace sablewick {

// The icon for a symbol name, `pixelSize` device-independent pixels square at the given device
// pixel ratio: the symbol's glyph of the application's icon set filled with `color`, so that it
// reads in dark windows as well as in light ones. Without a usable symbol font a known symbol is
// drawn as a plain stand-in (its outline, or its initial) rather than left blank. A name the table
// does not know gives a null pixmap.
QPixmap studioSymbolPixmap(const QString& symbol, int pixelSize, const QColor& color,
                           qreal devicePixelRatio = 1.0);

// The same as an icon, for actions and menus; a null icon for a symbol the table does not know.
QIcon studioSymbolIcon(const QString& symbol, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);

// An icon whose symbol is drawn in `ink()` each time it is shown, so that a menu or a toolbar
// built before a switch between light and dark shows it in the colour of the moment. Disabled, it
// is drawn at half strength. Null for a symbol the table does not know.
QIcon studioSymbolIcon(const QString& symbol, std::function<QColor()> ink);

// Where the symbol font is read from: the file that SABLEWICK_SYMBOL_FONT names when it is set
// and not empty, else where the font's package installs it.
QString studioSymbolFontFile();

// The icon set's font, read once from studioSymbolFontFile() into memory with a bounded read of
// a regular file, so that a pipe or a device at that path cannot hold the program up. Invalid
// when the file cannot be used; the first use then says so on the standard error, once.
const QRawFont& studioSymbolFont();

// Whether symbols are drawn from the icon set. Without it their stand-ins cannot tell every symbol
// apart (undo and redo would look alike), so a control that has words shows its words instead.
bool studioSymbolsReadable();

// Why the symbol font cannot be used (the sentence written to the standard error); empty when it
// can.
QString studioSymbolFontProblem();

// Reads the symbol font from `path` from the next symbol drawn on, as though the program had been
// started with SABLEWICK_SYMBOL_FONT naming it; symbols drawn so far are forgotten.
void useStudioSymbolFontFile(const QString& path);

// The Debian package that installs the symbol font.
inline constexpr char studioSymbolFontPackage[] = "fonts-material-design-icons-iconfont";

} // namespace sablewick
