// A recording on a Wayland desktop as a user makes one there: the real program on the test
// command's headless sway, started from the keyboard, the screen shared through the desktop portal
// and PipeWire. Judged by sway's view of its windows, grim's pictures of the output and the files.
#include "journey/JourneyAccessibility.h"
#include "journey/JourneyDesktop.h"

#include "support/EndsWithTest.h"
#include "support/FakePortalThread.h"
#include "support/PrivateSessionBus.h"
#include "support/WaylandTestSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <signal.h>

namespace sablewick::journey {
namespace {

// A window of the program as sway shows it: its title, where it lies on the output, and the size
// the program drew it at.
struct SwayWindow {
    QString title;
    QRect rect;
    bool focused = false;
    QSize drawn;
};

class WaylandRecordingJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> problem = test::waylandSessionProblem())
            FAIL() << problem->toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder :
             {"home/Videos", "home/.config", "home/.local/share", "home/.local/state", "home/.cache", "recovery"})
            ASSERT_TRUE(QDir().mkpath(m_root.filePath(folder)));
    }
    void TearDown() override { stop(m_app); }

    QString recordings() const { return m_root.filePath("home/Videos/Sablewick Recordings"); }

    void launch(const QProcessEnvironment& extra = {}, const QStringList& files = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        const QString home = m_root.filePath("home");
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_STATE_HOME", home + "/.local/state");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("SABLEWICK_STATE_DIRECTORY", m_root.filePath("recovery"));
        // The Wayland desktop only: the test command's X server is no part of it.
        environment.remove("DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "wayland");
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        test::endWithTest(m_app);
        m_app.start(QStringLiteral(SABLEWICK_EXECUTABLE), files);
        ASSERT_TRUE(m_app.waitForStarted(10000)) << "sablewick did not start";
    }

    // The program with a magenta picture, which opens in the image editor beside the main window.
    void launchWithImage()
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        const QString picture = m_root.filePath("magenta.png");
        ASSERT_TRUE(image.save(picture));
        ASSERT_NO_FATAL_FAILURE(launch({}, {picture}));
        ASSERT_TRUE(waitFor([&] { return windows().size() == 2; })) << titles().toStdString() << "\n"
                                                                    << m_app.readAll().toStdString();
    }

    // The program's windows that sway shows now.
    // The titles of every window on the desktop, for a failure's message.
    QString titles() const
    {
        QStringList all;
        for (const SwayWindow& w : windows())
            all << w.title;
        return all.join(QStringLiteral(" | "));
    }

    std::vector<SwayWindow> windows() const
    {
        QProcess swaymsg;
        swaymsg.start("swaymsg", {"-t", "get_tree"});
        swaymsg.waitForFinished(20000);
        std::vector<SwayWindow> found;
        const std::function<void(const QJsonObject&)> visit = [&](const QJsonObject& node) {
            if (node["pid"].toInteger() == m_app.processId() && node["visible"].toBool()) {
                const QJsonObject r = node["rect"].toObject();
                const QJsonObject g = node["geometry"].toObject();
                found.push_back({node["name"].toString(),
                                 QRect(r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt()),
                                 node["focused"].toBool(), QSize(g["width"].toInt(), g["height"].toInt())});
            }
            for (const char* children : {"nodes", "floating_nodes"})
                for (const QJsonValue& child : node[children].toArray())
                    visit(child.toObject());
        };
        visit(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
        return found;
    }
    std::optional<SwayWindow> window(const QString& title) const
    {
        for (const SwayWindow& w : windows())
            if (w.title == title)
                return w;
        return std::nullopt;
    }

    // A key to the focused window. The virtual keyboard lingers a moment before and after, so the
    // program has its keymap before the key and the key before the keyboard goes.
    static void key(const QString& name)
    {
        QProcess wtype;
        wtype.start("wtype", {"-s", "300", "-k", name, "-s", "300"});
        ASSERT_TRUE(wtype.waitForFinished(20000) && wtype.exitCode() == 0) << "wtype failed";
    }

    // What the output shows now, in one rectangle.
    static QImage grab(const QRect& area)
    {
        QProcess grim;
        grim.start("grim",
                   {"-g",
                    QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()),
                    "-t", "ppm", "-"});
        if (!grim.waitForFinished(20000) || grim.exitCode() != 0)
            return {};
        return QImage::fromData(grim.readAllStandardOutput(), "PPM");
    }

    QString movie() const
    {
        const QStringList movies = QDir(recordings()).entryList({"*.mov"}, QDir::Files);
        return movies.size() == 1 ? QDir(recordings()).filePath(movies.first()) : QString();
    }

    QProcess m_app;

