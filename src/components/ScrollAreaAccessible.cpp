#include "components/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollArea>
#include <QScrollBar>

namespace sablewick {

namespace {

class ScrollAreaAccessible final : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area)
        : QAccessibleWidget(area, QAccessible::Client)
    {
    }

    int childCount() const override { return static_cast<int>(shownParts().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList parts = shownParts();
        return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* part = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        return part ? static_cast<int>(shownParts().indexOf(part)) : -1;
    }

private:
    // The parts in Qt's order; a scroll bar is read through the container that holds it.
    QWidgetList shownParts() const
    {
        const auto* area = static_cast<const QAbstractScrollArea*>(widget());
        QWidgetList parts;
        if (QWidget* viewport = area->viewport())
            parts.append(viewport);
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget())
                parts.append(bar->parentWidget());
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible())
            parts.append(corner);
        return parts;
    }
};

}  // namespace

QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object)
{
    // Asked for the most derived class first: views with interfaces of their own (text and item
    // views) are answered by Qt before their base's name comes up.
    const bool plain = className == QLatin1String(QScrollArea::staticMetaObject.className())
        || className == QLatin1String(QAbstractScrollArea::staticMetaObject.className());
    auto* area = plain ? qobject_cast<QAbstractScrollArea*>(object) : nullptr;
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

}  // namespace sablewick
