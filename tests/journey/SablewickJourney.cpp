/*
 * Gives every journey a virtual desktop and a fresh folder tree, launches the program into them,
 * and drives it as a user would. One desktop is shared by all journeys in the process: it is built
 * lazily, and rebuilt when the wanted screen size changes or after a journey kills its server or
 * window manager. Each journey's home, work and recovery folders live under its own root, and
 * environment() points the launched program at them. Controls are found through accessibility,
 * input goes through xdotool, and most helpers poll with waitFor until a condition holds or time
 * runs out.
 */
#include "journey/SablewickJourney.h"

#include "support/EndsWithTest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <csignal>
#include <utility>

namespace sablewick::journey {
namespace {

// A function-local static, so the desktop outlives single journeys and exists only once some
// journey asks for it.
std::unique_ptr<JourneyDesktop>& sharedDesktop()
{
    static std::unique_ptr<JourneyDesktop> desktop;
    return desktop;
}

// The screen the next desktop is built with; 1920x1080 until useScreen changes it.
QSize& wantedScreen()
{
    static QSize screen{1920, 1080};
    return screen;
}

// Stops the shared desktop after the last journey, while the application object still lives.
class DesktopEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { sharedDesktop().reset(); }
};
// Registered during static initialization; googletest owns the environment from here on, and only
// this call's side effect matters.
[[maybe_unused]] const ::testing::Environment* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

}  // namespace

// Takes effect at the next desktop() call, which replaces a running desktop of another size.
void SablewickJourney::useScreen(QSize screen)
{
    wantedScreen() = screen;
}

JourneyDesktop& SablewickJourney::desktop()
{
    // A desktop of the wrong size is dropped, so the block below builds one of the wanted size.
    if (sharedDesktop() && sharedDesktop()->screenSize() != wantedScreen())
        sharedDesktop().reset();
    if (!sharedDesktop()) {
        sharedDesktop() = std::make_unique<JourneyDesktop>(wantedScreen());
        // The accessibility bus is found through this desktop's session bus.
        const QProcessEnvironment environment = sharedDesktop()->environment();
        // Set in this test process's own environment, not the launched program's, so lookups and
        // grabs made here reach the same display and bus.
        for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            qputenv(name, environment.value(name).toLocal8Bit());
    }
    return *sharedDesktop();
}

void SablewickJourney::killDesktopServer()
{
    // The flag makes TearDown skip its screenshot and drop the shared desktop, so the next journey
    // starts on a new one.
    m_desktopKilled = true;
    desktop().killServer();
}

void SablewickJourney::killWindowManager()
{
    m_desktopKilled = true;
    desktop().killWindowManager();
}

void SablewickJourney::renewDesktop()
{
    // std::exchange clears the flag as it reads it, so a killed desktop is dropped once and
    // rebuilt by the next desktop() call.
    if (std::exchange(m_desktopKilled, false))
        sharedDesktop().reset();
}

void SablewickJourney::SetUp()
{
    // Every folder below is made under this root, so it must exist first.
    ASSERT_TRUE(m_root.isValid());
    ASSERT_TRUE(desktop().error().isEmpty()) << desktop().error().toStdString();
    for (const char* folder : {"home/Videos", "home/Pictures", "home/.config", "home/.local/share",
                               "home/.local/state", "home/.cache", "work", "recovery"})
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(folder)));
    // The XDG user-dirs file, so that code following that standard finds Videos and Pictures
    // inside the journey's home.
    QFile dirs(m_root.filePath("home/.config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(QStringLiteral("XDG_VIDEOS_DIR=\"%1\"\nXDG_PICTURES_DIR=\"%2\"\n").arg(videos(), pictures()).toUtf8());
    dirs.close();
    // The pointer starts where no window of a journey lies.
    movePointerAway();
}

void SablewickJourney::TearDown()
{
    // What the screen showed when a journey failed, where the runner asks for it.
    const QString shots = qEnvironmentVariable("SABLEWICK_JOURNEY_SHOTS");
    // Only failed journeys are shot, only when the runner names a folder, and never on a killed
    // desktop; the file is named like "Suite.Test.png".
    if (HasFailure() && !m_desktopKilled && !shots.isEmpty() && QDir().mkpath(shots)) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        desktop().grab().save(QDir(shots).filePath(QStringLiteral("%1.%2.png").arg(test->test_suite_name(), test->name())));
    }
    // Both programs stop before the desktop may be dropped beneath them.
    stop(second);
    stop(app);
    renewDesktop();
}

