#include "media/PlaybackDecoder.h"

#include "media/AudioDecoder.h"
#include "media/MediaError.h"
#include "media/MediaLog.h"
#include "media/PlaybackError.h"
#include "media/PlaybackMovieSound.h"
#include "media/VideoFrameSource.h"

#include <chrono>
#include <utility>
#include <cmath>
#include <vector>

namespace sablewick {

namespace {
// Converted frames kept ahead of the playhead: enough to ride out an uneven decode, few enough
// that four 1080p frames (33 MB) are the most a movie holds.
constexpr std::size_t kQueuedFrames = 4;
// The sound is decoded this far ahead of what is heard; below the minimum it goes first.
constexpr std::int64_t kSoundLead = PlaybackMovieSound::sampleRate / 2;
constexpr std::int64_t kSoundMinimum = PlaybackMovieSound::sampleRate * 15 / 100;
constexpr std::int64_t kSoundChunk = 2048;
}  // namespace

PlaybackDecoder::PlaybackDecoder(const std::string& path, std::shared_ptr<PlaybackMovieSound> sound)
    : PlaybackDecoder(std::make_unique<VideoFrameSource>(path), path, std::move(sound))
{
}

PlaybackDecoder::PlaybackDecoder(std::unique_ptr<VideoFrameSource> video, const std::string& path,
                                 std::shared_ptr<PlaybackMovieSound> sound)
    : m_video(std::move(video))
{
    if (sound && m_video->info().hasAudio()) {
        try {
            m_audio = std::make_unique<AudioDecoder>(path, AudioFormat{PlaybackMovieSound::sampleRate, PlaybackMovieSound::channels});
            m_sound = std::move(sound);
        } catch (const MediaError& e) {
            // A movie whose sound cannot be decoded still plays its picture.
            qCWarning(lcMedia) << "The sound of" << path.c_str() << "cannot be played:" << e.what();
        }
    }
    m_soundEnded = !m_audio;
}

PlaybackDecoder::~PlaybackDecoder() { m_thread.stop(); }

const MediaInfo& PlaybackDecoder::info() const
{
    return m_video->info();
}

QSize PlaybackDecoder::frameSize() const
{
    return {m_video->width(), m_video->height()};
}

void PlaybackDecoder::setOutputSize(QSize size)
{
    std::lock_guard lock(m_mutex);
    m_outputSize = size;
}

void PlaybackDecoder::start(std::function<void(std::uint64_t)> seekFinished)
{
    m_seekFinished = std::move(seekFinished);
    m_thread.start("playback decode", [this] { run(); }, [this](const std::string& reason) {
        // The picture ends where the thread did; the player shows what it has.
        std::lock_guard lock(m_mutex);
        m_videoEnded = true;
        m_failure = QString::fromStdString(reason);
        ++m_failureCount;
    }, "The movie could not be decoded.");
}

void PlaybackDecoder::seek(double seconds, std::uint64_t serial)
{
    {
        std::lock_guard lock(m_mutex);
        m_pendingSeek = seconds;
        m_pendingSerial = serial;
    }
    m_thread.wake();
}

std::optional<PlaybackFrame> PlaybackDecoder::takeSeekResult(std::uint64_t serial)
{
    std::optional<PlaybackFrame> frame;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty() || m_queue.front().serial != serial)
            return std::nullopt;
        frame = std::move(m_queue.front());
        m_queue.pop_front();
    }
    m_thread.wake();
    return frame;
}

std::optional<PlaybackFrame> PlaybackDecoder::takeUpTo(double seconds, std::uint64_t serial)
{
    std::optional<PlaybackFrame> frame;
    {
        std::lock_guard lock(m_mutex);
        while (!m_queue.empty() && m_queue.front().serial == serial && m_queue.front().time <= seconds) {
            frame = std::move(m_queue.front());
            m_queue.pop_front();
        }
    }
    if (frame)
        m_thread.wake();
    return frame;
}

std::optional<double> PlaybackDecoder::nextFrameTime(std::uint64_t serial) const
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty() || m_queue.front().serial != serial)
        return std::nullopt;
    return m_queue.front().time;
}

QString PlaybackDecoder::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::optional<double> PlaybackDecoder::failedPicturesEnd() const
{
    std::lock_guard lock(m_mutex);
    return m_failedPicturesEnd;
}

std::uint64_t PlaybackDecoder::failureCount() const
{
    std::lock_guard lock(m_mutex);
    return m_failureCount;
}

