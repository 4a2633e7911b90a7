/*
 * Tests the screenshot editor window against one real ScreenshotModel, with a TestSession that
 * forwards image opens to that model and only counts captures, imports, pastes and relaunches. The
 * fixture's constructor writes a 400×300 image into a temporary folder and builds the model and
 * session; open() then loads the image if asked and shows an active window over them. Helpers turn
 * image fractions into canvas widget points and send mouse events straight to the canvas.
 * undoSteps() advances the fake scheduler past the coalescing delay and counts undo steps. Tests
 * read the view's actions, the model's annotations and the session's counters.
 */
#include "AnnotationFixture.h"
#include "preferences/FakeSystemAppearance.h"
#include "support/FakeScheduler.h"
#include "support/PostedEvents.h"
#include "support/TemporaryEnvironment.h"

#include "components/StudioButton.h"
#include "components/StudioInspector.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/WidgetFit.h"
#include "components/WindowSheet.h"
#include "document/CanvasStyle.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "screenshoteditor/CropPanel.h"
#include "screenshoteditor/ImageCanvasGeometry.h"
#include "screenshoteditor/ImageCanvasView.h"
#include "components/StudioSwitch.h"
#include "screenshoteditor/ImageEditorSession.h"
#include "screenshoteditor/MarkupPanel.h"
#include "screenshoteditor/ScreenshotEditorView.h"
#include "screenshots/ScreenshotModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace sablewick {
namespace {

using test::mark;

// The session as the window meets it: images open in the one real model; what reaches further
// (captures, the relaunch) is only counted.
class TestSession final : public ImageEditorSession {
public:
    // Keeps a reference only, so the model must outlive the session; the fixture declares model
    // before session, so members are destroyed in the opposite order and the model goes last.
    explicit TestSession(ScreenshotModel& model) : m_model(model) {}
    ScreenshotModel& screenshot() override { return m_model; }
    // Records the options and captures nothing.
    void captureScreenshot(const ScreenshotCaptureOptions& options) override { captures.push_back(options); }
    // No value lets the capture sheet's pointer switch work; a reason disables the switch, as the
    // capture sheet test checks.
    std::optional<QString> pointerAlwaysShown() const override { return pointerShown; }
    void importImage() override { ++imports; }
    // The URL is recorded first, then the real model opens it, so a drop both shows up in `opened`
    // and takes the window out of its empty state.
    void openImage(const QUrl& url) override
    {
        opened.push_back(url);
        m_model.open(url);
    }
    void pasteImage() override { ++pastes; }
    bool hasInstalledUpdate() const override { return update; }
    // Always refuses the relaunch, which is why the update banner test expects the banner to stay
    // after clicking Save and Reopen.
    bool saveAndReopenForUpdate() override
    {
        ++reopens;
        return false;
    }
    void windowAppeared() override { ++appeared; }

    // Public so tests can read and set them directly.
    std::vector<ScreenshotCaptureOptions> captures;
    std::vector<QUrl> opened;
    int imports = 0;
    int pastes = 0;
    int reopens = 0;
    int appeared = 0;
    bool update = false;
    std::optional<QString> pointerShown;  // the capture's reason to show the pointer always

private:
    ScreenshotModel& m_model;
};

class ScreenshotEditorViewTest : public ::testing::Test {
protected:
    // The state directory variable is set before any model is made and points inside the temporary
    // folder, which QTemporaryDir removes when the fixture ends.
    ScreenshotEditorViewTest()
    {
        environment.set("SABLEWICK_STATE_DIRECTORY", dir.filePath(QStringLiteral("state")).toStdString());
        // Width 400 is what the recovery test checks after reopening; the file name gives the
        // window title "Shot 1" and the proposed export name "Shot 1-edited.png".
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(0xFF3366CC);
        imagePath = dir.filePath(QStringLiteral("Shot 1.png"));
        EXPECT_TRUE(image.save(imagePath));
        // The model's delayed work runs on the fake scheduler, so it happens only when a test
        // advances it, as undoSteps does.
        ScreenshotModelServices services;
        services.scheduler = &scheduler;
        model = std::make_unique<ScreenshotModel>(services);
        session = std::make_unique<TestSession>(*model);
    }

