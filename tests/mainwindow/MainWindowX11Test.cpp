// The main window on the private X server, driven by xdotool's real clicks and keys, over the real
// editor model, player and export pipeline. Only the recorder and image editor are stand-ins.
#include "editor/EditorTestSupport.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ExportProgressPanel.h"
#include "mainwindow/ExportSheetText.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/StudioWelcome.h"
#include "mainwindow/XdotoolDriver.h"
#include "components/StudioButton.h"
#include "components/StudioPaint.h"
#include "components/StudioStyle.h"
#include "components/StudioSwitch.h"
#include "document/CanvasStyle.h"
#include "document/Project.h"
#include "rendering/ExportJob.h"
#include "workspace/InspectorPages.h"
#include "workspace/TimelineTrack.h"
#include "workspace/TimelineViews.h"
#include "media/PlaybackEngine.h"
#include "preferences/AppPreferences.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace sablewick::test {
namespace {

// Returns the first visible descendant button whose text matches exactly, or nullptr; hidden
// buttons with the same title are skipped.
QAbstractButton* buttonTitled(QWidget* root, const QString& title)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->text() == title && b->isVisible())
            return b;
    return nullptr;
}

bool isMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }
// Open and save panels are both QFileDialog and are told apart only by their accept mode.
bool isOpenPanel(QWidget* w)
{
    auto* d = qobject_cast<QFileDialog*>(w);
    return d && d->acceptMode() == QFileDialog::AcceptOpen;
}
bool isSavePanel(QWidget* w)
{
    auto* d = qobject_cast<QFileDialog*>(w);
    return d && d->acceptMode() == QFileDialog::AcceptSave;
}

// What the screen shows over a widget now.
QImage onScreen(const QWidget* widget, int margin = 0)
{
    // The widget's rectangle in global coordinates, grown by margin on every side; grabbing from
    // window 0 takes whatever the screen shows there, including anything drawn over the widget.
    const QRect area = QRect(widget->mapToGlobal(QPoint()), widget->size()).adjusted(-margin, -margin, margin, margin);
    return widget->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// How many pixels of the picture are of the accent's hue and clearly coloured: a focus ring's,
// where the controls around are grey.
int accentPixels(const QImage& picture, const QColor& accent)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The hue difference wraps round the circle: hues 350 and 10 give apart = 340, and
            // min(340, 20) = 20 still passes. Grey pixels have hue -1 and are excluded, and
            // saturation must be over 60 out of 255.
            const int apart = std::abs(c.hsvHue() - accent.hsvHue());
            if (c.hsvHue() >= 0 && std::min(apart, 360 - apart) <= 20 && c.hsvSaturation() > 60)
                ++count;
        }
    return count;
}

class MainWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests drive a real X server, so they cannot run without DISPLAY.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "x11 tests run under the test command's Xvfb";
        // The test types into Qt's own file dialogs; a desktop's native one would be out of reach.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // A subclass's constructor runs before SetUp, so an exportRunner it sets is installed here
        // in place of the real export.
        bench.services = standardEditorServices(playback);
        bench.services.defaults = &bench.preferences;
        if (exportRunner)
            bench.services.exportRunner = exportRunner;
        window = std::make_unique<MainWindow>(
            ContentView::Services{&bench.model(), &preferences, &session, nullptr, &bench.preferences, {}});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The timer the driver returns is kept by the fixture, so it stays alive for the whole
        // test.
        watchdog.reset(XdotoolDriver::watchdog(90));
    }
    // The window goes first, while the model, preferences and session it was given are all still
    // alive.
    void TearDown() override { window.reset(); }

    ContentView& view() { return *window->content(); }

    // The window as the program makes it, with the real timeline and inspector, showing a movie
    // with two zooms.
    void openWithTwoZooms()
    {
        // Replaces the window SetUp made with one carrying the real preview, timeline and
        // inspector pages.
        window = std::make_unique<MainWindow>(
            ContentView::Services{&bench.model(), &preferences, &session, nullptr, &bench.preferences,
                                  withInspectorPages(withPreviewAndTimeline({}, preferences), {&presets})});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        zooms = {{QUuid::createUuid(), 0.5, 0.5, 0.5, FocusKind::manual},
                 {QUuid::createUuid(), 2.0, 0.3, 0.3, FocusKind::manual}};
        std::optional<bool> opened;
        // Opens the clip with the two zooms; the callback reports whether it opened.
        editor().document().open(QUrl::fromLocalFile(Clips::get().threeSeconds), zooms, [&](bool ok) { opened = ok; });
        ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
        ASSERT_TRUE(*opened);
        // The track must be laid out wider than 100 px before tests read its element areas and
        // click on them.
        ASSERT_TRUE(waitUntil([&] { return track() && track()->isVisible() && track()->width() > 100; }));
        // Away from the window, so that no control shows the pointer over it.
        XdotoolDriver::moveTo({1910, 1070});
    }
    TimelineTrack* track() const { return window->findChild<TimelineTrack*>(); }
    // The document's zoom ids in order, compared after a Delete to see exactly which zoom went.
    std::vector<QUuid> zoomIds()
    {
        std::vector<QUuid> ids;
        for (const FocusPoint& point : editor().document().events())
            ids.push_back(point.id);
        return ids;
    }
    // Finds a command on the content view by its text; returns nullptr if no action has that text.
    QAction* hiddenCommand(const QString& title) const
    {
        for (QAction* action : window->content()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    EditorModel& editor() { return bench.model(); }

    // Types a full path into the file dialog that is up and confirms it.
    static void answerFileDialog(QWidget* dialog, const QString& path)
    {
        // Relies on the dialog's file name field having the keyboard focus when the text is typed.
        XdotoolDriver::type(dialog, path);
        XdotoolDriver::key(dialog, "Return");
    }

    // In place of the real export, when set before SetUp.
    ExportRunner exportRunner;
    EditorBench bench;
    PlaybackEngine playback;
    // Built over bench.preferences, which exists by then because bench is declared earlier and
    // members are built in declaration order.
    AppPreferences preferences{bench.preferences};
    FakeSession session;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTimer> watchdog;
    MemoryPreferencesStore presetStore;
    // Declared after presetStore, which it is built over, for the same reason.
    CanvasPresets presets{presetStore};
    std::vector<FocusPoint> zooms;
};

TEST_F(MainWindowX11Test, WelcomeThenOpeningAClipFromItsMenuShowsTheWorkspace)
{
    EXPECT_EQ(window->windowTitle(), "Sablewick");
    ASSERT_TRUE(view().welcome()->isVisible());
    // Not compact at the window's default size, so the welcome screen shows its wide layout.
    EXPECT_FALSE(view().welcome()->isCompact()) << "1380 px is the side-by-side layout";

    QAbstractButton* openFile = buttonTitled(view().welcome(), "Open a file");
    ASSERT_NE(openFile, nullptr);
    XdotoolDriver::click(openFile);
    QMenu* menu = nullptr;
    // The menu is a child of the button; the loop keeps the last visible one it finds.
    ASSERT_TRUE(waitUntil([&] {
        for (QMenu* m : openFile->findChildren<QMenu*>())
            if (m->isVisible())
                menu = m;
        return menu != nullptr;
    }, 10000));
    QAction* openVideo = menu->actions().value(0);
    ASSERT_EQ(openVideo->text(), QString::fromUtf8("Open video…"));
    const QString clip = Clips::get().twoSeconds;
    // Registered before the menu is clicked, so the answer is ready when the open panel comes up.
    XdotoolDriver::whenModal(isOpenPanel, [&](QWidget* d) { answerFileDialog(d, clip); });
    // Clicked at the action's centre, mapped from menu coordinates to the screen.
    XdotoolDriver::clickAt(menu->mapToGlobal(menu->actionGeometry(openVideo).center()));
    ASSERT_TRUE(waitUntil([&] { return view().workspace() && view().workspace()->isVisible(); }, 30000));
    // The window title follows the opened movie.
    EXPECT_EQ(window->windowTitle(), "two");
    EXPECT_FALSE(view().welcome()->isVisible());
    EXPECT_TRUE(view().isInspectorShown());
}

TEST_F(MainWindowX11Test, SavePromptButtonsInOrderAndEachAnswer)
{
    const QString first = Clips::get().twoSeconds;
    const QString second = Clips::get().threeSeconds;
    ASSERT_TRUE(waitUntil([&] { return true; }));
    std::optional<bool> opened;
    editor().document().open(QUrl::fromLocalFile(first), std::nullopt, [&](bool ok) { opened = ok; });
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened);
    EditSettings s = editor().document().settings();
    // An edit makes the document unsaved, so Ctrl+O has to ask first.
    s.cornerRadius += 8;
    editor().document().setSettings(s);
    ASSERT_TRUE(waitUntil([&] { return view().workspace() != nullptr; }));

    // Cancel: the prompt goes, nothing else comes, the edit stays.
    QStringList order;
    XdotoolDriver::whenModal(isMessageBox, [&](QWidget* box) {
        auto buttons = box->findChildren<QAbstractButton*>();
        // Buttons sorted by their left edge on screen, so order lists them left to right as the
        // user sees them.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
        for (QAbstractButton* b : buttons)
            if (b->isVisible())
                order << b->text();
        EXPECT_EQ(static_cast<QMessageBox*>(box)->text(), "Save this edit before moving on?");
        XdotoolDriver::click(buttonTitled(box, "Cancel"));
    });
    XdotoolDriver::key(window.get(), "ctrl+o");
    // Done once the handler has recorded the buttons and no modal window is left up.
    ASSERT_TRUE(waitUntil([&] { return !order.isEmpty() && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_EQ(order, (QStringList{"Save project", "Cancel", "Discard changes"}));
    EXPECT_EQ(editor().document().movieURL(), QUrl::fromLocalFile(first));
    EXPECT_TRUE(editor().document().hasUnsavedEdits());

    // Save project: the save panel proposes the default name; the project is written, then the
    // open panel comes and is dismissed with Escape, so the movie stays.
    const QString project = bench.path("Kept.sablewick.json");
    QString proposed;
    bool openPanelShown = false;
    // Each handler registers the next inside itself, so they answer the chain in order: prompt,
    // then save panel, then open panel. The open panel's handler is set before the save panel is
    // answered.
    XdotoolDriver::whenModal(isMessageBox, [&](QWidget* box) {
        XdotoolDriver::whenModal(isSavePanel, [&](QWidget* panel) {
            // The proposed name is the last path component of the panel's preselected file.
            proposed = static_cast<QFileDialog*>(panel)->selectedFiles().value(0).section('/', -1);
            XdotoolDriver::whenModal(isOpenPanel, [&](QWidget* open) {
                openPanelShown = true;
                XdotoolDriver::key(open, "Escape");
            });
            answerFileDialog(panel, project);
        });
        XdotoolDriver::click(buttonTitled(box, "Save project"));
    });
    XdotoolDriver::key(window.get(), "ctrl+o");
    ASSERT_TRUE(waitUntil([&] { return openPanelShown && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_EQ(proposed, "Sablewick Project.sablewick.json");
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_FALSE(editor().document().hasUnsavedEdits());
    EXPECT_EQ(editor().document().movieURL(), QUrl::fromLocalFile(first));

    // Discard: the open panel follows and the chosen movie replaces the edit.
    s.cornerRadius += 8;
    editor().document().setSettings(s);
    // Flushed so the document counts the edit as unsaved before Ctrl+O is pressed.
    editor().document().flushPendingEdits();
    XdotoolDriver::whenModal(isMessageBox, [&](QWidget* box) {
        XdotoolDriver::whenModal(isOpenPanel, [&](QWidget* panel) { answerFileDialog(panel, second); });
        XdotoolDriver::click(buttonTitled(box, "Discard changes"));
    });
    XdotoolDriver::key(window.get(), "ctrl+o");
    ASSERT_TRUE(waitUntil([&] { return editor().document().movieURL() == QUrl::fromLocalFile(second); }, 30000));
    EXPECT_TRUE(waitUntil([&] { return window->windowTitle() == "three"; }));
}

TEST_F(MainWindowX11Test, ExportProgressPanelThroughARealExportThatPlays)
{
    std::optional<bool> opened;
    editor().document().open(QUrl::fromLocalFile(Clips::get().twoSeconds), std::nullopt, [&](bool ok) { opened = ok; });
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return view().workspace() != nullptr; }));
    // The toolbar's widget for the export action, clicked on screen below.
    QWidget* exportButton = view().toolbar()->widgetForAction(view().action("export"));
    // Clicked where it is on the screen, so it must be there and take the click.
    ASSERT_TRUE(waitUntil([&] { return exportButton->isVisible() && exportButton->isEnabled(); }));
    const QString destination = bench.path("Demo export.mp4");
    QStringList titles, phases;
    bool cancelEnabled = false;
    // The sheet is recognised by its export button's title.
    XdotoolDriver::whenModal([](QWidget* w) { return buttonTitled(w, QString::fromUtf8("Export MP4…")) != nullptr; },
                             [&](QWidget* sheet) {
                                 XdotoolDriver::whenModal(isSavePanel, [&](QWidget* panel) {
                                     EXPECT_EQ(static_cast<QFileDialog*>(panel)->selectedFiles().value(0).section('/', -1),
                                               "Sablewick Video.mp4");
                                     answerFileDialog(panel, destination);
                                 });
                                 // Clicking the sheet's button brings up the save panel, whose
                                 // handler was registered just before.
                                 XdotoolDriver::click(buttonTitled(sheet, QString::fromUtf8("Export MP4…")));
                             });
    XdotoolDriver::click(exportButton);
    ASSERT_TRUE(waitUntil([&] { return editor().exporter().isExporting(); }, 30000));
    // Polled until the export ends, recording each distinct panel title and phase; cancelEnabled
    // stays true once seen.
    ASSERT_TRUE(waitUntil([&] {
        if (ExportProgressPanel* panel = view().exportProgressPanel()) {
            if (!titles.contains(panel->title()))
                titles << panel->title();
            if (!phases.contains(panel->phase()))
                phases << panel->phase();
            cancelEnabled = cancelEnabled || panel->cancelButton()->isEnabled();
        }
        return !editor().exporter().isExporting();
    }, 120000));
    EXPECT_EQ(titles, QStringList{"Exporting video"});
    EXPECT_TRUE(phases.contains(QString::fromUtf8("Rendering frames…"))) << phases.join(", ").toStdString();
    EXPECT_TRUE(cancelEnabled);
    // The progress panel is gone once the export has finished.
    EXPECT_EQ(view().exportProgressPanel(), nullptr);
    ASSERT_EQ(editor().exporter().exportURL(), QUrl::fromLocalFile(destination))
        << editor().notice().value_or("").toStdString();

    // The written movie decodes from its first frame to its last.
    QProcess ffmpeg;
    // Decodes the whole file into ffmpeg's null output; with -v error only errors reach stderr, so
    // empty stderr means every frame decoded.
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", destination, "-f", "null", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    EXPECT_TRUE(ffmpeg.readAllStandardError().isEmpty());
}

// A project saved through the real save panel under a name typed without an extension.
TEST_F(MainWindowX11Test, AProjectTypedWithoutAnExtensionIsSavedWithTheProjectExtension)
{
    std::optional<bool> opened;
    editor().document().open(QUrl::fromLocalFile(Clips::get().twoSeconds), std::nullopt, [&](bool ok) { opened = ok; });
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened);
    ASSERT_TRUE(waitUntil([&] { return view().workspace() && view().action("saveAs")->isEnabled(); }));
    // The name is typed with no extension at all.
    XdotoolDriver::whenModal(isSavePanel, [&](QWidget* panel) { answerFileDialog(panel, bench.path("proj")); });
    view().action("saveAs")->trigger();
    // The saved project carries the full project extension added to the typed name.
    const QUrl written = QUrl::fromLocalFile(bench.path("proj.sablewick.json"));
    ASSERT_TRUE(waitUntil([&] { return editor().document().projectURL() == written; }, 30000))
        << editor().notice().value_or("").toStdString();
    // Called before reading the file back, so the save is finished when the file is read.
    editor().document().finishSaving();
    EXPECT_NO_THROW(ProjectFile::readProject(written.toLocalFile()));
    // Neither the bare name nor a plain .json name is written alongside the project file.
    EXPECT_FALSE(QFileInfo::exists(bench.path("proj")));
    EXPECT_FALSE(QFileInfo::exists(bench.path("proj.json")));
}

// An export that runs until the test lets it end, cancelled or not.
class QuitDuringExportTest : public MainWindowX11Test {
protected:
    // Set in the constructor so it is already there when the base class's SetUp reads
    // exportRunner.
    QuitDuringExportTest()
    {
        exportRunner = [this](const ExportRequest& request, const std::function<void(double)>& progress) {
            // Reports some progress so the panel shows, then blocks until the test releases it.
            progress(0.2);
            // Bounded, so that a failed test cannot leave the worker waiting for ever.
            const bool released = m_release.tryAcquire(1, 60000);
            // Read after the wait, so a Cancel clicked while the runner was blocked is reported as
            // cancelled. The message is empty when released and set only when the wait ran out.
            const bool cancelled = request.job->isCancelled();
            return ExportOutcome{cancelled ? ExportOutcome::Status::cancelled : ExportOutcome::Status::finished,
                                 released ? QString() : QStringLiteral("never released")};
        };
    }
    void TearDown() override
    {
        // Frees a runner that is still waiting, then waits for the export to end before the window
        // is destroyed.
        m_release.release();
        waitUntil([&] { return !editor().exporter().isExporting(); });
        MainWindowX11Test::TearDown();
    }
    QSemaphore m_release;
};

// Ctrl+Q, pressed on the real X server while the export's progress panel covers the window, and
// again after Cancel while the export is still stopping, runs the window's quit command each time
// (which asks the application to quit; the test's event loop is not the one it would end).
TEST_F(QuitDuringExportTest, CtrlQReachesTheApplicationWhileAnExportRunsAndStops)
{
    std::optional<bool> opened;
    editor().document().open(QUrl::fromLocalFile(Clips::get().twoSeconds), std::nullopt, [&](bool ok) { opened = ok; });
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened);
    QAction* quit = nullptr;
    // The quit command is found by its standard Quit shortcut, not by its text.
    for (QAction* action : window->actions())
        if (action->shortcut() == QKeySequence(QKeySequence::Quit))
            quit = action;
    ASSERT_NE(quit, nullptr);
    QSignalSpy quits(quit, &QAction::triggered);
    // Started straight on the exporter, with no sheet or save panel.
    editor().exporter().export_(QUrl::fromLocalFile(bench.path("Running.mp4")), ExportOptions{});
    ExportProgressPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = view().exportProgressPanel();
        // The panel's window must be exposed before xdotool sends keys to it.
        return panel && panel->isVisible() && panel->window()->windowHandle()
            && panel->window()->windowHandle()->isExposed();
    }));
    XdotoolDriver::key(panel, "ctrl+q");
    EXPECT_TRUE(waitUntil([&] { return quits.size() == 1; })) << "Ctrl+Q did nothing while the export ran";

    XdotoolDriver::click(panel->cancelButton());
    // Cancel only puts the exporter into its stopping state; the runner is still blocked, so the
    // panel stays up.
    ASSERT_TRUE(waitUntil([&] { return editor().exporter().isCancellingExport(); }));
    ASSERT_TRUE(panel->isVisible()) << "the export stops only once the test lets it";
    XdotoolDriver::key(panel, "ctrl+q");
    EXPECT_TRUE(waitUntil([&] { return quits.size() == 2; })) << "Ctrl+Q did nothing while the export stopped";

    m_release.release();
    // Released, the runner returns and the export ends; the third Ctrl+Q checks the shortcut still
    // works afterwards.
    ASSERT_TRUE(waitUntil([&] { return !editor().exporter().isExporting(); }));
    XdotoolDriver::key(window.get(), "ctrl+q");
    EXPECT_TRUE(waitUntil([&] { return quits.size() == 3; })) << "Ctrl+Q did nothing once the export had stopped";
}

