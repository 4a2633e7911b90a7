#include "mainwindow/XdotoolDriver.h"
#include "preferences/FakeSystemAppearance.h"
#include "support/TemporaryEnvironment.h"

#include "components/StudioButton.h"
#include "components/StudioInspector.h"
#include "components/StudioTextField.h"
#include "document/CanvasStyle.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "screenshoteditor/ImageCanvasGeometry.h"
#include "screenshoteditor/ImageCanvasView.h"
#include "screenshoteditor/ImageEditorSession.h"
#include "screenshoteditor/MarkupPanel.h"
#include "screenshoteditor/MarkupPresenter.h"
#include "screenshoteditor/ScreenshotSetupSheet.h"
#include "screenshoteditor/ScreenshotEditorView.h"
#include "screenshots/ScreenshotModel.h"
#include "screenshots/ScreenshotRenderer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace sablewick {
namespace {

using test::XdotoolDriver;

class OpenOnlySession final : public ImageEditorSession {
public:
    explicit OpenOnlySession(ScreenshotModel& model) : m_model(model) {}
    ScreenshotModel& screenshot() override { return m_model; }
    void captureScreenshot(const ScreenshotCaptureOptions& options) override { captured.push_back(options); }
    std::optional<QString> pointerAlwaysShown() const override { return std::nullopt; }
    void importImage() override {}
    void openImage(const QUrl& url) override { m_model.open(url); }
    void pasteImage() override {}
    bool hasInstalledUpdate() const override { return false; }
    bool saveAndReopenForUpdate() override { return false; }
    void windowAppeared() override {}

    std::vector<ScreenshotCaptureOptions> captured;

private:
    ScreenshotModel& m_model;
};

constexpr QRgb sourceGrey = 0xFF808080;
constexpr RgbColor markColour = 0xF05A67;

// Pixels of `image` within `rect` that show the marks' colour.
int markPixels(const QImage& image, QRect rect)
{
    const QColor want = QColor::fromRgb(QRgb(markColour));
    int count = 0;
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40
                && std::abs(c.blue() - want.blue()) < 40)
                ++count;
        }
    return count;
}

// An image editor window on the real X server with a grey screenshot open, driven by a user's
// mouse and keyboard through xdotool.
class ImageEditorOnX11 : public ::testing::Test {
protected:
    ImageEditorOnX11()
    {
        m_environment.set("SABLEWICK_STATE_DIRECTORY", m_dir.filePath("state").toStdString());
        QImage source(800, 500, QImage::Format_RGB32);
        source.fill(sourceGrey);
        m_sourcePath = m_dir.filePath("Screen.png");
        EXPECT_TRUE(source.save(m_sourcePath));
    }
    ~ImageEditorOnX11() override { delete m_watchdog; }

