// The main window's content as the user meets it, offscreen, over a real editor model.
#include "editor/EditorTestSupport.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ExportProgressPanel.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/PreviewColumn.h"
#include "mainwindow/StatusBanner.h"
#include "mainwindow/StudioWelcome.h"
#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioStyle.h"
#include "components/SymbolPixels.h"
#include "preferences/AppPreferences.h"
#include "support/TemporaryEnvironment.h"

#include <QAction>
#include <QLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolBar>

#include <map>

namespace sablewick::test {
namespace {

// The fixture builds a shown MainWindow over the bench's editor model, with a FakeSession and
// ScriptedDialogs standing in for the session and the dialogs. Tests drive the view through its
// actions and flow, then read back the toolbar, the banner, the sheets and the calls the fakes
// record.
class ContentViewTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so bench already exists when preferences is built
    // from bench.preferences. The window is built last, after every service it is handed.
    ContentViewTest() : preferences(bench.preferences)
    {
        // The export runner goes on the bench before the window is made. The export tests depend
        // on it: they expect exporter().isExporting() to be true right after exportMovie.
        bench.services.exportRunner = standardExportRunner();
        window = std::make_unique<MainWindow>(
            ContentView::Services{&bench.model(), &preferences, &session, &dialogs, &bench.preferences, {}});
        // The window must be shown for isVisible() checks to mean anything. A widget in a hidden
        // window reports itself as not visible, whatever its own state.
        window->show();
    }

    // The view belongs to the window, so it lives only as long as window does. Tests that reset
    // window must rebuild it before calling this again.
    ContentView& view() { return *window->content(); }
    EditorModel& editor() { return bench.model(); }
    // This always returns true, so it can sit inside a waitUntil condition, as
    // ContinueEditingNamesTheMovieNotTheRecoveryCopy does.
    bool settle()
    {
        // The view redraws on the next turn of the event loop after the models change.
        QCoreApplication::processEvents();
        // The second pass handles events posted by the handlers that ran in the first pass.
        QCoreApplication::processEvents();
        return true;
    }
    // The scripted open dialog answers with this one file. The wait then needs both the model's
    // movie URL and the end of the welcome screen. A timeout returns false, and the callers ASSERT
    // on it.
    bool openClip(const QString& path)
    {
        dialogs.openAnswers = {QUrl::fromLocalFile(path)};
        view().flow().openMovie();
        return waitUntil(
            [&] { return editor().document().movieURL() == QUrl::fromLocalFile(path) && !view().isShowingWelcome(); });
    }
    // A missing action, or one the toolbar holds no widget for, counts as not shown. Otherwise the
    // answer is the widget's own visibility, which the view switches as the state changes.
    bool visibleInToolbar(const QString& name)
    {
        QAction* action = view().action(name);
        QWidget* widget = action ? view().toolbar()->widgetForAction(action) : nullptr;
        return widget && widget->isVisible();
    }

