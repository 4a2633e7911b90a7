// What the program says on its error output, in the build a user runs: one line for each fault it
// works around, and debug lines only when the user asks for them.
#include "journey/SablewickJourney.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace sablewick::journey {
namespace {

class LoggingJourney : public SablewickJourney {
protected:
    static void write(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Waits until the program has said every one of `lines`; what it said so far is in `said`.
    bool waitToSay(const QStringList& lines)
    {
        return waitFor([&] {
            said += QString::fromLocal8Bit(app.readAll());
            return std::all_of(lines.begin(), lines.end(), [&](const QString& line) { return said.contains(line); });
        });
    }

    QString said;
};

TEST_F(LoggingJourney, FaultsWorkedAroundAtStartLeaveOneWarningLineEach)
{
    // Preferences cut short, and an image edit's recovery copy of a format to come.
    ASSERT_NO_FATAL_FAILURE(write(home() + "/.config/Sablewick/preferences.json", "{\"format\": 1, \"values\": {"));
    ASSERT_NO_FATAL_FAILURE(write(recovery() + "/Screenshot.sableimage.json", "{\"version\": 9}"));
    launch();
    ASSERT_FALSE(waitForMainWindow().isEmpty()) << "no main window\n" << said.toStdString();
    EXPECT_TRUE(waitToSay(
        {"sablewick.platform: warning: The preferences in", "sablewick.document: warning: The recovery copy"}))
        << said.toStdString();
    EXPECT_EQ(said.count("sablewick.platform: warning: The preferences in"), 1) << said.toStdString();
    // Said before either warning, had it been let through.
    EXPECT_FALSE(said.contains("sablewick.app: debug:")) << said.toStdString();
}

TEST_F(LoggingJourney, DebugLinesAppearWhenTheLoggingRulesTurnThemOn)
{
    extraEnvironment.insert("QT_LOGGING_RULES", "sablewick.*.debug=true");
    launch();
    EXPECT_TRUE(waitToSay({"sablewick.app: debug: Started; recovery copies lie in \"" + recovery() + "\""}))
        << said.toStdString();
}

// A failure the window tells, provoked as a user meets it; the line it must leave on stderr begins
// with `line`, under the category of the folder that met it.
class ToldFailureJourney;
struct ToldFailure {
    const char* name;
    void (ToldFailureJourney::*provoke)();
    const char* line;
};

class ToldFailureJourney : public LoggingJourney, public ::testing::WithParamInterface<ToldFailure> {
public:
    void damagedProject() { launchWithFile("Damaged.sablewick.json", "{\"version\": 1, \"movieURL\": "); }
    void projectWhoseMovieMoved()
    {
        const QByteArray movie = QUrl::fromLocalFile(work() + "/moved.mp4").toEncoded();
        // A fresh edit's settings: the keys that every project holds.
        const QByteArray settings = R"({"trimStart": 0, "trimEnd": 0, "zoomDuration": 2.2, "zoomStrength": 1.65,
            "background": {"id": "prism", "name": "Prism", "first": 4217819, "second": 13145576},
            "backgroundKind": "Gradient", "solidColor": 15265010, "aspect": "16:9", "cornerRadius": 24,
            "canvasPadding": 7.5, "shadowStrength": 0.24, "backgroundBlur": 0, "cropLeft": 0, "cropRight": 0,
            "cropTop": 0, "cropBottom": 0, "zoomEnabled": true})";
        launchWithFile("Moved.sablewick.json",
                       "{\"version\": 1, \"movieURL\": \"" + movie + "\", \"settings\": " + settings
                           + ", \"events\": []}");
    }
    void damagedImage() { launchWithFile("Damaged.png", "\x89PNG\r\n\x1a\nnot a picture"); }
    void truncatedImage()
    {
        QFile picture(noisyPicture());
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        launchWithFile("Truncated.png", picture.read(picture.size() / 2));
    }
    void exportThatCannotBeWritten()
    {
        launchWithSmallFiles({makeMovie("clip.mp4", 2)});
        const QString main = waitForWindow(titled("clip"));
        ASSERT_FALSE(main.isEmpty()) << "the movie did not open";
        ASSERT_TRUE(waitForControl("Video preview"));
        key(main, "ctrl+e");
        ASSERT_TRUE(waitForControl("Export quality", "slider")) << "Ctrl+E showed no export sheet";
        saveAs("Export MP4…", work() + "/exported.mp4");
    }
    void recordingFolderThatCannotBeMade()
    {
        ASSERT_NO_FATAL_FAILURE(write(recordings(), "a file where the folder belongs"));
        launch();
        ASSERT_FALSE(waitForMainWindow().isEmpty()) << "no main window";
        click("New recording", "push button");
        click("Start recording", "push button");
    }
    void imageExportThatCannotBeWritten()
    {
        launchWithSmallFiles({noisyPicture()});
        ASSERT_TRUE(waitForControl("Screenshot preview.*")) << "the picture did not open";
        click("Export", "push button");
        saveAs("Export PNG.*", work() + "/exported.png");
    }

private:
    // A file named on the command line, opened as the desktop's "Open with" does.
    void launchWithFile(const QString& name, const QByteArray& bytes)
    {
        ASSERT_NO_FATAL_FAILURE(write(work() + "/" + name, bytes));
        launch({work() + "/" + name});
    }
    // The program started with files no larger than a few kilobytes: every larger write fails, as
    // on a full disk or in a folder it may not write. It ignores the signal of a file grown too
    // large, as it inherits that too; the test itself writes as before.
    void launchWithSmallFiles(const QStringList& arguments)
    {
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const rlimit limit{16 * 1024, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        launch(arguments);
        std::signal(SIGXFSZ, handler);
        setrlimit(RLIMIT_FSIZE, &before);
    }
    // A picture of noise, which no encoder makes much smaller than its pixels.
    QString noisyPicture() const
    {
        QImage image(320, 240, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000);
        const QString path = work() + "/noise.png";
        image.save(path);
        return path;
    }
};

void PrintTo(const ToldFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

TEST_P(ToldFailureJourney, LeavesOneLineInItsOwnWords)
{
    ASSERT_NO_FATAL_FAILURE((this->*GetParam().provoke)());
    EXPECT_TRUE(waitToSay({GetParam().line})) << "the failure left no line\n" << said.toStdString();
    EXPECT_EQ(said.count(GetParam().line), 1) << said.toStdString();
}

const ToldFailure toldFailures[] = {
    {"DamagedProject", &ToldFailureJourney::damagedProject, "sablewick.editor: warning: Could not open project: "},
    {"ProjectWhoseMovieMoved", &ToldFailureJourney::projectWhoseMovieMoved,
     "sablewick.editor: warning: Could not open project: The project's source video could not be opened."},
    {"DamagedImage", &ToldFailureJourney::damagedImage,
     "sablewick.screenshots: warning: Could not open image: This file is not a readable image."},
    {"TruncatedImage", &ToldFailureJourney::truncatedImage,
     "sablewick.screenshots: warning: Could not open image: This file is not a readable image."},
    {"ExportThatCannotBeWritten", &ToldFailureJourney::exportThatCannotBeWritten,
     "sablewick.editor: warning: Export failed: "},
    {"RecordingFolderThatCannotBeMade", &ToldFailureJourney::recordingFolderThatCannotBeMade,
     "sablewick.recording: warning: Could not start recording: "},
    {"ImageExportThatCannotBeWritten", &ToldFailureJourney::imageExportThatCannotBeWritten,
     "sablewick.screenshots: warning: Could not write "},
};

INSTANTIATE_TEST_SUITE_P(Told, ToldFailureJourney, ::testing::ValuesIn(toldFailures),
                         [](const ::testing::TestParamInfo<ToldFailure>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sablewick::journey