// HOME and the XDG folders point into the journey's root, so no journey reads or writes the real
// user's settings; the recovery folder the journeys inspect is passed as the state directory.
QProcessEnvironment SablewickJourney::environment() const
{
    QProcessEnvironment environment = desktop().environment();
    environment.insert("HOME", home());
    environment.insert("XDG_CONFIG_HOME", home() + "/.config");
    environment.insert("XDG_DATA_HOME", home() + "/.local/share");
    environment.insert("XDG_STATE_HOME", home() + "/.local/state");
    environment.insert("XDG_CACHE_HOME", home() + "/.cache");
    environment.insert("SABLEWICK_STATE_DIRECTORY", recovery());
    // What a screen reader turns on: the journeys find the controls where a screen reader does.
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // Inserted last, so a journey's extra values override any set above.
    environment.insert(extraEnvironment);
    return environment;
}

void SablewickJourney::launch(QProcess& instance, const QStringList& arguments, const QString& folder)
{
    instance.setProcessEnvironment(environment());
    instance.setWorkingDirectory(folder.isEmpty() ? work() : folder);
    // Merged, so output() reads stdout and stderr together.
    instance.setProcessChannelMode(QProcess::MergedChannels);
    test::endWithTest(instance);
    instance.start(QStringLiteral(SABLEWICK_EXECUTABLE), arguments);
    // A fatal failure here returns only from launch; callers that must stop wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(instance.waitForStarted(10000)) << "sablewick did not start";
}

std::string SablewickJourney::output()
{
    // readAll drains what the process has written, so the text gathers in m_output across calls;
    // only the last 4000 characters are returned, and only app is read.
    m_output += QString::fromLocal8Bit(app.readAll());
    return m_output.right(4000).toStdString();
}

QString SablewickJourney::waitForWindow(const QString& titlePattern, int milliseconds) const
{
    // Empty when no window title matches before time runs out; otherwise the first match.
    QString id;
    waitFor(
        [&] {
            const QStringList found = windows(titlePattern);
            id = found.value(0);
            return !id.isEmpty();
        },
        milliseconds);
    return id;
}

QString SablewickJourney::waitForNewWindow(const QStringList& before) const
{
    QString found;
    waitFor([&] {
        // Any id missing from the earlier list counts; with several new windows the last one
        // listed wins.
        for (const QString& id : windows(".+"))
            if (!before.contains(id))
                found = id;
        return !found.isEmpty();
    });
    return found;
}

QString SablewickJourney::waitForMainWindow(int milliseconds) const
{
    return waitForWindow(QStringLiteral("Sablewick"), milliseconds);
}

std::optional<QRect> SablewickJourney::waitForControl(const QString& name, const QString& role, int milliseconds) const
{
    std::optional<QRect> rect;
    // Reassigned on every poll, so a timeout leaves it empty.
    waitFor([&] { return (rect = JourneyAccessibility::find(app.processId(), name, role)).has_value(); }, milliseconds);
    return rect;
}

void SablewickJourney::click(const QString& name, const QString& role)
{
    const std::optional<QRect> rect = waitForControl(name, role);
    ASSERT_TRUE(rect) << "no control named '" << name.toStdString() << "' is shown; the program shows:\n"
                      << JourneyAccessibility::describe(app.processId()).toStdString();
    clickAt(rect->center());
}

QString SablewickJourney::openTrayMenu() const
{
    const qint64 pid = app.processId();
    // The tray lays its panel out again as the icon docks, which may move it, and a busy tray
    // maps it late: the pointer goes where the icon lies now until the icon is what it stands on.
    const bool onIcon = waitFor([&] {
        const std::optional<QRect> icon = desktop().trayIcon(pid);
        if (!icon)
            return false;
        desktop().movePointer(icon->center());
        return desktop().pointerOnTrayIcon(pid);
    });
    // Empty when the pointer never settles on the icon, and equally when no popup follows the
    // click.
    if (!onIcon)
        return {};
    desktop().xdotool({"click", "1"});
    QString menu;
    waitFor([&] { return !(menu = desktop().popups(pid).value(0)).isEmpty(); });
    return menu;
}

void SablewickJourney::clickAt(QPoint point, int button) const
{
    // --sync waits until the pointer has arrived before clicking.
    desktop().xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y()), "click",
                       QString::number(button)});
}

void SablewickJourney::chooseSegment(const QString& name, int index, int count)
{
    // Segmented controls read as combo boxes.
    const std::optional<QRect> control = waitForControl(name, "combo box");
    ASSERT_TRUE(control) << "no control named '" << name.toStdString() << "'";
    // The middle of one of count equal parts: index 1 of 3 on a control 300 wide at x 0 gives 300
    // * 3 / 6 = 150.
    clickAt({control->left() + control->width() * (2 * index + 1) / (2 * count), control->center().y()});
}

