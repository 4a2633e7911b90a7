/*
 * A row of equal-width labelled segments, one of which is the selected choice held by an external
 * binding. The widget keeps no selection of its own: selectedIndex reads the binding, and choose
 * writes it, repaints and announces the new label to assistive tools. A mouse press records a
 * segment in m_pressed, and the release chooses it only if it lands on that same segment; the Left
 * and Right arrows step the selection. segmentRect splits the inset track, and painting, hit
 * testing and sizing all go through it.
 */
#include "components/StudioSegments.h"

#include "components/ControlKeys.h"
#include "components/StudioAccessibility.h"
#include "components/StudioPaint.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace sablewick {

namespace {

// Horizontal space on each side of the widest label in the size hint.
constexpr int segmentPadding = 12;
// Gap between the widget edge and the segments, so the selected plate sits inside the track.
constexpr int trackInset = 2;

PlatformControlMetrics segmentMetrics()
{
    return metrics(PlatformControlSize::regular);
}

} // namespace

// Tab focus only, so a click does not move the keyboard focus here; the height is fixed to the
// regular control metrics while the width expands.
StudioSegments::StudioSegments(const QString& title, StudioBinding<int> selection, QStringList labels,
                               QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(selection))
    , m_labels(std::move(labels))
{
    // Before anything announces a change, or Qt makes and keeps its generic interface.
    ensureStudioAccessibility();
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    takeControlKeys(this, ControlKeys::choose);
    setAttribute(Qt::WA_Hover);
    setFont(studioFont(segmentMetrics().fontPixelSize));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(segmentMetrics().height);
}

int StudioSegments::selectedIndex() const
{
    // A binding without a getter reads as no selection (-1), so no segment is drawn as selected.
    return m_selection.get ? m_selection.get() : -1;
}

QSize StudioSegments::sizeHint() const
{
    // Every segment is as wide as the widest label plus padding; for example, 3 labels with the
    // widest at 40 px give 3·(40+24)+4 = 196 px.
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& label : m_labels)
        widest = std::max(widest, fm.horizontalAdvance(label));
    const int count = std::max<int>(1, static_cast<int>(m_labels.size()));
    return {count * (widest + 2 * segmentPadding) + 2 * trackInset, segmentMetrics().height};
}

// Returning the full hint keeps layouts from squeezing labels below their natural width.
QSize StudioSegments::minimumSizeHint() const
{
    return sizeHint();
}

// Returns an empty rect for an out-of-range index, so segmentAt and painting can loop safely.
QRect StudioSegments::segmentRect(int index) const
{
    const int count = static_cast<int>(m_labels.size());
    if (index < 0 || index >= count)
        return {};
    const QRect inner = rect().adjusted(trackInset, trackInset, -trackInset, -trackInset);
    // Both edges come from the same integer formula, so neighbours share an edge with no gap and
    // the last one ends exactly at the inner right. For a width of 200 and 3 labels, the inner
    // width is 196 and the segments span 2–67, 67–132 and 132–198.
    const int left = inner.left() + inner.width() * index / count;
    const int right = inner.left() + inner.width() * (index + 1) / count;
    return QRect(left, inner.top(), right - left, inner.height());
}

int StudioSegments::segmentAt(const QPoint& pos) const
{
    // Segments do not overlap, so the first match is the only one; the insets and any point
    // outside give -1.
    for (int i = 0; i < m_labels.size(); ++i)
        if (segmentRect(i).contains(pos))
            return i;
    return -1;
}

void StudioSegments::choose(int index)
{
    // Ignores -1 from misses, and does nothing when the binding has no setter. Choosing the
    // segment that is already selected still calls the setter and announces it.
    if (index < 0 || index >= m_labels.size() || !m_selection.set)
        return;
    m_selection.set(index);
    update();
    // The announcement carries the label text, not the index.
    QAccessibleValueChangeEvent changed(this, m_labels.at(index));
    QAccessible::updateAccessibility(&changed);
}

void StudioSegments::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a segment; other buttons clear it.
    m_pressed = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
    update();
}

void StudioSegments::mouseReleaseEvent(QMouseEvent* event)
{
    const int released = segmentAt(event->position().toPoint());
    // A drag that ends on another segment chooses nothing. A press and release both outside give
    // -1 == -1, which choose ignores.
    if (event->button() == Qt::LeftButton && released == m_pressed)
        choose(released);
    m_pressed = -1;
    update();
}

void StudioSegments::keyPressEvent(QKeyEvent* event)
{
    const int current = selectedIndex();
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // Clamped, so the arrows stop at the ends instead of wrapping. With no selection (-1),
        // both arrows land on segment 0.
        choose(std::clamp(current + step, 0, static_cast<int>(m_labels.size()) - 1));
        return;
    }
    // Other keys go to the base class, so Tab and the like still move focus.
    QWidget::keyPressEvent(event);
}

void StudioSegments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    if (!isEnabled())
        painter.setOpacity(disabledControlOpacity);
    const bool dark = colors.environment.isDark();
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The segment plates use radius − 2 because they are inset by trackInset (2), keeping their
    // corners concentric with the track's.
    const double radius = controlCornerRadius(track.height()) + 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 16));
    painter.drawRoundedRect(track, radius, radius);

    const int selected = selectedIndex();
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF segment(segmentRect(i));
        if (i == selected) {
            const QRectF plate = segment.adjusted(0, 0, 0, 0);
            // In light mode a faint copy shifted 0.6 px down, drawn under the plate, acts as its
            // shadow.
            if (!dark) {
                painter.setBrush(QColor(0, 0, 0, 22));
                painter.drawRoundedRect(plate.translated(0, 0.6), radius - 2, radius - 2);
            }
            painter.setBrush(dark ? QColor(255, 255, 255, 52) : QColor(255, 255, 255));
            painter.drawRoundedRect(plate, radius - 2, radius - 2);
        } else if (i > 0 && i != selected + 1) {
            // A divider between two unselected neighbours.
            painter.setPen(QPen(colors.separator, 1));
            painter.drawLine(QPointF(segment.left(), segment.top() + 5),
                             QPointF(segment.left(), segment.bottom() - 5));
            painter.setPen(Qt::NoPen);
        }
        // A pressed but unselected segment gets a hover fill until the release; the selected one
        // keeps its plate.
        if (i == m_pressed && i != selected) {
            painter.setBrush(colors.hoverFill);
            painter.drawRoundedRect(segment, radius - 2, radius - 2);
        }
        QFont font = this->font();
        // Only the selected label is Medium weight; the font is set per segment from the widget
        // font.
        font.setWeight(i == selected ? QFont::Medium : QFont::Normal);
        painter.setFont(font);
        painter.setPen(colors.label);
        painter.drawText(segment, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_labels[i], Qt::ElideRight,
                                                          qRound(segment.width()) - 8));
        painter.setPen(Qt::NoPen);
    }
    // One ring around the whole track, since the control takes focus as a unit.
    if (hasFocus()) {
        QPainterPath outline;
        outline.addRoundedRect(track, radius, radius);
        paintFocusRing(painter, outline, colors);
    }
}

} // namespace sablewick