    // The save-name callback records each proposed name and returns exportPath as it stands at
    // call time, so a test must set exportPath before exporting.
    ScreenshotEditorServices services()
    {
        return {session.get(), &preferences, &presets,
                [this](const QString& proposed, ScreenshotFormat) -> std::optional<QString> {
                    proposedNames.push_back(proposed);
                    return exportPath;
                },
                {}};
    }

    // A shown, active window over the model.
    ScreenshotEditorView& open(bool withImage = true)
    {
        // The model finishes opening on its own schedule, so the window is built only after it has
        // settled.
        if (withImage) {
            EXPECT_TRUE(model->open(QUrl::fromLocalFile(imagePath)));
            EXPECT_TRUE(QTest::qWaitFor([this] { return !model->isOpening(); }));
        }
        // Assigning replaces any earlier window; a test that calls open() twice gets a fresh
        // window over the same model.
        window = std::make_unique<ScreenshotEditorWindow>(services());
        window->resize(1300, 860);
        window->show();
        window->activateWindow();
        // Key clicks such as Escape are sent later and expect an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Lets the layout and first paint settle before tests measure widgets.
        QApplication::processEvents();
        return *window->view();
    }

    ImageCanvasView& canvas() { return *window->view()->canvas(); }

    // A point of the source picture in the canvas widget's coordinates.
    QPointF at(double x, double y)
    {
        // Maps a zero-size rect at the given image fractions through the preview geometry for the
        // current settings, then shifts it by the canvas rect's corner into widget coordinates.
        const QRectF rect = canvas().canvasRect();
        return rect.topLeft()
            + ImageCanvasGeometry::previewRect({x, y, 0, 0}, model->sourceSize(), rect.size(), model->settings()).topLeft();
    }

    void mouse(QEvent::Type type, QPointF point, Qt::MouseButtons buttons)
    {
        // The changing button is always Left; `buttons` carries the held state, so callers pass
        // LeftButton for press and move and NoButton for release.
        QMouseEvent event(type, point, canvas().mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers at once, so the model already reflects the gesture when this returns.
        QApplication::sendEvent(&canvas(), &event);
    }

    int undoSteps()
    {
        // Moving just past the coalescing delay turns pending edits into a step. It then undoes
        // everything, changing the model, and stops after 50 undos.
        scheduler.advance(ScreenshotModel::coalesceDelay + 0.01);
        int steps = 0;
        while (model->canUndo() && steps < 50) {
            model->undo();
            ++steps;
        }
        return steps;
    }

    // Replaces all marks and flushes at once, so the placing is one undo step without waiting for
    // the delay.
    void place(std::vector<ScreenshotAnnotation> marks)
    {
        model->setAnnotations(std::move(marks));
        model->flushEdits();
    }

    // Declaration order matters: store comes before preferences and presets, which take it at
    // initialization, and model, session, window are destroyed window first.
    QTemporaryDir dir;
    test::ScopedEnvironment environment;
    test::FakeScheduler scheduler;
    MemoryPreferencesStore store;
    AppPreferences preferences{store, std::make_shared<test::FakeSystemAppearance>()};
    CanvasPresets presets{store};
    QString imagePath;
    std::unique_ptr<ScreenshotModel> model;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<ScreenshotEditorWindow> window;
    // Unset until a test chooses the file an export should write.
    std::optional<QString> exportPath;
    QStringList proposedNames;
};

// The Continue button appears only when a recovery copy exists, and clicking it restores that
// copy's image and marks.
TEST_F(ScreenshotEditorViewTest, EmptyStateOffersTheLastEditOnlyWhileItsCopyExists)
{
    ScreenshotEditorView& view = open(false);
    EXPECT_TRUE(view.isShowingEmptyState());
    EXPECT_EQ(window->windowTitle(), "Image Studio");
    EXPECT_EQ(view.subtitle(), QString::fromUtf8("Screenshot · Project saved"));
    EXPECT_FALSE(view.continueButton()->isVisible());
    // Each open() shows the window once.
    EXPECT_EQ(session->appeared, 1);
    // Commands that need an image are disabled; opening files and the inspector are not.
    for (const char* name : {"tool.Arrow", "save", "projectOptions", "copyImage", "export"})
        EXPECT_FALSE(view.action(name)->isEnabled()) << name;
    EXPECT_TRUE(view.action("open")->isEnabled());
    EXPECT_TRUE(view.action("inspector")->isEnabled());

    // Another edit leaves its recovery copy behind; the empty state asks for it each time it is drawn.
    {
        // A second model leaves a recovery copy with one arrow and is destroyed before the view
        // redraws.
        ScreenshotModelServices services;
        services.scheduler = &scheduler;
        ScreenshotModel earlier(services);
        ASSERT_TRUE(earlier.open(QUrl::fromLocalFile(imagePath)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !earlier.isOpening(); }));
        earlier.setAnnotations({mark(ScreenshotTool::arrow, 0.1, 0.1, 0.5, 0.5)});
        earlier.flushEdits();
        ASSERT_TRUE(QFile::exists(ScreenshotModel::recoveryPath()));
    }
    // Triggering the inspector is only a way to force a redraw, which re-checks for the copy.
    view.action("inspector")->trigger();  // any redraw
    EXPECT_TRUE(view.continueButton()->isVisible());

    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isOpening(); }));
    // The restored image is the 400-wide fixture image with its one arrow.
    ASSERT_TRUE(model->source().width() == 400);
    ASSERT_EQ(model->annotations().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isShowingEmptyState(); }, 5000));
    EXPECT_EQ(window->windowTitle(), "Shot 1");
    EXPECT_TRUE(view.action("export")->isEnabled());
}

