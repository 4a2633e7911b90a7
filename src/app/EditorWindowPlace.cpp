#include "app/EditorWindowPlace.h"

#include "app/RecordingPanel.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QVariant>
#include <QWindow>

#include <algorithm>

namespace sablewick {

namespace {

// The gap between the panel and a window moved below it.
constexpr int panelGap = 8;

// Set on a window that stands below the panel and runs past the bottom of the area for it.
constexpr char shortOfAreaProperty[] = "sablewickShortOfAreaForPanel";

// A frame of a window not yet shown: the window manager tells its size only once it has framed
// the window, so the one it had before stands in, or another of ours that it framed, or a title
// bar of common height.
QMargins frameOf(const QWidget* window, QMargins lastFrame = {})
{
    const auto known = [](const QWidget* widget) {
        const QWindow* handle = widget ? widget->windowHandle() : nullptr;
        return handle ? handle->frameMargins() : QMargins();
    };
    if (const QMargins own = known(window); !own.isNull())
        return own;
    if (!lastFrame.isNull())
        return lastFrame;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible() && !other->isMinimized())
            if (const QMargins margins = known(other); !margins.isNull())
                return margins;
    return {1, 30, 1, 6};
}

QSize minimumOf(const QWidget* window)
{
    return window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(QSize(1, 1));
}

const RecordingPanel* shownPanel()
{
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (const auto* panel = qobject_cast<const RecordingPanel*>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

WindowRoom roomOn(const QScreen* screen)
{
    WindowRoom room{screen->availableGeometry(), std::nullopt};
    if (const RecordingPanel* panel = shownPanel(); panel && room.area.intersects(panel->geometry()))
        room.panel = panel->geometry();
    return room;
}

}  // namespace

QRect fitWindow(QRect wanted, QSize minimum, QMargins frame, const WindowRoom& room)
{
    const auto fitted = [&](QRect area) {
        QRect outer = wanted.marginsAdded(frame);
        const QSize least = minimum.grownBy(frame);
        outer.setSize(outer.size().boundedTo(area.size()).expandedTo(least));
        outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
        outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
        return outer;
    };
    QRect outer = fitted(room.area);
    if (room.panel && outer.intersects(*room.panel)) {
        QRect below = room.area;
        below.setTop(std::max(room.area.top(), room.panel->bottom() + 1 + panelGap));
        outer = fitted(below);
    }
    return outer.marginsRemoved(frame);
}

QRect openingPlace(const QWidget* window, QSize size, std::optional<QRect> last)
{
    const QScreen* screen = last ? QGuiApplication::screenAt(last->center()) : nullptr;
    if (!screen)
        last.reset();  // on a screen that is gone
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return last.value_or(QRect(QPoint(), size));
    const WindowRoom room = roomOn(screen);
    QRect wanted = last.value_or(QRect(QPoint(), size));
    if (!last) {
        // Centred as it will stand: its size fitted first, its frame included.
        const QMargins frame = frameOf(window);
        wanted.setSize(size.boundedTo(room.area.size().shrunkBy(frame)).expandedTo(minimumOf(window)));
        wanted.moveCenter(room.area.center());
    }
    return fitWindow(wanted, minimumOf(window), frameOf(window), room);
}

void keepClearOfPanel(QWidget* window, QMargins lastFrame)
{
    const RecordingPanel* panel = shownPanel();
    if (!panel || window->isMinimized() || window->isMaximized() || window->isFullScreen())
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const WindowRoom room = roomOn(screen);
    const QMargins frame = frameOf(window, lastFrame);
    if (window->geometry().marginsAdded(frame).intersects(panel->geometry())) {
        const QRect place = fitWindow(window->geometry(), minimumOf(window), frame, room);
        if (place != window->geometry())
            window->setGeometry(place);
    }
    if (room.panel && !room.area.contains(window->geometry().marginsAdded(frame)))
        window->setProperty(shortOfAreaProperty, true);
}

void fitWindowsAfterPanel()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->property(shortOfAreaProperty).toBool() || !window->isVisible())
            continue;  // a window put away keeps its mark for when it comes back
        window->setProperty(shortOfAreaProperty, QVariant());
        const QScreen* screen = window->screen();
        if (!screen || window->isMinimized() || window->isMaximized() || window->isFullScreen())
            continue;
        const QMargins frame = frameOf(window);
        const QRect area = screen->availableGeometry();
        if (area.contains(window->geometry().marginsAdded(frame)))
            continue;  // the user has moved it since
        const QRect place = fitWindow(window->geometry(), minimumOf(window), frame, {area, std::nullopt});
        if (place != window->geometry())
            window->setGeometry(place);
    }
}

}  // namespace sablewick
