// Screenshots as a user takes them: the screenshot key, the setup sheet, the selection layer for an
// area or a window; then the image window, its marks and the PNG it exports.
#include "journey/JourneyAccessibility.h"
#include "journey/SablewickJourney.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <optional>

namespace sablewick::journey {
namespace {

class ScreenshotJourney : public SablewickJourney {
protected:
    void TearDown() override
    {
        stop(target);
        SablewickJourney::TearDown();
    }

    // The capture modes, as the setup sheet's segments show them.
    enum Mode { area, window, display };

    // Takes a screenshot with the screenshot key; `pick` chooses on the selection layer. Returns
    // the image window once it shows the new screenshot (its title names each screenshot).
    QString capture(Mode mode, const std::function<void()>& pick = {})
    {
        const QString before = imageWindow();
        const QString beforeTitle = before.isEmpty() ? QString() : desktop().windowTitle(before);
        desktop().xdotool({"key", "ctrl+alt+super+s"});
        chooseSegment("Capture", mode, 3);
        const QString button[] = {"Capture area", "Capture window", "Capture display"};
        click(button[mode], "push button");
        // A screenshot never saved as a project counts as unsaved from the start, so replacing it
        // asks first; the user lets it go.
        if (!before.isEmpty())
            click("Discard edits", "push button");
        if (pick) {
            EXPECT_TRUE(waitForSelectionLayer()) << "no selection layer took the keyboard and the pointer";
            pick();
            EXPECT_TRUE(waitFor([] { return selectionLayer().isEmpty(); })) << "the selection layer stayed";
        }
        QString image;
        waitFor([&] {
            image = imageWindow();
            return !image.isEmpty() && desktop().windowTitle(image).startsWith("Screenshot-")
                && desktop().windowTitle(image) != beforeTitle;
        });
        return image;
    }
    // The layer takes the keyboard and the pointer a moment after it maps; a key pressed before
    // goes to the window that had the keyboard.
    static bool waitForSelectionLayer()
    {
        return waitFor([] { return !selectionLayer().isEmpty() && desktop().inputHeldElsewhere(); });
    }
    static QStringList selectionLayer()
    {
        QStringList found;
        for (const QString& id : desktop().popups(0))
            if (desktop().windowTitle(id).startsWith("Sablewick capture selection"))
                found << id;
        return found;
    }
    // The program with its main window and, after a display shot, its image window: the latter,
    // or empty after a reported failure.
    QString startWithBothWindows()
    {
        launch();
        main = waitForMainWindow();
        if (main.isEmpty()) {
            ADD_FAILURE() << "no main window\n" << output();
            return {};
        }
        const QString image = capture(display);
        if (image.isEmpty())
            ADD_FAILURE() << "the display shot opened no image window\n" << output();
        return image;
    }
    // The program's window other than the main one.
    QString imageWindow() const
    {
        for (const QString& id : windows(".+"))
            if (id != main)
                return id;
        return {};
    }
    // Exactly the main window and one image window, and each comes forward when the user asks.
    void expectTwoWindowsThatComeForward(const QString& image, const char* after)
    {
        QStringList titles;
        for (const QString& id : windows(".+"))
            titles << desktop().windowTitle(id);
        ASSERT_EQ(windows(".+").size(), 2) << after << ": the program shows " << titles.join(", ").toStdString();
        ASSERT_TRUE(windows(".+").contains(main)) << after << ": the main window is gone";
        for (const QString& id : {main, image}) {
            activate(id);
            ASSERT_TRUE(waitFor([&] { return desktop().activeWindow() == id; }))
                << after << ": '" << desktop().windowTitle(id).toStdString() << "' did not come forward";
        }
    }

    // Starts the program and takes a display shot; the image window's canvas, once it shows.
    std::optional<QRect> displayShotCanvas()
    {
        const QString image = startWithBothWindows();
        if (image.isEmpty())
            return std::nullopt;
        activate(image);
        const std::optional<QRect> canvas = waitForControl("Screenshot preview.*");
        if (!canvas)
            ADD_FAILURE() << JourneyAccessibility::describe(app.processId()).toStdString();
        return canvas;
    }

