// The preview, the timeline and the Canvas page in a real window on the private X server, over
// the real player and export: the preview shows what the export writes, xdotool's drags edit the
// movie, and its clicks on the Canvas, Focus and Audio pages reach the preview and the saved project.
#include "editor/EditorTestSupport.h"
#include "workspace/WorkspaceTestSupport.h"
#include "mainwindow/XdotoolDriver.h"
#include "media/PlaybackEngine.h"
#include "media/PlaybackVideoPlayer.h"
#include "preferences/AppPreferences.h"
#include "rendering/ExportOptions.h"
#include "rendering/FrameComposer.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioInspector.h"
#include "components/StudioLabel.h"
#include "components/StudioSegments.h"
#include "platform/system/PreferencesStore.h"
#include "document/CanvasStyle.h"
#include "components/StudioMenuPicker.h"
#include "document/CanvasStyle.h"
#include "workspace/ContentState.h"
#include "mainwindow/PreviewColumn.h"
#include "workspace/CanvasTab.h"
#include "components/StudioMusicRow.h"
#include "components/StudioSlider.h"
#include "components/StudioTile.h"
#include "document/Project.h"
#include "document/ResourceLookup.h"
#include "workspace/AudioTab.h"
#include "platform/system/PoolTask.h"
#include "workspace/EditorTimeline.h"
#include "workspace/FocusTab.h"
#include "workspace/ZoomSegmentOptions.h"
#include "workspace/PreviewCanvas.h"
#include "workspace/TimelineTrack.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include <nlohmann/json.hpp>

namespace sablewick::test {
namespace {

// Mean absolute difference per colour channel of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    // Adds the absolute red, green and blue differences of each pixel and divides by three times
    // the pixel count, which gives the mean for one channel on its 0 to 255 scale. Alpha is not
    // read. b is read at a's coordinates, so the callers pass pictures of the same size. Example:
    // two 2x1 pictures that differ by 10 in red at one pixel give 10 / (3 * 2), about 1.67.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Each test starts with a bench opened on the three-second clip through a real PlaybackEngine,
// holding one zoom event. Timeline tests also bind the panel's selection and scale to the selected
// and scale fields below.
class WorkspaceX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. Without a display, every
        // xdotool call and every wait for an exposed window would fail anyway.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "x11 tests run under the test command's Xvfb";
        // The services are replaced before open, so the clip that open loads plays through this
        // fixture's engine. The defaults pointer then goes to the bench's own preferences.
        bench.services = standardEditorServices(playback);
        bench.services.defaults = &bench.preferences;
        ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
        // One zoom, holding still from 0.3 s to 1.7 s so that one frame's timing does not matter.
        zoom = {QUuid::createUuid(), 0.1, 0.7, 0.3, FocusKind::click, 1.8, 2.0, std::nullopt, 0.2};
        // The flush commits the zoom as one undo step. The wheel test depends on this: it undoes
        // exactly once and then expects no events and nothing left to undo.
        editor().document().setEvents({zoom});
        editor().document().flushPendingEdits();
        // The fixture owns the watchdog, so it stays for the whole test and is destroyed with the
        // fixture.
        watchdog.reset(XdotoolDriver::watchdog(90));
    }

