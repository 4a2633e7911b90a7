#include "app/MinimizedTopLevelWindows.h"

#include "app/AppLog.h"
#include "app/EditorWindowPlace.h"
#include "app/RecordingPanel.h"

#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace sablewick {

namespace {

// A window put away lets input through on the display server's side, where a window manager's
// death cannot undo it; the widget keeps its own flags, which bring it back as it was.
void letInputThrough(QWidget* window, bool through)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    const Qt::WindowFlags own = window->windowFlags();
    handle->setFlags(through ? own | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus : own);
}

}  // namespace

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
        watch(place.window, true);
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
    const bool someShown =
        std::any_of(m_away.begin(), m_away.end(), [this](const Away& away) { return onScreen(away); });
    if (someShown && !late)
        return;
    if (someShown) {
        // Nothing minimised one of them: this desktop does not minimise. A window it did not show
        // may still be one it shows as the shown one goes (the tab behind it, in a tabbed or stacked
        // layout), so every one is hidden: a hidden window leaves the screen with any desktop.
        qCDebug(lcApp) << "The desktop kept a minimised window on the screen: every window is hidden instead";
        for (Away& away : m_away) {
            if (!away.place.window || away.hidden)
                continue;
            away.hidden = true;
            away.place.window->hide();
        }
    }
    m_poll.stop();
    if (std::function<void()> ready = std::exchange(m_ready, {}))
        QTimer::singleShot(settlePause, this, std::move(ready));
}

bool MinimizedTopLevelWindows::eventFilter(QObject* watched, QEvent* event)
{
    const bool shown = event->type() == QEvent::Expose;
    if ((!shown && event->type() != QEvent::WindowStateChange) || m_ready)
        return QObject::eventFilter(watched, event);
    // Once all are off the screen (the recording runs), a window that is no longer minimised is
    // one the user opened: it is theirs again. One shown while still minimised was mapped by the
    // display server when the window manager that minimised it went: hidden, not given input.
    for (auto it = m_away.begin(); it != m_away.end(); ++it) {
        QWidget* window = it->place.window;
        if (!window || (watched != window && watched != window->windowHandle()))
            continue;
        if (!window->isMinimized()) {
            // One hidden here (a desktop that does not minimise, as on Wayland) loses its
            // minimised state as it goes: it is still away until it is shown again.
            if (it->hidden && !window->isVisible())
                break;
            watch(window, false);
            m_away.erase(it);
        } else if (shown && onScreen(*it)) {
            it->hidden = true;
            // After the event: the window is being drawn.
            QMetaObject::invokeMethod(
                this,
                [window = it->place.window] {
                    if (window)
                        window->hide();
                },
                Qt::QueuedConnection);
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MinimizedTopLevelWindows::watch(QWidget* window, bool away)
{
    letInputThrough(window, away);
    for (QObject* object : {static_cast<QObject*>(window), static_cast<QObject*>(window->windowHandle())}) {
        if (!object)
            continue;
        if (away)
            object->installEventFilter(this);
        else
            object->removeEventFilter(this);
    }
}

void MinimizedTopLevelWindows::bringBack()
{
    m_poll.stop();
    m_ready = {};
    // The setup sheet, once the recording ran, is closed meanwhile and stays closed.
    std::vector<WindowPlace> places;
    for (const Away& away : std::exchange(m_away, {})) {
        if (away.place.window)
            watch(away.place.window, false);
        places.push_back(away.place);
    }
    bringBackInPlace(places, false);
    // The panel stays after the recording, over where a window may have stood.
    for (const WindowPlace& place : places)
        if (place.window)
            keepClearOfPanel(place.window, place.frame);
}

}  // namespace sablewick
