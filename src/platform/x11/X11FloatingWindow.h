#pragma once

#include <cstdint>

typedef struct _XDisplay Display;

namespace sablewick {

// What an X11 desktop does with a small window that floats over the others (the recording panel).
//
// Threading: the thread of the connection given; compositingManagerRunning() any thread (it opens
// its own connection, and says false without an X server).
namespace X11FloatingWindow {

// Whether a compositing manager runs (it owns the screen's _NET_WM_CM_S<n> selection): only then do
// translucent pixels show what lies below; otherwise they are drawn black.
bool compositingManagerRunning();

// Asks the window manager to keep `window` on every workspace and above the other windows, full
// screen ones included, in the window's own properties, which the window manager reads when it
// takes the window: call it before the window is first mapped, on the connection that made the
// window (Qt's), so that the properties follow its creation.
void keepOnEveryWorkspace(Display* display, std::uint32_t window);

}  // namespace X11FloatingWindow
}  // namespace sablewick
