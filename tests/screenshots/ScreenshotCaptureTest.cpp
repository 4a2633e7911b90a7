/*
 * Tests ScreenshotCapture against test doubles passed in through ScreenshotCaptureServices:
 * FakeGrabber stands for the screen and its permission, FakeWindows records how the application's
 * windows are hidden and shown, FakeScheduler moves the timers, small shell scripts take the place
 * of the selection program, and a silent D-Bus portal never answers. The fixture wires these
 * together once, and run() starts a capture, advances the scheduler past the countdown and the
 * hide pause, then waits on the real event loop for isCapturingChanged. Each test then checks the
 * statuses, the error text, the window calls and the file left behind.
 */
#include "support/CapturedWarnings.h"
#include "support/FakePortalThread.h"
#include "support/FakeScheduler.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryEnvironment.h"

#include "platform/system/PoolTask.h"
#include "screenshots/ScreenshotCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace sablewick {
namespace {

// A grabber whose permission answers, layout and failure are set by each test; every successful
// grab is recorded and filled with one colour.
class FakeGrabber final : public ScreenGrabber {
public:
    // What screenScreenCaptureAllowed returns; when false the capture asks through
    // requestScreenCapture, which answers with granted.
    bool allowed = true;
    bool granted = true;
    // Counts the permission requests, so a test can check that a refusal asks exactly once.
    int requests = 0;
    DisplayLayout layout;
    // When set, grab throws with this text; the capture's error must not repeat it, only the log
    // may.
    std::optional<QString> failure;
    std::vector<QRect> grabbed;

    FakeGrabber()
    {
        // A 300 x 100 root with two displays: id 7 at the left, 200 x 100 and flagged true, which
        // the fallbacks pick; id 9 at the right, 100 x 80.
        layout.root = QSize(300, 100);
        layout.displays = {DisplayInfo{7, QStringLiteral("Left"), QRect(0, 0, 200, 100), true},
                           DisplayInfo{9, QStringLiteral("Right"), QRect(200, 0, 100, 80), false}};
    }
    bool screenCaptureAllowed() override { return allowed; }
    bool requestScreenCapture() override
    {
        ++requests;
        return granted;
    }
    DisplayLayout displays() override { return layout; }
    // Throws before recording, so grabbed lists only the areas that produced a picture.
    QImage grab(const QRect& area, bool) override
    {
        if (failure)
            throw std::runtime_error(failure->toStdString());
        grabbed.push_back(area);
        // The picture has the area's size, so the saved file's size tells which rectangle was
        // grabbed.
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(0xFF204060);
        return image;
    }
};

class FakeWindows final : public ApplicationWindows {
public:
    std::vector<QString> calls;
    void hide() override { calls.push_back(QStringLiteral("hide")); }
    // The strings tell a plain show from one that activates, which is how a test sees whether
    // focus was taken back.
    void show(bool activate) override { calls.push_back(activate ? QStringLiteral("show+activate") : QStringLiteral("show")); }
};

// A desktop whose screenshot service hangs: the portal takes every request and never answers.
class SilentScreenshotPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    explicit SilentScreenshotPortal(std::atomic<int>& asked) : m_asked(asked) {}

public slots:
    // Counts the call and returns a request path but never emits a response, so the capture can
    // only end through its patience timer.
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options, const QDBusMessage& call)
    {
        ++m_asked;
        return test::portalRequestPath(call, options);
    }

private:
    // Owned by the test; atomic because the portal object runs on the FakePortalThread's thread
    // while the test reads it on the main one.
    std::atomic<int>& m_asked;
};

class ScreenshotCaptureTest : public ::testing::Test {
protected:
    ScreenshotCaptureTest()
    {
        m_services.scheduler = &m_scheduler;
        m_services.grabber = &m_grabber;
        m_services.windows = &m_windows;
        // The folder does not exist yet, so every capture that succeeds has had to create both
        // levels of it.
        m_services.folder = m_dir.filePath(QStringLiteral("Pictures/Sablewick Screenshots"));
    }

