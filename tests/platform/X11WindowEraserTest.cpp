// A window taken out of the screen's pictures, on an X server of the test's own without a window
// manager: what the pictures show in its place is worked out from the patterns laid out below.
#include "platform/x11/X11FrameGrabber.h"

#include "platform/x11/X11Error.h"

#include "support/EndsWithTest.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "support/X11Patterns.h"  // after gtest

#include <X11/extensions/shape.h>

#include <chrono>
#include <functional>
#include <unistd.h>
#include <utility>

namespace sablewick {
namespace {

using test::PixelPattern;

// The wallpaper: a colour that changes with both coordinates, so a shifted copy shows.
std::uint32_t wallpaperAt(int x, int y) { return (std::uint32_t(x % 256) << 16) | (std::uint32_t(y % 256) << 8) | 0x40; }
// The window below: a checkerboard of 8-pixel squares, from its own corner.
std::uint32_t checkerAt(int x, int y) { return ((x / 8 + y / 8) % 2) ? 0x2080C0 : 0xE0D020; }
constexpr std::uint32_t kPanel = 0xFF0000;

// Polls until the condition holds, for 20 s at most (a generous bound on a busy machine).
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}
constexpr std::uint32_t kAbove = 0x00C000;

class X11WindowEraserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
        test::layWallpaper(display, wallpaperAt);
    }

    void TearDown() override
    {
        if (!display)
            return;
        test::clearWallpaper(display);
        XCloseDisplay(display);
    }

    // A plain window the server paints itself (its background), without a window manager.
    Window window(QRect frame, const PixelPattern& pattern)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const Window made = XCreateWindow(display, root, frame.x(), frame.y(), static_cast<unsigned>(frame.width()),
                                          static_cast<unsigned>(frame.height()), 0, CopyFromParent, InputOutput,
                                          CopyFromParent, CWOverrideRedirect, &attributes);
        XSetWindowBackgroundPixmap(display, made, test::patternPixmap(display, frame.size(), pattern));
        XMapRaised(display, made);
        XSync(display, False);
        return made;
    }

    static std::uint32_t at(const X11FrameGrabber::Image& image, QPoint p)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.bits + static_cast<std::ptrdiff_t>(p.y()) * image.stride);
        return row[p.x()] & 0xFFFFFF;
    }

    Display* display = nullptr;
    Window root = 0;
    const QRect below{40, 40, 120, 100};
    const QRect panel{100, 60, 150, 80};
    const QRect above{200, 100, 60, 60};
};

TEST_F(X11WindowEraserTest, ThePanelsRectangleShowsTheWindowsAndWallpaperAroundIt)
{
    window(below, checkerAt);
    // Already on the screen when the capture starts, as a panel left from the last recording is.
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });
    window(above, [](int, int) { return kAbove; });

    const QRect area(0, 0, 400, 300);
    auto leftOut = std::make_shared<LeftOutWindows>();
    leftOut->set({static_cast<std::uint32_t>(panelWindow)});
    X11FrameGrabber plain(area);
    X11FrameGrabber grabber(area, 1, leftOut);
    ASSERT_TRUE(grabber.leavesOut());

    const auto expected = [&](QPoint p) {
        if (above.contains(p))
            return kAbove;
        if (below.contains(p))
            return checkerAt(p.x() - below.x(), p.y() - below.y());
        return wallpaperAt(p.x(), p.y());
    };
    // Without the panel taken out, its rectangle is red: the comparison below can tell.
    EXPECT_EQ(at(plain.grab(), panel.center()), kPanel);

    const X11FrameGrabber::Image image = grabber.grab();
    int wrong = 0;
    QPoint firstWrong;
    for (int y = panel.top(); y <= panel.bottom(); ++y)
        for (int x = panel.left(); x <= panel.right(); ++x)
            if (at(image, {x, y}) != expected({x, y}) && wrong++ == 0)
                firstWrong = {x, y};
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong.x() << "," << firstWrong.y() << ": " << std::hex
                        << at(image, firstWrong) << " instead of " << expected(firstWrong);

    // Moved: the pictures follow without a new capture.
    const QRect moved = panel.translated(-60, 100);
    XMoveWindow(display, panelWindow, moved.x(), moved.y());
    XSync(display, False);
    const X11FrameGrabber::Image after = grabber.grab();
    for (const QPoint p : {moved.topLeft(), moved.center(), moved.bottomRight(), panel.center()})
        EXPECT_EQ(at(after, p), expected(p)) << p.x() << "," << p.y();

    // Nothing to leave out: the screen as it is.
    leftOut->set({});
    EXPECT_EQ(at(grabber.grab(), moved.center()), kPanel);
}

