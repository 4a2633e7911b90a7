#include "app/MinimizedTopLevelWindows.h"

#include "app/RecordingPanel.h"

#include <QWindow>

#include <utility>

namespace sablewick {

MinimizedTopLevelWindows::MinimizedTopLevelWindows(QObject* parent)
    : QObject(parent)
{
    m_poll.setInterval(std::chrono::milliseconds(10));
    connect(&m_poll, &QTimer::timeout, this, &MinimizedTopLevelWindows::check);
}

void MinimizedTopLevelWindows::putAway(std::function<void()> ready)
{
    for (const WindowPlace& place : ownWindowsOnScreen()) {
        if (qobject_cast<RecordingPanel*>(place.window))
            continue;
        m_away.push_back({place, false});
        place.window->showMinimized();
    }
    m_ready = std::move(ready);
    m_deadline = std::chrono::steady_clock::now() + minimizeWait;
    check();
    if (m_ready)
        m_poll.start();
}

bool MinimizedTopLevelWindows::onScreen(const Away& away) const
{
    const QWidget* window = away.place.window;
    if (!window || away.hidden || !window->isVisible())
        return false;
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

void MinimizedTopLevelWindows::check()
{
    const bool late = std::chrono::steady_clock::now() >= m_deadline;
    bool waiting = false;
    for (Away& away : m_away) {
        if (!onScreen(away))
            continue;
        if (!late) {
            waiting = true;
            continue;
        }
        // Nothing minimised it: a hidden window leaves the screen with any desktop.
        away.hidden = true;
        away.place.window->hide();
    }
    if (waiting)
        return;
    m_poll.stop();
    if (std::function<void()> ready = std::exchange(m_ready, {}))
        QTimer::singleShot(settlePause, this, std::move(ready));
}

void MinimizedTopLevelWindows::bringBack()
{
    m_poll.stop();
    m_ready = {};
    // The setup sheet, once the recording ran, is closed meanwhile and stays closed.
    std::vector<WindowPlace> places;
    for (const Away& away : std::exchange(m_away, {}))
        places.push_back(away.place);
    bringBackInPlace(places, false);
}

}  // namespace sablewick
