/*
 * Exercises the interaction soundtrack: the Key that InteractionSoundtrack builds from edit
 * settings and focus events, and render, which writes a stereo 16-bit WAV file into the cache
 * folder. The fixture points XDG_CACHE_HOME at a fresh temporary folder for each test, so files()
 * sees only that test's output. renderBytes renders a key, reads the file and deletes it. The
 * tests check the header bytes, compare samples against a closed-form note envelope, cover the
 * error paths, and cancel a job from a second thread.
 */
#include "rendering/InteractionSoundtrack.h"

#include "rendering/ExportJob.h"
#include "rendering/ExporterError.h"
#include "support/TemporaryEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include <unistd.h>

namespace sablewick {
namespace {

using InteractionSoundtrack::Key;

// Each call gets a fresh random id, so two events built with the same time and kind still differ
// as values.
FocusPoint event(double time, FocusKind kind)
{
    FocusPoint p;
    p.id = QUuid::createUuid();
    p.time = time;
    p.x = 0.5;
    p.y = 0.5;
    p.kind = kind;
    return p;
}

// Sets only the trim range, style and music. The click and typing switches keep their defaults,
// which the key test below shows are both on.
Key keyFor(double start, double end, std::vector<FocusPoint> events,
           InteractionSoundStyle style = InteractionSoundStyle::musical,
           MusicChoice music = MusicChoice::none)
{
    EditSettings settings;
    settings.trimStart = start;
    settings.trimEnd = end;
    settings.interactionSoundStyle = style;
    settings.musicChoice = music;
    return Key(settings, events);
}

class InteractionSoundtrackTest : public ::testing::Test {
protected:
    // Redirects the cache root so that render writes inside the temporary folder rather than the
    // real user cache.
    void SetUp() override { environment.set("XDG_CACHE_HOME", folder.path().toStdString()); }

    // The soundtracks live in the program's own cache folder.
    QString soundtracks() const { return folder.path() + "/Sablewick"; }
    // Lists regular files only. Tests use it to assert that failed or cancelled renders leave
    // nothing behind.
    QStringList files() const { return QDir(soundtracks()).entryList(QDir::Files); }

    // Deletes the file after reading it, so the cache folder stays empty between renders. If the
    // open fails, the test is marked failed but carries on, and readAll then returns an empty
    // array.
    QByteArray renderBytes(const Key& key)
    {
        ExportJob job;
        const QString path = InteractionSoundtrack::render(key, job);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        QFile::remove(path);
        return bytes;
    }