TEST_F(MainWindowX11Test, DeleteDeletesTheSelectedZoomWhereverUndoAndDeleteAreBound)
{
    ASSERT_NO_FATAL_FAILURE(openWithTwoZooms());
    // An override that binds the given key with Ctrl.
    const auto bound = [](Qt::Key key) {
        return StudioShortcutOverride{StudioKeyBinding::capture(key, Qt::ControlModifier)};
    };
    struct Case {
        const char* name;
        StudioShortcutOverrides overrides;
        QKeySequence deleteBinding;
    };
    // By default deleting a zoom is bound to Ctrl+Backspace. The second case moves undo onto that
    // key and deleting onto Ctrl+D, so a plain Delete press must still delete and must not undo.
    const Case cases[] = {
        {"the keys as they come", {}, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {"undo on Ctrl+Backspace, delete on Ctrl+D",
         {{StudioShortcutAction::undo, bound(Qt::Key_Backspace)}, {StudioShortcutAction::deleteZoom, bound(Qt::Key_D)}},
         QKeySequence(Qt::CTRL | Qt::Key_D)},
    };
    QAction* remove = hiddenCommand("Delete selected zoom");
    ASSERT_NE(remove, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences.setShortcutOverrides(c.overrides);
        // Waits until the overrides reach the delete command's shortcuts.
        ASSERT_TRUE(waitUntil([&] { return remove->shortcuts().value(0) == c.deleteBinding; }));
        // Both zooms are put back each time, since the previous case deleted one.
        editor().document().setEvents(zooms);
        editor().document().flushPendingEdits();
        // The last edit, which an undo would take back.
        EditSettings edited = editor().document().settings();
        edited.cornerRadius += 4;
        editor().document().setSettings(edited);
        editor().document().flushPendingEdits();
        ASSERT_TRUE(editor().document().canUndo());

        // The first zoom, selected with a click as a user would.
        const auto body = [&] {
            for (const TimelineTrack::Element& e : track()->elements())
                if (e.kind == TimelineTrack::Element::Kind::segmentBody && e.point == zooms[0].id)
                    return e.area;
            return QRectF();
        };
        ASSERT_TRUE(waitUntil([&] { return !body().isEmpty(); }));
        XdotoolDriver::focus(window.get());
        XdotoolDriver::clickAt(track()->mapToGlobal(body().center().toPoint()));
        // Away again: a pointer already where the next case clicks would not move there.
        XdotoolDriver::moveTo({1910, 1070});
        // Both the selection and the delete command's enabled state must follow the click before
        // Delete is pressed.
        ASSERT_TRUE(waitUntil([&] { return view().state().selectedPoint() == zooms[0].id && remove->isEnabled(); }));
        // The plain Delete key, not the bound shortcut.
        XdotoolDriver::key(window.get(), "Delete");
        EXPECT_TRUE(waitUntil([&] { return zoomIds() == std::vector<QUuid>{zooms[1].id}; }))
            << "Delete did not delete the selected zoom alone";
        // The radius edit made above must survive, so Delete did not undo it.
        EXPECT_EQ(editor().document().settings().cornerRadius, edited.cornerRadius) << "Delete undid the last edit";
    }
}

TEST_F(MainWindowX11Test, TabReachesEveryToolbarButtonWithARingAndTheKeysDeleteAZoom)
{
    // The program's own style, which draws the focus ring.
    StudioStyle::install();
    ASSERT_NO_FATAL_FAILURE(openWithTwoZooms());
    // Two edits, one undone: Undo and Redo are both there to be pressed.
    for (int edit = 0; edit < 2; ++edit) {
        EditSettings edited = editor().document().settings();
        edited.cornerRadius += 4;
        editor().document().setSettings(edited);
        editor().document().flushPendingEdits();
    }
    editor().document().undo();
    const QStringList names = {"undo", "redo",           "open",   "newRecording", "takeScreenshot",
                               "save", "projectOptions", "export", "inspector"};
    // Maps each button to its name, so failures and missed buttons are reported by name.
    std::map<QWidget*, QString> buttons;
    for (const QString& name : names) {
        QWidget* button = view().toolbar()->widgetForAction(view().action(name));
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); })) << name.toStdString();
        buttons[button] = name;
    }
    const QColor accent = StudioColors::of(window.get()).accent;

    // Tab from the window's first stop round to it again.
    XdotoolDriver::focus(window.get());
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QWidget* first = QApplication::focusWidget();
    std::vector<QWidget*> visited{first};
    QStringList ringless;
    // Bounded at 400 presses; the loop ends when Tab comes back to the first stop.
    for (int press = 0; press < 400; ++press) {
        QWidget* before = QApplication::focusWidget();
        XdotoolDriver::run({"key", "Tab"});
        // Each Tab must move the focus, or the walk would never end.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != before; }))
            << "Tab left the focus on " << before->metaObject()->className();
        QWidget* now = QApplication::focusWidget();
        if (now == first)
            break;
        visited.push_back(now);
        const auto found = buttons.find(now);
        // A focused toolbar button needs at least 40 accent pixels on screen to count as ringed.
        if (found != buttons.end() && !waitUntil([&] { return accentPixels(onScreen(now), accent) >= 40; }))
            ringless << found->second;
        // Space presses the focused button, though the window plays and pauses on that key.
        if (found != buttons.end() && found->second == "inspector") {
            // The inspector starts shown, so the first Space must hide it and the second show it
            // again.
            for (const bool shown : {false, true}) {
                XdotoolDriver::run({"key", "space"});
                EXPECT_TRUE(waitUntil([&] { return view().isInspectorShown() == shown; })) << "Space on the inspector button";
            }
            EXPECT_FALSE(editor().playback().isPlaying()) << "Space played instead of pressing the button";
        }
    }
    for (const auto& [button, name] : buttons)
        EXPECT_TRUE(std::find(visited.begin(), visited.end(), button) != visited.end())
            << name.toStdString() << " was never reached";
    EXPECT_TRUE(ringless.isEmpty()) << "no focus ring on " << ringless.join(", ").toStdString();
    // Scroll views are no stops: the controls inside them are, and they show where the focus is.
    for (QWidget* stop : visited)
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "a scroll view took the focus";
    // Without the focus, no ring.
    for (const auto& [button, name] : buttons) {
        // Buttons without the focus must show fewer than 5 accent pixels.
        if (button != QApplication::focusWidget()) {
            EXPECT_LT(accentPixels(onScreen(button), accent), 5) << name.toStdString();
        }
    }
    ASSERT_TRUE(std::find(visited.begin(), visited.end(), track()) != visited.end())
        << "the timeline was never reached";

    // To the timeline, then zoom by zoom: the chosen one is selected and ringed; Delete deletes it.
    for (int press = 0; press < 400 && QApplication::focusWidget() != track(); ++press) {
        QWidget* before = QApplication::focusWidget();
        XdotoolDriver::run({"key", "Tab"});
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != before; }));
    }
    ASSERT_EQ(QApplication::focusWidget(), track());
    // Counts accent pixels in a band 4 px wide around a zoom's body, or returns -1 if that zoom
    // has no body on the track.
    const auto ringAround = [&](const QUuid& id) {
        for (const TimelineTrack::Element& e : track()->elements())
            if (e.kind == TimelineTrack::Element::Kind::segmentBody && e.point == id) {
                // The band just outside the zoom's body, where only a ring draws.
                const QRect band = e.area.toRect().adjusted(-4, -4, 4, 4);
                // onScreen grabs from the track's own origin, so the body's track coordinates
                // index the grab directly.
                const QImage picture = onScreen(track()).copy(band);
                QImage outside = picture;
                // Everything from 1 px outside the body inwards is painted grey, which has no hue,
                // so only the outer 2 to 4 px of the band can count.
                const QRect inner = QRect(QPoint(), band.size()).adjusted(3, 3, -3, -3);
                for (int y = inner.top(); y <= inner.bottom(); ++y)
                    for (int x = inner.left(); x <= inner.right(); ++x)
                        outside.setPixelColor(x, y, Qt::gray);
                return accentPixels(outside, accent);
            }
        return -1;
    };
    // The first Right selects the first zoom, the next moves on to the second.
    XdotoolDriver::run({"key", "Right"});
    ASSERT_TRUE(waitUntil([&] { return view().state().selectedPoint() == zooms[0].id; })) << "Right selected no zoom";
    XdotoolDriver::run({"key", "Right"});
    ASSERT_TRUE(waitUntil([&] { return view().state().selectedPoint() == zooms[1].id; }))
        << "Right did not move to the next zoom";
    // The ring is the focus's: it goes with the focus and the selection stays.
    QImage settled = onScreen(track());
    // Waits until two grabs in a row match, so the track has finished repainting before the ring
    // is measured.
    ASSERT_TRUE(waitUntil([&] {
        const QImage now = onScreen(track());
        return std::exchange(settled, now) == now;
    }));
    const int ringed = ringAround(zooms[1].id);
    XdotoolDriver::run({"key", "shift+Tab"});
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != track(); }));
    // With the focus gone the count must drop by more than 20 pixels.
    EXPECT_TRUE(waitUntil([&] { return ringAround(zooms[1].id) + 20 < ringed; }))
        << "no ring around the chosen zoom: " << ringed << " accent pixels, " << ringAround(zooms[1].id)
        << " without the focus";
    // Leaving the timeline keeps the selection; only the ring goes.
    EXPECT_EQ(view().state().selectedPoint(), zooms[1].id);
    XdotoolDriver::run({"key", "Tab"});
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == track(); }));
    // Delete removes the chosen second zoom and leaves the first.
    XdotoolDriver::run({"key", "Delete"});
    EXPECT_TRUE(waitUntil([&] { return zoomIds() == std::vector<QUuid>{zooms[0].id}; }))
        << "Delete did not delete the chosen zoom";
}

