/*
 * Tests StudioSession, which ties together the video editor, the image editor, the recorder and
 * the global hot keys, all given to it through StudioSessionServices. The fixture keeps
 * preferences in a file store that writes only after an hour unless flushed. Its launch hook
 * records the program, the number of keys still grabbed, and the restore flag read fresh from
 * disk. A relaunch can thus be checked for flushing and releasing its keys before starting the new
 * process. Tests of the process that follows reset the session and build a second one over the
 * same store and recovery files. A derived fixture adds a fake capture backend and a grabber that
 * refuses every screenshot.
 */
#include "app/StudioSession.h"
#include "DiscardingDialogs.h"

#include "app/FakeSystemHotKeys.h"
#include "app/GlobalStudioShortcuts.h"
#include "app/SablewickLifecycle.h"
#include "editor/EditorModel.h"
#include "editor/EditorTestSupport.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"
#include "recording/FakeCaptureBackend.h"
#include "recording/Recorder.h"
#include "mainwindow/ContentPresenter.h"
#include "screenshots/ScreenshotCapture.h"
#include "screenshots/ScreenshotModel.h"
#include "screenshots/ScreenshotProject.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sablewick {
namespace {

using A = StudioShortcutAction;

using test::DiscardingDialogs;

class StudioSessionTest : public ::testing::Test {
protected:
    StudioSessionTest()
    {
        // The bin folder must exist before build-info files are written there and before the
        // executable path inside it is used.
        QDir().mkpath(binFolder());
        StudioSessionServices services = sessionServices();
        services.installation.executable = QDir(binFolder()).filePath("sablewick");
        // This is the text hasInstalledUpdate compares the installed build against.
        services.installation.runningBuild = "0.1.7";
        // The hook snapshots the state at launch time. keysAtLaunch shows whether the keys were
        // released first, and a fresh FilePreferencesStore reads the restore flag from disk rather
        // than from memory. A non-empty launchError makes the launch fail with that message.
        services.launch = [this](const QString& program, QString* error) {
            launched.push_back(program);
            keysAtLaunch = keys.grabbed.size();
            flagsOnDiskAtLaunch = FilePreferencesStore(prefsPath()).value(StudioSession::restoreAfterUpdateKey);
            if (!launchError.isEmpty())
                *error = launchError;
            return launchError.isEmpty();
        };
        // destination starts empty, so saving a video project counts as cancelled until a test
        // sets it.
        services.chooseProjectDestination = [this] { return destination; };
        services.quit = [this] { ++quits; };
        services.screenshot.dialogs = &dialogs;
        session = std::make_unique<StudioSession>(std::move(services));
    }

