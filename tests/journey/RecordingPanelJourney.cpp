// The floating recording panel as a user meets it on a plain X11 desktop (openbox, no compositing
// manager): over a known picture (a patterned wallpaper and a patterned window half under the
// panel) it leaves no trace in the movie, its corners show the picture rather than black, and it
// stays in sight when the user changes workspaces; every row of it shows its words.
#include "journey/JourneyAccessibility.h"
#include "journey/SablewickJourney.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/resource.h>

#include <csignal>

#include "support/X11Patterns.h"  // after gtest

#include <functional>

namespace sablewick::journey {
namespace {

// The wallpaper: a colour that changes with both coordinates, so a shifted copy shows.
std::uint32_t wallpaperAt(int x, int y) { return qRgb((x / 4) % 256, (y / 2) % 256, 0x40) & 0xFFFFFF; }
// The window under the panel: 32-pixel squares from its own corner, wide enough for the movie's
// halved colour resolution.
std::uint32_t checkerAt(int x, int y) { return ((x / 32 + y / 32) % 2) ? 0x2080C0 : 0xE0D020; }

bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// What a row of the panel draws between two of its columns: the ink that stands apart from the
// panel's ground, read in the padding left of the status mark on the same line of pixels.
struct Ink {
    int columns = 0;  // columns with any ink
    int left = -1, right = -1, top = -1, bottom = -1;
};

Ink inkOf(const QImage& panel, int from, int to)
{
    Ink ink;
    for (int x = std::max(from, 0); x < std::min(to, panel.width()); ++x) {
        bool any = false;
        for (int y = 6; y < panel.height() - 6; ++y) {
            if (near(panel.pixel(x, y), panel.pixel(8, y), 60))
                continue;
            any = true;
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
        if (!any)
            continue;
        ++ink.columns;
        ink.left = ink.left < 0 ? x : ink.left;
        ink.right = x;
    }
    return ink;
}

std::ostream& operator<<(std::ostream& out, const Ink& ink)
{
    return out << ink.columns << " columns of ink from x " << ink.left << " to " << ink.right << ", y " << ink.top
               << " to " << ink.bottom;
}

class RecordingPanelJourney : public SablewickJourney {
protected:
    void SetUp() override
    {
        SablewickJourney::SetUp();
        display = XOpenDisplay(desktop().display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
    }

    void TearDown() override
    {
        if (display) {
            // The desktop is shared with the other journeys: its wallpaper goes back to plain.
            test::clearWallpaper(display);
            XCloseDisplay(display);  // frees the wallpaper's pixmap and the window
        }
        SablewickJourney::TearDown();
    }

    // A window without decorations at a place of the test's choosing, painted by the server; its
    // place on the screen once the window manager shows it.
    QRect openPatternWindow(QRect wanted)
    {
        const Window window = XCreateSimpleWindow(display, root, wanted.x(), wanted.y(),
                                                  static_cast<unsigned>(wanted.width()),
                                                  static_cast<unsigned>(wanted.height()), 0, 0, 0);
        XSetWindowBackgroundPixmap(display, window, test::patternPixmap(display, wanted.size(), checkerAt));
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = wanted.x();
        hints.y = wanted.y();
        hints.width = wanted.width();
        hints.height = wanted.height();
        XSetWMNormalHints(display, window, &hints);
        XStoreName(display, window, "Pattern");
        const long motif[5] = {2, 0, 0, 0, 0};  // decorations: none
        const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        XMapWindow(display, window);
        XSync(display, False);
        QString id;
        waitFor([&] { return !(id = desktop().windows(0, "Pattern").value(0)).isEmpty(); });
        return id.isEmpty() ? QRect() : desktop().windowGeometry(id);
    }

    // What the screen shows without the panel.
    QRgb expected(QPoint p) const
    {
        if (pattern.contains(p))
            return 0xFF000000 | checkerAt(p.x() - pattern.x(), p.y() - pattern.y());
        return 0xFF000000 | wallpaperAt(p.x(), p.y());
    }

    // The share of `area`'s pixels in `picture` (which shows the area) that look as without the
    // panel. Pixels near an edge of the picture below are not counted: the movie keeps colour at
    // half resolution, which smears colour across such edges.
    double unchangedShare(const QImage& picture, QRect area) const
    {
        const QSize compared = picture.size().boundedTo(area.size());
        int same = 0, all = 0;
        for (int y = 0; y < compared.height(); y += 2) {
            for (int x = 0; x < compared.width(); x += 2) {
                const QPoint p = area.topLeft() + QPoint(x, y);
                const bool edge = !near(expected(p + QPoint(-3, -3)), expected(p + QPoint(3, 3)), 12)
                    || !near(expected(p + QPoint(-3, 3)), expected(p + QPoint(3, -3)), 12);
                if (edge)
                    continue;
                ++all;
                same += near(picture.pixel(x, y), expected(p));
            }
        }
        return all ? double(same) / all : 0;
    }

    // The ink of the panel's text: right of its status mark, up to the first of the row's controls
    // named `control`, which must be shown in the panel.
    Ink textInk(const QRect& panel, const QString& control, int* room = nullptr)
    {
        const std::optional<QRect> first = inPanel(panel, control);
        if (!first) {
            ADD_FAILURE() << "the panel shows no '" << control.toStdString() << "':\n"
                          << JourneyAccessibility::describe(app.processId()).toStdString();
            return {};
        }
        // The padding, the status mark and the spacing after it.
        const int left = 16 + 18 + 12;
        const int right = first->left() - panel.left();
        if (room)
            *room = right - left;
        return inkOf(desktop().grab(panel), left, right);
    }

    // Starts a recording from the main window; the panel's place on the screen, or empty.
    QRect startRecording()
    {
        if (waitForMainWindow().isEmpty()) {
            ADD_FAILURE() << "the main window did not show\n" << output();
            return {};
        }
        click("New recording", "push button");
        click("Start recording", "push button");
        const QString panel = waitForWindow(titled("Recording"));
        if (panel.isEmpty())
            ADD_FAILURE() << "no recording panel appeared\n" << output();
        return panel.isEmpty() ? QRect() : desktop().windowGeometry(panel);
    }

    // A button of the panel: the main window, put away, still reads as showing its own.
    std::optional<QRect> inPanel(const QRect& panel, const QString& button) const
    {
        return JourneyAccessibility::find(app.processId(), button, "push button", panel);
    }

    Display* display = nullptr;
    Window root = 0;
    QRect pattern;
};

// Every frame of the movie, cut to `area`, as images. The cut keeps the area's place and size even
// where they are odd (ffmpeg rounds them down to even pixels for the halved colour by default); the
// comparisons stay within the size that both pictures have all the same.
std::vector<QImage> framesOf(const QString& movie, QRect area, const QString& folder)
{
    QDir(folder).mkpath("frames");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", movie, "-vf",
                            QStringLiteral("crop=%1:%2:%3:%4:exact=1").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
                            "-vsync", "0", QDir(folder).filePath("frames/%04d.png")});
    ffmpeg.waitForFinished(120000);
    std::vector<QImage> frames;
    for (const QString& name : QDir(folder + "/frames").entryList({"*.png"}, QDir::Files, QDir::Name))
        frames.push_back(QImage(folder + "/frames/" + name).convertToFormat(QImage::Format_RGB32));
    return frames;
}

TEST_F(RecordingPanelJourney, ThePanelLeavesNoTraceInTheMovieAndStaysOnEveryWorkspace)
{
    test::layWallpaper(display, wallpaperAt);
    // Under the panel's left half, which sits centred at the top of the screen.
    pattern = openPatternWindow(QRect(700, 80, 320, 240));
    ASSERT_FALSE(pattern.isEmpty()) << "the patterned window did not show";
    launch();
    const QString main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();

    click("New recording", "push button");
    click("Start recording", "push button");
    const QString panel = waitForWindow(titled("Recording"));
    ASSERT_FALSE(panel.isEmpty()) << "no recording panel appeared\n" << output();
    const QRect area = desktop().windowGeometry(panel);
    ASSERT_TRUE(area.intersects(pattern)) << "the panel is not over the patterned window";
    // Shown: most of its rectangle no longer looks like the picture below.
    ASSERT_TRUE(waitFor([&] { return unchangedShare(desktop().grab(area), area) < 0.5; }))
        << "the panel does not show on the screen";

    // No compositing manager runs: the rounded corners show what is below, not black.
    const QImage onScreen = desktop().grab(area);
    const QPoint corners[] = {{1, 1}, {area.width() - 2, 1}, {1, area.height() - 2}, {area.width() - 2, area.height() - 2}};
    for (const QPoint corner : corners)
        EXPECT_TRUE(near(onScreen.pixel(corner), expected(area.topLeft() + corner), 8))
            << "corner " << corner.x() << "," << corner.y() << " shows " << std::hex << onScreen.pixel(corner)
            << " instead of " << expected(area.topLeft() + corner);

    // Stopped by the record key: the movie's last picture is the screen at the stop, panel and all.
    desktop().xdotool({"key", "ctrl+alt+super+r"});
    const QString movie = waitForRecording(recordings()).movie;
    ASSERT_FALSE(movie.isEmpty()) << "no complete movie in " << recordings().toStdString() << "\n" << output();
    const std::vector<QImage> frames = framesOf(movie, area, work());
    ASSERT_FALSE(frames.empty()) << "the movie could not be decoded";
    double worst = 1;
    std::size_t worstFrame = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double share = unchangedShare(frames[i], area);
        if (share < worst) {
            worst = share;
            worstFrame = i;
        }
    }
    EXPECT_GT(worst, 0.98) << "frame " << worstFrame + 1 << " of " << frames.size()
                           << " shows the panel: only this share of its rectangle is as below it";

