// An edit opened again, through "Continue editing" or the list of recent projects, shows its movie
// at once: the frame at the start of its trim, with the playhead there, before anything plays.
#include "journey/SablewickJourney.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace sablewick::journey {
namespace {

// One colour for each second of the movie, far enough apart that the encoder's rounding cannot
// turn one into another, in the left half of the picture; the right half is white, so that a
// picture shown at a size too small for its detail reads as neither.
const QRgb kSecondColours[] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                               0xFF8000, 0x8000FF, 0xFFFFFF, 0x000000, 0x808000, 0x008080};
constexpr int kSeconds = 12;

class ReopenJourney : public SablewickJourney {
protected:
    // A movie of flat colours, one a second.
    QString makeColourMovie() const
    {
        QStringList arguments{"-v", "error", "-y"};
        QString graph;
        for (int i = 0; i < kSeconds; ++i) {
            arguments << "-f" << "lavfi" << "-i"
                      << QStringLiteral("color=c=0x%1:s=640x360:r=30:d=1").arg(kSecondColours[i], 6, 16, QLatin1Char('0'));
            graph += QStringLiteral("[%1:v]").arg(i);
        }
        graph += QStringLiteral("concat=n=%1:v=1:a=0,drawbox=x=iw/2:y=0:w=iw/2:h=ih:color=white:t=fill[v]").arg(kSeconds);
        const QString path = work() + "/colours.mp4";
        arguments << "-filter_complex" << graph << "-map" << "[v]" << "-c:v" << "libx264" << "-preset" << "ultrafast"
                  << "-g" << "30" << "-pix_fmt" << "yuv420p" << path;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", arguments);
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            ADD_FAILURE() << "ffmpeg could not make the movie: " << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    // The colours of the preview in the middle of the movie's left half and of its right half.
    std::pair<QRgb, QRgb> previewHalves() const
    {
        const std::optional<QRect> preview = JourneyAccessibility::find(app.processId(), "Video preview");
        if (!preview)
            return {0x123456, 0x123456};
        const QImage grabbed = desktop().grab(*preview);
        if (grabbed.isNull())
            return {0x123456, 0x123456};
        const QPoint middle(grabbed.width() / 2, grabbed.height() / 2);
        const QPoint quarter(grabbed.width() / 8, 0);
        return {grabbed.pixel(middle - quarter) & 0xFFFFFF, grabbed.pixel(middle + quarter) & 0xFFFFFF};
    }
    bool previewShows(QRgb colour) const
    {
        const auto [left, right] = previewHalves();
        QImage halves(2, 1, QImage::Format_RGB32);
        halves.setPixel(0, 0, left);
        halves.setPixel(1, 0, right);
        return countColour(halves.copy(0, 0, 1, 1), colour, 48) == 1 && countColour(halves.copy(1, 0, 1, 1), 0xFFFFFF, 48) == 1;
    }
    std::string shown() const
    {
        const auto [left, right] = previewHalves();
        return (QString::number(left, 16) + " beside " + QString::number(right, 16)).toStdString();
    }

    // Types a value into one of the timeline's trim fields.
    void setTrimField(const QString& field, const QString& value)
    {
        const std::optional<QRect> at = waitForControl(field);
        ASSERT_TRUE(at) << field.toStdString() << " is not shown";
        clickAt(at->center());
        desktop().xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        desktop().xdotool({"type", "--delay", "20", value});
        desktop().xdotool({"key", "Return"});
    }

    // The colour movie trimmed to 4.00 ... 10.50, saved as a project, and the program killed
    // with the edit in its recovery file and the project in its recent list.
    void leaveATrimmedProject()
    {
        launch({makeColourMovie()});
        main = waitForWindow(titled("colours"));
        ASSERT_FALSE(main.isEmpty()) << "the movie did not open\n" << output();
        activate(main);
        ASSERT_TRUE(waitFor([&] { return previewShows(kSecondColours[0]); })) << "the preview shows " << shown();
        ASSERT_NO_FATAL_FAILURE(setTrimField("Trim start in seconds", "4"));
        ASSERT_NO_FATAL_FAILURE(setTrimField("Trim end in seconds", "10.5"));
        ASSERT_TRUE(waitFor([&] { return JourneyAccessibility::find(app.processId(), "00:04.00", "label").has_value(); }))
            << "the playhead did not follow the trim start";
        ASSERT_NO_FATAL_FAILURE(saveAs("Save project", project()));
        ASSERT_TRUE(waitFor([&] { return fileHolds(project(), "\"trimEnd\": 10.5"); })) << "the project was not saved";
        ASSERT_TRUE(waitFor([&] { return fileHolds(home() + "/.config/Sablewick/preferences.json", "reopen.json"); }))
            << "the project is not among the recent ones";
        ASSERT_TRUE(waitFor([&] {
            for (QDirIterator it(recovery(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                if (fileHolds(it.next(), "colours.mp4") && fileHolds(it.filePath(), "10.5"))
                    return true;
            return false;
        })) << "no recovery file holds the trim";
        app.kill();
        ASSERT_TRUE(app.waitForFinished(10000));
    }

    static bool fileHolds(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.read(1 << 20).contains(text);
    }

    // The frame at the trim start and the playhead there, within a second of the edit's window.
    void expectTheTrimStart(const char* how)
    {
        ASSERT_FALSE(waitForWindow(titled("colours")).isEmpty()) << how << " opened nothing\n" << output();
        // The movie is open once its name is the window's title; its frame follows within a second.
        EXPECT_TRUE(waitFor([&] { return previewShows(kSecondColours[4]); }, 1000 * SABLEWICK_JOURNEY_TIME_SCALE))
            << "after " << how << " the preview shows " << shown() << ", not the frame at 4 s";
        EXPECT_TRUE(waitFor([&] { return JourneyAccessibility::find(app.processId(), "00:04.00", "label").has_value(); }))
            << "after " << how << " the playhead is not at the trim start:\n"
            << JourneyAccessibility::describe(app.processId()).toStdString();
    }

    QString project() const { return work() + "/reopen.json"; }
    QString main;
};

TEST_F(ReopenJourney, ContinueEditingShowsTheFrameAtTheTrimStart)
{
    ASSERT_NO_FATAL_FAILURE(leaveATrimmedProject());
    launch();
    click("Continue editing", "push button");
    expectTheTrimStart("Continue editing");
}

TEST_F(ReopenJourney, ARecentProjectShowsTheFrameAtTheTrimStart)
{
    ASSERT_NO_FATAL_FAILURE(leaveATrimmedProject());
    launch();
    click("reopen", "push button");
    expectTheTrimStart("opening the recent project");
}

}  // namespace
}  // namespace sablewick::journey