private:
    QTemporaryDir m_root;
};

// The process of the desktop's screen-sharing service (the wlroots portal backend); 0 when none
// answers on the bus.
qint64 sharingServiceProcess()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
        QStringLiteral("org.freedesktop.impl.portal.desktop.wlr"));
    return pid.isValid() ? pid.value() : 0;
}

double duration(const QString& movie)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie});
    ffprobe.waitForFinished(30000);
    return ffprobe.readAllStandardOutput().trimmed().toDouble();
}

// How many columns of a row band hold ink: pixels much darker than the band's lightest.
int inkedColumns(const QImage& picture, QRect band)
{
    band &= picture.rect();
    int lightest = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            lightest = std::max(lightest, qGray(picture.pixel(x, y)));
    int columns = 0;
    for (int x = band.left(); x <= band.right(); ++x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            if (qGray(picture.pixel(x, y)) < lightest - 90) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Where the middle row of a picture shows pure magenta, the middle of that run; none where it shows none.
std::optional<int> magentaMiddle(const QImage& picture)
{
    int left = picture.width(), right = -1;
    for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, picture.height() / 2) == qRgb(255, 0, 255)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (right - left < 50)
        return std::nullopt;
    return (left + right) / 2;
}

// A command to sway; false when it refused.
bool sway(const QString& command)
{
    return QProcess::execute("swaymsg", {command}) == 0;
}

// The pixels of a picture outside `spared` that differ from the desktop's background (the
// picture's corner, which no window of the program covers here).
int pixelsOverBackground(const QImage& picture, const QRect& spared)
{
    const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!spared.contains(x, y) && picture.pixel(x, y) != background)
                ++count;
    return count;
}

