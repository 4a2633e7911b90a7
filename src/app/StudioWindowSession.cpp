/*
 * Adapts the studio session to the main window's interface by forwarding the window's commands to
 * StudioSession, its recorder and its screenshot capture, and by turning their change signals into
 * the window's own signals. The window then reads the current values back through recorderState,
 * captureState and the other getters. Setup requests that a hot key or the tray raises stay in the
 * session until takeRecordingSetupRequest or takeScreenshotSetupRequest clears them. The
 * screenshot sheet only stores its chosen options; the window starts the capture later through
 * startChosenScreenshot, which uses them once. Without a recorder or capture backend, the text in
 * m_unavailable stands in for the recorder's state until the notice is cleared.
 */
#include "app/StudioWindowSession.h"

#include "app/SablewickApp.h"
#include "app/SablewickLifecycle.h"
#include "app/StudioSession.h"
#include "mainwindow/RecordingSetupSheet.h"
#include "mainwindow/StandaloneSession.h"
#include "recording/Recorder.h"
#include "recording/RecordingCapabilities.h"
#include "screenshoteditor/ScreenshotSetupSheet.h"
#include "screenshots/ScreenshotCapture.h"
#include "screenshots/ScreenshotModel.h"

#include <QCoreApplication>

namespace sablewick {

StudioWindowSession::StudioWindowSession(SablewickApp& app, StudioSession& session, QObject* parent)
    : MainWindowSession(parent)
    , m_app(app)
    , m_session(session)
{
    // A hot key or the tray raises a request while the window may be closed; the window takes it
    // when it appears, or at once when it is open.
    connect(&m_session, &StudioSession::recordingSetupRequestedChanged, this, [this] {
        // The request is passed on only when the flag turns on; clearing it raises nothing, so
        // taking a request never asks the window again.
        if (m_session.recordingSetupRequested())
            emit recordingSetupRequested();
    });
    connect(&m_session, &StudioSession::screenshotSetupRequestedChanged, this, [this] {
        if (m_session.screenshotSetupRequested())
            emit screenshotSetupRequested();
    });
    // Both capture signals map to one window signal, and the window reads both values again
    // through captureState.
    ScreenshotCapture& capture = m_session.screenshotCapture();
    connect(&capture, &ScreenshotCapture::isCapturingChanged, this, &MainWindowSession::captureStateChanged);
    connect(&capture, &ScreenshotCapture::statusChanged, this, &MainWindowSession::captureStateChanged);
    // The window learns of opened or closed images and recovery copies here, and reads them back
    // through hasImageOpen and imageRecoveryAvailable.
    connect(&m_session.screenshot(), &ScreenshotModel::sourceChanged, this, &MainWindowSession::imageOpenChanged);
    connect(&m_session.screenshot(), &ScreenshotModel::recoveryAvailableChanged, this,
            &MainWindowSession::imageRecoveryChanged);
    // With no recorder nothing is connected, and recorderStateChanged comes only from the
    // m_unavailable paths below.
    if (Recorder* recorder = m_session.recorder()) {
        for (auto signal : {&Recorder::isStartingChanged, &Recorder::isRecordingChanged, &Recorder::isFinalizingChanged,
                            &Recorder::noticeChanged, &Recorder::needsScreenPermissionChanged,
                            &Recorder::needsMicrophonePermissionChanged, &Recorder::needsRestartChanged})
            connect(recorder, signal, this, &MainWindowSession::recorderStateChanged);
    }
}

StudioWindowSession::~StudioWindowSession() = default;

RecorderState StudioWindowSession::recorderState() const
{
    const Recorder* recorder = m_session.recorder();
    // Every flag keeps its default, and only the unavailable text, which may be absent, is
    // reported.
    if (!recorder)
        return {.notice = m_unavailable};
    RecorderState state;
    state.isStarting = recorder->isStarting();
    state.isRecording = recorder->isRecording();
    state.isFinalizing = recorder->isFinalizing();
    state.notice = recorder->notice();
    state.needsScreenPermission = recorder->needsScreenPermission();
    state.needsMicrophonePermission = recorder->needsMicrophonePermission();
    state.needsRestart = recorder->needsRestart();
    return state;
}

CaptureState StudioWindowSession::captureState() const
{
    const ScreenshotCapture& capture = m_session.screenshotCapture();
    return {capture.isCapturing(), capture.status()};
}

bool StudioWindowSession::hasImageOpen() const
{
    return m_session.screenshot().sourceURL().has_value();
}

void StudioWindowSession::clearRecorderNotice()
{
    // The recorder's own noticeChanged signal, connected in the constructor, tells the window.
    if (Recorder* recorder = m_session.recorder()) {
        recorder->clearNotice();
        return;
    }
    // The signal is emitted only when a text was actually dropped, so a second clear stays silent.
    if (std::exchange(m_unavailable, std::nullopt))
        emit recorderStateChanged();
}

void StudioWindowSession::stopRecording()
{
    if (Recorder* recorder = m_session.recorder())
        recorder->stop();
}

void StudioWindowSession::cancelCapture() { m_session.screenshotCapture().cancel(); }
void StudioWindowSession::requestScreenshot() { m_session.requestScreenshot(); }
void StudioWindowSession::importImage() { m_session.importImage(); }
void StudioWindowSession::pasteImage() { m_session.pasteImage(); }
void StudioWindowSession::openImage(const QUrl& file) { m_session.openImage(file); }

void StudioWindowSession::startChosenScreenshot()
{
    // std::exchange empties the choice before capturing, so a repeated call without a new choice
    // from the sheet captures nothing.
    if (const std::optional<ScreenshotCaptureOptions> options = std::exchange(m_chosenScreenshot, std::nullopt))
        m_session.captureScreenshot(*options);
}

bool StudioWindowSession::imageRecoveryAvailable() const
{
    return m_session.screenshot().recoveryAvailable();
}
bool StudioWindowSession::restoreScreenshotEdit() { return m_session.restoreScreenshotEdit(); }

void StudioWindowSession::openSettingsWindow()
{
    m_app.showSettings(SablewickLifecycle::editorWindow);
}

void StudioWindowSession::requestQuit()
{
    // The application object asks first when work is under way.
    QCoreApplication::quit();
}

bool StudioWindowSession::saveAndReopenForUpdate() { return m_session.saveAndReopenForUpdate(); }
bool StudioWindowSession::reopenAfterSavingRecovery() { return m_session.reopenAfterSavingRecovery(); }
QString StudioWindowSession::runningBuild() const { return m_session.installation().runningBuild; }
std::optional<QString> StudioWindowSession::installedBuild() const { return m_session.installation().installedBuild(); }

QWidget* StudioWindowSession::makeRecordingSetupSheet(QWidget* parent, std::function<void()> started)
{
    Recorder* recorder = m_session.recorder();
    CaptureBackend* backend = m_session.captureBackend();
    // Instead of a sheet, the window gets nullptr and a recorder notice explaining why it cannot
    // record.
    if (!recorder || !backend) {
        m_unavailable = StandaloneSession::unavailableText;
        emit recorderStateChanged();
        return nullptr;
    }
    // The binding reads and writes m_recordingOptions, so a new sheet opens with the last sheet's
    // choices, and capabilities are read from the backend each time the sheet asks.
    auto* sheet = new RecordingSetupSheet(
        StudioBinding<RecordingOptions>{[this] { return m_recordingOptions; },
                                        [this](const RecordingOptions& options) { m_recordingOptions = options; }},
        *recorder, [backend] { return RecordingCapabilities::read(*backend); }, parent);
    // The sheet gets a way to subscribe to microphone changes on the backend, and the backend's
    // return value is handed back to it.
    sheet->followDevices([backend](std::function<void()> changed) { return backend->watchMicrophones(std::move(changed)); });
    connect(sheet, &RecordingSetupSheet::startRequested, this, [this, recorder, started = std::move(started)] {
        // The sheet closes only once the capture runs; a failed start leaves it up with the
        // recorder's notice, so the user can change the options and try again.
        recorder->start(m_recordingOptions, [started](bool running) {
            // The window's callback runs only when the capture is running and a callback was
            // given.
            if (running && started)
                started();
        });
    });
    // The window presenting the sheet closes it; a sheet shown on its own closes itself.
    connect(sheet, &RecordingSetupSheet::dismissRequested, sheet, [sheet] { sheet->window()->close(); });
    // The sheet's quit request goes the same way as the window's, through QCoreApplication::quit.
    connect(sheet, &RecordingSetupSheet::quitRequested, this, &StudioWindowSession::requestQuit);
    return sheet;
}

QWidget* StudioWindowSession::makeScreenshotSetupSheet(QWidget* parent, std::function<void()> chosen)
{
    // The displays that the capture can take: on Wayland the compositor's outputs, not XWayland's.
    auto* sheet = new ScreenshotSetupSheet([&capture = m_session.screenshotCapture()] { return capture.displays(); },
                                           parent);
    if (const std::optional<QString> pointer = m_session.screenshotCapture().pointerAlwaysShown())
        sheet->setPointerAlwaysShown(*pointer);
    // A choice made on an earlier sheet but never started must not be captured from this one.
    m_chosenScreenshot.reset();
    connect(sheet, &ScreenshotSetupSheet::captureRequested, this,
            [this, chosen = std::move(chosen)](const ScreenshotCaptureOptions& options) {
                // The options are stored before the window's callback runs, so if that callback
                // calls startChosenScreenshot it finds them.
                m_chosenScreenshot = options;
                chosen();
            });
    // The window presenting the sheet closes it; a sheet shown on its own closes itself.
    connect(sheet, &ScreenshotSetupSheet::dismissRequested, sheet, [sheet] { sheet->window()->close(); });
    return sheet;
}

bool StudioWindowSession::takeRecordingSetupRequest()
{
    if (!m_session.recordingSetupRequested())
        return false;
    // Any change signal this raises finds the flag already false, so the constructor's connection
    // does not re-emit it, and the request is handed out only once.
    m_session.setRecordingSetupRequested(false);
    return true;
}

bool StudioWindowSession::takeScreenshotSetupRequest()
{
    if (!m_session.screenshotSetupRequested())
        return false;
    // As with recording, the flag is cleared here so each screenshot request is taken only once.
    m_session.setScreenshotSetupRequested(false);
    return true;
}

}  // namespace sablewick
