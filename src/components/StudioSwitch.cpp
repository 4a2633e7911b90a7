/*
 * A two-state toggle drawn as a rounded track with a sliding round knob, with its title at the
 * left. The checked state mirrors a StudioBinding<bool>. A user toggle writes through the binding,
 * and refresh then reads the binding back and, with signals blocked, sets the check to whatever
 * the binding holds. sizeHint, paintEvent and trackRect all take the track size from trackSize, so
 * layout and painting agree that the track sits 1 pixel from the right edge, centred vertically.
 */
#include "components/StudioSwitch.h"

#include "components/ControlKeys.h"
#include "components/StudioPaint.h"

#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace sablewick {
namespace {

QSizeF trackSize(StudioControlSize size)
{
    // Compact gives a 28×16 track and every other size 38×22; the knob size follows from the
    // height in paintEvent.
    return size == StudioControlSize::compact ? QSizeF(28, 16) : QSizeF(38, 22);
}

} // namespace

StudioSwitch::StudioSwitch(const QString& title, StudioBinding<bool> isOn, StudioControlSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_isOn(std::move(isOn))
    , m_size(size)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    takeControlKeys(this, ControlKeys::press);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Syncs the initial check from the binding before the toggled connection exists, so this first
    // sync never writes back into the binding.
    refresh();
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_isOn.set(on);
        // The caller may refuse or adjust the value: show what it holds now.
        refresh();
    });
}

void StudioSwitch::refresh()
{
    const bool on = m_isOn.get();
    // When the binding accepted the toggle, the two already agree and nothing more is done.
    if (on == isChecked())
        return;
    // Without the blocker, setChecked would emit toggled again, write the binding and call refresh
    // recursively.
    const QSignalBlocker quiet(this);
    setChecked(on);
    update();
}

QFont StudioSwitch::titleFont() const
{
    return m_size == StudioControlSize::compact ? studioFont(11) : studioFont(StudioTextStyle::body);
}

QSize StudioSwitch::sizeHint() const
{
    const QSizeF track = trackSize(m_size);
    const QFontMetrics metrics(titleFont());
    // Regular: the track's 22 + 4 gives at least 26, raised to the font's line height + 4 if that
    // is larger.
    const int height = std::max(qRound(track.height()) + 4, metrics.height() + 4);
    // Without a title (a row that labels it otherwise) the switch is all there is.
    const int title = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 10;
    // Regular with an empty title: 0 + 38 + 2 = 40; the 10 after a title is the gap paintEvent
    // leaves before the track.
    return {title + qRound(track.width()) + 2, height};
}

QSize StudioSwitch::minimumSizeHint() const
{
    const QSizeF track = trackSize(m_size);
    // The minimum drops the title width entirely; paintEvent elides the title into whatever width
    // remains.
    return {qRound(track.width()) + 2, sizeHint().height()};
}

QRectF StudioSwitch::trackRect() const
{
    const QSizeF track = trackSize(m_size);
    // For a regular switch 100 wide, the track's left edge is 100 - 38 - 1 = 61.
    return {width() - track.width() - 1, (height() - track.height()) / 2.0, track.width(), track.height()};
}

void StudioSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    if (!isEnabled())
        painter.setOpacity(0.45);

    const QRectF track = trackRect();
    painter.setFont(titleFont());
    painter.setPen(colors.label);
    // The text area stops 10 pixels short of the track, matching the 10 added in sizeHint.
    const QRectF textRect(0, 0, track.left() - 10, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, qRound(textRect.width())));

    painter.setPen(QPen(colors.controlBorder, 1));
    painter.setBrush(isChecked() ? colors.accent : colors.controlFill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is inset 2 on every side: 18 across in a 22-high track.
    const double knob = track.height() - 4;
    // Regular, checked, track from 61 to 99: x = 99 - 2 - 18 = 79.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    // A white knob on the light appearance's white track would vanish: a soft shadow under it and
    // a hairline round it set it off, as the kit's raised plates are.
    if (!colors.environment.isDark()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 28));
        // Shadow: the knob shifted 0.75 down and grown half a pixel all round.
        painter.drawEllipse(knobRect.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.setPen(QPen(QColor(0, 0, 0, 56), 1));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is drawn last, 1.5 outside the track, so it lies over the track and knob.
        const QRectF ring = track.adjusted(-1.5, -1.5, 1.5, 1.5);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

void StudioSwitch::changeEvent(QEvent* event)
{
    // Disabling changes the 0.45 opacity and a palette change changes StudioColors; both need a
    // repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace sablewick