    void SetUp() override
    {
        session.openImage(QUrl::fromLocalFile(m_sourcePath));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isOpening(); }));
        ASSERT_TRUE(model.sourceURL());
        window.resize(1400, 900);
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        XdotoolDriver::focus(&window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.isVisible() && canvas.canvasRect().width() > 100; }, 5000));
    }

    // The screen point over a normalised point of the source.
    QPoint screenPoint(double x, double y) const
    {
        const QRectF rect = canvas.canvasRect();
        const QPointF local = rect.topLeft()
            + ImageCanvasGeometry::previewRect({x, y, 0, 0}, model.sourceSize(), rect.size(), model.settings()).topLeft();
        return canvas.mapToGlobal(local.toPoint());
    }
    void pickTool(const char* name)
    {
        XdotoolDriver::click(view.toolbar()->widgetForAction(view.action(name)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.action(name)->isChecked(); }, 5000)) << name;
    }
    void drag(QPointF from, QPointF to)
    {
        const QPoint a = screenPoint(from.x(), from.y());
        const QPoint b = screenPoint(to.x(), to.y());
        const QPoint mid = (a + b) / 2;
        XdotoolDriver::run({"mousemove", "--sync", QString::number(a.x()), QString::number(a.y()), "mousedown", "1",
                            "mousemove", "--sync", QString::number(mid.x()), QString::number(mid.y()), "mousemove",
                            "--sync", QString::number(b.x()), QString::number(b.y()), "mouseup", "1"});
    }
    // Clicks a field of the inspector, scrolled into view as a user would, and waits for its focus.
    void focusField(QLineEdit* field)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible(); }, 5000));
        for (QWidget* w = field->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w))
                scroll->ensureWidgetVisible(field);
        XdotoolDriver::click(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    }
    // Places a text through the "Add text" prompt, typed and confirmed with Return.
    void placeText(QPointF at, const QString& text)
    {
        const std::size_t before = model.annotations().size();
        pickTool("tool.Text");
        XdotoolDriver::clickAt(screenPoint(at.x(), at.y()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.textPrompt() && view.textPrompt()->isVisible(); }, 10000));
        XdotoolDriver::type(view.textPrompt(), text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.textPrompt()->field()->text() == text; }, 10000));
        XdotoolDriver::key(view.textPrompt(), "Return");
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.annotations().size() == before + 1; }, 10000));
        EXPECT_EQ(model.annotations().back().text, text);
    }

    QTemporaryDir m_dir;
    test::ScopedEnvironment m_environment;
    QString m_sourcePath;
    MemoryPreferencesStore store;
    AppPreferences preferences{store, std::make_shared<test::FakeSystemAppearance>()};
    CanvasPresets presets{store};
    ScreenshotModel model{ScreenshotModelServices()};
    OpenOnlySession session{model};
    const QString exportPath = m_dir.filePath("Export.png");
    int exportAsks = 0;
    ScreenshotEditorWindow window{{&session,
                                   &preferences,
                                   &presets,
                                   [this](const QString&, ScreenshotFormat) -> std::optional<QString> {
                                       ++exportAsks;
                                       return exportPath;
                                   },
                                   {}}};
    ScreenshotEditorView& view = *window.view();
    ImageCanvasView& canvas = *view.canvas();
    QTimer* m_watchdog = XdotoolDriver::watchdog(90);
};

// A user with a mouse and a keyboard on the real X server: an arrow, a text and a badge drawn on an
// opened screenshot, the picture cropped, and the export's PNG showing all of it.
TEST_F(ImageEditorOnX11, MarksDrawnWithTheMouseAndACropReachTheExportedPicture)
{
    // An arrow.
    pickTool("tool.Arrow");
    drag({0.15, 0.45}, {0.45, 0.7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.annotations().size() == 1; }, 10000));
    EXPECT_EQ(model.annotations()[0].tool, ScreenshotTool::arrow);

    // A text, typed into the prompt.
    placeText({0.55, 0.5}, "Hello");
    ASSERT_EQ(model.annotations().size(), 2u);

    // A badge.
    XdotoolDriver::focus(&window);
    pickTool("tool.Number");
    XdotoolDriver::clickAt(screenPoint(0.3, 0.8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.annotations().size() == 3; }, 10000));
    EXPECT_EQ(model.annotations()[2].text, "1");

    // A click on the badge with the select tool takes it without moving it or recording a step.
    pickTool("tool.Select");
    // The badge's step is closed now rather than after the pause that folds quick edits into one:
    // the click on the toolbar came after the badge's click, so that one has been handled.
    model.flushEdits();
    const ScreenshotAnnotation badge = model.annotations()[2];
    XdotoolDriver::clickAt(screenPoint(0.3, 0.8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.selected() == badge.id; }, 10000));
    EXPECT_EQ(model.annotations()[2], badge);
    model.undo();
    EXPECT_EQ(model.annotations().size(), 2u) << "the click recorded no step of its own";
    model.redo();
    ASSERT_EQ(model.annotations().size(), 3u);

    // The crop, dragged from the lower right to the upper left.
    pickTool("tool.Crop");
    drag({0.9, 0.9}, {0.1, 0.4});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.settings().cropLeft > 0; }, 10000));
    EXPECT_NEAR(model.settings().cropLeft, 0.1, 0.01);
    EXPECT_NEAR(model.settings().cropTop, 0.4, 0.01);
    EXPECT_NEAR(model.settings().cropRight, 0.1, 0.01);
    EXPECT_NEAR(model.settings().cropBottom, 0.1, 0.01);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.action("tool.Select")->isChecked(); }, 5000));

    // The export, through its sheet.
    QSignalSpy finished(&model, &ScreenshotModel::exportFinished);
    XdotoolDriver::click(view.toolbar()->widgetForAction(view.action("export")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.exportSheet() && view.exportSheet()->isVisible(); }, 10000));
    XdotoolDriver::focus(view.exportSheet());
    XdotoolDriver::click(view.exportSheet()->exportButton());
    ASSERT_TRUE(finished.wait(30000) || finished.size() > 0) << model.notice().value_or("no notice").toStdString();

    const QImage exported(exportPath, "PNG");
    ASSERT_FALSE(exported.isNull()) << model.notice().value_or("no notice").toStdString();
    EXPECT_EQ(exported.size(), ScreenshotRenderer::outputSize(model.sourceSize(), model.settings(), 1));
    const auto exportRect = [&](QRectF sourceRect) {
        return ImageCanvasGeometry::previewRect(sourceRect, model.sourceSize(), QSizeF(exported.size()), model.settings())
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2);
    };
    const auto& marks = model.annotations();
    EXPECT_GT(markPixels(exported, exportRect(marks[0].bounds())), 200) << "the arrow";
    EXPECT_GT(markPixels(exported, exportRect(marks[1].bounds())), 50) << "the text";
    EXPECT_GT(markPixels(exported, exportRect(marks[2].bounds())), 200) << "the badge";
    EXPECT_EQ(markPixels(exported, exportRect({0.7, 0.62, 0.15, 0.1})), 0) << "an empty part of the picture";
    // The crop: the picture's own grey fills a card of the kept part's shape, 640 by 250 source
    // pixels, not the whole picture's 800 by 500.
    const QRect probe = exportRect({0.8, 0.65, 0, 0});
    const auto grey = [&](int x, int y) { return (exported.pixel(x, y) & 0xFFFFFF) == (sourceGrey & 0xFFFFFF); };
    int across = 0;
    int down = 0;
    for (int x = 0; x < exported.width(); ++x)
        across += grey(x, probe.center().y());
    for (int y = 0; y < exported.height(); ++y)
        down += grey(probe.center().x(), y);
    ASSERT_GT(down, 0);
    EXPECT_NEAR(double(across) / down, 640.0 / 250.0, 0.15);
}

