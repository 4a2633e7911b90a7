// Playhead, trim-range playback, the music preview, the interaction-sound preview and the music
// audition, with a fake player in fake time.
#include "EditorTestSupport.h"

#include "document/Project.h"
#include "document/ResourceLookup.h"
#include "support/CapturedWarnings.h"

#include <QFileInfo>

#include <mutex>

namespace sablewick::test {
namespace {

// Builds a click focus point at `time`, centred in the frame, with a fresh id on each call so two
// clicks at the same time stay distinct.
FocusPoint click(double time)
{
    FocusPoint p;
    p.id = QUuid::createUuid();
    p.time = time;
    p.x = 0.5;
    p.y = 0.5;
    p.kind = FocusKind::click;
    return p;
}

class EditorPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The track files only have to exist for the lookup; they are opened for writing and left
        // empty.
        QDir(bench.path("assets/Music")).mkpath(".");
        for (const char* track : {"glass-light", "night-pulse"})
            QFile(bench.path(QStringLiteral("assets/Music/%1.m4a").arg(track))).open(QIODevice::WriteOnly);
        ASSERT_TRUE(bench.open(Clips::get().twoSeconds, std::vector<FocusPoint>{click(0.5), click(1.2)}));
        // Kept so tests can clamp against, or run out at, the movie's length without asking the
        // document each time.
        duration = model().document().duration();
    }

    EditorModel& model() { return bench.model(); }
    FakeVideoPlayer& player() { return bench.player(); }
    // Copies the current settings, lets `edit` change the copy and writes it back, so each call
    // reaches the document as a single settings change however many fields it touches.
    void change(const std::function<void(EditSettings&)>& edit)
    {
        EditSettings s = model().document().settings();
        edit(s);
        model().document().setSettings(s);
    }
    QString track(const char* name) const { return bench.path(QStringLiteral("assets/Music/%1.m4a").arg(name)); }
    // Sound files are read on the model's workers: a track's player exists once the read is back.
    FakeAudioPlayer* loaded(const char* name)
    {
        FakeAudioPlayer* found = nullptr;
        // Polls until the playback fake has a player for the track; `found` is set inside the
        // predicate, so it stays null if the wait times out.
        waitUntil([&] { return (found = bench.playback.audioFor(track(name))) != nullptr; });
        return found;
    }
    bool noticeBecomes(const QString& text)
    {
        return waitUntil([&] { return model().notice() == text; });
    }

    EditorBench bench;
    // Declared after `bench`, so members are built in that order and `bench.path` is already
    // usable here; the roots then go away before the bench does.
    ResourceLookup::ScopedRoots roots{{bench.path("assets")}};
    double duration = 0;
};

// A seek is clamped to 0 through the duration, and the clamped time, not the asked one, is what
// the player receives.
TEST_F(EditorPlaybackTest, SeekingStaysInsideTheMovie)
{
    model().playback().seek(-3);
    EXPECT_EQ(model().playback().currentTime(), 0);
    EXPECT_EQ(player().seeks.back(), 0);
    model().playback().seek(duration + 5);
    EXPECT_EQ(model().playback().currentTime(), duration);
    EXPECT_EQ(player().seeks.back(), duration);
    model().playback().seek(0.75);
    EXPECT_EQ(player().time, 0.75);
}

// The range 0.3–1.5 is 1.2 s long, so its last twentieth is 0.06 s: 1.47 lies inside it and
// restarts at 0.3, while 1.44 sits exactly on the boundary and plays from where it is.
TEST_F(EditorPlaybackTest, PlayingFromTheLastTwentiethOfTheRangeRestartsAtTheTrimStart)
{
    model().focus().setTrimStart(0.3);
    model().focus().setTrimEnd(1.5);
    model().playback().seek(1.5 - 0.03);
    model().playback().togglePlayback();
    EXPECT_TRUE(model().playback().isPlaying());
    EXPECT_TRUE(player().playing);
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 0.3);

    model().playback().togglePlayback();
    EXPECT_FALSE(model().playback().isPlaying());
    EXPECT_FALSE(player().playing);
    model().playback().seek(1.5 - 0.06);
    model().playback().togglePlayback();
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 1.44);
    model().playback().togglePlayback();
    // A playhead before the trim start also moves to the trim start when play begins.
    model().playback().seek(0.1);  // before the range
    model().playback().togglePlayback();
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 0.3);
}

