// Real recordings of a headless Wayland desktop (sway) through xdg-desktop-portal and PipeWire,
// with a window of our own moving on it.
#include "recording/PortalCaptureBackend.h"
#include "recording/Recorder.h"
#include "recording/RecordingCapabilities.h"

#include "document/Project.h"
#include "media/MediaProbe.h"
#include "media/MediaTestSupport.h"
#include "media/PlaybackTestSupport.h"
#include "platform/system/PreferencesStore.h"
#include "platform/wayland/PortalScreenCast.h"
#include "support/WaylandTestSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <signal.h>

namespace sablewick {
namespace {

constexpr int kOutputWidth = 1280, kOutputHeight = 720;

bool waitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    return test::processEventsUntil(done, milliseconds);
}

int chooserRuns()
{
    QFile log(qEnvironmentVariable("SABLEWICK_WAYLAND_CHOOSER_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(log.readAll().count('\n'));
}

// The red level of the display's centre pixel as the compositor shows it now, by grim.
std::optional<int> centreOfDisplay()
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {"-g", QStringLiteral("%1,%2 1x1").arg(kOutputWidth / 2).arg(kOutputHeight / 2),
                                         "-t", "ppm", "-"});
    if (!grim.waitForFinished(20000) || grim.exitCode() != 0)
        return std::nullopt;
    const QByteArray ppm = grim.readAllStandardOutput();
    // "P6\n1 1\n255\n" and one pixel's three bytes.
    if (!ppm.startsWith("P6") || ppm.size() < 3)
        return std::nullopt;
    return static_cast<unsigned char>(ppm.at(ppm.size() - 3));
}

// The process of the desktop's screen-sharing service (the wlroots portal backend); 0 when none
// answers on the bus.
qint64 sharingServiceProcess()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
        QStringLiteral("org.freedesktop.impl.portal.desktop.wlr"));
    return pid.isValid() ? pid.value() : 0;
}

class PortalRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> problem = test::waylandSessionProblem())
            FAIL() << problem->toStdString();
        m_window.setProgram(QCoreApplication::applicationDirPath() + "/moving_window_helper");
        m_window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_window.start();
        ASSERT_TRUE(m_window.waitForStarted());
    }
    void TearDown() override
    {
        m_window.kill();
        m_window.waitForFinished();
    }

    // Records for `seconds`; the movie's path, or empty with the recorder's notice reported.
    // `length` is the recording's own, from its time zero to its stop.
    QString record(Recorder& recorder, double seconds, double* length)
    {
        std::optional<bool> started;
        recorder.start(RecordingOptions{}, [&](bool ok) { started = ok; });
        EXPECT_TRUE(waitFor([&] { return started.has_value(); }));
        if (!started || !*started) {
            ADD_FAILURE() << recorder.notice().value_or("(no notice)").toStdString();
            return {};
        }
        const double zero = recorder.timeZero();
        waitFor([] { return false; }, static_cast<int>(seconds * 1000));
        recorder.stop();
        *length = recorder.stopTime() - zero;
        EXPECT_TRUE(waitFor([&] { return recorder.finishedURL().has_value() || recorder.notice().has_value(); }));
        if (!recorder.finishedURL()) {
            ADD_FAILURE() << recorder.notice().value_or("(no notice)").toStdString();
            return {};
        }
        return recorder.finishedURL()->toLocalFile();
    }

    QProcess m_window;
};

TEST_F(PortalRecordingTest, TheDisplaysAreTheCompositorsOutputs)
{
    PortalCaptureBackend backend;
    const std::vector<CaptureDisplay> displays = backend.displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].name, "HEADLESS-1");
    EXPECT_EQ(displays[0].size, QSizeF(kOutputWidth, kOutputHeight));
    EXPECT_EQ(displays[0].scale, 1.0);
    EXPECT_EQ(displays[0].frame, QRectF(0, 0, kOutputWidth, kOutputHeight));
    EXPECT_EQ(backend.mainDisplayID(), displays[0].id);

    // No input devices here: the setup sheet's one line says what is missing, naming the
    // pointer's position when this portal does not share it.
    const std::optional<bool> pointerShared = PortalScreenCast::offersPointerMetadata();
    ASSERT_TRUE(pointerShared);
    const RecordingCapabilities capabilities = RecordingCapabilities::read(backend);
    EXPECT_FALSE(capabilities.typingAccess);
    ASSERT_TRUE(capabilities.inputNote);
    EXPECT_EQ(capabilities.inputNote->contains("does not share the pointer's position"), !*pointerShared)
        << capabilities.inputNote->toStdString();
}

