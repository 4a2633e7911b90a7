// The editor with a movie the user opened: playing, a zoom dragged and taken back, the inspector
// scrolled with the wheel, the settings opened over it and closed from the keyboard.
#include "journey/SablewickJourney.h"

#include <QColor>
#include <QElapsedTimer>

#include <algorithm>
#include <map>

namespace sablewick::journey {
namespace {

class EditorJourney : public SablewickJourney {
protected:
    // The program started with a short movie, its window showing it.
    void openMovie()
    {
        main = launchWithMovie(3);
        ASSERT_FALSE(main.isEmpty());
        activate(main);
        preview = waitForControl("Video preview").value_or(QRect());
    }

    QString main;
    QRect preview;
};

TEST_F(EditorJourney, PlayMovesThePlayheadWithinASecond)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    const std::optional<QRect> play = waitForControl("Play", "push button");
    ASSERT_TRUE(play);
    // The still picture first: the preview has settled on its first frame.
    QImage still = desktop().grab(preview);
    ASSERT_TRUE(waitFor([&] {
        const QImage now = desktop().grab(preview);
        return !differ(std::exchange(still, now), now, 0, 0);
    }));
    ASSERT_TRUE(JourneyAccessibility::find(app.processId(), "00:00.00", "label"))
        << "the time does not start at zero:\n" << JourneyAccessibility::describe(app.processId()).toStdString();

    clickAt(play->center());
    QElapsedTimer clock;
    clock.start();
    const bool moved =
        waitFor([&] { return differ(still, desktop().grab(preview)); }, 1000 * SABLEWICK_JOURNEY_TIME_SCALE);
    EXPECT_TRUE(moved) << "one Play press left the preview still for " << clock.elapsed() << " ms";
    EXPECT_TRUE(waitFor([&] { return !JourneyAccessibility::find(app.processId(), "00:00.00", "label"); }, 2000))
        << "the time label stayed at zero";
}

// Space plays a movie the moment it is open: no control the user never reached takes the key.
TEST_F(EditorJourney, SpacePlaysAMovieTheMomentItIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    QImage still = desktop().grab(preview);
    ASSERT_TRUE(waitFor([&] {
        const QImage now = desktop().grab(preview);
        return !differ(std::exchange(still, now), now, 0, 0);
    }));

    ASSERT_TRUE(JourneyAccessibility::find(app.processId(), "00:00.00", "label"));

    key(main, "space");
    EXPECT_TRUE(waitFor([&] { return differ(still, desktop().grab(preview)); })) << "Space left the preview still";
    EXPECT_TRUE(waitFor([&] { return !JourneyAccessibility::find(app.processId(), "00:00.00", "label"); }))
        << "Space did not play: the time stayed at zero\n"
        << JourneyAccessibility::describe(app.processId()).toStdString();
    EXPECT_TRUE(waitForControl("Pause", "push button")) << "the play button did not turn to Pause";
}

// The loop button is lit when its plate takes the accent, system blue in a fresh home; the pointer
// over it only tints it, so lit and dark are told apart wherever the pointer stands.
TEST_F(EditorJourney, TheLoopButtonFollowsItsKey)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    const std::optional<QRect> loop = waitForControl("Loop playback", "push button");
    ASSERT_TRUE(loop);
    constexpr QRgb kAccent = 0x007AFF;
    const int area = loop->width() * loop->height();
    const auto lit = [&] { return countColour(desktop().grab(*loop), kAccent) > area / 3; };
    const auto dark = [&] { return countColour(desktop().grab(*loop), kAccent) < area / 20; };
    ASSERT_TRUE(dark()) << "the button starts lit";

    clickAt(loop->center());
    ASSERT_TRUE(waitFor(lit)) << "a click did not light the button";

    // Ctrl+L turns looping off: the button goes dark as a click would have made it, and back.
    key(main, "ctrl+l");
    EXPECT_TRUE(waitFor(dark)) << "Ctrl+L left the button lit";
    key(main, "ctrl+l");
    EXPECT_TRUE(waitFor(lit)) << "a second Ctrl+L did not light the button again";
}

