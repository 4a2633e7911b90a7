/*
 * Exercises SablewickApp end to end under fakes: the fixture builds the app from window factories
 * and a service factory whose every service points at a fixture member, including an in-memory
 * preferences store, shared fake hot-key state, a plain-colour screen grabber, a fake scheduler
 * and an export runner that blocks until told to end. Tests start the app and then act on the
 * session, the tray menu or quit events, checking the windows held by SablewickLifecycle, the quit
 * question, file activation from another launch and the modal prompts. makeApp or useMainWindow
 * must run before app->start(), because the window factories read app and bridge only when a
 * window is made. The destructor releases any blocked export and tears the editor window down
 * before the bridge it reaches.
 */
#include "app/SablewickApp.h"
#include "DiscardingDialogs.h"

#include "app/ImageWindowSession.h"
#include "app/SablewickMenuBar.h"
#include "components/StudioStyle.h"
#include "components/SymbolPixels.h"
#include "app/StudioScreenshotDialogs.h"
#include "app/StudioWindowSession.h"
#include "app/TopLevelWindows.h"
#include "components/WindowText.h"
#include "mainwindow/ContentPresenter.h"
#include "mainwindow/ExportProgressPanel.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/MainWindowText.h"
#include "screenshots/ScreenshotCapture.h"
#include "support/FakeScheduler.h"
#include "document/CanvasStyle.h"
#include "screenshoteditor/ScreenshotEditorView.h"
#include "screenshots/ScreenshotModel.h"