TEST_F(WaylandRecordingJourney, TheRecordingKeepsItsControlAndEndsWithTheShareThatFeedsIt)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitFor([&] { return window("Sablewick").has_value(); })) << m_app.readAll().toStdString();
    // The welcome's first button opens the setup; its start key starts the recording.
    key("Return");
    ASSERT_TRUE(waitFor([&] { return windows().size() == 2; })) << "no setup sheet";
    key("Return");
    const QString panelTitle = QStringLiteral("Recording — Sablewick");
    ASSERT_TRUE(waitFor([&] { return window(panelTitle).has_value() && !movie().isEmpty(); }))
        << "the recording did not start\n"
        << m_app.readAll().toStdString();
    QElapsedTimer recording;
    recording.start();

    // The compositor's close leaves the panel up: it is the recording's one control on the screen.
    // Its clock ticking on after the close shows that the close was read and refused.
    ASSERT_EQ(
        QProcess::execute("swaymsg", {QStringLiteral("[pid=%1 title=\"^Recording\"] kill").arg(m_app.processId())}), 0);
    const std::optional<SwayWindow> panel = window(panelTitle);
    ASSERT_TRUE(panel);
    const QImage beforeTick = grab(panel->rect);
    EXPECT_TRUE(waitFor([&] {
        const std::optional<SwayWindow> now = window(panelTitle);
        return !now || grab(now->rect) != beforeTick;
    }));
    EXPECT_TRUE(window(panelTitle)) << "the panel went with the compositor's close while recording";

    // The desktop's screen-sharing service dies, as a crash ends it.
    const qint64 service = sharingServiceProcess();
    ASSERT_GT(service, 0) << "no screen-sharing service on the bus";
    ASSERT_EQ(::kill(static_cast<pid_t>(service), SIGKILL), 0);
    const double lostAfter = recording.elapsed() / 1000.0;

    // The recording ends by itself: the movie and its sidecar are kept up to the loss, and the
    // editor opens the movie.
    const QString path = movie();
    const QString sidecar = path.left(path.lastIndexOf('.')) + ".sablewick.json";
    EXPECT_TRUE(waitFor([&] { return QFile::exists(sidecar); }, 30000)) << "the recording ran on after the loss";
    const QString edited = QFileInfo(path).completeBaseName() + QStringLiteral(" — Sablewick");
    EXPECT_TRUE(waitFor([&] { return window(edited).has_value(); })) << "the editor did not come back with the movie; windows: " << titles().toStdString() << "\n"
        << m_app.readAll().toStdString();
    // The movie began after the file appeared: it lasts less than that, and holds no long frozen
    // picture beyond the loss. A still screen sends pictures only when something on it changes, so
    // the last picture may come before the loss: the movie holds pictures, and none long after it.
    const double length = duration(path);
    EXPECT_GT(length, 0.0) << "the movie holds no picture";
    EXPECT_LT(length, lostAfter + 2.0) << "the service was lost after " << lostAfter << " s";

    // The panel, stopped, shows its words: its text row is drawn, not left blank.
    const std::optional<SwayWindow> stopped = window(panelTitle);
    ASSERT_TRUE(stopped) << "the panel went with the recording";
    const QImage shown = grab(stopped->rect);
    ASSERT_FALSE(shown.isNull());
    // The text lies between the status mark (16 + 18 px from the left) and the buttons.
    const QRect text(46, shown.height() / 2 - 8, shown.width() / 2 - 46, 16);
    EXPECT_GT(inkedColumns(shown, text), 40) << "the panel's text row is blank";

    // The next test finds the service running again.
    EXPECT_TRUE(waitFor([service] {
        const qint64 now = sharingServiceProcess();
        return now > 0 && now != service;
    }));
}

const QString kPortalConnection = QStringLiteral("silent-screencast-portal");

// A desktop whose screen-sharing service hangs: the portal takes every screen-cast request and
// never answers it, until it is told to refuse them as the user's "no" in its dialog does.
class SilentScreenCastPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")

public:
    SilentScreenCastPortal(std::atomic<int>& asked, std::atomic<bool>& refuse)
        : m_asked(asked)
        , m_refuse(refuse)
    {
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call)
    {
        ++m_asked;
        const QDBusObjectPath path = test::portalRequestPath(call, options);
        if (m_refuse) {
            // After the call's reply, as from a portal that showed its dialog.
            QTimer::singleShot(0, this, [path] {
                QDBusMessage response = QDBusMessage::createSignal(
                    path.path(), QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << uint(1) << QVariantMap();
                QDBusConnection(kPortalConnection).send(response);
            });
        }
        return path;
    }

private:
    std::atomic<int>& m_asked;
    std::atomic<bool>& m_refuse;
};

