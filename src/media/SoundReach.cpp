#include "media/SoundReach.h"

#include "media/FfmpegSupport.h"

#include <limits>
#include <optional>

namespace sablewick {

namespace {

double secondsOf(AVStream* stream, std::int64_t timestamp)
{
    return ffmpeg::streamTime(timestamp, stream->time_base).seconds();
}

// The end of the last picture of `stream` whose data lies whole before `fileSize`: where the
// first picture that does not starts. None when every one does.
std::optional<double> wholePicturesEnd(AVStream* stream, std::int64_t fileSize)
{
    std::optional<double> end;
    for (int i = 0, count = avformat_index_get_entries_count(stream); i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->pos >= 0 && entry->pos + entry->size > fileSize)
            end = std::min(end.value_or(std::numeric_limits<double>::infinity()), secondsOf(stream, entry->timestamp));
    }
    return end;
}

// Where the first sample of the sound track `stream` that ends after `end` starts in the file.
std::optional<std::int64_t> firstSampleAfter(AVStream* stream, double end)
{
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        const AVIndexEntry* next = i + 1 < count ? avformat_index_get_entry(stream, i + 1) : nullptr;
        const AVIndexEntry* previous = i > 0 ? avformat_index_get_entry(stream, i - 1) : nullptr;
        if (!entry || entry->pos < 0)
            continue;
        // A sample lasts until the next one starts; the last one as long as the one before it.
        const std::int64_t sampleEnd = next ? next->timestamp
            : previous                      ? 2 * entry->timestamp - previous->timestamp
                                            : entry->timestamp;
        if (secondsOf(stream, sampleEnd) > end + 1e-6)
            return entry->pos;
    }
    return std::nullopt;
}

}  // namespace

std::map<std::uint32_t, std::int64_t> soundLimitsAtPicturesEnd(const std::string& path)
{
    const ffmpeg::InputPtr input = ffmpeg::openInput(path);
    const std::int64_t fileSize = input->pb ? avio_size(input->pb) : -1;
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    std::map<std::uint32_t, std::int64_t> limits;
    if (fileSize <= 0 || video < 0)
        return limits;
    const std::optional<double> picturesEnd = wholePicturesEnd(input->streams[video], fileSize);
    if (!picturesEnd)
        return limits;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (const std::optional<std::int64_t> limit = firstSampleAfter(stream, *picturesEnd))
            limits[std::uint32_t(stream->id)] = *limit;
    }
    return limits;
}

}  // namespace sablewick