TEST_F(EditorJourney, DeleteRemovesTheSelectedZoom)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    const std::optional<QRect> zoom = addZoom();
    ASSERT_TRUE(zoom) << JourneyAccessibility::describe(app.processId()).toStdString();
    // A click on the segment selects it; the pointer then leaves the strip.
    clickAt(zoom->center());
    movePointerAway();
    key(main, "Delete");
    EXPECT_TRUE(waitFor([&] { return !JourneyAccessibility::find(app.processId(), "Manual zoom at.*", "push button"); }))
        << "Delete left the selected zoom in place";
}

// The lightness of a picture's lightest and darkest pixels.
std::pair<int, int> lightnessRange(const QImage& image)
{
    int most = 0;
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = QColor(image.pixel(x, y)).lightness();
            most = std::max(most, lightness);
            least = std::min(least, lightness);
        }
    return {most, least};
}
int lightest(const QImage& image)
{
    return lightnessRange(image).first;
}

// Dark chosen in the settings while an edit is open: the timeline's symbol is drawn again in the
// dark scheme's light ink, and the save prompt asked afterwards is dark too.
TEST_F(EditorJourney, DarkChosenInTheSettingsReachesTheTimelinesSymbolAndTheSavePrompt)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    click("Candy", "push button");  // an edit that is not saved
    const std::optional<QRect> title = waitForControl("Timeline", "label");
    ASSERT_TRUE(title) << JourneyAccessibility::describe(app.processId()).toStdString();
    // The symbol stands just before the title's text.
    const QRect symbol(title->left() - 19, title->top() - 2, 17, title->height() + 4);
    const QImage light = desktop().grab(symbol);
    ASSERT_GT(QColor(light.pixel(0, 0)).lightness(), 180) << "the window did not start light";
    ASSERT_LT(lightnessRange(light).second, 100) << "no dark symbol before the title";

    key(main, "ctrl+comma");
    ASSERT_FALSE(waitForWindow(titled("Settings")).isEmpty()) << output();
    chooseSegment("Appearance", 2, 3);
    activate(main);
    EXPECT_TRUE(waitFor([&] {
        const QImage shown = desktop().grab(symbol);
        // The panel has turned dark, and the symbol on it is light.
        return QColor(shown.pixel(0, 0)).lightness() < 80 && lightest(shown) > 180;
    })) << "the timeline's symbol stayed dark on the dark panel";

    const QStringList before = windows(".+");
    launch(second, {makeMovie("other.mp4", 1)});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second launch stayed";
    const QString prompt = waitForNewWindow(before);
    ASSERT_FALSE(prompt.isEmpty()) << "no save prompt appeared";
    QImage shown;
    EXPECT_TRUE(waitFor([&] {
        shown = desktop().grab(desktop().windowGeometry(prompt));
        std::map<QRgb, int> counts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ++counts[shown.pixel(x, y)];
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return most != counts.end() && QColor(most->first).lightness() < 80 && lightest(shown) > 180;
    })) << "the save prompt is not dark";
}