// The start waits for the share in sight, on the setup sheet that says so; the desktop that never
// answers is given up with the reason, the windows never leave, no movie is left, and the keyboard
// is on the sheet's start, which starts again; Escape then ends that wait. A share refused in the
// desktop's dialog is told on the sheet too, which keeps the keyboard.
TEST_F(WaylandRecordingJourney, ADesktopThatNeverSharesTheScreenIsWaitedForInSightAndGivenUp)
{
    // A session bus of the journey's own, whose portal is the silent stand-in and which starts the
    // accessibility bus, through which the sheet's words are read.
    test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    std::atomic<int> asked{0};
    std::atomic<bool> refuse{false};
    test::FakePortalThread serving(bus.address, kPortalConnection,
                                   [&] { return std::make_unique<SilentScreenCastPortal>(asked, refuse); });
    ASSERT_TRUE(serving.startServing());
    ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8()));
    const int patience = 4 * SABLEWICK_JOURNEY_TIME_SCALE;
    QProcessEnvironment extra;
    extra.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    extra.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    extra.insert("SABLEWICK_DESKTOP_PATIENCE", QString::number(patience));
    ASSERT_NO_FATAL_FAILURE(launch(extra));
    ASSERT_TRUE(waitFor([&] { return window("Sablewick").has_value(); })) << m_app.readAll().toStdString();
    const std::optional<SwayWindow> editor = window("Sablewick");
    key("Return");
    ASSERT_TRUE(waitFor([&] { return windows().size() == 2; })) << "no setup sheet";
    const auto sheetFocused = [&] {
        const std::vector<SwayWindow> all = windows();
        return std::any_of(all.begin(), all.end(),
                           [&](const SwayWindow& w) { return w.focused && w.rect != editor->rect; });
    };
    const qint64 pid = m_app.processId();
    const QString waiting = QStringLiteral("Waiting for the desktop to share the screen…");
    const auto says = [pid](const QString& pattern) { return JourneyAccessibility::nameOf(pid, pattern).has_value(); };

    key("Return");
    ASSERT_TRUE(waitFor([&] { return says(waiting); }, 20000))
        << "no word of the wait; windows: " << titles().toStdString() << "\n"
        << JourneyAccessibility::describe(pid).toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(windows().size(), 2u) << "the windows left while the desktop was asked: " << titles().toStdString();

    const QString givenUp =
        QStringLiteral("Could not start recording: The desktop did not share the screen within %1 seconds\\. .*")
            .arg(patience);
    ASSERT_TRUE(waitFor([&] { return says(givenUp); }, 30000))
        << "the start was not given up\n"
        << JourneyAccessibility::describe(pid).toStdString();
    EXPECT_FALSE(says(waiting));
    EXPECT_EQ(windows().size(), 2u) << titles().toStdString();
    EXPECT_TRUE(sheetFocused()) << "the keyboard is not on the sheet that says why";
    EXPECT_TRUE(QDir(recordings()).entryList(QDir::Files).isEmpty())
        << "left behind: " << QDir(recordings()).entryList(QDir::Files).join(", ").toStdString();

    // The keyboard is on the sheet's start: Return asks the desktop again, and Escape ends the wait.
    key("Return");
    ASSERT_TRUE(waitFor([&] { return says(waiting); }, 20000)) << "the start key did not start again";
    EXPECT_EQ(asked, 2);
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return !says(waiting); }, 20000)) << "Escape did not end the wait";
    EXPECT_FALSE(says("Could not start recording: .*"));
    EXPECT_EQ(windows().size(), 2u) << "the sheet went with the cancel: " << titles().toStdString();
    EXPECT_TRUE(QDir(recordings()).entryList(QDir::Files).isEmpty());

    // A share the user refuses in the desktop's dialog is told on the sheet, which keeps the keyboard.
    refuse = true;
    key("Return");
    ASSERT_TRUE(waitFor([&] { return says("The screen share was not granted: .*"); }, 20000))
        << "the refusal is not told\n"
        << JourneyAccessibility::describe(pid).toStdString();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(windows().size(), 2u) << titles().toStdString();
    EXPECT_TRUE(sheetFocused()) << "the keyboard is not on the sheet that tells the refusal";
    EXPECT_TRUE(QDir(recordings()).entryList(QDir::Files).isEmpty());

    // The failure is in the log, under the recorder's category.
    QString said;
    EXPECT_TRUE(waitFor([&] {
        said += QString::fromUtf8(m_app.readAll());
        return said.contains("sablewick.recording: warning: Could not start recording: The desktop did not share");
    })) << said.toStdString();
    EXPECT_EQ(said.count("The desktop did not share the screen within"), 1) << "one line for the start given up";
    serving.quit();
    serving.wait();
}