#include "app/FakeSystemHotKeys.h"
#include "app/SablewickLifecycle.h"
#include "app/StudioSession.h"
#include "editor/EditorModel.h"
#include "editor/EditorTestSupport.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"
#include "recording/FakeCaptureBackend.h"
#include "recording/Recorder.h"
#include "support/TemporaryEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace sablewick {
namespace {

// The screen as the capture sees it: one display of plain colour.
class PlainScreen final : public ScreenGrabber {
public:
    // Both permission checks say yes, so a capture starts straight away with no permission step in
    // its path.
    bool screenCaptureAllowed() override { return true; }
    bool requestScreenCapture() override { return true; }
    // A 320×200 desktop made of a single display of the same size at the origin, with id 1.
    DisplayLayout displays() override
    {
        return {QSize(320, 200), {DisplayInfo{1, QStringLiteral("Screen"), QRect(0, 0, 320, 200), true}}};
    }
    // The second flag is ignored, and the image takes the size of the asked area: grabbing
    // QRect(10, 10, 50, 40) gives a 50×40 image that is all dark green.
    QImage grab(const QRect& area, bool) override
    {
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    }
};

using test::DiscardingDialogs;

// Each test gets a fresh app built from fixture members, so every lambda below captures this and
// reads the members' current values when it runs, not when it was made.
class SablewickAppTest : public ::testing::Test {
protected:
    // Points the editor bench at the in-memory store and swaps its export runner for one the test
    // steers; the default main window is a bare QWidget whose creation is counted.
    SablewickAppTest()
    {
        bench.services.defaults = &defaults;
        // The runner sleeps in 5 ms steps until exportMayEnd is set, so an export stays under way
        // for as long as a test wants. It then reports failed, with a disk-full message, when
        // exportFails is set, and cancelled otherwise. The progress callback is never called.
        bench.services.exportRunner = [this](const ExportRequest&, const std::function<void(double)>&) {
            while (!exportMayEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return exportFails ? ExportOutcome{ExportOutcome::Status::failed, QStringLiteral("The disk is full.")}
                               : ExportOutcome{ExportOutcome::Status::cancelled, {}};
        };
        SablewickScenes scenes;
        // Each call counts a window, so tests can tell a window that was brought back from a new
        // one.
        scenes.makeMainWindow = [this] {
            ++mainWindowsMade;
            return new QWidget;
        };
        makeApp(scenes);
    }
    // The old app is destroyed before the new one is built, so at most one SablewickApp exists at
    // a time.
    void makeApp(const SablewickScenes& scenes)
    {
        app.reset();
        app = std::make_unique<SablewickApp>(
            scenes,
            [this] {
                StudioSessionServices services;
                services.defaults = &defaults;
                services.preferences = &preferences;
                services.editor = bench.services;
                // Every hot-key object made shares the same keys state, so a test can change which
                // bindings the fake treats as taken.
                services.makeHotKeys = [this] { return std::make_unique<test::FakeSystemHotKeys>(keys); };
                // launch always reports failure and quit does nothing, so no outside program
                // starts and the test process keeps running.
                services.launch = [](const QString&, QString*) { return false; };
                services.quit = [] {};
                services.screenshot.dialogs = &imageDialogs;
                services.screenshotCapture.grabber = &screen;
                services.screenshotCapture.windows = &windows;
                services.screenshotCapture.folder = bench.path("shots");
                services.screenshotCapture.scheduler = &captureScheduler;
                // Counts each request for the image panel and answers with no URL, as though the
                // user cancelled it.
                services.chooseImage = [this] {
                    ++imagePanels;
                    return std::optional<QUrl>();
                };
                // withRecorder is read when the factory runs, not when makeApp is called; while it
                // is false the session gets no capture backend and no recordings folder.
                if (withRecorder) {
                    services.capture = &capture;
                    services.recordingsFolder = bench.path("Recordings");
                }
                return services;
            },
            defaults);
        // Records the window the question was asked over and counts the question. Returning false
        // holds the quit back and true lets it go on, as QuittingDuringAnExportAsksFirst shows.
        app->setConfirmQuit([this](QWidget* parent) {
            quitAskedOver = parent;
            ++quitQuestions;
            return quitAnswer;
        });
    }
    ~SablewickAppTest() override
    {
        // Lets a runner still spinning in its loop return, then waits for the export to end so
        // that no export is running when the app is destroyed.
        exportMayEnd = true;
        test::waitUntil([&] { return !app->session().editor().exporter().isExporting(); });
        // The window session goes before the application that its windows reach.
        delete SablewickLifecycle::editorWindow;
        bridge.reset();
    }

    // Opens the two-second clip. The callback records whether the open succeeded, and the result
    // is false if the open failed or the wait gave up.
    bool openClip()
    {
        bool opened = false;
        app->session().editor().document().open(QUrl::fromLocalFile(test::Clips::get().twoSeconds), std::nullopt,
                                                [&](bool ok) { opened = ok; });
        return test::waitUntil([&] { return opened; });
    }
    // Sends the quit that every menu and shortcut ends in; true when it was held back.
    static bool quitHeldBack()
    {
        // sendEvent delivers the event at once, and a new QEvent starts out accepted. A handler
        // that ignores it clears that flag, and the cleared flag is what counts as held back.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        return !quit.isAccepted();
    }

    // The windows that the capture hides, as the application does.
    ApplicationWindows& topLevelWindows() { return windows; }
    // A 64×48 dark-cyan picture that tests save as a PNG to open in the image editor.
    QImage picture() const
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
    // A main window of the application's own kind, whose questions the test answers.
    void useMainWindow(StudioDialogs* windowDialogs = nullptr)
    {
        SablewickScenes scenes;
        // The dialogs chosen here are fixed when the factory is set up; with no argument the
        // scripted dialogs answer the window's questions.
        scenes.makeMainWindow = [this, windowDialogs] {
            ++mainWindowsMade;
            StudioSession& session = app->session();
            // bridge.get() is read only when the window is made, which happens after the bridge is
            // set below, so the window always receives the bridge that belongs to the current app.
            return new MainWindow({&session.editor(), &preferences, bridge.get(),
                                   windowDialogs ? windowDialogs : &dialogs, &defaults, {}});
        };
        makeApp(scenes);
        // The bridge needs the app that makeApp has just created, so it can only be made after
        // that call.
        bridge = std::make_unique<StudioWindowSession>(*app, app->session());
    }

    // Gives the test its temporary paths and the editor services that the session copies.
    test::EditorBench bench;
    // A display capture for the session made after this is set.
    bool withRecorder = false;
    test::FakeCaptureBackend capture;
    PlainScreen screen;
    TopLevelWindows windows;
    test::FakeScheduler captureScheduler;
    DiscardingDialogs imageDialogs;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<StudioWindowSession> bridge;
    int imagePanels = 0;
    // Declared before preferences because preferences is built from it, and members are
    // initialised in declaration order.
    MemoryPreferencesStore defaults;
    AppPreferences preferences{defaults, std::make_shared<test::FakeSystemAppearance>()};
    test::FakeSystemHotKeys::State keys;
    // Atomic because the export runner reads these flags in its loop while the test and the
    // destructor write them.
    std::atomic<bool> exportMayEnd = false;
    std::atomic<bool> exportFails = false;
    int mainWindowsMade = 0;
    int quitQuestions = 0;
    // A QPointer, so it reads null if the window it names is deleted.
    QPointer<QWidget> quitAskedOver;
    bool quitAnswer = false;
    // Being the last member, the app is destroyed before every service, fake and dialog that its
    // sessions point at.
    std::unique_ptr<SablewickApp> app;
};

TEST_F(SablewickAppTest, MainWindowIsFramedAndRegistered)
{
    // Starting the app makes the main window and registers it with SablewickLifecycle.
    app->start();
    QWidget* main = SablewickLifecycle::editorWindow;
    ASSERT_TRUE(main);
    EXPECT_EQ(main->windowTitle(), "Sablewick");
    // Its default size, where the screen holds it with a frame; this screen is smaller.
    const QRect room = main->screen()->availableGeometry();
    // A window passes if it lies inside the available area and each side is either its default
    // size or within 40 px of filling that side. On an area 1024 wide, a width of 984 or more
    // passes.
    const auto fitsAtDefaultOrFills = [&](const QWidget* window, QSize size) {
        return room.contains(window->geometry())
            && (window->width() == size.width() || window->width() >= room.width() - 40)
            && (window->height() == size.height() || window->height() >= room.height() - 40);
    };
    EXPECT_TRUE(fitsAtDefaultOrFills(main, QSize(1380, 900))) << main->width() << "x" << main->height();
    EXPECT_EQ(main->objectName(), "editor");
    EXPECT_EQ(SablewickLifecycle::editor, &app->session().editor());

    // The image window opens on request even though no image has been opened.
    app->openWindow(SablewickApp::imageWindowId);
    QWidget* image = SablewickLifecycle::screenshotWindow;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->windowTitle(), "Image Studio");
    EXPECT_TRUE(fitsAtDefaultOrFills(image, QSize(1280, 840))) << image->width() << "x" << image->height();
    image->close();
}

TEST_F(SablewickAppTest, AnOpenedImageShowsInTheImageWindowWhoseCloseKeepsTheEdit)
{
    CanvasPresets presets(defaults);
    // This bridge hides the fixture's own. The window factory captures it by reference, so it
    // reads this local bridge when the window is made.
    std::unique_ptr<ImageWindowSession> bridge;
    int imageWindowsMade = 0;
    SablewickScenes scenes;
    scenes.makeMainWindow = [] { return new QWidget; };
    scenes.makeImageWindow = [&] {
        ++imageWindowsMade;
        return new ScreenshotEditorWindow({bridge.get(), &preferences, &presets, {}, {}});
    };
    makeApp(scenes);
    // The bridge is made after makeApp because it needs that app; the factory reads it only later,
    // when a window is made.
    bridge = std::make_unique<ImageWindowSession>(*app, app->session());
    app->start();
    // Starting the app makes no image window; only the image opened below brings one up.
    EXPECT_EQ(imageWindowsMade, 0) << "the image window waits for an image";

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(bench.path("Shot.png")));
    app->session().openImage(QUrl::fromLocalFile(bench.path("Shot.png")));
    ASSERT_TRUE(test::waitUntil([&] { return !app->session().screenshot().isOpening(); }));
    auto* window = qobject_cast<ScreenshotEditorWindow*>(SablewickLifecycle::screenshotWindow.data());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The window is titled after the file name without its extension.
    EXPECT_EQ(window->windowTitle(), "Shot");
    EXPECT_FALSE(window->view()->isShowingEmptyState());

