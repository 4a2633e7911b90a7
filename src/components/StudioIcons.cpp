/*
 * Draws the kit's named symbols as pixmaps and icons. The symbol font is read once, on first use,
 * from a path set in code, the SABLEWICK_SYMBOL_FONT variable or a built-in path, and it is
 * accepted only if it holds a glyph for every symbol in the table. Otherwise the reason is kept
 * and printed to standard error, and symbols are drawn from plain shapes. Each outline is scaled
 * from a unit square to the size asked, filled in one colour and cached under symbol, size, colour
 * and pixel ratio; useStudioSymbolFontFile clears both the font state and the cache.
 */
#include "components/StudioIcons.h"

#include "components/StudioSymbols.h"
#include "platform/system/RegularFile.h"

#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace sablewick {

namespace {

// The set's font is about 350 kB; anything far larger is not it.
constexpr qint64 symbolFontByteLimit = 16 * 1024 * 1024;

// loaded means a read was attempted, whether or not it succeeded, so a font that failed is not
// read again until useStudioSymbolFontFile resets this state.
struct SymbolFont {
    std::optional<QString> chosenPath;  // set by useStudioSymbolFontFile()
    bool loaded = false;
    QRawFont font;
    QString problem;
};

SymbolFont& symbolFont()
{
    static SymbolFont state;
    return state;
}

// Entries are only added, never evicted; useStudioSymbolFontFile is what clears them.
QHash<QString, QPixmap>& pixmapCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

// Why the font at `path` cannot be used, or nothing when `font` now holds it.
QString readSymbolFont(const QString& path, QRawFont& font)
{
    QByteArray data;
    try {
        // A RegularFileError from reading becomes the reason, as its message.
        data = readRegularFile(path, symbolFontByteLimit);
    } catch (const RegularFileError& error) {
        return QString::fromUtf8(error.what());
    }
    if (data.isEmpty())
        return QStringLiteral("the file is empty");
    // Loaded from the bytes, never matched through the font configuration: another font could
    // claim the same private-use codepoints with other pictures.
    font.loadFromData(data, 64, QFont::PreferDefaultHinting);
    if (!font.isValid())
        return QStringLiteral("not a font that can be read");
    // A damaged file, or another font at the path, lacks the pictures the windows ask for.
    QString codepoints;
    // All the table's codepoints go into one string so that their glyphs are looked up in a single
    // call.
    for (const StudioSymbolEntry& entry : studioSymbolTable()) {
        const char32_t codepoint = entry.codepoint;
        codepoints += QString::fromUcs4(&codepoint, 1);
    }
    const QList<quint32> glyphs = font.glyphIndexesForString(codepoints);
    // Complete only with one glyph per table entry, none of them glyph 0 or without an outline; on
    // failure the font is emptied so studioSymbolsReadable reports false.
    const bool complete = glyphs.size() == static_cast<qsizetype>(studioSymbolTable().size())
        && std::ranges::none_of(glyphs,
                                [&font](quint32 glyph) { return glyph == 0 || font.pathForGlyph(glyph).isEmpty(); });
    if (!complete) {
        font = QRawFont();
        return QStringLiteral("it lacks the symbols' glyphs");
    }
    return {};
}

const SymbolFont& loadedSymbolFont()
{
    SymbolFont& state = symbolFont();
    if (state.loaded)
        return state;
    // Set before reading, so a failing font is tried once rather than on every symbol.
    state.loaded = true;
    // A path set through useStudioSymbolFontFile wins over the environment variable and the
    // built-in path.
    const QString path = state.chosenPath.value_or(studioSymbolFontFile());
    const QString reason = readSymbolFont(path, state.font);
    if (reason.isEmpty())
        return state;
    state.problem = QStringLiteral("Sablewick: the symbol font %1 cannot be used (%2); symbols are drawn as plain "
                                   "shapes. Install the Debian package %3.")
                        .arg(path, reason, QLatin1String(studioSymbolFontPackage));
    // Written straight to the standard error: release builds silence Qt's own messages.
    std::fprintf(stderr, "%s\n", state.problem.toLocal8Bit().constData());
    std::fflush(stderr);
    return state;
}

// The glyph's outline on a square of one unit: the set draws each symbol inside its em square.
QPainterPath unitGlyph(const StudioSymbolEntry& entry)
{
    // Goes through studioSymbolFont so that the first glyph asked for loads the font.
    const QRawFont& font = studioSymbolFont();
    if (!font.isValid())
        return {};
    const char32_t codepoint = entry.codepoint;
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
    // No glyph gives an empty path, on which studioSymbolPixmap draws the plain shape instead.
    if (glyphs.size() != 1 || glyphs.front() == 0)
        return {};
    QPainterPath path = font.pathForGlyph(glyphs.front());
    // The outline sits on the baseline, its em square rising the font's ascent above it.
    path.translate(0, font.ascent());
    const qreal em = font.pixelSize();
    // Dividing by the pixel size maps the em to 1; e.g. at 64 pixels a point at (32, 64) becomes
    // (0.5, 1).
    return QTransform::fromScale(1 / em, 1 / em).map(path);
}

// Turns a line into a fillable outline with round caps and joins, so it can be filled like a
// glyph.
QPainterPath stroked(const QPainterPath& line, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPainterPath ring(QPointF centre, qreal radius, qreal width)
{
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    return stroked(circle, width);
}

// The loop's stand-in: two arrows chasing each other round, as the set draws it (on a grid of 24).
QPainterPath loopArrows(qreal line)
{
    // Maps the 24-unit grid onto the unit square; e.g. (12, 12) becomes (0.5, 0.5).
    const auto at = [](qreal x, qreal y) { return QPointF(x / 24, y / 24); };
    QPainterPath loop;
    loop.moveTo(at(5, 14));
    loop.lineTo(at(5, 8));
    loop.lineTo(at(17, 8));
    loop.moveTo(at(19, 10));
    loop.lineTo(at(19, 16));
    loop.lineTo(at(7, 16));
    QPainterPath heads;
    heads.addPolygon(QPolygonF({at(16, 4), at(21, 8), at(16, 12), at(16, 4)}));
    heads.addPolygon(QPolygonF({at(8, 12), at(3, 16), at(8, 20), at(8, 12)}));
    // One outline: where a head overlaps its line, the two must not cancel out.
    return stroked(loop, line).united(heads);
}

// What stands in for a glyph when the font cannot be used, on the same unit square: the tray's
// and the transport's symbols (the loop among them) as their plain shapes, any other as its
// initial in a rounded frame, so that a control still shows that it carries a symbol and which.
QPainterPath standIn(const StudioSymbolEntry& entry)
{
    const std::string_view symbol = entry.symbol;
    const qreal line = 0.1;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (symbol == "record.circle.fill") {
        path.addEllipse(QPointF(0.5, 0.5), 0.34, 0.34);
    } else if (symbol == "record.circle") {
        path.addPath(ring({0.5, 0.5}, 0.38, line));
        path.addEllipse(QPointF(0.5, 0.5), 0.2, 0.2);
    } else if (symbol == "circle") {
        path.addPath(ring({0.5, 0.5}, 0.38, line));
    } else if (symbol == "viewfinder" || symbol == "camera.viewfinder") {
        // Each corner gets an L whose two arms run 0.22 inward; e.g. the top-left runs from (0.38,
        // 0.16) to (0.16, 0.16) to (0.16, 0.38).
        QPainterPath corners;
        for (const QPointF corner :
             {QPointF(0.16, 0.16), QPointF(0.84, 0.16), QPointF(0.84, 0.84), QPointF(0.16, 0.84)}) {
            const qreal dx = corner.x() < 0.5 ? 0.22 : -0.22;
            const qreal dy = corner.y() < 0.5 ? 0.22 : -0.22;
            corners.moveTo(corner + QPointF(dx, 0));
            corners.lineTo(corner);
            corners.lineTo(corner + QPointF(0, dy));
        }
        path.addPath(stroked(corners, line));
    } else if (symbol == "play.fill") {
        path.addPolygon(QPolygonF({QPointF(0.3, 0.18), QPointF(0.82, 0.5), QPointF(0.3, 0.82)}));
        path.closeSubpath();
    } else if (symbol == "pause.fill") {
        path.addRect(QRectF(0.26, 0.2, 0.16, 0.6));
        path.addRect(QRectF(0.58, 0.2, 0.16, 0.6));
    } else if (symbol == "stop.fill" || symbol == "stop.circle.fill") {
        path.addRect(QRectF(0.24, 0.24, 0.52, 0.52));
    } else if (symbol == "checkmark") {
        QPainterPath check;
        check.moveTo(0.2, 0.52);
        check.lineTo(0.42, 0.74);
        check.lineTo(0.82, 0.28);
        path.addPath(stroked(check, line));
    } else if (symbol == "xmark") {
        QPainterPath cross;
        cross.moveTo(0.24, 0.24);
        cross.lineTo(0.76, 0.76);
        cross.moveTo(0.76, 0.24);
        cross.lineTo(0.24, 0.76);
        path.addPath(stroked(cross, line));
    } else if (symbol == "repeat") {
        path.addPath(loopArrows(line));
    } else if (symbol == "plus.magnifyingglass" || symbol == "minus.magnifyingglass") {
        QPainterPath lens;
        lens.moveTo(0.62, 0.62);
        lens.lineTo(0.86, 0.86);
        lens.moveTo(0.28, 0.42);
        lens.lineTo(0.56, 0.42);
        if (symbol == "plus.magnifyingglass") {
            lens.moveTo(0.42, 0.28);
            lens.lineTo(0.42, 0.56);
        }
        path.addPath(stroked(lens, line));
        path.addPath(ring({0.42, 0.42}, 0.27, line * 0.8));
    } else {
        // Falls back to the upper-cased first character of the symbol's name, set at 100 pixels in
        // bold and then scaled down.
        QFont font;
        font.setPixelSize(100);
        font.setBold(true);
        QPainterPath letter;
        letter.addText(0, 0, font, QString(QChar(entry.symbol.front())).toUpper());
        const QRectF box = letter.boundingRect();
        if (!box.isEmpty()) {
            // The letter's larger side becomes 0.46 of the square; e.g. a letter 70 wide and 72
            // tall is scaled by 0.46 / 72.
            const qreal scale = 0.46 / std::max(box.width(), box.height());
            QTransform place;
            place.translate(0.5, 0.5);
            place.scale(scale, scale);
            // Applied in reverse order: the letter's centre moves to the origin, is scaled, then
            // moves to (0.5, 0.5).
            place.translate(-box.center().x(), -box.center().y());
            path.addPath(place.map(letter));
        }
        QPainterPath frame;
        frame.addRoundedRect(QRectF(0.12, 0.12, 0.76, 0.76), 0.16, 0.16);
        path.addPath(stroked(frame, line * 0.7));
    }
    return path;
}

// Draws its symbol in the colour its ink gives at the moment it is asked for.
class LiveSymbolEngine final : public QIconEngine {
public:
    LiveSymbolEngine(QString symbol, std::function<QColor()> ink)
        : m_symbol(std::move(symbol))
        , m_ink(std::move(ink))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Drawn at device resolution: a 16 by 16 rectangle on a ratio-2 device asks for a 32 by 32
        // pixmap; a painter without a device counts as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The ink is asked for at every paint, so the icon follows a changed colour without being
        // rebuilt; an empty function or an invalid colour draws nothing.
        QColor ink = m_ink ? m_ink() : QColor();
        if (!ink.isValid())
            return {};
        if (mode == QIcon::Disabled)
            ink.setAlphaF(ink.alphaF() * 0.5f);
        return studioSymbolPixmap(m_symbol, std::min(size.width(), size.height()), ink);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Always square on the smaller side; e.g. 24 by 16 gives 16 by 16.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QIconEngine* clone() const override { return new LiveSymbolEngine(m_symbol, m_ink); }
    QString key() const override { return QStringLiteral("sablewick-symbol"); }
    bool isNull() override { return false; }

private:
    QString m_symbol;
    std::function<QColor()> m_ink;
};

}  // namespace

QString studioSymbolFontFile()
{
    // An empty variable counts as unset, leaving the built-in path.
    const QString chosen = qEnvironmentVariable("SABLEWICK_SYMBOL_FONT");
    if (!chosen.isEmpty())
        return chosen;
    return QString::fromUtf8(studioSymbolFontPath.data(), static_cast<qsizetype>(studioSymbolFontPath.size()));
}

const QRawFont& studioSymbolFont()
{
    return loadedSymbolFont().font;
}

bool studioSymbolsReadable()
{
    return studioSymbolFont().isValid();
}

QString studioSymbolFontProblem()
{
    // Empty while the font is usable; calling this loads the font if nothing has yet.
    return loadedSymbolFont().problem;
}

void useStudioSymbolFontFile(const QString& path)
{
    SymbolFont& state = symbolFont();
    // Clears loaded and problem so the next request reads the new path, and drops pixmaps drawn
    // from the old font.
    state = SymbolFont{};
    state.chosenPath = path;
    pixmapCache().clear();
}

QPixmap studioSymbolPixmap(const QString& symbol, int pixelSize, const QColor& color,
                           qreal devicePixelRatio)
{
    QHash<QString, QPixmap>& cache = pixmapCache();
    // The key joins all four inputs, the colour as hex ARGB; e.g. opaque black at 16 pixels and
    // ratio 2 gives "play.fill|16|ff000000|2".
    const QString key = symbol + QLatin1Char('|') + QString::number(pixelSize) + QLatin1Char('|')
                        + QString::number(color.rgba(), 16) + QLatin1Char('|')
                        + QString::number(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QPixmap pixmap;
    const StudioSymbolEntry* entry = studioSymbol(symbol.toStdString());
    // An unknown symbol or a non-positive size caches a null pixmap, so repeats return null at
    // once.
    if (entry && pixelSize > 0) {
        QPainterPath glyph = unitGlyph(*entry);
        if (glyph.isEmpty())
            glyph = standIn(*entry);
        // Rendered in device pixels: 16 at ratio 1.5 makes a 24-pixel image, marked with ratio 1.5
        // so that it draws as 16 logical pixels.
        const int device = qRound(pixelSize * devicePixelRatio);
        QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling by the device size stretches the unit-square outline over the whole image.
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

QIcon studioSymbolIcon(const QString& symbol, std::function<QColor()> ink)
{
    // An unknown symbol gives a null icon at once; the engine is made only for symbols the table
    // knows.
    if (!studioSymbol(symbol.toStdString()))
        return {};
    return QIcon(new LiveSymbolEngine(symbol, std::move(ink)));
}

} // namespace sablewick