    // A stand-in for the selection program that reaches its failure paths.
    QString script(const char* name, const QByteArray& body)
    {
        // Writes a /bin/sh script with the given body and makes it executable by its owner only,
        // so it can be run as the selection program.
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Runs a capture to its end; the completion's path, if it was called.
    std::optional<QString> run(ScreenshotCapture& capture, const ScreenshotCaptureOptions& options)
    {
        std::optional<QString> result;
        capture.capture(options, [&](const QString& path) {
            // Checks the order: the completion runs while the capture still counts as running,
            // before its clean-up.
            EXPECT_TRUE(capture.isCapturing());  // the completion runs before the clean-up
            result = path;
        });
        // The countdown and the pause after hiding the windows both pass on the fake clock; a
        // negative delay counts as none. For delay 3 this advances 3 + hidePause.
        m_scheduler.advance(std::max(options.delay, 0) + ScreenshotCapture::hidePause);
        // Created after the advance: a capture that already ended there is not waited for, while
        // grabs on a worker or a selection program end only on the real event loop.
        QSignalSpy ended(&capture, &ScreenshotCapture::isCapturingChanged);
        if (capture.isCapturing()) {
            EXPECT_TRUE(ended.wait(10000));
        }
        EXPECT_FALSE(capture.isCapturing());
        // However the capture ended, its status is cleared.
        EXPECT_TRUE(capture.status().isEmpty());
        return result;
    }

    QTemporaryDir m_dir;
    test::FakeScheduler m_scheduler;
    FakeGrabber m_grabber;
    FakeWindows m_windows;
    ScreenshotCaptureServices m_services;
};

TEST_F(ScreenshotCaptureTest, ModesAndFileNames)
{
    EXPECT_EQ(title(ScreenshotCaptureMode::area), QStringLiteral("Area"));
    EXPECT_EQ(title(ScreenshotCaptureMode::window), QStringLiteral("Window"));
    EXPECT_EQ(title(ScreenshotCaptureMode::display), QStringLiteral("Display"));
    EXPECT_EQ(fromStoredValue<ScreenshotCaptureMode>("Display"), ScreenshotCaptureMode::display);
    EXPECT_FALSE(fromStoredValue<ScreenshotCaptureMode>("display"));
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // The suffix is the first four characters of the identifier in upper case: "a1b2c3d4-0000"
    // gives "A1B2".
    EXPECT_EQ(ScreenshotCapture::fileName(moment, QStringLiteral("a1b2c3d4-0000")),
              QStringLiteral("Screenshot-2026-03-04T05-06-07Z-A1B2.png"));
}

TEST_F(ScreenshotCaptureTest, CountdownThenDisplayCaptureOfTheChosenDisplay)
{
    ScreenshotCapture capture(m_services);
    std::vector<QString> statuses;
    QObject::connect(&capture, &ScreenshotCapture::statusChanged, [&] { statuses.push_back(capture.status()); });
    ScreenshotCaptureOptions options;
    options.mode = ScreenshotCaptureMode::display;
    // Display 9 is the right one, at 200,0 and 100 x 80, so both the grabbed rectangle and the
    // file's size follow from it.
    options.displayID = 9;
    options.delay = 3;
    const std::optional<QString> path = run(capture, options);

    // One status per second of the three-second delay, then the grab's status, then an empty one
    // when the capture ends.
    const std::vector<QString> expected = {QStringLiteral("Screenshot in 3…"), QStringLiteral("Screenshot in 2…"),
                                           QStringLiteral("Screenshot in 1…"), QStringLiteral("Capturing display…"),
                                           QString()};
    EXPECT_EQ(statuses, expected);
    ASSERT_TRUE(path);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Screenshot-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ-[0-9A-F]{4}\\.png$"))
                    .match(QFileInfo(*path).fileName())
                    .hasMatch());
    EXPECT_EQ(QFileInfo(*path).absolutePath(), m_services.folder);
    EXPECT_EQ(QImage(*path).size(), QSize(100, 80));
    EXPECT_EQ(m_grabber.grabbed, std::vector<QRect>{QRect(200, 0, 100, 80)});
    // Hidden for the grab, shown again after it without stealing the focus.
    EXPECT_EQ(m_windows.calls, (std::vector<QString>{QStringLiteral("hide"), QStringLiteral("show")}));
    EXPECT_FALSE(capture.error());
}

