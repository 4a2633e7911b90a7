// The stacking of top-level windows on the test's X server (no window manager: the windows are the
// root's children themselves), and of a window inside a frame of its own making.
#include "platform/x11/X11WindowStacking.h"

#include "platform/x11/X11Connection.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>  // after gtest: its macros (None, Bool) clash with gtest's names

namespace sablewick {
namespace {

TEST(X11WindowStackingTest, WindowsComeInTheServersOrderBottomFirst)
{
    const X11Connection connection = openX11Connection();
    Display* display = connection.get();
    const Window root = DefaultRootWindow(display);
    const auto make = [&](Window parent) {
        const Window window = XCreateSimpleWindow(display, parent, 10, 10, 50, 50, 0, 0, 0);
        XMapWindow(display, window);
        return window;
    };
    const Window low = make(root);
    const Window high = make(root);
    // A window that a frame holds, as a window manager reparents it: the frame's place counts.
    const Window frame = make(root);
    const Window framed = make(frame);
    XSync(display, False);

    EXPECT_EQ(x11StackingOrder({high, framed, low}), (std::vector<unsigned long>{low, high, framed}));
    XRaiseWindow(display, low);
    XLowerWindow(display, frame);
    XSync(display, False);
    EXPECT_EQ(x11StackingOrder({low, high, framed}), (std::vector<unsigned long>{framed, high, low}));

    // A window that is gone comes first, the others keep their order.
    const Window gone = make(root);
    XDestroyWindow(display, gone);
    XSync(display, False);
    EXPECT_EQ(x11StackingOrder({low, gone, high}), (std::vector<unsigned long>{gone, high, low}));
    for (const Window window : {low, high, frame})
        XDestroyWindow(display, window);
    XSync(display, False);
}

// Toolkits nest windows of their own inside a client: however deep one lies, its top's place counts.
TEST(X11WindowStackingTest, AWindowDeepInsideItsTopCountsByTheTopsPlace)
{
    const X11Connection connection = openX11Connection();
    Display* display = connection.get();
    const Window root = DefaultRootWindow(display);
    const Window low = XCreateSimpleWindow(display, root, 10, 10, 50, 50, 0, 0, 0);
    const Window high = XCreateSimpleWindow(display, root, 10, 10, 50, 50, 0, 0, 0);
    Window deep = low;
    for (int depth = 0; depth < 20; ++depth)
        deep = XCreateSimpleWindow(display, deep, 0, 0, 40, 40, 0, 0, 0);
    XSync(display, False);

    EXPECT_EQ(x11StackingOrder({high, deep}), (std::vector<unsigned long>{deep, high}));
    XRaiseWindow(display, low);
    XSync(display, False);
    EXPECT_EQ(x11StackingOrder({deep, high}), (std::vector<unsigned long>{high, deep}));
    XDestroyWindow(display, low);
    XDestroyWindow(display, high);
    XSync(display, False);
}

}  // namespace
}  // namespace sablewick
