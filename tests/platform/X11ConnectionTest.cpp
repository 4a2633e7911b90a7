// A connection whose X server goes away, on a server of the test's own: the shared one must stay.
#include "platform/x11/X11Connection.h"

#include "platform/x11/X11Error.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11FrameGrabber.h"
#include "support/EndsWithTest.h"
#include "support/HangGuard.h"
#include "support/PrivateXServer.h"
#include "support/TemporaryEnvironment.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xlib.h>  // after gtest: its macros (None, Bool) clash with gtest's names

#include <unistd.h>

#include <atomic>
#include <thread>

namespace sablewick {
namespace {

TEST(X11ConnectionTest, ALostServerIsNotedAndTheProcessGoesOn)
{
    const int number = 300 + static_cast<int>(::getpid() % 600);
    const QString name = QStringLiteral(":%1").arg(number);
    QProcess server;
    test::endWithTest(server);
    server.start(QStringLiteral("Xvfb"), {name, "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    ASSERT_TRUE(server.waitForStarted());
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && server.state() == QProcess::Running && waited.elapsed() < 20000)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(socket)) << server.readAllStandardError().toStdString();

    const QByteArray shared = qgetenv("DISPLAY");
    qputenv("DISPLAY", name.toLatin1());
    X11Connection connection;
    // The socket may appear a moment before the server answers on it.
    while (!connection && waited.elapsed() < 20000) {
        try {
            connection = openX11Connection();
        } catch (const X11Error&) {
            QThread::msleep(10);
        }
    }
    qputenv("DISPLAY", shared);
    ASSERT_TRUE(connection);
    XSync(connection.get(), False);
    EXPECT_FALSE(takeX11Error());
    EXPECT_FALSE(x11ConnectionLost(connection));

    server.kill();
    ASSERT_TRUE(server.waitForFinished());
    // Xlib's own handling would end this process here.
    XSync(connection.get(), False);
    EXPECT_TRUE(takeX11Error());
    EXPECT_TRUE(x11ConnectionLost(connection));
    // Requests on the dead connection return at once, and its close does not end the process.
    XNoOp(connection.get());
    XSync(connection.get(), False);
    connection.reset();
}

// Xlib keeps a connection locked for the thread that met its server's loss: its owner, on another
// thread, must let it go without a request or a close, or it waits for ever. Each owner is made
// and let go here, its connection used on a thread of its own, as the recording does.
TEST(X11ConnectionTest, OwnersLetGoOfAConnectionLostOnAnotherThreadAtOnce)
{
    test::PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", server.display());
    test::HangGuard guard(60, "letting go of connections lost on other threads");

    X11Connection bare = openX11Connection();
    X11FrameGrabber grabber(QRect(0, 0, 64, 48), 2);
    X11Pointer pointer;
    std::atomic<int> failures{0};
    std::optional<X11InputMonitor> monitor(std::in_place,
                                           X11InputMonitor::Callbacks{{}, {}, [&](const std::string&) { ++failures; }},
                                           std::vector<X11KeyChord>{});
    EXPECT_FALSE(monitor->serverLost());
    server.kill();

    bool grabFailed = false;
    bool pointerFailed = false;
    std::thread([&] {
        XSync(bare.get(), False);
        try {
            grabber.grab(1);
        } catch (const X11Error&) {
            grabFailed = true;
        }
        try {
            pointer.position();
        } catch (const X11Error&) {
            pointerFailed = true;
        }
    }).join();
    EXPECT_TRUE(x11ConnectionLost(bare));
    EXPECT_TRUE(grabFailed);
    EXPECT_TRUE(pointerFailed);
    // The monitor's own thread meets the loss by itself and says so once.
    QElapsedTimer waited;
    waited.start();
    while (failures.load() == 0 && waited.elapsed() < 20000)
        QThread::msleep(5);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_TRUE(monitor->serverLost());

    // On this thread, none of them waits: the guard ends the program otherwise.
    monitor.reset();
    EXPECT_THROW(pointer.position(), X11Error);
    bare.reset();
}

}  // namespace
}  // namespace sablewick