// Sway's tabbed layout shows one tab of a container: a recording takes every window of the
// program off the screen, the tabs behind the front one as well, so that none is in the movie.
TEST_F(WaylandRecordingJourney, EveryWindowLeavesTheScreenWhateverTheLayout)
{
    ASSERT_NO_FATAL_FAILURE(launchWithImage());
    // The user tiles both and puts them in tabs, the main window's in front.
    const QString main = QStringLiteral("Sablewick");
    const QString ours = QStringLiteral("[pid=%1").arg(m_app.processId());
    ASSERT_TRUE(sway(ours + "] floating disable"));
    ASSERT_TRUE(sway(ours + " title=\"^Sablewick$\"] focus") && sway("layout tabbed"));
    // The next test finds sway's own layout again.
    const std::shared_ptr<void> untab(nullptr, [](void*) { sway("layout splith"); });
    ASSERT_TRUE(waitFor([&] { return windows().size() == 1 && window(main); })) << titles().toStdString();
    key("Return");
    ASSERT_TRUE(waitFor([&] { return windows().size() == 2 || !window(main); })) << "no setup sheet";
    key("Return");
    const QString panelTitle = QStringLiteral("Recording — Sablewick");
    ASSERT_TRUE(waitFor([&] { return window(panelTitle).has_value() && !movie().isEmpty(); }))
        << "the recording did not start\n"
        << m_app.readAll().toStdString();

    // While it records, sway shows the panel alone of the program's windows, and the output
    // shows the background around it.
    const std::optional<SwayWindow> panel = window(panelTitle);
    ASSERT_TRUE(panel);
    const QRect output(0, 0, 1280, 720);
    // Where the setup said it would be, in the movie: sway centres it.
    EXPECT_LE((panel->rect.center() - output.center()).manhattanLength(), 4) << "the panel is not in the middle";
    int covered = 0;
    // A window that comes back does so as its front sibling leaves: the picture is asked again
    // until it settles clear, or stays covered.
    const bool clear = waitFor([&] {
        const QImage shown = grab(output);
        covered = shown.isNull() ? -1 : pixelsOverBackground(shown, panel->rect.adjusted(-2, -2, 2, 2));
        return covered == 0 && windows().size() == 1;
    });
    EXPECT_TRUE(clear) << covered
                       << " pixels of the program's windows are on the screen; sway shows: " << titles().toStdString();
}

// Sway tiles a second window beside the first, each on half of the 1280 px output: narrower than
// the image editor's least width (950) and the main window's (720). The second opens floating at
// its own size instead, and neither is cut.
TEST_F(WaylandRecordingJourney, ASecondEditorWindowKeepsItsLeastWidth)
{
    ASSERT_NO_FATAL_FAILURE(launchWithImage());
    const std::optional<SwayWindow> main = window(QStringLiteral("Sablewick"));
    ASSERT_TRUE(main) << titles().toStdString();
    std::optional<SwayWindow> second;
    for (const SwayWindow& w : windows())
        if (w.title != main->title)
            second = w;
    ASSERT_TRUE(second);
    EXPECT_GE(main->rect.width(), 720) << "the main window was squeezed";
    EXPECT_GE(second->rect.width(), 950) << second->title.toStdString() << " was squeezed";
    // Nothing of what it drew is cut off.
    EXPECT_LE(second->drawn.width(), second->rect.width()) << "sway shows the window narrower than it is drawn";
    // The image editor is drawn where sway shows it: its picture, the magenta, lies in it.
    EXPECT_TRUE(waitFor([&] { return magentaMiddle(grab(second->rect)).has_value(); }))
        << "the image editor does not show its image";
}

}  // namespace
}  // namespace sablewick::journey

#include "WaylandRecordingJourney.moc"