// The Markup page's fields and the keys on the real X server: a field that has the focus follows
// an undo and a redo, and leaving it puts nothing back; a new text is selected as it is placed;
// Delete removes the selection, but not while it edits a field.
TEST_F(ImageEditorOnX11, FieldsFollowUndoNewTextsAreSelectedAndDeleteRemovesTheSelection)
{
    pickTool("tool.Arrow");
    drag({0.2, 0.3}, {0.4, 0.5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.annotations().size() == 1; }, 10000));
    const QUuid arrow = model.annotations()[0].id;
    ASSERT_EQ(view.selected(), arrow);
    const auto centreX = [&] {
        return MarkupPresenter::positionPercent(MarkupPresenter::find(model.annotations(), arrow), true);
    };
    const double drawnAt = centreX();
    const auto markup = [&] { return qobject_cast<MarkupPanel*>(view.inspectorPage()); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return markup() && markup()->positionField(true); }, 5000));
    QLineEdit* across = markup()->positionField(true);
    EXPECT_EQ(across->text(), MarkupPresenter::percentText(drawnAt));

    // The horizontal position typed and confirmed with Return.
    focusField(across);
    XdotoolDriver::run({"key", "ctrl+a"});
    XdotoolDriver::run({"type", "--delay", "5", "70"});
    XdotoolDriver::run({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(centreX() - 70) < 0.01; }, 10000));
    EXPECT_EQ(across->text(), MarkupPresenter::percentText(70));

    // Undo from the toolbar, the field keeping the focus: it shows where the arrow is again.
    XdotoolDriver::click(view.toolbar()->widgetForAction(view.action("undo")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(centreX() - drawnAt) < 0.01; }, 10000));
    ASSERT_TRUE(across->hasFocus()) << "the field must still have the focus for this test to tell";
    EXPECT_EQ(across->text(), MarkupPresenter::percentText(drawnAt));
    // Leaving the field, with a click on the picture, does not put the undone position back.
    XdotoolDriver::clickAt(screenPoint(0.8, 0.85));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.hasFocus(); }, 5000));
    model.flushEdits();
    EXPECT_NEAR(centreX(), drawnAt, 0.01);
    EXPECT_TRUE(model.canRedo());
    // Redo shows the typed position again.
    XdotoolDriver::click(view.toolbar()->widgetForAction(view.action("redo")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(centreX() - 70) < 0.01; }, 10000));
    EXPECT_EQ(across->text(), MarkupPresenter::percentText(70));

    // A new text becomes the selection at once, and the inspector shows it in place of the arrow.
    placeText({0.6, 0.2}, "Hello");
    const ScreenshotAnnotation text = model.annotations().back();
    EXPECT_EQ(view.selected(), text.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return markup() && markup()->textField(); }, 5000));
    EXPECT_EQ(markup()->textField()->text(), "Hello");
    EXPECT_EQ(markup()->selectedSection()->accessibleName(), MarkupPresenter::selectedTitle(ScreenshotTool::text));
    EXPECT_EQ(text.color, view.canvas()->gesture().color());

    // Delete inside a field edits the field, not the picture.
    QLineEdit* down = markup()->positionField(false);
    const QString shown = down->text();
    focusField(down);
    XdotoolDriver::run({"key", "Home", "Delete"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return down->text() == shown.mid(1); }, 5000));
    EXPECT_EQ(model.annotations().size(), 2u);
    XdotoolDriver::run({"key", "ctrl+a"});
    XdotoolDriver::run({"type", "--delay", "5", shown});
    XdotoolDriver::run({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return down->text() == shown && !down->isModified(); }, 5000));

    // On the picture, Delete removes the selected mark as one step.
    pickTool("tool.Select");
    const QPointF on = text.bounds().center();
    XdotoolDriver::clickAt(screenPoint(on.x(), on.y()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.hasFocus() && view.selected() == text.id; }, 5000));
    XdotoolDriver::run({"key", "Delete"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.annotations().size() == 1; }, 10000));
    EXPECT_EQ(model.annotations()[0].id, arrow);
    EXPECT_FALSE(view.selected());
    model.undo();
    EXPECT_EQ(model.annotations().size(), 2u);
}