TEST_F(ScreenshotEditorViewTest, AnUnreadableCopyLeavesTheEmptyStateWithTheModelsNotice)
{
    // The folder may not exist yet, so it is created before writing bytes that are no project.
    QDir().mkpath(QFileInfo(ScreenshotModel::recoveryPath()).absolutePath());
    QFile garbage(ScreenshotModel::recoveryPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a project");
    garbage.close();
    ScreenshotEditorView& view = open(false);
    ASSERT_TRUE(view.continueButton()->isVisible());
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    auto* notice = view.findChild<StudioLabel*>("emptyNotice");
    ASSERT_TRUE(notice);
    // The notice may appear after the click returns, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 5000));
    EXPECT_TRUE(view.isShowingEmptyState());
    EXPECT_TRUE(notice->text().startsWith("Could not open screenshot project: ")) << notice->text().toStdString();
}

// Choosing a panel can change the tool, and choosing a tool can change the panel, but not always
// the other way round.
TEST_F(ScreenshotEditorViewTest, PagesToolsAndEscapeFollowEachOther)
{
    ScreenshotEditorView& view = open();
    EXPECT_EQ(view.tool(), ScreenshotTool::select);
    EXPECT_EQ(view.panel(), ImagePanel::canvas);
    EXPECT_EQ(view.footerHint()->text(), "Select or drag an annotation");

    // The Crop page selects the crop tool; returning to Canvas keeps it.
    view.choosePanel(ImagePanel::crop);
    EXPECT_EQ(view.tool(), ScreenshotTool::crop);
    EXPECT_TRUE(qobject_cast<CropPanel*>(view.inspectorPage()));
    view.choosePanel(ImagePanel::canvas);
    EXPECT_EQ(view.tool(), ScreenshotTool::crop) << "leaving the Crop page keeps its tool";

    // A drawing tool opens the Markup page with its own hint.
    view.action("tool.Arrow")->trigger();
    EXPECT_EQ(view.tool(), ScreenshotTool::arrow);
    EXPECT_EQ(view.panel(), ImagePanel::markup);
    EXPECT_TRUE(qobject_cast<MarkupPanel*>(view.inspectorPage()));
    EXPECT_EQ(view.footerHint()->text(), QString::fromUtf8("Arrow · Drag on the image"));
    view.action("tool.Select")->trigger();
    EXPECT_EQ(view.panel(), ImagePanel::markup) << "select leaves the page alone";

    // Escape returns to select and keeps the selection.
    place({mark(ScreenshotTool::rectangle, 0.2, 0.2, 0.5, 0.5)});
    // The rectangle spans 0.2 to 0.5, so a click at 0.3 lands inside it and selects it.
    mouse(QEvent::MouseButtonPress, at(0.3, 0.3), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0.3, 0.3), Qt::NoButton);
    ASSERT_EQ(view.selected(), model->annotations()[0].id);
    // Escape from the crop tool returns to select without clearing the selection.
    view.action("tool.Crop")->trigger();
    QTest::keyClick(&canvas(), Qt::Key_Escape);
    EXPECT_EQ(view.tool(), ScreenshotTool::select);
    EXPECT_EQ(view.selected(), model->annotations()[0].id);
    EXPECT_TRUE(view.action("tool.Select")->isChecked());
}

