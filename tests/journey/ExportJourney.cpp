// Exports as a user makes them: the export sheet, its choices, the save dialog with a typed name,
// and the file that lands where it was asked for.
#include "journey/SablewickJourney.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <csignal>

namespace sablewick::journey {
namespace {

class ExportJourney : public SablewickJourney {
protected:
    void openExportSheet()
    {
        main = launchWithMovie(2);
        ASSERT_FALSE(main.isEmpty());
        key(main, "ctrl+e");
        ASSERT_TRUE(waitForControl("Export quality", "slider")) << "Ctrl+E showed no export sheet";
    }
    // 720p: the entry above the 1080p of a fresh start in the resolution's menu, chosen with the
    // keyboard (the menu opens on the current entry).
    void chooseSmallestResolution()
    {
        ASSERT_TRUE(waitForControl("1920 × 1080 pixels.*", "label")) << "the sheet does not start at 1080p";
        click("Resolution", "combo box");
        ASSERT_TRUE(waitFor([&] { return !desktop().popups(app.processId()).isEmpty(); }))
            << "the resolution menu did not open";
        desktop().xdotool({"key", "Up", "Return"});
        ASSERT_TRUE(waitFor([&] { return JourneyAccessibility::find(app.processId(), "1280 × 720 pixels.*", "label").has_value(); }))
            << "the sheet does not show the chosen size:\n" << JourneyAccessibility::describe(app.processId()).toStdString();
    }
    // An export of a movie long enough to be still running while the journey goes on.
    void startALongExport()
    {
        main = launchWithMovie(90);
        ASSERT_FALSE(main.isEmpty());
        key(main, "ctrl+e");
        ASSERT_TRUE(waitForControl("Export quality", "slider")) << "Ctrl+E showed no export sheet";
        ASSERT_NO_FATAL_FAILURE(saveAs("Export MP4…", work() + "/long.mp4"));
    }
    // Ctrl+Q while the export's progress panel covers the window: the question that it asks.
    void pressCtrlQ()
    {
        ASSERT_TRUE(waitForControl("Export progress")) << "no progress panel\n" << output();
        desktop().xdotool({"key", "ctrl+q"});
        ASSERT_TRUE(waitForControl("Quit", "push button", 10000))
            << "Ctrl+Q asked nothing while the export ran:\n"
            << JourneyAccessibility::describe(app.processId()).toStdString();
    }
    QString main;
};

// The written file once it is complete: readable by ffprobe with a duration.
QJsonObject waitForExport(const QString& path, int milliseconds = 120000)
{
    QJsonObject described;
    waitFor(
        [&] {
            if (!QFile::exists(path))
                return false;
            described = probe(path);
            return described["format"].toObject()["duration"].toString().toDouble() > 0;
        },
        milliseconds);
    return described;
}

TEST_F(ExportJourney, AnMp4ExportHasTheChosenSizeInH264)
{
    ASSERT_NO_FATAL_FAILURE(openExportSheet());
    ASSERT_NO_FATAL_FAILURE(chooseSmallestResolution());
    const QString path = work() + "/exported.mp4";
    ASSERT_NO_FATAL_FAILURE(saveAs("Export MP4…", path));
    const QJsonObject described = waitForExport(path);
    ASSERT_FALSE(described.isEmpty()) << "no complete movie at " << path.toStdString() << "\n" << output();
    QJsonObject video;
    for (const QJsonValue& stream : described["streams"].toArray())
        if (stream.toObject()["codec_type"].toString() == "video")
            video = stream.toObject();
    EXPECT_EQ(video["codec_name"].toString().toStdString(), "h264");
    EXPECT_EQ(video["width"].toInt(), 1280);
    EXPECT_EQ(video["height"].toInt(), 720);
}

TEST_F(ExportJourney, AGifTypedWithAnMp4NameIsWrittenAsAGif)
{
    ASSERT_NO_FATAL_FAILURE(openExportSheet());
    // The format's segments, side by side: MP4, MOV, GIF.
    ASSERT_NO_FATAL_FAILURE(chooseSegment("Format", 2, 3));
    ASSERT_TRUE(waitForControl("Export GIF…", "push button", 10000)) << "GIF was not chosen";
    ASSERT_NO_FATAL_FAILURE(chooseSmallestResolution());
    ASSERT_NO_FATAL_FAILURE(saveAs("Export GIF…", work() + "/animation.mp4"));

    // Whatever name the file was given, the export ends with one.
    QString written;
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList files = QDir(work()).entryList({"animation.*"}, QDir::Files);
            written = files.size() == 1 ? work() + "/" + files.first() : QString();
            return !written.isEmpty() && !waitForExport(written, 0).isEmpty();
        },
        120000))
        << "no export was written\n" << output();
    EXPECT_EQ(QFileInfo(written).fileName().toStdString(), "animation.gif");
    const QString gif = written;
    const QJsonObject described = probe(gif);
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(6).toStdString(), "GIF89a");
    EXPECT_EQ(described["streams"].toArray().first().toObject()["codec_name"].toString().toStdString(), "gif");
}

