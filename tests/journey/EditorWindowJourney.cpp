// Where the editor windows stand: inside the screen, centred on it or where they last stood, and
// never under the recording panel; on a laptop's screen of 1366 × 768 with the tray's panel
// along its top too, where the main window goes down to its minimum of 720 × 700.
#include "journey/JourneyAccessibility.h"
#include "journey/SablewickJourney.h"

#include <QRegularExpression>

namespace sablewick::journey {
namespace {

class EditorWindowJourney : public SablewickJourney {
protected:
    // The numbers after the "=" of one of xprop's lines.
    std::vector<int> numbers(const QStringList& arguments) const
    {
        const QString line = desktop().run("xprop", arguments);
        std::vector<int> values;
        const qsizetype equals = line.indexOf('=');
        for (const QString& value : line.mid(equals + 1).split(',', Qt::SkipEmptyParts))
            values.push_back(value.trimmed().toInt());
        return equals < 0 ? std::vector<int>() : values;
    }

    // The screen less the desktop's panels, as the window manager tells it.
    QRect workArea() const
    {
        const std::vector<int> area = numbers({"-root", "_NET_WORKAREA"});
        return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
    }

    // A window with the frame the window manager draws around it; empty until it has framed it.
    QRect framed(const QString& window) const
    {
        const std::vector<int> extents = numbers({"-id", window, "_NET_FRAME_EXTENTS"});
        if (extents.size() != 4)
            return {};
        return desktop().windowGeometry(window).marginsAdded(QMargins(extents[0], extents[2], extents[1], extents[3]));
    }

    // Opens the image editor from the tray icon's menu, whose items read nothing on the
    // accessibility bus: it is the fourth that takes a key, below "New recording…", "Take
    // screenshot…" and "Open image…".
    void openImageEditorFromTray()
    {
        ASSERT_TRUE(waitFor([&] { return desktop().isDockedInTray(app.processId()); }))
            << "no icon of the program was docked in the tray";
        ASSERT_FALSE(openTrayMenu().isEmpty()) << "the tray menu did not open";
        desktop().xdotool({"key", "Down", "Down", "Down", "Down", "Return"});
    }
    // Records a moment and stops from the panel, which then offers the ready recording; the
    // panel's place on the screen, or empty.
    QRect recordUntilReady()
    {
        click("New recording", "push button");
        click("Start recording", "push button");
        return stopWhenRecording();
    }
    // Stops the recording that starts from the panel once it shows; the panel's place, or empty.
    QRect stopWhenRecording()
    {
        const QString window = waitForWindow(titled("Recording"));
        if (window.isEmpty()) {
            ADD_FAILURE() << "no recording panel appeared\n" << output();
            return {};
        }
        const QRect panel = desktop().windowGeometry(window);
        std::optional<QRect> stop;
        const auto inPanel = [&](const QString& button) {
            return JourneyAccessibility::find(app.processId(), button, "push button", panel);
        };
        if (!waitFor([&] { return (stop = inPanel("Stop recording")).has_value(); })) {
            ADD_FAILURE() << "the panel shows no Stop\n" << output();
            return {};
        }
        clickAt(stop->center());
        if (!waitFor([&] { return inPanel("Edit").has_value(); })) {
            ADD_FAILURE() << "the recording did not become ready\n" << output();
            return {};
        }
        return panel;
    }
};

class LaptopScreenJourney : public EditorWindowJourney {
protected:
    void SetUp() override
    {
        useScreen({1366, 768});
        EditorWindowJourney::SetUp();
    }
};

std::string text(QRect r)
{
    return ::testing::PrintToString(r);
}

// A window manager stopped for the scope, let go on at its end however the journey ends there.
class PausedWindowManager {
public:
    explicit PausedWindowManager(JourneyDesktop& desktop)
        : m_desktop(desktop)
    {
        m_desktop.pauseWindowManager(true);
    }
    ~PausedWindowManager() { m_desktop.pauseWindowManager(false); }
    PausedWindowManager(const PausedWindowManager&) = delete;
    PausedWindowManager& operator=(const PausedWindowManager&) = delete;

private:
    JourneyDesktop& m_desktop;
};

TEST_F(LaptopScreenJourney, TheMainWindowOpensCentredInsideTheScreenAndGoesDownTo720By700)
{
    launch();
    const QString main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    QRect frame;
    ASSERT_TRUE(waitFor([&] { return !(frame = framed(main)).isEmpty(); })) << "the window manager did not frame it";
    const QRect area = workArea();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.contains(frame)) << text(frame) << " is not inside the work area " << text(area);
    // Centred, give or take what the window manager's frame adds.
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 8) << text(frame) << " in " << text(area);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 8) << text(frame) << " in " << text(area);

    // As small as the window manager lets the user make it.
    desktop().xdotool({"windowsize", "--sync", main, "600", "600"});
    QRect small;
    EXPECT_TRUE(waitFor([&] { return (small = desktop().windowGeometry(main)).size() == QSize(720, 700); }))
        << "the smallest main window is " << text(small);
    EXPECT_LE(framed(main).height(), area.height()) << "the smallest main window does not fit the work area";
}