// At the size the application opens the window at and at its smallest, empty or holding an
// image, the canvas page shows its ratio picker whole.
TEST_F(ScreenshotEditorViewTest, TheRatioPickerIsNeverCut)
{
    // The empty and image cases each get a fresh window, and each window is checked at two sizes.
    for (bool withImage : {false, true}) {
        ScreenshotEditorView& view = open(withImage);
        for (QSize size : {QSize(1280, 840), ScreenshotEditorView::minimumWindowSize}) {
            SCOPED_TRACE(testing::Message()
                         << (withImage ? "image " : "empty ") << size.width() << "x" << size.height());
            window->resize(size);
            QApplication::processEvents();
            ASSERT_EQ(window->size(), size);
            QWidget* picker = nullptr;
            // The last picker named "Aspect ratio" is kept.
            for (auto* candidate : view.findChildren<StudioMenuPicker*>())
                if (candidate->accessibleName() == "Aspect ratio")
                    picker = candidate;
            // An empty string means clippingOf found nothing cut.
            EXPECT_EQ(test::clippingOf(picker), "");
        }
    }
}

// The toolbar shows tools as symbols only: a tool without a drawable symbol would fall back to its
// title and stand out as a word among the symbols.
TEST_F(ScreenshotEditorViewTest, EveryToolButtonShowsASymbolAndNoWord)
{
    ScreenshotEditorView& view = open();
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("imageToolbar"));
    ASSERT_TRUE(toolbar);
    // Each tool's action is found by "tool." plus its title, so a missing action fails the
    // assertion for that tool.
    for (ScreenshotTool tool : EnumCases<ScreenshotTool>::cases) {
        QAction* action = view.action(QStringLiteral("tool.") + title(tool));
        ASSERT_TRUE(action) << storedValue(tool);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_TRUE(button) << storedValue(tool);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << storedValue(tool);
        // A null 16-pixel pixmap means the icon has nothing to draw.
        EXPECT_FALSE(button->icon().pixmap(16).isNull()) << storedValue(tool) << " shows its title instead";
    }
}

TEST_F(ScreenshotEditorViewTest, EscapeInTheWindowStopsAMoveForTheRestOfThePress)
{
    ScreenshotEditorView& view = open();
    const ScreenshotAnnotation box = mark(ScreenshotTool::rectangle, 0.2, 0.2, 0.5, 0.5);
    place({box});
    // Pressing inside the box and moving by (0.1, 0.05) changes it during the drag, before
    // release.
    mouse(QEvent::MouseButtonPress, at(0.3, 0.3), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(0.4, 0.35), Qt::LeftButton);
    EXPECT_NE(model->annotations()[0], box);
    // The key goes to the window, wherever the focus is: here the inspector.
    view.inspector()->setFocus();
    // Escape sent to the inspector still restores the box, showing the window handles it whatever
    // has focus.
    QTest::keyClick(view.inspector(), Qt::Key_Escape);
    EXPECT_EQ(model->annotations()[0], box);
    // Moves for the rest of the cancelled press leave the box as placed.
    mouse(QEvent::MouseMove, at(0.6, 0.6), Qt::LeftButton);
    EXPECT_EQ(model->annotations()[0], box) << "nothing moves until a new press";
    mouse(QEvent::MouseButtonRelease, at(0.6, 0.6), Qt::NoButton);
    EXPECT_EQ(model->annotations()[0], box);
    // Only the placing is a step; the cancelled drag recorded none.
    EXPECT_EQ(undoSteps(), 1) << "only the placing";

    // A new press moves again.
    place({box});
    mouse(QEvent::MouseButtonPress, at(0.3, 0.3), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(0.4, 0.3), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0.4, 0.3), Qt::NoButton);
    EXPECT_NEAR(model->annotations()[0].x, 0.3, 1e-6);
}

