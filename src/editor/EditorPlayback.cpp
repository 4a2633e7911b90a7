/*
 * Drives the preview's sound and picture: the video player, a looping music preview, an
 * interaction-sound preview and short music auditions. Each settings change from the document
 * resets the player's end time and, when a sound-related setting differs, rebuilds or retunes the
 * music and interaction previews. Audio decoding, soundtrack rendering and music-file inspection
 * run on workers and report through toMain; a result is dropped when the object is gone, when its
 * load's cancel flag is set, or, for a render, when its job is no longer the current one. The
 * music and interaction players are kept at the movie time measured from the trim start.
 */
#include "editor/EditorPlayback.h"

#include "editor/EditorError.h"
#include "editor/EditorDocument.h"
#include "editor/EditorLog.h"
#include "editor/EditorNotice.h"
#include "media/PlaybackInterfaces.h"
#include "rendering/ExportJob.h"
#include "platform/system/Publish.h"
#include "platform/system/QuitWork.h"

#include <functional>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sablewick {

namespace {

// A player volume from a setting: 1 or more, or not a number, plays at full volume.
float playerVolume(std::optional<double> setting, double whenAbsent)
{
    // Example: 0.4 gives 0.4f, 1.7 or NaN give 1, -0.2 gives 0; an absent setting takes whenAbsent
    // through the same clamps.
    const double v = setting.value_or(whenAbsent);
    if (std::isnan(v) || v >= 1)
        return 1.0f;
    if (v < 0)
        return 0.0f;
    return static_cast<float>(v);
}

}  // namespace

bool soundPreviewDiffers(const EditSettings& a, const EditSettings& b)
{
    // Only these fields change what the preview sounds like; any other setting may change without
    // reconfiguring the sound previews.
    return a.musicChoice != b.musicChoice || a.musicFileURL != b.musicFileURL || a.musicVolume != b.musicVolume
        || a.sourceVolume != b.sourceVolume || a.trimStart != b.trimStart || a.trimEnd != b.trimEnd
        || a.interactionSounds != b.interactionSounds || a.interactionSoundStyle != b.interactionSoundStyle
        || a.interactionVolume != b.interactionVolume || a.clickSounds != b.clickSounds
        || a.typingSounds != b.typingSounds;
}