    QString main;
    QProcess target;
};

TEST_F(ScreenshotJourney, DisplayAreaAndWindowShotsKeepOneMainAndOneImageWindow)
{
    launch();
    main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    // A window of another program, for the window shot.
    target.setProcessEnvironment(desktop().environment());
    target.start("xmessage", {"-title", "Journey target", "-geometry", "500x200+1300+800", "-buttons", "", "Capture me"});
    ASSERT_TRUE(waitFor([] { return !desktop().windows(0, "Journey target").isEmpty(); }));

    const QString first = capture(display);
    ASSERT_FALSE(first.isEmpty()) << "the display shot opened no image window\n" << output();
    ASSERT_NO_FATAL_FAILURE(expectTwoWindowsThatComeForward(first, "after the display shot"));

    const QString second = capture(area, [&] { drag({300, 300}, {700, 600}); });
    ASSERT_FALSE(second.isEmpty()) << "the area shot did not reach the image window\n" << output();
    ASSERT_NO_FATAL_FAILURE(expectTwoWindowsThatComeForward(second, "after the area shot"));

    const QString third = capture(window, [&] { clickAt({1550, 900}); });
    ASSERT_FALSE(third.isEmpty()) << "the window shot did not reach the image window\n" << output();
    ASSERT_NO_FATAL_FAILURE(expectTwoWindowsThatComeForward(third, "after the window shot"));
}

// The banner tells one notice. A screenshot that fails after a recording that failed is the
// newest word: the banner tells it, not the older failure of the recording. Files stand where the
// folders of both would be made, so neither can keep anything.
TEST_F(ScreenshotJourney, AFailedScreenshotIsToldBeforeTheOlderFailureOfARecording)
{
    for (const QString& blocked : {recordings(), screenshots()}) {
        QFile file(blocked);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()) && file.open(QIODevice::WriteOnly));
    }
    launch();
    main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Could not start recording: .*")) << "the recording did not fail\n" << output();
    click("Cancel", "push button");
    ASSERT_TRUE(waitFor([&] { return windows(".+").size() == 1; })) << "the setup sheet stayed";
    ASSERT_TRUE(waitForControl("Could not start recording: .*")) << "the banner does not tell the failed recording";

    desktop().xdotool({"key", "ctrl+alt+super+s"});
    chooseSegment("Capture", display, 3);
    click("Capture display", "push button");
    ASSERT_TRUE(waitForControl("Could not capture screenshot: .*"))
        << "the failed screenshot is not told\n"
        << JourneyAccessibility::describe(app.processId()).toStdString();
    EXPECT_FALSE(JourneyAccessibility::nameOf(app.processId(), "Could not start recording: .*"))
        << "the older failure is still told";
}