    ScreenshotModel& model = app->session().screenshot();
    ScreenshotAnnotation arrow;
    arrow.tool = ScreenshotTool::arrow;
    arrow.endX = arrow.endY = 0.5;
    model.setAnnotations({arrow});
    // The recovery file is removed before the close, so finding it afterwards proves that the
    // close wrote it.
    QFile::remove(ScreenshotModel::recoveryPath());
    window->close();
    EXPECT_FALSE(SablewickLifecycle::screenshotWindow) << "a closed window is not brought back";
    EXPECT_TRUE(QFile::exists(ScreenshotModel::recoveryPath()));
    // The annotation set above shows up as an undo step once the window has closed.
    EXPECT_TRUE(model.canUndo());

    // Asked forward again, the edit comes back in a new window.
    app->session().openScreenshotWindow()();
    auto* again = qobject_cast<ScreenshotEditorWindow*>(SablewickLifecycle::screenshotWindow.data());
    ASSERT_TRUE(again);
    EXPECT_EQ(imageWindowsMade, 2);
    EXPECT_EQ(again->windowTitle(), "Shot");
    delete again;
}

TEST_F(SablewickAppTest, ClosingTheMainWindowSavesTheEditAndAReopenMakesANewWindow)
{
    app->start();
    ASSERT_TRUE(openClip());
    EditSettings settings = app->session().editor().document().settings();
    settings.cornerRadius += 10;
    app->session().editor().document().setSettings(settings);
    // As in the image test, the file is removed first so that its presence after the close can
    // only come from the close.
    QFile::remove(EditorDocument::recoveryPath());

    SablewickLifecycle::editorWindow->close();
    EXPECT_FALSE(SablewickLifecycle::editorWindow) << "a closed window is not brought back";
    EXPECT_TRUE(QFile::exists(EditorDocument::recoveryPath())) << "the edit was saved at close";
    EXPECT_TRUE(app->session().editor().document().canUndo()) << "the pending edit was flushed";

    // The recording shortcut needs the main window, so it makes a new one; the counter reads 2
    // because the first window is gone.
    app->session().performGlobalAction(StudioShortcutAction::recording);
    EXPECT_EQ(mainWindowsMade, 2);
    ASSERT_TRUE(SablewickLifecycle::editorWindow);
    EXPECT_TRUE(SablewickLifecycle::editorWindow->isVisible());
}

TEST_F(SablewickAppTest, QuittingDuringAnExportAsksFirst)
{
    app->start();
    // With no work under way, the quit event is not ignored and confirmQuit is never called.
    EXPECT_FALSE(quitHeldBack()) << "nothing runs: no question";
    EXPECT_EQ(quitQuestions, 0);

    ASSERT_TRUE(openClip());
    // The fixture's runner blocks until exportMayEnd is set, so the export is still under way when
    // the quits below are sent.
    app->session().editor().exporter().export_(QUrl::fromLocalFile(bench.path("out.mp4")), ExportOptions());
    ASSERT_TRUE(app->session().editor().exporter().isExporting());

    // Both quits ask; the answer alone decides whether the quit is held back.
    quitAnswer = false;
    EXPECT_TRUE(quitHeldBack());
    quitAnswer = true;
    EXPECT_FALSE(quitHeldBack());
    EXPECT_EQ(quitQuestions, 2);
}

// An export being cancelled only winds down: the quit asks nothing and goes ahead, its progress
// card with it.
TEST_F(SablewickAppTest, QuittingWhileAnExportIsCancelledAsksNothing)
{
    useMainWindow();
    app->start();
    ASSERT_TRUE(openClip());
    EditorExport& exporter = app->session().editor().exporter();
    exporter.export_(QUrl::fromLocalFile(bench.path("out.mp4")), ExportOptions());
    ASSERT_TRUE(exporter.isExporting());
    exporter.cancelExport();
    ASSERT_TRUE(exporter.isCancellingExport());
    // A cancelling export no longer counts as work under way, which is why the quit below asks no
    // question.
    EXPECT_FALSE(app->session().hasWorkUnderWay());
    EXPECT_FALSE(quitHeldBack());
    EXPECT_EQ(quitQuestions, 0);
}

