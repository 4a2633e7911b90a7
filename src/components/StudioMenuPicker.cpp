/*
 * A button that shows the current choice from a list of labels beside a chevron plate, and pops up
 * a menu of checkable entries when clicked. The selection lives outside, reached through a
 * StudioBinding<int>. Its getter is read on every paint and whenever the menu opens, and a missing
 * getter reads as no selection (-1). Its setter is called when an entry is chosen. The menu
 * deletes itself on close, and showMenu does nothing while m_menu holds a menu. Each choice
 * repaints the picker and sends an accessibility value change carrying the chosen label.
 */
#include "components/StudioMenuPicker.h"

#include "components/ControlKeys.h"
#include "components/StudioAccessibility.h"
#include "components/StudioPaint.h"

#include <QAccessible>
#include <QMenu>
#include <QPainter>

namespace sablewick {

namespace {

constexpr int chevronWidth = 16;

// Every size and font here comes from the regular control size, so the picker lines up with other
// regular controls.
PlatformControlMetrics pickerMetrics()
{
    return metrics(PlatformControlSize::regular);
}

// Draws an up chevron and a down chevron, each 6 pixels wide, 2 to 5 pixels above and below the
// centre, with round caps; the painter's state is restored afterwards.
void paintChevrons(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = rect.center();
    painter.drawPolyline(QPolygonF{c + QPointF(-3, -2), c + QPointF(0, -5), c + QPointF(3, -2)});
    painter.drawPolyline(QPolygonF{c + QPointF(-3, 2), c + QPointF(0, 5), c + QPointF(3, 2)});
    painter.restore();
}

} // namespace

StudioMenuPicker::StudioMenuPicker(const QString& title, StudioBinding<int> selection, QStringList labels,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , m_selection(std::move(selection))
    , m_labels(std::move(labels))
{
    // Before anything announces a change, or Qt makes and keeps its generic interface.
    ensureStudioAccessibility();
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    takeControlKeys(this, ControlKeys::press);
    setFont(studioFont(pickerMetrics().fontPixelSize));
    // The height is fixed by the metrics; only the width follows the layout.
    setFixedHeight(pickerMetrics().height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &StudioMenuPicker::showMenu);
}

int StudioMenuPicker::selectedIndex() const
{
    // -1 when no getter is bound, which paints no text and checks no entry.
    return m_selection.get ? m_selection.get() : -1;
}

QSize StudioMenuPicker::sizeHint() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& label : m_labels)
        widest = std::max(widest, fm.horizontalAdvance(label));
    // The width is the widest label, plus 10 for the text inset, plus the 16-pixel chevron plate,
    // plus 12 for its gaps. For example, a widest label of 80 gives 118.
    return {widest + 10 + chevronWidth + 12, pickerMetrics().height};
}

QSize StudioMenuPicker::minimumSizeHint() const
{
    // 56 pixels wide at least; below the hint, paintEvent elides the label.
    return {chevronWidth + 40, pickerMetrics().height};
}

void StudioMenuPicker::showMenu()
{
    // A click while the menu is open must not stack a second menu.
    if (m_menu)
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(accessibleName());
    const int selected = selectedIndex();
    for (int i = 0; i < m_labels.size(); ++i) {
        QAction* action = menu->addAction(m_labels[i]);
        action->setCheckable(true);
        // Only the entry at the current index is checked; an index outside the list checks none.
        action->setChecked(i == selected);
        // Each entry captures its own index. Without a setter the choice changes nothing, but the
        // repaint and the announcement still happen.
        connect(action, &QAction::triggered, this, [this, i] {
            if (m_selection.set)
                m_selection.set(i);
            update();
            QAccessibleValueChangeEvent changed(this, m_labels.at(i));
            QAccessible::updateAccessibility(&changed);
        });
    }
    m_menu = menu;
    // The menu is at least as wide as the picker and opens 2 pixels below its bottom edge.
    menu->setMinimumWidth(width());
    menu->popup(mapToGlobal(QPoint(0, height() + 2)));
    // The keyboard starts from the current choice, as in a pop-up button.
    if (selected >= 0 && selected < menu->actions().size())
        menu->setActiveAction(menu->actions().at(selected));
}

void StudioMenuPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    // The opacity applies to everything drawn after it, including the text and the chevrons.
    if (!isEnabled())
        painter.setOpacity(disabledControlOpacity);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.0);
    const QPainterPath shape = controlShape(bounds, ButtonBorderShape::automatic);
    const GlassControlStyle style = nativeGlassControlStyle(colors.glassInputs(), false);
    // Hover counts only when enabled. The plate looks pressed while the button is down or while
    // its menu is open.
    paintControlPlate(painter, shape, style, QColor(), colors,
                      {isEnabled() && underMouse(), isEnabled() && (isDown() || m_menu)});
    const int selected = selectedIndex();
    // An out-of-range index shows no text rather than failing.
    const QString text = selected >= 0 && selected < m_labels.size() ? m_labels[selected] : QString();
    // The text keeps 10 pixels from the left and stays clear of the chevron plate plus 6 pixels,
    // eliding with an ellipsis when too long.
    const QRectF textRect = bounds.adjusted(10, 0, -(chevronWidth + 6), 0);
    painter.setPen(colors.label);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, qRound(textRect.width())));
    // The chevrons sit on a small accent plate, as pop-up buttons do.
    const QRectF plate(bounds.right() - chevronWidth - 4, bounds.top() + 3, chevronWidth,
                       bounds.height() - 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.accent);
    painter.drawRoundedRect(plate, 4, 4);
    // inkOn picks a chevron colour that stands out against whatever the accent is.
    paintChevrons(painter, plate, StudioColors::inkOn(colors.accent));
    if (hasFocus())
        paintFocusRing(painter, shape, colors);
}

} // namespace sablewick