    EditorBench bench;
    AppPreferences preferences;
    FakeSession session;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

// Nothing is opened, so this is the state the constructor leaves once the event loop has run.
TEST_F(ContentViewTest, FreshWindowShowsTheWelcomeScreen)
{
    settle();
    EXPECT_TRUE(view().isShowingWelcome());
    EXPECT_EQ(window->windowTitle(), "Sablewick");
    EXPECT_EQ(view().subtitle(), "Your local video studio");
    EXPECT_FALSE(view().isInspectorShown()) << "no inspector while nothing is open";
    EXPECT_TRUE(visibleInToolbar("open"));
    EXPECT_TRUE(visibleInToolbar("newRecording"));
    EXPECT_FALSE(visibleInToolbar("undo"));
    EXPECT_FALSE(visibleInToolbar("export"));
    // Nothing resizes the window in this test, so it keeps MainWindow's own default size.
    EXPECT_EQ(window->size(), QSize(MainWindow::defaultWidth, MainWindow::defaultHeight));
}

TEST_F(ContentViewTest, OpeningAClipShowsTheWorkspaceWithItsTitleAndInspector)
{
    const QString clip = Clips::get().twoSeconds;
    ASSERT_TRUE(openClip(clip));
    settle();
    // The title is the clip's file name, "two", without its folder or extension.
    EXPECT_EQ(window->windowTitle(), "two");
    EXPECT_EQ(view().subtitle(), "Edits backed up on this computer");
    ASSERT_NE(view().workspace(), nullptr);
    EXPECT_TRUE(view().workspace()->isVisible());
    EXPECT_TRUE(view().isInspectorShown());
    EXPECT_TRUE(visibleInToolbar("undo"));
    EXPECT_TRUE(visibleInToolbar("export"));

    // The subtitle turns to "Project saved" only after finishSaving. The save is two steps, and
    // the test runs both.
    editor().document().saveProject(QUrl::fromLocalFile(bench.path("Two.sablewick.json")));
    editor().document().finishSaving();
    settle();
    EXPECT_EQ(view().subtitle(), "Project saved");

    // A hidden inspector stays hidden for the next movie.
    view().action("inspector")->trigger();
    settle();
    EXPECT_FALSE(view().isInspectorShown());
    ASSERT_TRUE(openClip(Clips::get().threeSeconds));
    settle();
    EXPECT_FALSE(view().isInspectorShown());
    EXPECT_EQ(window->windowTitle(), "three");
}

// One recorder state with isRecording set swaps open and new recording for stop in the toolbar.
// Export stays in sight but disabled.
TEST_F(ContentViewTest, ToolbarAndShortcutsStandDownWhileRecording)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    RecorderState recording;
    recording.isRecording = true;
    session.setRecorder(recording);
    settle();
    EXPECT_TRUE(visibleInToolbar("stopRecording"));
    EXPECT_FALSE(visibleInToolbar("open"));
    EXPECT_FALSE(visibleInToolbar("newRecording"));
    EXPECT_TRUE(visibleInToolbar("export"));
    EXPECT_FALSE(view().action("export")->isEnabled());
    // The two seek actions are found by their text. If neither text matches, the loop checks
    // nothing.
    for (QAction* a : view().actions()) {
        if (a->text() == "Forward five seconds" || a->text() == "Back five seconds") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    EXPECT_TRUE(view().action("paste")->isEnabled()) << "paste works whatever runs";

    // The stop action goes straight to the session, which records the call by name.
    view().action("stopRecording")->trigger();
    EXPECT_TRUE(session.calls.contains("stopRecording"));
}

TEST_F(ContentViewTest, ShortcutsFollowTheBindingsAndStepAsideWhileOneIsRecorded)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    settle();
    const QKeySequence save = view().action("save")->shortcut();
    EXPECT_FALSE(save.isEmpty());
    EXPECT_TRUE(view().action("export")->toolTip().startsWith(QString::fromUtf8("Export video · ")));
    // While the save binding is being captured, the save action holds no shortcut at all.
    preferences.setShortcutCapture(StudioShortcutAction::save);
    settle();
    EXPECT_TRUE(view().action("save")->shortcut().isEmpty());
    preferences.setShortcutCapture(std::nullopt);
    StudioShortcutOverrides overrides;
    // An override whose key is nullopt unbinds export. Its tooltip then drops the " · key" suffix
    // and reads just "Export video". Once capture ends, save gets back the key it had at the
    // start.
    overrides[StudioShortcutAction::export_] = StudioShortcutOverride{std::nullopt};
    preferences.setShortcutOverrides(overrides);
    settle();
    EXPECT_EQ(view().action("save")->shortcut(), save);
    EXPECT_TRUE(view().action("export")->shortcut().isEmpty());
    EXPECT_EQ(view().action("export")->toolTip(), "Export video");
}

TEST_F(ContentViewTest, BannerShowsTheRecorderNoticeAndTheExportButton)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    editor().document().saveProject(QUrl::fromLocalFile(bench.path("Two.sablewick.json")));
    editor().document().finishSaving();
    settle();
    StatusBanner* banner = view().previewColumn()->statusBanner();
    EXPECT_TRUE(banner->isVisible());
    // The notice names only the file, not its folder.
    EXPECT_EQ(banner->notice(), "Saved Two.sablewick.json");
    // Its symbol is the information symbol, a ring round the letter i (not a light bulb).
    auto* symbol = banner->findChild<StudioSymbolView*>();
    ASSERT_TRUE(symbol);
    // The symbol is drawn into a transparent premultiplied image. ringSymbolFault returns an empty
    // string when the drawing shows the ring and letter.
    QImage drawn(symbol->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    symbol->render(&drawn, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(ringSymbolFault(drawn), "");
    RecorderState r;
    r.notice = "Screen recording needs permission.";
    r.needsScreenPermission = true;
    // A permission notice replaces the saved notice. It brings exactly one button, and clicking it
    // asks the session for the screen-capture privacy page.
    session.setRecorder(r);
    settle();
    EXPECT_EQ(banner->notice(), "Screen recording needs permission.");
    QStringList titles;
    for (auto* b : banner->findChildren<StudioButton*>())
        titles << b->text();
    EXPECT_EQ(titles, QStringList{"Open settings"});
    for (auto* b : banner->findChildren<StudioButton*>())
        b->click();
    EXPECT_TRUE(session.calls.contains("openPrivacySettings Privacy_ScreenCapture"));
}

TEST_F(ContentViewTest, ExportProgressPanelFollowsARealExport)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    ExportOptions options;
    options.resolution = ExportResolution::p720;
    // The same 720p options go to the view's state and to the export itself.
    view().state().setExportOptions(options);
    const QUrl destination = QUrl::fromLocalFile(bench.path("Out.mp4"));
    dialogs.saveAnswers = {destination};
    view().flow().exportMovie(options);
    ASSERT_TRUE(editor().exporter().isExporting());
    ExportProgressPanel* panel = view().exportProgressPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), "Exporting video");
    QStringList phases{panel->phase()};
    // The panel may come and go between polls, so each pass reads it afresh and records each new
    // phase once. The wait allows up to 60 s for the real encode.
    ASSERT_TRUE(waitUntil([&] {
        if (ExportProgressPanel* p = view().exportProgressPanel(); p && !phases.contains(p->phase()))
            phases << p->phase();
        return !editor().exporter().isExporting();
    }, 60000));
    settle();
    EXPECT_TRUE(phases.contains(QString::fromUtf8("Rendering frames…"))) << phases.join(", ").toStdString();
    EXPECT_EQ(view().exportProgressPanel(), nullptr) << "the panel closes itself when the export ends";
    // On a mismatch, the editor's notice is printed, since it holds the export's failure reason if
    // there was one.
    EXPECT_EQ(editor().exporter().exportURL(), destination) << editor().notice().value_or("").toStdString();

    // Show in Files where nothing answers (no session bus, no xdg-open): the banner says so.
    StatusBanner* banner = view().previewColumn()->statusBanner();
    EXPECT_EQ(banner->notice(), "Exported Out.mp4");
    StudioButton* show = nullptr;
    for (auto* b : banner->findChildren<StudioButton*>())
        if (b->text() == "Show in Files")
            show = b;
    ASSERT_NE(show, nullptr);
    // Both variables point at paths under the bench that the test never creates. So there is
    // neither a session bus nor an opener program on PATH to answer Show in Files.
    ScopedEnvironment env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bench.path("no-bus").toStdString());
    env.set("PATH", bench.path("no-tools").toStdString());
    show->click();
    // The message names the folder that holds the export, as an absolute path, not the movie file.
    const QString notShown = QString::fromUtf8("Files could not show the folder “%1”.")
                                 .arg(QFileInfo(destination.toLocalFile()).absolutePath());
    ASSERT_TRUE(waitUntil([&] { return editor().notice() == notShown; }));
    settle();
    EXPECT_EQ(banner->notice(), notShown);
}

