#include "recording/ScreenCaptureSession.h"

#include "media/MediaError.h"
#include "media/MediaProbe.h"

#include <QFileInfo>

namespace sablewick {

namespace {

// What a recording that filled the disk left: the writer cut its movie back to the pictures that
// reached the disk whole, and the user hears how long it runs.
QString diskFullNotice(const std::string& path)
{
    const QString movieName = QFileInfo(QString::fromStdString(path)).fileName();
    double kept = 0;
    try {
        const MediaInfo info = probeMedia(path);
        if (info.hasVideo())
            kept = info.video().start + info.video().duration;
    } catch (const MediaError&) {
        // Normal when the disk filled before the movie's first picture: there is no movie to
        // read, and the notice says that nothing was kept.
    }
    if (!(kept > 0))
        return QStringLiteral("The disk is full. Nothing of the recording could be kept in \"%1\".").arg(movieName);
    return QStringLiteral("The disk is full. The first %1 seconds of the recording are kept in \"%2\".")
        .arg(QString::number(kept, 'f', 1), movieName);
}

// A recording that could not start because its disk has no room names the folder, as an export
// does: the movie's file is removed again, and the folder is what the user goes to free.
QString diskFullAtStart(const std::string& path)
{
    return QStringLiteral("The disk that holds the folder “%1” is full. Free some space and record again.")
        .arg(QFileInfo(QString::fromStdString(path)).absolutePath());
}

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
    settings.microphoneSource = request.microphoneDevice.value_or(QString()).toStdString();
    return settings;
}

std::shared_ptr<CaptureSession> startScreenCapture(const ScreenRecordingSettings& settings, const CaptureEvents& events,
                                                   std::shared_ptr<void> resources)
{
    ScreenRecording::Events reports;
    reports.finished = events.finished;
    reports.failed = [events, path = settings.path](ScreenRecording::Failure failure, const std::string& reason) {
        if (!events.failed)
            return;
        if (failure == ScreenRecording::Failure::diskFull)
            events.failed(CaptureError(diskFullNotice(path), CaptureError::Kind::diskFull));
        else
            events.failed(CaptureError(QString::fromStdString(reason)));
    };
    reports.stopped = [events](const std::string& reason) {
        if (events.stopped)
            events.stopped(CaptureError(QString::fromStdString(reason)));
    };
    reports.soundLost = events.soundLost;
    std::unique_ptr<ScreenRecording> recording;
    try {
        recording = std::make_unique<ScreenRecording>(settings, reports);
    } catch (const MediaError& error) {
        if (error.kind() != MediaErrorKind::diskFull)
            throw;
        throw CaptureError(diskFullAtStart(settings.path), CaptureError::Kind::diskFull);
    }
    return std::make_shared<ScreenCaptureSession>(std::move(recording), std::move(resources));
}

}  // namespace sablewick
