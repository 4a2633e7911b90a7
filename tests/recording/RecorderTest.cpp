/*
 * Exercises Recorder against a scripted FakeCaptureBackend, checking what it publishes (notice,
 * permission and restart flags, recording, starting and finishing states) and what it leaves on
 * disk. Each test walks the same order of calls: start asks the fake for a capture, the test
 * completes or fails that pending start, stop finishes the movie, and the fake's finished report
 * ends it. Reports reach the Recorder as queued events, so every step that should take effect is
 * followed by settle(). The fake's clock sets time zero and event times, so its changes give
 * exact, checkable times and positions in the movie, the events and the sidecar.
 */
#include "recording/Recorder.h"

#include "FakeCaptureBackend.h"
#include "document/Project.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace sablewick {
namespace {

using test::FakeCaptureBackend;

// The notice for screen capture that stays refused; both the pre-start check and a capture
// declined after it starts are expected to end with these same words.
const QString kScreenNotAllowed =
    "Allow Sablewick in Screen & System Audio Recording, then quit and reopen the app.";

// The recorder is built from dir and backend, so they must be declared above it; members are
// destroyed in reverse order, so the recorder goes before the backend it was given.
class RecorderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeCaptureBackend backend;
    // Held in a unique_ptr so a test can destroy the recorder early or replace it with a fresh
    // one.
    std::unique_ptr<Recorder> recorder = std::make_unique<Recorder>(backend, dir.filePath("Recordings"));
    // Empty until the start's callback runs; true or false is the result it reported.
    std::optional<bool> lastResult;
    int finishCalls = 0;
    QUrl finishedMovie;
    std::vector<FocusPoint> finishedEvents;

    void SetUp() override
    {
        // Bound to this recorder only; a test that swaps in a new Recorder calls SetUp again to
        // attach it.
        recorder->setOnFinish([this](const QUrl& movie, const std::vector<FocusPoint>& events) {
            ++finishCalls;
            finishedMovie = movie;
            finishedEvents = events;
        });
    }

    // One pass of the event loop: reports from the capture and the input monitor take effect only
    // when it runs, as the cross-thread test checks before and after calling it.
    static void settle() { QCoreApplication::processEvents(); }

    void begin(RecordingOptions options = {})
    {
        // Cleared so a result left by an earlier start cannot pass for this one.
        lastResult.reset();
        recorder->start(options, [this](bool ok) { lastResult = ok; });
    }
    // A start that succeeds, with the movie's time zero at the fake clock's current time.
    void record(RecordingOptions options = {})
    {
        begin(options);
        // When no capture was asked for, the recorder's notice says why, so the failure prints it.
        ASSERT_TRUE(backend.pendingStart) << recorder->notice().value_or("no capture asked for").toStdString();
        // Completing at the fake's current clock makes that moment time zero: advancing the clock
        // by 1.0 afterwards gives events at 1.0 seconds.
        backend.completeStart(backend.clock);
        settle();
        ASSERT_EQ(lastResult, true);
        ASSERT_TRUE(recorder->isRecording());
    }
    // A recording a second long with one pointer sample and one click; its movie holds a fragment
    // or nothing yet.
    void recordAClick(bool movieHoldsAnything, QString& movie)
    {
        // record() stops only itself on a failed assertion; this wrapper stops recordAClick too.
        ASSERT_NO_FATAL_FAILURE(record());
        movie = backend.lastRequest->moviePath;
        // A movie file with bytes in it decides which sidecar a failed recording keeps, so the
        // caller picks whether it holds anything.
        if (movieHoldsAnything) {
            QFile file(movie);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("fragment");
        }
        // One second after time zero; (640, 360) is the centre of the 1280x720 main display, so
        // the sample lands at (0.5, 0.5), and the click at (320, 180) lands at (0.25, 0.25).
        backend.clock += 1.0;
        backend.pointer = {640, 360};
        recorder->samplePointer();
        recorder->appendEvent(FocusKind::click, {320, 180});
    }
    // A snapshot of everything the recorder shows; the defaulted equality lets a test assert that
    // a call changed none of it.
    struct Published {
        bool recording, starting, finalizing;
        std::optional<QString> notice;
        bool screen, microphone, restart;
        std::optional<QUrl> finished;
        bool operator==(const Published&) const = default;
    };
    Published published() const
    {
        return {recorder->isRecording(), recorder->isStarting(), recorder->isFinalizing(), recorder->notice(),
                recorder->needsScreenPermission(), recorder->needsMicrophonePermission(), recorder->needsRestart(),
                recorder->finishedURL()};
    }
};

// ---- failed starts -------------------------------------------------------------------------------

struct StartFailure {
    // One way for a start to fail before any capture: arrange sets up a fresh fake and the
    // options, the rest is what the recorder must publish afterwards.
    const char* name;
    std::function<void(FakeCaptureBackend&, RecordingOptions&)> arrange;
    QString notice;
    bool screen, microphone, restart;
};