TEST_F(ScreenshotEditorViewTest, ClicksOnMarksSelectWithoutMovingOrRecording)
{
    ScreenshotEditorView& view = open();
    // Each case gives where to press; the badge at 0.99 and the text near the bottom check marks
    // whose hit areas reach past the image edge.
    const struct {
        const char* name;
        ScreenshotAnnotation mark;
        QPointF press;
    } cases[] = {
        {"arrow", mark(ScreenshotTool::arrow, 0.2, 0.2, 0.6, 0.6), {0.4, 0.4}},
        {"badge past the right edge", mark(ScreenshotTool::number, 0.99, 0.5, 0.99, 0.5, "1"), {0.99, 0.5}},
        {"text past the bottom edge", mark(ScreenshotTool::text, 0.3, 0.97, 0.3, 0.97, "Long text here"), {0.32, 0.98}},
    };
    for (const auto& c : cases) {
        place({c.mark});
        // Placing and undoing everything first clears steps left by earlier cases, so after the
        // second place a clean click leaves exactly one step to count.
        while (model->canUndo())
            model->undo();
        place({c.mark});
        mouse(QEvent::MouseButtonPress, at(c.press.x(), c.press.y()), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at(c.press.x(), c.press.y()), Qt::NoButton);
        EXPECT_EQ(view.selected(), c.mark.id) << c.name;
        EXPECT_EQ(model->annotations()[0], c.mark) << c.name;
        // A count above 1 means the click itself recorded a step.
        EXPECT_EQ(undoSteps(), 1) << c.name << ": the click recorded a step";
    }
}

TEST_F(ScreenshotEditorViewTest, DeletingTheSelectionIsOneStepAndNothingWithoutOne)
{
    ScreenshotEditorView& view = open();
    // With nothing selected, the delete action is disabled and deleteSelection leaves both marks.
    place({mark(ScreenshotTool::arrow, 0.1, 0.1, 0.3, 0.3), mark(ScreenshotTool::rectangle, 0.5, 0.5, 0.8, 0.8)});
    EXPECT_FALSE(view.action("deleteAnnotation")->isEnabled());
    view.deleteSelection();
    EXPECT_EQ(model->annotations().size(), 2u);

    // 0.6 lies inside the rectangle (0.5 to 0.8) and outside the arrow (0.1 to 0.3).
    mouse(QEvent::MouseButtonPress, at(0.6, 0.6), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0.6, 0.6), Qt::NoButton);
    // The test waits for the action to become enabled rather than expecting it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.action("deleteAnnotation")->isEnabled(); }, 5000));
    view.action("deleteAnnotation")->trigger();
    ASSERT_EQ(model->annotations().size(), 1u);
    EXPECT_EQ(model->annotations()[0].tool, ScreenshotTool::arrow);
    EXPECT_FALSE(view.selected());
    // One undo brings back the removed mark; the one step left is the placing.
    model->undo();
    EXPECT_EQ(model->annotations().size(), 2u) << "the removal is one step";
    EXPECT_EQ(undoSteps(), 1);
}