void SablewickJourney::saveAs(const QString& button, const QString& path)
{
    // The dialog is told apart as the window missing from this list; the field's text is then
    // cleared, the path typed and Return presses the default button.
    const QStringList before = windows(".+");
    click(button, "push button");
    const QString dialog = waitForNewWindow(before);
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog appeared";
    activate(dialog);
    desktop().xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    desktop().xdotool({"type", "--delay", "20", path});
    desktop().xdotool({"key", "Return"});
}

void SablewickJourney::drag(QPoint from, QPoint to) const
{
    desktop().xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    // In steps, as a hand moves: past the drag threshold first, then along the way.
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // QPoint division rounds: a drag from (0,0) to (100,0) takes its first step to (13,0),
        // 12.5 rounded, and its last to (100,0).
        const QPoint at = from + (to - from) * i / steps;
        desktop().xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    }
    desktop().xdotool({"mouseup", "1"});
}

void SablewickJourney::activate(const QString& window) const
{
    desktop().xdotool({"windowactivate", "--sync", window});
}

void SablewickJourney::key(const QString& window, const QString& keys) const
{
    // Keys go to whichever window has focus, so this one is activated first; --clearmodifiers
    // lifts held modifiers for the keystroke.
    activate(window);
    desktop().xdotool({"key", "--clearmodifiers", keys});
}

void SablewickJourney::type(const QString& window, const QString& text) const
{
    activate(window);
    desktop().xdotool({"type", "--delay", "30", text});
}

QString SablewickJourney::launchWithMovie(double seconds)
{
    // The movie is always called clip.mp4, which is what titled("clip") looks for; an empty id
    // means the failure is already recorded.
    launch({makeMovie("clip.mp4", seconds)});
    const QString window = waitForWindow(titled("clip"));
    if (window.isEmpty() || !waitForControl("Video preview")) {
        ADD_FAILURE() << "the movie did not open\n" << output();
        return {};
    }
    return window;
}

std::optional<QRect> SablewickJourney::addZoom()
{
    click("Add zoom", "push button");
    const QString segment = QStringLiteral("Manual zoom at.*");
    // Up to ten seconds for the segment before the preview is clicked; nullopt when neither way
    // shows one.
    std::optional<QRect> zoom = waitForControl(segment, "push button", 10000);
    if (!zoom) {
        // The zoom waits for its subject: the user points at it in the preview.
        clickAt(waitForControl("Video preview").value_or(QRect()).center());
        zoom = waitForControl(segment, "push button");
    }
    return zoom;
}

QString SablewickJourney::makeMovie(const QString& name, double seconds, QSize size) const
{
    const QString path = QDir(work()).filePath(name);
    QProcess ffmpeg;
    // A test pattern with a 440 Hz tone, a keyframe every 30 frames, one a second at 30 fps; -t
    // and -shortest cut both streams to the given length.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(size.width()).arg(size.height()), "-f",
                            "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds),
                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-shortest", path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg could not make " << name.toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
    // The path comes back even when ffmpeg failed, with the failure recorded without ending the
    // journey.
    return path;
}

QJsonObject probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    // An empty object when ffprobe does not finish in 30 seconds; output that is not JSON also
    // yields an empty object.
    if (!ffprobe.waitForFinished(30000))
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

Recorded waitForRecording(const QString& folder)
{
    // A default Recorded comes back when a minute passes without a finished recording.
    Recorded found;
    waitFor(
        [&] {
            const QStringList movies = QDir(folder).entryList({"*.mov", "*.mp4"}, QDir::Files);
            // Exactly one movie must be present, so a second recording keeps the wait going.
            if (movies.size() != 1)
                return false;
            const QString movie = QDir(folder).filePath(movies.first());
            // The sidecar shares the movie's name up to the last dot: "take.mov" pairs with
            // "take.sablewick.json".
            QFile sidecar(movie.left(movie.lastIndexOf('.')) + ".sablewick.json");
            if (!sidecar.open(QIODevice::ReadOnly))
                return false;
            const QJsonDocument document = QJsonDocument::fromJson(sidecar.readAll());
            if (!document.isObject())
                return false;
            // ffprobe writes the duration as a string; a missing or zero one reads as 0, which
            // means the movie is not finished yet.
            if (probe(movie)["format"].toObject()["duration"].toString().toDouble() <= 0)
                return false;
            found = {movie, document.object()};
            return true;
        },
        60000);
    return found;
}

}  // namespace sablewick::journey
