#pragma once

#include "platform/x11/LeftOutWindows.h"
#include "platform/x11/X11Connection.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

namespace sablewick {

// The frames of a recording: copies one area of the X screen through shared memory (MIT-SHM),
// without the pointer, into one of several images, frame after frame, so that one image can be
// read on another thread while the next is grabbed. Grabs happen on one thread at a time; the
// connection is the grabber's own.
class X11FrameGrabber {
public:
    struct Image {
        const std::uint8_t* bits = nullptr;  // B, G, R, X bytes per pixel
        int stride = 0;
        int width = 0;
        int height = 0;
    };

    // `area` in root-window pixels; it must lie on the screen. `images` (at least one) are made
    // up front. The windows of `leftOut` are taken out of every picture where the server keeps
    // windows apart (see X11WindowEraser); that starts now, before they show. Throws X11Error.
    explicit X11FrameGrabber(QRect area, int images = 1, std::shared_ptr<const LeftOutWindows> leftOut = nullptr);
    ~X11FrameGrabber();
    X11FrameGrabber(const X11FrameGrabber&) = delete;
    X11FrameGrabber& operator=(const X11FrameGrabber&) = delete;

    int imageCount() const;
    // Whether the windows to leave out are left out (the server keeps windows apart).
    bool leavesOut() const;

    // Grabs the area now into image `index` (0 to imageCount() - 1). The image stays valid until
    // the next grab into the same index. Throws X11Error when the server refuses (for example
    // because the screen shrank under the area).
    Image grab(int index = 0);

    // For tests that reach a window of ours mapping while a picture is taken: `seam` runs on the
    // grabbing thread before every picture, after the windows to leave out were read for it.
    void setBeforePicture(std::function<void()> seam);

private:
    struct Slot;
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sablewick