TEST_F(ScreenshotEditorViewTest, UndoThatRemovesTheSelectedMarkClearsTheSelection)
{
    ScreenshotEditorView& view = open();
    // A click with the number tool adds a badge and selects it; undoing that removal must drop the
    // selection.
    view.action("tool.Number")->trigger();
    mouse(QEvent::MouseButtonPress, at(0.5, 0.5), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0.5, 0.5), Qt::NoButton);
    ASSERT_EQ(model->annotations().size(), 1u);
    ASSERT_TRUE(view.selected());
    model->undo();
    EXPECT_TRUE(model->annotations().empty());
    EXPECT_FALSE(view.selected());
}

TEST_F(ScreenshotEditorViewTest, TheTextPromptAddsWhatWasTypedAtThePressAsOneStep)
{
    ScreenshotEditorView& view = open();
    view.action("tool.Text")->trigger();
    // Press and release differ, and the text must anchor at the press, as the x and y checks show.
    mouse(QEvent::MouseButtonPress, at(0.25, 0.4), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(0.5, 0.5), Qt::NoButton);
    AddTextPrompt* prompt = view.textPrompt();
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prompt));
    // Room for the title beside a title bar's icon and buttons, and for a line of words.
    const QFontMetrics metrics(prompt->font());
    // The title plus 200 pixels and 30 average characters set the smallest width the prompt and
    // its field may have.
    EXPECT_GE(prompt->width(), metrics.horizontalAdvance(prompt->windowTitle()) + 200);
    EXPECT_GE(prompt->field()->width(), 30 * metrics.averageCharWidth());
    EXPECT_FALSE(prompt->addButton()->isEnabled());
    // Add turns on for any non-empty text, a lone space included.
    QTest::keyClicks(prompt->field(), " ");
    EXPECT_TRUE(prompt->addButton()->isEnabled()) << "a space is a text";
    prompt->field()->clear();
    QTest::keyClicks(prompt->field(), "Look here");
    QTest::mouseClick(prompt->addButton(), Qt::LeftButton);
    ASSERT_EQ(model->annotations().size(), 1u);
    const ScreenshotAnnotation& text = model->annotations()[0];
    EXPECT_EQ(text.tool, ScreenshotTool::text);
    EXPECT_EQ(text.text, "Look here");
    EXPECT_NEAR(text.x, 0.25, 1e-6);
    EXPECT_NEAR(text.y, 0.4, 1e-6);
    EXPECT_EQ(text.color, 0xF05A67u);
    // The text is a step at once, before the scheduler is advanced.
    EXPECT_TRUE(model->canUndo()) << "a step at once, without the pause";
    EXPECT_EQ(undoSteps(), 1);

    // Cancel adds nothing.
    view.promptForText({0.5, 0.5});
    ASSERT_TRUE(view.textPrompt());
    QTest::keyClicks(view.textPrompt()->field(), "Never");
    view.textPrompt()->reject();
    EXPECT_TRUE(model->annotations().empty());
}

TEST_F(ScreenshotEditorViewTest, ResetCropIsOneStepAndNoneWithoutACrop)
{
    ScreenshotEditorView& view = open();
    // With no crop, reset records no step.
    view.resetCrop();
    EXPECT_FALSE(model->canUndo());
    EditSettings settings = model->settings();
    settings.cropLeft = 0.1;
    settings.cropBottom = 0.2;
    // Two crop edges are changed together so the test can show one undo brings both back.
    model->setSettings(settings);
    view.resetCrop();
    EXPECT_EQ(model->settings().cropLeft, 0);
    EXPECT_EQ(model->settings().cropBottom, 0);
    model->undo();
    EXPECT_EQ(model->settings().cropLeft, 0.1) << "the whole reset is one step";
    EXPECT_EQ(model->settings().cropBottom, 0.2);
}

// Where the capture shows the pointer whatever is asked (the desktop portal), the window's capture
// sheet says so rather than offering to leave it out.
TEST_F(ScreenshotEditorViewTest, TheCaptureSheetSaysWhenThePointerIsAlwaysShown)
{
    // No reason leaves the switch enabled; a reason disables it.
    for (const std::optional<QString>& reason : {std::optional<QString>(), std::optional<QString>("Always there.")}) {
        SCOPED_TRACE(reason.value_or("follows the switch").toStdString());
        session->pointerShown = reason;
        ScreenshotEditorView& view = open();
        view.showCaptureSheet();
        ASSERT_TRUE(view.captureSheet());
        auto* pointer = view.captureSheet()->findChild<StudioSwitch*>();
        ASSERT_TRUE(pointer);
        EXPECT_EQ(pointer->isEnabled(), !reason);
        // Closing the sheet and dropping the window lets the next case open a fresh one reading
        // the new reason.
        view.captureSheet()->closeFromCode();
        window.reset();
    }
}