    // What every session of a test shares: the stores, the editor's fakes and the keys.
    StudioSessionServices sessionServices()
    {
        StudioSessionServices services;
        services.defaults = &defaults;
        services.preferences = &preferences;
        services.editor = bench.services;
        services.editor.defaults = &defaults;
        // Every hot-key object shares the one keys State, so grabbed shows which keys any session
        // currently holds.
        services.makeHotKeys = [this] { return std::make_unique<test::FakeSystemHotKeys>(keys); };
        return services;
    }
    QString binFolder() const { return bench.path("prefix/bin"); }
    QString prefsPath() const { return bench.path("config/preferences.json"); }
    void writeBuildInfo(const QByteArray& text)
    {
        QFile file(QDir(binFolder()).filePath(StudioInstallation::buildInfoFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    test::EditorBench bench;
    // Written by its own thread only after an hour, unless flushed: what is on disk at the
    // launch shows whether the relaunch flushed.
    FilePreferencesStore defaults{prefsPath(), std::chrono::hours(1)};
    AppPreferences preferences{defaults, std::make_shared<test::FakeSystemAppearance>()};
    test::FakeSystemHotKeys::State keys;
    QStringList launched;
    // 99 means no launch has happened yet; a launch overwrites it with the real count.
    std::size_t keysAtLaunch = 99;
    QVariant flagsOnDiskAtLaunch;
    QString launchError;
    std::optional<QUrl> destination;
    int quits = 0;
    DiscardingDialogs dialogs;
    std::unique_ptr<StudioSession> session;
};

TEST_F(StudioSessionTest, RegistersItselfAndArmsTheKeysOnce)
{
    // Construction registers the session and its editor in SablewickLifecycle's statics and grabs
    // the three global keys.
    EXPECT_EQ(SablewickLifecycle::session, session.get());
    EXPECT_EQ(SablewickLifecycle::editor, &session->editor());
    ASSERT_TRUE(session->globalShortcuts());
    EXPECT_EQ(keys.grabbed.size(), 3u);
    GlobalStudioShortcuts* first = session->globalShortcuts();
    // Activating again reuses the same shortcuts object and grabs no key twice.
    session->activateGlobalShortcuts();
    EXPECT_EQ(session->globalShortcuts(), first);
    EXPECT_EQ(keys.grabbed.size(), 3u);
    // Destroying the session releases its keys and clears its registration.
    session.reset();
    EXPECT_TRUE(keys.grabbed.empty()) << "the keys go with the session";
    EXPECT_FALSE(SablewickLifecycle::session);
}

TEST_F(StudioSessionTest, GlobalActionsRaiseTheirSetupAndBringTheEditorForward)
{
    QStringList opened;
    session->configureWindows([&](const QString& id) { opened.append(id); });

    // markZoom does nothing while nothing is recorded, and save is ignored because it is not a
    // global action.
    session->performGlobalAction(A::markZoom);  // nothing is being recorded
    session->performGlobalAction(A::save);      // not a global action
    EXPECT_FALSE(session->recordingSetupRequested());
    EXPECT_FALSE(session->screenshotSetupRequested());
    EXPECT_TRUE(opened.isEmpty());

    // recording and captureScreenshot each raise their setup and ask for the editor window, hence
    // two "editor" opens.
    session->performGlobalAction(A::recording);
    EXPECT_TRUE(session->recordingSetupRequested());
    session->performGlobalAction(A::captureScreenshot);
    EXPECT_TRUE(session->screenshotSetupRequested());
    EXPECT_EQ(opened, (QStringList{"editor", "editor"}));

    // A registered window is brought forward instead of a new one opened.
    QWidget window;
    SablewickLifecycle::screenshotWindow = &window;
    // openScreenshotWindow returns a callable. While a window is registered it shows that window
    // without calling the opener; once cleared, it asks the opener for "screenshot".
    session->openScreenshotWindow()();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(opened.size(), 2);
    SablewickLifecycle::screenshotWindow.clear();
    session->openScreenshotWindow()();
    EXPECT_EQ(opened.back(), "screenshot");
}

TEST_F(StudioSessionTest, InstalledBuildCountsOnlyAsTextThatDiffers)
{
    EXPECT_FALSE(session->hasInstalledUpdate()) << "no build-info file";
    // Only a string build that differs from "0.1.7" counts as an update. Equal text, a number, a
    // wrong key, an array or text that is not JSON all give false, while the empty string differs
    // and gives true.
    const std::pair<QByteArray, bool> cases[] = {
        {R"({"build": "0.1.7"})", false},
        {R"({"build": "0.1.8"})", true},
        {R"({"build": 8})", false},
        {R"({"version": "0.1.8"})", false},
        {R"(["0.1.8"])", false},
        {"not json", false},
        {R"({"build": ""})", true},
    };
    for (const auto& [text, update] : cases) {
        writeBuildInfo(text);
        EXPECT_EQ(session->hasInstalledUpdate(), update) << text.toStdString();
    }
}

TEST_F(StudioSessionTest, BuildInfoThatIsNotARegularFileIsNotRead)
{
    const QString path = QDir(binFolder()).filePath(StudioInstallation::buildInfoFileName);
    // Opening a named pipe for reading would block until a writer came; the check must return
    // false without waiting for one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(session->hasInstalledUpdate());  // returns instead of waiting for a writer
}

// The build-info file is a link that an update (or anyone) turns between the real file and a named
// pipe while the program reads it: a pipe that arrives after a look at the path and before its
// open must still not hold the reader. Every read returns, with the build or with nothing.
TEST(StudioInstallationTest, APipeSwappedInDuringTheReadIsNotWaitedFor)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The build-info path is derived from the executable's folder.
    const StudioInstallation installation = StudioInstallation::at(folder.filePath("sablewick"));
    const QByteArray path = QFile::encodeName(installation.buildInfoPath());
    const QByteArray real = QFile::encodeName(folder.filePath("real.json"));
    const QByteArray pipe = QFile::encodeName(folder.filePath("pipe"));
    const QByteArray link = QFile::encodeName(folder.filePath("next-link"));
    {
        QFile file(QString::fromLocal8Bit(real));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"build": "0.1.9"})");
    }
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // The build-info path starts as a link to a readable file that names build 0.1.9.
    ASSERT_EQ(::symlink(real.constData(), path.constData()), 0);