// Each window comes back where it stood after a capture, at its size and in its state; after a
// recording also stacked as before.
TEST_F(ScreenshotJourney, WindowsComeBackWhereTheyStood)
{
    const QString image = startWithBothWindows();
    ASSERT_FALSE(image.isEmpty());
    // Two windows that overlap, each where the user put it, clear of the recording panel's place
    // at the top (a window under the panel comes back below it).
    desktop().xdotool({"windowsize", "--sync", main, "900", "600", "windowmove", "--sync", main, "270", "159"});
    desktop().xdotool({"windowsize", "--sync", image, "800", "560", "windowmove", "--sync", image, "640", "330"});

    struct Places {
        QRect main, image;
        QStringList mainState, imageState, stacking;
        bool sameGeometry(const Places& other) const
        {
            return main == other.main && image == other.image && mainState == other.mainState
                && imageState == other.imageState;
        }
        std::string describe() const
        {
            const auto rect = [](const QRect& r) {
                return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
            };
            return QStringLiteral("main %1 [%2], image %3 [%4], stacked %5")
                .arg(rect(main), mainState.join(' '), rect(image), imageState.join(' '), stacking.join(' '))
                .toStdString();
        }
    };
    const auto places = [&] {
        Places now{desktop().windowGeometry(main), desktop().windowGeometry(image), desktop().windowStates(main),
                   desktop().windowStates(image), {}};
        for (const QString& id : desktop().stackingOrder())
            if (id == main || id == image)
                now.stacking << (id == main ? "main" : "image");
        return now;
    };
    activate(main);
    ASSERT_TRUE(waitFor([&] { return desktop().activeWindow() == main; }));
    const Places before = places();
    Places after;

    // A display shot brings the image window forward with the new picture; nothing moves.
    ASSERT_EQ(capture(display), image) << output();
    EXPECT_TRUE(waitFor([&] { return (after = places()).sameGeometry(before); }))
        << "before: " << before.describe() << "\nafter the display shot: " << after.describe();

    // An area shot that the user calls off.
    desktop().xdotool({"key", "ctrl+alt+super+s"});
    chooseSegment("Capture", area, 3);
    click("Capture area", "push button");
    click("Discard edits", "push button");
    ASSERT_TRUE(waitForSelectionLayer()) << "no selection layer took the keyboard and the pointer";
    desktop().xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([] { return selectionLayer().isEmpty(); })) << "Escape left the selection layer up";
    // A hidden window keeps its geometry, so the place alone could match before the window is back:
    // the window manager lists both again once they are. The program then activates the top one,
    // the image window, once it shows; an activation of the main window before that would be
    // overtaken.
    EXPECT_TRUE(waitFor([&] {
        return (after = places()).sameGeometry(before) && after.stacking.size() == 2
            && desktop().activeWindow() == image;
    })) << "before: " << before.describe() << "\nafter the area shot called off: " << after.describe()
        << "\nactive: " << desktop().windowTitle(desktop().activeWindow()).toStdString();

    // A recording, with the main window above the image window.
    activate(main);
    ASSERT_TRUE(waitFor([&] { return (after = places()).stacking == QStringList{"image", "main"}; }))
        << after.describe();
    desktop().xdotool({"key", "ctrl+alt+super+r"});
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
    desktop().xdotool({"key", "ctrl+alt+super+r"});
    ASSERT_TRUE(waitFor([&] { return waitForControl("Edit", "push button", 1000).has_value(); }))
        << "the recording did not end\n" << output();
    EXPECT_TRUE(waitFor([&] {
        after = places();
        return after.sameGeometry(before) && after.stacking == QStringList{"image", "main"};
    })) << "before: " << before.describe() << "\nafter the recording: " << after.describe();
}

// The desktop's key for preferences, Ctrl+comma, opens the settings from either editor window.
TEST_F(ScreenshotJourney, CtrlCommaOpensTheSettingsFromEitherWindow)
{
    const QString image = startWithBothWindows();
    ASSERT_FALSE(image.isEmpty());

    key(main, "ctrl+comma");
    const QString settings = waitForWindow(titled("Settings"));
    ASSERT_FALSE(settings.isEmpty()) << "Ctrl+comma in the main window opened no settings\n" << output();
    EXPECT_TRUE(waitFor([&] { return desktop().activeWindow() == settings; }));

    key(image, "ctrl+comma");
    EXPECT_TRUE(waitFor([&] { return desktop().activeWindow() == settings; }))
        << "Ctrl+comma in the image window did not bring the settings forward; active: '"
        << desktop().windowTitle(desktop().activeWindow()).toStdString() << "'";
    EXPECT_EQ(windows(titled("Settings")).size(), 1);
}

// The colour that most of the pixels that changed between two pictures have now.
QRgb commonNewColour(const QImage& before, const QImage& after)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                ++counts[after.pixel(x, y) & 0xF0F0F0];  // near colours count as one
    QRgb best = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
            std::tie(best, most) = std::tie(colour, count);
    return best | 0xFF080808;
}

