/*
 * A round, symbol-only toggle whose on state lives in a caller's binding rather than in the
 * widget. isOn reads the binding's getter, and each click writes the inverse through its setter,
 * repaints and announces the checked state to assistive tools. The button is fixed square to its
 * control size's height and drawn as a plain glass plate when off or filled with the accent when
 * on, the symbol and focus ring in matching ink.
 */
#include "components/StudioIconToggle.h"

#include "components/ControlKeys.h"
#include "components/StudioAccessibility.h"
#include "components/StudioIcons.h"
#include "components/StudioPaint.h"

#include <QAccessible>
#include <QPainter>

namespace sablewick {

StudioIconToggle::StudioIconToggle(const QString& title, const QString& systemImage,
                                   StudioBinding<bool> binding, StudioControlSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_isOn(std::move(binding))
    , m_size(size)
{
    // Before anything announces a change, or Qt makes and keeps its generic interface.
    ensureStudioAccessibility();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    takeControlKeys(this, ControlKeys::press);
    setToolTip(title);
    setAccessibleName(title);
    setControlSize(size);
    // Without a setter a click still repaints and announces, but the state stays whatever the
    // getter reports.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_isOn.set)
            m_isOn.set(!isOn());
        update();
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

bool StudioIconToggle::isOn() const
{
    // An empty getter reads as off.
    return m_isOn.get ? m_isOn.get() : false;
}

void StudioIconToggle::setBinding(StudioBinding<bool> binding)
{
    m_isOn = std::move(binding);
    update();
}

void StudioIconToggle::setControlSize(StudioControlSize size)
{
    m_size = size;
    // The side is the control size's metric height; e.g. a height of 28 gives a fixed 28 by 28
    // button.
    const int d = metrics(iconToggleControlSize(size)).height;
    setFixedSize(d, d);
    update();
}

QSize StudioIconToggle::sizeHint() const
{
    const int d = metrics(iconToggleControlSize(m_size)).height;
    return {d, d};
}

void StudioIconToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    if (!isEnabled())
        painter.setOpacity(disabledControlOpacity);
    const bool on = isOn();
    // Inset by half a pixel at left, top and right and a full pixel at the bottom, so the centre
    // used for the symbol and focus ring sits a quarter pixel above the widget's.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.0);
    const QPainterPath shape = controlShape(bounds, ButtonBorderShape::circle);
    // Hover and press show only while the toggle is enabled.
    const PlateState state{isEnabled() && underMouse(), isEnabled() && isDown()};
    // Never prominent: off it is a plain plate; on, the accent tint fills it.
    const GlassControlStyle style = nativeGlassControlStyle(colors.glassInputs(), false);
    paintControlPlate(painter, shape,
                      on ? GlassControlStyle::borderedProminent : style,
                      on ? colors.accent : QColor(), colors, state);
    const QColor ink = on ? StudioColors::inkOn(colors.accent) : colors.label;
    // The symbol is 1.3 times the label font's pixel size; e.g. 13-pixel text gives qRound(16.9) =
    // 17 pixels.
    const int symbolSize = qRound(iconLabelFontPixelSize(m_size) * 1.3);
    const QPixmap pixmap = studioSymbolPixmap(m_systemImage, symbolSize, ink, devicePixelRatioF());
    // An unknown symbol yields a null pixmap and leaves the plate empty.
    if (!pixmap.isNull())
        painter.drawPixmap(QPointF(bounds.center().x() - symbolSize / 2.0,
                                   bounds.center().y() - symbolSize / 2.0),
                           pixmap);
    // On the accent fill the focus ring is drawn in the symbol's ink; off, the kit's usual ring is
    // used.
    if (hasFocus() && on)
        paintFocusRingOnFill(painter, bounds, ButtonBorderShape::circle, ink);
    else if (hasFocus())
        paintFocusRing(painter, shape, colors);
}

} // namespace sablewick