TEST_F(PortalRecordingTest, TheSharedDisplayIsRecordedAtItsSizeAndLengthAndASecondRecordingNeedsNoChoice)
{
    QTemporaryDir dir;
    MemoryPreferencesStore preferences;
    PortalCaptureBackend backend(&preferences);

    Recorder recorder(backend, dir.filePath("Sablewick Recordings"));
    // The window's cycle shows greys 40 to 199 only: until then the compositor has not shown it.
    ASSERT_TRUE(waitFor([] {
        const std::optional<int> red = centreOfDisplay();
        return red && *red >= 40 && *red <= 199;
    })) << "the display never showed the window";
    const int asked = chooserRuns();
    // How many pictures a second the desktop sends is told by its first share: until then the
    // setup promises no more than it asks for.
    const RecordingDisplayChoice display = RecordingCapabilities::read(backend).displays.at(0);
    EXPECT_EQ(RecordingSetupText::sizeLine(display.captureSize, RecordingCapabilities::read(backend).desktopFrameRate),
              "1280 × 720 · up to 60 fps");
    double length = 0;
    const QString movie = record(recorder, 3.0, &length);
    ASSERT_FALSE(movie.isEmpty());
    // The session's portal sends at most 30.
    EXPECT_EQ(RecordingSetupText::sizeLine(display.captureSize, RecordingCapabilities::read(backend).desktopFrameRate),
              "1280 × 720 · 30 fps");
    EXPECT_EQ(chooserRuns(), asked + 1);  // the first time, the user picks the display
    EXPECT_FALSE(preferences.value(PortalCaptureBackend::restoreTokenKey).toString().isEmpty());

    const MediaInfo info = probeMedia(movie.toStdString());
    EXPECT_EQ(info.video().width, kOutputWidth);
    EXPECT_EQ(info.video().height, kOutputHeight);
    // The movie lasts until the stop: the display at the stop is its last picture, shown for a
    // frame; the sound's last packet may run on to fill an AAC packet.
    EXPECT_GE(info.duration, length);
    EXPECT_LE(info.duration, length + 1.0 / 60 + 1024.0 / 48000 + 0.002);
    const test::DecodedVideo decoded = test::decodeVideo(movie.toStdString());
    // It starts at its time zero; how many frames lie between that and the stop is for the
    // encoder to keep up with, and on two busy processors it drops some.
    ASSERT_GE(decoded.frameTimes.size(), 2u);
    EXPECT_NEAR(decoded.frameTimes.front(), 0.0, 1e-3);
    // The movie holds the window's cycling grey (40 to 199: luma 50 to 187); how many of its
    // pictures is the compositor's affair, and a starved one sends few.
    EXPECT_TRUE(std::any_of(decoded.centreLuma.begin(), decoded.centreLuma.end(),
                            [](int y) { return y >= 45 && y <= 192; }))
        << "the window never reached the movie";
    // A pointer path only where the portal sends the pointer beside the pictures; otherwise the
    // pointer is part of them and the editor must not draw another.
    const std::optional<bool> pointerShared = PortalScreenCast::offersPointerMetadata();
    ASSERT_TRUE(pointerShared);
    const FocusSidecar sidecar = ProjectFile::readSidecar(FocusSidecar::pathFor(movie));
    EXPECT_EQ(sidecar.editablePointer, *pointerShared);
    ASSERT_TRUE(sidecar.pointerSamples);
    EXPECT_EQ(sidecar.pointerSamples->empty(), !*pointerShared);
    EXPECT_TRUE(sidecar.events.empty());  // no input devices to read

    // The kept token shares the same display again without asking: the display as it is now,
    // with the window held at a grey of its own (230: luma 214).
    m_window.write("hold\n");
    ASSERT_TRUE(waitFor([] { return centreOfDisplay() == 230; })) << "the display never showed the held window";
    const QString second = record(recorder, 1.0, &length);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(chooserRuns(), asked + 1);
    EXPECT_EQ(probeMedia(second.toStdString()).video().width, kOutputWidth);
    const test::DecodedVideo held = test::decodeVideo(second.toStdString());
    ASSERT_FALSE(held.centreLuma.empty());
    EXPECT_NEAR(held.centreLuma.back(), 214, 6);
}

TEST_F(PortalRecordingTest, ASharingServiceThatDiesEndsTheRecordingWithWhatWasRecorded)
{
    QTemporaryDir dir;
    MemoryPreferencesStore preferences;
    PortalCaptureBackend backend(&preferences);
    Recorder recorder(backend, dir.filePath("Sablewick Recordings"));
    std::optional<bool> started;
    recorder.start(RecordingOptions{}, [&](bool ok) { started = ok; });
    ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
    ASSERT_TRUE(*started) << recorder.notice().value_or("(no notice)").toStdString();
    const QString movie = *recorder.moviePath();
    const double zero = recorder.timeZero();
    waitFor([] { return false; }, 1500);

    // The service dies as a crash would end it; the desktop starts it again when next asked.
    const qint64 service = sharingServiceProcess();
    ASSERT_GT(service, 0) << "no screen-sharing service on the bus";
    ASSERT_EQ(::kill(static_cast<pid_t>(service), SIGKILL), 0);
    const double lost = backend.now();

    // The recording ends by itself, as one whose display went: no frozen picture runs on.
    ASSERT_TRUE(waitFor([&] { return recorder.finishedURL().has_value(); }))
        << "still recording after the screen-sharing service died: "
        << recorder.notice().value_or("(no notice)").toStdString();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.isFinalizing());
    EXPECT_EQ(recorder.notice(),
              "Capture stopped: The desktop stopped sharing the screen. The video was kept up to that moment.");
    const MediaInfo info = probeMedia(movie.toStdString());
    EXPECT_GE(info.duration, 1.0);
    // Up to the loss, and not a moment of frozen picture to speak of beyond it.
    EXPECT_LE(info.duration, lost - zero + 1.0);
    EXPECT_TRUE(QFile::exists(FocusSidecar::pathFor(movie)));

    // The next test finds the service running again.
    EXPECT_TRUE(waitFor([service] {
        const qint64 now = sharingServiceProcess();
        return now > 0 && now != service;
    }));
}

}  // namespace
}  // namespace sablewick
