#include "app/OwnWindowsLeftOut.h"

#include "platform/LeftOutWindows.h"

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
    // A window is shown before it maps and hidden after it unmaps: the list always holds it while
    // it is on the screen.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWindowType())
        update();
    return false;
}

void OwnWindowsLeftOut::update()
{
    std::vector<std::uint32_t> ids;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (!window->isTopLevel() || !window->handle() || !window->isVisible() || window->type() == Qt::ForeignWindow
            || isEmbeddedInTray(window))
            continue;
        ids.push_back(static_cast<std::uint32_t>(window->winId()));
    }
    std::sort(ids.begin(), ids.end());
    m_windows->set(std::move(ids));
}

}  // namespace sablewick