    std::atomic<bool> finished = false;
    // The swapper builds a fresh link to the pipe or to the file and renames it over the path.
    // Because rename replaces the old link in one step, a reader always finds one of the two
    // targets and never a missing path.
    std::thread swapper([&] {
        for (bool toPipe = true; !finished; toPipe = !toPipe) {
            ::unlink(link.constData());
            if (::symlink(toPipe ? pipe.constData() : real.constData(), link.constData()) == 0)
                ::rename(link.constData(), path.constData());
        }
    });
    std::atomic<int> reads = 0, builds = 0;
    std::thread reader([&] {
        // Five thousand reads, counting those that found build 0.1.9.
        for (int i = 0; i < 5000; ++i) {
            if (installation.installedBuild() == std::optional<QString>(QStringLiteral("0.1.9")))
                ++builds;
            ++reads;
        }
    });
    // Each read is a few system calls; one that has not returned after seconds waits on the pipe.
    int seen = -1;
    // Each pass waits up to five seconds for the count to move. If two passes in a row see the
    // same count, one read has hung for at least that long.
    while (reads < 5000) {
        const int before = reads;
        if (before == seen) {
            ADD_FAILURE() << "read " << before << " waits on the pipe";
            break;
        }
        seen = before;
        test::waitUntil([&] { return reads != before || reads == 5000; }, 5000);
    }
    // Stopping the swapper leaves the path on whichever target it last pointed to.
    finished = true;
    swapper.join();
    // A reader held by the pipe is let go by a writer that comes and goes.
    while (reads < 5000) {
        // Opening a pipe for writing with O_NONBLOCK fails while no reader has it open, so the
        // loop retries. Once a reader is blocked on the pipe, the open succeeds and the close lets
        // that reader go on.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        std::this_thread::yield();
    }
    reader.join();
    // A count above zero and below 5000 shows the reads met both the file and the pipe.
    EXPECT_GT(builds, 0) << "the file was never read";
    EXPECT_LT(builds, 5000) << "the pipe was never met";
}

TEST_F(StudioSessionTest, RelaunchFlushesReleasesLaunchesAndQuits)
{
    // The three keys must be held before the relaunch, so that keysAtLaunch of zero proves they
    // were released.
    ASSERT_EQ(keys.grabbed.size(), 3u);
    int starting = 0;
    QObject::connect(session.get(), &StudioSession::relaunchStarting, [&] { ++starting; });

    // With nothing open, the relaunch starts the installed executable. By then the restore flag
    // has been flushed to disk as false and the keys released. It then emits relaunchStarting once
    // and quits once.
    EXPECT_TRUE(session->reopenAfterSavingRecovery());
    EXPECT_EQ(launched, QStringList{QDir(binFolder()).filePath("sablewick")});
    EXPECT_EQ(flagsOnDiskAtLaunch, QVariant(false)) << "the new process must find the flags on disk";
    EXPECT_EQ(keysAtLaunch, 0u) << "the new process must be able to take the keys";
    EXPECT_EQ(starting, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(defaults.value(StudioSession::restoreScreenshotAfterUpdateKey), QVariant(false));
}

TEST_F(StudioSessionTest, FailedLaunchKeepsTheApplicationAndSaysSo)
{
    // A failing launch hook turns the relaunch into a failure, and the error text ends the
    // editor's notice.
    launchError = "No such file or directory";
    int failed = 0;
    QObject::connect(session.get(), &StudioSession::relaunchFailed, [&] { ++failed; });

    EXPECT_FALSE(session->reopenAfterSavingRecovery());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(session->editor().notice(), QString("Could not reopen Sablewick: No such file or directory"));
    // After the failure the keys are grabbed again and the flags written before the launch stay in
    // the store.
    EXPECT_EQ(keys.grabbed.size(), 3u) << "the keys are taken back";
    EXPECT_EQ(defaults.value(StudioSession::restoreAfterUpdateKey), QVariant(false)) << "the flags stay written";
}

TEST_F(StudioSessionTest, UnsavedVideoIsSavedBeforeTheRelaunch)
{
    const QString movie = test::Clips::get().twoSeconds;
    bool opened = false;
    session->editor().document().open(QUrl::fromLocalFile(movie), std::nullopt, [&](bool ok) { opened = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return opened; }));
    EditSettings settings = session->editor().document().settings();
    settings.cornerRadius += 4;
    // Changing a setting and flushing the pending edits makes the document count as unsaved.
    session->editor().document().setSettings(settings);
    session->editor().document().flushPendingEdits();
    ASSERT_TRUE(session->editor().document().hasUnsavedEdits());

    // Cancelled: nothing saved, nothing launched, no flags.
    EXPECT_FALSE(session->saveAndReopenForUpdate());
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_FALSE(defaults.contains(StudioSession::restoreAfterUpdateKey));

    // With a destination, the project is saved, the document becomes clean, and the launch finds
    // the restore flag on disk as true because a video was open.
    destination = QUrl::fromLocalFile(bench.path("Edit.sablewick.json"));
    EXPECT_TRUE(session->saveAndReopenForUpdate());
    EXPECT_TRUE(QFile::exists(bench.path("Edit.sablewick.json")));
    EXPECT_FALSE(session->editor().document().hasUnsavedEdits());
    EXPECT_EQ(launched.size(), 1);
    EXPECT_EQ(flagsOnDiskAtLaunch, QVariant(true)) << "a video was open";
}

TEST_F(StudioSessionTest, RelaunchedProcessReopensTheRecoveryCopyOnce)
{
    bool opened = false;
    session->editor().document().open(QUrl::fromLocalFile(test::Clips::get().twoSeconds), std::nullopt,
                                      [&](bool ok) { opened = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return opened; }));
    // The relaunch writes a recovery copy of the open video to the editor's recovery path.
    ASSERT_TRUE(session->reopenAfterSavingRecovery());
    ASSERT_TRUE(QFile::exists(EditorDocument::recoveryPath()));