TEST_F(ScreenshotCaptureTest, DisplayFallbacks)
{
    ScreenshotCapture capture(m_services);
    ScreenshotCaptureOptions options;
    options.mode = ScreenshotCaptureMode::display;
    options.displayID = 1234;  // gone: the main display instead
    ASSERT_TRUE(run(capture, options));
    EXPECT_EQ(m_grabber.grabbed.back(), QRect(0, 0, 200, 100));

    // A display whose size cannot be told is taken at the screen's size, never as nothing.
    m_grabber.layout.displays = {DisplayInfo{3, QStringLiteral("Odd"), QRect(), true}};
    const std::optional<QString> path = run(capture, options);
    ASSERT_TRUE(path);
    EXPECT_EQ(QImage(*path).size(), QSize(300, 100));

    // With no displays at all there is nothing to fall back to, and the capture fails without a
    // completion.
    m_grabber.layout.displays.clear();
    EXPECT_FALSE(run(capture, options));
    EXPECT_EQ(capture.error(), QStringLiteral("Could not capture screenshot: No display is available to record."));
}

TEST_F(ScreenshotCaptureTest, FailuresAreToldAndTheWindowsComeBack)
{
    ScreenshotCapture capture(m_services);
    ScreenshotCaptureOptions display;
    display.mode = ScreenshotCaptureMode::display;
    display.delay = 2;

    // Neither allowed nor granted: the capture stops after its one request, before hiding any
    // window.
    m_grabber.allowed = false;
    m_grabber.granted = false;
    std::vector<QString> statuses;
    QObject::connect(&capture, &ScreenshotCapture::statusChanged, [&] { statuses.push_back(capture.status()); });
    EXPECT_FALSE(run(capture, display));
    EXPECT_TRUE(statuses.empty());  // refused before any countdown
    EXPECT_EQ(m_grabber.requests, 1);
    EXPECT_TRUE(capture.error()->startsWith(QStringLiteral("Allow Sablewick under Settings")));
    EXPECT_TRUE(m_windows.calls.empty());

    m_grabber.allowed = true;
    // A grab that throws happens after the windows were hidden, so they must come back, this time
    // activated.
    m_grabber.failure = QStringLiteral("The X server did not hand out the screen's pixels.");
    EXPECT_FALSE(run(capture, display));
    // The grabber's words were not written for the user; the log keeps them.
    EXPECT_EQ(capture.error(), QStringLiteral("Could not capture screenshot: The screen's picture could not be read."));
    EXPECT_EQ(m_windows.calls, (std::vector<QString>{QStringLiteral("hide"), QStringLiteral("show+activate")}));
    EXPECT_TRUE(QDir(m_services.folder).entryList(QDir::Files).isEmpty());

    // A folder that cannot be made (a file is in its way).
    m_grabber.failure.reset();
    // A plain file where the folder's parent should be, so creating the folder fails.
    QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScreenshotCaptureServices blocked = m_services;
    blocked.folder = m_dir.filePath(QStringLiteral("blocked/Sablewick Screenshots"));
    ScreenshotCapture second(blocked);
    EXPECT_FALSE(run(second, display));
    EXPECT_TRUE(second.error()->startsWith(QStringLiteral("Could not capture screenshot: The folder")));
}

// A capture whose worker fails before it can report still ends, told and logged, and the
// windows come back.
TEST_F(ScreenshotCaptureTest, ACaptureWhoseWorkerFailsEndsAndIsLogged)
{
    ScreenshotCapture capture(m_services);
    ScreenshotCaptureOptions display;
    display.mode = ScreenshotCaptureMode::display;
    test::CapturedWarnings warnings("sablewick.screenshots");
    // Makes the next pool task with this name throw, standing for a worker that fails before it
    // can report.
    failNextPoolTask("screenshot grab", [] { throw std::runtime_error("the worker broke"); });
    EXPECT_FALSE(run(capture, display));
    EXPECT_EQ(capture.error(), QStringLiteral("Could not capture screenshot: The screen's picture could not be read."));
    EXPECT_EQ(m_windows.calls, (std::vector<QString>{QStringLiteral("hide"), QStringLiteral("show+activate")}));
    const std::vector<QString> lines = warnings.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& line) { return line.contains(QStringLiteral("the worker broke")); }))
        << lines.size() << " lines";
}