// The main window, put away for the recording, comes back below the panel that stays. Its minimum
// is taller than the room there: its toolbar is worth more than its bottom edge, which runs off
// the screen. Once the panel has gone (here by its Edit) the window moves up to fit the work area
// whole, and its trim row shows.
TEST_F(LaptopScreenJourney, TheMainWindowComesBackBelowThePanelAndFitsTheScreenOnceItHasGone)
{
    launch();
    const QString main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    const QRect panel = recordUntilReady();
    ASSERT_FALSE(panel.isEmpty());
    QRect frame;
    ASSERT_TRUE(waitFor([&] {
        frame = framed(main);
        return desktop().run("xwininfo", {"-id", main}).contains("IsViewable") && frame.top() > panel.bottom();
    })) << "the main window "
        << text(frame) << " is under the panel " << text(panel) << " or off the screen\n"
        << output();

    click("Edit", "push button");
    ASSERT_TRUE(waitFor([&] { return windows(titled("Recording")).isEmpty(); })) << "the panel stayed";
    const QRect area = workArea();
    EXPECT_TRUE(waitFor([&] { return area.contains(frame = framed(main)); }))
        << text(frame) << " is not inside the work area " << text(area);

    // The trim row at the window's bottom: on the screen, and drawn there.
    std::optional<QRect> trim;
    ASSERT_TRUE(waitFor([&] { return (trim = waitForControl("Trim start in seconds", {}, 1000)).has_value(); }))
        << JourneyAccessibility::describe(app.processId()).toStdString();
    EXPECT_TRUE(area.contains(*trim)) << "the trim field " << text(*trim) << " lies outside " << text(area);
    const QImage field = desktop().grab(*trim & area);
    EXPECT_TRUE(!field.isNull() && countColour(field, field.pixel(0, 0), 8) < field.width() * field.height())
        << "nothing is drawn where the trim field is";
}

// A window manager too busy to minimise the main window in time: the program hides the window
// itself, and the window comes back without the frame the window manager drew. It is placed
// with the frame it had, not with the frameless panel's, whose lack of a title bar would leave
// the window's own title bar under the panel.
TEST_F(LaptopScreenJourney, AMainWindowHiddenForTheRecordingComesBackBelowThePanel)
{
    launch();
    const QString main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    ASSERT_TRUE(waitFor([&] { return !framed(main).isEmpty(); })) << "the window manager did not frame it";
    // The setup sheet is on the screen before the window manager stops, or it would never be,
    // and its Start has the keyboard: a stopped window manager holds every click on a window it
    // manages. Backwards from the form's first choice, the close button comes before Start.
    const QStringList before = windows(".+");
    click("New recording", "push button");
    const QString sheet = waitForNewWindow(before);
    ASSERT_FALSE(sheet.isEmpty()) << "the setup sheet did not open\n" << output();
    key(sheet, "shift+Tab");
    desktop().xdotool({"key", "--clearmodifiers", "shift+Tab"});
    {
        const PausedWindowManager busy(desktop());
        desktop().xdotool({"key", "--clearmodifiers", "space"});
        const auto unmapped = [&] { return desktop().run("xwininfo", {"-id", main}).contains("IsUnMapped"); };
        ASSERT_TRUE(waitFor(unmapped)) << "the program did not take its window off the screen by itself\n" << output();
    }
    const QRect panel = stopWhenRecording();
    ASSERT_FALSE(panel.isEmpty());
    // Its frame's top edge just below the panel, as a window the desktop minimised comes back: a
    // guessed frame puts it higher or lower by what the guess is off.
    const int justBelow = panel.bottom() + 1 + 8;
    QRect frame;
    EXPECT_TRUE(waitFor([&] {
        frame = framed(main);
        return desktop().run("xwininfo", {"-id", main}).contains("IsViewable") && frame.top() == justBelow;
    })) << "the main window " << text(frame) << " stands apart from 8 pixels below the panel " << text(panel);
}

// The image editor, opened while the panel shows, opens below it; moved, closed and opened again,
// it stands where it last stood.
TEST_F(EditorWindowJourney, TheImageEditorOpensBelowThePanelAndWhereItLastStood)
{
    launch();
    ASSERT_FALSE(waitForMainWindow().isEmpty()) << output();
    const QRect panel = recordUntilReady();
    ASSERT_FALSE(panel.isEmpty());

    openImageEditorFromTray();
    const QString image = waitForWindow(titled("Image Studio"));
    ASSERT_FALSE(image.isEmpty()) << "the image editor did not open\n" << output();
    QRect frame;
    EXPECT_TRUE(waitFor([&] { return !(frame = framed(image)).isEmpty() && frame.top() > panel.bottom(); }))
        << "the image editor " << text(frame) << " is under the panel " << text(panel);
    EXPECT_TRUE(workArea().contains(frame)) << text(frame) << " is not inside the work area " << text(workArea());

    const QRect opened = desktop().windowGeometry(image);
    desktop().xdotool({"windowmove", "--sync", image, "20", QString::number(opened.y() + 40)});
    QRect moved;
    ASSERT_TRUE(waitFor([&] { return (moved = desktop().windowGeometry(image)).topLeft() != opened.topLeft(); }))
        << "the window manager did not move the image editor";
    activate(image);
    desktop().xdotool({"key", "alt+F4"});
    ASSERT_TRUE(waitFor([&] { return windows(titled("Image Studio")).isEmpty(); })) << "the image editor did not close";
    openImageEditorFromTray();
    const QString again = waitForWindow(titled("Image Studio"));
    ASSERT_FALSE(again.isEmpty()) << "the image editor did not open again\n" << output();
    QRect reopened;
    EXPECT_TRUE(waitFor([&] { return (reopened = desktop().windowGeometry(again)) == moved; }))
        << "it stood at " << text(moved) << " and opened at " << text(reopened);
}

}  // namespace
}  // namespace sablewick::journey
