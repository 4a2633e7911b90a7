// The caret read from the accessibility bus of a private session: a real Qt program with a text
// field, focused and typed into through XTEST.
#include "platform/accessibility/AtspiCaret.h"

#include "support/EndsWithTest.h"
#include "support/HangGuard.h"
#include "support/PrivateXServer.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryEnvironment.h"
#include "support/ThreadNames.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sablewick {
namespace {

using namespace std::chrono_literals;

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

enum class MainLoop { Idle, Runs };

// The caret is followed on a thread of its own, whatever this thread is doing: unless a step needs
// this thread's own window, the waits below leave its event loop alone, as a busy main thread does.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 15000, MainLoop loop = MainLoop::Idle)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (loop == MainLoop::Runs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

class AtspiCaretX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    }
    void TearDown() override
    {
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
        }
    }
    // Starts the text field with its accessibility on and focuses it.
    QString startField()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.remove("QT_QPA_PLATFORM");
        helper.setProcessEnvironment(env);
        test::endWithTest(helper);
        helper.start(CARET_HELPER, {});
        QString id;
        waitFor([&] {
            id = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(helper.processId()), "--name",
                                 "^Caret helper$"});
            return !id.isEmpty();
        });
        if (!id.isEmpty())
            run("xdotool", {"windowfocus", "--sync", id});
        return id;
    }
    // Where the field last said its caret is.
    QPoint reportedCaret()
    {
        while (helper.canReadLine()) {
            const QStringList parts = QString::fromUtf8(helper.readLine()).trimmed().split(' ');
            if (parts.size() == 2)
                lastReport = QPoint(parts[0].toInt(), parts[1].toInt());
        }
        return lastReport;
    }

    test::PrivateSessionBus bus;
    test::ScopedEnvironment environment;
    QProcess helper;
    QPoint lastReport;
};

TEST_F(AtspiCaretX11Test, FollowsTheCaretOfTheFocusedField)
{
    AtspiCaret caret;
    ASSERT_TRUE(caret.waitUntilFollowing(15s)) << "no accessibility bus on the private session";
    EXPECT_FALSE(caret.locate(200ms)) << "nothing has the focus yet";

    ASSERT_FALSE(startField().isEmpty());
    // After typing the caret stands after the last character; two steps left it stands inside.
    const struct {
        const char* keys;
        const char* where;
    } steps[] = {{"hello", "at the end"}, {"Left Left", "inside the text"}, {"Home", "at the start"}};
    for (const auto& step : steps) {
        if (QString(step.keys) == "hello")
            run("xdotool", {"type", "--delay", "30", step.keys});
        else
            run("xdotool", QStringList{"key"} + QString(step.keys).split(' '));
        std::optional<QPoint> found;
        QPoint expected;
        const bool matched = waitFor([&] {
            helper.waitForReadyRead(20);
            expected = reportedCaret();
            found = caret.locate(500ms);
            // Across: where the caret stands between characters. Down: the field's own report of
            // its characters' boxes, which lies within the 40-pixel field at (200, 300).
            return found && std::abs(found->x() - expected.x()) <= 3 && found->y() > 300 && found->y() < 340;
        });
        EXPECT_TRUE(matched) << step.where << ": expected " << expected.x() << "," << expected.y() << ", found "
                             << (found ? QString("%1,%2").arg(found->x()).arg(found->y()).toStdString() : "none");
    }

    // A window of a program without accessibility takes the focus: the old caret is not reported.
    QWidget plain;
    plain.setWindowTitle("Plain");
    plain.setGeometry(800, 300, 200, 100);
    plain.show();
    ASSERT_TRUE(waitFor([&] { return plain.isVisible() && plain.winId() != 0; }, 15000, MainLoop::Runs));
    run("xdotool", {"windowfocus", "--sync", QString::number(plain.winId())});
    EXPECT_TRUE(waitFor([&] { return !caret.locate(500ms); })) << "a caret was reported after the focus left";
}

TEST_F(AtspiCaretX11Test, AnswersNothingWithoutASessionBus)
{
    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    AtspiCaret caret;
    EXPECT_FALSE(caret.waitUntilFollowing(100ms));
    EXPECT_FALSE(caret.locate(10ms));
}

// A session bus named but not there (a stale address after the desktop's bus restarted, or a
// mistyped one) is answered the same way, instead of the accessibility library aborting the process.
TEST_F(AtspiCaretX11Test, AnswersNothingWhenTheNamedBusIsNotThere)
{
    const std::string missing = (QDir::tempPath() + "/sablewick-no-bus-" + QString::number(QCoreApplication::applicationPid())).toStdString();
    for (const std::string& address : {"unix:path=" + missing, std::string("unix:abstract=") + "sablewick-no-bus", std::string("nonsense")}) {
        SCOPED_TRACE(address);
        environment.set("DBUS_SESSION_BUS_ADDRESS", address);
        AtspiCaret caret;
        EXPECT_FALSE(caret.waitUntilFollowing(5000ms));
        EXPECT_FALSE(caret.locate(10ms));
    }
}