TEST_F(RecorderTest, EveryFailedStartEndsIdleWithItsNoticeAndFlags)
{
    const CaptureError declined(QStringLiteral("declined"), CaptureError::Kind::declined);
    // screenAllowed takes a list of answers; {false} refuses the first check. With
    // screenRequestGrants the request itself succeeds, so the recorder asks for a restart instead
    // of the permission.
    const std::vector<StartFailure> rows = {
        {"screen capture granted by the request",
         [](auto& b, auto&) { b.screenAllowed = {false}; b.screenRequestGrants = true; },
         "Screen Recording is allowed. Quit and reopen Sablewick, then record again.", false, false, true},
        {"screen capture refused", [](auto& b, auto&) { b.screenAllowed = {false}; }, kScreenNotAllowed, true, false,
         false},
        {"microphone denied",
         [](auto& b, auto& o) { o.microphone = true; b.microphoneStatus = MicrophoneAuthorization::denied; },
         "Allow Sablewick to use the microphone in Settings, then try again.", false, true, false},
        {"microphone restricted",
         [](auto& b, auto& o) { o.microphone = true; b.microphoneStatus = MicrophoneAuthorization::restricted; },
         "Allow Sablewick to use the microphone in Settings, then try again.", false, true, false},
        {"microphone refused when asked",
         [](auto& b, auto& o) { o.microphone = true; b.microphoneStatus = MicrophoneAuthorization::notDetermined; },
         "Allow Sablewick to use the microphone in Settings, then try again.", false, true, false},
        {"no microphone device",
         [](auto& b, auto& o) { o.microphone = true; b.microphone.reset(); },
         "No microphone is available. Turn off Microphone or connect one.", false, false, false},
        {"microphone granted when asked but no device",
         [](auto& b, auto& o) {
             // Granted when asked, but with no device present: the missing-device notice wins, and
             // no microphone permission is flagged.
             o.microphone = true;
             b.microphoneStatus = MicrophoneAuthorization::notDetermined;
             b.microphoneRequestGrants = true;
             b.microphone.reset();
         },
         "No microphone is available. Turn off Microphone or connect one.", false, false, false},
        {"chosen display gone", [](auto&, auto& o) { o.displayID = 42; },
         "Could not start recording: That display is no longer connected. Choose another display.", false, false,
         false},
        {"no displays", [](auto& b, auto&) { b.displayList.clear(); },
         "Could not start recording: No display is available to record.", false, false, false},
        {"display list fails", [](auto& b, auto&) { b.displaysError = CaptureError("X server gone"); },
         "Could not start recording: X server gone", false, false, false},
    };
    // Each row gets its own fake and Recorder so one row's arranged failure cannot leak into the
    // next.
    for (const StartFailure& row : rows) {
        SCOPED_TRACE(row.name);
        FakeCaptureBackend fresh;
        RecordingOptions options;
        row.arrange(fresh, options);
        Recorder r(fresh, dir.filePath("Recordings"));
        std::optional<bool> result;
        r.start(options, [&](bool ok) { result = ok; });
        settle();
        EXPECT_EQ(result, false);
        EXPECT_EQ(r.notice(), row.notice);
        EXPECT_EQ(r.needsScreenPermission(), row.screen);
        EXPECT_EQ(r.needsMicrophonePermission(), row.microphone);
        EXPECT_EQ(r.needsRestart(), row.restart);
        EXPECT_FALSE(r.isStarting());
        EXPECT_FALSE(r.isRecording());
        // None of these failures may reach the point of starting a capture.
        EXPECT_EQ(fresh.captureStarts, 0);
        // Without screen permission neither the microphone nor the displays are asked.
        if (row.screen || row.restart) {
            // Screen permission is checked first: once it fails, the microphone's status is never
            // read.
            EXPECT_EQ(fresh.microphoneStatusReads, 0);
        }
    }
}

TEST_F(RecorderTest, ACaptureThatFailsToStartReportsAndRemovesItsEmptyFile)
{
    // allowedAfterwards lists the screen-permission answers: the first lets the start go ahead,
    // the second is read after the capture's failure and picks between the permission notice and
    // the restart notice.
    struct Row {
        std::deque<bool> allowedAfterwards;
        CaptureError error;
        std::optional<QString> notice;
        bool screen, restart;
    };
    const std::vector<Row> rows = {
        {{true, false}, CaptureError("no", CaptureError::Kind::declined), kScreenNotAllowed, true, false},
        {{true, true}, CaptureError("no", CaptureError::Kind::declined),
         "Screen Recording was enabled, but Sablewick needs to restart before recording.", false, true},
        {{true}, CaptureError("The encoder is missing."), "Could not start recording: The encoder is missing.", false,
         false},
        // A sharing dialog closed or refused: the capture's own words, without the failure's
        // prefix, and no permission to go and change.
        {{true}, CaptureError("The screen share was not granted.", CaptureError::Kind::cancelled),
         "The screen share was not granted.", false, false},
    };
    // The rows share the fixture's recorder, so each row also shows that a failed start leaves it
    // ready for the next.
    for (const Row& row : rows) {
        backend.screenAllowed = row.allowedAfterwards;
        begin();
        EXPECT_TRUE(recorder->isStarting());
        // failStart reports the failure of the capture the recorder asked the fake for.
        backend.failStart(row.error);
        settle();
        EXPECT_EQ(lastResult, false);
        EXPECT_EQ(recorder->notice(), row.notice);
        EXPECT_EQ(recorder->needsScreenPermission(), row.screen);
        EXPECT_EQ(recorder->needsRestart(), row.restart);
        EXPECT_FALSE(recorder->isStarting());
        // The movie file named in the request must be gone once the start has failed.
        EXPECT_FALSE(QFileInfo::exists(backend.lastRequest->moviePath));
    }
}

// A start while another is pending is answered false at once, before any settle, with nothing
// changed and no capture asked for.
TEST_F(RecorderTest, AStartIsRefusedWhileStartingRecordingOrFinishing)
{
    begin();
    const Published starting = published();
    const int starts = backend.captureStarts;
    std::optional<bool> refused;
    recorder->start({}, [&](bool ok) { refused = ok; });
    EXPECT_EQ(refused, false);
    EXPECT_EQ(published(), starting);
    EXPECT_EQ(backend.captureStarts, starts);

    backend.completeStart(backend.clock);
    settle();
    // Phase 0 runs while recording; its stop moves the recorder to finishing, which phase 1
    // checks; the stop at the end of phase 1 comes while already finishing.
    for (int phase = 0; phase < 2; ++phase) {
        const Published before = published();
        refused.reset();
        recorder->start({}, [&](bool ok) { refused = ok; });
        EXPECT_EQ(refused, false);
        EXPECT_EQ(published(), before);
        recorder->stop();  // second round: finishing
    }
    EXPECT_EQ(backend.captureStarts, starts);
}