TEST_F(ScreenshotJourney, ARectangleDrawnOnTheImageIsInTheExportedPng)
{
    const std::optional<QRect> canvas = displayShotCanvas();
    ASSERT_TRUE(canvas);
    click("Rectangle", "check box");
    desktop().xdotool({"mousemove", "--sync", QString::number(canvas->right() + 50), QString::number(canvas->top() - 60)});
    const QImage before = desktop().grab(*canvas);
    drag(canvas->center() - QPoint(150, 100), canvas->center() + QPoint(150, 100));
    // Without the selection's outline: the mark alone, once the user clicks beside it.
    click("Select", "check box");
    clickAt(canvas->center() + QPoint(-300, 150));
    desktop().xdotool({"mousemove", "--sync", QString::number(canvas->right() + 50), QString::number(canvas->top() - 60)});
    QImage after;
    ASSERT_TRUE(waitFor([&] { return differ(before, after = desktop().grab(*canvas), 400); }))
        << "the drag drew nothing";
    const QRgb mark = commonNewColour(before, after);

    click("Export", "push button");
    const QString path = work() + "/marked.png";
    ASSERT_NO_FATAL_FAILURE(saveAs("Export PNG.*", path));
    QImage exported;
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path) && !(exported = QImage(path)).isNull(); }, 60000))
        << "no PNG at " << path.toStdString() << "\n" << output();
    EXPECT_GE(countColour(exported, mark), 400)
        << "the exported PNG does not hold the mark's colour " << std::hex << mark;
}

// Where the first mark lies in an image editor's recovery copy, from the left; none without one.
std::optional<double> firstMarkX(const QString& copy)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonArray marks = QJsonDocument::fromJson(file.readAll()).object().value("annotations").toArray();
    if (marks.isEmpty())
        return std::nullopt;
    return marks.first().toObject().value("x").toDouble();
}

// A mark dragged for seconds on end never lets the pause come that ends an undo step; the recovery
// copy follows it all the same, so a kill in the middle of the drag loses at most its last second.
TEST_F(ScreenshotJourney, AMarkDraggedForSecondsIsBackedUpWhileTheDragGoesOn)
{
    const std::optional<QRect> canvas = displayShotCanvas();
    ASSERT_TRUE(canvas);
    click("Rectangle", "check box");
    drag(canvas->center() - QPoint(100, 80), canvas->center() + QPoint(100, 80));
    click("Select", "check box");
    const QString copy = recovery() + "/Screenshot.sableimage.json";
    std::optional<double> drawn;
    ASSERT_TRUE(waitFor([&] { return (drawn = firstMarkX(copy)).has_value(); })) << "the rectangle was not backed up";

    // The hand takes the rectangle by its middle and moves it right, a pixel every 20 ms, for 4 s.
    QStringList moves = {"mousemove", "--sync", QString::number(canvas->center().x()),
                         QString::number(canvas->center().y()), "mousedown", "1"};
    for (int i = 0; i < 200; ++i)
        moves << "mousemove_relative" << "--" << "1" << "0" << "sleep" << "0.02";
    moves << "mouseup" << "1";
    QProcess hand;
    hand.setProcessEnvironment(desktop().environment());
    hand.start("xdotool", moves);
    ASSERT_TRUE(hand.waitForStarted());
    const bool followed = waitFor([&] {
        const std::optional<double> x = firstMarkX(copy);
        return (x && *x > *drawn) || hand.state() == QProcess::NotRunning;
    });
    EXPECT_TRUE(followed && hand.state() == QProcess::Running)
        << "the recovery copy did not follow the drag before it ended";
    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));
    ASSERT_TRUE(hand.waitForFinished(30000));
    const std::optional<double> kept = firstMarkX(copy);
    ASSERT_TRUE(kept) << "the kill left no recovery copy";
    EXPECT_GT(*kept, *drawn) << "the moved rectangle did not survive the kill";
}

// The marks in an image editor's recovery copy; -1 without a copy that reads.
int marksIn(const QString& copy)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
    return json.isObject() ? int(json.object().value("annotations").toArray().size()) : -1;
}

// An image edit that a kill cut short waits for the user in the next run: the main window offers it,
// and nothing replaces it before the user has said so.
class ImageEditLeftBehindJourney : public ScreenshotJourney {
protected:
    static constexpr int marks = 3;

    QString copy() const { return recovery() + "/Screenshot.sableimage.json"; }

