#include "app/OwnWindows.h"

#include "platform/x11/X11WindowStacking.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <map>

namespace sablewick {

namespace {

bool isOwnWindowOnScreen(const QWidget* widget)
{
    if (!widget->isVisible() || widget->isMinimized())
        return false;
    const Qt::WindowFlags flags = widget->windowFlags();
    if (flags.testFlag(Qt::BypassWindowManagerHint))
        return false;
    // Menus, tooltips and the like come and go by themselves.
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// Bottom first, as the display server stacks them; elsewhere than X11 the order is unknown and
// stays as it is.
std::vector<QWidget*> stacked(std::vector<QWidget*> windows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return windows;
    std::map<unsigned long, QWidget*> byId;
    std::vector<unsigned long> ids;
    for (QWidget* window : windows) {
        const auto id = static_cast<unsigned long>(window->winId());
        byId[id] = window;
        ids.push_back(id);
    }
    std::vector<QWidget*> ordered;
    for (const unsigned long id : x11StackingOrder(ids))
        ordered.push_back(byId[id]);
    return ordered;
}

}  // namespace

std::vector<WindowPlace> ownWindowsOnScreen()
{
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isOwnWindowOnScreen(widget))
            windows.push_back(widget);
    }
    std::vector<WindowPlace> places;
    for (QWidget* window : stacked(std::move(windows))) {
        const QWindow* handle = window->windowHandle();
        places.push_back(
            {window, window->geometry(), window->windowState(), handle ? handle->frameMargins() : QMargins()});
    }
    return places;
}

bool isPromptShowing()
{
    // A dialog that the desktop draws itself stays a visible widget that is never on the screen,
    // so the widgets are asked, not the screen's windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->windowModality() != Qt::NonModal;
    });
}

void bringBackInPlace(const std::vector<WindowPlace>& places, bool activate)
{
    QWidget* top = nullptr;
    for (const WindowPlace& place : places) {
        QWidget* window = place.window;
        if (!window)
            continue;  // closed meanwhile
        if (!window->isVisible() && !(place.state & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            // A window shown without a position of its own is placed by the window manager like
            // a new one; the position given here is kept.
            if (QWindow* handle = window->windowHandle())
                handle->setGeometry(place.geometry);
            window->setGeometry(place.geometry);
        }
        window->setWindowState(place.state);
        window->show();
        window->raise();
        top = window;
    }
    if (activate && top)
        top->activateWindow();
}

}  // namespace sablewick