// With a window command on Space (here the inspector's, as a user may bind it), a control of the
// inspector the keyboard reached is still pressed by Space, and the command waits.
TEST_F(ImageEditorOnX11, SpaceOnAFocusedControlPressesItWhateverCommandHasSpace)
{
    preferences.setShortcutOverrides(
        {{StudioShortcutAction::inspector, StudioShortcutOverride{StudioKeyBinding::capture(Qt::Key_Space, {})}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.action("inspector")->shortcut() == QKeySequence(Qt::Key_Space); }));
    ASSERT_TRUE(view.isInspectorVisible());
    const auto inInspector = [&](QWidget* w) {
        return qobject_cast<QAbstractButton*>(w) && view.inspector()->isAncestorOf(w);
    };
    for (int press = 0; press < 200 && !inInspector(QApplication::focusWidget()); ++press) {
        QWidget* before = QApplication::focusWidget();
        XdotoolDriver::run({"key", "Tab"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000));
    }
    ASSERT_TRUE(inInspector(QApplication::focusWidget())) << "Tab never reached a control of the inspector";
    auto* control = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    QSignalSpy pressed(control, &QAbstractButton::clicked);
    XdotoolDriver::run({"key", "space"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 1; }, 5000))
        << "Space did not press a " << control->metaObject()->className();
    EXPECT_TRUE(view.isInspectorVisible()) << "Space ran the window's command instead";
}