// An export that fails after the player has failed keeps its reason on its sheet until the user
// closes it, whatever the player says on the banner meanwhile.
TEST_F(ContentViewTest, AnExportFailingAfterAPlaybackFailureKeepsItsReasonOnTheSheet)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    const QString damaged = QStringLiteral("The file is damaged and cannot be decoded.");
    // The failure is sent as the player's own signal, so the view handles it exactly as it would a
    // real playback failure.
    emit bench.player().playbackFailed(damaged);
    settle();
    StatusBanner* banner = view().previewColumn()->statusBanner();
    ASSERT_EQ(banner->notice(), "Could not play video: " + damaged);

    // A file stands where the folder should be: nobody, not even the superuser, can write there.
    const QString notAFolder = bench.path("notes.txt");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ExportOptions options;
    options.resolution = ExportResolution::p720;
    // The destination's parent is a plain file, so writing fails with "Not a directory", whoever
    // runs the test.
    dialogs.saveAnswers = {QUrl::fromLocalFile(notAFolder + "/Out.mp4")};
    view().flow().exportMovie(options);
    ASSERT_TRUE(editor().exporter().isExporting());
    ASSERT_TRUE(waitUntil([&] { return !editor().exporter().isExporting(); }, 60000));
    settle();

    const QString reason = QStringLiteral("Could not write to the folder “%1”: Not a directory.").arg(notAFolder);
    // After a failure the panel stays, titled "Export failed", where a successful export closes
    // it.
    ExportProgressPanel* panel = view().exportProgressPanel();
    ASSERT_NE(panel, nullptr) << "the sheet closed on the failure; the banner says: "
                              << banner->notice().toStdString();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), "Export failed");
    EXPECT_EQ(panel->reason(), reason);

    // The player fails again (a seek into the damage): the banner says so, the sheet still holds why
    // the export failed.
    emit bench.player().playbackFailed(damaged);
    settle();
    EXPECT_EQ(banner->notice(), "Could not play video: " + damaged);
    // Same pointer: the later banner notice neither replaces nor rebuilds the sheet.
    ASSERT_EQ(view().exportProgressPanel(), panel);
    EXPECT_EQ(panel->reason(), reason);

    // The cancel button reads "Close" once the export has failed. Clicking it is the only thing
    // that removes the failed sheet.
    EXPECT_EQ(panel->cancelButton()->text(), "Close");
    panel->cancelButton()->click();
    settle();
    EXPECT_EQ(view().exportProgressPanel(), nullptr) << "Close left the sheet up";

    // The next export shows its progress afresh.
    dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path("Out.mp4"))};
    view().flow().exportMovie(options);
    ASSERT_TRUE(editor().exporter().isExporting());
    ASSERT_NE(view().exportProgressPanel(), nullptr);
    EXPECT_EQ(view().exportProgressPanel()->title(), "Exporting video");
    // The new export's sheet starts with an empty reason, so the earlier failure is not carried
    // over.
    EXPECT_EQ(view().exportProgressPanel()->reason(), "");
    ASSERT_TRUE(waitUntil([&] { return !editor().exporter().isExporting(); }, 60000));
    settle();
    EXPECT_EQ(view().exportProgressPanel(), nullptr) << editor().notice().value_or("").toStdString();
}