// Ticks stand in for the player reporting its time; events are processed after each so the model
// can react to the report.
TEST_F(EditorPlaybackTest, PlaybackPausesOrLoopsAtTheTrimEnd)
{
    model().focus().setTrimStart(0.2);
    model().focus().setTrimEnd(1.0);
    model().playback().togglePlayback();
    player().tick(0.95);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model().playback().isPlaying());
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 0.95);
    // 1.04 is past the trim end of 1.0, so playback pauses without snapping the playhead back to
    // 1.0.
    player().tick(1.04);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().playback().isPlaying());
    EXPECT_FALSE(player().playing);
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 1.04) << "the player's own time when it stopped";

    model().playback().setLoopPlayback(true);
    change([](EditSettings& s) { s.musicChoice = MusicChoice::glass; });
    FakeAudioPlayer* music = loaded("glass-light");
    ASSERT_NE(music, nullptr);
    model().playback().togglePlayback();
    ASSERT_TRUE(music->playing);
    // With looping on, a report past the trim end seeks back to the trim start and keeps the movie
    // and the music playing.
    player().tick(1.02);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model().playback().isPlaying());
    EXPECT_TRUE(player().playing);
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 0.2);
    EXPECT_TRUE(music->playing);
    EXPECT_DOUBLE_EQ(music->position(), 0) << "the music restarts with the range";
}

// `seeks` is cleared after the play starts, so only the restart seek caused by the movie running
// out is counted.
TEST_F(EditorPlaybackTest, TheMovieRunningOutRestartsALoopOnceAndStopsOtherwise)
{
    model().focus().setTrimStart(0.2);
    model().playback().setLoopPlayback(true);
    model().playback().togglePlayback();
    player().seeks.clear();
    int timeReports = 0;
    QObject::connect(&model().playback(), &EditorPlayback::currentTimeChanged, [&] { ++timeReports; });
    player().runOut(duration);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model().playback().isPlaying());
    EXPECT_TRUE(player().playing);
    EXPECT_EQ(player().seeks, std::vector<double>{0.2}) << "one restart, not one per end report";
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 0.2);
    // One report for the end time and one for the jump back to 0.2; a second end report must not
    // add a second restart.
    EXPECT_EQ(timeReports, 2) << "the playhead went to the end and back once";

    // A player whose own movie ends a little before the probed duration still stops playback.
    model().playback().setLoopPlayback(false);
    // The movie ends 0.04 s short of the probed duration; with looping off this end report still
    // stops playback and keeps the player's time.
    player().runOut(duration - 0.04);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().playback().isPlaying());
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), duration - 0.04) << "the player's own time when it stopped";
}

// With the track 0.5 s long and the trim start at 0.25, the music position is the movie time past
// the trim start modulo 0.5: 1.25 gives 1.0 mod 0.5 = 0, 1.0 gives 0.75 mod 0.5 = 0.25, and 0.125,
// before the trim start, gives 0.
TEST_F(EditorPlaybackTest, TheMusicLoopsFromTheTrimStart)
{
    bench.playback.audioLength = 0.5;
    model().focus().setTrimStart(0.25);
    change([](EditSettings& s) { s.musicChoice = MusicChoice::glass; });
    FakeAudioPlayer* music = loaded("glass-light");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->looping);
    const std::vector<std::pair<double, double>> rows{{1.25, 0.0}, {1.0, 0.25}, {0.125, 0.0}, {0.5, 0.25}};
    for (const auto& [movieTime, musicTime] : rows) {
        model().playback().seek(movieTime);
        EXPECT_NEAR(music->position(), musicTime, 1e-9) << "movie time " << movieTime;
    }
}

