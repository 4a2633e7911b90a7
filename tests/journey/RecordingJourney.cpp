// A recording as a user makes one: started from the main window, pointer moves, clicks and typing
// in another program, stopped by the record key; then the movie, its sidecar and the panel that
// offers the edit.
#include "journey/SablewickJourney.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace sablewick::journey {
namespace {

class RecordingJourney : public SablewickJourney {
protected:
    void TearDown() override
    {
        stop(target);
        SablewickJourney::TearDown();
    }

    // The program with its main window, and the other program beside it.
    void startBoth()
    {
        launch();
        main = waitForMainWindow();
        ASSERT_FALSE(main.isEmpty()) << output();
        other = openTarget();
        ASSERT_FALSE(other.isEmpty()) << "xmessage showed no window";
    }

    // The program the user works in while recording: a small window of its own at a known place.
    QString openTarget()
    {
        target.setProcessEnvironment(desktop().environment());
        target.start("xmessage", {"-name", "journeytarget", "-title", "Journey target", "-geometry", "700x300+150+650",
                                  "-buttons", "", "A window to click and type in"});
        // xmessage does not name its process on its window.
        QString id;
        waitFor([&] { return !(id = desktop().windows(0, "Journey target").value(0)).isEmpty(); });
        return id;
    }

    // The program recording, with a click at `point` that the recording has seen: the copy kept
    // while recording holds it.
    void recordAClick(QPoint point)
    {
        launch();
        main = waitForMainWindow();
        ASSERT_FALSE(main.isEmpty()) << output();
        click("New recording", "push button");
        click("Start recording", "push button");
        ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
        clickAt(point);
        const auto copyHoldsTheClick = [&] {
            const QStringList copies = QDir(recordings()).entryList({"*.sablewick.partial.json"}, QDir::Files);
            if (copies.size() != 1)
                return false;
            QFile copy(QDir(recordings()).filePath(copies.first()));
            return copy.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(copy.readAll()).object()["events"].toArray().size() == 1;
        };
        ASSERT_TRUE(waitFor(copyHoldsTheClick)) << output();
    }

    QProcess target;
    QString main;
    QString other;
};

// Whether some sample of a list of {x, y} in the sidecar's convention (fractions of the display,
// y upwards) lies within a few pixels of a screen point.
bool passesNear(const QJsonArray& samples, QPoint point, QSize screen, double pixels = 3)
{
    for (const QJsonValue& value : samples) {
        const QJsonObject sample = value.toObject();
        const double x = sample["x"].toDouble() * screen.width();
        const double y = (1 - sample["y"].toDouble()) * screen.height();
        if (std::abs(x - point.x()) <= pixels && std::abs(y - point.y()) <= pixels)
            return true;
    }
    return false;
}

// The time of the movie's last frame, read from the frames themselves rather than from the
// container's header.
double lastFrameTime(const QString& movie)
{
    QProcess ffprobe;
    ffprobe.start(
        "ffprobe",
        {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0", movie});
    ffprobe.waitForFinished(60000);
    double last = 0;
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            last = std::max(last, line.trimmed().toDouble());
    return last;
}

QImage firstFrame(const QString& movie, const QString& folder)
{
    const QString png = QDir(folder).filePath("first-frame.png");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", movie, "-frames:v", "1", png});
    ffmpeg.waitForFinished(60000);
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels of `area` in `frame` that look as they did in `before`.
double sameShare(const QImage& frame, const QImage& before, QRect area)
{
    int same = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QRgb a = frame.pixel(x, y);
            const QRgb b = before.pixel(x - area.left(), y - area.top());
            ++all;
            if (std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24
                && std::abs(qBlue(a) - qBlue(b)) < 24)
                ++same;
        }
    }
    return all ? double(same) / all : 1;
}

TEST_F(RecordingJourney, PointerClicksAndTypingLandInTheMovieAndItsSidecar)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());
    activate(main);
    const QRect mainFrame = desktop().windowGeometry(main);
    const QImage mainBefore = desktop().grab(mainFrame);

    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_FALSE(waitForWindow(titled("Recording")).isEmpty()) << "no recording panel appeared\n" << output();
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();

