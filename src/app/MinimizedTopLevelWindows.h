#pragma once

#include "app/OwnWindows.h"
#include "recording/RecordingWindows.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace sablewick {

// The application's windows out of a recording: its own windows on the screen, the setup sheet
// included, are minimised; the recording panel and the tray icon stay. Where the desktop does not
// take one of them off the screen soon (X11 without a window manager, a Wayland compositor that
// keeps minimised windows drawn), every one is hidden instead: such a desktop shows a window it
// was not showing as another goes (a tab behind the front one). Each comes back as it was, where it
// was, stacked as before.
//
// Until then they take neither keys nor clicks: the user is working in the recorded program. A
// window manager that dies gives its windows back to the X server, which shows them again; one
// of ours shown so is hidden at once, and meanwhile lets the pointer and the keyboard through to
// what lies below.
class MinimizedTopLevelWindows final : public QObject, public RecordingWindows {
    Q_OBJECT
public:
    // How long the desktop has to take a minimised window off the screen.
    static constexpr std::chrono::milliseconds minimizeWait{400};
    // What the display server takes to draw what was under a window that went away.
    static constexpr std::chrono::milliseconds settlePause{50};

    explicit MinimizedTopLevelWindows(QObject* parent = nullptr);

    void putAway(std::function<void()> ready) override;
    void bringBack() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Away {
        WindowPlace place;
        bool hidden = false;  // hidden, not minimised
    };
    void check();
    bool onScreen(const Away& away) const;
    // Takes input from a window put away and follows it, or gives both back.
    void watch(QWidget* window, bool away);

    std::vector<Away> m_away;
    std::function<void()> m_ready;
    QTimer m_poll;
    std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace sablewick
