// A start whose screen share the desktop does not give: the user's cancel or refusal in the
// sharing dialog, and a screen-sharing service that fails. A stand-in portal on a private session
// bus gives the answers the real one of the test desktop does not give at will; the displays are
// the test desktop's.
#include "recording/PortalCaptureBackend.h"
#include "recording/Recorder.h"

#include "media/PlaybackTestSupport.h"
#include "support/FakePortalThread.h"
#include "support/PrivateSessionBus.h"
#include "support/WaylandTestSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMutex>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace sablewick {
namespace {

const QString kConnection = QStringLiteral("fake-screencast-portal");
// The code of no answer at all: a desktop whose screen-sharing service hangs.
constexpr uint kSilent = 0xFFFFFFFF;

// Answers every CreateSession with the response code it is given, or never.
class FakeScreenCastPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")

public:
    FakeScreenCastPortal(std::atomic<uint>& code, std::atomic<int>& asked)
        : m_code(code)
        , m_asked(asked)
    {
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call)
    {
        ++m_asked;
        QString sender = call.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        const uint answer = m_code;
        if (answer == kSilent)
            return QDBusObjectPath(path);
        // After the call's reply, as from a portal that showed its dialog.
        QTimer::singleShot(0, this, [path, answer] {
            QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            response << answer << QVariantMap();
            QDBusConnection(kConnection).send(response);
        });
        return QDBusObjectPath(path);
    }

private:
    std::atomic<uint>& m_code;
    std::atomic<int>& m_asked;
};

TEST(PortalRefusalTest, ARefusedShareSaysSoAndAFailedServiceSaysWhatToCheck)
{
    if (const std::optional<QString> problem = test::waylandSessionProblem())
        FAIL() << problem->toStdString();
    test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // Before the first use of the session bus in this process: the portal is the stand-in.
    ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8()));
    std::atomic<uint> code{1};
    std::atomic<int> asked{0};
    test::FakePortalThread serving(bus.address, kConnection,
                                   [&] { return std::make_unique<FakeScreenCastPortal>(code, asked); });
    ASSERT_TRUE(serving.startServing());

    QTemporaryDir dir;
    PortalCaptureBackend backend;
    Recorder recorder(backend, dir.filePath("Sablewick Recordings"));
    const QString serviceFailed = QStringLiteral(
        "Could not start recording: The desktop's screen-sharing service failed at sharing the screen; this was no "
        "refusal of yours. Check that a portal backend for this desktop (xdg-desktop-portal-wlr, "
        "xdg-desktop-portal-gnome or xdg-desktop-portal-kde) is installed and running.");
    struct Row {
        const char* name;
        uint code;
        QString notice;
    };
    const Row rows[] = {
        {"cancelled or refused in the dialog", 1,
         "The screen share was not granted: the desktop's dialog was cancelled or refused. Start recording again to "
         "choose a screen to share."},
        {"ended by the desktop", 2, serviceFailed},
        {"failed", 3, serviceFailed},
        // Asked again after the cancel: one more start is all it takes.
        {"cancelled a second time", 1,
         "The screen share was not granted: the desktop's dialog was cancelled or refused. Start recording again to "
         "choose a screen to share."},
    };
    int starts = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        code = row.code;
        std::optional<bool> started;
        recorder.start(RecordingOptions{}, [&](bool ok) { started = ok; });
        ++starts;
        ASSERT_TRUE(test::processEventsUntil([&] { return started.has_value(); }, 20000));
        EXPECT_FALSE(*started);
        EXPECT_EQ(asked, starts);  // each start asks the desktop again
        EXPECT_EQ(recorder.notice(), row.notice);
        EXPECT_FALSE(recorder.isStarting());
        EXPECT_FALSE(recorder.needsScreenPermission());
        EXPECT_FALSE(recorder.needsRestart());
    }
    serving.quit();
    serving.wait();
}

// A desktop that never answers is given up after the recorder's patience, with the reason; one
// that the user stops waiting for ends quietly. Either way no movie is left, and the next start
// asks the desktop again.
TEST(PortalRefusalTest, ADesktopThatNeverAnswersIsGivenUpAndLeavesNothing)
{
    if (const std::optional<QString> problem = test::waylandSessionProblem())
        FAIL() << problem->toStdString();
    test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8()));
    std::atomic<uint> code{kSilent};
    std::atomic<int> asked{0};
    test::FakePortalThread serving(bus.address, kConnection,
                                   [&] { return std::make_unique<FakeScreenCastPortal>(code, asked); });
    ASSERT_TRUE(serving.startServing());

    QTemporaryDir dir;
    const QString folder = dir.filePath("Sablewick Recordings");
    PortalCaptureBackend backend;
    Recorder recorder(backend, folder);
    recorder.setStartPatience(std::chrono::milliseconds(300));
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "given up");
        std::optional<bool> started;
        recorder.start(RecordingOptions{}, [&](bool ok) { started = ok; });
        EXPECT_TRUE(recorder.isWaitingForShare());
        if (cancelled) {
            ASSERT_TRUE(test::processEventsUntil([&] { return asked == 2; }, 20000));
            recorder.cancelStart();
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return started.has_value(); }, 20000));
        EXPECT_FALSE(*started);
        EXPECT_EQ(asked, cancelled ? 2 : 1);
        EXPECT_EQ(recorder.notice(), cancelled ? std::nullopt
                                               : std::optional<QString>(QStringLiteral(
                                                     "Could not start recording: The desktop did not share the screen "
                                                     "within 0.3 seconds. Its screen-sharing service may have stopped; "
                                                     "nothing was recorded.")));
        EXPECT_FALSE(recorder.isStarting());
        EXPECT_FALSE(recorder.isWaitingForShare());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty())
            << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
    }
    serving.quit();
    serving.wait();
}

}  // namespace
}  // namespace sablewick

#include "PortalRefusalTest.moc"