TEST_F(EditorJourney, UndoTakesBackAZoomDraggedAlongTheTimeline)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    const std::optional<QRect> zoom = addZoom();
    ASSERT_TRUE(zoom) << JourneyAccessibility::describe(app.processId()).toStdString();
    // Away from the timeline and settled, as the user sees the zoom track before the drag. The
    // playhead crosses the track and may stand elsewhere after the drag (the preview follows the
    // zoom): its columns are left out of the comparison.
    movePointerAway();
    const std::optional<QRect> panel = waitForControl("Timeline", "panel");
    ASSERT_TRUE(panel);
    const QRect track(panel->left(), zoom->top() - 4, panel->width(), zoom->height() + 8);
    const auto playhead = [&] { return JourneyAccessibility::find(app.processId(), "Playhead").value_or(QRect()); };
    QImage before = desktop().grab(track);
    ASSERT_TRUE(waitFor([&] {
        const QImage now = desktop().grab(track);
        return !differ(std::exchange(before, now), now, 0, 0);
    }));
    const QRect playheadBefore = playhead();

    const auto zoomAt = [&] {
        const std::optional<QRect> now = JourneyAccessibility::find(app.processId(), "Manual zoom at.*", "push button");
        return now ? now->left() : -1;
    };
    drag(zoom->center(), zoom->center() + QPoint(zoom->width() / 4, 0));
    ASSERT_TRUE(waitFor([&] { return zoomAt() > zoom->left() + zoom->width() / 8; }))
        << "the drag did not move the zoom:\n" << JourneyAccessibility::describe(app.processId()).toStdString();
    movePointerAway();
    key(main, "ctrl+z");
    ASSERT_TRUE(waitFor([&] { return zoomAt() == zoom->left(); })) << "Ctrl+Z did not take the move back";
    const auto withoutPlayheads = [&](QImage image) {
        for (const QRect& at : {playheadBefore, playhead()})
            for (int x = at.left() - track.left() - 2; x <= at.right() - track.left() + 2; ++x)
                for (int y = 0; x >= 0 && x < image.width() && y < image.height(); ++y)
                    image.setPixel(x, y, 0);
        return image;
    };
    EXPECT_TRUE(waitFor([&] { return !differ(withoutPlayheads(before), withoutPlayheads(desktop().grab(track)), 0, 8); }))
        << "the zoom track does not look as it did before the drag";
}

TEST_F(EditorJourney, TheWheelOverTheInspectorScrollsItAndLeavesItsSlidersAlone)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    const std::optional<QRect> slider = waitForControl("Canvas spacing", "slider");
    ASSERT_TRUE(slider) << JourneyAccessibility::describe(app.processId()).toStdString();
    const std::optional<QRect> inspector = waitForControl("Canvas", "filler");
    ASSERT_TRUE(inspector);
    // Every slider's value as its label shows it.
    const QStringList values = {"8%", "0 px", "24%", "24 px"};
    for (const QString& value : values)
        ASSERT_TRUE(JourneyAccessibility::find(app.processId(), value, "label")) << value.toStdString();

    // The pointer rests in the inspector's middle while its content rolls past, sliders and all.
    const QPoint over(inspector->center().x(), desktop().windowGeometry(main).center().y());
    desktop().xdotool({"mousemove", "--sync", QString::number(over.x()), QString::number(over.y()), "click", "--repeat",
                       "15", "--delay", "60", "5"});
    EXPECT_TRUE(waitFor([&] {
        const std::optional<QRect> now = JourneyAccessibility::find(app.processId(), "Canvas spacing", "slider");
        return now && now->top() < slider->top() - 100;
    })) << "the inspector did not scroll";
    for (const QString& value : values)
        EXPECT_TRUE(JourneyAccessibility::find(app.processId(), value, "label"))
            << "a slider's value changed from " << value.toStdString() << " under the wheel:\n"
            << JourneyAccessibility::describe(app.processId()).toStdString();
}

TEST_F(EditorJourney, SettingsOpenCentredOverTheWindowAndCloseFromTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(openMovie());
    for (const QString closeKey : {"Escape", "ctrl+w"}) {
        SCOPED_TRACE(closeKey.toStdString());
        key(main, "ctrl+comma");
        const QString settings = waitForWindow(titled("Settings"));
        ASSERT_FALSE(settings.isEmpty()) << "Ctrl+, opened no settings window";
        const QRect over = desktop().windowGeometry(main);
        QRect placed;
        // The window manager frames both; their middles meet within half a title bar.
        EXPECT_TRUE(waitFor([&] {
            placed = desktop().windowGeometry(settings);
            return (placed.center() - over.center()).manhattanLength() <= 24;
        })) << "settings at " << placed.x() << "," << placed.y() << " over the window at " << over.x() << "," << over.y()
            << " " << over.width() << "x" << over.height();
        key(settings, closeKey);
        EXPECT_TRUE(waitFor([&] { return windows(titled("Settings")).isEmpty(); }))
            << closeKey.toStdString() << " left the settings open";
    }
}

}  // namespace
}  // namespace sablewick::journey