TEST_F(ScreenshotCaptureTest, CancelAndRepeatedRequests)
{
    ScreenshotCapture capture(m_services);
    ScreenshotCaptureOptions options;
    options.mode = ScreenshotCaptureMode::display;
    options.delay = 5;
    int completions = 0;
    capture.capture(options, [&](const QString&) { ++completions; });
    // One second of the five-second countdown has passed, so four remain.
    m_scheduler.advance(1);
    EXPECT_EQ(capture.status(), QStringLiteral("Screenshot in 4…"));
    // A second request while one runs is dropped.
    capture.capture(options, [&](const QString&) { completions += 100; });
    // Cancelling during the countdown ends the capture at once with no error, and neither
    // completion may run.
    capture.cancel();
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_TRUE(capture.status().isEmpty());
    EXPECT_FALSE(capture.error());
    // Well past the original countdown: nothing scheduled before the cancel may still fire.
    m_scheduler.advance(10);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(m_grabber.grabbed.empty());
}

TEST_F(ScreenshotCaptureTest, SelectionProgramOutcomes)
{
    // One selection-program outcome: the script's body, whether the completion runs, the expected
    // error and the last window call.
    struct Case {
        const char* name;
        QByteArray body;
        bool completes;
        std::optional<QString> error;
        const char* lastWindowCall;
    };
    const Case cases[] = {
        {"chosen", "printf 'png' > \"$6\"; exit 0", true, std::nullopt, "show"},
        {"escape", "exit 1", false, std::nullopt, "show+activate"},
        {"failure", "echo '  The screen is locked.  ' >&2; exit 2", false,
         QStringLiteral("Could not capture screenshot: The screen is locked."), "show+activate"},
        {"success without a file", "exit 0", false, std::nullopt, "show+activate"},
        {"crash", "kill -SEGV $$", false,
         QStringLiteral("Could not capture screenshot: The selection program ended unexpectedly."), "show+activate"},
        {"crash with a report", "echo '==1==ERROR: AddressSanitizer' >&2; kill -ABRT $$", false,
         QStringLiteral("Could not capture screenshot: The selection program ended unexpectedly."), "show+activate"},
        {"crash through a shell", "exit 134", false,
         QStringLiteral("Could not capture screenshot: The selection program ended unexpectedly."), "show+activate"},
        {"unknown exit code", "exit 2", false,
         QStringLiteral("Could not capture screenshot: The selection program ended unexpectedly."), "show+activate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_windows.calls.clear();
        ScreenshotCaptureServices services = m_services;
        // Each case gets its own script file, named after the case.
        services.selectionProgram = script(c.name, c.body);
        ScreenshotCapture capture(services);
        ScreenshotCaptureOptions options;
        // Window mode, so the first status asks the user to select a window.
        options.mode = ScreenshotCaptureMode::window;
        std::vector<QString> statuses;
        QObject::connect(&capture, &ScreenshotCapture::statusChanged, [&] { statuses.push_back(capture.status()); });
        const std::optional<QString> path = run(capture, options);
        EXPECT_EQ(path.has_value(), c.completes);
        EXPECT_EQ(capture.error(), c.error);
        ASSERT_FALSE(m_windows.calls.empty());
        EXPECT_EQ(m_windows.calls.front(), QStringLiteral("hide"));
        EXPECT_EQ(m_windows.calls.back(), QString::fromLatin1(c.lastWindowCall));
        EXPECT_EQ(statuses.front(), QStringLiteral("Select a window · Escape cancels"));
    }

    // The program gets the command line of the interactive capture tools.
    ScreenshotCaptureServices services = m_services;
    const QString arguments = m_dir.filePath(QStringLiteral("arguments"));
    // Writes its arguments to a file and exits 1, so the run ends as a cancel and leaves the
    // command line to inspect.
    services.selectionProgram = script("echo", "echo \"$@\" > '" + QFile::encodeName(arguments) + "'; exit 1");
    ScreenshotCapture capture(services);
    // Default options give area mode, hence the "-s" in the expected command line.
    run(capture, ScreenshotCaptureOptions{});
    QFile written(arguments);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(written.readAll())
                    .startsWith(QStringLiteral("-i -s -x -t png ") + m_services.folder + QStringLiteral("/Screenshot-")));
}

