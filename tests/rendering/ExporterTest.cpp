// Real exports of tiny generated recordings, checked by decoding what was written.
#include "rendering/Exporter.h"

#include "media/AudioDecoder.h"
#include "media/MediaError.h"
#include "media/MovieWriter.h"
#include "media/VideoFrameSource.h"
#include "rendering/ExportJob.h"
#include "rendering/ExporterError.h"
#include "rendering/ExporterTemporaries.h"
#include "rendering/FrameComposer.h"
#include "rendering/FramePipeline.h"
#include "../media/MediaTestSupport.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <mutex>
#include <numeric>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace sablewick {
namespace {

// The source size is used for the recordings written here, as each scene's `sourceSize`, and as
// the default aspect in `SetUp`.
constexpr int kSourceWidth = 320;
constexpr int kSourceHeight = 180;

// A scene for `movie` with the fixed source size. Only the settings and focus points vary between
// tests.
Scene sceneOf(const QString& movie, const EditSettings& settings, const std::vector<FocusPoint>& focusPoints = {})
{
    Scene scene;
    scene.moviePath = movie;
    scene.sourceSize = QSizeF(kSourceWidth, kSourceHeight);
    scene.settings = settings;
    scene.focusPoints = focusPoints;
    return scene;
}

// A recording whose left half is red and right half blue, 30 fps, with a 440 Hz tone.
void writeSplitRecording(const std::string& path, int frames, bool withSound)
{
    // 30 fps with the fastest preset keeps writing the fixtures cheap.
    MovieWriterSettings settings;
    settings.width = kSourceWidth;
    settings.height = kSourceHeight;
    settings.frameRate = MediaTime(30, 1);
    settings.preset = "ultrafast";
    // A 440 Hz stereo tone at 0.5 amplitude, as long as the pictures (`frames / 30` seconds). Its
    // RMS of 0.5/√2 ≈ 0.354 is what the sound checks compare against.
    const AudioBuffer sound = test::tone({44100, 2}, frames / 30.0, 440, 0.5f);
    std::unique_ptr<AudioStream> audio;
    if (withSound)
        audio = std::make_unique<AudioBufferStream>(sound);
    MovieWriter writer(path, settings, std::move(audio));
    QImage frame(kSourceWidth, kSourceHeight, QImage::Format_RGB32);
    for (int i = 0; i < frames; ++i) {
        // The whole frame is filled blue, then the left half is painted red. The temporary
        // `QPainter` ends its painting at the end of the statement, before the frame is written.
        frame.fill(QColor(30, 60, 230));
        QPainter(&frame).fillRect(0, 0, kSourceWidth / 2, kSourceHeight, QColor(230, 40, 30));
        writer.writeFrame(frame);
    }
    // `finish()` writes what the encoder still holds and closes the file; without it the movie
    // would be incomplete.
    writer.finish();
}

class ExporterTest : public ::testing::Test {
protected:
    // Written once for the whole suite: a one-second split recording with sound, and a one-second
    // clip whose frames all differ.
    static void SetUpTestSuite()
    {
        // Heap-allocated because it is static: it must outlive every test and is freed in
        // `TearDownTestSuite`.
        folder = new QTemporaryDir;
        source = folder->filePath("Recording.mp4");
        writeSplitRecording(source.toStdString(), 30, true);
        moving = folder->filePath("Moving.mp4");
        MovieWriterSettings clip;
        clip.width = kSourceWidth;
        clip.height = kSourceHeight;
        clip.frameRate = MediaTime(30, 1);
        clip.preset = "ultrafast";
        test::writeClip(moving.toStdString(), clip, 30);
    }
    // Deleting the folder removes every file the suite wrote into it.
    static void TearDownTestSuite() { delete folder; }

    // A test that exports another recording leaves the shared one in place for the next.
    void TearDown() override { source = folder->filePath("Recording.mp4"); }

    // Trimming 0.2 to 0.7 gives a 0.5 s selection. At 60 fps that is the 30 frames, and the 0.5 s
    // of sound, that the mp4 test expects. 720p gives a 1280×720 canvas.
    void SetUp() override
    {
        settings.trimStart = 0.2;
        settings.trimEnd = 0.7;
        settings.sourceAspectWidth = kSourceWidth;
        settings.sourceAspectHeight = kSourceHeight;
        options.resolution = ExportResolution::p720;
    }

    // Runs an export and returns the progress values it reported, or the error's message.
    std::vector<double> run(const QString& destination, std::string* error = nullptr,
                            const std::vector<FocusPoint>& events = {})
    {
        // Values are appended under a lock so that the list stays whole whichever thread reports.
        std::vector<double> values;
        std::mutex lock;
        try {
            Exporter::export_(sceneOf(source, settings, events), destination, options, job, [&](double v) {
                std::lock_guard guard(lock);
                values.push_back(v);
            });
        } catch (const std::exception& e) {
            // With no `error` pointer any exception fails the test. Otherwise its message is
            // handed back, together with the progress reported before it.
            if (!error)
                ADD_FAILURE() << "export failed: " << e.what();
            else
                *error = e.what();
        }
        return values;
    }