    // Work in the other program: it comes forward, and the pointer travels, clicks and types there.
    activate(other);
    const QPoint path[] = {{300, 700}, {500, 760}, {700, 820}, {400, 800}};
    for (const QPoint& point : path)
        desktop().xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y()), "sleep",
                           "0.15"});
    const QPoint clicked(420, 780);
    clickAt(clicked);
    desktop().xdotool({"type", "--delay", "40", "hello"});
    desktop().xdotool({"sleep", "0.5", "key", "ctrl+alt+super+r"});

    const Recorded recorded = waitForRecording(recordings());
    ASSERT_FALSE(recorded.movie.isEmpty()) << "no complete movie and sidecar in " << recordings().toStdString() << ": "
                                           << QDir(recordings()).entryList().join(", ").toStdString() << "\n"
                                           << output();

    const QJsonObject video = probe(recorded.movie)["streams"].toArray().first().toObject();
    EXPECT_EQ(video["codec_type"].toString(), "video");
    EXPECT_EQ(video["width"].toInt(), 1920);
    EXPECT_EQ(video["height"].toInt(), 1080);

    const QSize screen(1920, 1080);
    const QJsonArray samples = recorded.sidecar["pointerSamples"].toArray();
    EXPECT_GE(samples.size(), 10) << "too few pointer samples";
    for (const QPoint& point : path)
        EXPECT_TRUE(passesNear(samples, point, screen)) << "no pointer sample at " << point.x() << "," << point.y();
    QJsonArray clicks;
    for (const QJsonValue& event : recorded.sidecar["events"].toArray())
        if (event.toObject()["kind"].toString() == "click")
            clicks.append(event);
    EXPECT_EQ(clicks.size(), 1) << QJsonDocument(recorded.sidecar["events"].toArray()).toJson().toStdString();
    EXPECT_TRUE(passesNear(clicks, clicked, screen)) << "the click is not where it was made";

    // The editor's window was out of the way while the screen was recorded.
    const QImage first = firstFrame(recorded.movie, work());
    ASSERT_EQ(first.size(), screen);
    EXPECT_LT(sameShare(first, mainBefore, mainFrame), 0.5) << "the main window shows in the recording's first frame";
}

TEST_F(RecordingJourney, AnXServerThatDiesEndsTheProgramAndKeepsTheRecording)
{
    const QPoint clicked(640, 420);
    ASSERT_NO_FATAL_FAILURE(recordAClick(clicked));

    killDesktopServer();
    // Qt ends a program whose display is gone; this one first finishes the recording.
    ASSERT_TRUE(waitFor([&] { return app.state() == QProcess::NotRunning; }, 10000))
        << "sablewick still runs after its X server died\n" << output();

    const Recorded recorded = waitForRecording(recordings());
    ASSERT_FALSE(recorded.movie.isEmpty()) << "no complete movie and sidecar in " << recordings().toStdString() << ": "
                                           << QDir(recordings()).entryList().join(", ").toStdString() << "\n"
                                           << output();
    const QJsonArray events = recorded.sidecar["events"].toArray();
    ASSERT_EQ(events.size(), 1) << QJsonDocument(events).toJson().toStdString();
    EXPECT_TRUE(passesNear(events, clicked, {1920, 1080})) << "the click is not where it was made";
    EXPECT_TRUE(QDir(recordings()).entryList({"*.partial.json"}, QDir::Files).isEmpty())
        << "the copy kept while recording was left beside the finished sidecar";
    // The movie holds every picture grabbed until the display went, and the pointer's path ends
    // with it: the two end within a frame of each other, not an encoder's backlog or a fragment
    // apart, and no sample stands for the time after the display went.
    const QJsonArray samples = recorded.sidecar["pointerSamples"].toArray();
    ASSERT_FALSE(samples.isEmpty());
    const double lastSample = samples.last().toObject()["time"].toDouble();
    const double lastFrame = lastFrameTime(recorded.movie);
    EXPECT_NEAR(lastFrame, lastSample, 1.0 / 60)
        << "the movie's last frame is at " << lastFrame << " s, the pointer path's end at " << lastSample << " s";
    // The pointer stayed on the display all along.
    const auto offDisplay = std::count_if(samples.begin(), samples.end(), [](const QJsonValue& sample) {
        return !sample.toObject()["visible"].toBool();
    });
    EXPECT_EQ(offDisplay, 0) << "samples put the pointer off the display: "
                             << QJsonDocument(samples).toJson().toStdString();

    // The program let its instance go: a launch on a new desktop runs.
    renewDesktop();
    ASSERT_TRUE(desktop().error().isEmpty()) << desktop().error().toStdString();
    launch();
    EXPECT_FALSE(waitForMainWindow().isEmpty()) << output();
    EXPECT_FALSE(QString::fromStdString(output()).contains("does not respond")) << output();
}