TEST_F(ContentViewTest, FinishedRecordingKeepsTheUnsavedEditAndDropsAreRefusedMeanwhile)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    EditSettings s = editor().document().settings();
    // Changing a setting leaves the document with unsaved edits before the recording starts.
    s.cornerRadius += 10;
    editor().document().setSettings(s);
    RecorderState r;
    r.isRecording = true;
    session.setRecorder(r);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Clips::get().threeSeconds)});
    // A drop while recording returns false, so the open clip is not replaced.
    EXPECT_FALSE(view().flow().drop(mime.urls()));
    // Resetting to {} clears isRecording, so only isFinalizing is set in the next state.
    r = {};
    r.isFinalizing = true;
    session.setRecorder(r);
    ASSERT_FALSE(editor().document().recentProjects().isEmpty());
    const QUrl kept = editor().document().recentProjects().first();
    // By the time the recorder is finalizing, the unsaved edit has gone into a project named "Edit
    // before recording …", placed first among the recents. The document then reports no unsaved
    // edits.
    EXPECT_TRUE(kept.fileName().startsWith("Edit before recording ")) << kept.fileName().toStdString();
    EXPECT_FALSE(editor().document().hasUnsavedEdits());

    // An edit made while the movie is being finished is kept as well once the recording ends.
    s.cornerRadius += 10;
    editor().document().setSettings(s);
    session.setRecorder({});
    // The edit made during finalizing is saved as a second, separate project at the front of the
    // list. Neither save raised an alert.
    EXPECT_EQ(editor().document().recentProjects().size(), 2);
    EXPECT_NE(editor().document().recentProjects().first(), kept);
    EXPECT_TRUE(dialogs.alerts.empty()) << "the recording's end asks nothing";
}