// The fake records, per track, how far each read reached, one entry per read, newest last.
TEST_F(EditorPlaybackTest, AMusicFileIsReadOnlyAsFarAsTheMovieOrTheAuditionPlays)
{
    // Each read must reach past what is played (the movie's length, the audition's eight
    // seconds) and stop well short of a long file's end.
    const auto coversOnly = [](const std::vector<double>& reaches, double played) {
        return !reaches.empty() && reaches.back() >= played && reaches.back() < played + 5;
    };
    change([](EditSettings& s) { s.musicChoice = MusicChoice::glass; });
    ASSERT_NE(loaded("glass-light"), nullptr);
    EXPECT_TRUE(coversOnly(bench.playback.readReaches(track("glass-light")), duration));

    // A project of a longer movie with the same music reads it again, as far as the new movie plays.
    FocusProject project;
    project.movieURL = QUrl::fromLocalFile(Clips::get().threeSeconds);
    project.settings.trimEnd = 3;
    project.settings.musicChoice = MusicChoice::glass;
    ProjectFile::writeProject(bench.path("Longer.sablewick.json"), project);
    ASSERT_TRUE(bench.openProject(QUrl::fromLocalFile(bench.path("Longer.sablewick.json"))));
    // The newly opened project makes a second read of the same track, so the wait is for that
    // second entry.
    ASSERT_TRUE(waitUntil([&] { return bench.playback.readReaches(track("glass-light")).size() == 2; }));
    EXPECT_TRUE(coversOnly(bench.playback.readReaches(track("glass-light")), 3.0));
    ASSERT_NE(loaded("glass-light"), nullptr);
    model().playback().configureMusicPreview();
    // Calling configureMusicPreview with nothing changed must not add a read entry.
    EXPECT_EQ(bench.playback.readReaches(track("glass-light")).size(), 2u) << "an unchanged preview is not read again";

    model().playback().auditionMusic(MusicChoice::pulse);
    ASSERT_NE(loaded("night-pulse"), nullptr);
    // An audition is read only as far as its fixed length, however long the file.
    EXPECT_TRUE(coversOnly(bench.playback.readReaches(track("night-pulse")), EditorPlayback::auditionLength));
}

// Both music and interaction sounds are switched on together, and the test waits for the sound
// render to end and checks it reported no error.
TEST_F(EditorPlaybackTest, AVolumeChangeNeitherRestartsTheMusicNorRendersAgain)
{
    change([](EditSettings& s) {
        s.musicChoice = MusicChoice::glass;
        s.interactionSounds = true;
    });
    ASSERT_TRUE(waitUntil([&] { return !model().playback().isPreparingInteractionSounds(); }));
    ASSERT_FALSE(model().playback().interactionSoundError().has_value())
        << model().playback().interactionSoundError()->toStdString();
    FakeAudioPlayer* music = loaded("glass-light");
    // The player count is taken once both players exist, so a later render or reload would show as
    // growth.
    const size_t playersMade = bench.playback.audio.size();
    ASSERT_NE(music, nullptr);
    model().playback().togglePlayback();
    player().tick(0.5);
    music->setPosition(0.5);
    // `plays` counts play requests; after the volume change exactly one more is expected, while
    // the position stays put.
    const int plays = music->plays;

    change([](EditSettings& s) {
        s.musicVolume = 0.5;
        s.interactionVolume = 2.0;
        // A source volume of -1 is expected to reach the video player as 0, and an interaction
        // volume of 2.0 to reach the sounds as 1.
        s.sourceVolume = -1;
    });
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
    EXPECT_DOUBLE_EQ(music->position(), 0.5) << "the running music is left where it is";
    EXPECT_EQ(music->plays, plays + 1) << "asked to go on playing, not restarted";
    EXPECT_FLOAT_EQ(player().volume, 0.0f);
    EXPECT_FALSE(model().playback().isPreparingInteractionSounds());
    EXPECT_EQ(bench.playback.audio.size(), playersMade) << "no new render, no new player";
    // The music and the sounds are read on workers side by side, so either player may come first.
    const auto sounds = std::find_if(bench.playback.audio.begin(), bench.playback.audio.end(),
                                     [&](const QPointer<AudioPlayer>& p) { return p && p.data() != music; });
    ASSERT_NE(sounds, bench.playback.audio.end());
    EXPECT_FLOAT_EQ((*sounds)->volume(), 1.0f) << "the sounds' volume is clamped to 1";

    model().playback().auditionMusic(MusicChoice::pulse);
    FakeAudioPlayer* audition = loaded("night-pulse");
    ASSERT_NE(audition, nullptr);
    // A music volume change also reaches a running audition player, and the audition keeps going.
    change([](EditSettings& s) { s.musicVolume = 0.1; });
    EXPECT_FLOAT_EQ(audition->volume(), 0.1f);
    EXPECT_EQ(model().playback().auditioningMusic(), MusicChoice::pulse);
}