// The card that tells of a failed export stays until it is read, but not through a quit.
TEST_F(SablewickAppTest, AFailedExportsCardDoesNotHoldTheQuitUp)
{
    useMainWindow();
    app->start();
    ASSERT_TRUE(openClip());
    // Both flags are set before the export starts, so the runner returns failure at once without
    // waiting.
    exportFails = true;
    exportMayEnd = true;
    EditorExport& exporter = app->session().editor().exporter();
    exporter.export_(QUrl::fromLocalFile(bench.path("out.mp4")), ExportOptions());
    ASSERT_TRUE(test::waitUntil([&] { return !exporter.isExporting(); }));
    auto* window = qobject_cast<MainWindow*>(SablewickLifecycle::editorWindow.data());
    ASSERT_NE(window, nullptr);
    ExportProgressPanel* panel = window->content()->exportProgressPanel();
    ASSERT_TRUE(panel && panel->isShowingFailure());
    // The card's top-level window is watched through a QPointer because the quit may delete it.
    const QPointer<QWidget> card = panel->window();
    ASSERT_TRUE(card->isVisible());

    EXPECT_FALSE(quitHeldBack());
    EXPECT_EQ(quitQuestions, 0);
    // The card passes the check if it was deleted or if it was hidden.
    EXPECT_TRUE(!card || !card->isVisible());
}

// The question stands over a window of the application, so the desktop places it there: the
// editor, or the image window when the editor is closed.
TEST_F(SablewickAppTest, TheQuitQuestionStandsOverAnOpenWindow)
{
    app->start();
    ASSERT_TRUE(openClip());
    app->session().editor().exporter().export_(QUrl::fromLocalFile(bench.path("out.mp4")), ExportOptions());
    ASSERT_TRUE(app->session().editor().exporter().isExporting());
    quitAnswer = false;
    EXPECT_TRUE(quitHeldBack());
    // The question's parent is the editor window as it is registered in SablewickLifecycle.
    EXPECT_EQ(quitAskedOver, SablewickLifecycle::editorWindow.data());

    SablewickLifecycle::editorWindow->close();
    ASSERT_FALSE(SablewickLifecycle::editorWindow);
    // With the editor closed, only the image window is left open to stand under the question.
    app->openWindow(SablewickApp::imageWindowId);
    ASSERT_TRUE(SablewickLifecycle::screenshotWindow);
    EXPECT_TRUE(quitHeldBack());
    EXPECT_EQ(quitAskedOver, SablewickLifecycle::screenshotWindow.data());
}