// The fake's default main display is number 7 at 1280x720; the request takes its size, 60 frames
// per second and system audio from the default options, and names a .mov in the Recordings folder.
TEST_F(RecorderTest, AStartAsksOnlyForWhatTheOptionsNeedAndPicksTheDisplay)
{
    backend.microphoneStatus = MicrophoneAuthorization::denied;
    record();  // microphone off: its status is never read
    EXPECT_EQ(backend.microphoneStatusReads, 0);
    EXPECT_EQ(backend.lastRequest->display.id, 7u);  // the main display
    EXPECT_EQ(backend.lastRequest->pixelSize, QSize(1280, 720));
    EXPECT_EQ(backend.lastRequest->framesPerSecond, 60);
    EXPECT_TRUE(backend.lastRequest->systemAudio);
    EXPECT_FALSE(backend.lastRequest->microphone);
    EXPECT_TRUE(backend.lastRequest->moviePath.startsWith(dir.filePath("Recordings/Recording-")));
    EXPECT_TRUE(backend.lastRequest->moviePath.endsWith(".mov"));
    // Stop, the finished report and a settle bring the recorder back to idle so the second record
    // can start.
    recorder->stop();
    backend.lastEvents.finished();
    settle();

    // The main display's number matches nothing: the first display is recorded.
    backend.mainDisplay = 1234;
    backend.microphoneStatus = MicrophoneAuthorization::authorized;
    RecordingOptions options;
    options.microphone = true;
    options.systemAudio = false;
    record(options);
    EXPECT_EQ(backend.lastRequest->display.id, 7u);
    // With the microphone on and authorized, the request names the fake's microphone device.
    EXPECT_EQ(backend.lastRequest->microphoneDevice, QStringLiteral("mic-1"));
    EXPECT_FALSE(backend.lastRequest->systemAudio);
}

// ---- stop and finish -----------------------------------------------------------------------------

TEST_F(RecorderTest, AFinishedRecordingLeavesItsSidecarAndCallsTheFinishAction)
{
    // Whether the capture shows the pointer and the clicks is written into the sidecar as
    // recordedPointerVisible and recordedClickHighlights.
    RecordingOptions options;
    options.showCursor = false;
    options.showClicks = true;
    record(options);
    const QString movie = backend.lastRequest->moviePath;
    backend.clock += 1.0;
    backend.pointer = {640, 360};
    recorder->samplePointer();
    recorder->appendEvent(FocusKind::click, {320, 180});

    // A stop asks the capture to finish its movie and stop, once each, and ends input monitoring
    // at once; the finish action waits for the capture's finished report.
    recorder->stop();
    EXPECT_TRUE(recorder->isFinalizing());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(backend.monitorAlive);
    EXPECT_EQ(backend.sessionLog->finishMovieCalls, 1);
    EXPECT_EQ(backend.sessionLog->stopCaptureCalls, 1);
    EXPECT_EQ(finishCalls, 0);

    // Only the finished report completes the recording: the session is dropped, the URL is
    // published and the finish action runs once.
    backend.lastEvents.finished();
    settle();
    EXPECT_FALSE(recorder->isFinalizing());
    EXPECT_EQ(recorder->finishedURL(), QUrl::fromLocalFile(movie));
    EXPECT_FALSE(recorder->notice());
    EXPECT_TRUE(backend.sessionLog->destroyed);
    ASSERT_EQ(finishCalls, 1);
    EXPECT_EQ(finishedMovie, QUrl::fromLocalFile(movie));
    ASSERT_EQ(finishedEvents.size(), 1u);

    // The click at (320, 180) one second in reads back as time 1.0 at (0.25, 0.25); the pointer
    // sample at the display's centre as (1.0, 0.5, 0.5, visible).
    const FocusSidecar sidecar = ProjectFile::readSidecar(FocusSidecar::pathFor(movie));
    EXPECT_EQ(sidecar.events, finishedEvents);
    EXPECT_DOUBLE_EQ(sidecar.events[0].time, 1.0);
    EXPECT_DOUBLE_EQ(sidecar.events[0].x, 0.25);
    EXPECT_DOUBLE_EQ(sidecar.events[0].y, 0.25);
    ASSERT_TRUE(sidecar.pointerSamples);
    ASSERT_EQ(sidecar.pointerSamples->size(), 1u);
    EXPECT_EQ(sidecar.pointerSamples->front(), (PointerSample{1.0, 0.5, 0.5, true}));
    EXPECT_EQ(sidecar.editablePointer, true);
    EXPECT_EQ(sidecar.recordedPointerVisible, false);
    EXPECT_EQ(sidecar.recordedClickHighlights, true);
}

// A capture whose pictures carry the pointer (a Wayland desktop that does not share its
// position) keeps no path and tells the editor not to draw a second pointer; the user's wish to
// see it reaches the capture either way.
TEST_F(RecorderTest, ACaptureWithThePointerInItsPicturesKeepsNoPathAndNoEditablePointer)
{
    // The pointer option is passed to the capture in both cases, while sampling stays off because
    // the pictures carry the pointer.
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show ? "pointer shown" : "pointer hidden");
        // The fake reports a capture whose pictures include the pointer rather than keeping it
        // apart.
        backend.pointerApart = false;
        RecordingOptions options;
        options.showCursor = show;
        record(options);
        EXPECT_EQ(backend.lastRequest->showPointer, show);
        const QString movie = backend.lastRequest->moviePath;
        backend.clock += 1.0;
        backend.pointer = {640, 360};
        recorder->samplePointer();
        // samplePointer adds nothing for such a capture.
        EXPECT_TRUE(recorder->pointerSamples().empty());
        recorder->stop();
        // Each round is finished fully so the next record starts from idle.
        backend.lastEvents.finished();
        settle();
        const FocusSidecar sidecar = ProjectFile::readSidecar(FocusSidecar::pathFor(movie));
        EXPECT_EQ(sidecar.editablePointer, false);
        ASSERT_TRUE(sidecar.pointerSamples);
        EXPECT_TRUE(sidecar.pointerSamples->empty());
        EXPECT_EQ(sidecar.recordedPointerVisible, show);
    }

    // The next capture that keeps the pointer apart samples it again.
    backend.pointerApart = true;
    // The recorder decides per capture: with the pointer apart again, a sample is taken.
    record();
    backend.clock += 1.0;
    recorder->samplePointer();
    EXPECT_EQ(recorder->pointerSamples().size(), 1u);
}