// A logout, a shutdown or `kill` ends the program with SIGTERM, and nobody is there to answer a
// question: the recording under way ends as its Stop ends it, the movie finished and its sidecar,
// with what was done meanwhile, beside it before the program has ended.
TEST_F(RecordingJourney, ASigtermWhileRecordingFinishesTheMovieAndItsSidecar)
{
    const QPoint clicked(640, 420);
    ASSERT_NO_FATAL_FAILURE(recordAClick(clicked));

    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(30000)) << "sablewick still runs after SIGTERM\n" << output();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "SIGTERM ended the program where it stood\n" << output();

    const QStringList movies = QDir(recordings()).entryList({"Recording-*.mov"}, QDir::Files);
    ASSERT_EQ(movies.size(), 1) << QDir(recordings()).entryList().join(", ").toStdString();
    const QString movie = QDir(recordings()).filePath(movies.first());
    QFile sidecar(movie.chopped(4) + ".sablewick.json");
    ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly))
        << "no sidecar beside the movie: " << QDir(recordings()).entryList().join(", ").toStdString() << "\n"
        << output();
    const QJsonArray events = QJsonDocument::fromJson(sidecar.readAll()).object()["events"].toArray();
    ASSERT_EQ(events.size(), 1) << QJsonDocument(events).toJson().toStdString();
    EXPECT_TRUE(passesNear(events, clicked, {1920, 1080})) << "the click is not where it was made";
    EXPECT_TRUE(QDir(recordings()).entryList({"*.partial.json"}, QDir::Files).isEmpty())
        << "the copy kept while recording was left beside the finished sidecar";
    // Finished: every packet decodes, up to pictures taken after the click.
    QProcess decode;
    decode.start("ffprobe", {"-v", "error", "-show_entries", "frame=best_effort_timestamp_time", "-of", "csv=p=0", movie});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(decode.readAllStandardError().trimmed().toStdString(), "") << "the movie does not decode cleanly";
    EXPECT_GE(lastFrameTime(movie), events.first().toObject()["time"].toDouble())
        << "the movie ends before the click";
}

// The recordings' folder on a disk of its own with little room, for the journey's life.
class FullDiskJourney : public RecordingJourney {
protected:
    void SetUp() override
    {
        RecordingJourney::SetUp();
        ASSERT_TRUE(QDir().mkpath(recordings()));
        disk = std::make_unique<test::SmallDisk>(8 * 1024 * 1024, recordings());
        if (!disk->mounted())
            GTEST_SKIP() << "mounting a small tmpfs needs root";
    }

    // Takes whatever room the disk has left, as another program writing there would.
    void fillDisk() const
    {
        const int fd = ::open(QFile::encodeName(disk->filePath("filler")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(64 * 1024, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }

    std::unique_ptr<test::SmallDisk> disk;  // unmounted after the program has ended
};

// A disk that fills while recording ends the recording with a whole movie that plays to its last
// picture, the sidecar beside it, and a notice saying how much of it was kept.
TEST_F(FullDiskJourney, TheRecordingKeepsAWholeMovieWithItsSidecarAndSaysHowMuch)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());
    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
    activate(other);
    QString movie;
    ASSERT_TRUE(waitFor([&] {
        const QStringList movies = QDir(recordings()).entryList({"Recording-*.mov"}, QDir::Files);
        movie = movies.size() == 1 ? QDir(recordings()).filePath(movies.first()) : QString();
        return !movie.isEmpty() && QFileInfo(movie).size() > 64 * 1024
            && !QDir(recordings()).entryList({"*.sablewick.partial.json"}, QDir::Files).isEmpty();
    })) << "the recording wrote no fragment\n"
        << output();
    // The next fragment, due within a second, finds no room.
    ASSERT_NO_FATAL_FAILURE(fillDisk());

    const QRegularExpression told(
        QStringLiteral("Recording failed: The disk is full\\. The first ([0-9.]+) seconds of the recording are kept "
                       "in \"%1\"\\.")
            .arg(QRegularExpression::escape(QFileInfo(movie).fileName())));
    std::optional<QString> notice;
    ASSERT_TRUE(waitFor(
        [&] { return (notice = JourneyAccessibility::nameOf(app.processId(), told.pattern(), "label")).has_value(); },
        60000))
        << "no notice of the full disk\n"
        << JourneyAccessibility::describe(app.processId()).toStdString() << output();
    const double kept = told.match(*notice).captured(1).toDouble();

    // Whole: every packet decodes, and the pictures reach what the notice says.
    QProcess decode;
    decode.start("ffprobe", {"-v", "error", "-show_entries", "frame=best_effort_timestamp_time", "-of", "csv=p=0", movie});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(decode.readAllStandardError().trimmed().toStdString(), "") << "the kept movie does not decode cleanly";
    const double lastFrame = lastFrameTime(movie);
    EXPECT_GT(lastFrame, 0.5) << "the pictures that reached the disk were not kept";
    EXPECT_NEAR(kept, lastFrame, 0.1) << "the notice says " << kept << " s; the last picture is at " << lastFrame;

    const QString sidecar = movie.chopped(4) + ".sablewick.json";
    QFile file(sidecar);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "no sidecar beside the movie: " << QDir(recordings()).entryList().join(", ").toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isObject());
    EXPECT_TRUE(QDir(recordings()).entryList({"*.partial.json"}, QDir::Files).isEmpty())
        << "the copy kept while recording stayed in place of the sidecar";

