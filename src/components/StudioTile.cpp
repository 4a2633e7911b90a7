/*
 * Two buttons whose look comes entirely from their child widgets. StudioCanvasButton paints
 * nothing itself and takes its size hints from its layout. It dims its content by installing a
 * QGraphicsOpacityEffect only while the opacity is below 1. StudioTileButton adds a rounded tile:
 * it paints a fill and a hover tint under the children. A transparent Border child, resized and
 * raised on every resize, draws the selection border and focus ring over them. Changes of
 * selection are announced to accessibility tools.
 */
#include "components/StudioTile.h"

#include "components/ControlKeys.h"
#include "components/StudioAccessibility.h"
#include "components/StudioPaint.h"

#include <QAccessible>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>

namespace sablewick {

// The border is drawn by a child above the content, so that the content never covers it.
class StudioTileButton::Border final : public QWidget {
public:
    explicit Border(StudioTileButton* tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        // Clicks pass through the border to the tile beneath, so the whole tile stays pressable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is filled, so only the border's strokes cover the content.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const StudioColors colors = StudioColors::of(this);
        paintTileBorder(painter, QRectF(rect()), m_tile->isSelected(), colors);
        if (m_tile->hasFocus()) {
            QPainterPath outline;
            // Inset by 1.5, with the radius cut by the same amount so the ring's corners stay
            // concentric with the border.
            outline.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), tileCornerRadius - 1.5,
                                   tileCornerRadius - 1.5);
            paintFocusRing(painter, outline, colors);
        }
    }

private:
    StudioTileButton* m_tile;
};

StudioCanvasButton::StudioCanvasButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Tab focus only: a click does not move the focus onto the button.
    setFocusPolicy(Qt::TabFocus);
    takeControlKeys(this, ControlKeys::press);
    // Pressing and releasing change isDown, which contentOpacity reads, so both recompute the
    // opacity.
    connect(this, &QAbstractButton::pressed, this, &StudioCanvasButton::refreshOpacity);
    connect(this, &QAbstractButton::released, this, &StudioCanvasButton::refreshOpacity);
}

QSize StudioCanvasButton::sizeHint() const
{
    // Without a layout the button asks for 44×44.
    return layout() ? layout()->sizeHint() : QSize(44, 44);
}

QSize StudioCanvasButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

double StudioCanvasButton::opacityFor(bool, bool pressed) const
{
    // The base ignores the enabled flag, so only pressing dims; StudioTileButton overrides this.
    return pressed ? pressedOpacity : 1.0;
}

double StudioCanvasButton::contentOpacity() const
{
    return opacityFor(isEnabled(), isDown());
}

void StudioCanvasButton::refreshOpacity()
{
    const double opacity = contentOpacity();
    // At full opacity the effect is removed rather than set to 1, so a resting button draws
    // without a graphics effect.
    if (opacity >= 1.0) {
        if (m_effect) {
            setGraphicsEffect(nullptr); // deletes the effect
            m_effect = nullptr;
        }
        return;
    }
    if (!m_effect) {
        // Created lazily, only on the first dimming, and parented to the button.
        m_effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_effect);
    }
    m_effect->setOpacity(opacity);
}

void StudioCanvasButton::changeEvent(QEvent* event)
{
    // In the tile subclass, enabling changes the opacity, so it must be recomputed here.
    if (event->type() == QEvent::EnabledChange)
        refreshOpacity();
    QAbstractButton::changeEvent(event);
}

void StudioCanvasButton::paintEvent(QPaintEvent*)
{
    // The caller's child widgets are the whole look.
}

StudioTileButton::StudioTileButton(bool selected, QWidget* parent)
    : StudioCanvasButton(parent)
    , m_selected(selected)
    , m_border(new Border(this))
{
    ensureStudioAccessibility();
    // Hover events make Qt repaint on enter and leave, which the underMouse tint in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
}

void StudioTileButton::focusInEvent(QFocusEvent* event)
{
    // Border's paint reads hasFocus, so it must repaint on both focus changes.
    m_border->update();
    StudioCanvasButton::focusInEvent(event);
}

void StudioTileButton::focusOutEvent(QFocusEvent* event)
{
    m_border->update();
    StudioCanvasButton::focusOutEvent(event);
}

void StudioTileButton::setSelected(bool selected)
{
    // Setting the same value is a no-op, so no accessibility event is sent.
    if (m_selected == selected)
        return;
    m_selected = selected;
    QAccessible::State changed;
    // The state lists which flag changed, not its new value.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
    // Both repaint: the tile for its own painting and the border for its selected stroke.
    m_border->update();
}

void StudioTileButton::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

double StudioTileButton::opacityFor(bool enabled, bool pressed) const
{
    // A disabled tile is dimmed whether or not it is pressed.
    if (!enabled)
        return disabledTileOpacity;
    return pressed ? pressedOpacity : 1.0;
}

bool StudioTileButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), tileCornerRadius, tileCornerRadius);
    // Clicks in the corners cut off by the rounding miss the button.
    return shape.contains(QPointF(pos));
}

void StudioTileButton::resizeEvent(QResizeEvent* event)
{
    m_border->setGeometry(rect());
    // Raising on each resize keeps the border above children added after it was created.
    m_border->raise();
    StudioCanvasButton::resizeEvent(event);
}

void StudioTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), tileCornerRadius, tileCornerRadius);
    // A default QColor is invalid, so an unset fill paints nothing and the parent shows through.
    if (m_fill.isValid())
        painter.fillPath(shape, m_fill);
    // The hover tint is skipped while pressed, when the opacity effect shows the press instead.
    if (isEnabled() && underMouse() && !isDown())
        painter.fillPath(shape, colors.hoverFill);
}

} // namespace sablewick