    // The next process: a new session over the same stored flags and recovery folder.
    session.reset();
    StudioSession next(sessionServices());
    // Restoring clears the flag first and then opens the video from the recovery copy,
    // asynchronously.
    next.restoreAfterRelaunch();
    EXPECT_FALSE(defaults.boolValue(StudioSession::restoreAfterUpdateKey));
    ASSERT_TRUE(test::waitUntil([&] { return next.editor().document().movieURL().has_value(); }));
    EXPECT_EQ(next.editor().document().movieURL()->toLocalFile(), test::Clips::get().twoSeconds);
}

TEST_F(StudioSessionTest, AnUnsavedImageEditIsSavedAndComesBackAfterTheRelaunch)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = bench.path("Shot.png");
    ASSERT_TRUE(picture.save(path));
    QStringList opened;
    session->configureWindows([&](const QString& id) { opened.append(id); });
    session->openImage(QUrl::fromLocalFile(path));
    ASSERT_TRUE(test::waitUntil([&] { return !session->screenshot().isOpening(); }));
    ASSERT_TRUE(session->screenshot().sourceURL());
    ScreenshotAnnotation arrow;
    arrow.tool = ScreenshotTool::arrow;
    arrow.endX = arrow.endY = 0.5;
    session->screenshot().setAnnotations({arrow});
    ASSERT_TRUE(session->screenshot().hasUnsavedEdits());

    // The save panel cancelled: nothing relaunches and the edit stays as it is.
    EXPECT_FALSE(session->saveAndReopenForUpdate());
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_FALSE(defaults.contains(StudioSession::restoreScreenshotAfterUpdateKey));
    EXPECT_EQ(session->screenshot().annotations().size(), 1u);

    dialogs.projectPath = bench.path("Shot.sableimage.json");
    EXPECT_TRUE(session->saveAndReopenForUpdate());
    EXPECT_TRUE(QFile::exists(*dialogs.projectPath));
    EXPECT_EQ(launched.size(), 1);
    // Once the project is saved, the image-editor flag is set alongside the launch.
    EXPECT_EQ(defaults.value(StudioSession::restoreScreenshotAfterUpdateKey), QVariant(true));

    // The next process reopens the image edit once and brings its window forward.
    session.reset();
    StudioSession next(sessionServices());
    QStringList nextOpened;
    next.configureWindows([&](const QString& id) { nextOpened.append(id); });
    next.restoreAfterRelaunch();
    EXPECT_FALSE(defaults.boolValue(StudioSession::restoreScreenshotAfterUpdateKey));
    ASSERT_TRUE(test::waitUntil([&] { return !next.screenshot().isOpening(); }));
    ASSERT_TRUE(next.screenshot().sourceURL());
    EXPECT_EQ(next.screenshot().sourceURL()->toLocalFile(), path);
    ASSERT_EQ(next.screenshot().annotations().size(), 1u);
    EXPECT_EQ(next.screenshot().annotations()[0].id, arrow.id);
    EXPECT_EQ(nextOpened, QStringList{"screenshot"});
    // The flag was cleared by the first restore, so a second call opens no window.
    next.restoreAfterRelaunch();
    EXPECT_EQ(nextOpened, QStringList{"screenshot"}) << "the flag was reset";
}

