/*
 * Measures and reads sound: a frame count from seconds, the RMS and peak of a buffer, a whole
 * stream read into one buffer, and a stream that plays a buffer back. readAll pulls from any
 * AudioStream in chunks until it has maxFrames or a read comes back short; AudioBufferStream keeps
 * a position that each read advances.
 */
#include "media/AudioStream.h"

#include "media/MediaLog.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace sablewick {

std::int64_t AudioFormat::framesFor(double seconds) const
{
    // NaN, infinite or non-positive seconds and a non-positive rate give 0; otherwise the count
    // rounds to nearest, so 0.5 s at 44100 Hz gives 22050.
    if (!std::isfinite(seconds) || seconds <= 0 || sampleRate <= 0)
        return 0;
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

double AudioBuffer::rms() const
{
    // An empty buffer gives 0 instead of dividing by zero.
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    // All channels count together: samples 0.6 and -0.8 give sqrt((0.36 + 0.64) / 2), about 0.707.
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

float AudioBuffer::peak() const
{
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

AudioBuffer readAll(AudioStream& stream, std::int64_t maxFrames, std::int64_t expectedFrames)
{
    AudioBuffer buffer;
    buffer.format = stream.format();
    const int channels = buffer.format.channels;
    if (expectedFrames > 0) {
        try {
            buffer.samples.reserve(static_cast<std::size_t>(std::min(expectedFrames, maxFrames) * channels));
        } catch (const std::exception& e) {
            // A length the system cannot give at once is grown to as the sound comes.
            qCWarning(lcMedia) << "Room for" << expectedFrames << "frames of sound cannot be had at once:" << e.what();
        }
    }
    constexpr std::int64_t kChunk = 8192;
    std::int64_t total = 0;
    while (total < maxFrames) {
        // With maxFrames 10000 this asks for 8192 frames, then 1808. A short read ends the loop,
        // and the resize below drops the unfilled tail.
        const std::int64_t want = std::min(kChunk, maxFrames - total);
        buffer.samples.resize(static_cast<std::size_t>((total + want) * channels));
        const std::int64_t got = stream.read(buffer.samples.data() + total * channels, want);
        total += got;
        if (got < want)
            break;
    }
    buffer.samples.resize(static_cast<std::size_t>(total * channels));
    // A file that promised more than it held does not keep the room it asked for.
    if (expectedFrames > 0 && buffer.samples.capacity() - buffer.samples.size() >
                                  static_cast<std::size_t>(kChunk * channels) + buffer.samples.size() / 4)
        buffer.samples.shrink_to_fit();
    return buffer;
}

AudioBufferStream::AudioBufferStream(AudioBuffer buffer) : m_buffer(std::move(buffer)) {}

std::int64_t AudioBufferStream::read(float* out, std::int64_t frames)
{
    // Nothing is read past the end or for a negative request: with 100 frames left and 256 asked,
    // 100 are copied.
    const std::int64_t count = std::clamp<std::int64_t>(m_buffer.frameCount() - m_position, 0, std::max<std::int64_t>(frames, 0));
    const int channels = m_buffer.format.channels;
    std::copy_n(m_buffer.samples.data() + m_position * channels, count * channels, out);
    m_position += count;
    return count;
}

}  // namespace sablewick