TEST_F(ContentViewTest, ClickOnThePreviewPlacesANewZoomAndEscapeLeavesPlacement)
{
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    view().state().addZoomAndPlace(0.5);
    settle();
    QWidget* overlay = view().previewColumn()->placementOverlay();
    ASSERT_TRUE(overlay->isVisible());
    // canvasGeometry is in the coordinates of the overlay's parent's parent. Subtracting the
    // parent's position moves it into the overlay's own frame.
    EXPECT_EQ(overlay->geometry(), view().previewColumn()->canvasGeometry().translated(-overlay->parentWidget()->pos()))
        << "the overlay covers exactly the fitted canvas";
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
    ASSERT_EQ(editor().document().events().size(), 1u);
    // The click at the overlay's centre lands at about (0.5, 0.5) in the event's coordinates,
    // within 0.02. This shows the click is mapped onto the fitted canvas.
    EXPECT_NEAR(editor().document().events()[0].x, 0.5, 0.02);
    EXPECT_NEAR(editor().document().events()[0].y, 0.5, 0.02);
    settle();
    EXPECT_FALSE(overlay->isVisible());

    view().state().addZoomAndPlace(1.2);
    settle();
    ASSERT_TRUE(view().action("cancelPlacement")->isEnabled());
    // Cancelling hides the overlay and adds no event, so the count stays at the one placed by the
    // click.
    view().action("cancelPlacement")->trigger();
    settle();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(editor().document().events().size(), 1u);
}

TEST_F(ContentViewTest, RecentProjectsSubmenuListsProjectsByName)
{
    QMenu* recent = nullptr;
    // If several menus carry this title, the last one found wins.
    for (QMenu* m : view().findChildren<QMenu*>())
        if (m->title() == "Recent projects")
            recent = m;
    ASSERT_NE(recent, nullptr);
    settle();
    EXPECT_FALSE(recent->menuAction()->isVisible()) << "absent, not empty, without recent projects";
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    editor().document().saveProject(QUrl::fromLocalFile(bench.path("Demo.sablewick.json")));
    editor().document().finishSaving();
    settle();
    EXPECT_TRUE(recent->menuAction()->isVisible());
    ASSERT_EQ(recent->actions().size(), 1);
    // The item shows the project's name without the ".sablewick.json" ending.
    EXPECT_EQ(recent->actions()[0]->text(), "Demo");
}

