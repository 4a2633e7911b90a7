#include "components/StudioIcons.h"

#include "components/StudioSymbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

namespace sablewick {

const QRawFont& studioSymbolFont()
{
    // Loaded from the file itself, never matched through the font configuration: another font
    // could claim the same private-use codepoints with other pictures.
    static const QRawFont font(
        QString::fromUtf8(studioSymbolFontPath.data(), static_cast<qsizetype>(studioSymbolFontPath.size())), 64);
    return font;
}

namespace {

// The glyph's outline on a square of one unit: the set draws each symbol inside its em square.
QPainterPath unitGlyph(const StudioSymbolEntry& entry)
{
    const QRawFont& font = studioSymbolFont();
    if (!font.isValid())
        return {};
    const char32_t codepoint = entry.codepoint;
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
    if (glyphs.size() != 1 || glyphs.front() == 0)
        return {};
    QPainterPath path = font.pathForGlyph(glyphs.front());
    // The outline sits on the baseline, its em square rising the font's ascent above it.
    path.translate(0, font.ascent());
    const qreal em = font.pixelSize();
    return QTransform::fromScale(1 / em, 1 / em).map(path);
}

} // namespace

QPixmap studioSymbolPixmap(const QString& symbol, int pixelSize, const QColor& color,
                           qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = symbol + QLatin1Char('|') + QString::number(pixelSize) + QLatin1Char('|')
                        + QString::number(color.rgba(), 16) + QLatin1Char('|')
                        + QString::number(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QPixmap pixmap;
    const StudioSymbolEntry* entry = studioSymbol(symbol.toStdString());
    const QPainterPath glyph = entry ? unitGlyph(*entry) : QPainterPath();
    if (!glyph.isEmpty() && pixelSize > 0) {
        const int device = qRound(pixelSize * devicePixelRatio);
        QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(device, device);
        painter.fillPath(glyph, color);
        painter.end();
        pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(devicePixelRatio);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon studioSymbolIcon(const QString& symbol, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    const QPixmap pixmap = studioSymbolPixmap(symbol, pixelSize, color, devicePixelRatio);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace sablewick
