#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QRawFont;

namespace sablewick {

// The icon for a symbol name, `pixelSize` device-independent pixels square at the given device
// pixel ratio: the symbol's glyph of the application's icon set filled with `color`, so that it
// reads in dark windows as well as in light ones. A symbol without a glyph gives a null pixmap.
QPixmap studioSymbolPixmap(const QString& symbol, int pixelSize, const QColor& color,
                           qreal devicePixelRatio = 1.0);

// The same as an icon, for actions and menus; a null icon for a symbol without a glyph.
QIcon studioSymbolIcon(const QString& symbol, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);

// The icon set's font, loaded once from its file; invalid when the file is missing.
const QRawFont& studioSymbolFont();

} // namespace sablewick
