/*
 * A Fusion-based proxy style that redraws text fields, menus, scroll bars and focus indication in
 * the kit's look, taking colours from StudioColors::of for the widget being drawn. Drawing,
 * geometry and hit testing for scroll bars are replaced together: subControlRect computes the
 * handle and page areas, drawComplexControl paints a slim pill over the handle rect, and
 * hitTestComplexControl uses the same rects, so what is drawn is what reacts to the mouse. Menu
 * item drawing and sizeFromContents share one layout (leading gutter, text, tab-separated
 * shortcut, submenu arrow). Everything not matched falls back to Fusion.
 */
#include "components/StudioStyle.h"

#include "components/StudioPaint.h"
#include "components/StudioTextField.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace sablewick {

namespace {

// Thickness of the whole scroll bar; the visible pill inside it is drawn 6–7 px wide.
constexpr int scrollBarExtent = 11;
constexpr int menuItemHeight = 24;
constexpr int menuSeparatorHeight = 9;
// Leading space for the check mark when no item in the menu has an icon.
constexpr int menuCheckGutter = 24;
constexpr int menuTrailingPadding = 18;
// Menus whose items carry symbols: the symbol in the leading gutter, the text after it.
constexpr int menuIconSize = 16;
constexpr int menuIconLeading = 10;
// 10 + 16 + 8 = 34: icon leading, icon and the gap before the text.
constexpr int menuIconGutter = menuIconLeading + menuIconSize + 8;
constexpr int menuVerticalMargin = 5;
// Shortest handle in pixels, so a long document still leaves something to grab; it is also
// reported as PM_ScrollBarSliderMin.
constexpr int scrollBarMinimumHandle = 28;

StudioControlSize fieldSize(const QWidget* widget)
{
    // Falls back to regular when there is no widget, the property is unset, or its text does not
    // parse as a size.
    if (widget) {
        const QVariant value = widget->property(StudioTextField::sizeProperty);
        if (value.isValid())
            if (auto size = studioControlSizeFromRaw(value.toString().toStdString()))
                return *size;
    }
    return StudioControlSize::regular;
}

// Where a menu row's text starts: after the symbols' column when any item of the menu has one.
int menuTextLeading(const QStyleOptionMenuItem& item)
{
    // maxIconWidth covers the whole menu, so every row of a menu with any icon shares the same
    // text column.
    return item.maxIconWidth > 0 ? menuIconGutter : menuCheckGutter;
}

// A menu item's symbol. Symbols are single-colour masks drawn in the menu's text colour; on the
// highlighted or a disabled row they take that row's ink like its text does.
void paintMenuIcon(QPainter& painter, const QStyleOptionMenuItem& item, const QRectF& row, const QColor& ink,
                   bool recolour)
{
    // Rendered at the device's pixel ratio, so the icon stays sharp on high-density screens.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap pixmap = item.icon.pixmap(QSize(menuIconSize, menuIconSize), ratio);
    if (pixmap.isNull())
        return;
    if (recolour) {
        QImage mask = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&mask);
        // SourceIn keeps each pixel's alpha and replaces its colour, so the icon's shape is filled
        // with the row's ink.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), ink);
        tint.end();
        pixmap = QPixmap::fromImage(mask);
        // fromImage drops the ratio, so it is set again; otherwise the pixmap would be treated as
        // larger.
        pixmap.setDevicePixelRatio(ratio);
    }
    // On whole pixels: a symbol placed between two would be resampled and blur.
    const QRectF place(std::round(row.left()) + menuIconLeading, std::round(row.center().y() - menuIconSize / 2.0),
                       menuIconSize, menuIconSize);
    painter.drawPixmap(place, pixmap, QRectF(pixmap.rect()));
}

} // namespace

StudioStyle::StudioStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void StudioStyle::install()
{
    // A second install keeps the existing style instead of replacing it with a new one.
    if (qobject_cast<StudioStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new StudioStyle);
}

void StudioStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // Fusion's dotted focus rectangle is never drawn; kit controls paint their own rings.
    if (element == PE_FrameFocusRect)
        return;
    if (element == PE_PanelLineEdit) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A frameless line edit gets only its base fill, with no border or ring.
        if (frame && frame->lineWidth <= 0) {
            painter->fillRect(option->rect, option->palette.base());
            return;
        }
        const StudioColors colors = StudioColors::of(widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // The border is drawn at half-pixel offsets so the 1 px line falls on whole pixels; the
        // radius is one less than the control default.
        const double radius = controlCornerRadius(box.height()) - 1;
        painter->setPen(QPen(colors.controlBorder.darker(colors.environment.isDark() ? 100 : 115), 1));
        painter->setBrush(option->palette.base());
        if (!(option->state & State_Enabled))
            painter->setOpacity(0.6);
        painter->drawRoundedRect(box, radius, radius);
        if (option->state & State_HasFocus) {
            QColor ring = colors.accent;
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(ring, 1));
            painter->drawRoundedRect(box, radius, radius);
            // The focus indication is a crisp 1 px accent line plus a 3 px halo at 35% alpha,
            // grown half a pixel outward with a radius one larger so that it stays concentric.
            ring.setAlphaF(0.35f);
            painter->setPen(QPen(ring, 3));
            painter->drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 1, radius + 1);
        }
        painter->restore();
        return;
    }
    // Drawing nothing here avoids a second border on top of the one PE_PanelLineEdit drew.
    if (element == PE_FrameLineEdit)
        return; // the panel draws the border
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        const StudioColors colors = StudioColors::of(widget);
        painter->save();
        // The fill is only on the panel; both the panel and the frame get the same faint
        // label-coloured hairline.
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, colors.environment.isDark() ? QColor(0x2C2C2E) : QColor(0xF6F6F6));
        QColor border = StudioSystemColors::label().resolved(colors.environment.scheme);
        border.setAlphaF(colors.environment.isDark() ? 0.3f : 0.18f);
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void StudioStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const StudioColors colors = StudioColors::of(widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row(option->rect);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(QRectF(row.left() + 10, row.center().y(), row.width() - 20, 1), colors.separator);
        painter->restore();
        return;
    }
    const bool enabled = option->state & State_Enabled;
    // A disabled row is never highlighted, even if it is marked selected.
    const bool highlighted = enabled && (option->state & State_Selected);
    QColor ink = colors.label;
    if (highlighted) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.accent);
        painter->drawRoundedRect(row.adjusted(5, 1, -5, -1), 5, 5);
        // Text, check mark and icon all take black or white, whichever reads better on the accent.
        ink = StudioColors::inkOn(colors.accent);
    } else if (!enabled) {
        ink = colors.tertiaryLabel;
    }
    // A checked item shows the check mark in place of its icon.
    if (item->checked)
        paintCheckmark(*painter, QRectF(row.left() + 9, row.center().y() - 6, 12, 12), ink, 1.8);
    else if (!item->icon.isNull())
        paintMenuIcon(*painter, *item, row, ink, highlighted || !enabled);
    QString text = item->text;
    QString shortcut;
    // Qt passes the shortcut after a tab in the item text; it is split off and drawn
    // right-aligned.
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    painter->setFont(item->font);
    painter->setPen(ink);
    const QRectF textRect = row.adjusted(menuTextLeading(*item), 0, -menuTrailingPadding, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
    if (!shortcut.isEmpty()) {
        QColor faint = ink;
        if (!highlighted)
            faint = colors.secondaryLabel;
        painter->setPen(faint);
        painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, shortcut);
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        painter->setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tip(row.right() - 10, row.center().y());
        // A small right-pointing chevron 10 px from the right edge marks a submenu.
        painter->drawPolyline(QPolygonF{tip + QPointF(-3, -4), tip, tip + QPointF(-3, 4)});
    }
    painter->restore();
}

void StudioStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar)
            return;
        const StudioColors colors = StudioColors::of(widget);
        // The handle comes from this style's own subControlRect, so drawing matches hit testing;
        // an empty handle draws nothing, and no groove is painted.
        const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (handle.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = StudioSystemColors::label().resolved(colors.environment.scheme);
        const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
        fill.setAlphaF(active ? 0.42f : 0.26f);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // The pill is 6 px thick, or 7 when hovered or dragged, and hugs the bottom or right edge
        // with a 2 px margin.
        const double thickness = active ? 7.0 : 6.0;
        QRectF pill = QRectF(handle);
        if (horizontal)
            pill = QRectF(pill.left() + 2, pill.bottom() - thickness - 2, pill.width() - 4, thickness);
        else
            pill = QRectF(pill.right() - thickness - 2, pill.top() + 2, thickness, pill.height() - 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(pill, thickness / 2, thickness / 2);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The dotted rectangle is gone: a toolbar button the keyboard reached shows the kit's ring
    // (not one that took the focus only because its window opened).
    if (control == CC_ToolButton && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        paintFocusRing(*painter, ring, StudioColors::of(widget));
    }
}

QRect StudioStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl subControl, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar)
            return {};
        const QRect all = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? all.width() : all.height();
        // A handle with no range to scroll fills the whole bar.
        const int range = bar->maximum - bar->minimum;
        int handleLength = length;
        if (range > 0)
            handleLength = std::max(scrollBarMinimumHandle,
                                    static_cast<int>(static_cast<qint64>(length) * bar->pageStep
                                                     / (range + bar->pageStep)));
        handleLength = std::min(handleLength, length);
        // Maps the value onto 0…length − handleLength, so the handle never runs past the end;
        // upsideDown reverses the direction.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handleLength, bar->upsideDown);
        switch (subControl) {
        case SC_ScrollBarSlider:
            return horizontal ? QRect(all.left() + start, all.top(), handleLength, all.height())
                              : QRect(all.left(), all.top() + start, all.width(), handleLength);
        case SC_ScrollBarGroove:
            return all;
        // There are no arrow buttons: the two page areas fill the track on either side of the
        // handle.
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(all.left(), all.top(), start, all.height())
                              : QRect(all.left(), all.top(), all.width(), start);
        case SC_ScrollBarAddPage:
            return horizontal ? QRect(all.left() + start + handleLength, all.top(),
                                      length - start - handleLength, all.height())
                              : QRect(all.left(), all.top() + start + handleLength, all.width(),
                                      length - start - handleLength);
        default:
            return {};
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QStyle::SubControl StudioStyle::hitTestComplexControl(ComplexControl control,
                                                      const QStyleOptionComplex* option,
                                                      const QPoint& pos, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        // The groove is never reported; a point outside the handle and both page areas gives
        // SC_None.
        for (SubControl sc : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sc, widget).contains(pos))
                return sc;
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

int StudioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return scrollBarMinimumHandle;
    case PM_DefaultFrameWidth:
        // Only line edits get a 2 px frame width; other widgets keep Fusion's.
        if (qobject_cast<const QLineEdit*>(widget))
            return 2;
        break;
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin: return 0;
    case PM_MenuVMargin: return menuVerticalMargin;
    default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize StudioStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_LineEdit)
        result.setHeight(metrics(textFieldControlSize(fieldSize(widget))).height);
    if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator)
                return {size.width(), menuSeparatorHeight};
            const QFontMetrics fm(item->font);
            QString text = item->text;
            int shortcutWidth = 0;
            if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
                // 24 px separates the label from the right-aligned shortcut.
                shortcutWidth = fm.horizontalAdvance(text.mid(tab + 1)) + 24;
                text = text.left(tab);
            }
            const int width = menuTextLeading(*item) + fm.horizontalAdvance(text) + shortcutWidth + menuTrailingPadding
                              + (item->menuItemType == QStyleOptionMenuItem::SubMenu ? 12 : 0);
            // Rows are at least 120 px wide. A 60 px label with no icon, shortcut or submenu gives
            // 24 + 60 + 18 = 102, which rounds up to 120.
            return {std::max(width, 120), menuItemHeight};
        }
    }
    return result;
}

int StudioStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    // Scroll bars are always shown rather than fading in and out.
    if (hint == SH_ScrollBar_Transient)
        return 0;
    // A left click on the track jumps the handle there instead of paging.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace sablewick