// A desktop whose session bus offers no accessibility bus (the accessibility services are not
// installed): the caret answers nothing, and the program goes on. Once an accessibility bus is
// there, a new caret follows it.
TEST(AtspiCaretWithoutAccessibilityTest, AnswersNothingUntilTheSessionHasAnAccessibilityBus)
{
    test::PrivateXServer server;  // a display no accessibility bus has been named on
    ASSERT_FALSE(server.display().empty()) << server.error();
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", server.display());
    const test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    {
        AtspiCaret caret;
        EXPECT_FALSE(caret.waitUntilFollowing(15s));
        EXPECT_FALSE(caret.locate(10ms));
    }
    // A bus of its own, named where the accessibility library looks first.
    const test::PrivateSessionBus accessibility(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(accessibility.address.isEmpty()) << "dbus-daemon did not start";
    environment.set("AT_SPI_BUS_ADDRESS", accessibility.address.toStdString());
    AtspiCaret caret;
    EXPECT_TRUE(caret.waitUntilFollowing(15s)) << "the accessibility bus that came later is not followed";
}

// A session bus that takes connections and never answers them, as a bus whose daemon has stopped
// or wedged does: whoever connects waits for as long as D-Bus lets a call wait.
class SilentBus {
public:
    SilentBus()
    {
        const std::string path = m_folder.filePath("bus").toStdString();
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        if (!m_folder.isValid() || path.size() >= sizeof where.sun_path)
            return;
        path.copy(where.sun_path, path.size());
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener >= 0 && ::bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0
            && ::listen(m_listener, 8) == 0)
            address = "unix:path=" + path;
    }
    ~SilentBus()
    {
        hangUp();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // Whether someone connected within `milliseconds`; the connection is held, unanswered.
    bool waitForCaller(int milliseconds)
    {
        pollfd readable{m_listener, POLLIN, 0};
        int ready;
        do
            ready = ::poll(&readable, 1, milliseconds);
        while (ready < 0 && errno == EINTR);
        if (ready != 1)
            return false;
        const int caller = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0)
            return false;
        m_callers.push_back(caller);
        return true;
    }
    // Closes every connection taken: their callers find the bus gone.
    void hangUp()
    {
        for (const int caller : m_callers)
            ::close(caller);
        m_callers.clear();
    }

    std::string address;  // empty when it could not listen

private:
    QTemporaryDir m_folder;
    int m_listener = -1;
    std::vector<int> m_callers;
};

// The caret's thread may be inside a call to a bus that does not answer when the recording that
// owns it ends. The end does not wait for that peer: the thread is let go, and ends by itself
// once the peer hangs up.
TEST(AtspiCaretSilentBusTest, EndsWhileItsThreadWaitsOnABusThatDoesNotAnswer)
{
    SilentBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no socket for the silent bus";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address);

    auto caret = std::make_unique<AtspiCaret>();
    ASSERT_TRUE(bus.waitForCaller(15000)) << "the caret never called its session bus";
    {
        // Far past the caret's own bound on its end, and well short of D-Bus giving up the call.
        const test::HangGuard guard(12, "the caret's end while its thread waits on a silent bus");
        caret.reset();
    }
    bus.hangUp();
    EXPECT_TRUE(waitFor([] { return !test::threadRunsNamed("atspi caret"); }))
        << "the caret's thread went on once its bus hung up";
}

// The accessibility registry goes with its X server, and the caret's calls to it on its way out
// then wait while the accessibility bus starts another, which a session bus that no longer
// answers never lets come. The caret's end is not held up by that: the recording that owns it
// finishes, and a new caret starts and ends the same way.
TEST(AtspiCaretLostDisplayTest, EndsPromptlyOnceItsXServerHasGone)
{
    test::PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", server.display());
    const test::PrivateSessionBus bus;  // the services it starts belong to the private display
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());

    auto caret = std::make_unique<AtspiCaret>();
    ASSERT_TRUE(caret->waitUntilFollowing(15s)) << "no accessibility bus on the private session";
    server.kill();
    // The session bus stops answering as well: the library's way back to an accessibility bus
    // goes through it, and now waits as long as D-Bus lets a call wait.
    ASSERT_EQ(::kill(static_cast<pid_t>(bus.processId()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(static_cast<pid_t>(bus.processId()), SIGCONT); });
    const test::HangGuard guard(20, "the caret's end after its X server went away");
    caret.reset();
    // The caret gives no answer any more, and a new one starts and ends the same way.
    AtspiCaret next;
    EXPECT_FALSE(next.locate(10ms));
}

}  // namespace
}  // namespace sablewick