// An image edit that a killed run left is asked about before an open replaces it: continuing
// brings it back in its window instead, discarding lets the open go on.
// An image recovery copy that cannot be read is set aside at launch, when only the video editor's
// window is open: its banner says so, and where the copy went.
TEST_F(StudioSessionTest, AnUnreadableImageRecoveryCopyIsToldInTheWindowThatIsOpen)
{
    // The damaged copy must be in place before the next session is built, because it is looked at
    // during construction.
    session.reset();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ScreenshotModel::recoveryPath()).absolutePath()));
    QFile damaged(ScreenshotModel::recoveryPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The JSON is cut off mid-array, so the copy cannot be parsed.
    damaged.write("{\"annotations\": [");
    damaged.close();

    StudioSessionServices services = sessionServices();
    services.screenshot.dialogs = &dialogs;
    session = std::make_unique<StudioSession>(std::move(services));
    const std::optional<QString> notice = session->editor().notice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->startsWith("The last image edit's recovery copy cannot be read.")) << notice->toStdString();
    // The same notice goes to both editors, and the damaged file is moved away from the recovery
    // path.
    EXPECT_EQ(notice, session->screenshot().notice());
    EXPECT_FALSE(QFile::exists(ScreenshotModel::recoveryPath())) << "set aside";
}

