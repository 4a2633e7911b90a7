#pragma once

#include <QObject>

#include <memory>

namespace sablewick {

class LeftOutWindows;

// Keeps `LeftOutWindows` holding the X window of every top-level window of the application, for a
// recording to leave out of its pictures whichever of them are on the screen: the recording
// panel, the tray icon's menu, any pop-up menu or tooltip, and the windows put away for the
// recording, which a window manager that dies maps again. A window goes in as it is first shown,
// before it maps, so that no picture catches it, and stays while it exists. The tray icon stays
// in the pictures: the tray draws it inside its own window.
//
// Threading: main thread.
class OwnWindowsLeftOut final : public QObject {
public:
    // Follows the application's windows from now on; nothing without an X11 display.
    explicit OwnWindowsLeftOut(std::shared_ptr<LeftOutWindows> windows, QObject* parent = nullptr);
    ~OwnWindowsLeftOut() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    std::shared_ptr<LeftOutWindows> m_windows;
};

}  // namespace sablewick