// Return, pressed on the real X server in each sheet of the window, presses the sheet's default
// button wherever in the sheet the focus is, except on a push button of its own.
TEST_F(ImageEditorOnX11, ReturnPressesEachSheetsDefaultButton)
{
    const auto sheetOf = [](auto* content) { return content ? content->window() : nullptr; };
    // The setup sheet, its focus on the first control (the mode), then on the next.
    for (const int tabs : {0, 1}) {
        view.showCaptureSheet();
        ScreenshotSetupSheet* setup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                setup = view.window()->findChild<ScreenshotSetupSheet*>();
                return setup && setup->isVisible() && QApplication::focusWidget()
                    && setup->isAncestorOf(QApplication::focusWidget());
            },
            10000));
        XdotoolDriver::focus(setup);
        for (int tab = 0; tab < tabs; ++tab) {
            QWidget* before = QApplication::focusWidget();
            XdotoolDriver::run({"key", "Tab"});
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000));
        }
        ASSERT_FALSE(qobject_cast<StudioStyledButton*>(QApplication::focusWidget()))
            << QApplication::focusWidget()->metaObject()->className();
        const QPointer<QWidget> shown = sheetOf(setup);
        const std::size_t before = session.captured.size();
        XdotoolDriver::run({"key", "Return"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.captured.size() == before + 1; }, 10000))
            << "Return did not capture (focus on the " << tabs << ". control after the first)";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown; }, 5000)) << "the sheet stayed";
    }

    // The export sheet: Return exports.
    QSignalSpy finished(&model, &ScreenshotModel::exportFinished);
    view.showExportSheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.exportSheet() && view.exportSheet()->isVisible(); }, 10000));
    XdotoolDriver::focus(view.exportSheet());
    ASSERT_FALSE(qobject_cast<StudioStyledButton*>(QApplication::focusWidget()));
    XdotoolDriver::run({"key", "Return"});
    ASSERT_TRUE(finished.wait(30000) || finished.size() > 0) << "Return did not export";
    EXPECT_FALSE(QImage(exportPath, "PNG").isNull()) << model.notice().value_or("no notice").toStdString();

    // Return on the focused Cancel presses Cancel, not the default.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.exportSheet() && !model.isExporting(); }, 5000));
    view.showExportSheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.exportSheet() && view.exportSheet()->isVisible(); }, 10000));
    const QPointer<QWidget> sheet = sheetOf(view.exportSheet());
    StudioButton* cancel = view.exportSheet()->cancelButton();
    QSignalSpy cancelled(cancel, &QAbstractButton::clicked);
    cancel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->hasFocus(); }, 5000));
    const int asked = exportAsks;
    XdotoolDriver::run({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 10000));
    EXPECT_EQ(cancelled.size(), 1);
    // A confirmed sheet asks for the file on the next turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(exportAsks, asked) << "Return on Cancel exported";
}

// What the screen shows over `widget` now, once two looks in a row agree.
QImage settledOnScreen(const QWidget* widget)
{
    const auto grab = [widget] {
        const QPoint at = widget->mapToGlobal(QPoint());
        return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
    };
    QImage last = grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::exchange(last, grab()) == last; }, 5000));
    return last;
}

// Pixels inside the outline of a control (two pixels in from its edges, where a ring around its
// plate does not reach) that look clearly different in the two pictures.
int changedInside(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 2; y < std::min(a.height(), b.height()) - 2; ++y)
        for (int x = 2; x < std::min(a.width(), b.width()) - 2; ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            count += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())
                > 120;
        }
    return count;
}

// The filled buttons of the sheets, reached with Tab on the real X server, show where the focus
// is as every other control does: a ring the user sees on the fill.
TEST_F(ImageEditorOnX11, TabShowsARingOnTheFilledButtonsOfTheSheets)
{
    XdotoolDriver::moveTo({1910, 1070});
    const auto ringOn = [&](QWidget* button) {
        XdotoolDriver::focus(button);
        for (int press = 0; press < 20 && QApplication::focusWidget() != button; ++press) {
            QWidget* before = QApplication::focusWidget();
            XdotoolDriver::run({"key", "Tab"});
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000));
        }
        EXPECT_EQ(QApplication::focusWidget(), button) << "Tab never reached the button";
        const QImage focused = settledOnScreen(button);
        XdotoolDriver::run({"key", "Tab"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != button; }, 5000));
        return changedInside(focused, settledOnScreen(button));
    };

    view.showCaptureSheet();
    ScreenshotSetupSheet* setup = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            setup = view.window()->findChild<ScreenshotSetupSheet*>();
            return setup && setup->isVisible();
        },
        10000));
    StudioButton* capture = nullptr;
    for (StudioButton* button : setup->findChildren<StudioButton*>())
        if (button->text().startsWith("Capture"))
            capture = button;
    ASSERT_NE(capture, nullptr);
    ASSERT_EQ(capture->variant(), StudioButtonVariant::primary);
    // Two outlines of a pill some 380 pixels wide.
    EXPECT_GT(ringOn(capture), 400) << "no ring on the capture button";
    const QPointer<QWidget> setupWindow = setup->window();
    XdotoolDriver::run({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !setupWindow; }, 5000));

    view.showExportSheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.exportSheet() && view.exportSheet()->isVisible(); }, 10000));
    StudioButton* exportButton = view.exportSheet()->exportButton();
    ASSERT_EQ(exportButton->variant(), StudioButtonVariant::primary);
    EXPECT_GT(ringOn(exportButton), 100) << "no ring on the export button";
}

}  // namespace
}  // namespace sablewick