TEST_F(StudioSessionTest, AnImageEditLeftByAKilledRunIsAskedAboutBeforeAnOpenReplacesIt)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString shot = bench.path("Shot.png");
    const QString other = bench.path("Other.png");
    ASSERT_TRUE(picture.save(shot) && picture.save(other));
    session->openImage(QUrl::fromLocalFile(shot));
    ASSERT_TRUE(test::waitUntil([&] { return !session->screenshot().isOpening(); }));
    ScreenshotAnnotation arrow;
    arrow.tool = ScreenshotTool::arrow;
    arrow.endX = arrow.endY = 0.5;
    session->screenshot().setAnnotations({arrow});
    // flushEdits writes the recovery copy. Resetting without a save leaves it on disk, as a killed
    // run would.
    session->screenshot().flushEdits();
    // Killed: nothing more is written.
    session.reset();
    // Reads the copy back each time, to show whether a choice touched it.
    const auto marksInCopy = [] {
        return ScreenshotProjectFile::read(ScreenshotModel::recoveryPath()).annotations.size();
    };
    ASSERT_EQ(marksInCopy(), 1u);

    StudioSessionServices services = sessionServices();
    services.screenshot.dialogs = &dialogs;
    auto next = std::make_unique<StudioSession>(std::move(services));
    QStringList opened;
    next->configureWindows([&](const QString& id) { opened.append(id); });
    EXPECT_TRUE(next->screenshot().recoveryAvailable());

    // Cancelling abandons the open and leaves the copy untouched.
    dialogs.recoveryChoice = DiscardingDialogs::RecoveryChoice::cancel;
    next->openImage(QUrl::fromLocalFile(other));
    EXPECT_EQ(dialogs.askedAboutRecovery, 1);
    EXPECT_FALSE(next->screenshot().isOpening());
    EXPECT_EQ(marksInCopy(), 1u);

    // Restoring reopens the recovered shot with its arrow in place of the requested file, and
    // brings the image window forward.
    dialogs.recoveryChoice = DiscardingDialogs::RecoveryChoice::restore;
    next->openImage(QUrl::fromLocalFile(other));
    EXPECT_EQ(dialogs.askedAboutRecovery, 2);
    ASSERT_TRUE(test::waitUntil([&] { return !next->screenshot().isOpening(); }));
    ASSERT_TRUE(next->screenshot().sourceURL());
    EXPECT_EQ(next->screenshot().sourceURL()->toLocalFile(), shot) << "the edit came back instead";
    ASSERT_EQ(next->screenshot().annotations().size(), 1u);
    EXPECT_EQ(next->screenshot().annotations()[0].id, arrow.id);
    EXPECT_EQ(opened, QStringList{"screenshot"}) << "its window comes forward";
    EXPECT_EQ(marksInCopy(), 1u);

    // Another run, whose user lets the edit go: the open goes on and its copy takes the place.
    next.reset();
    services = sessionServices();
    services.screenshot.dialogs = &dialogs;
    next = std::make_unique<StudioSession>(std::move(services));
    // Discarding lets the open of the other file proceed. Its own copy, with no marks, replaces
    // the old one.
    dialogs.recoveryChoice = DiscardingDialogs::RecoveryChoice::discard;
    next->openImage(QUrl::fromLocalFile(other));
    EXPECT_EQ(dialogs.askedAboutRecovery, 3);
    ASSERT_TRUE(test::waitUntil([&] { return !next->screenshot().isOpening(); }));
    ASSERT_TRUE(next->screenshot().sourceURL());
    EXPECT_EQ(next->screenshot().sourceURL()->toLocalFile(), other);
    EXPECT_EQ(marksInCopy(), 0u);
    EXPECT_FALSE(next->screenshot().recoveryAvailable());
}

TEST_F(StudioSessionTest, NoRelaunchWhileTheImageEditorExports)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(bench.path("Shot.png")));
    session->openImage(QUrl::fromLocalFile(bench.path("Shot.png")));
    ASSERT_TRUE(test::waitUntil([&] { return !session->screenshot().isOpening(); }));
    // While an export runs, saveAndReopenForUpdate refuses and launches nothing.
    session->screenshot().exportImage(QUrl::fromLocalFile(bench.path("Out.png")), ScreenshotFormat::png, 0.92, 1, false);
    ASSERT_TRUE(session->screenshot().isExporting());
    EXPECT_FALSE(session->saveAndReopenForUpdate());
    EXPECT_TRUE(launched.isEmpty());
    // The test waits until the export has finished before it ends.
    EXPECT_TRUE(test::waitUntil([&] { return !session->screenshot().isExporting(); }));
}

// A screen that may not be captured: every screenshot fails at once.
class RefusingGrabber final : public ScreenGrabber {
public:
    // Every call refuses or returns nothing, so a screenshot fails as soon as it is asked for.
    bool screenCaptureAllowed() override { return false; }
    bool requestScreenCapture() override { return false; }
    DisplayLayout displays() override { return {}; }
    QImage grab(const QRect&, bool) override { return {}; }
};

