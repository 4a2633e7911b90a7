#pragma once

// The shape of the symbols that are a ring around a mark (the record symbol's dot, the letter i of
// the information symbol, the figure of a numbered badge), read from the pixels of a square
// picture of one.

#include "components/StudioIcons.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace sablewick::test {

// Empty when the picture shows a closed ring, a mark at its centre and clear space between them;
// otherwise what is missing. Points are given on the 16-unit grid of the symbolic icons.
inline std::string ringSymbolFault(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() != image.height())
        return "not a square picture";
    const double scale = image.width() / 16.0;
    const auto alphaAt = [&](double x, double y) {
        return qAlpha(
            image.pixel(std::min(int(x * scale), image.width() - 1), std::min(int(y * scale), image.height() - 1)));
    };
    if (alphaAt(8, 8) < 128)
        return "no mark at the centre";
    // The ring's outer part, where symbols of this kind agree; at small sizes it may fall between
    // two pixels, so the densest one across it counts.
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double a = degrees * M_PI / 180;
        int densest = 0;
        for (double r = 5.75; r <= 7.25; r += 0.25)
            densest = std::max(densest, alphaAt(8 + r * std::cos(a), 8 + r * std::sin(a)));
        if (densest < 160)
            return "ring broken at " + std::to_string(degrees) + " degrees";
    }
    // Straight up and down the letter i comes close to its ring; these directions stay clear. The
    // radius is the middle of the space, which at 13 pixels is under two pixels wide.
    for (int degrees : {0, 45, 135, 180, 225, 315}) {
        const double a = degrees * M_PI / 180;
        if (alphaAt(8 + 4.3 * std::cos(a), 8 + 4.3 * std::sin(a)) >= 64)
            return "no space between mark and ring at " + std::to_string(degrees) + " degrees";
    }
    return {};
}

// Empty when `drawn` shows the glyph of `symbol` on a square of `size` pixels at `at`: every pixel
// the glyph covers is inked, every pixel it leaves clear is not; otherwise how many disagree. A
// pixel is inked where its colour or opacity differs clearly from `background`.
inline std::string symbolMismatch(const QImage& drawn, QPoint at, int size, const QString& symbol,
                                  const QColor& background)
{
    const QImage glyph =
        studioSymbolPixmap(symbol, size, Qt::black).toImage().convertToFormat(QImage::Format_ARGB32);
    if (glyph.isNull())
        return "no glyph for " + symbol.toStdString();
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    if (!image.rect().contains(QRect(at, QSize(size, size))))
        return "outside the picture";
    int wrong = 0;
    int covered = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cover = qAlpha(glyph.pixel(x, y));
            if (cover > 0 && cover < 220)
                continue;  // an edge pixel: antialiased either way
            const QColor c = image.pixelColor(at + QPoint(x, y));
            const int difference = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                                   + std::abs(c.blue() - background.blue())
                                   + std::abs(c.alpha() - background.alpha());
            const bool inked = difference > 90;
            covered += cover > 0;
            wrong += inked != (cover > 0);
        }
    // Fonts' hinting may move an edge by a pixel; a different picture disagrees in dozens.
    if (covered < 8 || wrong > size / 2)
        return std::to_string(wrong) + " pixels differ from " + symbol.toStdString();
    return {};
}

// Empty when the icon is the glyph of `symbol` drawn in one colour.
inline std::string iconSymbolMismatch(const QIcon& icon, const QString& symbol)
{
    if (icon.isNull())
        return "no icon";
    return symbolMismatch(icon.pixmap(QSize(16, 16), 1.0).toImage(), {0, 0}, 16, symbol, Qt::transparent);
}

// Empty when every item of the menu carries the icon of the symbol `expected` names for it and the
// menu as drawn shows that symbol at the row's start; items with no symbol show none.
inline std::string menuSymbolFaults(QMenu& menu, const std::function<QString(const QAction*)>& expected)
{
    menu.ensurePolished();
    menu.adjustSize();
    const QImage drawn = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::string faults;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString symbol = expected(action);
        const QRect row = menu.actionGeometry(action);
        // The kit's menus put a symbol ten pixels into the row, centred on its height.
        const QPoint at(row.left() + 10, row.center().y() + 1 - 8);
        const QColor background = drawn.pixelColor(row.right() - 3, row.top() + 2);
        std::string fault;
        if (symbol.isEmpty()) {
            if (!action->icon().isNull())
                fault = "an icon where none belongs";
        } else if (std::string icon = iconSymbolMismatch(action->icon(), symbol); !icon.empty()) {
            fault = "icon: " + icon;
        } else if (std::string shown = symbolMismatch(drawn, at, 16, symbol, background); !shown.empty()) {
            fault = "drawn: " + shown;
        }
        if (!fault.empty())
            faults += action->text().toStdString() + ": " + fault + "; ";
    }
    return faults;
}

}  // namespace sablewick::test