    // Draws the rectangles on a display shot, kills the program once its recovery copy holds them
    // all, and starts it again; the colour they were drawn in.
    QRgb leaveMarkedShotAndRelaunch()
    {
        const std::optional<QRect> canvas = displayShotCanvas();
        if (!canvas)
            return 0;
        const QPoint aside(canvas->right() + 50, canvas->top() - 60);
        desktop().xdotool({"mousemove", "--sync", QString::number(aside.x()), QString::number(aside.y())});
        const QImage before = desktop().grab(*canvas);
        click("Rectangle", "check box");
        for (int i = 0; i < marks; ++i) {
            const QPoint corner = canvas->center() + QPoint(-240 + 170 * i, -90);
            drag(corner, corner + QPoint(130, 180));
        }
        // Without the selection's outline: the marks alone.
        click("Select", "check box");
        clickAt(canvas->center() + QPoint(-300, 150));
        desktop().xdotool({"mousemove", "--sync", QString::number(aside.x()), QString::number(aside.y())});
        QImage after;
        EXPECT_TRUE(waitFor([&] { return differ(before, after = desktop().grab(*canvas), 400); }))
            << "nothing was drawn";
        EXPECT_TRUE(waitFor([&] { return marksIn(copy()) == marks; }))
            << "the recovery copy holds " << marksIn(copy()) << " marks";
        app.kill();
        EXPECT_TRUE(app.waitForFinished(10000));

        launch();
        main = waitForMainWindow();
        EXPECT_FALSE(main.isEmpty()) << "no main window after the relaunch\n" << output();
        return commonNewColour(before, after);
    }

    // The image window once it shows a screenshot, with its canvas.
    std::optional<QRect> shownScreenshot(const QString& titleStart)
    {
        QString image;
        if (!waitFor([&] {
                image = imageWindow();
                return !image.isEmpty() && desktop().windowTitle(image).startsWith(titleStart);
            })) {
            QStringList titles;
            for (const QString& id : windows(".+"))
                titles << desktop().windowTitle(id);
            ADD_FAILURE() << "no image window shows " << titleStart.toStdString() << "; the program shows "
                          << titles.join(", ").toStdString() << "\n"
                          << output();
            return std::nullopt;
        }
        activate(image);
        return waitForControl("Screenshot preview.*");
    }
};

TEST_F(ImageEditLeftBehindJourney, TheMainWindowOffersTheEditBackWithItsMarks)
{
    const QRgb mark = leaveMarkedShotAndRelaunch();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(waitForControl("Your last image edit is ready", "label").has_value())
        << JourneyAccessibility::describe(app.processId()).toStdString();
    click("Continue editing the image", "push button");

    const std::optional<QRect> canvas = shownScreenshot("Screenshot-");
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(waitFor([&] { return countColour(desktop().grab(*canvas), mark) >= 400 * marks; }))
        << "the marks in colour " << std::hex << mark << " are not on the canvas";
    EXPECT_EQ(marksIn(copy()), marks);
    // Taken back: the offer goes.
    EXPECT_TRUE(waitFor([&] {
        return !JourneyAccessibility::find(app.processId(), "Continue editing the image", "push button").has_value();
    }));
}

TEST_F(ImageEditLeftBehindJourney, OpeningAnImageAfterTheRelaunchAsksBeforeReplacingTheEdit)
{
    leaveMarkedShotAndRelaunch();
    ASSERT_FALSE(HasFailure());
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(0xFF2E8B57);
    const QString other = work() + "/other.png";
    ASSERT_TRUE(picture.save(other));

    // Open image…, and the file named in its panel.
    const QStringList before = windows(".+");
    key(main, "ctrl+shift+i");
    const QString panel = waitForNewWindow(before);
    ASSERT_FALSE(panel.isEmpty()) << "no open panel appeared\n" << output();
    activate(panel);
    desktop().xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    desktop().xdotool({"type", "--delay", "20", other});
    desktop().xdotool({"key", "Return"});

    ASSERT_TRUE(waitForControl("Discard changes", "push button").has_value())
        << "no prompt asked about the edit left behind\n"
        << JourneyAccessibility::describe(app.processId()).toStdString();
    EXPECT_EQ(marksIn(copy()), marks) << "the copy was replaced before the user answered";
    click("Discard changes", "push button");

    ASSERT_TRUE(shownScreenshot(titled("other")));
    EXPECT_TRUE(waitFor([&] { return marksIn(copy()) == 0; })) << "the new image's copy did not take the place";
}

}  // namespace
}  // namespace sablewick::journey