// The toolbar's menus show each item's symbol at the start of its row.
TEST_F(ContentViewTest, OpenMenuItemsShowTheirSymbols)
{
    // Each listed item's text maps to the symbol name expected beside it. Items not listed get an
    // empty name from the lookup below.
    const std::map<QString, QString> symbols = {
        {QString::fromUtf8("Open video…"), "film"},        {QString::fromUtf8("Open image…"), "photo"},
        {QString::fromUtf8("Take screenshot…"), "camera"}, {QString::fromUtf8("Open project…"), "doc"},
        {QString::fromUtf8("Recording permissions…"), "lock.shield"}, {QString::fromUtf8("Settings…"), "gearshape"},
    };
    // Drawn by the kit's style, as in the application.
    StudioStyle::install();
    QAction* open = view().action("open");
    ASSERT_TRUE(open && open->menu());
    EXPECT_EQ(test::iconSymbolMismatch(open->icon(), "folder"), "");
    settle();
    int named = 0;
    EXPECT_EQ(menuSymbolFaults(*open->menu(),
                               [&](const QAction* action) {
                                   const auto found = symbols.find(action->text());
                                   // named counts the lookups that found an entry. Expecting 6
                                   // ties the check to the map's six entries, so a renamed item
                                   // cannot pass unchecked.
                                   named += found != symbols.end();
                                   return found == symbols.end() ? QString() : found->second;
                               }),
              "");
    EXPECT_EQ(named, 6) << "every item of the menu was looked at";
}

// The permissions help says what the session's kind asks for, and names nothing it never asks.
TEST_F(ContentViewTest, PermissionsHelpTellsWhatTheSessionAsks)
{
    // Without privacy-settings pages, the alert offers only Done, so an answer of 0 closes each
    // alert.
    session.privacySettings = false;
    struct Case {
        const char* capture;
        QStringList says;
    };
    const Case cases[] = {
        {"x11", {"asks for no permission", "never the text you type"}},
        {"portal",
         {"the desktop asks which screen or window to share", "in the input group", "never the text you type"}},
    };
    for (const Case& c : cases) {
        // Failures name the capture kind of the case they came from.
        SCOPED_TRACE(c.capture);
        ScopedEnvironment env;
        // Each case sets SABLEWICK_CAPTURE in its own scope, and clears the alerts recorded before
        // it.
        env.set("SABLEWICK_CAPTURE", c.capture);
        dialogs.alerts.clear();
        dialogs.alertAnswers = {0};
        view().showRecordingHelp();
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        const QString text = dialogs.alerts[0].informativeText;
        for (const QString& phrase : c.says)
            EXPECT_TRUE(text.contains(phrase)) << text.toStdString();
        // These are the names of the privacy pages that PermissionsAlertCaptureStripAndPaste sees
        // on its buttons. Neither capture kind's help may mention them.
        for (const char* unasked : {"Screen Recording", "Input Monitoring", "Accessibility"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(unasked))) << text.toStdString();
    }
}

TEST_F(ContentViewTest, PermissionsAlertCaptureStripAndPaste)
{
    // The answers are used in order, one per alert. Answer 1 opens Input Monitoring
    // (Privacy_ListenEvent), answer 0 opens Screen Recording (Privacy_ScreenCapture), and answer 2
    // is Done, the cancel button, which calls nothing. That gives exactly two calls, in that
    // order.
    dialogs.alertAnswers = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
        view().showRecordingHelp();
    ASSERT_EQ(dialogs.alerts.size(), 3u);
    EXPECT_EQ(dialogs.alerts[0].message, "Recording permissions");
    EXPECT_EQ(dialogs.alerts[0].buttons,
              (QStringList{"Open Screen Recording Settings", "Open Input Monitoring Settings", "Done"}));
    EXPECT_EQ(dialogs.alerts[0].cancelButton, 2);
    EXPECT_EQ(session.calls, (QStringList{"openPrivacySettings Privacy_ListenEvent",
                                          "openPrivacySettings Privacy_ScreenCapture"}));

    // A desktop without privacy settings pages (X11): only what can act is offered.
    session.privacySettings = false;
    session.calls.clear();
    dialogs.alertAnswers = {0};
    view().showRecordingHelp();
    ASSERT_EQ(dialogs.alerts.size(), 4u);
    EXPECT_EQ(dialogs.alerts[3].message, "Recording permissions");
    EXPECT_EQ(dialogs.alerts[3].buttons, QStringList{"Done"});
    // With Done as the only button, the cancel index drops from 2 to 0.
    EXPECT_EQ(dialogs.alerts[3].cancelButton, 0);
    EXPECT_TRUE(session.calls.isEmpty());
    // Privacy pages are restored before the capture part, so only the capture changes there.
    session.privacySettings = true;

    session.calls.clear();
    session.capture = {true, QString::fromUtf8("Choose an area…")};
    // The view reads session.capture when this signal fires. Setting the field alone would change
    // nothing on screen.
    emit session.captureStateChanged();
    settle();
    QAbstractButton* cancel = nullptr;
    for (auto* b : view().findChildren<StudioButton*>())
        if (b->text() == "Cancel capture" && b->isVisible())
            cancel = b;
    ASSERT_NE(cancel, nullptr) << "the capture strip shows while a capture runs";
    cancel->click();
    QAbstractButton* welcomeShot = nullptr;
    for (auto* b : view().welcome()->findChildren<StudioButton*>())
        if (b->text() == "Take screenshot")
            welcomeShot = b;
    ASSERT_NE(welcomeShot, nullptr);
    // While a capture runs, the welcome screen's screenshot button is disabled, but paste still
    // reaches the session. The calls must come in click order.
    EXPECT_FALSE(welcomeShot->isEnabled());
    view().action("paste")->trigger();
    EXPECT_EQ(session.calls, (QStringList{"cancelCapture", "pasteImage"}));
    session.capture = {};
    emit session.captureStateChanged();
    settle();
    EXPECT_FALSE(cancel->isVisible());
}