// The application's windows, put away and brought back by the test's word; it notes what the
// capture was doing at each step.
class FakeWindows : public RecordingWindows {
public:
    // Reads the backend's session log when the windows come back, to tell whether the capture had
    // already been stopped by then.
    explicit FakeWindows(const FakeCaptureBackend& backend) : m_backend(backend) {}
    // Keeps the ready callback for the test to call; the recorder starts no capture until it runs.
    void putAway(std::function<void()> ready) override
    {
        away = true;
        this->ready = std::move(ready);
    }
    void bringBack() override
    {
        away = false;
        ++broughtBack;
        // -1 when no capture session exists at that moment.
        capturesStoppedWhenBack = m_backend.sessionLog ? m_backend.sessionLog->stopCaptureCalls : -1;
    }
    bool away = false;
    int broughtBack = 0;
    int capturesStoppedWhenBack = -1;
    std::function<void()> ready;

private:
    const FakeCaptureBackend& m_backend;
};

TEST_F(RecorderTest, TheWindowsAreAwayBeforeTheCaptureStartsAndBackWhenItEnds)
{
    FakeWindows windows(backend);
    recorder->setWindows(&windows);

    // A start that fails brings them back, with the notice.
    begin();
    // begin puts the windows away first and waits for them.
    EXPECT_TRUE(windows.away);
    EXPECT_EQ(backend.captureStarts, 0);  // not before they are away
    // Only once the windows report ready is the capture started.
    windows.ready();
    ASSERT_EQ(backend.captureStarts, 1);
    // A failed start brings the windows back.
    backend.failStart(CaptureError(QStringLiteral("No display.")));
    settle();
    EXPECT_FALSE(windows.away);
    EXPECT_EQ(windows.broughtBack, 1);

    // A recording keeps them away until its last picture is taken.
    begin();
    windows.ready();
    backend.completeStart(backend.clock);
    settle();
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_TRUE(windows.away);
    // The stop brings the windows back right away, after the capture was told to stop, without
    // waiting for the movie to be finished.
    recorder->stop();
    EXPECT_FALSE(windows.away);
    EXPECT_EQ(windows.capturesStoppedWhenBack, 1);
    backend.lastEvents.finished();
    settle();
    // Two bring-backs in all: one for the failed start, one for the stop; the finished report adds
    // none.
    EXPECT_EQ(windows.broughtBack, 2);
}

// A desktop that never shares the screen, or a share that never sends its first picture: the
// start gives up after its patience with the reason, or ends at the user's cancel without one,
// and leaves nothing behind: the windows are back, no movie lies in the folder, and the next start
// records. Until the desktop shares, the windows stay where they are.
TEST_F(RecorderTest, AStartWithoutItsFirstPictureEndsReadyForTheNextAndLeavesNoMovie)
{
    // With holdShare the fake leaves the share question open until the test answers it through
    // pendingShare, and the 50 ms patience lets a give-up come quickly.
    FakeWindows windows(backend);
    recorder->setWindows(&windows);
    recorder->setStartPatience(std::chrono::milliseconds(50));
    backend.holdShare = true;
    // Both give-up notices end with this sentence; 50 ms is printed as 0.05 seconds.
    const QString tail = " Its screen-sharing service may have stopped; nothing was recorded.";
    struct Row {
        const char* name;
        bool shared;    // the desktop shares, and the first picture is what never comes
        bool cancelled; // the user cancels before the patience ends
        std::optional<QString> notice;
    };
    const Row rows[] = {
        {"no share, given up", false, false,
         "Could not start recording: The desktop did not share the screen within 0.05 seconds." + tail},
        {"no share, cancelled", false, true, std::nullopt},
        {"no picture, given up", true, false,
         "Could not start recording: The shared screen sent no picture within 0.05 seconds." + tail},
        {"no picture, cancelled", true, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Counts are taken before each row, so every row checks only its own abandon and
        // bring-back.
        const int abandons = backend.shareAbandons;
        const int broughtBack = windows.broughtBack;
        begin();
        // The request has been made and the movie file named, but the desktop has not yet
        // answered.
        ASSERT_TRUE(backend.pendingShare);
        EXPECT_TRUE(recorder->isWaitingForShare());
        // The windows stay on screen until the desktop has shared.
        EXPECT_FALSE(windows.away);  // still on the screen while the desktop is asked
        const QString movie = backend.lastRequest->moviePath;
        // The movie's file exists during the wait; the row checks it is gone at the end.
        EXPECT_TRUE(QFileInfo::exists(movie));
        if (row.shared) {
            // Answering the share with no error grants it: the recorder stops waiting for it and
            // puts the windows away, and only after ready is the capture's start pending.
            backend.pendingShare(std::nullopt);
            EXPECT_FALSE(recorder->isWaitingForShare());
            ASSERT_TRUE(windows.away);
            windows.ready();
            ASSERT_TRUE(backend.pendingStart);
        }
        // A cancel ends the start at once; otherwise the test waits for the patience to run out.
        if (row.cancelled)
            recorder->cancelStart();
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return lastResult.has_value(); }, 5000));
        EXPECT_EQ(lastResult, false);
        EXPECT_EQ(recorder->notice(), row.notice);
        EXPECT_FALSE(recorder->isStarting());
        EXPECT_FALSE(recorder->isWaitingForShare());
        EXPECT_FALSE(windows.away);
        // The windows come back only in rows where they were put away.
        EXPECT_EQ(windows.broughtBack, broughtBack + (row.shared ? 1 : 0));
        // Given up or cancelled, the share is abandoned exactly once.
        EXPECT_EQ(backend.shareAbandons, abandons + 1);
        EXPECT_TRUE(QDir(dir.filePath("Recordings")).isEmpty()) << "left: " << movie.toStdString();
        // The picture that comes after all starts nothing: its capture is dropped, which ends it.
        if (row.shared) {
            // A first picture arriving after the recorder gave up starts nothing: the capture is
            // dropped and the start's result stays false.
            backend.completeStart(backend.clock);
            settle();
            EXPECT_TRUE(backend.sessionLog->destroyed);
            EXPECT_FALSE(recorder->isRecording());
            EXPECT_EQ(lastResult, false);
        }
    }
    // Ready for the next start, which records.
    backend.holdShare = false;
    // After all four rows the same recorder records normally.
    begin();
    windows.ready();
    backend.completeStart(backend.clock);
    settle();
    EXPECT_EQ(lastResult, true);
    EXPECT_TRUE(recorder->isRecording());
}