// Reopening with no focus points leaves nothing to sound, so switching sounds on must start no
// render, report no error and make no player.
TEST_F(EditorPlaybackTest, SoundsWithoutAnyClickOrTypingRenderNothing)
{
    bench.open(Clips::get().twoSeconds, std::vector<FocusPoint>{});
    const size_t playersMade = bench.playback.audio.size();
    change([](EditSettings& s) { s.interactionSounds = true; });
    EXPECT_FALSE(model().playback().isPreparingInteractionSounds());
    EXPECT_FALSE(model().playback().interactionSoundError().has_value());
    EXPECT_EQ(bench.playback.audio.size(), playersMade);
}

// The real renderer is wrapped to record every output path; the list is guarded by a mutex because
// renders run on worker threads.
TEST_F(EditorPlaybackTest, OnlyTheNewestSoundRenderIsUsedAndEveryOtherFileIsDeleted)
{
    std::mutex lock;
    QStringList rendered;
    const SoundtrackRenderer real = standardSoundtrackRenderer();
    bench.services.soundtrackRenderer = [&](const InteractionSoundtrack::Key& key, const ExportJob& job) {
        SoundtrackOutcome outcome = real(key, job);
        std::lock_guard guard(lock);
        rendered.append(outcome.path);
        return outcome;
    };
    // The model is rebuilt so the new one is made with the wrapped renderer.
    bench.destroyModel();
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds, std::vector<FocusPoint>{click(0.5), click(1.2)}));

    // Switching sounds on and then two trim-start changes each start a render, three in all, hence
    // the wait for three paths below.
    change([](EditSettings& s) { s.interactionSounds = true; });
    EXPECT_TRUE(model().playback().isPreparingInteractionSounds());
    model().focus().setTrimStart(0.1);
    model().focus().setTrimStart(0.2);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard guard(lock);
        return rendered.size() == 3 && !model().playback().isPreparingInteractionSounds();
    }));
    QCoreApplication::processEvents();
    FakeAudioPlayer* sounds = static_cast<FakeAudioPlayer*>(bench.playback.audio.back().data());
    ASSERT_NE(sounds, nullptr);
    int existing = 0;
    for (const QString& path : rendered) {
        // Empty paths are skipped; of the files that still exist only the one being played may
        // remain.
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            ++existing;
            EXPECT_EQ(path, sounds->path) << "the surviving file is the one being played";
        }
    }
    EXPECT_EQ(existing, 1);

    // Opening another movie drops the preview and its file.
    const QString playing = sounds->path;
    // Opening another movie is expected to delete the file of the sound preview that was playing.
    ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
    EXPECT_FALSE(QFileInfo::exists(playing));
}

// Every render fails with the same message; the model is rebuilt so it uses this renderer.
TEST_F(EditorPlaybackTest, AFailedSoundRenderIsReportedAndRetried)
{
    int calls = 0;
    bench.services.soundtrackRenderer = [&calls](const InteractionSoundtrack::Key&, const ExportJob&) {
        ++calls;
        return SoundtrackOutcome{{}, QStringLiteral("Could not create the local interaction soundtrack.")};
    };
    bench.destroyModel();
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds, std::vector<FocusPoint>{click(0.5)}));
    change([](EditSettings& s) { s.interactionSounds = true; });
    ASSERT_TRUE(waitUntil([&] { return model().playback().interactionSoundError().has_value(); }));
    // The renderer's message is shown after the model's own prefix.
    EXPECT_EQ(
        model().playback().interactionSoundError(),
        QStringLiteral("Could not prepare interaction sounds: Could not create the local interaction soundtrack."));
    EXPECT_FALSE(model().playback().isPreparingInteractionSounds());
    // After a failure, configureMusicPreview renders again, which the second call shows.
    model().playback().configureMusicPreview();
    ASSERT_TRUE(waitUntil([&] { return calls == 2 && !model().playback().isPreparingInteractionSounds(); }));
}