TEST_F(X11WindowEraserTest, AnAreaOffTheOriginIsRebuiltInItsOwnCoordinates)
{
    window(below, checkerAt);
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });
    const QRect area(90, 50, 200, 120);  // a display that starts away from the screen's corner
    auto leftOut = std::make_shared<LeftOutWindows>();
    leftOut->set({static_cast<std::uint32_t>(panelWindow)});
    X11FrameGrabber grabber(area, 2, leftOut);
    const X11FrameGrabber::Image image = grabber.grab(1);
    for (const QPoint p : {QPoint(100, 60), QPoint(159, 139), QPoint(160, 100), QPoint(249, 139)}) {
        const std::uint32_t wanted =
            below.contains(p) ? checkerAt(p.x() - below.x(), p.y() - below.y()) : wallpaperAt(p.x(), p.y());
        EXPECT_EQ(at(image, p - area.topLeft()), wanted) << p.x() << "," << p.y();
    }
}

TEST_F(X11WindowEraserTest, TranslucentAndShapedWindowsBelowLookAsTheServerShowsThem)
{
    // A translucent window (32-bit, premultiplied) under the panel's left part, a window cut to
    // its left half under its right part.
    XVisualInfo argb{};
    ASSERT_TRUE(XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &argb));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.colormap = XCreateColormap(display, root, argb.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0x80400000;  // half opaque; red 0x80 before premultiplying
    const QRect glass(90, 50, 80, 60);
    const Window translucent = XCreateWindow(display, root, glass.x(), glass.y(), static_cast<unsigned>(glass.width()),
                                             static_cast<unsigned>(glass.height()), 0, 32, InputOutput, argb.visual,
                                             CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapRaised(display, translucent);
    const QRect cut(200, 70, 60, 40);
    const Window shaped = window(cut, [](int, int) { return kAbove; });
    XRectangle leftHalf{0, 0, static_cast<unsigned short>(cut.width() / 2), static_cast<unsigned short>(cut.height())};
    XShapeCombineRectangles(display, shaped, ShapeBounding, 0, 0, &leftHalf, 1, ShapeSet, Unsorted);
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });

    auto leftOut = std::make_shared<LeftOutWindows>();
    leftOut->set({static_cast<std::uint32_t>(panelWindow)});
    X11FrameGrabber grabber(QRect(0, 0, 400, 300), 1, leftOut);
    const X11FrameGrabber::Image image = grabber.grab();

    const auto over = [](std::uint32_t premultiplied, std::uint32_t below) {
        const std::uint32_t keep = 255 - (premultiplied >> 24);
        std::uint32_t mixed = 0;
        for (int shift = 0; shift < 24; shift += 8)
            mixed |= (((premultiplied >> shift) & 0xff) + ((below >> shift) & 0xff) * keep / 255) << shift;
        return mixed;
    };
    const auto channelsNear = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 1)
                return false;
        return true;
    };
    struct Case {
        const char* what;
        QPoint p;
        std::uint32_t wanted;
    };
    const Case cases[] = {
        {"translucent window", {120, 80}, over(0x80400000, wallpaperAt(120, 80))},
        {"shaped window, kept half", {215, 100}, kAbove},
        {"shaped window, cut half", {245, 100}, wallpaperAt(245, 100)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(panel.contains(c.p)) << c.what;
        EXPECT_TRUE(channelsNear(at(image, c.p), c.wanted))
            << c.what << ": " << std::hex << at(image, c.p) << " instead of " << c.wanted;
    }
}

// Several windows of the program at once, one over another, and one that maps while the capture
// runs (a menu opened mid-recording): each is registered before it maps, as the program does.
TEST_F(X11WindowEraserTest, EveryWindowLeftOutIsRebuiltOverlappingOrMappedMidCapture)
{
    window(below, checkerAt);
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });
    const QRect menu(200, 120, 120, 90);  // over the panel's bottom right corner
    const QRect tip(20, 200, 60, 30);     // apart from the others, mapped later
    const Window menuWindow = window(menu, [](int, int) { return 0x0000F0u; });
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window tipWindow = XCreateWindow(display, root, tip.x(), tip.y(), static_cast<unsigned>(tip.width()),
                                           static_cast<unsigned>(tip.height()), 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWOverrideRedirect, &attributes);
    XSetWindowBackground(display, tipWindow, 0xF000F0);
    auto leftOut = std::make_shared<LeftOutWindows>();
    leftOut->set({static_cast<std::uint32_t>(panelWindow), static_cast<std::uint32_t>(menuWindow),
                  static_cast<std::uint32_t>(tipWindow)});
    X11FrameGrabber grabber(QRect(0, 0, 400, 300), 1, leftOut);
    const auto expected = [&](QPoint p) {
        return below.contains(p) ? checkerAt(p.x() - below.x(), p.y() - below.y()) : wallpaperAt(p.x(), p.y());
    };
    const auto wrongIn = [&](const X11FrameGrabber::Image& image, QRect r) {
        int wrong = 0;
        for (int y = r.top(); y <= r.bottom(); y += 3)
            for (int x = r.left(); x <= r.right(); x += 3)
                wrong += at(image, {x, y}) != expected({x, y});
        return wrong;
    };
    const X11FrameGrabber::Image before = grabber.grab();
    EXPECT_EQ(wrongIn(before, panel), 0) << "the panel shows";
    EXPECT_EQ(wrongIn(before, menu), 0) << "the menu over the panel shows";

    XMapRaised(display, tipWindow);
    XSync(display, False);
    X11FrameGrabber plain(QRect(0, 0, 400, 300));
    // On the screen now, as the plain picture tells; not in the capture's.
    ASSERT_TRUE(waitUntil([&] { return at(plain.grab(), tip.center()) == 0xF000F0u; }));
    const X11FrameGrabber::Image after = grabber.grab();
    EXPECT_EQ(wrongIn(after, tip), 0) << "the window mapped during the capture shows";
    EXPECT_EQ(wrongIn(after, panel | menu), 0);
}

