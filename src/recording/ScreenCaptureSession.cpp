/*
 * Adapts a ScreenRecording to the recorder's CaptureSession interface. screenRecordingSettings
 * copies a request's size, rate, path and sound choices into settings. startScreenCapture wraps
 * the caller's capture events as the recording's reports, builds the recording, and returns a
 * session that forwards each call to it while holding the caller's resources. A MediaError thrown
 * while the recording is built is logged and rethrown as a CaptureError in the user's words,
 * keeping its disk-full kind.
 */
#include "recording/ScreenCaptureSession.h"

#include "media/MediaError.h"
#include "recording/MovieFailureText.h"
#include "recording/RecordingLog.h"

namespace sablewick {

namespace {

class ScreenCaptureSession : public CaptureSession {
public:
    ScreenCaptureSession(std::unique_ptr<ScreenRecording> recording, std::shared_ptr<void> resources)
        : m_resources(std::move(resources))
        , m_recording(std::move(recording))
    {
    }
    double startTime() const override { return m_recording->startTime(); }
    void finishMovie() override { m_recording->finishMovie(); }
    void stopCapture() override { m_recording->stopCapture(); }
    void waitForMovie() override { m_recording->waitForMovie(); }
    std::optional<double> lastFrameTime() const override { return m_recording->lastFrameTime(); }

private:
    std::shared_ptr<void> m_resources;
    std::unique_ptr<ScreenRecording> m_recording;  // last: its threads end before the resources go
};

}  // namespace

ScreenRecordingSettings screenRecordingSettings(const CaptureRequest& request)
{
    ScreenRecordingSettings settings;
    settings.pixelSize = request.pixelSize;
    settings.framesPerSecond = request.framesPerSecond;
    settings.path = request.moviePath.toStdString();
    settings.systemAudio = request.systemAudio;
    settings.microphone = request.microphone;
    // A request without a microphone device gives an empty source string.
    settings.microphoneSource = request.microphoneDevice.value_or(QString()).toStdString();
    return settings;
}

std::shared_ptr<CaptureSession> startScreenCapture(const ScreenRecordingSettings& settings, const CaptureEvents& events,
                                                   std::shared_ptr<void> resources)
{
    ScreenRecording::Events reports;
    reports.finished = events.finished;
    // The path is copied into the report, which may run long after `settings` has gone.
    reports.failed = [events, path = settings.path](ScreenRecording::Failure failure, const std::string& reason) {
        // The writer's reason names its internal kind and the system's message: the log keeps it,
        // the user reads what became of the movie.
        qCWarning(lcRecording) << "The recording failed:" << reason.c_str();
        // The reason is logged even when no failure handler is set.
        if (!events.failed)
            return;
        // Only a full disk keeps its own kind; every other failure becomes a plain CaptureError.
        if (failure == ScreenRecording::Failure::diskFull)
            events.failed(CaptureError(diskFullWhileRecording(path), CaptureError::Kind::diskFull));
        else
            events.failed(CaptureError(movieFailedWhileRecording(path)));
    };
    // A stop reason reaches the recorder unchanged, as the text of a CaptureError.
    reports.stopped = [events](const std::string& reason) {
        if (events.stopped)
            events.stopped(CaptureError(QString::fromStdString(reason)));
    };
    reports.soundLost = events.soundLost;
    std::unique_ptr<ScreenRecording> recording;
    try {
        recording = std::make_unique<ScreenRecording>(settings, reports);
    } catch (const MediaError& error) {
        qCWarning(lcRecording) << "The recording could not start:" << error.what();
        // Only diskFull is told apart from other media errors; the text names what became of the
        // movie.
        throw CaptureError(movieFailedAtStart(error, settings.path),
                           error.kind() == MediaErrorKind::diskFull ? CaptureError::Kind::diskFull
                                                                    : CaptureError::Kind::failed);
    }
    return std::make_shared<ScreenCaptureSession>(std::move(recording), std::move(resources));
}

}  // namespace sablewick