    // The panel stays for the ready recording; it belongs to every workspace.
    const QString desktopOfPanel = desktop().run("xprop", {"-id", panel, "_NET_WM_DESKTOP", "_NET_WM_STATE"});
    EXPECT_TRUE(desktopOfPanel.contains("4294967295") || desktopOfPanel.contains("_NET_WM_STATE_STICKY"))
        << desktopOfPanel.toStdString();
    desktop().xdotool({"set_desktop", "1"});
    // The other workspace is in front once the window that belongs to the first is hidden.
    ASSERT_TRUE(waitFor([&] { return desktop().windows(0, "Pattern").isEmpty(); })) << "the workspace did not change";
    EXPECT_FALSE(windows(titled("Recording")).isEmpty()) << "the panel stayed behind on the first workspace";
    desktop().xdotool({"set_desktop", "0"});
    EXPECT_TRUE(waitFor([&] { return !desktop().windows(0, "Pattern").isEmpty(); }));
}

// The rows a user meets in every recording: the clock while it records, then "Recording ready"
// beside the buttons that open or show it.
TEST_F(RecordingPanelJourney, TheClockAndTheReadyRowShowTheirWords)
{
    launch();
    const QRect panel = startRecording();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(waitFor([&] { return inPanel(panel, "Stop recording").has_value(); })) << output();

    Ink clock;
    EXPECT_TRUE(waitFor([&] { return (clock = textInk(panel, "Mark zoom at pointer")).columns >= 20; }))
        << "the clock does not show: " << clock;

    const std::optional<QRect> stop = inPanel(panel, "Stop recording");
    ASSERT_TRUE(stop) << JourneyAccessibility::describe(app.processId()).toStdString();
    clickAt(stop->center());
    ASSERT_TRUE(waitFor([&] { return inPanel(panel, "Edit").has_value(); }))
        << "the recording did not become ready\n"
        << output();
    // "Recording ready" is some hundred pixels of one line of text, with gaps between its letters.
    Ink ready;
    EXPECT_TRUE(waitFor([&] {
        ready = textInk(panel, "Edit");
        return ready.right - ready.left >= 70 && ready.columns < ready.right - ready.left;
    })) << "the ready row shows no words: "
        << ready;
    EXPECT_LE(ready.bottom - ready.top, 24) << "not one line: " << ready;
}

// Whether a pixel is the panel's red, as its marks draw it.
bool reddish(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

// A recording that fails reads as a failure on the stopped row: a filled red mark, not the ring and
// dot of a running recording; the reason on two lines, cut where the dismiss button begins; and
// the whole of it in a tooltip over the row, though the panel never takes the keyboard. The program
// may write no file past a few kilobytes, so the movie fails at its first fragment.
TEST_F(RecordingPanelJourney, AFailedRecordingWearsItsOwnMarkAndShowsItsWholeReason)
{
    test::layWallpaper(display, wallpaperAt);  // a picture that no fragment of a few bytes holds
    {
        // The program inherits both: the limit, and the signal of a file grown too large ignored,
        // which leaves the write to fail with EFBIG. The test itself writes as before.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const rlimit limit{16 * 1024, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        launch();
        std::signal(SIGXFSZ, handler);
        setrlimit(RLIMIT_FSIZE, &before);
    }
    const QRect panel = startRecording();
    ASSERT_FALSE(panel.isEmpty());
    // The mark, 18 pixels square after the panel's padding, centred on its height; the running
    // recording's mark leaves the panel's ground between its dot and its ring, 6 pixels out.
    const QPoint mark = panel.topLeft() + QPoint(16 + 9, panel.height() / 2);
    const auto ringGap = [&] {
        const QImage picture = desktop().grab(QRect(mark - QPoint(6, 0), QSize(13, 1)));
        return std::make_pair(picture.pixel(0, 0), picture.pixel(12, 0));
    };
    // The stopped row: its dismiss button, without the ready row's "Edit".
    ASSERT_TRUE(waitFor([&] { return inPanel(panel, "Dismiss recording controls") && !inPanel(panel, "Edit"); })) << "the recording did not fail\n"
        << JourneyAccessibility::describe(app.processId()).toStdString();
    const std::optional<QString> reason = JourneyAccessibility::nameOf(app.processId(), "Recording failed: .*");
    ASSERT_TRUE(reason) << JourneyAccessibility::describe(app.processId()).toStdString();
    std::pair<QRgb, QRgb> gap;
    EXPECT_TRUE(waitFor([&] {
        gap = ringGap();
        return reddish(gap.first) && reddish(gap.second);
    })) << "the failure wears the running recording's mark (or none): "
        << std::hex << gap.first << ", " << gap.second;

    int room = 0;
    Ink why;
    // Two lines of words across most of the room: taller than one line, no taller than two.
    EXPECT_TRUE(waitFor([&] {
        why = textInk(panel, "Dismiss recording controls", &room);
        return why.right - why.left >= room * 2 / 3 && why.bottom - why.top > 24;
    })) << "the stopped row does not show the reason on two lines in its room of "
        << room << " pixels: " << why;
    EXPECT_LE(why.bottom - why.top, 44) << "more than two lines: " << why;

    // Over the reason, a tooltip shows beside the pointer, wider than the row's room for it.
    desktop().movePointer(panel.topLeft() + QPoint(16 + 18 + 12 + 30, panel.height() / 2));
    QString tip;
    EXPECT_TRUE(waitFor([&] { return !(tip = desktop().popups(app.processId()).value(0)).isEmpty(); }))
        << "no tooltip showed over the reason '" << reason->toStdString() << "'";
    if (!tip.isEmpty()) {
        const QRect shown = desktop().windowGeometry(tip);
        EXPECT_GT(shown.width(), room) << "the tooltip is no wider than the cut reason";
        const QImage picture = desktop().grab(shown);
        EXPECT_LT(countColour(picture, picture.pixel(picture.width() / 2, 2), 8), picture.width() * picture.height() * 19 / 20)
            << "the tooltip shows no words";
    }
}

// The tray icon's menu that stops the recording is one of the program's own windows: while it is
// open over the tray, the movie shows the tray and what lies around it, not the menu. Neither the
// click on the icon nor the keys in the menu are the user's subject: the sidecar holds none.
TEST_F(RecordingPanelJourney, TheTrayMenuThatStopsTheRecordingLeavesNoTraceInTheMovie)
{
    launch();
    ASSERT_FALSE(waitForMainWindow().isEmpty()) << output();
    ASSERT_TRUE(waitFor([&] { return desktop().isDockedInTray(app.processId()); }))
        << "no icon of the program was docked in the tray";
    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
    const QImage before = desktop().grab();

    const QString menu = openTrayMenu();
    ASSERT_FALSE(menu.isEmpty()) << "the tray menu did not open";
    const QRect area = desktop().windowGeometry(menu) & before.rect();
    ASSERT_FALSE(area.isEmpty());
    const QImage under = before.copy(area);
    // The share of the area's pixels that look as they did before the menu opened.
    const auto unchanged = [&](const QImage& picture) {
        const QSize compared = picture.size().boundedTo(under.size());
        int same = 0, all = 0;
        for (int y = 0; y < compared.height(); y += 2)
            for (int x = 0; x < compared.width(); x += 2, ++all)
                same += near(picture.pixel(x, y), under.pixel(x, y));
        return all ? double(same) / all : 0;
    };
    ASSERT_TRUE(waitFor([&] { return unchanged(desktop().grab(area)) < 0.5; })) << "the menu does not show";

    desktop().xdotool({"key", "Down", "Return"});
    const Recorded recorded = waitForRecording(recordings());
    const QString& movie = recorded.movie;
    ASSERT_FALSE(movie.isEmpty()) << "the tray menu did not stop the recording\n" << output();
    EXPECT_TRUE(recorded.sidecar["events"].toArray().isEmpty())
        << "the program's own icon and menu were recorded: "
        << QJsonDocument(recorded.sidecar["events"].toArray()).toJson().toStdString();
    const std::vector<QImage> frames = framesOf(movie, area, work());
    ASSERT_FALSE(frames.empty()) << "the movie could not be decoded";
    double worst = 1;
    std::size_t worstFrame = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (const double share = unchanged(frames[i]); share < worst) {
            worst = share;
            worstFrame = i;
        }
    }
    EXPECT_GT(worst, 0.95) << "frame " << worstFrame + 1 << " of " << frames.size()
                           << " shows the menu: only this share of its rectangle is as below it";
}

// A window manager that dies gives its windows back to the X server, which maps them again, the
// main window put away for the recording included. It stays off the screen and out of the movie,
// and takes neither the keys meant for the recorded program nor the click on the panel's Stop.
TEST_F(RecordingPanelJourney, AWindowManagerThatDiesGivesThePutAwayWindowsNoInput)
{
    // A patterned wallpaper: the main window's plain colours would pass for a plain desktop.
    test::layWallpaper(display, wallpaperAt);
    launch();
    const QString main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    const QRect mainFrame = desktop().windowGeometry(main);
    // Drawn: most of its rectangle no longer shows the wallpaper.
    ASSERT_TRUE(waitFor([&] { return unchangedShare(desktop().grab(mainFrame), mainFrame) < 0.5; }))
        << "the main window does not show";
    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
    ASSERT_TRUE(waitFor([&] { return unchangedShare(desktop().grab(mainFrame), mainFrame) > 0.5; }))
        << "the main window was not put away";

    killWindowManager();
    // The server has taken the window back from the frame that held it.
    ASSERT_TRUE(waitFor([&] {
        return desktop().run("xwininfo", {"-id", main, "-tree"}).contains(QStringLiteral("(the root window)"));
    })) << desktop().run("xwininfo", {"-id", main, "-tree"}).toStdString();
    EXPECT_TRUE(waitFor([&] { return !desktop().run("xwininfo", {"-id", main}).contains("IsViewable"); }))
        << "the main window is back on the screen during the recording";

    // What the user types goes to the program under the pointer, not to the main window, which
    // would press its buttons and open its menus with these; a menu open would take the click on
    // Stop for itself.
    const QRect panel = desktop().windowGeometry(waitForWindow(titled("Recording")));
    desktop().xdotool({"mousemove", "--sync", QString::number(mainFrame.center().x()), QString::number(mainFrame.center().y())});
    desktop().xdotool({"key", "Tab", "space", "Tab", "space", "Tab", "space"});

    const std::optional<QRect> stop = inPanel(panel, "Stop recording");
    ASSERT_TRUE(stop) << JourneyAccessibility::describe(app.processId()).toStdString();
    clickAt(stop->center());
    const QString movie = waitForRecording(recordings()).movie;
    ASSERT_FALSE(movie.isEmpty()) << "the panel's Stop did not stop the recording\n" << output();
    EXPECT_TRUE(desktop().popups(app.processId()).isEmpty()) << "a menu of the program opened";
    const std::vector<QImage> frames = framesOf(movie, mainFrame, work());
    ASSERT_FALSE(frames.empty()) << "the movie could not be decoded";
    const double share = unchangedShare(frames.back(), mainFrame);
    EXPECT_GT(share, 0.9) << "the main window shows in the movie's last frame: only this share of its rectangle "
                             "is as below it: "
                          << share;
}

}  // namespace
}  // namespace sablewick::journey