TEST_F(SablewickAppTest, StaysWithoutWindowsOnlyWhileItHoldsASystemWideKey)
{
    app->start();
    // No tray under the offscreen platform; the keys are the only way back.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    // Starts from an empty set, then marks the default bindings of recording, markZoom and
    // captureScreenshot as taken.
    keys.taken = {};
    for (auto action : {StudioShortcutAction::recording, StudioShortcutAction::markZoom,
                        StudioShortcutAction::captureScreenshot}) {
        // Each of these actions is expected to have a binding; the dereference assumes one exists.
        const StudioKeyBinding binding = *preferences.binding(action);
        keys.taken.insert({binding.x11Keysym(), binding.x11Modifiers()});
    }
    preferences.setShortcutCapture(StudioShortcutAction::loop);  // registers again
    // Clearing the capture runs the registration again while the three bindings are marked taken;
    // with no key held, closing the last window quits the app.
    preferences.setShortcutCapture(std::nullopt);
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

TEST_F(SablewickAppTest, FilesFromAnotherLaunchAskBeforeTheyReplaceUnsavedWork)
{
    useMainWindow();
    app->start();
    EditorModel& editor = app->session().editor();
    const QString first = test::Clips::get().twoSeconds;
    const QString second = test::Clips::get().threeSeconds;

    // Nothing open: the first usable file opens without a question.
    app->activate({"https://example.com/elsewhere.mp4", QUrl::fromLocalFile(first).toString(),
                   QUrl::fromLocalFile(second).toString()});
    ASSERT_TRUE(test::waitUntil([&] { return editor.document().movieURL().has_value(); }));
    EXPECT_EQ(editor.document().movieURL()->toLocalFile(), first);
    EXPECT_TRUE(dialogs.alerts.empty());

    EditSettings settings = editor.document().settings();
    settings.cornerRadius += 10;
    editor.document().setSettings(settings);
    editor.document().flushPendingEdits();
    ASSERT_TRUE(editor.document().hasUnsavedEdits());

    // The user keeps the edit: nothing is replaced.
    dialogs.alertAnswers = {1};
    app->activate({QUrl::fromLocalFile(second).toString()});
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, MainWindowText::savePromptMessage);
    // Lets any queued open run before the checks, so the unchanged movie and settings show that
    // nothing was replaced.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.document().movieURL()->toLocalFile(), first);
    EXPECT_EQ(editor.document().settings().cornerRadius, settings.cornerRadius);
    EXPECT_TRUE(editor.document().hasUnsavedEdits());

    // The user lets it go: the new file replaces it.
    dialogs.alertAnswers = {2};
    app->activate({QUrl::fromLocalFile(second).toString()});
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_TRUE(test::waitUntil([&] { return editor.document().movieURL()->toLocalFile() == second; }));

    // An image goes to the image editor and leaves the video edit alone.
    ASSERT_TRUE(picture().save(bench.path("Shot.png")));
    app->activate({QUrl::fromLocalFile(bench.path("Shot.png")).toString()});
    ASSERT_TRUE(test::waitUntil([&] { return !app->session().screenshot().isOpening(); }));
    ASSERT_TRUE(app->session().screenshot().sourceURL().has_value());
    EXPECT_EQ(app->session().screenshot().sourceURL()->toLocalFile(), bench.path("Shot.png"));
    EXPECT_EQ(editor.document().movieURL()->toLocalFile(), second);
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    // None of these activations made a second main window.
    EXPECT_EQ(mainWindowsMade, 1);

    // Text under an image's name is an unreadable image, not a video that failed.
    QFile fake(bench.path("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture\n");
    fake.close();
    // A .png holding text goes to the image editor, and its failure appears as a notice on the
    // video editor.
    app->activate({QUrl::fromLocalFile(fake.fileName()).toString()});
    EXPECT_TRUE(test::waitUntil([&] { return editor.notice().has_value(); }));
    EXPECT_EQ(editor.notice(), "Could not open image: This file is not a readable image.");
    EXPECT_EQ(editor.document().movieURL()->toLocalFile(), second);

    // An image that opens afterwards leaves no banner saying that it could not.
    app->activate({QUrl::fromLocalFile(bench.path("Shot.png")).toString()});
    ASSERT_TRUE(test::waitUntil([&] { return !app->session().screenshot().isOpening(); }));
    EXPECT_EQ(app->session().screenshot().sourceURL()->toLocalFile(), bench.path("Shot.png"));
    EXPECT_FALSE(app->session().screenshot().notice());
    EXPECT_FALSE(editor.notice()) << editor.notice()->toStdString();

    // A notice of the video editor's own that came since stays.
    app->activate({QUrl::fromLocalFile(fake.fileName()).toString()});
    ASSERT_TRUE(test::waitUntil([&] { return editor.notice().has_value(); }));
    // Set after the failed image, so a later successful image open must not clear a notice it did
    // not set.
    editor.setNotice(QStringLiteral("Project saved"));
    app->activate({QUrl::fromLocalFile(bench.path("Shot.png")).toString()});
    ASSERT_TRUE(test::waitUntil([&] { return !app->session().screenshot().isOpening(); }));
    EXPECT_EQ(editor.notice(), "Project saved");
}

TEST_F(SablewickAppTest, AMainWindowOpenedAgainIsTitledAfterTheOpenMovie)
{
    useMainWindow();
    app->start();
    ASSERT_TRUE(openClip());
    // The title is worked out from the open movie and must differ from the plain app title, or the
    // check after the reopen would prove nothing.
    const QString title = ContentPresenter::windowTitle(app->session().editor().document().movieURL());
    ASSERT_NE(title, "Sablewick");
    ASSERT_TRUE(test::waitUntil([&] { return SablewickLifecycle::editorWindow->windowTitle() == title; }));

    SablewickLifecycle::editorWindow->close();
    ASSERT_FALSE(SablewickLifecycle::editorWindow);
    // The menu command makes a new window (the count reaches 2), and that window takes the movie's
    // title at once without waiting.
    app->perform(MenuBarCommand::openEditor);
    ASSERT_TRUE(SablewickLifecycle::editorWindow);
    EXPECT_EQ(mainWindowsMade, 2);
    EXPECT_EQ(SablewickLifecycle::editorWindow->windowTitle(), title);
}

// The capture hides every window of the application and shows them again: they are the same
// windows afterwards, and every way of asking for one brings that one forward.
TEST_F(SablewickAppTest, AScreenshotKeepsOneWindowOfEachKind)
{
    int imageWindowsMade = 0;
    SablewickScenes scenes;
    scenes.makeMainWindow = [this] {
        ++mainWindowsMade;
        return new QWidget;
    };
    scenes.makeImageWindow = [&] {
        ++imageWindowsMade;
        return new QWidget;
    };
    makeApp(scenes);
    app->start();
    app->openWindow(SablewickApp::imageWindowId);
    const QPointer<QWidget> main = SablewickLifecycle::editorWindow.data();
    const QPointer<QWidget> image = SablewickLifecycle::screenshotWindow.data();
    ASSERT_TRUE(main && image);

    // The last field is the countdown that the tray shows as "Screenshot in 3…" in a later test;
    // here it is zero, and the capture still waits for the fake scheduler.
    app->session().captureScreenshot({ScreenshotCaptureMode::display, std::nullopt, false, 0});
    ASSERT_TRUE(app->session().screenshotCapture().isCapturing());
    EXPECT_FALSE(main->isVisible()) << "the capture hides the windows";
    EXPECT_FALSE(image->isVisible());
    EXPECT_EQ(SablewickLifecycle::editorWindow, main) << "a hidden window stays registered";
    EXPECT_EQ(SablewickLifecycle::screenshotWindow, image);
    // Moving the fake scheduler on lets the capture run. The plain-green grab becomes the image
    // editor's source, which gives it a sourceURL.
    captureScheduler.advance(5);
    ASSERT_TRUE(test::waitUntil([&] { return app->session().screenshot().sourceURL().has_value(); }));

    // Four ways of asking for a window: the recording shortcut, the two menu commands and
    // openWindow. After each one, both windows are the same objects and both are shown again.
    for (const auto& ask : std::initializer_list<std::function<void()>>{
             [&] { app->session().performGlobalAction(StudioShortcutAction::recording); },
             [&] { app->perform(MenuBarCommand::openEditor); }, [&] { app->perform(MenuBarCommand::imageEditor); },
             [&] { app->openWindow(SablewickApp::imageWindowId); }}) {
        ask();
        EXPECT_EQ(mainWindowsMade, 1);
        EXPECT_EQ(imageWindowsMade, 1);
        EXPECT_EQ(SablewickLifecycle::editorWindow, main);
        EXPECT_EQ(SablewickLifecycle::screenshotWindow, image);
        EXPECT_TRUE(main->isVisible() && image->isVisible());
    }

    // A hide that the program makes itself is not a close either.
    topLevelWindows().hide();
    topLevelWindows().show(false);
    EXPECT_EQ(SablewickLifecycle::editorWindow, main);
    EXPECT_EQ(SablewickLifecycle::screenshotWindow, image);
    // A close the window refuses keeps it too; one it accepts ends its registration.
    struct RefuseClose : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Close)
                return false;
            event->ignore();
            return true;
        }
    } refuse;
    image->installEventFilter(&refuse);
    image->close();
    // A refused close leaves the window shown and still registered.
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(SablewickLifecycle::screenshotWindow, image);
    image->removeEventFilter(&refuse);
    image->close();
    EXPECT_FALSE(SablewickLifecycle::screenshotWindow);
}