TEST_F(ScreenshotEditorViewTest, ExportRunsAfterTheSheetAndWritesTheChosenFile)
{
    ScreenshotEditorView& view = open();
    place({mark(ScreenshotTool::rectangle, 0.2, 0.2, 0.6, 0.6)});
    // Set before exporting, since the save-name callback returns it.
    exportPath = dir.filePath("out.png");

    // Cancel never asks for a file.
    view.action("export")->trigger();
    ASSERT_TRUE(view.exportSheet());
    QTest::mouseClick(view.exportSheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.exportSheet(); }, 5000)) << "the sheet stayed";
    // Posted events are handled so that a file request, had one been posted, would already have
    // reached the callback.
    ASSERT_TRUE(test::handlePostedEvents());  // where a confirmed sheet's save panel would be asked for
    EXPECT_TRUE(proposedNames.isEmpty());

    view.action("export")->trigger();
    ASSERT_TRUE(view.exportSheet());
    EXPECT_EQ(view.exportSheet()->exportButton()->text(), "Export PNG");
    bool disabledWhileExporting = false;
    bool cardWhileExporting = false;
    // The state is sampled when the model reports export starting: body and toolbar disabled,
    // progress card shown and enabled.
    QObject::connect(model.get(), &ScreenshotModel::isExportingChanged, &view, [&] {
        if (model->isExporting()) {
            disabledWhileExporting = !view.body()->isEnabled() && !view.toolbar()->isEnabled();
            cardWhileExporting = view.progressCard()->isVisible() && view.progressCard()->isEnabled();
        }
    });
    // The spy exists before the click so a quick finish is not missed.
    QSignalSpy finished(model.get(), &ScreenshotModel::exportFinished);
    QTest::mouseClick(view.exportSheet()->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    // The name is the image's base name plus "-edited" and the PNG suffix.
    EXPECT_EQ(proposedNames, QStringList{"Shot 1-edited.png"});
    EXPECT_TRUE(disabledWhileExporting);
    EXPECT_TRUE(cardWhileExporting);
    EXPECT_TRUE(view.body()->isEnabled());
    EXPECT_FALSE(view.progressCard()->isVisible());
    QImageReader reader(*exportPath);
    EXPECT_EQ(reader.format(), "png");
    // The written size must match the renderer's output size at scale 1 for the current settings.
    EXPECT_EQ(reader.size(), ScreenshotRenderer::outputSize(model->sourceSize(), model->settings(), 1));
    EXPECT_EQ(view.footerNotice()->text(), "Saved out.png");
}

TEST_F(ScreenshotEditorViewTest, DropsOpenTheFirstFileAndNoneWhileExporting)
{
    ScreenshotEditorView& view = open(false);
    QImage other(120, 80, QImage::Format_RGB32);
    other.fill(Qt::white);
    const QString otherPath = dir.filePath("Other.png");
    ASSERT_TRUE(other.save(otherPath));
    // The lambda reports whether the view accepted the drop of the given URLs.
    const auto drop = [&](QList<QUrl> urls) {
        QMimeData data;
        data.setUrls(urls);
        // A drop reaches only the widget that took the drag when it entered.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        // The open happens after the drop event returns, so posted events are handled before
        // checking.
        EXPECT_TRUE(test::handlePostedEvents());  // the open follows the drop's answer
        return event.isAccepted();
    };
    // A drop with no URLs is refused.
    EXPECT_FALSE(drop({}));
    // Of two files only the first is opened, and it replaces the empty state.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(otherPath), QUrl::fromLocalFile(imagePath)}));
    ASSERT_EQ(session->opened.size(), 1u);
    EXPECT_EQ(session->opened[0], QUrl::fromLocalFile(otherPath));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isShowingEmptyState(); }, 5000));
    EXPECT_EQ(window->windowTitle(), "Other");

    // An export started directly keeps the model busy, and a drop during it is refused and opens
    // nothing.
    model->exportImage(QUrl::fromLocalFile(dir.filePath("out.png")), ScreenshotFormat::png, 0.92, 1, false);
    ASSERT_TRUE(model->isExporting());
    EXPECT_FALSE(drop({QUrl::fromLocalFile(imagePath)}));
    EXPECT_EQ(session->opened.size(), 1u);
    QSignalSpy finished(model.get(), &ScreenshotModel::exportFinished);
    // Waits for the export to end before teardown, unless it has already finished.
    EXPECT_TRUE(model->isExporting() == false || finished.wait(20000));
}