TEST_F(RecorderTest, AStopThatCannotTearDownStillEndsTheCapture)
{
    struct Row {
        bool finishFails, stopFails;
        QString notice;
    };
    // When both steps fail, the movie's error is the one reported.
    const std::vector<Row> rows = {
        {true, false, "Could not finish recording: disk gone"},
        {false, true, "Could not finish recording: stop refused"},
        {true, true, "Could not finish recording: disk gone"},
    };
    for (const Row& row : rows) {
        record();
        if (row.finishFails)
            backend.session->finishError = CaptureError("disk gone");
        if (row.stopFails)
            backend.session->stopError = CaptureError("stop refused");
        // Copies kept so the test can inspect the session and send a late report after the
        // recorder has let go of them.
        auto log = backend.sessionLog;
        auto events = backend.lastEvents;
        // The failure is reported from the stop itself, with no finished report needed.
        recorder->stop();
        EXPECT_EQ(recorder->notice(), row.notice);
        EXPECT_FALSE(recorder->isFinalizing());
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(log->stopCaptureCalls, 1);  // asked to stop even after the movie failed
        EXPECT_TRUE(log->destroyed);          // and dropped, which ends it for good
        // Whatever the torn-down capture reports afterwards changes nothing.
        events.finished();
        settle();
        EXPECT_FALSE(recorder->finishedURL());
        EXPECT_EQ(finishCalls, 0);
    }
}

// With nothing recording, a stop changes nothing, and neither does one while a start is pending.
TEST_F(RecorderTest, StopDoesNothingWhileIdleOrStarting)
{
    const Published idle = published();
    recorder->stop();
    EXPECT_EQ(published(), idle);
    begin();
    const Published starting = published();
    recorder->stop();
    EXPECT_EQ(published(), starting);
}

TEST_F(RecorderTest, ASidecarThatCannotBeWrittenIsReportedAndTheMovieStillFinishes)
{
    record();
    const QString movie = backend.lastRequest->moviePath;
    recorder->appendEvent(FocusKind::click, {320, 180});
    // A folder where the sidecar should go makes its atomic rename fail.
    ASSERT_TRUE(QDir().mkpath(FocusSidecar::pathFor(movie) + "/blocked"));
    recorder->stop();
    backend.lastEvents.finished();
    settle();
    // The movie is still published and the finish action still runs; only the notice tells of the
    // sidecar.
    EXPECT_EQ(recorder->finishedURL(), QUrl::fromLocalFile(movie));
    EXPECT_EQ(finishCalls, 1);
    ASSERT_TRUE(recorder->notice());
    EXPECT_TRUE(recorder->notice()->startsWith("The recording was saved without its clicks and pointer path: "))
        << recorder->notice()->toStdString();
    // The copy kept while recording stays, and the editor finds the click in it.
    const std::optional<FocusSidecar> found = ProjectFile::sidecarForMovie(movie);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->events, recorder->events());
    EXPECT_EQ(found->events.size(), 1u);
}

// Two ways to fail, each run with a movie that holds bytes and one that holds none.
TEST_F(RecorderTest, AFailedRecordingKeepsWhatWasDoneBesideAMovieThatHoldsAnything)
{
    // A failed capture, or a stop whose movie cannot be finished: either keeps what the movie holds.
    const std::function<void()> failures[] = {
        [this] { backend.lastEvents.failed(CaptureError("The disk is full.")); },
        [this] {
            backend.session->finishError = CaptureError("The disk is full.");
            recorder->stop();
        },
    };
    for (const auto& fail : failures) {
        for (const bool movieHoldsAnything : {true, false}) {
            SCOPED_TRACE(movieHoldsAnything);
            QString movie;
            ASSERT_NO_FATAL_FAILURE(recordAClick(movieHoldsAnything, movie));
            fail();
            settle();
            ASSERT_TRUE(recorder->notice());
            EXPECT_TRUE(recorder->notice()->endsWith("The disk is full.")) << recorder->notice()->toStdString();
            EXPECT_FALSE(recorder->isRecording());
            EXPECT_FALSE(recorder->isFinalizing());
            EXPECT_FALSE(recorder->finishedURL());
            EXPECT_EQ(finishCalls, 0);
            EXPECT_TRUE(backend.sessionLog->destroyed);
            EXPECT_FALSE(backend.monitorAlive);
            // With bytes in the movie the final sidecar is written and the provisional one
            // removed; with an empty movie only the provisional copy stays. Either way
            // sidecarForMovie finds the events and pointer samples.
            EXPECT_EQ(QFileInfo::exists(FocusSidecar::pathFor(movie)), movieHoldsAnything);
            EXPECT_NE(QFileInfo::exists(FocusSidecar::provisionalPathFor(movie)), movieHoldsAnything);
            const std::optional<FocusSidecar> found = ProjectFile::sidecarForMovie(movie);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->events, recorder->events());
            EXPECT_EQ(found->events.size(), 1u);
            EXPECT_EQ(found->pointerSamples, recorder->pointerSamples());
        }
    }
}

// A reason already ending in a full stop gets no second one; without one, one is added, as in the
// next test.
TEST_F(RecorderTest, AStopReasonWithItsOwnFullStopEndsTheSentenceOnce)
{
    record();
    backend.lastEvents.stopped(CaptureError("The X server went away."));
    settle();
    EXPECT_EQ(recorder->notice(), "Capture stopped: The X server went away. Finishing the video.");
}