// The main window's prompt and save panel as real modal dialogs. While each is up, the user presses
// a system-wide key once; the prompt then answers "Save project" and the panel is cancelled.
class PressingUnderModalDialogs final : public StudioDialogs {
public:
    // Both panels come back with no URL, as when the user cancels them.
    std::optional<QUrl> runOpenPanel(const OpenPanelRequest& request) override
    {
        run(request.title);
        return std::nullopt;
    }
    std::optional<QUrl> runSavePanel(const SavePanelRequest& request) override
    {
        run(request.title);
        return std::nullopt;
    }
    // Answer 0 is the choice this test treats as "Save project", which leads on to the save panel.
    std::optional<int> runAlert(const AlertRequest& request) override
    {
        run(request.message);
        return 0;
    }

    // Set by the test to send one system-wide key press.
    std::function<void()> press;
    QStringList shown;  // every prompt and panel that came up, in order
    int mostAtOnce = 0;  // the most prompts, panels and sheets up at one time

private:
    // Counts visible top-level widgets with any modality, so a dialog shown modally counts.
    static int modalsUp()
    {
        int count = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            count += window->isVisible() && window->windowModality() != Qt::NonModal;
        return count;
    }
    // Shows a real QDialog parented to the editor window and modal under exec. The zero-delay
    // timer fires inside the dialog's own event loop, presses the key while the dialog is up,
    // records how many modals are up at once, and then rejects the dialog.
    void run(const QString& what)
    {
        shown << what;
        ++m_nesting;
        QDialog modal(SablewickLifecycle::editorWindow);
        QTimer::singleShot(0, &modal, [&] {
            // Only under the first one: a second that the key opened would otherwise press again.
            if (m_nesting == 1)
                press();
            // Measured after the press, so any prompt or panel that the key opened is counted with
            // this one.
            mostAtOnce = std::max(mostAtOnce, modalsUp());
            modal.reject();
        });
        modal.exec();
        // Lowered after exec returns, so a dialog that a later key opens counts as the first
        // again.
        --m_nesting;
    }
    int m_nesting = 0;
};

TEST_F(SablewickAppTest, AKeyPressedUnderAPromptOrPanelOpensNothingMore)
{
    // Runs once for each key; every pass rebuilds the app, the main window and the bridge from
    // scratch.
    for (const StudioShortcutAction key : {StudioShortcutAction::recording, StudioShortcutAction::captureScreenshot}) {
        SCOPED_TRACE(rawValue(key).toStdString());
        PressingUnderModalDialogs modals;
        useMainWindow(&modals);
        app->start();
        ASSERT_TRUE(openClip());
        EditSettings settings = app->session().editor().document().settings();
        settings.cornerRadius += 10;
        app->session().editor().document().setSettings(settings);
        app->session().editor().document().flushPendingEdits();
        ASSERT_TRUE(app->session().editor().document().hasUnsavedEdits());
        // Captured by reference, so the press uses the key of the current pass.
        modals.press = [&] { app->session().performGlobalAction(key); };

        // The record key asks to save the edit first; the user saves, and the save panel comes.
        app->session().performGlobalAction(StudioShortcutAction::recording);
        // Two dialogs came up: the save prompt, then the save panel it led to. Neither key added a
        // third.
        EXPECT_EQ(modals.shown.size(), 2) << modals.shown.join(" | ").toStdString();
        EXPECT_EQ(modals.shown.value(0), MainWindowText::savePromptMessage);
        EXPECT_EQ(modals.mostAtOnce, 1) << "a prompt or sheet came up over another";
        QCoreApplication::processEvents();
        // The window is deleted before the bridge it reaches, as in the destructor, so the next
        // pass starts clean.
        delete SablewickLifecycle::editorWindow;
        bridge.reset();
    }
}

