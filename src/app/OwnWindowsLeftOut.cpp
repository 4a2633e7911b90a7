#include "app/OwnWindowsLeftOut.h"

#include "platform/x11/LeftOutWindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sablewick {

namespace {

// A plain window past the window manager is the tray icon, which the tray embeds in a window of
// its own: leaving it out would take the whole tray out of the picture.
bool isEmbeddedInTray(const QWindow* window)
{
    const Qt::WindowFlags flags = window->flags();
    return (flags & Qt::WindowType_Mask) == Qt::Window && flags.testFlag(Qt::BypassWindowManagerHint);
}

}  // namespace

OwnWindowsLeftOut::OwnWindowsLeftOut(std::shared_ptr<LeftOutWindows> windows, QObject* parent)
    : QObject(parent)
    , m_windows(std::move(windows))
{
    if (!m_windows || !QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QCoreApplication::instance()->installEventFilter(this);
    update();
}

OwnWindowsLeftOut::~OwnWindowsLeftOut()
{
    if (m_windows)
        m_windows->set({});
}

bool OwnWindowsLeftOut::eventFilter(QObject* watched, QEvent* event)
{
    // A window is shown before it maps: it is in the list before it can be in a picture.
    if (event->type() == QEvent::Show && watched->isWindowType())
        update();
    return false;
}

void OwnWindowsLeftOut::update()
{
    // Hidden windows stay: a window is hidden as soon as its unmapping is asked for, and the
    // server may show it a moment longer (a menu hides, then runs the item that stops the
    // recording, whose last picture is taken at once). The capture passes over windows not shown.
    std::vector<std::uint32_t> ids;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (!window->isTopLevel() || !window->handle() || window->type() == Qt::ForeignWindow
            || isEmbeddedInTray(window))
            continue;
        ids.push_back(static_cast<std::uint32_t>(window->winId()));
    }
    std::sort(ids.begin(), ids.end());
    m_windows->set(std::move(ids));
}

}  // namespace sablewick