// Decodes a frame with the lock released (turning it upright takes time too, and the player's
// tick waits on the lock) and queues it; without a frame the picture has ended, failed or not.
void PlaybackDecoder::decodeUnlocked(std::unique_lock<std::mutex>& lock, std::uint64_t serial,
                                     const std::function<std::optional<VideoFrame>()>& decode)
{
    lock.unlock();
    std::optional<PlaybackFrame> frame;
    QString error;
    std::optional<double> picturesEnd;
    try {
        if (std::optional<VideoFrame> decoded = decode())
            frame = PlaybackFrame{std::move(decoded->image), decoded->time.seconds(), serial};
    } catch (const MediaError& e) {
        qCWarning(lcMedia) << "The pictures stop playing:" << e.what();
        error = describePlaybackError(e);
        if (e.picturesEnd())
            picturesEnd = e.picturesEnd()->at;
    } catch (const std::exception& e) {
        qCWarning(lcMedia) << "The pictures stop playing:" << e.what();
        error = describePlaybackError(e);
    }
    lock.lock();
    if (frame) {
        m_queue.push_back(std::move(*frame));
    } else {
        m_videoEnded = true;
        if (!error.isEmpty()) {
            m_failure = error;
            m_failedPicturesEnd = picturesEnd;
            ++m_failureCount;
        }
    }
}

// Takes the seek waiting, with the lock held, and reports it done.
void PlaybackDecoder::takePendingSeek(std::unique_lock<std::mutex>& lock, std::optional<double>& soundRestart)
{
    const double target = *m_pendingSeek;
    const std::uint64_t serial = m_pendingSerial;
    m_pendingSeek.reset();
    m_serial = serial;
    if (m_sound) {
        m_sound->reset(std::llround(target * PlaybackMovieSound::sampleRate));
        soundRestart = target;
        m_soundEnded = false;
    }
    // Stepping forward while paused usually lands on a frame that is already decoded.
    std::size_t hit = m_queue.size();
    const double shownBy = target + kPlaybackTimeSlack;
    for (std::size_t i = 0; i + 1 < m_queue.size() && m_queue[i].time <= shownBy; ++i)
        if (m_queue[i + 1].time > shownBy)
            hit = i;
    // A picture queued before the size changed is no answer to a seek.
    if (hit < m_queue.size() && m_queue[hit].image.size() != m_video->outputSize())
        hit = m_queue.size();
    if (hit < m_queue.size()) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(hit));
        for (auto& frame : m_queue)
            frame.serial = serial;
    } else {
        m_queue.clear();
        m_videoEnded = false;
        decodeUnlocked(lock, serial, [&] {
            return std::optional<VideoFrame>(
                m_video->frameAt(MediaTime(std::llround((target + kPlaybackTimeSlack) * 1e9), 1'000'000'000)));
        });
    }
    lock.unlock();
    m_seekFinished(serial);
    lock.lock();
}

// Decodes a chunk of sound ahead, with the lock released, starting afresh at `soundRestart`.
void PlaybackDecoder::decodeSoundUnlocked(std::unique_lock<std::mutex>& lock, std::optional<double>& soundRestart)
{
    const std::optional<double> restart = std::exchange(soundRestart, std::nullopt);
    lock.unlock();
    bool ended = false;
    try {
        if (restart)
            m_audio->restart(*restart);
        ended = !decodeSoundAhead(kSoundChunk);
    } catch (const std::exception& e) {
        qCWarning(lcMedia) << "The sound stops playing:" << e.what();
        ended = true;  // the picture plays on without sound
    }
    lock.lock();
    // A seek waiting to be taken starts the sound afresh, whatever happened here.
    if (ended && !m_pendingSeek)
        m_soundEnded = true;
}

void PlaybackDecoder::run()
{
    std::unique_lock lock(m_mutex);
    std::optional<double> soundRestart;
    auto soundWanted = [&] { return !m_soundEnded && (soundRestart || m_sound->framesAhead() < kSoundLead); };
    for (;;) {
        // The sound is consumed by the output's thread, which does not wake us: look again soon.
        if (!m_pendingSeek && (m_videoEnded || m_queue.size() >= kQueuedFrames) && !soundWanted()) {
            lock.unlock();
            m_thread.waitFor(std::chrono::milliseconds(20));
            lock.lock();
        }
        if (m_thread.stopRequested())
            return;
        // Only this thread uses the source; the new size applies from its next picture.
        m_video->setOutputSize(m_outputSize);

        if (m_pendingSeek) {
            takePendingSeek(lock, soundRestart);
            continue;
        }

        const bool videoWanted = !m_videoEnded && m_queue.size() < kQueuedFrames;
        if (m_sound && soundWanted() && (!videoWanted || soundRestart || m_sound->framesAhead() < kSoundMinimum)) {
            decodeSoundUnlocked(lock, soundRestart);
            continue;
        }

        if (videoWanted)
            decodeUnlocked(lock, m_serial, [&] { return m_video->nextFrame(); });
    }
}

bool PlaybackDecoder::decodeSoundAhead(std::int64_t frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames * PlaybackMovieSound::channels));
    const std::int64_t got = m_audio->read(samples.data(), frames);
    if (got <= 0)
        return false;
    m_sound->append(samples.data(), got);
    return true;
}

}  // namespace sablewick