TEST_F(SablewickAppTest, QuittingEndsTheImageEditorsWork)
{
    app->start();
    ScreenshotModel& image = app->session().screenshot();
    ASSERT_TRUE(picture().save(bench.path("Shot.png")));
    ASSERT_TRUE(image.open(QUrl::fromLocalFile(bench.path("Shot.png"))));
    ASSERT_TRUE(test::waitUntil([&] { return !image.isOpening(); }));
    // Removed so that the recovery copy can only come from the terminate below.
    QFile::remove(ScreenshotModel::recoveryPath());
    ScreenshotAnnotation arrow;
    arrow.tool = ScreenshotTool::arrow;
    arrow.endX = arrow.endY = 0.5;
    image.setAnnotations({arrow});
    // A countdown of 3 with the scheduler never moved on keeps the capture under way when the quit
    // arrives.
    app->session().captureScreenshot({ScreenshotCaptureMode::display, std::nullopt, false, 3});
    ASSERT_TRUE(app->session().screenshotCapture().isCapturing());
    // Its outcome is taken on this thread, which the quit reaches first.
    image.exportImage(QUrl::fromLocalFile(bench.path("Export.png")), ScreenshotFormat::png, 0.9, 1, false);
    ASSERT_TRUE(image.isExporting());

    // The terminate hook is called directly, as the quit would call it.
    SablewickLifecycle::applicationWillTerminate();
    EXPECT_TRUE(image.canUndo()) << "the pending edit became a step";
    EXPECT_TRUE(QFile::exists(ScreenshotModel::recoveryPath())) << "the recovery copy holds the edit";
    EXPECT_FALSE(app->session().screenshotCapture().isCapturing());
    ASSERT_TRUE(test::waitUntil([&] { return !image.isExporting(); }));
    EXPECT_EQ(image.notice(), "Image export cancelled");
    // The cancelled export left no file behind.
    EXPECT_FALSE(QFile::exists(bench.path("Export.png")));
}

TEST_F(SablewickAppTest, ShowingTheLatestRecordingSaysWhenTheDesktopCannot)
{
    withRecorder = true;
    app->start();
    Recorder& recorder = *app->session().recorder();
    recorder.start(RecordingOptions());
    // The fake backend confirms the start at its own clock time, and the recorder then reports
    // that it is recording.
    capture.completeStart(capture.clock);
    ASSERT_TRUE(test::waitUntil([&] { return recorder.isRecording(); }));
    recorder.stop();
    ASSERT_TRUE(test::waitUntil([&] { return recorder.isFinalizing(); }));
    // The path the recorder will finish into is replaced with a real clip before the backend
    // reports the end, so the editor can open it.
    const QString movie = *recorder.moviePath();
    QFile::remove(movie);
    ASSERT_TRUE(QFile::copy(test::Clips::get().twoSeconds, movie));
    capture.lastEvents.finished();
    EditorModel& editor = app->session().editor();
    ASSERT_TRUE(test::waitUntil([&] { return editor.document().movieURL() == QUrl::fromLocalFile(movie); }));

    QAction* show = nullptr;
    // The menu may add the item only after the recording opens in the editor, so the lookup is
    // retried until it appears.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QAction* action : app->menuBar()->menu()->actions())
            if (action->text() == "Show latest recording in Files")
                show = action;
        return show != nullptr;
    }));
    // No file manager on the bus and no folder opener.
    test::ScopedEnvironment env;
    // Both point at paths under the bench that the test never creates, so no session bus is
    // reachable and no folder opener is on PATH.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bench.path("no-bus").toStdString());
    env.set("PATH", bench.path("no-tools").toStdString());
    show->trigger();
    const QString notShown =
        QString::fromUtf8("Files could not show the folder “%1”.").arg(QFileInfo(movie).absolutePath());
    // The folder in the notice is the recording's folder made absolute.
    EXPECT_TRUE(test::waitUntil([&] { return editor.notice() == notShown; }))
        << editor.notice().value_or("").toStdString();
}

TEST_F(SablewickAppTest, TheTrayMenuFollowsACaptureAndCancelsIt)
{
    app->start();
    QMenu* menu = app->menuBar()->menu();
    // Finds an item by its exact text, or gives null when no item has that text.
    const auto item = [menu](const QString& text) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    };
    app->session().captureScreenshot({ScreenshotCaptureMode::display, std::nullopt, false, 3});
    ASSERT_TRUE(test::waitUntil([&] { return item("Screenshot in 3…") != nullptr; }));
    // The countdown line is shown disabled, as is starting another capture or quitting while a
    // capture runs.
    EXPECT_FALSE(item("Screenshot in 3…")->isEnabled()) << "a line to read";
    EXPECT_FALSE(item("Take screenshot…")->isEnabled());
    EXPECT_FALSE(item("Quit Sablewick")->isEnabled());
    EXPECT_TRUE(item("New recording…")->isEnabled());
    // One step of the fake scheduler counts the status down from 3 to 2.
    captureScheduler.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return item("Screenshot in 2…") != nullptr; })) << "the status follows";

    ASSERT_TRUE(item("Cancel screenshot"));
    // Triggering the item cancels at once; the menu drops the item later, which is why the next
    // check waits.
    item("Cancel screenshot")->trigger();
    EXPECT_FALSE(app->session().screenshotCapture().isCapturing());
    ASSERT_TRUE(test::waitUntil([&] { return item("Cancel screenshot") == nullptr; }));
    EXPECT_TRUE(item("Take screenshot…")->isEnabled());
    EXPECT_TRUE(item("Quit Sablewick")->isEnabled());

    // Every item with a symbol shows it, whatever the desktop's theme says about menu icons.
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
    // Runs with no capture under way, then a new capture starts so the symbols can be checked in
    // the capturing menu.
    app->perform(MenuBarCommand::cancelScreenshot);  // nothing to cancel: a no-op
    app->session().captureScreenshot({ScreenshotCaptureMode::display, std::nullopt, false, 3});
    ASSERT_TRUE(test::waitUntil([&] { return item("Cancel screenshot") != nullptr; }));
    for (const char* text :
         {"New recording…", "Take screenshot…", "Open image…", "Image editor", "Open editor", "Settings…"}) {
        ASSERT_TRUE(item(text)) << text;
        EXPECT_FALSE(item(text)->icon().isNull()) << text;
        EXPECT_TRUE(item(text)->isIconVisibleInMenu()) << text;
    }
    // The attribute is global to the application, so it is reset before the test ends.
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    app->session().screenshotCapture().cancel();

    // "Open image…" asks for the image, as the image editor's own open does.
    item("Open image…")->trigger();
    EXPECT_EQ(imagePanels, 1);
    EXPECT_TRUE(SablewickLifecycle::editorWindow->isVisible());
}