TEST_F(ContentViewTest, InstalledUpdateRaisesTheBannerOrRelaunchesWhenIdle)
{
    // The fake session reports an installed update. With no movie open, the view tries to
    // relaunch. That relaunch fails here, and the test expects the update banner as the fallback.
    session.installed = QString("2");
    view().checkForInstalledUpdate();
    EXPECT_TRUE(session.calls.contains("reopenAfterSavingRecovery"));
    settle();
    EXPECT_TRUE(view().state().updateAvailable()) << "a failed relaunch falls back to the banner";

    // The window's own 5-second check may run while the clip opens; only what follows counts.
    ASSERT_TRUE(openClip(Clips::get().twoSeconds));
    // The calls are cleared after the clip opens, so only the relaunch decision over an open movie
    // is judged.
    session.calls.clear();
    view().checkForInstalledUpdate();
    EXPECT_FALSE(session.calls.contains("reopenAfterSavingRecovery")) << "no relaunch over an open movie";
}

TEST_F(ContentViewTest, RestoreFlagsAreResetAndTheRecoveryReopens)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    // A recovery of the open clip is saved, then the model and the window are dropped. This makes
    // the next window start as a new run would.
    editor().document().saveRecovery();
    bench.destroyModel();
    window.reset();
    // The restore flag is set before the new window is built, so the window reads it as it starts.
    bench.preferences.setValue(ContentView::restoreAfterUpdateKey, true);
    window = std::make_unique<MainWindow>(
        ContentView::Services{&bench.model(), &preferences, &session, &dialogs, &bench.preferences, {}});
    window->show();
    EXPECT_TRUE(waitUntil([&] { return editor().document().movieURL().has_value(); }));
    // The flag is reset once the recovery reopens, so the next start does not restore again. No
    // image edit is restored with it.
    EXPECT_FALSE(bench.preferences.boolValue(ContentView::restoreAfterUpdateKey));
    EXPECT_FALSE(session.calls.contains("restoreScreenshotEdit"));
    const QString movie = QFileInfo(Clips::get().twoSeconds).fileName();
    // The notice names the movie's own file, not the recovery copy.
    EXPECT_TRUE(waitUntil([&] { return editor().notice() == "Opened " + movie; }))
        << editor().notice().value_or("").toStdString();
}