    // Opened, it plays to its last picture and stops there without a failure.
    launch(second, {movie});
    const QString editor = waitForWindow(titled(QFileInfo(movie).completeBaseName()));
    ASSERT_FALSE(editor.isEmpty()) << output();
    ASSERT_TRUE(waitForControl("Video preview"));
    click("Play", "push button");
    ASSERT_TRUE(waitForControl("Pause", "push button", 10000));
    ASSERT_TRUE(waitForControl("Play", "push button", 60000)) << "playing did not stop";
    EXPECT_FALSE(JourneyAccessibility::find(app.processId(), "Could not play video.*", "label").has_value())
        << JourneyAccessibility::describe(app.processId()).toStdString();
}

// A start onto a disk that is full already says so in the user's words: which folder's disk to
// free, as an export does, and no empty movie is left there.
TEST_F(FullDiskJourney, AStartOntoAFullDiskNamesTheFolderToFree)
{
    launch();
    ASSERT_FALSE(waitForMainWindow().isEmpty()) << output();
    ASSERT_NO_FATAL_FAILURE(fillDisk());
    click("New recording", "push button");
    click("Start recording", "push button");

    const QString told = QStringLiteral("Could not start recording: The disk that holds the folder “%1” is full. "
                                        "Free some space and record again.")
                             .arg(QDir(recordings()).absolutePath());
    EXPECT_TRUE(waitFor([&] {
        return JourneyAccessibility::nameOf(app.processId(), QRegularExpression::escape(told), "label").has_value();
    })) << "not told as \"" << told.toStdString() << "\"\n"
        << JourneyAccessibility::describe(app.processId()).toStdString() << output();
    EXPECT_TRUE(QDir(recordings()).entryList({"Recording-*"}, QDir::Files).isEmpty())
        << QDir(recordings()).entryList().join(", ").toStdString();
}

TEST_F(RecordingJourney, EditOnTheReadyPanelBringsTheMainWindowForward)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());

    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
    desktop().xdotool({"mousemove", "--sync", "400", "750", "sleep", "1"});
    // The panel's own stop button this time.
    const QString panel = waitForWindow(titled("Recording"));
    ASSERT_FALSE(panel.isEmpty());
    const QRect panelArea = desktop().windowGeometry(panel);
    std::optional<QRect> stop;
    waitFor([&] {
        return (stop = JourneyAccessibility::find(app.processId(), "Stop recording", "push button", panelArea))
            .has_value();
    });
    ASSERT_TRUE(stop) << "the panel shows no Stop\n" << JourneyAccessibility::describe(app.processId()).toStdString();
    clickAt(stop->center());
    ASSERT_FALSE(waitForRecording(recordings()).movie.isEmpty()) << output();

    // The user is in the other program when the recording is ready.
    activate(other);
    ASSERT_TRUE(waitFor([&] { return desktop().activeWindow() == other; }));
    const std::optional<QRect> edit = waitForControl("Edit", "push button");
    ASSERT_TRUE(edit) << "the panel offers no Edit\n" << JourneyAccessibility::describe(app.processId()).toStdString();
    clickAt(edit->center());
    EXPECT_TRUE(waitFor([&] { return desktop().activeWindow() == main; }))
        << "the active window is '" << desktop().windowTitle(desktop().activeWindow()).toStdString() << "'";
    EXPECT_TRUE(desktop().windowTitle(main).startsWith("Recording-")) << "the main window does not show the recording";
    // The recording plays on the window's key at once: no control has taken it.
    desktop().xdotool({"key", "space"});
    EXPECT_TRUE(waitForControl("Pause", "push button")) << "Space did not play the recording";
}