class StudioSessionRecordingTest : public StudioSessionTest {
protected:
    StudioSessionRecordingTest()
    {
        StudioSessionServices services = sessionServices();
        services.screenshotCapture.grabber = &refusingGrabber;
        services.capture = &capture;
        services.recordingsFolder = bench.path("Recordings");
        // The fixture's first session is destroyed before the new one is built, so only one
        // session holds the shared keys and lifecycle registration at a time.
        session.reset();
        session = std::make_unique<StudioSession>(std::move(services));
        session->configureWindows([this](const QString& id) { opened.append(id); });
    }
    Recorder& recorder() { return *session->recorder(); }
    void startRecording()
    {
        // The fake backend does not start by itself; completeStart finishes the start against the
        // fake clock.
        recorder().start(RecordingOptions());
        capture.completeStart(capture.clock);
        ASSERT_TRUE(test::waitUntil([&] { return recorder().isRecording(); }));
    }

    RefusingGrabber refusingGrabber;
    test::FakeCaptureBackend capture;
    QStringList opened;
};

// The banner shows one notice, the recorder's before the editor's: a screenshot that fails after a
// recording that failed is the newest word, and the one shown.
TEST_F(StudioSessionRecordingTest, AFailedScreenshotIsShownBeforeAnOlderRecordingNotice)
{
    recorder().start(RecordingOptions());
    // The start fails, so the recorder's notice holds the encoder message.
    capture.failStart(CaptureError(QStringLiteral("The encoder is missing.")));
    ASSERT_TRUE(test::waitUntil([&] { return !recorder().isStarting(); }));
    // Only the notice is set in this state; the three flags are false, as nothing is starting or
    // running.
    const RecorderState failedRecording{false, false, false, recorder().notice()};
    ASSERT_EQ(ContentPresenter::currentNotice(failedRecording, session->editor().notice()),
              QStringLiteral("Could not start recording: The encoder is missing."));

    // The refusing grabber makes the capture fail immediately, so its error is already set when
    // the call returns.
    session->captureScreenshot(ScreenshotCaptureOptions{});
    const std::optional<QString> failure = session->screenshotCapture().error();
    ASSERT_TRUE(failure);
    const RecorderState now{false, false, false, recorder().notice()};
    // currentNotice now gives the screenshot failure rather than the older recording notice.
    EXPECT_EQ(ContentPresenter::currentNotice(now, session->editor().notice()), failure);
}

TEST_F(StudioSessionRecordingTest, RecordingKeyStopsARecordingThatThenOpensInTheEditor)
{
    // While idle, the key only raises the setup sheet; the flag is cleared so a later check starts
    // from false.
    session->performGlobalAction(A::recording);
    EXPECT_TRUE(session->recordingSetupRequested()) << "idle: the setup sheet starts the recording";
    session->setRecordingSetupRequested(false);

    startRecording();
    capture.pointer = QPointF(640, 360);
    // While recording, markZoom adds one event at the fake pointer position.
    session->performGlobalAction(A::markZoom);
    EXPECT_EQ(recorder().events().size(), 1u);
    session->requestScreenshot();
    EXPECT_FALSE(session->screenshotSetupRequested()) << "no screenshot while recording";
    EXPECT_TRUE(session->hasWorkUnderWay());

    opened.clear();
    // The first press stops the recording. A second press during finalizing is ignored, and
    // neither press opens a window.
    session->performGlobalAction(A::recording);
    ASSERT_TRUE(test::waitUntil([&] { return recorder().isFinalizing(); }));
    session->performGlobalAction(A::recording);  // finishing: nothing happens
    EXPECT_FALSE(session->recordingSetupRequested());
    EXPECT_TRUE(opened.isEmpty());

    // The capture leaves its movie; the finished recording opens in the editor.
    const QString movie = *recorder().moviePath();
    // The fake capture writes no real movie, so a real clip is copied to the movie path before the
    // finished event tells the session to open it.
    QFile::remove(movie);
    ASSERT_TRUE(QFile::copy(test::Clips::get().twoSeconds, movie));
    capture.lastEvents.finished();
    ASSERT_TRUE(test::waitUntil([&] { return session->editor().document().movieURL().has_value(); }));
    EXPECT_EQ(session->editor().document().movieURL()->toLocalFile(), movie);
    // The zoom marked during the recording reaches the opened document.
    EXPECT_EQ(session->editor().document().events().size(), 1u) << "the marked zoom came along";
    EXPECT_TRUE(opened.isEmpty()) << "the window is not brought forward";
}

