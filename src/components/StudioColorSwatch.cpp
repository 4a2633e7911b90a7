/*
 * Draws a selectable colour swatch: a filled circle of fixed diameter centred in its cell, a ring
 * inside its edge, and a focus outline when it has keyboard focus. The ring is the accent, two
 * pixels wide, when selected; otherwise it is a faint one-pixel line in the label colour. Setting
 * the colour only stores it and repaints, while a change of selection also announces the selected
 * state to assistive tools.
 */
#include "components/StudioColorSwatch.h"

#include "components/ControlKeys.h"
#include "components/StudioAccessibility.h"
#include "components/StudioPaint.h"

#include <QAccessible>

#include <QPainter>

namespace sablewick {

StudioColorSwatch::StudioColorSwatch(const QColor& color, const QString& title, bool selected,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_selected(selected)
{
    // Called before the name, tooltip and any state-change event, so the kit's accessibility setup
    // is in place first.
    ensureStudioAccessibility();
    setAccessibleName(title);
    setToolTip(title);
    // Reached by the keyboard, as the kit's other controls are; a click leaves no focus ring.
    setFocusPolicy(Qt::TabFocus);
    takeControlKeys(this, ControlKeys::press);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(minimumCellHeight);
}

void StudioColorSwatch::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void StudioColorSwatch::setSelected(bool selected)
{
    // A repeated value returns early, so no state-change event is announced when nothing changed.
    if (m_selected == selected)
        return;
    m_selected = selected;
    QAccessible::State changed;
    // Marks only which state changed; assistive tools read the new value from the swatch itself.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QSize StudioColorSwatch::sizeHint() const
{
    return {minimumCellHeight, minimumCellHeight};
}

QSize StudioColorSwatch::minimumSizeHint() const
{
    // It may narrow to the circle's diameter but keeps the full cell height.
    return {diameter, minimumCellHeight};
}

void StudioColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    if (isDown())
        painter.setOpacity(pressedOpacity);
    // Centres the circle in whatever size the layout gives; e.g. a 40 by 30 cell with a diameter
    // of 24 puts its corner at (8, 3).
    const QRectF circle(width() / 2.0 - diameter / 2.0, height() / 2.0 - diameter / 2.0, diameter,
                        diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(circle);
    // The ring lies inside the circle's edge.
    const double ring = m_selected ? 2.0 : 1.0;
    QColor ringColor = colors.accent;
    if (!m_selected) {
        ringColor = StudioSystemColors::label().resolved(colors.environment.scheme);
        ringColor.setAlphaF(0.16f);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColor, ring));
    // Insetting by half the pen width keeps the whole stroke inside the filled circle: a 2-pixel
    // ring is stroked on a circle 2 pixels narrower.
    painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    if (hasFocus()) {
        QPainterPath outline;
        // The outline sits 2 pixels outside the circle, so it never covers the selection ring.
        outline.addEllipse(circle.adjusted(-2.0, -2.0, 2.0, 2.0));
        paintFocusRing(painter, outline, colors);
    }
}

} // namespace sablewick
