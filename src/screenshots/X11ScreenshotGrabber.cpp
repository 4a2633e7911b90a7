/*
 * Provides the X11 screen grabber as one shared object. It reports capture as allowed and as
 * granted without asking, takes the display layout from DisplayList, and hands each grab to
 * X11Screen.
 */
#include "screenshots/ScreenshotCaptureServices.h"

#include "platform/x11/DisplayList.h"
#include "screenshots/X11Screen.h"

namespace sablewick {

namespace {

class X11ScreenshotGrabber final : public ScreenGrabber {
public:
    bool screenCaptureAllowed() override { return true; }
    bool requestScreenCapture() override { return true; }
    DisplayLayout displays() override { return DisplayList::current(); }
    QImage grab(const QRect& area, bool includePointer) override { return X11Screen::grab(area, includePointer); }
};

}  // namespace

ScreenGrabber& x11ScreenshotGrabber()
{
    // Built on the first call, then the same object is returned to every caller.
    static X11ScreenshotGrabber grabber;
    return grabber;
}

}  // namespace sablewick