// A capture that stops on its own turns into finishing, not a failure.
TEST_F(RecorderTest, ACaptureThatStopsByItselfFinishesTheVideo)
{
    record();
    backend.lastEvents.stopped(CaptureError("The display was disconnected"));
    settle();
    EXPECT_EQ(recorder->notice(), "Capture stopped: The display was disconnected. Finishing the video.");
    EXPECT_TRUE(recorder->isFinalizing());
    EXPECT_FALSE(recorder->isRecording());
    backend.lastEvents.finished();
    settle();
    EXPECT_FALSE(recorder->isFinalizing());
    EXPECT_TRUE(recorder->finishedURL());
    EXPECT_EQ(finishCalls, 1);
    // The movie is finished: the notice says why it ended, and no longer that it is being finished.
    EXPECT_EQ(recorder->notice(),
              "Capture stopped: The display was disconnected. The video was kept up to that moment.");
}

// Run while recording and while finishing after the capture stopped on its own.
TEST_F(RecorderTest, AnAbruptExitFinishesTheMovieAndItsSidecarBeforeItReturns)
{
    // While recording, or while finishing after the capture stopped by itself.
    for (const bool stoppedByItself : {false, true}) {
        SCOPED_TRACE(stoppedByItself);
        // A new recorder for each round, with its finish action attached again and the count
        // reset.
        recorder = std::make_unique<Recorder>(backend, dir.filePath("Recordings"));
        SetUp();
        finishCalls = 0;
        QString movie;
        ASSERT_NO_FATAL_FAILURE(recordAClick(true, movie));
        if (stoppedByItself) {
            backend.lastEvents.stopped(CaptureError("The X server went away."));
            settle();
        }
        const Published before = published();
        const std::shared_ptr<test::FakeSessionLog> log = backend.sessionLog;

        // finishBeforeExit returns only after the movie is finished: finishMovie is called only if
        // the capture had not stopped by itself, waitForMovie once, and only after any finishMovie
        // call.
        recorder->finishBeforeExit();
        EXPECT_EQ(log->finishMovieCalls, stoppedByItself ? 0 : 1);
        EXPECT_EQ(log->waitForMovieCalls, 1);
        EXPECT_EQ(log->finishMovieCallsBeforeWait, log->finishMovieCalls);
        EXPECT_TRUE(log->destroyed);
        EXPECT_FALSE(backend.monitorAlive);
        // The final sidecar is written and the provisional copy removed before it returns.
        const FocusSidecar sidecar = ProjectFile::readSidecar(FocusSidecar::pathFor(movie));
        ASSERT_EQ(sidecar.events.size(), 1u);
        EXPECT_EQ(sidecar.events, recorder->events());
        EXPECT_FALSE(QFileInfo::exists(FocusSidecar::provisionalPathFor(movie)));
        // Nobody is left to hear of it, and a late report of the capture changes nothing.
        EXPECT_EQ(published(), before);
        backend.lastEvents.finished();
        settle();
        EXPECT_EQ(finishCalls, 0);
        EXPECT_EQ(published(), before);
    }
}

// The time of the lost sound is printed as minutes and seconds with the fraction dropped: 72.6 s
// is 01:12, 3.2 s is 00:03.
TEST_F(RecorderTest, ALostSoundServerIsToldAtTheEndBesideWhatElseThereIsToSay)
{
    struct Case {
        const char* name;
        std::optional<CaptureError> monitorError;
        double seconds;
        QString notice;
    };
    const QString lost = QStringLiteral("The sound server stopped during the recording; the sound after %1 is silent.");
    const Case cases[] = {
        {"alone", std::nullopt, 72.6, lost.arg("01:12")},
        {"at the start", std::nullopt, 0, lost.arg("00:00")},
        {"after another notice", CaptureError("XInput 2 is missing"), 3.2,
         "Clicks and typing are not recorded: XInput 2 is missing " + lost.arg("00:03")},
    };
    for (const Case& c : cases) {
        backend.monitorError = c.monitorError;
        record();
        backend.lastEvents.soundLost(c.seconds);
        settle();
        // The recording goes on.
        EXPECT_TRUE(recorder->isRecording()) << c.name;
        recorder->appendEvent(FocusKind::click, {320, 180});
        recorder->stop();
        backend.lastEvents.finished();
        settle();
        EXPECT_TRUE(recorder->finishedURL()) << c.name;
        EXPECT_EQ(recorder->notice(), c.notice) << c.name;
        EXPECT_EQ(finishedEvents.size(), 1u) << c.name;
    }
}