TEST_F(ContentViewTest, ContinueEditingNamesTheMovieNotTheRecoveryCopy)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    editor().document().saveRecovery();
    bench.destroyModel();
    window.reset();
    // This time no restore flag is set, so the recovery is only offered on the welcome screen.
    window = std::make_unique<MainWindow>(
        ContentView::Services{&bench.model(), &preferences, &session, &dialogs, &bench.preferences, {}});
    window->show();
    settle();
    ASSERT_TRUE(view().isShowingWelcome());
    StudioButton* continueEditing = nullptr;
    for (auto* b : view().findChildren<StudioButton*>())
        if (b->text() == "Continue editing" && b->isVisible())
            continueEditing = b;
    ASSERT_NE(continueEditing, nullptr);
    continueEditing->click();
    const QString expected = "Opened " + QFileInfo(Clips::get().twoSeconds).fileName();
    StatusBanner* banner = view().previewColumn()->statusBanner();
    EXPECT_TRUE(waitUntil([&] {
        settle();
        // settle runs inside the wait because the banner takes the new notice only after the event
        // loop turns.
        return banner->isVisible() && banner->notice() == expected;
    })) << banner->notice().toStdString();
}

// An image edit left by an earlier run is offered beside the video edit's, and its button brings it
// back through the session (into the image editor); once it is taken back the offer goes.
TEST_F(ContentViewTest, TheWelcomeScreenOffersTheImageEditLeftBehind)
{
    const auto labelShown = [&](const QString& text) {
        for (QLabel* label : view().welcome()->findChildren<QLabel*>())
            if (label->text() == text && label->isVisible())
                return true;
        return false;
    };
    // The image button is found by its accessible name, because its visible text, "Continue
    // editing", is the same as the video edit's button.
    const auto imageButton = [&]() -> StudioButton* {
        for (auto* b : view().welcome()->findChildren<StudioButton*>())
            if (b->accessibleName() == "Continue editing the image" && b->isVisible())
                return b;
        return nullptr;
    };
    settle();
    ASSERT_TRUE(view().isShowingWelcome());
    EXPECT_FALSE(labelShown("Your last image edit is ready"));
    EXPECT_EQ(imageButton(), nullptr);

    session.imageRecovery = true;
    // The view reads imageRecovery only when this signal fires.
    emit session.imageRecoveryChanged();
    settle();
    EXPECT_TRUE(labelShown("Your last image edit is ready"));
    EXPECT_FALSE(labelShown("Your last edit is ready")) << "no video edit was left";
    StudioButton* button = imageButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Continue editing");
    button->click();
    // The click asks the session for the image edit and nothing else. The video edit is not
    // restored.
    EXPECT_EQ(session.calls, QStringList{"restoreScreenshotEdit"});

    session.imageRecovery = false;
    emit session.imageRecoveryChanged();
    settle();
    EXPECT_FALSE(labelShown("Your last image edit is ready"));
}

}  // namespace
}  // namespace sablewick::test

namespace sablewick::test {
namespace {

// A laptop's screen of 768 pixels holds the main window with its title bar and a desktop panel:
// the window goes down to 720 × 700, toolbar included, and its content fits there whether it
// welcomes or edits.
TEST_F(ContentViewTest, TheWholeWindowGoesDownTo720By700)
{
    for (const bool editing : {false, true}) {
        if (editing) {
            ASSERT_TRUE(openClip(Clips::get().twoSeconds));
        }
        // QWidget::resize is bounded by the minimum size. Asking for 100 × 100 leaves the window
        // at its least size, which must be exactly 720 × 700 in both states.
        window->resize(100, 100);
        settle();
        EXPECT_EQ(window->size(), QSize(720, 700)) << (editing ? "editing" : "welcoming");
        // Below the toolbar, the content has the room its rows need.
        EXPECT_GE(view().height(), view().layout()->minimumSize().height()) << (editing ? "editing" : "welcoming");
        // The content reaches the window's bottom edge, so nothing under the toolbar is left
        // uncovered.
        EXPECT_EQ(view().geometry().bottom(), window->rect().bottom());
    }
}

}  // namespace
}  // namespace sablewick::test
