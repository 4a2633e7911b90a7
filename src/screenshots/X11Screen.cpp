/*
 * Captures part of the X11 root window as a QImage, and passes the root-size and window-list
 * queries straight through to X11RootWindow. grab wraps the read pixels without copying them,
 * hands the Picture's lifetime to the image, and paints the pointer over the result when one was
 * read.
 */
#include "screenshots/X11Screen.h"

#include "platform/x11/X11Error.h"
#include "platform/x11/X11RootWindow.h"

#include <QPainter>

#include <memory>

namespace sablewick {
namespace X11Screen {

QRect rootRect()
{
    return X11RootWindow::rect();
}

QImage grab(const QRect& wanted, bool includePointer)
{
    // The Picture is kept on the heap so its pixel buffer stays in place while the image points
    // into it. Rows are packed at 4 bytes a pixel, which is why the stride is width * 4.
    auto picture = std::make_unique<X11RootWindow::Picture>(X11RootWindow::read(wanted, includePointer));
    const QRect area = picture->area;
    // The image takes the picture's pixels as they are and frees them with itself.
    QImage out(
        reinterpret_cast<uchar*>(picture->pixels.data()), area.width(), area.height(), area.width() * 4,
        QImage::Format_RGB32, [](void* kept) { delete static_cast<X11RootWindow::Picture*>(kept); }, picture.get());
    if (out.isNull())
        throw X11Error("There is not enough memory for the screenshot.");
    // From here on, the image's cleanup function owns the Picture.
    const X11RootWindow::Picture& kept = *picture.release();
    if (!kept.pointer.empty()) {
        const QImage pointer(reinterpret_cast<const uchar*>(kept.pointer.data()), kept.pointerSize.width(),
                             kept.pointerSize.height(), kept.pointerSize.width() * 4,
                             QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&out);
        // pointerAt is in root coordinates, so it is shifted by the area's origin. With the area
        // at (100, 50) and the pointer at (130, 70), the pointer is drawn at (30, 20) in the
        // image.
        painter.drawImage(kept.pointerAt - area.topLeft(), pointer);
    }
    return out;
}

std::vector<QRect> applicationWindows()
{
    return X11RootWindow::applicationWindows();
}

}  // namespace X11Screen
}  // namespace sablewick