    // Temporaries begin with ".sablewick-export-", a dotted name, so the listing must include
    // hidden files.
    QStringList hiddenFiles() const
    {
        return QDir(folder->path()).entryList({".sablewick-export-*"}, QDir::Files | QDir::Hidden);
    }

    // Static and shared by every test of the suite; a test that changes `source` has it restored
    // by `TearDown`.
    static inline QTemporaryDir* folder = nullptr;
    static inline QString source;
    static inline QString moving;  // every frame differs
    // Non-static, so each test starts from the values `SetUp` gives and from a job that has not
    // been cancelled.
    EditSettings settings;
    ExportOptions options;
    ExportJob job;
};

TEST_F(ExporterTest, Mp4HasComposedFramesAtSixtyFpsAndTheTrimmedSound)
{
    const QString destination = folder->filePath("out.mp4");
    const std::vector<double> progress = run(destination);
    ASSERT_FALSE(progress.empty());
    // The first report is 0.01, before any frame.
    EXPECT_DOUBLE_EQ(progress.front(), 0.01);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // 30 frames: every frame reports, the last one 0.02 + 0.93, then finishing 0.99, the rename 1.
    ASSERT_GE(progress.size(), 4u);
    // The third-last report is the last frame's (0.02 + 0.93 = 0.95), followed by 0.99 for
    // finishing.
    EXPECT_DOUBLE_EQ(progress[progress.size() - 3], 0.95);
    EXPECT_DOUBLE_EQ(progress[progress.size() - 2], 0.99);

    const test::DecodedVideo video = test::decodeVideo(destination.toStdString(), true);
    EXPECT_EQ(video.codecId, AV_CODEC_ID_H264);
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
    EXPECT_EQ(video.frameTimes.size(), 30u);
    // The 30 fps recording is exported at 60 fps.
    EXPECT_EQ(video.frameRateNum * 1.0 / video.frameRateDen, 60.0);
    EXPECT_EQ(video.colorSpace, AVCOL_SPC_BT709);
    EXPECT_TRUE(video.hasAudio);
    EXPECT_EQ(video.audioCodecId, AV_CODEC_ID_AAC);
    EXPECT_EQ(video.audioRate, 44100);
    EXPECT_EQ(video.audioChannels, 2);

    // The card sits on the default gradient: the corner is background, the centre is recording.
    const QImage& frame = video.frames.at(15);
    // 200 pixels either side of the centre column, on the middle row (x = 440 and x = 840 at y =
    // 360). These fall on the red and blue halves of the card.
    const QColor centreLeft = frame.pixelColor(1280 / 2 - 200, 360);
    const QColor centreRight = frame.pixelColor(1280 / 2 + 200, 360);
    EXPECT_GT(centreLeft.red(), 180);
    EXPECT_LT(centreLeft.blue(), 90);
    EXPECT_GT(centreRight.blue(), 180);
    EXPECT_LT(centreRight.red(), 90);

    const AudioBuffer sound = AudioDecoder::decode(destination.toStdString(), {44100, 2});
    // 0.7 − 0.2 = 0.5 s of sound, taken from the trimmed range.
    EXPECT_NEAR(sound.duration(), 0.5, 0.05);
    // The tone's RMS, 0.5/√2 ≈ 0.354.
    EXPECT_NEAR(sound.rms(), 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_F(ExporterTest, VolumesScaleTheRecordingsSound)
{
    struct Case {
        std::optional<double> volume;
        double rms;
    };
    // The full-volume RMS is 0.354. A volume of 0.5 halves it to 0.177, 1.7 still gives 0.354 (at
    // most full volume), and −0.2 gives silence (at least zero).
    const Case cases[] = {{0.5, 0.177}, {1.7, 0.354}, {-0.2, 0.0}};
    for (const Case& c : cases) {
        settings.sourceVolume = c.volume;
        const QString destination = folder->filePath("volume.mp4");
        run(destination);
        const AudioBuffer sound = AudioDecoder::decode(destination.toStdString(), {44100, 2});
        EXPECT_NEAR(sound.rms(), c.rms, 0.03) << "volume " << *c.volume;
    }
}

TEST_F(ExporterTest, MovIsHevcTaggedHvc1)
{
    options.format = ExportFormat::mov;
    const QString destination = folder->filePath("out.mov");
    run(destination);
    const test::DecodedVideo video = test::decodeVideo(destination.toStdString());
    EXPECT_EQ(video.codecId, AV_CODEC_ID_HEVC);
    // `MKTAG` packs the four characters into the tag number the decoder reports.
    EXPECT_EQ(video.codecTag, MKTAG('h', 'v', 'c', '1'));
    EXPECT_EQ(video.frameTimes.size(), 30u);
    EXPECT_TRUE(video.hasAudio);
}

TEST_F(ExporterTest, GifLastsAsLongAsTheSelectionAtItsQualitysRate)
{
    options.format = ExportFormat::gif;
    // The moving clip, so that each exported frame differs from the one before.
    source = moving;
    struct Case {
        int quality;
        size_t frames;  // 0.5 s at 8, 12 and 15 fps
    };
    // Frames are 0.5 s times the rate: 8 fps gives 4, 12 fps gives 6, and 15 fps gives 7.5, which
    // the expected count puts at 8.
    for (const Case c : {Case{0, 4}, Case{1, 6}, Case{2, 8}}) {
        options.quality = c.quality;
        const QString destination = folder->filePath("out.gif");
        const std::vector<double> progress = run(destination);
        ASSERT_GE(progress.size(), 3u);
        EXPECT_DOUBLE_EQ(progress[progress.size() - 3], 0.95);
        EXPECT_DOUBLE_EQ(progress[progress.size() - 2], 0.99);
        const test::DecodedVideo video = test::decodeVideo(destination.toStdString());
        EXPECT_EQ(video.frameTimes.size(), c.frames) << "quality " << c.quality;
        // The durations add up to 50 (`hundredths`), that is 0.5 s, the selection's length,
        // whatever the frame count.
        std::int64_t hundredths = 0;
        for (std::int64_t d : video.frameDurations)
            hundredths += d;
        EXPECT_EQ(hundredths, 50) << "quality " << c.quality;
        EXPECT_FALSE(video.hasAudio);
    }
    // Restores the shared recording for the later tests of the suite.
    source = folder->filePath("Recording.mp4");
}

TEST_F(ExporterTest, AOneFrameSelectionExportsInEveryFormatEveryTime)
{
    // Trim start and end together: the shortest selection, a single frame with sound.
    settings.trimStart = 0.4;
    // Start and end equal: the selection is a single frame.
    settings.trimEnd = 0.4;
    for (const ExportFormat format : {ExportFormat::mp4, ExportFormat::mov, ExportFormat::gif}) {
        options.format = format;
        const QString destination = folder->filePath("single." + fileExtension(format));
        // The encoders' threads make a failure come and go: several tries of each.
        for (int attempt = 0; attempt < 6; ++attempt) {
            std::string error;
            run(destination, &error);
            ASSERT_EQ(error, "") << fileExtension(format).toStdString() << " attempt " << attempt;
            EXPECT_EQ(test::decodeVideo(destination.toStdString()).frameTimes.size(), 1u)
                << fileExtension(format).toStdString() << " attempt " << attempt;
        }
    }
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_F(ExporterTest, AStillGifKeepsEveryFrameOfItsRate)
{
    const QString still = folder->filePath("Still.mp4");
    // 75 frames make a 2.5 s picture-only recording whose frames are all the same.
    writeSplitRecording(still.toStdString(), 75, false);
    source = still;
    options.format = ExportFormat::gif;
    options.quality = 2;
    settings.trimStart = 0.25;
    // 0.25 to 2.25 is 2 s; at quality 2 (15 fps) that is 30 frames and 200 hundredths.
    settings.trimEnd = 2.25;
    const QString destination = folder->filePath("still.gif");
    run(destination);
    const test::DecodedVideo gif = test::decodeVideo(destination.toStdString(), true);
    ASSERT_EQ(gif.frameTimes.size(), 30u) << "2 s at 15 frames a second";
    EXPECT_EQ(std::accumulate(gif.frameDurations.begin(), gif.frameDurations.end(), std::int64_t{0}), 200);
    // The picture never changes, so the first and last frames are the same; each one is still kept
    // as a frame of its own.
    EXPECT_EQ(gif.frames.back(), gif.frames.front());
}

// A phone recording: its pictures are stored sideways with a display matrix that turns them.
TEST_F(ExporterTest, ARotatedRecordingIsExportedUpright)
{
    const QString turned = folder->filePath("Turned.mp4");
    // A quarter turn clockwise: the red left half comes to the top.
    test::copyWithDisplayRotation(source.toStdString(), turned.toStdString(), 90);
    source = turned;
    // The sideways 320×180 stream shows as 180×320, so the aspect is given swapped.
    settings.sourceAspectWidth = kSourceHeight;  // what the editor reads as the movie's size
    settings.sourceAspectHeight = kSourceWidth;
    settings.aspect = AspectRatio::auto_;  // the canvas follows the recording's shape
    for (const ExportFormat format : {ExportFormat::mp4, ExportFormat::gif}) {
        options.format = format;
        const QString destination = folder->filePath("upright." + fileExtension(format));
        run(destination);
        const test::DecodedVideo video = test::decodeVideo(destination.toStdString(), true);
        ASSERT_FALSE(video.frames.empty());
        const QImage& frame = video.frames.front();
        SCOPED_TRACE(fileExtension(format).toStdString());
        // With the upright picture the canvas is taller than it is wide.
        EXPECT_LT(frame.width(), frame.height()) << "a portrait canvas for a portrait recording";
        // The card is filled edge to edge by the upright picture: red over blue across its width,
        // with no sideways picture letterboxed inside it.
        const int cx = frame.width() / 2, cy = frame.height() / 2, dy = frame.height() / 5, dx = frame.width() / 6;
        // Three columns across the card. A picture left sideways would show red and blue side by
        // side instead of red above blue.
        for (const int x : {cx - dx, cx, cx + dx}) {
            const QColor top = frame.pixelColor(x, cy - dy);
            const QColor bottom = frame.pixelColor(x, cy + dy);
            EXPECT_GT(top.red(), 180) << "x " << x;
            EXPECT_LT(top.blue(), 90) << "x " << x;
            EXPECT_GT(bottom.blue(), 180) << "x " << x;
            EXPECT_LT(bottom.red(), 90) << "x " << x;
        }
    }
}

TEST_F(ExporterTest, ZoomShowsTheFocusedPartOfTheRecording)
{
    options.format = ExportFormat::mp4;
    // 0 to 1 s at 60 fps gives the 60 frames expected below.
    settings.trimStart = 0;
    settings.trimEnd = 1.0;
    FocusPoint point;
    point.id = QUuid::createUuid();
    point.time = 0.1;
    // The red half covers x below 0.5 of the recording, so zooming on 0.1 fills the view with red.
    point.x = 0.1;  // well inside the red half
    point.y = 0.5;
    point.zoomStrength = 3.0;
    point.zoomDuration = 0.8;
    point.zoomTransition = 0.2;
    // Samples 40 pixels right of the centre. Unzoomed, that point lies in the card's blue half.
    auto centreIsRed = [](const QImage& frame) {
        const QColor c = frame.pixelColor(frame.width() / 2 + 40, frame.height() / 2);
        return c.red() > 180 && c.blue() < 90;
    };

    const QString plain = folder->filePath("plain.mp4");
    run(plain);
    const QString zoomed = folder->filePath("zoomed.mp4");
    run(zoomed, nullptr, {point});

    const auto plainFrames = test::decodeVideo(plain.toStdString(), true).frames;
    const auto zoomedFrames = test::decodeVideo(zoomed.toStdString(), true).frames;
    ASSERT_EQ(zoomedFrames.size(), 60u);
    // Frame 30 is 0.5 s. The zoom starts at 0.1 with a 0.2 s transition and lasts 0.8 s, so at 0.5
    // s it holds full strength.
    EXPECT_FALSE(centreIsRed(plainFrames.at(30)));
    EXPECT_TRUE(centreIsRed(zoomedFrames.at(30))) << "at 0.5 s the zoom holds the left half";
    // Frame 0 (0 s) comes before the focus point at 0.1 s.
    EXPECT_FALSE(centreIsRed(zoomedFrames.front())) << "before the focus point the view is whole";
}

TEST_F(ExporterTest, RefusesToOverwriteItsSourceUnderAnyName)
{
    const QString link = folder->filePath("link.mp4");
    const QString hardLink = folder->filePath("hard.mp4");
    // A symbolic link and a POSIX hard link: two other names for the same file.
    QFile::link(source, link);
    ASSERT_EQ(::link(source.toUtf8().constData(), hardLink.toUtf8().constData()), 0);
    // The source's bytes before the attempts, to prove that none of them wrote to it.
    const QByteArray before = [&] { QFile f(source); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The last name reaches the source only when read lexically, because no "sub" folder is ever
    // created here.
    for (const QString& destination : {source, link, hardLink, folder->filePath("./sub/../Recording.mp4")}) {
        std::string error;
        run(destination, &error);
        EXPECT_EQ(error, "Choose a different filename. An export cannot replace its source recording.")
            << destination.toStdString();
    }
    QFile f(source);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_F(ExporterTest, CancelLeavesNoFileAndKeepsAnOldDestination)
{
    const QString destination = folder->filePath("kept.mp4");
    {
        QFile f(destination);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old export");
    }
    std::string error;
    ExportJob cancelled;
    // Cancelled before the export starts.
    cancelled.cancel();
    try {
        Exporter::export_(sceneOf(source, settings), destination, options, cancelled, [](double) {});
    } catch (const ExporterFailure& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Export cancelled.");

    // Cancelled while frames are written.
    error.clear();
    try {
        // Uses the fixture's job and cancels it from the progress callback once progress passes
        // 0.3, that is, while frames are being written.
        Exporter::export_(sceneOf(source, settings), destination, options, job, [&](double v) {
            if (v > 0.3)
                job.cancel();
        });
    } catch (const ExporterFailure& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Export cancelled.");
    QFile f(destination);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old export's bytes survive both cancellations, and `hiddenFiles` shows that no temporary
    // was left either.
    EXPECT_EQ(f.readAll(), "old export");
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_F(ExporterTest, BadInputGivesItsMessage)
{
    struct Case {
        const char* what;
        std::function<void(EditSettings&, ExportOptions&, QString& src, QString& dst)> setUp;
        std::string message;  // empty: succeeds
    };
    const QString missingMusic = folder->filePath("no-such-music.m4a");
    const QString notMedia = folder->filePath("notes.txt");
    {
        QFile f(notMedia);
        f.open(QIODevice::WriteOnly);
        f.write("not a movie");
    }
    const QString soundOnly = folder->filePath("sound-only.wav");
    test::writeWav(soundOnly.toStdString(), test::tone({44100, 2}, 0.5, 440, 0.3f));
    // A folder that refuses new files. The probe below proves this on the machine running the
    // test, and records the system's own wording.
    const std::string sealedFolder = "/sys";
    std::string sealedReason;
    {
        // `O_CREAT | O_EXCL` must fail here; the reason is read from `errno`, so the expected
        // message is never hard-coded.
        const int probe = ::open((sealedFolder + "/sablewick-probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_LT(probe, 0) << sealedFolder << " took a file";
        sealedReason = std::error_code(errno, std::generic_category()).message();
    }
    const Case cases[] = {
        {"a recording without a picture", [&](EditSettings&, ExportOptions&, QString& src, QString&) { src = soundOnly; },
         "This file has no video track."},
        {"custom music without a file", [](EditSettings& s, ExportOptions&, QString&, QString&) { s.musicChoice = MusicChoice::custom; },
         "The selected music file is missing or unreadable. Choose it again."},
        {"custom music that is missing", [&](EditSettings& s, ExportOptions&, QString&, QString&) {
             s.musicChoice = MusicChoice::custom;
             s.musicFileURL = QUrl::fromLocalFile(missingMusic);
         }, "The selected music file is missing or unreadable. Choose it again."},
        {"music on the web is never opened", [](EditSettings& s, ExportOptions&, QString&, QString&) {
             s.musicChoice = MusicChoice::custom;
             s.musicFileURL = QUrl("https://example.invalid/song.mp3");
         }, "The selected music file is missing or unreadable. Choose it again."},
        {"a GIF ignores the music", [](EditSettings& s, ExportOptions& o, QString&, QString&) {
             s.musicChoice = MusicChoice::custom;
             // A GIF has no sound, so custom music without a file still lets it succeed (empty
             // message).
             o.format = ExportFormat::gif;
         }, ""},
        {"a missing recording", [&](EditSettings&, ExportOptions&, QString& src, QString&) { src = folder->filePath("gone.mp4"); },
         "Could not read the source video."},
        {"a file that is no movie", [&](EditSettings&, ExportOptions&, QString& src, QString&) { src = notMedia; },
         "Could not read the source video."},
        {"a folder that does not exist", [&](EditSettings&, ExportOptions&, QString&, QString& dst) {
             // The message names the missing parent folder and the system's reason.
             dst = folder->filePath("missing-folder/out.mp4");
         }, "Could not write to the folder “" + folder->filePath("missing-folder").toStdString()
                + "”: No such file or directory."},
        {"a file where the folder should be", [&](EditSettings&, ExportOptions&, QString&, QString& dst) {
             // The parent "folder" is a regular file, so the system answers "Not a directory".
             dst = notMedia + "/out.mp4";
         }, "Could not write to the folder “" + notMedia.toStdString() + "”: Not a directory."},
        {"a GIF into a file where the folder should be", [&](EditSettings&, ExportOptions& o, QString&, QString& dst) {
             o.format = ExportFormat::gif;
             dst = notMedia + "/out.gif";
         }, "Could not write to the folder “" + notMedia.toStdString() + "”: Not a directory."},
        // A folder that refuses even the superuser, in the words the system gives for it.
        {"a folder the system does not let anyone write", [&](EditSettings&, ExportOptions&, QString&, QString& dst) {
             dst = QString::fromStdString(sealedFolder) + "/out.mp4";
         }, "Could not write to the folder “" + sealedFolder + "”: " + sealedReason + "."},
    };
    for (const Case& c : cases) {
        // Copies, so each case starts from the fixture's values rather than the previous case's
        // changes.
        EditSettings s = settings;
        ExportOptions o = options;
        QString src = source;
        // The default destination; only the successful case writes to it.
        QString dst = folder->filePath("bad-input.out");
        c.setUp(s, o, src, dst);
        std::string error;
        try {
            // A fresh job for each case, so that no cancelled state carries over.
            ExportJob fresh;
            Exporter::export_(sceneOf(src, s), dst, o, fresh, [](double) {});
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.message) << c.what;
        // Removes whatever a case may have written, so that the next one starts without it.
        QFile::remove(dst);
    }
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

// A destination on a disk without room fails with the folder whose disk is full, in every format,
// and leaves nothing behind there.
TEST_F(ExporterTest, AFullDiskIsNamedWithTheFolderItHolds)
{
    // A 16 KiB tmpfs; mounting it needs root, so without root the test is skipped.
    test::SmallDisk disk(16 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    for (const ExportFormat format : {ExportFormat::mp4, ExportFormat::mov, ExportFormat::gif}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        options.format = format;
        std::string error;
        try {
            ExportJob fresh;
            Exporter::export_(sceneOf(moving, settings), disk.filePath(QStringLiteral("out.") + fileExtension(format)),
                              options, fresh, [](double) {});
        } catch (const ExporterFailure& failure) {
            // A full disk is reported as `writeFailed`, with the message naming the folder on that
            // disk.
            EXPECT_EQ(failure.error(), ExporterError::writeFailed);
            error = failure.what();
        }
        EXPECT_EQ(error,
                  "The disk that holds the folder “" + disk.path().toStdString()
                      + "” is full. Free some space and export again.");
        // Nothing is left on the small disk, hidden temporaries included.
        EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A recording whose data ends early (cut before the export, or while it runs) fails with where its
// pictures end, in every format, rather than exporting its last picture frozen as a success.
TEST_F(ExporterTest, ARecordingWhosePicturesEndEarlyFailsWithWhereTheyEnd)
{
    settings.trimStart = 0;
    // The selection covers the movie's whole stated length of 3 s.
    settings.trimEnd = 3;
    const std::string tooShort =
        "The movie's pictures end at 00:01, before its stated length of 00:03. The file may be damaged or incomplete.";
    struct Case {
        const char* what;
        ExportFormat format;
        bool cutWhileExporting;
    };
    for (const Case c : {Case{"mp4", ExportFormat::mp4, false}, Case{"gif", ExportFormat::gif, false},
                         Case{"mp4 cut while exporting", ExportFormat::mp4, true}}) {
        SCOPED_TRACE(c.what);
        source = folder->filePath("Cut.mp4");
        // Rewritten for each case because a cut shortens the file; it is removed at the end of the
        // loop.
        test::writeIndexedMovie(source.toStdString(), 3.0);
        if (!c.cutWhileExporting)
            test::cutMovie(source.toStdString(), 1.0);
        options.format = c.format;
        const QString destination = folder->filePath(QStringLiteral("cut.") + fileExtension(c.format));
        std::string error;
        // Ensures the cut during the export happens exactly once, and proves afterwards that it
        // happened.
        bool cut = false;
        try {
            ExportJob fresh;
            Exporter::export_(sceneOf(source, settings), destination, options, fresh, [&](double value) {
                // The first frames are written: the decoder holds only a few more, and the rest
                // of the file goes. (Progress comes on the exporting thread.)
                if (c.cutWhileExporting && !cut && value > 0.01) {
                    cut = true;
                    test::cutMovie(source.toStdString(), 1.5);
                }
            });
        } catch (const ExporterFailure& failure) {
            // Pictures that end early are reported as `readerUnavailable`.
            EXPECT_EQ(failure.error(), ExporterError::readerUnavailable);
            error = failure.what();
        }
        EXPECT_EQ(cut, c.cutWhileExporting);
        EXPECT_EQ(error, tooShort);
        // No destination file appears, not even a partial one.
        EXPECT_FALSE(QFile::exists(destination));
        EXPECT_TRUE(hiddenFiles().isEmpty());
        QFile::remove(source);
    }
}

// The pipeline alone: frames in order as a single thread would compose them, and every way a
// stage can fail ends run() with that failure instead of a hang or a stray thread.
TEST_F(ExporterTest, PipelineDeliversFramesInOrderAndEndsOnAnyStageFailure)
{
    // The single-threaded reference: each pipeline frame is compared with this compositor's
    // output.
    const auto composer = Compositor::make(sceneOf(source, settings), QSize(320, 180));
    // Frame index to time at 30 fps: frame 3 is at 0.1 s.
    const auto timeOf = [](std::int64_t i) { return static_cast<double>(i) / 30.0; };
    constexpr std::int64_t kCount = 24;

    VideoFrameSource frames(moving.toStdString());
    std::int64_t expectedIndex = 0;
    const FramePipeline images{moving, *composer, job, 3, false, timeOf};
    // `run` hands over indexes 0 to 23 in order; the `ASSERT` fails at the first frame out of
    // order.
    images.run(kCount, [&](std::int64_t index, const ComposedFrame& frame) {
        ASSERT_EQ(index, expectedIndex++);
        // Each frame must equal the composition of the picture that `frameAt` returns for its
        // time.
        EXPECT_EQ(frame.image, composer->compose(frames.frameAt(timeOf(index)).image, timeOf(index))) << index;
    });
    EXPECT_EQ(expectedIndex, kCount);

    struct Case {
        const char* what;
        QString source;
        std::function<void(std::int64_t, ExportJob&)> consume;
        std::string expected;  // what() of the exception run() throws
        std::int64_t consumed;  // frames handed on before it
    };
    const QString missing = folder->filePath("missing.mp4");
    // Indexes 0 to 5 are handed over before the consumer throws at 5, so 6 are consumed.
    const std::vector<Case> cases{
        {"the consumer throws", moving,
         [](std::int64_t index, ExportJob&) {
             if (index == 5)
                 throw std::runtime_error("consumer failed");
         },
         "consumer failed", 6},
        {"cancelled while consuming", moving,
         [](std::int64_t index, ExportJob& cancel) {
             // The job is cancelled while frame 2 is consumed. No later frame is handed over, so 3
             // are consumed and `run` throws the cancelled failure.
             if (index == 2)
                 cancel.cancel();
         },
         ExporterFailure(ExporterError::cancelled).what(), 3},
    };
    for (const Case& c : cases) {
        // Both the RGB path and the 4:2:0 path must end the same way.
        for (const bool yuv : {false, true}) {
            ExportJob fresh;
            const FramePipeline pipeline{c.source, *composer, fresh, 4, yuv, timeOf};
            std::int64_t consumed = 0;
            std::string error;
            try {
                pipeline.run(kCount, [&](std::int64_t index, const ComposedFrame&) {
                    ++consumed;
                    c.consume(index, fresh);
                });
            } catch (const std::exception& e) {
                error = e.what();
            }
            EXPECT_EQ(error, c.expected) << c.what << (yuv ? " (4:2:0)" : "");
            EXPECT_EQ(consumed, c.consumed) << c.what;
        }
    }

    // A recording that cannot be opened fails on the decoding thread.
    ExportJob fresh;
    // The missing file fails while it is being decoded, and `run` rethrows that `MediaError`
    // instead of handing over any frame.
    const FramePipeline unreadable{missing, *composer, fresh, 2, true, timeOf};
    EXPECT_THROW(unreadable.run(kCount, [](std::int64_t, const ComposedFrame&) { ADD_FAILURE() << "a frame of nothing"; }),
                 MediaError);
}

// The encoder's frames read the decoder's planes and convert only the rows they use, a band at a
// time; they must be the frames composed from the frame source's pictures, bit for bit: at rest,
// while zooming, with the pointer drawn, and on canvases larger and smaller than the recording.
TEST_F(ExporterTest, EncoderFramesFromTheDecodersPlanesEqualThoseFromItsPictures)
{
    FocusPoint point;
    point.id = QUuid::createUuid();
    point.time = 0.1;
    point.x = 0.3;
    point.y = 0.6;
    point.zoomStrength = 2.5;
    point.zoomDuration = 0.6;
    point.zoomTransition = 0.2;
    settings.shadowStrength = 0.5;
    Scene scene = sceneOf(moving, settings, {point});
    // Two pointer samples and an editable pointer, so that the pointer is drawn into the frames
    // being compared.
    scene.pointerSamples = std::make_shared<const std::vector<PointerSample>>(
        std::vector<PointerSample>{{0, 0.2, 0.8, true}, {1, 0.8, 0.1, true}});
    scene.editablePointer = true;
    // Times before the focus point, in the zoom's transition, while it holds, and after it ends.
    const std::vector<double> times{0.0, 0.15, 0.3, 0.5, 0.95};

    // The rows themselves, in bands of any even height and the last band of what is left.
    VideoFrameSource planes(moving.toStdString()), pictures(moving.toStdString());
    // One converter reused across every band and time.
    PictureRowConverter converter;
    for (const double t : times) {
        const DecodedPicture picture = planes.pictureAt(t);
        ASSERT_TRUE(picture.hasPlanes()) << "a 4:2:0 recording is read from its planes";
        const QImage expected = pictures.frameAt(t).image;
        ASSERT_EQ(picture.size(), expected.size());
        // With 180 rows, bands of 34 give five full bands and a last one of 10. Every band starts
        // on an even row.
        for (const int band : {2, 16, 34}) {
            QImage rows(expected.size(), QImage::Format_RGB32);
            for (int top = 0; top < rows.height(); top += band)
                picture.convertRows(top, std::min(band, rows.height() - top), rows.scanLine(top), rows.bytesPerLine(),
                                    converter);
            EXPECT_EQ(rows, expected) << "bands of " << band << " rows at " << t;
        }
    }
    QImage row(kSourceWidth, 2, QImage::Format_RGB32);
    // A band that starts on odd row 1 must throw.
    EXPECT_THROW(planes.pictureAt(0.5).convertRows(1, 2, row.bits(), row.bytesPerLine(), converter), MediaError)
        << "bands start on whole row pairs";

    // Canvases larger than, equal to and smaller than the recording. For 158×92 the chroma planes
    // are 79×46.
    for (const QSize canvas : {QSize(1280, 720), QSize(320, 180), QSize(158, 92)}) {
        const FrameComposer composer(scene, canvas, {}, false);
        VideoFrameSource fromPlanes(moving.toStdString()), fromPictures(moving.toStdString());
        // Chroma sizes round up, so an odd width or height still gets a chroma sample for its last
        // column or row.
        const int w = canvas.width(), h = canvas.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
        for (const double t : times) {
            // Filled with different values, so that a sample left unwritten on either side shows.
            std::vector<uint8_t> y(size_t(w * h), 0), u(size_t(cw * ch), 0), v(u);
            // One side is filled with 0 and the other with 255.
            std::vector<uint8_t> y2(y.size(), 255), u2(u.size(), 255), v2(v.size(), 255);
            // The luma stride is the width, and each chroma plane's stride is its width in
            // samples.
            composer.composeYuv420(fromPlanes.pictureAt(t), t, {y.data(), u.data(), v.data(), w, cw, cw});
            composer.composeYuv420(fromPictures.frameAt(t).image, t, {y2.data(), u2.data(), v2.data(), w, cw, cw});
            EXPECT_TRUE(y == y2 && u == u2 && v == v2) << w << "x" << h << " at " << t;
        }
    }
}

// A recording whose width is no multiple of the conversion's groups of pixels (a tall movie's, or
// one cut to fit a canvas): its rows are converted into room that takes the conversion's stores.
TEST_F(ExporterTest, EncoderFramesFromPlanesOfAnyWidthEqualThoseFromItsPictures)
{
    // Neither 200 nor 1918 is a multiple of the conversion's groups of pixels.
    for (const QSize size : {QSize(200, 120), QSize(1918, 40)}) {
        const QString narrow = folder->filePath(QStringLiteral("Width%1.mp4").arg(size.width()));
        MovieWriterSettings clip;
        clip.width = size.width();
        clip.height = size.height();
        clip.frameRate = MediaTime(30, 1);
        clip.preset = "ultrafast";
        test::writeClip(narrow.toStdString(), clip, 10);
        Scene scene = sceneOf(narrow, settings);
        scene.sourceSize = QSizeF(size);
        // A canvas 40 pixels larger each way, so the whole recording is composed into it with a
        // margin.
        const FrameComposer composer(scene, QSize(size.width() + 40, size.height() + 40), {}, false);
        VideoFrameSource fromPlanes(narrow.toStdString()), fromPictures(narrow.toStdString());
        const int w = size.width() + 40, h = size.height() + 40, cw = (w + 1) / 2, ch = (h + 1) / 2;
        for (const double t : {0.0, 0.2}) {
            ASSERT_TRUE(fromPlanes.pictureAt(t).hasPlanes());
            std::vector<uint8_t> y(size_t(w * h), 0), u(size_t(cw * ch), 0), v(u);
            std::vector<uint8_t> y2(y.size(), 255), u2(u.size(), 255), v2(v.size(), 255);
            composer.composeYuv420(fromPlanes.pictureAt(t), t, {y.data(), u.data(), v.data(), w, cw, cw});
            composer.composeYuv420(fromPictures.frameAt(t).image, t, {y2.data(), u2.data(), v2.data(), w, cw, cw});
            EXPECT_TRUE(y == y2 && u == u2 && v == v2) << size.width() << " wide at " << t;
        }
    }
}

TEST(ExporterRulesTest, FrameCountsAndProgressReports)
{
    // A selection shorter than a frame still gives 1 frame; otherwise the count is seconds × 60 (2
    // s gives 120, 10 s gives 600).
    EXPECT_EQ(Exporter::movieFrameCount(0.01), 1);
    EXPECT_EQ(Exporter::movieFrameCount(2.0), 120);
    EXPECT_EQ(Exporter::movieFrameCount(10.0), 600);
    // 600 frames report on frames 0, 6, 12, ... and on the last one.
    EXPECT_TRUE(Exporter::movieFrameProgress(0, 600).has_value());
    EXPECT_FALSE(Exporter::movieFrameProgress(5, 600).has_value());
    EXPECT_TRUE(Exporter::movieFrameProgress(6, 600).has_value());
    // The last frame reports 0.95 whatever the count.
    EXPECT_DOUBLE_EQ(*Exporter::movieFrameProgress(599, 600), 0.95);
    EXPECT_DOUBLE_EQ(*Exporter::movieFrameProgress(119, 120), 0.95);
    // With 120 frames, every frame reports.
    for (int i = 0; i < 120; ++i)
        EXPECT_TRUE(Exporter::movieFrameProgress(i, 120).has_value());
    // The temporary is hidden in the destination's own folder and takes the format's extension
    // (".mov" here, though the destination ends in ".mp4").
    const QString temporary = Exporter::temporaryPath("/videos/Demo.mp4", ExportFormat::mov);
    EXPECT_TRUE(temporary.startsWith("/videos/.sablewick-export-"));
    EXPECT_TRUE(temporary.endsWith(".mov"));
    // Its maker, this process, is read back from the name.
    const std::optional<ExporterTemporaries::Owner> owner = ExporterTemporaries::owner(QFileInfo(temporary).fileName());
    ASSERT_TRUE(owner) << temporary.toStdString();
    EXPECT_EQ(owner->processId, getpid());
    EXPECT_EQ(owner->computer, ExporterTemporaries::computer());
    // Each call gives a new name.
    EXPECT_NE(temporary, Exporter::temporaryPath("/videos/Demo.mp4", ExportFormat::mov));
}

}  // namespace
}  // namespace sablewick