TEST_F(RecorderTest, LateReportsOfAnEarlierRecordingNeverTouchTheNextOne)
{
    record();
    // Copies of the first recording's report channels, used later to send reports after it has
    // ended.
    const CaptureEvents first = backend.lastEvents;
    const InputEvents firstInput = backend.input;
    recorder->stop();
    first.finished();
    settle();
    ASSERT_EQ(finishCalls, 1);

    record();
    const Published second = published();
    // Every kind of late report from the first recording, including a click, must leave the second
    // untouched.
    first.finished();
    first.failed(CaptureError("late"));
    first.stopped(CaptureError("late"));
    first.soundLost(1);
    firstInput.leftClick(backend.clock, {10, 10});
    settle();
    EXPECT_EQ(published(), second);
    EXPECT_EQ(finishCalls, 1);
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(RecorderTest, ReportsFromOtherThreadsArriveOnTheRecordersThread)
{
    record();
    backend.clock += 2;
    // Reports sent from another thread, joined before the checks.
    std::thread([&] {
        backend.input.leftClick(backend.clock, {100, 100});
        backend.lastEvents.stopped(CaptureError("gone"));
    }).join();
    // The stop report has not yet taken effect; only settle() delivers it on the recorder's
    // thread.
    EXPECT_TRUE(recorder->isRecording());  // nothing ran on the other thread
    settle();
    ASSERT_EQ(recorder->events().size(), 1u);
    // The click was stamped two seconds after time zero.
    EXPECT_DOUBLE_EQ(recorder->events()[0].time, 2);
    EXPECT_TRUE(recorder->isFinalizing());
}

TEST_F(RecorderTest, AMonitoringThreadThatFailsEndsTheRecordingAsAFailedOne)
{
    // Whatever the sampler's reading throws ends its thread, not the process, and the recording
    // fails with what was collected kept.
    backend.pointerReadOnAnyThread = true;
    const struct {
        const char* name;
        std::function<void()> failure;
        QString notice;
    } rows[] = {
        {"an error", [] { throw std::runtime_error("The display went away."); },
         QStringLiteral("Recording failed: The display went away.")},
        {"anything else", [] { throw 42; }, QStringLiteral("Recording failed: The pointer could not be read.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Readings work at the start so the recording can begin; setting pointerBroken afterwards
        // makes them throw.
        backend.pointerBroken->store(false);
        backend.pointerFailure = row.failure;
        record();
        backend.pointerBroken->store(true);
        // The failure comes from the sampler's thread, so the test waits for it rather than
        // settling once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isRecording(); }, 10000));
        EXPECT_EQ(recorder->notice(), row.notice);
        EXPECT_FALSE(recorder->isFinalizing());
        EXPECT_TRUE(backend.sessionLog->destroyed);
        EXPECT_FALSE(backend.monitorAlive);
    }

    // An input monitor whose thread ended by itself says so from that thread: the same failure.
    backend.pointerBroken->store(false);
    record();
    // The input monitor's failure reported from another thread takes effect only after settle().
    std::thread([&] { backend.input.failed("The X server went away."); }).join();
    EXPECT_TRUE(recorder->isRecording());  // nothing ran on the other thread
    settle();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->notice(), QStringLiteral("Recording failed: The X server went away."));
}

// ---- pointer, clicks and typing -----------------------------------------------------------------

TEST_F(RecorderTest, PointerSamplesAreClampedAndMarkedOutsideTheDisplay)
{
    // The main display spans 0 to 1280 by 0 to 720.
    record();
    struct Row {
        QPointF pointer;
        PointerSample expected;
    };
    // Positions are divided by the display's size and clamped to 0..1: (1280, 360) gives x 1,
    // outside; (-50, 900) gives (0, 1), outside; (640, 180) gives (0.5, 0.25), inside.
    const Row rows[] = {
        {{0, 0}, {0, 0, 0, true}},            // minimum edges are inside
        {{1280, 360}, {0, 1, 0.5, false}},    // maximum edge is outside
        {{-50, 900}, {0, 0, 1, false}},
        {{640, 180}, {0, 0.5, 0.25, true}},
    };
    for (const Row& row : rows) {
        backend.pointer = row.pointer;
        recorder->samplePointer();
        PointerSample s = recorder->pointerSamples().back();
        // Only position and visibility are compared, so the time is set to zero on both sides.
        EXPECT_EQ((PointerSample{0, s.x, s.y, s.visible}), row.expected) << row.pointer.x() << "," << row.pointer.y();
    }
    recorder->stop();
    const auto count = recorder->pointerSamples().size();
    recorder->samplePointer();
    // No sample is taken once the recording has stopped.
    EXPECT_EQ(recorder->pointerSamples().size(), count);  // sampling ends with the stop
}

TEST_F(RecorderTest, ThePointerAtTheStopClosesItsPathWhenTheReadingsLag)
{
    // A display server busy with grabs answers each reading late: the path would end well before
    // the stop. The pointer where it is at the stop closes it, as the last frame closes the movie.
    backend.pointerReadOnAnyThread = true;
    backend.pointer = {640, 180};
    // Time zero comes from the fake clock, so setting it to monotonic time puts sample times on
    // the same scale as monotonicSeconds().
    backend.clock = monotonicSeconds();
    record();
    // From here each reading is answered late, for half a second of real time.
    backend.pointerSlow->store(true);
    const double slowFrom = monotonicSeconds();
    while (monotonicSeconds() - slowFrom < 0.5)
        QCoreApplication::processEvents();
    backend.pointer = {320, 540};
    backend.clock = monotonicSeconds();
    const double length = backend.clock - recorder->timeZero();
    // The stop adds a last sample at the stop's own time, at the pointer's current position: (320,
    // 540) is (0.25, 0.75).
    recorder->stop();

    const std::vector<PointerSample>& samples = recorder->pointerSamples();
    ASSERT_GE(samples.size(), 2u);
    EXPECT_DOUBLE_EQ(samples.back().time, length);
    EXPECT_EQ((PointerSample{0, samples.back().x, samples.back().y, true}), (PointerSample{0, 0.25, 0.75, true}));
    // The sample before it is older than one sampling interval before the stop, so the lag was
    // real and only the added sample closes the path.
    EXPECT_LT(samples[samples.size() - 2].time, length - Recorder::samplingInterval);
}

TEST_F(RecorderTest, ThePointerIsReadWhileTheMainThreadIsBusy)
{
    // Where the backend can be read on another thread the samples never wait for the window's
    // work: here a slot that holds the main thread for 200 ms, again and again.
    backend.pointerReadOnAnyThread = true;
    backend.pointer = {640, 180};
    backend.clock = monotonicSeconds();
    record();
    // Each slot keeps the main thread for 200 ms; eight of them take about 1.6 seconds.
    std::vector<std::pair<double, double>> held;  // monotonic times of each slot
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&held] {
        const double from = monotonicSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held.emplace_back(from, monotonicSeconds());
    });
    busy.start(0);
    while (held.size() < 8)
        QCoreApplication::processEvents();
    busy.stop();
    backend.clock = monotonicSeconds();
    const double length = backend.clock - recorder->timeZero();
    recorder->stop();

    const std::vector<PointerSample>& samples = recorder->pointerSamples();
    // No more samples than the sampling interval allows over the recording's length, plus two.
    EXPECT_LE(static_cast<double>(samples.size()), length / Recorder::samplingInterval + 2);
    // Each sample carries the time it was read at. A sampler that waited for the main thread
    // would have read nothing while a slot held it; about six readings fall in each slot. How
    // many exactly depends on the processors the machine spares the sampler, not on the program.
    std::size_t readWhileHeld = 0;
    for (const PointerSample& sample : samples) {
        const double at = recorder->timeZero() + sample.time;
        readWhileHeld += std::count_if(held.begin(), held.end(),
                                       [at](const auto& slot) { return at > slot.first && at < slot.second; });
    }
    // At least as many readings fall inside the held slots as there are slots; the exact count
    // depends on the machine.
    EXPECT_GE(readWhileHeld, held.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The pointer never moved, so each sample is at (0.5, 0.25); times rise strictly and lie
        // between zero and the stop.
        EXPECT_EQ((PointerSample{0, samples[i].x, samples[i].y, samples[i].visible}), (PointerSample{0, 0.5, 0.25, true}));
        EXPECT_GE(samples[i].time, 0);
        EXPECT_LE(samples[i].time, length);  // none after the stop
        if (i > 0) {
            EXPECT_GT(samples[i].time, samples[i - 1].time);
        }
    }
}