    QTemporaryDir folder;
    test::ScopedEnvironment environment;
};

// Builds the value from the highest byte down, so the bytes 10 00 00 00 at the given offset yield
// 16.
std::uint32_t le32(const QByteArray& bytes, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(bytes[at + i]);
    return v;
}

std::uint16_t le16(const QByteArray& bytes, int at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

// Left and right sample of one frame.
std::pair<int, int> frameAt(const QByteArray& bytes, int frame)
{
    // The header is 44 bytes and each frame takes 4: a left then a right 16-bit sample. The int16
    // cast restores the sign of negative samples.
    return {std::int16_t(le16(bytes, 44 + frame * 4)), std::int16_t(le16(bytes, 44 + frame * 4 + 2))};
}

// The expected root comes from the bar index, which is the time divided by the bar length,
// stepping through four roots. For glass, 0 and 2.49 s fall in bar 0 (57), 2.5 s in bar 1 (53),
// 7.5 s in bar 3 (55), and 10.0 s in bar 4, which wraps back to 57. None at -3 s expects 48, the
// same root that none plays at time 0.
TEST(MusicKeyTest, BarRootsFollowEachTracksTempo)
{
    struct Row {
        MusicChoice music;
        double time;
        int root;
    };
    // Glass: 96 BPM, 2.5 s to the bar. Drift: 76 BPM, 3.158 s to the bar.
    for (const Row& row : std::vector<Row>{{MusicChoice::glass, 0, 57},
                                           {MusicChoice::glass, 2.49, 57},
                                           {MusicChoice::glass, 2.5, 53},
                                           {MusicChoice::glass, 7.5, 55},
                                           {MusicChoice::glass, 10.0, 57},
                                           {MusicChoice::drift, 3.2, 46},
                                           {MusicChoice::pulse, 0, 45},
                                           {MusicChoice::motion, 6.0, 50},
                                           {MusicChoice::none, 2.5, 53},
                                           {MusicChoice::custom, 5.0, 57},
                                           {MusicChoice::none, -3.0, 48}}) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(accentNote(row.music, row.time), row.root);
    }
    EXPECT_EQ(musicKey(MusicChoice::daylight).tempo, 110);
    EXPECT_EQ(musicKey(MusicChoice::bloom).roots, (std::array<int, 4>{48, 53, 57, 55}));
}

// Expects the key to drop manual events, NaN and infinite times, and events outside the trim. The
// range is inclusive at the start (0.2 is kept) and exclusive at the end (3.0 is dropped). The
// survivors are sorted by time.
TEST_F(InteractionSoundtrackTest, KeyKeepsTheSoundingEventsInTimeOrder)
{
    const auto click = event(1.0, FocusKind::click);
    const auto typing = event(0.5, FocusKind::typing);
    const auto atStart = event(0.2, FocusKind::click);
    const auto atEnd = event(3.0, FocusKind::click);
    const auto manual = event(1.5, FocusKind::manual);
    const auto notANumber = event(std::numeric_limits<double>::quiet_NaN(), FocusKind::click);
    const auto infinite = event(-std::numeric_limits<double>::infinity(), FocusKind::click);
    const std::vector<FocusPoint> all{click, typing, atStart, atEnd, manual, notANumber, infinite};

    EditSettings settings;
    settings.trimStart = 0.2;
    settings.trimEnd = 3.0;
    const Key key(settings, all);
    EXPECT_EQ(key.events, (std::vector<FocusPoint>{atStart, typing, click}));
    EXPECT_EQ(key.style, InteractionSoundStyle::musical);
    EXPECT_EQ(key.music, MusicChoice::none);
    EXPECT_TRUE(key.clicks && key.typing);

    // With click sounds off, only the typing event survives. With typing sounds off, only the two
    // clicks survive.
    settings.clickSounds = false;
    EXPECT_EQ(Key(settings, all).events, std::vector<FocusPoint>{typing});
    settings.clickSounds = true;
    settings.typingSounds = false;
    EXPECT_EQ(Key(settings, all).events, (std::vector<FocusPoint>{atStart, click}));
}

// A change to any event field, such as zoomStrength, or to the trim, style or music must make two
// keys unequal.
TEST_F(InteractionSoundtrackTest, KeysCompareEveryFieldOfEveryEvent)
{
    const auto click = event(1.0, FocusKind::click);
    auto overridden = click;
    overridden.zoomStrength = 2;
    EXPECT_EQ(keyFor(0, 3, {click}), keyFor(0, 3, {click}));
    EXPECT_NE(keyFor(0, 3, {click}), keyFor(0, 3, {overridden}));
    EXPECT_NE(keyFor(0, 3, {click}), keyFor(0, 4, {click}));
    EXPECT_NE(keyFor(0, 3, {click}), keyFor(0, 3, {click}, InteractionSoundStyle::tactile));
    EXPECT_NE(keyFor(0, 3, {click}),
              keyFor(0, 3, {click}, InteractionSoundStyle::musical, MusicChoice::glass));
}

// Zero-length, reversed, overlong and NaN ranges all raise the same invalidDuration error with the
// same message. None of them creates a file.
TEST_F(InteractionSoundtrackTest, RefusesEmptyAndOverlongSelections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [start, end] : std::vector<std::pair<double, double>>{
             {2, 2}, {3, 2}, {0, 33554.4316484375}, {0, nan}, {nan, 1}}) {
        ExportJob job;
        try {
            InteractionSoundtrack::render(keyFor(start, end, {}), job);
            ADD_FAILURE() << start << " " << end;
        } catch (const SoundtrackFailure& failure) {
            EXPECT_EQ(failure.error(), SoundtrackError::invalidDuration);
            EXPECT_STREQ(failure.what(), "This selection is too long for an interaction "
                                         "soundtrack. Shorten the trim range.");
        }
    }
    EXPECT_TRUE(files().isEmpty());
}

// Rendering the same key twice must give two distinct paths. The trailing uppercase hex groups
// differ per file, while the process id lets a later launch spot files left over by other
// processes.
TEST_F(InteractionSoundtrackTest, WritesACanonicalWaveFileInTheCacheFolder)
{
    ExportJob job;
    const QString first = InteractionSoundtrack::render(keyFor(5, 6, {}), job);
    const QString second = InteractionSoundtrack::render(keyFor(5, 6, {}), job);
    EXPECT_NE(first, second);
    // Named after this process, so that a later launch can tell whether it is a leftover.
    const QRegularExpression name("^Sablewick-interactions-[0-9a-f]{8}-" + QString::number(getpid())
                                  + "-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$");
    EXPECT_TRUE(name.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(soundtracks()).absoluteFilePath());

    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One second: 32000 frames, 128000 bytes after the 44-byte header.
    ASSERT_EQ(bytes.size(), 44 + 128000);
    EXPECT_EQ(bytes.left(4), "RIFF");
    // The RIFF size counts everything after its own field: the 36 remaining header bytes plus the
    // data.
    EXPECT_EQ(le32(bytes, 4), 36u + 128000u);
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    // PCM format 1, 2 channels, and 32000 Hz. The byte rate is 32000 × 2 channels × 2 bytes =
    // 128000, with a block align of 4 and 16 bits per sample.
    EXPECT_EQ(le16(bytes, 20), 1);
    EXPECT_EQ(le16(bytes, 22), 2);
    EXPECT_EQ(le32(bytes, 24), 32000u);
    EXPECT_EQ(le32(bytes, 28), 128000u);
    EXPECT_EQ(le16(bytes, 32), 4);
    EXPECT_EQ(le16(bytes, 34), 16);
    EXPECT_EQ(bytes.mid(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), 128000u);
    // No events: silence.
    EXPECT_EQ(bytes.mid(44).count('\0'), 128000);

    // A fraction of a frame rounds up.
    EXPECT_EQ(renderBytes(keyFor(0, 1.00001, {})).size(), 44 + 32001 * 4);
}

// MIDI 72 is 440 × 2^(3/12) ≈ 523.25 Hz. The expected value uses a 2 ms linear attack, e^(−22τ)
// decay and a 0.18 second harmonic, with a 15 ms release that reaches zero at 0.22 s. It is
// soft-clipped by tanh at gain 0.32, with the left channel at 0.96 of the right, and scaled to
// 30000.
TEST_F(InteractionSoundtrackTest, ClickSoundsOnTheBarRootTwoOctavesUp)
{
    // A click exactly at the start sounds at time 0; music none: root 48, so MIDI 72.
    const QByteArray bytes = renderBytes(keyFor(2, 3, {event(2, FocusKind::click)}));
    const double omega = 2 * std::numbers::pi * 440 * std::pow(2.0, (72 - 69) / 12.0);
    // At k = 64, τ = 0.002, so the attack has just reached 1. At k = 7000, τ ≈ 0.21875, so the
    // release factor is about 0.083.
    for (const int k : {1, 40, 64, 1000, 5000, 7000}) {
        SCOPED_TRACE(k);
        const double tau = k / 32000.0;
        const double attack = std::min(tau / 0.002, 1.0);
        const double release = std::min((0.22 - tau) / 0.015, 1.0);
        const double v = std::exp(-22 * tau) * release * attack *
                         (std::sin(omega * tau) + 0.18 * std::sin(2 * omega * tau));
        const auto [left, right] = frameAt(bytes, k);
        EXPECT_NEAR(left, std::round(std::tanh(0.96 * 0.32 * v) * 30000), 1);
        EXPECT_NEAR(right, std::round(std::tanh(0.32 * v) * 30000), 1);
    }
    // Frame 0 has τ = 0 and so an attack factor of 0. Frame 7040 is exactly 0.22 s, where the
    // release factor is 0.
    EXPECT_EQ(frameAt(bytes, 0), std::make_pair(0, 0));
    // The note lasts 0.22 s.
    EXPECT_EQ(frameAt(bytes, 7040), std::make_pair(0, 0));
    int peak = 0;
    for (int k = 0; k < 32000; ++k)
        peak = std::max(peak, std::abs(frameAt(bytes, k).second));
    EXPECT_GT(peak, 5000);
    // Because tanh stays below 1, a sample can never exceed 30000.
    EXPECT_LE(peak, 30000);
}

// Dropping an event must leave the bytes identical to rendering without it. Typing 0.35 s apart
// must sound twice, so the typing gap lies between 0.2 and 0.35 s.
TEST_F(InteractionSoundtrackTest, CloseEventsAreDroppedAndTheRootFollowsTheBar)
{
    // Clicks 0.05 s apart: only the first sounds. Typing 0.2 s apart: only the first burst.
    EXPECT_EQ(renderBytes(keyFor(0, 1, {event(0.1, FocusKind::click), event(0.15, FocusKind::click)})),
              renderBytes(keyFor(0, 1, {event(0.1, FocusKind::click)})));
    EXPECT_EQ(renderBytes(keyFor(0, 1, {event(0.1, FocusKind::typing), event(0.3, FocusKind::typing)})),
              renderBytes(keyFor(0, 1, {event(0.1, FocusKind::typing)})));
    EXPECT_NE(renderBytes(keyFor(0, 1, {event(0.1, FocusKind::typing), event(0.35, FocusKind::typing)})),
              renderBytes(keyFor(0, 1, {event(0.1, FocusKind::typing)})));

    // None and custom share the default row; glass plays other roots.
    // In the third bar (96 BPM): root 57 for none and custom, 48 for glass.
    const auto inThirdBar = std::vector{event(5.1, FocusKind::click)};
    const QByteArray none = renderBytes(keyFor(0, 6, inThirdBar));
    EXPECT_EQ(none, renderBytes(keyFor(0, 6, inThirdBar, InteractionSoundStyle::musical,
                                       MusicChoice::custom)));
    EXPECT_NE(none, renderBytes(keyFor(0, 6, inThirdBar, InteractionSoundStyle::musical,
                                       MusicChoice::glass)));
    // Tactile sounds ignore the music.
    EXPECT_EQ(renderBytes(keyFor(0, 6, inThirdBar, InteractionSoundStyle::tactile)),
              renderBytes(keyFor(0, 6, inThirdBar, InteractionSoundStyle::tactile,
                                 MusicChoice::glass)));
    EXPECT_NE(none, renderBytes(keyFor(0, 6, inThirdBar, InteractionSoundStyle::tactile)));
}

// 20 ms is 640 frames, so the fade covers frames 31360 to 31999. The click starts at frame 28800,
// and frames 29100 to 31000 fall before the fade. The last millisecond is frames 31968 to 31999.
TEST_F(InteractionSoundtrackTest, TheLastTwentyMillisecondsFadeToSilence)
{
    // A click 0.1 s before the end is cut at the last frame and faded.
    const QByteArray bytes = renderBytes(keyFor(0, 1, {event(0.9, FocusKind::click)}));
    ASSERT_EQ(bytes.size(), 44 + 128000);
    EXPECT_LE(std::abs(frameAt(bytes, 31999).second), 3);
    int loudBeforeFade = 0;
    for (int k = 29100; k < 31000; ++k)
        loudBeforeFade = std::max(loudBeforeFade, std::abs(frameAt(bytes, k).second));
    int loudInLastMillisecond = 0;
    for (int k = 31968; k < 32000; ++k)
        loudInLastMillisecond = std::max(loudInLastMillisecond, std::abs(frameAt(bytes, k).second));
    EXPECT_GT(loudBeforeFade, 3000);
    EXPECT_LT(loudInLastMillisecond, loudBeforeFade / 10);
}

// A job cancelled in advance must throw the generic export cancel, not a SoundtrackFailure, and
// must leave no file.
TEST_F(InteractionSoundtrackTest, CancellingRemovesTheFile)
{
    ExportJob cancelledBefore;
    cancelledBefore.cancel();
    try {
        InteractionSoundtrack::render(keyFor(0, 10, {event(1, FocusKind::click)}), cancelledBefore);
        ADD_FAILURE() << "expected a cancel";
    } catch (const ExporterFailure& failure) {
        EXPECT_EQ(failure.error(), ExporterError::cancelled);
        EXPECT_STREQ(failure.what(), "Export cancelled.");
    }
    EXPECT_TRUE(files().isEmpty());

    // Cancelled while rendering a long selection: noticed at the next chunk.
    ExportJob job;
    // The thread waits until render has created its file, then cancels. The 30000 s selection
    // keeps the render busy long enough to see the cancel mid-way. The done flag stops the thread
    // waiting forever if render throws before any file appears.
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done && files().isEmpty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        job.cancel();
    });
    EXPECT_THROW(InteractionSoundtrack::render(keyFor(0, 30000, {}), job), ExporterFailure);
    done = true;
    canceller.join();
    // After the cancel, the partly written file must have been removed.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(InteractionSoundtrackTest, UnwritableFolderCannotWrite)
{
    // A file stands where the cache folder would be made.
    QFile blocker(folder.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Because a regular file occupies the cache root path, the soundtrack folder cannot be created
    // beneath it, and render must report cannotWrite.
    environment.set("XDG_CACHE_HOME", blocker.fileName().toStdString());
    ExportJob job;
    try {
        InteractionSoundtrack::render(keyFor(0, 1, {}), job);
        ADD_FAILURE() << "expected a failure";
    } catch (const SoundtrackFailure& failure) {
        EXPECT_EQ(failure.error(), SoundtrackError::cannotWrite);
        EXPECT_STREQ(failure.what(), "Could not create the local interaction soundtrack.");
    }
}

}  // namespace
}  // namespace sablewick