// A menu of the program that opens just as a picture is taken: listed after the capture read its
// list for that picture, and mapped before the picture, which then shows it. The seam between the
// two is where the grabber lets a test in.
TEST_F(X11WindowEraserTest, AWindowListedAndMappedAfterTheListWasReadIsLeftOutOfThatPicture)
{
    window(below, checkerAt);
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });
    const QRect menu(200, 120, 120, 90);  // over the panel's bottom right corner and the wallpaper
    constexpr std::uint32_t kMenu = 0x0000F0;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> listedBefore;
    };
    const Case cases[] = {
        {"with the panel left out already", {static_cast<std::uint32_t>(panelWindow)}},
        {"with nothing left out yet", {}},
    };
    for (const Case& c : cases) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const Window menuWindow = XCreateWindow(display, root, menu.x(), menu.y(), static_cast<unsigned>(menu.width()),
                                                static_cast<unsigned>(menu.height()), 0, CopyFromParent, InputOutput,
                                                CopyFromParent, CWOverrideRedirect, &attributes);
        XSetWindowBackground(display, menuWindow, kMenu);
        XSync(display, False);
        auto leftOut = std::make_shared<LeftOutWindows>();
        leftOut->set(c.listedBefore);
        X11FrameGrabber grabber(QRect(0, 0, 400, 300), 1, leftOut);
        X11FrameGrabber plain(QRect(0, 0, 400, 300));
        bool opened = false;
        grabber.setBeforePicture([&] {
            if (std::exchange(opened, true))
                return;
            std::vector<std::uint32_t> listed = c.listedBefore;
            listed.push_back(static_cast<std::uint32_t>(menuWindow));
            leftOut->set(listed);
            XMapRaised(display, menuWindow);
            XSync(display, False);
            // On the screen before the picture is taken, as the plain picture tells.
            ASSERT_TRUE(waitUntil([&] { return at(plain.grab(), menu.center()) == kMenu; })) << c.what;
        });
        const X11FrameGrabber::Image image = grabber.grab();
        ASSERT_TRUE(opened) << c.what;
        const bool panelShows = c.listedBefore.empty();
        const auto expected = [&](QPoint p) {
            if (panelShows && panel.contains(p))
                return kPanel;
            return below.contains(p) ? checkerAt(p.x() - below.x(), p.y() - below.y()) : wallpaperAt(p.x(), p.y());
        };
        int wrong = 0;
        for (int y = menu.top(); y <= menu.bottom(); y += 3)
            for (int x = menu.left(); x <= menu.right(); x += 3)
                wrong += at(image, {x, y}) != expected({x, y});
        EXPECT_EQ(wrong, 0) << c.what << ": the menu shows in the picture taken as it opened";
        XDestroyWindow(display, menuWindow);
        XSync(display, False);
    }
}