// The user closed the window during the recording: no window is there to keep the open edit.
TEST_F(StudioSessionRecordingTest, ARecordingFinishedWithoutAWindowKeepsTheUnsavedEdit)
{
    bool loaded = false;
    session->editor().document().open(QUrl::fromLocalFile(test::Clips::get().twoSeconds), std::nullopt,
                                      [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return loaded; }));
    EditSettings edited = session->editor().document().settings();
    edited.shadowStrength += 0.05;
    session->editor().document().setSettings(edited);
    // An unsaved edit exists before the recording starts; opening the new movie must not lose it.
    ASSERT_TRUE(session->editor().document().hasUnsavedEdits());

    startRecording();
    recorder().stop();
    ASSERT_TRUE(test::waitUntil([&] { return recorder().isFinalizing(); }));
    const QString movie = *recorder().moviePath();
    QFile::remove(movie);
    ASSERT_TRUE(QFile::copy(test::Clips::get().threeSeconds, movie));
    capture.lastEvents.finished();
    ASSERT_TRUE(test::waitUntil([&] { return session->editor().document().movieURL() == QUrl::fromLocalFile(movie); }));

    // The edit was saved as a project named "Edit before recording …", first in the recent
    // projects list. Reopening it brings back the changed shadow strength.
    const std::optional<QUrl> kept = session->editor().document().recentProjects().value(0);
    ASSERT_TRUE(kept.has_value()) << "the edit was not kept";
    EXPECT_TRUE(QFileInfo(kept->toLocalFile()).fileName().startsWith("Edit before recording "));
    bool reopened = false;
    session->editor().document().openProject(*kept, [&](bool ok) { reopened = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return reopened; }));
    EXPECT_EQ(session->editor().document().settings().shadowStrength, edited.shadowStrength);
}

}  // namespace
}  // namespace sablewick

namespace sablewick {
namespace {

TEST_F(StudioSessionTest, OpenedImagesReachTheImageEditorAndFailuresBothNotices)
{
    QStringList opened;
    session->configureWindows([&](const QString& id) { opened.append(id); });
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // Only the lower-case suffix names a project: the same bytes under upper case are an image.
    const QString shouting = bench.path("shot.SABLEIMAGE.JSON");
    ASSERT_TRUE(picture.save(shouting, "PNG"));
    const QString project = bench.path("shot.sableimage.json");
    ASSERT_TRUE(picture.save(project, "PNG"));

    session->openImage(QUrl::fromLocalFile(shouting));
    ASSERT_TRUE(test::waitUntil([&] { return !session->screenshot().isOpening(); }));
    EXPECT_EQ(session->screenshot().sourceURL(), QUrl::fromLocalFile(shouting));
    EXPECT_EQ(session->screenshot().source().size(), QSize(40, 30));
    EXPECT_EQ(opened, QStringList{"screenshot"});

    // PNG bytes under the project suffix fail to open as a project, and the image open before them
    // stays. Because the opened image counts as an open edit, the save offer came first, once.
    session->openImage(QUrl::fromLocalFile(project));
    ASSERT_TRUE(test::waitUntil([&] { return !session->screenshot().isOpening(); }));
    EXPECT_EQ(session->screenshot().sourceURL(), QUrl::fromLocalFile(shouting)) << "a PNG is no project";
    EXPECT_EQ(dialogs.asked, 1) << "the open edit was offered for saving first";
    EXPECT_EQ(opened, QStringList{"screenshot"});

    // Text under a .png name cannot be decoded, so it fails too. The image editor's notice is
    // shown in the video editor as well, and the earlier image stays open.
    const QString notPicture = bench.path("notes.png");
    QFile notes(notPicture);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain words");
    notes.close();
    session->openImage(QUrl::fromLocalFile(notPicture));
    ASSERT_TRUE(test::waitUntil([&] { return !session->screenshot().isOpening(); }));
    EXPECT_EQ(session->screenshot().sourceURL(), QUrl::fromLocalFile(shouting));
    ASSERT_TRUE(session->screenshot().notice());
    EXPECT_EQ(session->editor().notice(), session->screenshot().notice());
    EXPECT_EQ(opened, QStringList{"screenshot"});
}

}  // namespace
}  // namespace sablewick