    EditorModel& editor() { return bench.model(); }
    // The lookup runs on each call, so a case sees the point's time and length as they stand after
    // its own drags.
    const FocusPoint* find(const QUuid& id) { return pointWithId(editor(), id); }
    // Presses at `from`, passes the move threshold, goes to `to` and lets go, as a hand would.
    static void dragOnScreen(QPoint from, QPoint to)
    {
        // The first move is 8 px toward the target, which passes the move threshold before the
        // long jump. Example: from x 100 to x 60 the pointer visits 100, 92 and then 60. With
        // --sync, each move waits for the pointer to arrive before the next command runs.
        const int step = to.x() > from.x() ? 8 : -8;
        XdotoolDriver::run({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                            "mousemove", "--sync", QString::number(from.x() + step), QString::number(from.y()),
                            "mousemove", "--sync", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    }

    // Opens the picker with a click and clicks the entry with this text.
    static void choose(StudioMenuPicker* picker, const QString& entry)
    {
        // A fatal assertion inside this helper only returns from it. The caller then fails at its
        // own wait for the setting.
        XdotoolDriver::click(picker);
        ASSERT_TRUE(waitUntil([&] { return picker->openMenu() && picker->openMenu()->isVisible(); }))
            << "the menu did not open";
        QMenu* menu = picker->openMenu();
        // The first action whose text matches exactly is clicked at the centre of its geometry,
        // mapped to the screen. If no entry matches, ADD_FAILURE records a failure that does not
        // stop the test.
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                XdotoolDriver::clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
                return;
            }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }
    // A preview filling a 640 x 360 window, shown.
    PreviewCanvas* showPreview(QWidget& window)
    {
        // The preview is parented to the window, so it is deleted along with that stack object.
        // With zero margins it fills the whole 640 x 360, which is the frame size the export
        // comparison asserts.
        auto* preview = new PreviewCanvas(editor().document(), editor().playback(), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(preview);
        window.resize(640, 360);
        window.show();
        return preview;
    }
    static StudioMenuPicker* picker(QWidget* page, const QString& title)
    {
        // labels() is searched for the given text. The first picker that has it wins, and null
        // comes back when none does.
        for (auto* p : page->findChildren<StudioMenuPicker*>())
            if (p->labels().contains(title))
                return p;
        return nullptr;
    }

    // The timeline panel over the editor, on the screen.
    void showTimeline()
    {
        // The selection and scale bindings write into the fixture's fields. Both callbacks do
        // nothing, and the preferences come from an in-memory store.
        shownTimeline = std::make_unique<EditorTimeline>(
            editor(), StudioBinding<std::optional<QUuid>>::to(selected), StudioBinding<double>::to(scale),
            [](std::optional<double>) {}, [](const FocusPoint&) {}, timelinePreferences);
        shownTimeline->resize(1000, 420);
        shownTimeline->show();
        // A fatal failure here only leaves the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shownTimeline.get()));
    }

    EditorBench bench;
    PlaybackEngine playback;
    FocusPoint zoom;
    std::unique_ptr<QTimer> watchdog;
    // This must stay above timelinePreferences, which is built from it, because members are
    // initialised in declaration order.
    MemoryPreferencesStore timelineStore;
    AppPreferences timelinePreferences{timelineStore};
    std::optional<QUuid> selected;
    double scale = 1;
    // Declared last, so it is destroyed first, while the editor it draws and the fields its
    // bindings write to still exist.
    std::unique_ptr<EditorTimeline> shownTimeline;
};

// A composer whose making throws is the preview's failure: the last frame stays up and the next
// change is made as before.
TEST_F(WorkspaceX11Test, APreviewComposerThatThrowsKeepsTheLastFrame)
{
    // The thrown value is not a std::exception, so the failure text expected below cannot come
    // from the exception itself.
    struct NotAnError {};
    QWidget window;
    PreviewCanvas* preview = showPreview(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The test waits for a first composed frame so that `before` holds a real picture to compare
    // against.
    ASSERT_TRUE(waitUntil([&] { return preview->isCurrent() && !preview->frame().isNull(); }));
    const QImage before = preview->frame();

    const auto paint = [&](quint32 colour) {
        EditSettings settings = editor().document().settings();
        settings.backgroundKind = BackgroundKind::solid;
        settings.solidColor = colour;
        editor().document().setSettings(settings);
    };
    // The compose started by the green change runs this throwing body.
    failNextPoolTask("preview compose", [] { throw NotAnError{}; });
    paint(0x00FF00);
    ASSERT_TRUE(waitUntil([&] { return preview->buildFailure().has_value(); }));
    EXPECT_EQ(preview->buildFailure(), QStringLiteral("The task stopped unexpectedly."));
    // After the failed compose, the frame must equal the earlier picture exactly.
    EXPECT_EQ(preview->frame(), before);

    // The next change must clear the failure and bring a new frame, which shows the failure did
    // not stop later composes.
    paint(0x0000FF);
    EXPECT_TRUE(
        waitUntil([&] { return !preview->buildFailure() && preview->isCurrent() && preview->frame() != before; }));
}

TEST_F(WorkspaceX11Test, PreviewShowsTheExportedFrameScaled)
{
    QWidget window;
    PreviewCanvas* preview = showPreview(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A movie smaller than the preview, and one that the player hands the preview scaled down,
    // to as much as the zoom can show and, unzoomed, to the preview's own size.
    const QString large = bench.path("large.mp4");
    // This is a 1920x1080 pattern at 30 fps with a keyframe every 30 frames. That puts one
    // keyframe each second, so the seek to 1.0 s lands on one.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=3", "-c:v", "libx264", "-preset",
               "ultrafast", "-pix_fmt", "yuv420p", "-g", "30", large});
    // These are the player frame sizes expected with the zoom and without it. The small clip
    // arrives at 320x180 either way. The large one arrives at 1280x720 zoomed and at the preview's
    // own 640x360 unzoomed.
    const struct {
        QString movie;
        QSize zoomedPicture, unzoomedPicture;
    } cases[] = {
        {Clips::get().threeSeconds, {320, 180}, {320, 180}},
        {large, {1280, 720}, {640, 360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie.toStdString());
        // The fixture has already opened the three-second clip with the zoom. Any other movie is
        // opened here and given the same zoom, flushed, before the seek.
        if (c.movie != Clips::get().threeSeconds) {
            ASSERT_TRUE(bench.open(c.movie));
            editor().document().setEvents({zoom});
            editor().document().flushPendingEdits();
        }
        // The preview is current as soon as it has composed the player's frame at the new time,
        // but until the seek has finished that frame is the one from before: the seek's own is
        // the next that the player hands over.
        // While paused the player also shows the frames of earlier seeks as they come in (the
        // refresh after the zoom was set, on a busy machine): only the frame at the playhead counts.
        QSignalSpy frames(&editor().playback().player(), &VideoPlayer::frameChanged);
        // Only the concrete player reports its frame time and seeking state, so the test requires
        // the cast to succeed.
        const auto* exact = dynamic_cast<const PlaybackVideoPlayer*>(&editor().playback().player());
        ASSERT_NE(exact, nullptr);
        const auto atPlayhead = [exact] {
            const double at = exact->currentFrameTime();
            // A frame counts only if no seek is in progress and its time is at most 1.0 s and less
            // than one 30 fps frame before it. Example: 0.98 passes, 0.96 is too early and 1.01 is
            // past the playhead.
            return !exact->isSeeking() && at <= 1.0 && 1.0 - at < 1.0 / 30;
        };
        const auto showing = [&](QSize picture) {
            return waitUntil([&] {
                // All of these must hold at once. A frame must have arrived since the spy was
                // made, it must be the frame at the playhead, the preview must be current, and the
                // player's frame must have the expected size. The size is what tells the zoomed
                // request from the unzoomed one.
                return !frames.isEmpty() && atPlayhead() && preview->isCurrent()
                       && editor().playback().player().currentFrame().size() == picture;
            });
        };
        editor().playback().seek(1.0);
        ASSERT_TRUE(showing(c.zoomedPicture)) << "the preview never showed the frame at the playhead; the player's is "
                                              << editor().playback().player().currentFrame().width() << " wide";
        // Both sides are converted to RGB32 before comparing, so the preview's own format makes no
        // difference.
        const QImage shown = preview->frame().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(640, 360));

        const QString movie = bench.path("export.mp4");
        bool done = false;
        ExportOptions options;
        options.resolution = ExportResolution::p720;
        // The completion callback sets done. The wait below gets a much longer limit than the
        // others because the export has to encode.
        editor().exporter().export_(QUrl::fromLocalFile(movie), options, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
        const QString still = bench.path("still.png");
        // ffmpeg takes the single frame at 1.0 s, the time the preview shows. It is stretched to
        // 640x360 so the two pictures line up pixel for pixel.
        runFfmpeg({"-ss", "1.0", "-i", movie, "-frames:v", "1", still});
        const QImage exported = QImage(still).scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(exported.isNull());

        const double difference = meanDifference(shown, exported);
        // The limit of 6 allows for encoding loss. The unzoomed check below needs more than 12, so
        // the two states cannot both pass.
        EXPECT_LT(difference, 6.0) << "mean difference per channel between preview and export";

        // The same check fails for a picture without the zoom: the comparison sees the card.
        editor().document().setEvents({});
        // Clearing the events removes the zoom without a new seek. The preview recomposes, and the
        // player delivers the unzoomed size.
        ASSERT_TRUE(showing(c.unzoomedPicture));
        const QImage unzoomed = preview->frame().convertToFormat(QImage::Format_RGB32);
        // Without the zoom, the preview shows the card on its canvas, far from the zoomed export
        // frame.
        EXPECT_GT(meanDifference(unzoomed, exported), 12.0);
    }
}

// After a switch to a movie whose frames have a different size, the preview must compose for the
// new size, not keep the layout built for the first movie.
TEST_F(WorkspaceX11Test, AMovieOfAnotherShapeIsShownLaidOutForItsOwnPictures)
{
    QWidget window;
    auto* preview = new PreviewCanvas(editor().document(), editor().playback(), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
    window.resize(480, 270);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor().playback().seek(1.0);
    ASSERT_TRUE(
        waitUntil([&] { return preview->isCurrent() && !editor().playback().player().currentFrame().isNull(); }));
    // The first movie's frame size. The wait below uses it to tell when the rotated movie's frames
    // have arrived.
    const QSize landscape = editor().playback().player().frameSize();

    // The upright movie has another size: the card is laid out afresh for it.
    ASSERT_TRUE(bench.open(Clips::get().rotated));
    editor().playback().seek(1.0);
    ASSERT_TRUE(waitUntil([&] {
        return preview->isCurrent() && !editor().playback().player().currentFrame().isNull()
            && editor().playback().player().frameSize() != landscape;
    })) << "the preview never showed the upright movie";
    const QImage shown = preview->frame().convertToFormat(QImage::Format_RGB32);
    QImage expected;
    // A fresh compositor over the new scene composes the same player frame at the preview's time
    // and size. A mean difference under 0.5 shows the preview laid the frame out for the new
    // shape.
    Compositor::make(editor().document().scene(), shown.size())
        ->compose(editor().playback().player().currentFrame(), editor().playback().player().frameSize(),
                  preview->previewTime(), expected);
    expected = expected.convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(meanDifference(shown, expected), 0.5) << "the frame is the upright movie's, composed for its shape";
}

TEST_F(WorkspaceX11Test, DragsOnTheStripEditAndEachIsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(showTimeline());
    EditorTimeline& timeline = *shownTimeline;
    TimelineTrack* track = timeline.track();
    ASSERT_TRUE(waitUntil([&] { return track->width() > 100; }));
    editor().playback().seek(2.9);
    QCoreApplication::processEvents();
    // The layout is taken once, before any drag. Every case's pixels-per-second and the trim
    // handle's x therefore come from the unedited strip.
    const TrackLayout strip = track->layout();
    // Pixels per second of clip. Example: an axis 900 px wide over 3 s gives 300, so a travel of
    // 0.5 s becomes 150 px.
    const double perSecond = strip.axisWidth() / strip.clipDuration();
    const auto onScreen = [&](QPointF p) { return track->mapToGlobal(p.toPoint()); };

    struct Case {
        const char* name;
        std::function<QPointF()> grab;
        double travel;  // seconds
        std::function<double()> value;
        double expected;
    };
    // The cases run in order on one document, and each starts where the previous one left off
    // after its redo. The trim handle is grabbed at y 53 and moved 0.5 s, and should trim to 0.5.
    // The body is moved 0.4 s and should bring the zoom to 0.5. The grip is moved -0.6 s and
    // should leave a length of 1.2.
    const Case cases[] = {
        {"trim-in handle", [&] { return QPointF(strip.x(0), 53); }, 0.5,
         [&] { return editor().document().settings().trimStart; }, 0.5},
        {"segment body",
         [&] {
             // The grab point is computed when the case runs, from the zoom's current time and
             // length, so it follows earlier cases' edits.
             return strip.segment({find(zoom.id)->time, editor().focus().zoomLength(zoom.id), false}).body.center();
         },
         0.4, [&] { return find(zoom.id)->time; }, 0.5},
        {"segment grip",
         [&] {
             return strip.segment({find(zoom.id)->time, editor().focus().zoomLength(zoom.id), false}).grip.center();
         },
         -0.6, [&] { return editor().focus().zoomLength(zoom.id); }, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto eventsBefore = editor().document().events();
        const EditSettings settingsBefore = editor().document().settings();
        const QPointF from = c.grab();
        // The travel is rounded to whole pixels, so the result can be off by up to half a pixel's
        // worth of seconds. That is why the checks allow 0.01.
        const int travel = int(std::lround(c.travel * perSecond));
        dragOnScreen(onScreen(from), onScreen(from + QPointF(travel, 0)));
        ASSERT_TRUE(waitUntil([&] {
            // The wait also requires the gesture to have ended, so the undo below runs only after
            // the drag has been committed.
            return track->activeGesture() == TrackLayout::Part::none && std::abs(c.value() - c.expected) < 0.01;
        }, 10000)) << "value " << c.value() << ", expected " << c.expected;
        // A single undo must restore both the events and the settings exactly, which shows the
        // whole drag, with its many moves, was one step. The redo brings it back for the next
        // case.
        editor().document().undo();
        EXPECT_EQ(editor().document().events(), eventsBefore);
        EXPECT_EQ(editor().document().settings(), settingsBefore);
        editor().document().redo();
        EXPECT_NEAR(c.value(), c.expected, 0.01);
    }
}

TEST_F(WorkspaceX11Test, TypedTrimsShowTheValueInEffectOnceConfirmedOrLeft)
{
    ASSERT_NO_FATAL_FAILURE(showTimeline());
    EditorTimeline& timeline = *shownTimeline;
    const auto field = [&](const QString& name) -> QLineEdit* {
        for (auto* f : timeline.findChildren<QLineEdit*>())
            if (f->accessibleName() == name)
                return f;
        return nullptr;
    };
    const double duration = editor().document().duration();
    struct Case {
        const char* name;
        QString typed;
        const char* key;  // Return confirms in place; Tab leaves the field
        double trimStart, trimEnd;
    };
    // The cases run in order, each starting from the previous result. Typing 99 into trim end
    // clamps to the duration. Typing 25 into trim start clamps to 0.1 s before the end. Typing -4
    // and pressing Tab clamps the start to 0. Typing 0.05 into trim end gives 0.1, the same 0.1 s
    // above a start of 0.
    const Case cases[] = {
        {"Trim end in seconds", "99", "Return", 0, duration},
        {"Trim start in seconds", "25", "Return", duration - 0.1, duration},
        {"Trim start in seconds", "-4", "Tab", 0, duration},
        {"Trim end in seconds", "0.05", "Tab", 0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.typed.toStdString() + " " + c.key);
        QLineEdit* typedInto = field(QString::fromLatin1(c.name));
        ASSERT_NE(typedInto, nullptr);
        // The timeline's window gets focus first so xdotool's keys reach it. After the click,
        // ctrl+a selects the old text so the typing replaces it.
        XdotoolDriver::focus(&timeline);
        XdotoolDriver::click(typedInto);
        ASSERT_TRUE(waitUntil([&] { return typedInto->hasFocus(); }));
        XdotoolDriver::key(&timeline, "ctrl+a");
        XdotoolDriver::type(&timeline, c.typed);
        // The test waits for the typed text before sending the key, so Return or Tab cannot arrive
        // ahead of the characters.
        ASSERT_TRUE(waitUntil([&] { return typedInto->text() == c.typed; }));
        XdotoolDriver::key(&timeline, c.key);
        // settings is re-read inside the wait, so the failure message prints the last values the
        // wait saw.
        const EditSettings* settings = &editor().document().settings();
        EXPECT_TRUE(waitUntil([&] {
            settings = &editor().document().settings();
            return std::abs(settings->trimStart - c.trimStart) < 1e-6 && std::abs(settings->trimEnd - c.trimEnd) < 1e-6;
        })) << "trim "
            << settings->trimStart << " to " << settings->trimEnd;
        // Both fields read what is in effect, the one typed into too.
        for (const auto& [name, value] :
             {std::pair{"Trim start in seconds", c.trimStart}, std::pair{"Trim end in seconds", c.trimEnd}})
            EXPECT_TRUE(waitUntil([&] {
                // Each field must show the value in effect, in the current locale with two
                // decimals. Example: 0.1 appears as 0.10 where the decimal separator is a point.
                // The field typed into is rewritten as well, so -4 then reads 0.00.
                return field(QString::fromLatin1(name))->text() == QLocale().toString(value, 'f', 2);
            })) << name
                << " shows " << field(QString::fromLatin1(name))->text().toStdString();
        // Return must leave the focus in the field, and Tab must move it away.
        EXPECT_EQ(typedInto->hasFocus(), std::string(c.key) == "Return");
    }
}

TEST_F(WorkspaceX11Test, ClickedColourAndRatioReachThePreviewAndTheSavedProject)
{
    EditorModel& editor = bench.model();
    // Without the zoom the canvas shows around the card all the time.
    editor.document().setEvents({});
    MemoryPreferencesStore store;
    CanvasPresets presets(store);
    ContentState state(editor);

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* preview = new PreviewCanvas(editor.document(), editor.playback());
    auto* column = new PreviewColumn(editor.document(), state, preview, &window);
    row->addWidget(column, 1);
    auto* inspector = new StudioInspector(QStringLiteral("Canvas"), QStringLiteral("rectangle.inset.filled"),
                                          QStringLiteral("Shape the frame. Set the mood."), &window);
    auto* page = new CanvasTab(editor.document(), presets);
    inspector->setContent(page);
    inspector->setFixedWidth(340);
    row->addWidget(inspector);
    window.resize(1100, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor.playback().seek(1.0);
    ASSERT_TRUE(waitUntil([&] { return preview->isCurrent() && !preview->frame().isNull(); }));
    const QSize wide = preview->frame().size();
    // The canvas starts at 16:9 within 0.02. Example: 640x360 gives about 1.778. This is the
    // baseline the square choice is checked against.
    EXPECT_NEAR(double(wide.width()) / wide.height(), 16.0 / 9.0, 0.02);

    // A colour background: the kind from its menu, then a swatch.
    choose(picker(page, QStringLiteral("Gradient")), QStringLiteral("Color"));
    // The check is on the document's setting, not the menu, so it proves the click changed the
    // edit.
    ASSERT_TRUE(waitUntil([&] { return editor.document().settings().backgroundKind == BackgroundKind::solid; }));
    StudioColorSwatch* red = nullptr;
    for (auto* swatch : page->findChildren<StudioColorSwatch*>())
        if (swatch->accessibleName() == QStringLiteral("Color #F24B59"))
            red = swatch;
    ASSERT_NE(red, nullptr);
    // The swatch is waited for until it is visible. The form is then scrolled to it so the xdotool
    // click lands where the swatch is drawn.
    ASSERT_TRUE(waitUntil([&] { return red->isVisible(); }));
    inspector->form()->ensureWidgetVisible(red);
    QCoreApplication::processEvents();
    XdotoolDriver::click(red);
    ASSERT_TRUE(waitUntil([&] { return editor.document().settings().solidColor == 0xF24B59u; }));
    // The canvas around the card is that red.
    ASSERT_TRUE(waitUntil([&] {
        if (!preview->isCurrent())
            return false;
        // The pixel at (4, 4) is read from the canvas area outside the card. The summed channel
        // error against F2, 4B, 59 must stay under 12, which allows for scaling and colour
        // conversion.
        const QColor corner = preview->frame().pixelColor(4, 4);
        return std::abs(corner.red() - 0xF2) + std::abs(corner.green() - 0x4B) + std::abs(corner.blue() - 0x59) < 12;
    })) << "the preview never showed the red canvas";

    // A square canvas.
    inspector->form()->ensureWidgetVisible(picker(page, QStringLiteral("Fit content")));
    QCoreApplication::processEvents();
    // The entry's text contains a middle dot, so it is built from UTF-8 to match the action's
    // text.
    choose(picker(page, QStringLiteral("Fit content")), QString::fromUtf8("1:1 · Square"));
    ASSERT_TRUE(waitUntil([&] { return editor.document().settings().aspect == AspectRatio::square; }));
    ASSERT_TRUE(waitUntil([&] {
        const QSize size = preview->frame().size();
        // The frame counts as square when width and height are within one pixel, which allows for
        // rounding.
        return preview->isCurrent() && std::abs(size.width() - size.height()) <= 1;
    })) << "the preview never became square";

    // Both changes are in the saved project.
    const QString path = bench.path(QStringLiteral("canvas.sablewick.json"));
    // finishSaving comes after saveProject so the file is complete before it is read back.
    editor.document().saveProject(QUrl::fromLocalFile(path));
    editor.document().finishSaving();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json project = nlohmann::json::parse(file.readAll().toStdString());
    // The file stores the aspect as the text "1:1", the background kind as "Color" and the colour
    // as the integer 0xF24B59.
    EXPECT_EQ(project.at("settings").at("aspect"), "1:1");
    EXPECT_EQ(project.at("settings").at("backgroundKind"), "Color");
    EXPECT_EQ(project.at("settings").at("solidColor"), 0xF24B59);
}

TEST_F(WorkspaceX11Test, ClicksInTheInspectorChangeTheZoomTheMusicThePreviewAndTheSavedProject)
{
    // A music folder with one tone file is created. ScopedRoots points resource lookup at these
    // assets for the rest of the test.
    QDir(bench.path("assets/Music")).mkpath(".");
    makeTone(bench.path("assets/Music"), "daylight.m4a", 0.5);
    // The roots apply only while this object lives, so they end with the test.
    ResourceLookup::ScopedRoots roots{{bench.path("assets")}};
    ContentState state(editor());
    // With the zoom selected, the Focus page's options and its amount slider act on that point.
    state.setSelectedPoint(zoom.id);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* preview = new PreviewCanvas(editor().document(), editor().playback(), &window);
    preview->setFixedSize(480, 270);
    layout->addWidget(preview, 0, Qt::AlignTop);
    auto* focus = new FocusTab(editor().document(), editor().focus(), state, &window);
    focus->setFixedWidth(332);
    layout->addWidget(focus, 0, Qt::AlignTop);
    auto* audio = new AudioTab(
        editor().document(), editor().playback(), state, [](QWidget*) { return std::nullopt; }, &window);
    audio->setFixedWidth(332);
    layout->addWidget(audio, 0, Qt::AlignTop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor().playback().seek(1.0);
    ASSERT_TRUE(
        waitUntil([&] { return preview->isCurrent() && !editor().playback().player().currentFrame().isNull(); }));
    const QImage before = preview->frame().convertToFormat(QImage::Format_RGB32);

    // A click at the far end of the selected zoom's amount track gives it the largest amount.
    StudioSlider* amount = focus->zoomOptions()->amountSlider();
    // The click lands 3 px inside the slider's right end at mid-height, where the track gives its
    // largest amount. The wait accepts any amount above 3.9.
    XdotoolDriver::clickAt(amount->mapToGlobal(QPoint(amount->width() - 3, amount->height() / 2)));
    ASSERT_TRUE(waitUntil([&] { return find(zoom.id)->zoomStrength.value_or(0) > 3.9; }))
        << "the zoom's own amount after the click: " << find(zoom.id)->zoomStrength.value_or(0);
    // Only the point's own zoomStrength may change. The edit-wide amount must stay at the
    // EditSettings default, which shows the slider edits the selected point.
    EXPECT_DOUBLE_EQ(editor().document().settings().zoomStrength, EditSettings().zoomStrength)
        << "the edit's amount stays";
    ASSERT_TRUE(waitUntil([&] { return preview->isCurrent(); }));
    const QImage closer = preview->frame().convertToFormat(QImage::Format_RGB32);
    // A mean change above 6 per channel shows the preview recomposed with the stronger zoom.
    EXPECT_GT(meanDifference(before, closer), 6.0) << "the preview zooms in further";

    // A click on a library track makes it the edit's music.
    StudioMusicRow* daylight = audio->libraryRows()[1];
    // The click goes to the row's tile. The document's music choice then confirms that this row is
    // the daylight track.
    XdotoolDriver::click(daylight->tile());
    ASSERT_TRUE(waitUntil([&] { return editor().document().settings().musicChoice == MusicChoice::daylight; }));
    EXPECT_TRUE(daylight->isSelected());

    const QString saved = bench.path("Clicked.sablewick.json");
    editor().document().saveProject(QUrl::fromLocalFile(saved));
    editor().document().finishSaving();
    // The saved file is read back through ProjectFile. The one event must keep its stronger
    // amount, and the music choice must persist.
    const FocusProject project = ProjectFile::readProject(saved);
    ASSERT_EQ(project.events.size(), 1u);
    EXPECT_GT(project.events[0].zoomStrength.value_or(0), 3.9);
    EXPECT_EQ(project.settings.musicChoice, MusicChoice::daylight);
}

TEST_F(WorkspaceX11Test, TheWheelScrollsTheInspectorOverItsControlsAndMovesOnlyAFocusedSlider)
{
    MemoryPreferencesStore store;
    CanvasPresets presets{store};
    StudioInspector inspector(QStringLiteral("Canvas"), QStringLiteral("rectangle.inset.filled"),
                              QStringLiteral("Shape the frame. Set the mood."));
    auto* tab = new CanvasTab(editor().document(), presets);
    inspector.setContent(tab);
    inspector.resize(340, 420);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    // The inspector's window gets focus so the pointer moves and wheel clicks that follow reach
    // it.
    XdotoolDriver::focus(&inspector);

    StudioSlider* slider = nullptr;
    for (auto* field : tab->findChildren<StudioSliderField*>())
        for (auto* label : field->findChildren<StudioLabel*>())
            if (label->text() == QStringLiteral("Canvas spacing"))
                slider = field->slider();
    ASSERT_NE(slider, nullptr);
    QScrollArea* page = inspector.form();
    // The page scrolls so the slider is in view with 60 px of room above and below it. The page
    // must then have somewhere to scroll.
    page->ensureWidgetVisible(slider, 0, 60);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than the inspector";
    // Towards the side with room to scroll.
    const bool down = bar->value() < bar->maximum();
    // In X, buttons 4 and 5 are the wheel turning up and down, and xdotool sends them as clicks.
    const QString wheel = down ? QStringLiteral("5") : QStringLiteral("4");
    const auto wheelOver = [&](QWidget* w, int turns) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        // The pointer moves to the widget's centre, and the wheel button is clicked `turns` times
        // with --repeat.
        XdotoolDriver::run({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
                            "--repeat", QString::number(turns), wheel});
    };

    const EditSettings before = editor().document().settings();
    const int scrolledFrom = bar->value();
    wheelOver(slider, 2);
    // The page must move in the chosen direction while the settings stay unchanged. An unfocused
    // slider under the pointer passes the wheel on to the page.
    ASSERT_TRUE(waitUntil([&] { return bar->value() != scrolledFrom; })) << "the page did not scroll";
    EXPECT_EQ(down, bar->value() > scrolledFrom);
    // Pending edits are flushed before the comparison, so any change the wheel made would show in
    // the settings.
    editor().document().flushPendingEdits();
    EXPECT_EQ(editor().document().settings(), before) << "the wheel crossed the slider without moving it";
    EXPECT_FALSE(slider->hasFocus());

    // The pickers and segments on the page let the wheel pass the same way.
    const auto visibleOnPage = [&](QWidget* w) {
        return w->isVisible()
            && page->viewport()->rect().contains(QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()));
    };
    QList<QWidget*> others;
    for (auto* w : tab->findChildren<StudioMenuPicker*>())
        others << w;
    for (auto* w : tab->findChildren<StudioSegments*>())
        others << w;
    for (QWidget* other : others) {
        page->ensureWidgetVisible(other, 0, 60);
        // A control that cannot be brought fully into view is skipped. Once the bar reaches its
        // end in the chosen direction, another turn could not move it, so the remaining controls
        // are skipped too.
        if (!visibleOnPage(other) || bar->value() == (down ? bar->maximum() : bar->minimum()))
            continue;
        const int from = bar->value();
        wheelOver(other, 1);
        // The class name in the message shows which kind of control kept the wheel.
        EXPECT_TRUE(waitUntil([&] { return bar->value() != from; })) << other->metaObject()->className();
    }
    editor().document().flushPendingEdits();
    EXPECT_EQ(editor().document().settings(), before);
    // The only step is still the zoom that the set-up added.
    editor().document().undo();
    EXPECT_TRUE(editor().document().events().empty());
    EXPECT_FALSE(editor().document().canUndo());

    // Focused, the slider takes the wheel for itself and the page stays.
    page->ensureWidgetVisible(slider, 0, 60);
    // TabFocusReason gives the slider keyboard focus as a Tab press would. The wait confirms the
    // focus before the wheel turns.
    slider->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return slider->hasFocus(); }));
    const int pageAt = bar->value();
    wheelOver(slider, 2);
    // With focus, the spacing setting must change while the bar stays at pageAt, so the slider
    // keeps the wheel for itself.
    ASSERT_TRUE(waitUntil([&] { return editor().document().settings().canvasPadding != before.canvasPadding; }))
        << "a focused slider moves with the wheel";
    EXPECT_EQ(bar->value(), pageAt);
}

}  // namespace
}  // namespace sablewick::test