// A movie whose data stops early (a copy cut short) says where its pictures end as it opens; the
// playhead stops there when it plays, and the export holds those pictures.
TEST_F(ExportJourney, AMovieCutShortSaysWhereItsPicturesEndAndExportsThem)
{
    const QString whole = makeMovie("whole.mp4", 6);
    const QString cut = work() + "/cut.mp4";
    QProcess remux;
    remux.start("ffmpeg", {"-v", "error", "-y", "-i", whole, "-c", "copy", "-movflags", "+faststart", cut});
    ASSERT_TRUE(remux.waitForFinished(60000) && remux.exitCode() == 0) << remux.readAllStandardError().toStdString();
    // Cut where the picture of 3 s starts: the index still lists 6 s.
    QProcess packets;
    packets.start(
        "ffprobe",
        {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,pos", "-of", "csv=p=0", cut});
    ASSERT_TRUE(packets.waitForFinished(30000));
    qint64 cutAt = -1;
    for (const QByteArray& line : packets.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2 && fields[0].toDouble() >= 3.0 - 1e-6) {
            cutAt = fields[1].toLongLong();
            break;
        }
    }
    ASSERT_GT(cutAt, 0);
    ASSERT_TRUE(QFile::resize(cut, cutAt));

    launch({cut});
    main = waitForWindow(titled("cut"));
    ASSERT_FALSE(main.isEmpty()) << output();
    ASSERT_TRUE(waitForControl("Video preview"));
    const QString told = QStringLiteral("The movie's pictures end at 00:0[23], before its stated length of 00:06\\. "
                                        "The file may be damaged or incomplete\\.");
    ASSERT_TRUE(waitForControl(told, "label")) << "the open said nothing of the missing pictures\n"
                                               << JourneyAccessibility::describe(app.processId()).toStdString();

    // Played from the start, it stops by itself where the pictures end, and meets no failure.
    click("Play", "push button");
    ASSERT_TRUE(waitForControl("Pause", "push button", 10000));
    ASSERT_TRUE(waitForControl("Play", "push button", 30000)) << "playing did not stop";
    EXPECT_TRUE(JourneyAccessibility::find(app.processId(), "00:0[23]\\.[0-9]{2}", "label").has_value())
        << JourneyAccessibility::describe(app.processId()).toStdString();
    EXPECT_FALSE(JourneyAccessibility::find(app.processId(), "Could not play video.*", "label").has_value());

    key(main, "ctrl+e");
    ASSERT_TRUE(waitForControl("Export quality", "slider")) << "Ctrl+E showed no export sheet";
    ASSERT_NO_FATAL_FAILURE(chooseSmallestResolution());
    const QString path = work() + "/cut-export.mp4";
    ASSERT_NO_FATAL_FAILURE(saveAs("Export MP4…", path));
    ASSERT_TRUE(waitForControl("Exported cut-export\\.mp4", "label", 120000))
        << JourneyAccessibility::describe(app.processId()).toStdString() << output();
    const double length = probe(path)["format"].toObject()["duration"].toString().toDouble();
    EXPECT_NEAR(length, 3.0, 0.2);
}

// Ctrl+Q while the export's progress panel covers the window asks whether to stop the export, and
// quits when the user says so.
TEST_F(ExportJourney, CtrlQWhileAnExportRunsAsksAndQuits)
{
    ASSERT_NO_FATAL_FAILURE(startALongExport());
    ASSERT_NO_FATAL_FAILURE(pressCtrlQ());
    click("Quit", "push button");
    ASSERT_TRUE(app.waitForFinished(30000)) << "the program did not quit\n" << output();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
}

// An export that failed leaves its card up with the reason until it is read, but Ctrl+Q over the
// card still quits: nothing runs that the quit would stop, so nothing is asked either.
TEST_F(ExportJourney, CtrlQOverAFailedExportQuits)
{
    main = launchWithMovie(2);
    ASSERT_FALSE(main.isEmpty());
    // The movie is damaged once it is open: the export, which reads it afresh, cannot.
    QFile movie(work() + "/clip.mp4");
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly | QIODevice::Truncate));
    movie.write(QByteArray(4096, '\0'));
    movie.close();
    key(main, "ctrl+e");
    ASSERT_TRUE(waitForControl("Export quality", "slider")) << "Ctrl+E showed no export sheet";
    ASSERT_NO_FATAL_FAILURE(saveAs("Export MP4…", work() + "/out.mp4"));
    ASSERT_TRUE(waitForControl("Export failed", {}, 60000))
        << "no failure card\n"
        << JourneyAccessibility::describe(app.processId()).toStdString() << output();
    desktop().xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(app.waitForFinished(30000)) << "Ctrl+Q did nothing over the failed export\n"
                                            << JourneyAccessibility::describe(app.processId()).toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
}

// A logout or a shutdown (SIGTERM) while an export runs: nobody is asked, the export is cancelled
// and the program ends, leaving neither the hidden movie it was writing nor a file of its name.
TEST_F(ExportJourney, ASigtermWhileAnExportRunsCancelsItAndRemovesItsHiddenMovie)
{
    ASSERT_NO_FATAL_FAILURE(startALongExport());
    const auto hiddenMovies = [&] {
        return QDir(work()).entryList({".sablewick-export-*"}, QDir::Files | QDir::Hidden);
    };
    ASSERT_TRUE(waitFor([&] { return !hiddenMovies().isEmpty(); })) << "no export under way\n" << output();

    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(30000)) << "sablewick still runs after SIGTERM\n" << output();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "SIGTERM ended the program where it stood\n" << output();
    EXPECT_EQ(hiddenMovies().join(", ").toStdString(), "") << "the cancelled export left its hidden movie";
    EXPECT_FALSE(QFileInfo::exists(work() + "/long.mp4")) << "the cancelled export wrote its file";
}

// The same while the question of a quit asked for meanwhile is open: it holds up no end that the
// desktop asks for.
TEST_F(ExportJourney, ASigtermWhileTheQuitQuestionIsOpenEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(startALongExport());
    ASSERT_NO_FATAL_FAILURE(pressCtrlQ());

    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(30000)) << "sablewick still runs after SIGTERM\n" << output();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "SIGTERM ended the program where it stood\n" << output();
    EXPECT_TRUE(QDir(work()).entryList({".sablewick-export-*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "the cancelled export left its hidden movie";
}

}  // namespace
}  // namespace sablewick::journey
