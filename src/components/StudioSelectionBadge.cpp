/*
 * Shows a round glass badge with a check mark in the top-right corner of a view to mark it as
 * selected. studioSelectionBadge creates the badge on first use as a child of the view, finds it
 * again by its object name, and only hides it when the view is deselected. The badge watches its
 * view's resize events, so it stays pinned to the corner as the view changes size.
 */
#include "components/StudioSelectionBadge.h"

#include "components/StudioDecoration.h"
#include "components/StudioPaint.h"
#include "preferences/StudioAccent.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace sablewick {

namespace {

// The tile under the badge already tells assistive tools that it is the selected one.
class SelectionBadge final : public StudioDecoration {
public:
    explicit SelectionBadge(QWidget* view)
        : StudioDecoration(view)
    {
        // This name is how studioSelectionBadge finds the existing badge among the view's
        // children.
        setObjectName(QStringLiteral("studioSelectionBadge"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(selectionBadgeDiameter, selectionBadgeDiameter);
        // Filtering the view's events lets the badge follow the view's resizes without subclassing
        // the view.
        view->installEventFilter(this);
        place();
    }

    void place()
    {
        const QWidget* view = parentWidget();
        // Pinned selectionBadgeInset from the top and from the right edge; raise keeps it above
        // sibling children added later.
        move(view->width() - selectionBadgeInset - width(), selectionBadgeInset);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        // Returning false passes the resize on to the view as well.
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const StudioColors colors = StudioColors::of(this);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        paintGlassSurface(painter, circle, colors);
        // The check uses the accent adjusted for contrast against the window colour, not the raw
        // accent.
        const QColor ink = StudioAccentContrast::readable(colors.accent, colors.window);
        // Inset 6.5 on every side, so the mark sits centred inside the circle.
        paintCheckmark(painter, QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5), ink, 2.0);
    }
};

} // namespace

void studioSelectionBadge(QWidget* view, bool selected)
{
    // The badge class has no meta-object of its own, so it is found by its name.
    auto* badge = static_cast<SelectionBadge*>(
        view->findChild<QWidget*>(QStringLiteral("studioSelectionBadge"), Qt::FindDirectChildrenOnly));
    if (!selected) {
        if (badge)
            badge->hide();
        return;
    }
    if (!badge)
        badge = new SelectionBadge(view);
    // Placed again before showing, in case the view resized while the badge was hidden.
    badge->place();
    badge->show();
}

} // namespace sablewick
