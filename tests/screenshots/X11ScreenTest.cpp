// The windows a click can pick, read from the private X server, where another client's properties
// may hold anything.
#include "screenshots/X11Screen.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>

namespace sablewick {
namespace {

// A top-level window of a client of the test's own, with the shadow margins it claims.
class ClientWindow {
public:
    // Opens a connection of its own, so the window comes from a separate client. When no server
    // answers, m_display stays null, nothing is created, and isOpen() reports it.
    ClientWindow(const QRect& rect, const std::array<long, 4>& extents)
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XSetWindowAttributes attributes{};
        attributes.event_mask = StructureNotifyMask;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), rect.x(), rect.y(), unsigned(rect.width()),
                                 unsigned(rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask,
                                 &attributes);
        const Atom name = XInternAtom(m_display, "_GTK_FRAME_EXTENTS", False);
        // Format 32 takes Xlib longs, so the four margins go as they are. The property is set
        // before mapping, so it is in place once the window can be seen.
        XChangeProperty(m_display, m_window, name, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(extents.data()), int(extents.size()));
        XMapWindow(m_display, m_window);
        // Viewable once the server has mapped it.
        XEvent event{};
        // XWindowEvent blocks until an event of this window matches the mask, and other structure
        // events are skipped until MapNotify comes.
        do {
            XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
        } while (event.type != MapNotify);
        // The round trip makes the server handle every request above before the test reads the
        // window list.
        XSync(m_display, False);
    }
    ~ClientWindow()
    {
        if (!m_display)
            return;
        // The window goes first, then the connection it was made on. Copying is deleted, because
        // two copies would destroy and close them twice.
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    bool isOpen() const { return m_display != nullptr; }

private:
    Display* m_display;
    Window m_window = 0;
};

TEST(X11ScreenTest, ShadowMarginsOfAnotherClientNeverTakeAWindowBeyondItsOwnRectangle)
{
    const QRect own(120, 90, 400, 300);
    constexpr long big = 0x80000000L;      // 2^31, which negated overflows an int
    constexpr long most = 0x7FFFFFFFL;     // 2^31 - 1, which overflows QRect's arithmetic
    constexpr long minus50 = 0xFFFFFFCEL;  // -50 as a cardinal
    // With own at 120,90 400x300 and margins in left, right, top, bottom order, the ordinary
    // shadow gives x 120+10=130, y 90+30=120, width 400-10-20=370 and height 300-30-40=230. Every
    // other case is expected to give the whole rectangle, including 200+200, which would leave
    // width 0.
    const struct {
        const char* name;
        std::array<long, 4> extents;
        QRect expected;
    } cases[] = {
        {"an ordinary shadow", {10, 20, 30, 40}, QRect(130, 120, 370, 230)},
        {"2^31 on every side", {big, big, big, big}, own},
        {"2^31 - 1 on one side", {most, 0, 0, 0}, own},
        {"2^31 - 1 on the far sides", {0, most, 0, most}, own},
        {"negative margins", {minus50, minus50, 0, 0}, own},
        {"margins that leave nothing", {200, 200, 0, 0}, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientWindow window(own, c.extents);
        // ASSERT ends the whole test at the first case when no server is reachable.
        ASSERT_TRUE(window.isOpen()) << "no X server";
        const std::vector<QRect> windows = X11Screen::applicationWindows();
        ASSERT_FALSE(windows.empty());
        // Topmost first: the window just mapped.
        EXPECT_EQ(windows.front(), c.expected);
    }
}

// A grab off the screen's origin shows the pointer where it is when asked, and nothing of it when not.
TEST(X11ScreenTest, ThePointerIsDrawnWhereItIsOnlyWhenAsked)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display) << "no X server";
    const QRect area(300, 200, 200, 150);
    const QRgb flat = qRgb(0x33, 0x66, 0x99);
    // The mask keeps qRgb's red, green and blue and drops its alpha byte, giving the background
    // pixel the window is filled with.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), area.x(), area.y(),
                                              unsigned(area.width()), unsigned(area.height()), 0, 0, flat & 0xFFFFFF);
    XSelectInput(display, window, StructureNotifyMask);
    XMapRaised(display, window);
    XEvent event{};
    do {
        XWindowEvent(display, window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    const QPoint pointer(400, 275);
    // With no source window, the pointer moves to absolute root coordinates. 400,275 is the centre
    // of the area: 300+200/2 and 200+150/2.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, pointer.x(), pointer.y());
    XSync(display, False);

    // Returns, in screen coordinates, every pixel that differs from the flat background.
    const auto differing = [&](const QImage& image) {
        std::vector<QPoint> found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != flat)
                    found.push_back(area.topLeft() + QPoint(x, y));
        return found;
    };
    const QImage plain = X11Screen::grab(area, false);
    ASSERT_EQ(plain.size(), area.size());
    EXPECT_TRUE(differing(plain).empty());

    const QImage withPointer = X11Screen::grab(area, true);
    ASSERT_EQ(withPointer.size(), area.size());
    const std::vector<QPoint> drawn = differing(withPointer);
    EXPECT_FALSE(drawn.empty());
    // This is a 64x64 box centred on the pointer, from 368,243 to 431,306, and every changed pixel
    // must fall inside it.
    const QRect nearPointer(pointer - QPoint(32, 32), QSize(64, 64));
    for (const QPoint& p : drawn)
        ASSERT_TRUE(nearPointer.contains(p)) << p.x() << "," << p.y() << " is far from the pointer";

    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace sablewick