// With a trim field in focus, the keys it makes no text of are the window's (Space plays, Ctrl+E
// opens the export sheet), and the keys of its text stay its own.
TEST_F(MainWindowX11Test, ATrimFieldLeavesTheWindowItsKeys)
{
    ASSERT_NO_FATAL_FAILURE(openWithTwoZooms());
    QLineEdit* field = nullptr;
    // The trim start field is found by its accessible name.
    for (auto* f : window->findChildren<QLineEdit*>())
        if (f->accessibleName() == "Trim start in seconds")
            field = f;
    ASSERT_NE(field, nullptr);
    XdotoolDriver::focus(window.get());
    XdotoolDriver::click(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    // Kept so the test can check Space added nothing to the text.
    const QString shown = field->text();

    for (const bool playing : {true, false}) {
        XdotoolDriver::run({"key", "space"});
        EXPECT_TRUE(waitUntil([&] { return editor().playback().isPlaying() == playing; }))
            << "Space in the trim field did not " << (playing ? "play" : "pause");
    }
    EXPECT_EQ(field->text(), shown) << "the field took the space";
    EXPECT_TRUE(field->hasFocus());

    bool sheetShown = false;
    XdotoolDriver::whenModal([](QWidget* w) { return buttonTitled(w, QString::fromUtf8("Export MP4…")) != nullptr; },
                             [&](QWidget* sheet) {
                                 sheetShown = true;
                                 // Escape closes the sheet once the handler has noted that it came
                                 // up.
                                 XdotoolDriver::key(sheet, "Escape");
                             });
    XdotoolDriver::run({"key", "ctrl+e"});
    EXPECT_TRUE(waitUntil([&] { return sheetShown && !QApplication::activeModalWidget(); }))
        << "Ctrl+E in the trim field showed no export sheet";

    // Its own keys: select all, a number, Return.
    XdotoolDriver::click(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    XdotoolDriver::run({"key", "ctrl+a"});
    // Types the digit with a 5 ms delay between keys.
    XdotoolDriver::run({"type", "--delay", "5", "1"});
    ASSERT_TRUE(waitUntil([&] { return field->text() == "1"; })) << field->text().toStdString();
    XdotoolDriver::run({"key", "Return"});
    // Return commits the typed value, so trim start becomes 1 s within 1e-6.
    EXPECT_TRUE(waitUntil([&] { return std::abs(editor().document().settings().trimStart - 1.0) < 1e-6; }));
}

// A control the keyboard reached answers its keys, though the window plays and pauses on Space;
// where no control takes Space (the timeline), it still plays and pauses.
TEST_F(MainWindowX11Test, FocusedControlsAnswerSpaceAndReturnAndTheTimelineStillPlays)
{
    ASSERT_NO_FATAL_FAILURE(openWithTwoZooms());
    XdotoolDriver::focus(window.get());
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    // Tabs with real keys until the focus is on a control that `wanted` accepts.
    const auto tabTo = [&](const std::function<bool(QWidget*)>& wanted) {
        for (int press = 0; press < 400 && !wanted(QApplication::focusWidget()); ++press) {
            QWidget* before = QApplication::focusWidget();
            XdotoolDriver::run({"key", "Tab"});
            if (!waitUntil([&] { return QApplication::focusWidget() != before; }))
                return false;
        }
        return wanted(QApplication::focusWidget());
    };
    // Matches a button by accessible name or text, since the Play button may have only one of
    // them.
    const auto titled = [](const QString& title) {
        return [title](QWidget* w) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            return button && (button->accessibleName() == title || button->text() == title);
        };
    };
    EditorPlayback& playback = editor().playback();

    ASSERT_TRUE(tabTo(titled("Play"))) << "Tab never reached Play";
    // The spy on the button's clicked signal tells a press of the button from the window's own
    // Space shortcut.
    QSignalSpy played(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), &QAbstractButton::clicked);
    XdotoolDriver::run({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return playback.isPlaying(); })) << "Space on Play did not play";
    EXPECT_EQ(played.count(), 1) << "Space played through the window's shortcut, not the button";
    // The button, now Pause, takes Return as a desktop's buttons do.
    XdotoolDriver::run({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return !playback.isPlaying(); })) << "Return on Pause did not pause";
    EXPECT_EQ(played.count(), 2);

    ASSERT_TRUE(tabTo(titled("Add zoom"))) << "Tab never reached Add zoom";
    XdotoolDriver::run({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return view().state().isPlacingFocus(); })) << "Space on Add zoom placed no zoom";
    EXPECT_FALSE(playback.isPlaying()) << "Space on Add zoom played";
    // Ends placement so the keys that follow are not taken by it.
    view().state().cancelPlacement();

    // The Focus page, whose first control is a switch.
    view().state().setInspectorTab(InspectorTab::focus);
    ASSERT_TRUE(tabTo([](QWidget* w) { return qobject_cast<StudioSwitch*>(w) != nullptr; }))
        << "Tab never reached a switch";
    auto* toggle = qobject_cast<StudioSwitch*>(QApplication::focusWidget());
    const bool wasOn = toggle->isChecked();
    XdotoolDriver::run({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return toggle->isChecked() != wasOn; }))
        << "Space did not toggle " << toggle->text().toStdString();
    EXPECT_FALSE(playback.isPlaying()) << "Space on a switch played";

    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == track(); })) << "Tab never reached the timeline";
    // The timeline takes no Space of its own, so the window's play and pause shortcut answers.
    XdotoolDriver::run({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return playback.isPlaying(); })) << "Space on the timeline did not play";
    XdotoolDriver::run({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return !playback.isPlaying(); })) << "Space on the timeline did not pause";
}

}  // namespace
}  // namespace sablewick::test