// The tray icon is no window to put away: it stays docked in the tray at its size through a
// recording and a screenshot, shows the recording meanwhile, and its menu stops it. The main
// window comes back where it stood.
TEST_F(RecordingJourney, TheTrayIconStaysDockedAndFollowsTheRecording)
{
    launch();
    main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    std::optional<QRect> icon;
    ASSERT_TRUE(waitFor([&] { return (icon = desktop().trayIcon(app.processId())).has_value(); }))
        << "no icon of the program was docked in the tray";
    const QSize iconSize = icon->size();
    ASSERT_GE(iconSize.width(), 16);
    ASSERT_GE(iconSize.height(), 16);
    const auto docked = [&] {
        icon = desktop().trayIcon(app.processId());
        return icon && icon->size() == iconSize;
    };
    const auto trayIconNow = [&] {
        return icon ? QStringLiteral("%1x%2").arg(icon->width()).arg(icon->height()).toStdString()
                    : std::string("not docked");
    };
    // The icon as it shows when idle, once drawn over the tray's background. The tray lays its
    // panel out again as the icon docks, which may move it: the picture is taken where the icon
    // lies now, inside the panel, and only once the icon's corner shows the panel's own colour
    // beside it (a picture from where the icon was first found may hold no icon at all).
    QImage idle;
    ASSERT_TRUE(waitFor([&] {
        const std::optional<QRect> panel = desktop().trayPanel(app.processId());
        if (!docked() || !panel || !panel->contains(*icon))
            return false;
        const QImage tray = desktop().grab(*panel);
        if (tray.size() != panel->size())
            return false;
        const QRect inTray = icon->translated(-panel->topLeft());
        std::optional<QRgb> background;
        for (const QPoint corner : {QPoint(0, 0), QPoint(tray.width() - 1, 0), QPoint(0, tray.height() - 1),
                                    QPoint(tray.width() - 1, tray.height() - 1)})
            if (!background && !inTray.contains(corner) && tray.rect().contains(corner))
                background = tray.pixel(corner);
        idle = tray.copy(inTray);
        return background && !idle.isNull() && countColour(idle.copy(0, 0, 1, 1), *background, 24) == 1
            && countColour(idle, idle.pixel(0, 0), 24) < idle.width() * idle.height() - 20;
    })) << "the tray icon shows nothing over the tray's background";
    const QRect mainFrame = desktop().windowGeometry(main);

    click("New recording", "push button");
    click("Start recording", "push button");
    ASSERT_TRUE(waitForControl("Stop recording", "push button")) << "the recording did not start\n" << output();
    ASSERT_TRUE(waitFor(docked)) << "during the recording the tray icon is " << trayIconNow();
    EXPECT_TRUE(waitFor([&] { return differ(idle, desktop().grab(*icon), 20); }))
        << "the tray icon does not show the recording";

    // Its menu opens on a click; the first line to choose while recording stops the recording
    // (when idle it would start a new one instead).
    ASSERT_FALSE(openTrayMenu().isEmpty()) << "the tray menu did not open";
    desktop().xdotool({"key", "Down", "Return"});
    ASSERT_FALSE(waitForRecording(recordings()).movie.isEmpty()) << "the tray menu did not stop the recording\n"
                                                                 << output();
    EXPECT_TRUE(waitFor(docked)) << "after the recording the tray icon is " << trayIconNow();
    EXPECT_TRUE(waitFor([&] { return !differ(idle, desktop().grab(*icon), 20); }))
        << "the tray icon still shows a recording";
    // Where it stood, or just below the recording panel that stays, where that covered its place.
    const QRect panel = desktop().windowGeometry(waitForWindow(titled("Recording")));
    const auto cameBack = [&] {
        const QRect now = desktop().windowGeometry(main);
        return now == mainFrame || (now.x() == mainFrame.x() && mainFrame.top() <= panel.bottom() && now.top() > panel.bottom());
    };
    EXPECT_TRUE(waitFor([&] { return windows(".+").contains(main) && cameBack(); }))
        << "the main window came back at " << desktop().windowGeometry(main).x() << ","
        << desktop().windowGeometry(main).y() << " instead of " << mainFrame.x() << "," << mainFrame.y();

    // A screenshot of the display after it.
    const QStringList before = windows(".+");
    desktop().xdotool({"key", "ctrl+alt+super+s"});
    chooseSegment("Capture", 2, 3);
    click("Capture display", "push button");
    ASSERT_FALSE(waitForNewWindow(before).isEmpty()) << "the display shot opened no image window\n" << output();
    EXPECT_TRUE(waitFor(docked)) << "after the screenshot the tray icon is " << trayIconNow();
}

}  // namespace
}  // namespace sablewick::journey
