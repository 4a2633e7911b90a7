#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace sablewick {

// One of the application's own windows as it stood before a capture took it off the screen.
struct WindowPlace {
    QPointer<QWidget> window;
    QRect geometry;  // without the frame, in screen coordinates
    Qt::WindowStates state;
    // The frame the window manager drew around it. A window hidden and shown again has none
    // until the window manager frames it anew, and is placed meanwhile with this one.
    QMargins frame;
};

// The application's own windows on the screen now, the bottom of the stack first: the visible,
// unminimised top-level windows that the window manager manages. The tray icon's window is not
// one of them: the tray embeds it past the window manager, and hiding it would take it out of the
// tray for good.
std::vector<WindowPlace> ownWindowsOnScreen();

// Whether a prompt, a file panel or a sheet of the application is up: a modal window, including a
// dialog that the desktop draws in its place.
bool isPromptShowing();

// Shows windows that were taken away again, each at its place and size and in its state, and
// stacks them as they were; `activate` then gives the top one the keyboard. A window the desktop
// minimised comes back where the desktop kept it; one that was hidden is put back at its place,
// which a window manager would otherwise choose anew.
void bringBackInPlace(const std::vector<WindowPlace>& places, bool activate);

}  // namespace sablewick