TEST_F(ScreenshotCaptureTest, CancelEndsTheSelectionProgramSilently)
{
    ScreenshotCaptureServices services = m_services;
    // exec makes the script's own process the sleep, so ending the program ends what is waiting.
    services.selectionProgram = script("waiting", "exec sleep 30");
    ScreenshotCapture capture(services);
    capture.capture(ScreenshotCaptureOptions{}, [](const QString&) { ADD_FAILURE() << "completed"; });
    // Only the hide pause: with no delay, this is when the program starts.
    m_scheduler.advance(ScreenshotCapture::hidePause);
    ASSERT_TRUE(capture.isCapturing());
    // The program is ended without an error, and the windows come back activated as on any capture
    // that produced nothing.
    capture.cancel();
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_FALSE(capture.error());
    EXPECT_EQ(m_windows.calls.back(), QStringLiteral("show+activate"));
}

TEST_F(ScreenshotCaptureTest, MissingSelectionProgramIsAFailure)
{
    ScreenshotCaptureServices services = m_services;
    // A path where nothing exists, so the program cannot be started.
    services.selectionProgram = m_dir.filePath(QStringLiteral("no-such-program"));
    ScreenshotCapture capture(services);
    EXPECT_FALSE(run(capture, ScreenshotCaptureOptions{}));
    ASSERT_TRUE(capture.error());
    EXPECT_TRUE(capture.error()->startsWith(QStringLiteral("Could not capture screenshot: The selection program could not be started")));
    EXPECT_EQ(m_windows.calls.back(), QStringLiteral("show+activate"));
}

// A portal that never answers is given up after its patience, longer where the user picks in the
// desktop's dialog: the failure is told and logged, the windows come back and no picture is left.
TEST_F(ScreenshotCaptureTest, APortalThatNeverAnswersIsGivenUpAndTheWindowsComeBack)
{
    // A private bus with no service activation, so nothing answers except the portal registered
    // below.
    test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // Before the first use of the session bus in this process: the portal is the stand-in.
    ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8()));
    std::atomic<int> asked{0};
    test::FakePortalThread serving(bus.address, QStringLiteral("silent-screenshot-portal"),
                                   [&] { return std::make_unique<SilentScreenshotPortal>(asked); });
    ASSERT_TRUE(serving.startServing());
    m_services.portal = true;
    // Display mode waits 20 seconds; area mode, where the user picks in the desktop's dialog, is
    // expected to wait 60.
    m_services.portalPatience = 20;
    ScreenshotCapture capture(m_services);
    struct Row {
        ScreenshotCaptureMode mode;
        double patience;
        const char* within;
    };
    const Row rows[] = {{ScreenshotCaptureMode::display, 20, "20"}, {ScreenshotCaptureMode::area, 60, "60"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.within);
        m_windows.calls.clear();
        const int before = asked;
        test::CapturedWarnings warnings("sablewick.screenshots");
        ScreenshotCaptureOptions options;
        options.mode = row.mode;
        bool completed = false;
        capture.capture(options, [&](const QString&) { completed = true; });
        m_scheduler.advance(ScreenshotCapture::hidePause);
        QElapsedTimer waited;
        waited.start();
        // The portal call travels over a real bus, so this turns the event loop until it arrives
        // instead of moving the fake clock.
        while (asked == before && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(asked, before + 1) << "the portal was not asked";
        // Half a second short of the patience the capture still runs (19.5 s for display), and a
        // second later (20.5 s) it has ended.
        m_scheduler.advance(row.patience - 0.5);
        EXPECT_TRUE(capture.isCapturing());
        m_scheduler.advance(1);
        EXPECT_FALSE(capture.isCapturing());
        EXPECT_FALSE(completed);
        EXPECT_EQ(capture.error(), QStringLiteral("Could not capture screenshot: The desktop did not answer within %1 "
                                                  "seconds; its screenshot service may have stopped.")
                                       .arg(row.within));
        EXPECT_EQ(m_windows.calls, (std::vector<QString>{QStringLiteral("hide"), QStringLiteral("show+activate")}));
        EXPECT_TRUE(QDir(m_services.folder).entryList(QDir::Files).isEmpty());
        const std::vector<QString> logged = warnings.lines();
        // Each timeout logs exactly one warning.
        EXPECT_EQ(logged.size(), 1u);
    }
    // Stops the portal's thread and waits for it before the bus goes away.
    serving.quit();
    serving.wait();
}

}  // namespace
}  // namespace sablewick

#include "ScreenshotCaptureTest.moc"