// Starting an audition pauses movie playback; the audition player is expected at volume 0.28.
TEST_F(EditorPlaybackTest, AnAuditionTogglesSwitchesAndEndsAfterEightSeconds)
{
    model().playback().togglePlayback();
    model().playback().auditionMusic(MusicChoice::glass);
    EXPECT_FALSE(model().playback().isPlaying()) << "an audition pauses playback";
    EXPECT_EQ(model().playback().auditioningMusic(), MusicChoice::glass);
    FakeAudioPlayer* glass = loaded("glass-light");
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(glass->playing);
    EXPECT_FLOAT_EQ(glass->volume(), 0.28f);

    // Auditioning the choice already playing stops it and drops its player.
    model().playback().auditionMusic(MusicChoice::glass);
    EXPECT_FALSE(model().playback().auditioningMusic().has_value());
    EXPECT_EQ(bench.playback.audioFor(track("glass-light")), nullptr) << "the audition player is gone";

    model().playback().auditionMusic(MusicChoice::glass);
    // Switching tracks before the first has loaded means only the newer one ever gets a player.
    model().playback().auditionMusic(MusicChoice::pulse);
    EXPECT_EQ(model().playback().auditioningMusic(), MusicChoice::pulse);
    ASSERT_NE(loaded("night-pulse"), nullptr);
    EXPECT_EQ(bench.playback.audioFor(track("glass-light")), nullptr) << "the superseded audition never plays";
    // The scheduler's fake time ends the audition after its eight seconds: still running at 7.9,
    // over by 8.1.
    bench.scheduler.advance(7.9);
    EXPECT_EQ(model().playback().auditioningMusic(), MusicChoice::pulse);
    bench.scheduler.advance(0.2);
    EXPECT_FALSE(model().playback().auditioningMusic().has_value());

    // Auditioning `none` while the movie plays pauses it and leaves no audition.
    model().playback().togglePlayback();
    model().playback().auditionMusic(MusicChoice::none);
    EXPECT_FALSE(model().playback().isPlaying());
    EXPECT_FALSE(model().playback().auditioningMusic().has_value());
}

// A movie that stops decoding part-way is told on the banner and in the log, for a bug report.
TEST_F(EditorPlaybackTest, AMovieThatCannotBePlayedIsToldAndLogged)
{
    // The fake player's failure signal is raised directly; the banner must quote its text and the
    // log must name the movie's file.
    const QString damaged = QStringLiteral("The file is damaged and cannot be decoded.");
    CapturedWarnings warnings("sablewick.editor");
    emit player().playbackFailed(damaged);
    EXPECT_EQ(model().notice(), QStringLiteral("Could not play video: ") + damaged);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_TRUE(warnings.lines().front().contains(damaged)) << warnings.lines().front().toStdString();
    EXPECT_TRUE(warnings.lines().front().contains(QFileInfo(Clips::get().twoSeconds).fileName()))
        << warnings.lines().front().toStdString();
}