TEST_F(RecorderTest, AZeroSizedDisplayGivesNoSamples)
{
    // A display with no width or height: sampling adds nothing for it.
    backend.displayList = {FakeCaptureBackend::display(7, QRectF(0, 0, 0, 0))};
    record();
    recorder->samplePointer();
    EXPECT_TRUE(recorder->pointerSamples().empty());
}

TEST_F(RecorderTest, TypingBurstsGiveOneFocusPointAtTheirFirstKeystroke)
{
    struct Key {
        double at;
        FocusKind kind = FocusKind::typing;
    };
    struct Row {
        const char* name;
        std::vector<Key> keys;
        std::vector<double> expectedTimes;
    };
    // Keystrokes 0.5 s apart make one burst and 0.6 s apart make two; a click ends a burst, so
    // typing after it gets a new point; clicks are kept however close together.
    const std::vector<Row> rows = {
        {"0.5 s apart", {{1.0}, {1.5}}, {1.0}},
        {"0.6 s apart", {{1.0}, {1.6}}, {1.0, 1.6}},
        // Every gap is short: one burst however long it runs.
        {"long burst", {{1.0}, {1.4}, {1.8}, {2.2}, {2.6}, {3.0}}, {1.0}},
        {"click between", {{1.0}, {1.1, FocusKind::click}, {1.2}}, {1.0, 1.1, 1.2}},
        {"clicks are never dropped", {{1.0, FocusKind::click}, {1.01, FocusKind::click}}, {1.0, 1.01}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        record();
        // Key times are taken as seconds after time zero.
        const double zero = backend.clock;
        for (const Key& key : row.keys) {
            backend.clock = zero + key.at;
            recorder->appendEvent(key.kind, {100, 100});
        }
        std::vector<double> times;
        for (const FocusPoint& p : recorder->events())
            times.push_back(p.time);
        ASSERT_EQ(times.size(), row.expectedTimes.size());
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], row.expectedTimes[i], 1e-9);
        // Each row finishes its recording so the next can start.
        recorder->stop();
        backend.lastEvents.finished();
        settle();
    }
}

TEST_F(RecorderTest, EventsOutsideTheDisplayAreDroppedAndTypingPrefersTheCaret)
{
    // A display at (100, 50), 200 by 100: events left of x 100 or at x 300 and beyond are outside.
    backend.displayList = {FakeCaptureBackend::display(7, QRectF(100, 50, 200, 100))};
    record();
    recorder->appendEvent(FocusKind::click, {99, 60});   // left of the display
    recorder->appendEvent(FocusKind::click, {300, 60});  // on its right edge: outside
    EXPECT_TRUE(recorder->events().empty());

    // With a caret, typing is placed at the caret, not at the pointer: (150, 75) gives
    // ((150-100)/200, (75-50)/100) = (0.25, 0.25).
    backend.caret = QPointF(150, 75);
    backend.input.keyDown(backend.clock, {280, 140});
    settle();
    ASSERT_EQ(recorder->events().size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->events()[0].x, 0.25);
    EXPECT_DOUBLE_EQ(recorder->events()[0].y, 0.25);

    // A caret on another display drops the keystroke, even with the pointer on this one.
    backend.clock += 1;
    backend.caret = QPointF(900, 75);
    backend.input.keyDown(backend.clock, {150, 75});
    settle();
    EXPECT_EQ(recorder->events().size(), 1u);

    // No caret: the pointer.
    backend.clock += 1;
    backend.caret.reset();
    // With no caret the pointer places the keystroke: x (200-100)/200 = 0.5.
    backend.input.keyDown(backend.clock, {200, 100});
    settle();
    ASSERT_EQ(recorder->events().size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->events()[1].x, 0.5);
    EXPECT_EQ(recorder->events()[1].kind, FocusKind::typing);

    backend.pointer = {110, 60};
    // A manual zoom mark at the pointer's position; after the stop it adds nothing.
    recorder->markZoomAtPointer();
    ASSERT_EQ(recorder->events().size(), 3u);
    EXPECT_EQ(recorder->events()[2].kind, FocusKind::manual);
    recorder->stop();
    recorder->markZoomAtPointer();  // only while recording
    EXPECT_EQ(recorder->events().size(), 3u);
}

TEST_F(RecorderTest, InputThatCannotBeMonitoredStillRecordsAndSaysWhy)
{
    // A monitor that cannot start does not stop the recording; its reason becomes the notice.
    backend.monitorError = CaptureError("XInput 2 is missing");
    record();
    EXPECT_EQ(recorder->notice(), "Clicks and typing are not recorded: XInput 2 is missing");
}

// Destroying a recording Recorder drops the capture session and the input monitor.
TEST_F(RecorderTest, DestroyingTheRecorderEndsTheCapture)
{
    record();
    auto log = backend.sessionLog;
    recorder.reset();
    EXPECT_TRUE(log->destroyed);
    EXPECT_FALSE(backend.monitorAlive);
}

}  // namespace
}  // namespace sablewick