// Where no wallpaper is published, what lies under every window is the root window's own
// background: a plain colour (as xsetroot -solid sets) or a tile, never black.
TEST_F(X11WindowEraserTest, WithoutAWallpaperThePanelsRectangleShowsTheRootsBackground)
{
    test::clearWallpaper(display);
    constexpr std::uint32_t kRootColour = 0x557799;
    const auto tileAt = [](int x, int y) { return ((x + y) % 2) ? 0x303030u : 0xC0C0C0u; };
    struct Case {
        const char* what;
        std::function<void()> setRoot;
        std::function<std::uint32_t(int, int)> rootAt;
    };
    const Case cases[] = {
        {"plain colour", [&] { XSetWindowBackground(display, root, kRootColour); },
         [](int, int) { return kRootColour; }},
        {"tile",
         [&] {
             XSetWindowBackgroundPixmap(display, root, test::patternPixmap(display, {2, 2}, tileAt));
         },
         tileAt},
    };
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });
    for (const Case& c : cases) {
        c.setRoot();
        XClearWindow(display, root);
        XSync(display, False);
        auto leftOut = std::make_shared<LeftOutWindows>();
        leftOut->set({static_cast<std::uint32_t>(panelWindow)});
        X11FrameGrabber grabber(QRect(0, 0, 400, 300), 1, leftOut);
        const X11FrameGrabber::Image image = grabber.grab();
        int wrong = 0;
        QPoint firstWrong;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                if (at(image, {x, y}) != c.rootAt(x, y) && wrong++ == 0)
                    firstWrong = {x, y};
        EXPECT_EQ(wrong, 0) << c.what << ": first at " << firstWrong.x() << "," << firstWrong.y() << ": " << std::hex
                            << at(image, firstWrong) << " instead of " << c.rootAt(firstWrong.x(), firstWrong.y());
    }
    XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
}

// A client that paints its window itself, on every exposure, as toolkits do: the server keeps no
// background for it to paint.
class SelfPaintedWindow {
public:
    SelfPaintedWindow(Display* display, QRect frame, const PixelPattern& pattern)
        : m_display(display)
        , m_picture(test::patternPixmap(display, frame.size(), pattern))
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask;
        m_window = XCreateWindow(display, DefaultRootWindow(display), frame.x(), frame.y(),
                                 static_cast<unsigned>(frame.width()), static_cast<unsigned>(frame.height()), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
        m_gc = XCreateGC(display, m_window, 0, nullptr);
        XMapRaised(display, m_window);
        XSync(display, False);
    }
    ~SelfPaintedWindow() { XFreeGC(m_display, m_gc); }

    // Paints what the server asked for since the last call; how many exposures there were.
    int paintExposed()
    {
        int painted = 0;
        XEvent event;
        while (XCheckTypedWindowEvent(m_display, m_window, Expose, &event)) {
            const XExposeEvent& e = event.xexpose;
            XCopyArea(m_display, m_picture, m_window, m_gc, e.x, e.y, static_cast<unsigned>(e.width),
                      static_cast<unsigned>(e.height), e.x, e.y);
            ++painted;
        }
        XSync(m_display, False);
        return painted;
    }

private:
    Display* m_display;
    Pixmap m_picture;
    Window m_window = 0;
    GC m_gc = nullptr;
};

TEST_F(X11WindowEraserTest, AWindowThatPaintsItselfShowsUnderAPanelThatCoveredItBeforeTheCapture)
{
    SelfPaintedWindow painted(display, below, checkerAt);
    ASSERT_TRUE(waitUntil([&] { return painted.paintExposed() > 0; }));
    const Window panelWindow = window(panel, [](int, int) { return kPanel; });
    auto leftOut = std::make_shared<LeftOutWindows>();
    leftOut->set({static_cast<std::uint32_t>(panelWindow)});
    X11FrameGrabber grabber(QRect(0, 0, 400, 300), 1, leftOut);

    const QPoint covered(150, 130);  // under the panel, inside the window below
    const std::uint32_t wanted = checkerAt(covered.x() - below.x(), covered.y() - below.y());
    EXPECT_TRUE(waitUntil([&] {
        painted.paintExposed();
        return at(grabber.grab(), covered) == wanted;
    })) << std::hex << at(grabber.grab(), covered) << " instead of " << wanted;
}

TEST(X11WindowEraserWithoutComposite, TheScreenIsGrabbedAsItIsAndSaysSo)
{
    const int number = 300 + static_cast<int>(::getpid() % 600);
    const QString name = QStringLiteral(":%1").arg(number);
    QProcess server;
    test::endWithTest(server);
    server.start(QStringLiteral("Xvfb"),
                 {name, "-nolisten", "tcp", "-screen", "0", "320x240x24", "-extension", "Composite"});
    ASSERT_TRUE(server.waitForStarted());
    const QByteArray shared = qgetenv("DISPLAY");
    qputenv("DISPLAY", name.toLatin1());
    std::optional<X11FrameGrabber> grabber;
    QElapsedTimer waited;
    waited.start();
    // The server takes connections a moment after it starts.
    while (!grabber && server.state() == QProcess::Running && waited.elapsed() < 20000) {
        try {
            grabber.emplace(QRect(0, 0, 320, 240), 1, std::make_shared<LeftOutWindows>());
        } catch (const X11Error&) {
            QThread::msleep(10);
        }
    }
    qputenv("DISPLAY", shared);
    ASSERT_TRUE(grabber) << server.readAllStandardError().toStdString();
    EXPECT_FALSE(grabber->leavesOut());
    EXPECT_EQ(grabber->grab().width, 320);
}

}  // namespace
}  // namespace sablewick