TEST_F(ScreenshotEditorViewTest, ClosingTheWindowTurnsPendingEditsIntoAStepAndWritesTheCopy)
{
    open();
    // Reads the recovery copy into a separate model and returns its mark count, or 99 if it could
    // not open, so a failed read never equals 1.
    const auto recovered = [&] {
        ScreenshotModelServices services;
        services.scheduler = &scheduler;
        ScreenshotModel reader(services);
        std::optional<bool> opened;
        reader.openProject(QUrl::fromLocalFile(ScreenshotModel::recoveryPath()), [&](bool ok) { opened = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }));
        return opened.value_or(false) ? reader.annotations().size() : std::size_t(99);
    };
    model->setAnnotations({mark(ScreenshotTool::arrow, 0.1, 0.1, 0.4, 0.4)});
    // The new mark is not flushed and the scheduler was not advanced, so the copy does not hold it
    // yet.
    EXPECT_NE(recovered(), 1u) << "the mark is still pending";
    // Closing turns the pending mark into a step and writes the copy, so it then holds one mark
    // and the model can undo it.
    window->close();
    EXPECT_EQ(recovered(), 1u);
    EXPECT_TRUE(model->canUndo());
    model->undo();
    EXPECT_TRUE(model->annotations().empty());
}

TEST_F(ScreenshotEditorViewTest, UpdateBannerFollowsTheCheckAndOffersTheRelaunch)
{
    ScreenshotEditorView& view = open();
    EXPECT_FALSE(view.updateBanner()->isVisible());
    // The banner follows each check: shown while the session reports an update, hidden once it
    // does not.
    session->update = true;
    view.checkForInstalledUpdate();
    ASSERT_TRUE(view.updateBanner()->isVisible());
    // The relaunch is refused by TestSession, so the click counts one reopen and the banner stays.
    QTest::mouseClick(view.updateBanner()->findChild<StudioButton*>("saveAndReopen"), Qt::LeftButton);
    EXPECT_EQ(session->reopens, 1);
    EXPECT_TRUE(view.updateBanner()->isVisible()) << "a refused relaunch leaves the banner";
    session->update = false;
    view.checkForInstalledUpdate();
    EXPECT_FALSE(view.updateBanner()->isVisible());
}

TEST_F(ScreenshotEditorViewTest, ConfigurableKeysFollowThePreferences)
{
    ScreenshotEditorView& view = open();
    const QKeySequence exportKeys = view.action("export")->shortcut();
    EXPECT_FALSE(exportKeys.isEmpty());
    // While the settings window records a shortcut, no command keeps its keys.
    preferences.setShortcutCapture(StudioShortcutAction::export_);
    EXPECT_TRUE(view.action("export")->shortcut().isEmpty());
    EXPECT_TRUE(view.action("deleteAnnotation")->shortcut().isEmpty());
    preferences.setShortcutCapture(std::nullopt);
    EXPECT_EQ(view.action("export")->shortcut(), exportKeys);
    // Paste is fixed.
    EXPECT_EQ(view.action("hiddenPaste")->shortcut(), QKeySequence(QKeySequence::Paste));
}

}  // namespace
}  // namespace sablewick