// Answers the first modal dialog of type D that comes up, from inside its own loop; the answer is
// given while the returned timer lives.
template <typename D>
std::unique_ptr<QTimer> whenModal(std::function<void(D*)> answer)
{
    // Polls every 10 ms for an active modal of type D. The timer stops before it answers, so only
    // the first such dialog is answered. The lambda holds the timer's raw pointer, which stays
    // valid only while the caller keeps the returned timer.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), answer = std::move(answer)] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        answer(dialog);
    });
    timer->start();
    return timer;
}

// Both editors ask where a project goes with a panel of the same title: the image editor's is the
// desktop's own panel.
TEST_F(SablewickAppTest, TheImageEditorsProjectPanelIsTitledAsTheVideoEditorsIs)
{
    StudioScreenshotDialogs dialogs;
    QString title;
    // The answer runs from inside the panel's own modal loop, records the title and rejects the
    // panel.
    const auto answer = whenModal<QFileDialog>([&](QFileDialog* panel) {
        title = panel->windowTitle();
        panel->reject();
    });
    // A rejected panel makes chooseProjectPath return false.
    EXPECT_FALSE(dialogs.chooseProjectPath(QStringLiteral("Screenshot.sableimage.json"), bench.path("")));
    EXPECT_EQ(title, WindowText::saveProjectPanelTitle);
}

// Each item of the tray menu shows the symbol its line names, drawn at the start of its row, in
// every state of the menu: idle, capturing, recording and after a recording.
TEST_F(SablewickAppTest, TheTrayMenuShowsEachItemsSymbol)
{
    // Drawn by the kit's style, as in the application.
    StudioStyle::install();
    app->start();
    SablewickMenuBar& menuBar = *app->menuBar();
    // menuSymbolFaults reports faults as text, and an empty string means none. Each action is
    // matched by its text to the symbol its item names, and an action with no matching item is
    // given an empty symbol.
    const auto check = [&menuBar](MenuBarState state) {
        const std::vector<MenuBarItem> items = menuBarItems(state);
        return test::menuSymbolFaults(*menuBar.menu(), [&items](const QAction* action) {
            for (const MenuBarItem& item : items)
                if (item.text == action->text())
                    return item.symbol;
            return QString();
        });
    };
    EXPECT_EQ(check(menuBar.state()), "");
    int symbols = 0;
    for (const MenuBarItem& item : menuBarItems(menuBar.state()))
        symbols += !item.symbol.isEmpty();
    // Six is a floor: the menu may show more items with symbols.
    EXPECT_GE(symbols, 6) << "camera, photo, photo.on.rectangle, macwindow, gearshape and the record symbol";

    app->session().captureScreenshot({ScreenshotCaptureMode::display, std::nullopt, false, 3});
    // Waits for the menu to switch to its capturing items before checking that state's symbols.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<QAction*> actions = menuBar.menu()->actions();
        return std::any_of(actions.begin(), actions.end(),
                           [](const QAction* a) { return a->text() == "Cancel screenshot"; });
    }));
    EXPECT_EQ(check(menuBar.state()), "");
    app->session().screenshotCapture().cancel();
}

// The image editor's question before a new picture replaces an unsaved edit.
TEST_F(SablewickAppTest, TheImageReplacePromptNamesWhatSavingKeeps)
{
    StudioScreenshotDialogs prompt;
    QString text, detail;
    QStringList buttons;
    // Records the prompt's text, detail and button labels, then clicks "Discard edits" if it
    // exists and rejects the box otherwise.
    const auto answer = whenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        detail = box->informativeText();
        QPushButton* discard = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
            if (button->text() == "Discard edits")
                discard = qobject_cast<QPushButton*>(button);
        }
        if (discard)
            discard->click();
        else
            box->reject();
    });
    // Clicking "Discard edits" comes back as the discard choice.
    EXPECT_EQ(prompt.confirmReplacing(), ScreenshotDialogs::ReplaceChoice::discard);
    EXPECT_EQ(text, "Save the current screenshot edit?");
    EXPECT_EQ(detail, "A project references the original image and keeps the crop and editable annotations.");
    // Sorted so the check does not depend on the order in which the style lays out the buttons.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Discard edits", "Save project…"}));
}

}  // namespace
}  // namespace sablewick