// A custom track whose file is missing reports the failure on the banner.
TEST_F(EditorPlaybackTest, MusicThatCannotPlayIsReportedOnce)
{
    change([&](EditSettings& s) {
        s.musicChoice = MusicChoice::custom;
        s.musicFileURL = QUrl::fromLocalFile(bench.path("gone.m4a"));
    });
    EXPECT_TRUE(noticeBecomes(QStringLiteral("Could not play music: The file doesn't exist.")));
    const int requests = bench.playback.audioRequests;
    // A later volume change must not request the same failed file again.
    change([](EditSettings& s) { s.musicVolume = 0.9; });
    EXPECT_EQ(bench.playback.audioRequests, requests) << "the same file is not tried again";

    // The audition of the same missing file is tried once and reported under its own wording, and
    // leaves no audition.
    model().playback().auditionMusic(MusicChoice::custom);
    EXPECT_TRUE(noticeBecomes(QStringLiteral("Could not preview track: The file doesn't exist.")));
    EXPECT_FALSE(model().playback().auditioningMusic().has_value());

    // A built-in track missing from the resources plays nothing and says nothing more.
    change([](EditSettings& s) { s.musicChoice = MusicChoice::bloom; });
    model().playback().auditionMusic(MusicChoice::bloom);
    EXPECT_EQ(model().notice(), QStringLiteral("Could not preview track: The file doesn't exist."));
    EXPECT_FALSE(model().playback().auditioningMusic().has_value());
    EXPECT_EQ(bench.playback.audioRequests, requests + 1) << "only the custom audition was tried";
}

// While decoding is held, reads stay waiting on workers, so the test can change choices and start
// and stop an audition before any read finishes.
TEST_F(EditorPlaybackTest, SoundFilesAreReadOffTheMainThreadAndOnlyTheNewestReadIsUsed)
{
    // While decoding is held, every call returns at once: the reads wait on workers.
    bench.playback.holdDecoding();
    change([](EditSettings& s) { s.musicChoice = MusicChoice::glass; });
    change([](EditSettings& s) { s.musicChoice = MusicChoice::pulse; });
    model().playback().auditionMusic(MusicChoice::glass);
    EXPECT_EQ(model().playback().auditioningMusic(), MusicChoice::glass) << "the row shows the audition while it loads";
    model().playback().auditionMusic(MusicChoice::glass);
    EXPECT_FALSE(model().playback().auditioningMusic().has_value()) << "a second press stops it before it has started";
    // At least one read must be waiting before the test checks that no player has been made yet.
    ASSERT_TRUE(waitUntil([&] { return bench.playback.waitingDecodes() >= 1; }));
    EXPECT_TRUE(bench.playback.audio.empty()) << "no player before its file is read";

    bench.playback.releaseDecoding();
    FakeAudioPlayer* pulse = loaded("night-pulse");
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->looping);
    ASSERT_TRUE(waitUntil([&] { return bench.playback.waitingDecodes() == 0; }));
    QCoreApplication::processEvents();
    // Of the two music choices and the audition toggled off, only the last music choice is
    // expected to end up with a player.
    EXPECT_EQ(bench.playback.audio.size(), 1u) << "the replaced track and the stopped audition made no player";
    EXPECT_FALSE(model().playback().auditioningMusic().has_value());

    // A read still running when the model goes is dropped.
    bench.playback.holdDecoding();
    model().playback().auditionMusic(MusicChoice::glass);
    ASSERT_TRUE(waitUntil([&] { return bench.playback.waitingDecodes() == 1; }));
    // The model is destroyed with its audition read still held.
    bench.destroyModel();
    // The read uses the services the model was given, which need only outlive the model.
    EXPECT_EQ(bench.playback.decodesRunning.load(), 0) << "the model waits for its cancelled read before it goes";
    // Once the held read is released, no player may appear for the audition of the destroyed
    // model.
    bench.playback.releaseDecoding();
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.playback.audioFor(track("glass-light")), nullptr);
}

// soundPreviewDiffers must flag changes to sound-related fields, here the trim end and the music
// volume, and ignore a look-only change such as the corner radius or no change at all.
TEST(SoundPreviewTest, OnlySoundFieldsRefreshTheMusicPreview)
{
    const EditSettings base;
    EditSettings trim = base;
    trim.trimEnd = 4;
    EditSettings music = base;
    music.musicVolume = 0.3;
    EditSettings look = base;
    look.cornerRadius = base.cornerRadius + 4;
    EXPECT_TRUE(soundPreviewDiffers(base, trim));
    EXPECT_TRUE(soundPreviewDiffers(base, music));
    EXPECT_FALSE(soundPreviewDiffers(base, look));
    EXPECT_FALSE(soundPreviewDiffers(base, base));
}

}  // namespace
}  // namespace sablewick::test
