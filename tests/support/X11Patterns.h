#pragma once

// Pictures that tests lay out on an X server, so that what a capture shows can be worked out.
// Include after gtest: Xlib's macros (None, Bool) clash with gtest's names.

#include <QSize>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace sablewick::test {

// 0xRRGGBB at a pixel of a drawable.
using PixelPattern = std::function<std::uint32_t(int x, int y)>;

// A pixmap of the screen's depth painted with `pattern`; it goes with the connection.
inline Pixmap patternPixmap(Display* display, QSize size, const PixelPattern& pattern)
{
    const int screen = DefaultScreen(display);
    const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
    const auto width = static_cast<unsigned>(size.width());
    const auto height = static_cast<unsigned>(size.height());
    const Pixmap made = XCreatePixmap(display, DefaultRootWindow(display), width, height, depth);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            XPutPixel(image, x, y, pattern(x, y) & 0xFFFFFF);
    const GC gc = XCreateGC(display, made, 0, nullptr);
    XPutImage(display, made, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    XDestroyImage(image);
    return made;
}

// The wallpaper as desktops publish it: the root's background and its pixmap's id in _XROOTPMAP_ID.
// It lasts as long as the connection.
inline void layWallpaper(Display* display, const PixelPattern& pattern)
{
    const Window root = DefaultRootWindow(display);
    const QSize screen(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    const Pixmap wallpaper = patternPixmap(display, screen, pattern);
    XSetWindowBackgroundPixmap(display, root, wallpaper);
    XClearWindow(display, root);
    const unsigned long id = wallpaper;
    XChangeProperty(display, root, XInternAtom(display, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(display, False);
}

// A plain black root again, for the server's next users.
inline void clearWallpaper(Display* display)
{
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    XDeleteProperty(display, root, XInternAtom(display, "_XROOTPMAP_ID", False));
    XSync(display, False);
}

}  // namespace sablewick::test
