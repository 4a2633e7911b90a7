#pragma once

#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _XDisplay Display;
struct _XImage;

namespace sablewick {

// Takes windows out of a picture of the X screen: their rectangles are painted again from what
// lies around and below them. The Composite extension keeps every child of the root in a picture
// of its own (an automatic redirection, which changes nothing on the screen and needs no
// compositing manager); the root's own background is the wallpaper's pixmap that desktops publish
// (_XROOTPMAP_ID), or where none is published the root window's background (a plain colour or a
// tile), read through a window of ours that borrows it.
//
// The windows' stacking is read again only when the root reports that its children changed, so a
// picture costs one read per window that overlaps a window taken out.
//
// Threading: the thread that grabs on the connection.
class X11WindowEraser {
public:
    // Whether the server keeps windows' pictures apart (Composite 0.2 or later).
    static bool available(Display* display);

    // Redirects the root's children on `display`, whose owner keeps it open longer than the
    // eraser (the redirection ends with the connection). Throws X11Error without Composite.
    explicit X11WindowEraser(Display* display);
    ~X11WindowEraser();
    X11WindowEraser(const X11WindowEraser&) = delete;
    X11WindowEraser& operator=(const X11WindowEraser&) = delete;

    // Reads what changed among the windows (and their stacking, where it did) just before a
    // picture is taken, so that the picture and the stacking that erase() uses describe one moment.
    void prepare(const std::vector<std::uint32_t>& windows);
    // Whether a window taken out (or one that may be: any that maps) mapped, went or moved since
    // prepare(): a picture taken in between may show it where the stacking does not.
    bool leftOutWindowsMoved();

    // Paints over `windows` (and the frames the window manager put them in) in `image`, a 32-bit
    // picture of the root's `area` taken since prepare(), with the other windows and the
    // background, as the screen would show them without those windows. Windows not shown are
    // left alone.
    void erase(_XImage* image, QRect area, const std::vector<std::uint32_t>& windows);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sablewick