EditorPlayback::EditorPlayback(const EditorServices& services, EditorDocument& document, EditorNotice& notice,
                               QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_document(document)
    , m_notice(notice)
    , m_player(m_services.playback->makeVideoPlayer())
    , m_audition(*m_services.scheduler, auditionLength)
    , m_soundSettings(document.settings())
{
    // At quit the running render and both audio loads are cancelled, so their workers can stop
    // early.
    QuitWork::cancelAtQuit(this, [this] {
        if (m_interactionRenderJob)
            m_interactionRenderJob->cancel();
        cancelLoad(m_musicLoad);
        cancelLoad(m_auditionLoad);
    });
    connect(&m_audition, &MusicAudition::choiceChanged, this, &EditorPlayback::auditioningMusicChanged);
    connect(&document, &EditorDocument::settingsChanged, this, &EditorPlayback::settingsChanged);

    // Queued, so that a tick never runs inside a call into the player.
    connect(m_player.get(), &VideoPlayer::timeChanged, this, &EditorPlayback::updateTime, Qt::QueuedConnection);
    // The end report reaches the trim end by itself; the end notice only matters when the
    // player's movie ended short of it. It is queued behind that report, so a loop that report
    // restarted is playing again by now and must not be restarted a second time.
    connect(
        m_player.get(), &VideoPlayer::reachedEnd, this,
        [this] {
            // Acts only when playback is still meant to run but the player has stopped; the time
            // is raised to at least the duration so that updateTime, with a trim end no later than
            // the duration, loops or pauses.
            if (m_isPlaying && !m_player->isPlaying())
                updateTime(std::max(m_player->currentTime(), m_document.duration()));
        },
        Qt::QueuedConnection);
    // A movie that stops decoding part-way says so, rather than freezing its picture in silence.
    connect(m_player.get(), &VideoPlayer::playbackFailed, this, [this](const QString& reason) {
        const std::optional<QUrl>& movie = m_document.movieURL();
        // With no movie open the log names an empty path.
        qCWarning(lcEditor) << "Playback of" << (movie ? movie->toLocalFile() : QString()) << "stopped:" << reason;
        m_notice.set(QStringLiteral("Could not play video: ") + reason);
    });
}

EditorPlayback::~EditorPlayback()
{
    // The quit hook is forgotten and the player's signals cut first, so neither can call into this
    // object while its members are taken apart.
    QuitWork::forget(this);
    disconnect(m_player.get(), nullptr, this, nullptr);
    if (m_interactionRenderJob)
        m_interactionRenderJob->cancel();
    // The rendered interaction soundtrack file goes with the object.
    if (m_interactionPath)
        QFile::remove(*m_interactionPath);
    cancelLoad(m_musicLoad);
    cancelLoad(m_auditionLoad);
    // Waits for the workers started here before the members their work uses are destroyed.
    m_workers.waitForDone();
}

namespace {
// Where the player stops by itself: the trim end, when there is one.
double playerEndTime(const EditSettings& settings)
{
    // A trim end of 0 or less means none: infinity lets the player run to the movie's own end.
    return settings.trimEnd > 0 ? settings.trimEnd : std::numeric_limits<double>::infinity();
}
}  // namespace

void EditorPlayback::settingsChanged()
{
    m_player->setEndTime(playerEndTime(m_document.settings()));
    // The old settings are kept only for the comparison; the end time is set on every change.
    const EditSettings previous = std::exchange(m_soundSettings, m_document.settings());
    if (soundPreviewDiffers(previous, m_soundSettings))
        configureMusicPreview();
}

void EditorPlayback::setLoopPlayback(bool loop)
{
    publish(m_loopPlayback, loop, std::bind_front(&EditorPlayback::loopPlaybackChanged, this));
}

void EditorPlayback::setCurrentTime(double seconds)
{
    publish(m_currentTime, seconds, std::bind_front(&EditorPlayback::currentTimeChanged, this));
}

void EditorPlayback::setIsPlaying(bool playing)
{
    publish(m_isPlaying, playing, std::bind_front(&EditorPlayback::isPlayingChanged, this));
}

void EditorPlayback::setPreparingInteractionSounds(bool value)
{
    publish(m_isPreparingInteractionSounds, value, std::bind_front(&EditorPlayback::isPreparingInteractionSoundsChanged, this));
}

void EditorPlayback::setInteractionSoundError(std::optional<QString> error)
{
    if (error)
        qCWarning(lcEditor).noquote() << *error;
    publish(m_interactionSoundError, std::move(error), std::bind_front(&EditorPlayback::interactionSoundErrorChanged, this));
}

void EditorPlayback::silence()
{
    stopMusicAudition();
    m_player->pause();
    if (m_musicPlayer)
        m_musicPlayer->stop();
    if (m_interactionPlayer)
        m_interactionPlayer->pause();
    setIsPlaying(false);
}

bool EditorPlayback::takeMovie(std::unique_ptr<PreparedMovie> movie, QString* error, const std::optional<QUrl>& current)
{
    // On failure the current movie, if any, is reopened at the published time so the preview keeps
    // showing it; that reopen's error is discarded and `error` keeps the first failure's reason.
    if (m_player->openPrepared(std::move(movie), error))
        return true;
    if (current) {
        QString ignored;
        if (m_player->open(current->toLocalFile(), &ignored))
            m_player->seek(m_currentTime);
    }
    return false;
}

void EditorPlayback::rewind()
{
    m_player->seek(0);
    setCurrentTime(0);
}

void EditorPlayback::seek(double seconds)
{
    // NaN is ignored; any other time is clamped to [0, duration], so on a 60 s movie seek(-3) goes
    // to 0 and seek(99) to 60.
    if (std::isnan(seconds))
        return;
    const double t = std::max(std::min(seconds, m_document.duration()), 0.0);
    m_player->seek(t);
    setCurrentTime(t);
    // The music and interaction players follow the same time.
    syncMusicPreviewTime(t);
}

void EditorPlayback::pausePlayback()
{
    stopMusicAudition();
    m_player->pause();
    // The player's time is adopted only when finite; otherwise the last published time stays.
    if (const double t = m_player->currentTime(); std::isfinite(t))
        setCurrentTime(t);
    if (m_musicPlayer)
        m_musicPlayer->pause();
    if (m_interactionPlayer)
        m_interactionPlayer->pause();
    setIsPlaying(false);
}

void EditorPlayback::togglePlayback()
{
    if (m_isPlaying) {
        pausePlayback();
        return;
    }
    if (!m_document.movieURL())
        return;
    stopMusicAudition();
    // Playing from before the trim start, or within 0.05 s of the trim end, restarts at the trim
    // start: with a trim of 2 to 10 s and the playhead at 9.97, playback begins at 2.
    if (m_currentTime < m_document.settings().trimStart || m_currentTime >= m_document.settings().trimEnd - 0.05)
        seek(m_document.settings().trimStart);
    // Set again before play, so the player stops at the trim end as it stands now.
    m_player->setEndTime(playerEndTime(m_document.settings()));
    m_player->play();
    // m_isPlaying is still false here, so the previews are placed at m_currentTime, which the seek
    // above may have moved.
    syncMusicPreviewTime(std::nullopt);
    if (m_musicPlayer)
        m_musicPlayer->play();
    if (m_interactionPlayer)
        m_interactionPlayer->play();
    setIsPlaying(true);
}

void EditorPlayback::updateTime(double seconds)
{
    // Ticks that arrive while paused are ignored, so a late queued tick cannot move the playhead
    // after a pause.
    if (!m_isPlaying)
        return;
    setCurrentTime(std::isfinite(seconds) ? seconds : 0.0);
    // Only a trim end above 0 ends playback here: looping seeks back to the trim start and
    // restarts every player, otherwise everything pauses.
    if (m_document.settings().trimEnd > 0 && m_currentTime >= m_document.settings().trimEnd) {
        if (m_loopPlayback) {
            seek(m_document.settings().trimStart);
            m_player->play();
            if (m_musicPlayer)
                m_musicPlayer->play();
            if (m_interactionPlayer)
                m_interactionPlayer->play();
        } else {
            pausePlayback();
        }
    }
}

void EditorPlayback::syncMusicPreviewTime(std::optional<double> time)
{
    // The time is the value given, else the player's live time while playing, else the published
    // time.
    double t = m_currentTime;
    if (time) {
        t = *time;
    } else if (m_isPlaying) {
        if (const double playerTime = m_player->currentTime(); std::isfinite(playerTime))
            t = playerTime;
    }
    const double fromTrimStart = t - m_document.settings().trimStart;
    if (m_musicPlayer) {
        // The music loops: its position is the time past the trim start, floored at 0, modulo the
        // track length; with a trim start of 5, a time of 50 and a 30 s track it lands at 15.
        if (const double length = m_musicPlayer->length(); length > 0)
            m_musicPlayer->setPosition(std::fmod(std::max(fromTrimStart, 0.0), length));
    }
    if (m_interactionPlayer)
        m_interactionPlayer->setPosition(std::max(std::min(fromTrimStart, m_interactionPlayer->length()), 0.0));
}

std::optional<QUrl> EditorPlayback::editMusicFile() const
{
    // No music gives no file, custom gives the settings' file (which may itself be none), any
    // other choice its bundled track.
    const MusicChoice choice = m_document.settings().effectiveMusicChoice();
    if (choice == MusicChoice::none)
        return std::nullopt;
    if (choice == MusicChoice::custom)
        return m_document.settings().musicFileURL;
    return Music::bundledURL(choice);
}

EditorPlayback::AudioLoad EditorPlayback::loadAudio(const QUrl& file, double reach, AudioLoaded done)
{
    // The returned flag is the load's cancel token: once set, the decoder's poll stops the read
    // and the delivery drops the result.
    auto load = std::make_shared<std::atomic<bool>>(false);
    PlaybackFactory* factory = m_services.playback;
    // A non-local URL leaves the path empty, and the worker then reports notLocalFile.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    QPointer<EditorPlayback> self(this);
    const auto deliver = [=](const std::shared_ptr<DecodedAudio>& audio, const QString& error) {
        toMain(self, [=](EditorPlayback* playback) {
            // Dropped when the object is gone or the load was cancelled; `done` gets a player only
            // when audio was decoded, otherwise none and the error.
            if (!playback || load->load())
                return;
            std::unique_ptr<AudioPlayer> player =
                audio ? playback->m_services.playback->makeAudioPlayer(std::move(*audio)) : nullptr;
            done(*playback, std::move(player), error);
        });
    };
    m_workers.start(
        "music load",
        [=] {
            // The error starts as notLocalFile and is cleared only when there is a path to read.
            QString error = description(EditorError::notLocalFile);
            std::shared_ptr<DecodedAudio> audio;
            if (!path.isEmpty()) {
                error.clear();
                audio = factory->decodeAudio(
                    path, reach, [load] { return load->load(); }, &error);
                // A decoder that fails without words still yields a reason.
                if (!audio && error.isEmpty())
                    error = QStringLiteral("The file couldn't be opened.");
            }
            deliver(audio, error);
        },
        [=](const std::string& reason) { deliver(nullptr, QString::fromStdString(reason)); });
    return load;
}

void EditorPlayback::cancelLoad(AudioLoad& load)
{
    // Setting the flag tells the worker and its delivery to give up; an empty token is left as it
    // is.
    if (load)
        load->store(true);
    load.reset();
}

void EditorPlayback::applyVolumes()
{
    m_player->setVolume(playerVolume(m_document.settings().sourceVolume, EditDefaults::sourceVolume));
    const float music = playerVolume(m_document.settings().musicVolume, EditDefaults::musicVolume);
    if (m_musicPlayer)
        m_musicPlayer->setVolume(music);
    // The audition plays at the music volume as well.
    m_audition.setVolume(music);
}

double EditorPlayback::musicPreviewReach() const
{
    // The music is placed at the movie's time less the trim start, looped at the track's end, so
    // nothing past the movie's length is ever heard: a long track is read only that far. The
    // slack covers the report after which playback stops at the movie's end.
    constexpr double slack = 2.0;
    // Example: on a 60 s movie at most 62 s of the track are decoded.
    return m_document.duration() + slack;
}

void EditorPlayback::configureMusicPreview()
{
    const std::optional<QUrl> file = editMusicFile();
    // Another movie needs another stretch of the same file.
    const bool musicChanged = file != m_previewMusicURL || (file && musicPreviewReach() != m_previewMusicReach);
    if (musicChanged) {
        stopMusicAudition();
        if (m_musicPlayer)
            m_musicPlayer->stop();
        m_musicPlayer.reset();
        cancelLoad(m_musicLoad);
        // Kept even when the file fails, so that the same file is not retried at every change.
        m_previewMusicURL = file;
        m_previewMusicReach = musicPreviewReach();
        if (file) {
            m_musicLoad =
                loadAudio(*file, m_previewMusicReach,
                          [](EditorPlayback& playback, std::unique_ptr<AudioPlayer> player, const QString& error) {
                              // The load token is released on delivery; a failed load reaches the
                              // banner and the log through fail.
                              playback.m_musicLoad.reset();
                              if (!player) {
                                  playback.m_notice.fail(QStringLiteral("Could not play music: ") + error);
                                  return;
                              }
                              // The new player loops, takes the volumes, is placed at the current
                              // time and starts at once if the movie is playing.
                              player->setLooping(true);
                              playback.m_musicPlayer = std::move(player);
                              playback.applyVolumes();
                              playback.syncMusicPreviewTime(std::nullopt);
                              if (playback.m_isPlaying)
                                  playback.m_musicPlayer->play();
                          });
        }
    }
    applyVolumes();
    // The previews are placed again when the music changed, the trim start moved, or playback is
    // paused.
    if (musicChanged || m_previewTrimStart != m_document.settings().trimStart || !m_isPlaying) {
        m_previewTrimStart = m_document.settings().trimStart;
        syncMusicPreviewTime(std::nullopt);
    }
    configureInteractionPreview();
    if (m_isPlaying && m_musicPlayer)
        m_musicPlayer->play();
}

void EditorPlayback::configureInteractionPreview()
{
    // The volume reaches an existing player even when the key below is unchanged.
    const float volume = playerVolume(m_document.settings().interactionVolume, EditDefaults::interactionVolume);
    if (m_interactionPlayer)
        m_interactionPlayer->setVolume(volume);
    InteractionSoundtrack::Key key(m_document.settings(), m_document.interactionEvents());
    // With interaction sounds off or no interaction events the preview is cleared and any earlier
    // error withdrawn.
    if (!m_document.settings().effectiveInteractionSounds() || key.events.empty()) {
        clearInteractionPreview();
        setInteractionSoundError(std::nullopt);
        return;
    }
    // An unchanged key keeps the current player or the render in progress.
    if (m_interactionKey && *m_interactionKey == key)
        return;

    clearInteractionPreview();
    m_interactionKey = key;
    setInteractionSoundError(std::nullopt);
    setPreparingInteractionSounds(true);
    // Each render has its own job; its result counts only while that job is still
    // m_interactionRenderJob.
    auto job = std::make_shared<ExportJob>();
    m_interactionRenderJob = job;

    const SoundtrackRenderer render = m_services.soundtrackRenderer;
    PlaybackFactory* factory = m_services.playback;
    QPointer<EditorPlayback> self(this);
    const auto deliver = [=](const SoundtrackOutcome& outcome, const std::shared_ptr<DecodedAudio>& audio) {
        toMain(self, [=](EditorPlayback* playback) {
            const bool current = playback && playback->m_interactionRenderJob == job;
            const auto fail = [&](const QString& error) {
                if (!current || job->isCancelled())
                    return;
                playback->setPreparingInteractionSounds(false);
                playback->m_interactionKey.reset();
                playback->setInteractionSoundError(QStringLiteral("Could not prepare interaction sounds: ") + error);
            };
            // An empty path means the render failed; fail reports it only for the current,
            // uncancelled job.
            if (outcome.path.isEmpty())
                return fail(outcome.error);
            // A superseded or cancelled render deletes its file without a report.
            if (!current || job->isCancelled()) {
                QFile::remove(outcome.path);
                return;
            }
            // A file that could not be decoded is deleted and its error reported.
            if (!audio) {
                QFile::remove(outcome.path);
                return fail(outcome.error);
            }
            std::unique_ptr<AudioPlayer> player = playback->m_services.playback->makeAudioPlayer(std::move(*audio));
            player->setVolume(
                playerVolume(playback->m_document.settings().interactionVolume, EditDefaults::interactionVolume));
            playback->m_interactionPlayer = std::move(player);
            // The path is kept so that clearing the preview or destroying the object deletes the
            // file.
            playback->m_interactionPath = outcome.path;
            playback->syncMusicPreviewTime(std::nullopt);
            if (playback->m_isPlaying)
                playback->m_interactionPlayer->play();
            playback->setPreparingInteractionSounds(false);
        });
    };
    m_workers.start(
        "sound render",
        [=] {
            // Without a soundtrack renderer the outcome carries exportUnavailable and no file.
            SoundtrackOutcome outcome = render ? render(key, *job)
                                               : SoundtrackOutcome{{}, description(EditorError::exportUnavailable)};
            // The rendered file is read here too: a long recording's soundtrack takes a while.
            std::shared_ptr<DecodedAudio> audio;
            // The file is read in full, with no reach limit, and the job is polled so a cancel
            // stops the read.
            if (!outcome.path.isEmpty() && !job->isCancelled()) {
                audio = factory->decodeAudio(
                    outcome.path, std::numeric_limits<double>::infinity(), [job] { return job->isCancelled(); },
                    &outcome.error);
                if (!audio && outcome.error.isEmpty() && !job->isCancelled())
                    outcome.error = QStringLiteral("The file couldn't be opened.");
            }
            deliver(outcome, audio);
        },
        [=](const std::string& reason) {
            deliver(SoundtrackOutcome{{}, QString::fromStdString(reason)}, nullptr);
        });
}

void EditorPlayback::clearInteractionPreview()
{
    if (m_interactionRenderJob)
        m_interactionRenderJob->cancel();
    m_interactionRenderJob.reset();
    if (m_interactionPlayer)
        m_interactionPlayer->stop();
    m_interactionPlayer.reset();
    // Forgetting the key makes the next configureInteractionPreview render again.
    m_interactionKey.reset();
    setPreparingInteractionSounds(false);
    if (m_interactionPath) {
        QFile::remove(*m_interactionPath);
        m_interactionPath.reset();
    }
}

void EditorPlayback::auditionMusic(MusicChoice choice)
{
    // Asking again for the choice auditioningMusic reports stops the audition instead.
    if (auditioningMusic() == choice) {
        stopMusicAudition();
        return;
    }
    // The movie and its previews pause before an audition.
    pausePlayback();
    const std::optional<QUrl> file = choice == MusicChoice::custom ? m_document.settings().musicFileURL
                                                                   : Music::bundledURL(choice);
    // A custom choice with no music file set does nothing.
    if (!file)
        return;
    // The pending choice is published before the load, so a view shows it while the track decodes.
    m_pendingAudition = choice;
    emit auditioningMusicChanged();
    // An audition stops by itself, so only its first seconds of a long track are read.
    m_auditionLoad =
        loadAudio(*file, auditionLength + 1.0,
                  [choice](EditorPlayback& playback, std::unique_ptr<AudioPlayer> player, const QString& error) {
                      playback.m_auditionLoad.reset();
                      // The pending choice is cleared on delivery; on failure the signal tells the
                      // view it has gone.
                      playback.m_pendingAudition.reset();
                      if (!player) {
                          emit playback.auditioningMusicChanged();
                          playback.m_notice.fail(QStringLiteral("Could not preview track: ") + error);
                          return;
                      }
                      playback.m_audition.start(
                          choice, std::move(player),
                          playerVolume(playback.m_document.settings().musicVolume, EditDefaults::musicVolume));
                  });
}

void EditorPlayback::useMusicFile(const QUrl& file)
{
    // Inspects the file on a worker; only a local file that inspects with at least one audio track
    // becomes the custom music, through setSettings, which records an edit and so reaches
    // settingsChanged.
    MovieInspector* movies = m_services.movies;
    QPointer<EditorPlayback> self(this);
    // Without a reason, the file holds sound.
    const auto deliver = [=](const QString& reason) {
        toMain(self, [=](EditorPlayback* playback) {
            if (!playback)
                return;
            if (!reason.isEmpty()) {
                // The log keeps the reason; the banner names only the file.
                qCWarning(lcEditor).noquote() << "No music in" << file.toDisplayString() + QLatin1Char(':') << reason;
                playback->m_notice.set(QStringLiteral("Could not read audio from ") + file.fileName()
                                       + QLatin1Char('.'));
                return;
            }
            EditSettings settings = playback->m_document.settings();
            settings.musicFileURL = file;
            settings.musicChoice = MusicChoice::custom;
            playback->m_document.setSettings(settings);
        });
    };
    m_workers.start(
        "music inspect",
        [=] {
            MovieMetadata metadata;
            QString error;
            if (!file.isLocalFile())
                deliver(QStringLiteral("it is not a file on this computer"));
            else if (!movies->inspect(file.toLocalFile(), &metadata, &error))
                deliver(error.isEmpty() ? QStringLiteral("it cannot be read") : error);
            else if (metadata.audioTracks == 0)
                deliver(QStringLiteral("it has no sound track"));
            else
                deliver({});
        },
        [=](const std::string& reason) { deliver(QString::fromStdString(reason)); });
}

void EditorPlayback::stopMusicAudition()
{
    // Only a load still in progress is signalled here; m_audition.stop handles an audition already
    // playing, whose choiceChanged is forwarded.
    if (m_auditionLoad) {
        cancelLoad(m_auditionLoad);
        m_pendingAudition.reset();
        emit auditioningMusicChanged();
    }
    m_audition.stop();
}

}  // namespace sablewick
