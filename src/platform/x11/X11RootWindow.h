#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace sablewick {

// The X server's root window as a screenshot sees it: the pixels of any part of it and the
// application windows that a click can pick. Each call opens its own connection to the display
// named by DISPLAY, so it may run on any thread. Throw X11Error when no X server answers or the
// pixels cannot be read.
namespace X11RootWindow {

// The root window's rectangle: the whole X screen in pixels.
QRect rect();

struct Picture {
    QRect area;                         // what was read: the asked area clipped to the screen
    std::vector<std::uint32_t> pixels;  // opaque 0xffRRGGBB, area.width() a row, top row first
    // The pointer's own picture as the server shows it, premultiplied 0xAARRGGBB,
    // pointerSize.width() a row, its top-left corner at pointerAt (root pixels). Empty when it
    // was not asked for or the server does not tell.
    std::vector<std::uint32_t> pointer;
    QSize pointerSize;
    QPoint pointerAt;
};

// The pixels of `area` (root pixels, clipped to the screen), and the pointer when asked, read
// over one connection so that the two belong together.
Picture read(const QRect& area, bool withPointer);

// The visible application windows, topmost first, each as the rectangle a user sees as the window:
// the window manager's frame with its title bar, but without the transparent shadow margin that
// client-drawn decorations leave around themselves. Pop-up menus and tooltips are left out.
std::vector<QRect> applicationWindows();

}  // namespace X11RootWindow
}  // namespace sablewick
