#include "media/PicturesReach.h"

#include "media/FfmpegSupport.h"

#include <algorithm>

namespace sablewick {

namespace {

// The index counts in decoding times, a few frames off the times the pictures are shown at, while a
// file cut short or damaged loses seconds: a decoder's last picture is that far before the index's
// last, at least, before pictures count as missing. A movie of a few frames a second is allowed
// two of its frames.
constexpr double kShortfallSeconds = 1.0;
constexpr double kShortfallFrames = 2.0;

}  // namespace

bool picturesFallShort(double lastShown, double lastListed, double frameInterval)
{
    return lastListed - lastShown > std::max(kShortfallSeconds, kShortfallFrames * frameInterval);
}

std::optional<PicturesEnd> picturesEndInData(const std::string& path)
{
    std::string resolved;
    const ffmpeg::InputPtr input = ffmpeg::openInput(path, &resolved);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        throw MediaError(MediaErrorKind::noVideoTrack, resolved, "no video track");
    AVStream* stream = input->streams[index];
    const std::int64_t fileSize = input->pb ? avio_size(input->pb) : -1;
    if (fileSize <= 0)
        return std::nullopt;
    std::optional<std::int64_t> lastWhole;
    std::optional<std::int64_t> lastListed;
    for (int i = 0, count = avformat_index_get_entries_count(stream); i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        // Pictures an edit list leaves out are listed too, but never shown.
        if (!entry || (entry->flags & AVINDEX_DISCARD_FRAME) || entry->pos < 0)
            continue;
        lastListed = std::max(lastListed.value_or(entry->timestamp), entry->timestamp);
        if (entry->pos + entry->size <= fileSize)
            lastWhole = std::max(lastWhole.value_or(entry->timestamp), entry->timestamp);
    }
    if (!lastListed)
        return std::nullopt;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    const double frameInterval = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
    const double listed = ffmpeg::streamTime(*lastListed, stream->time_base).seconds();
    const double whole = lastWhole
        ? ffmpeg::streamTime(*lastWhole, stream->time_base).seconds()
        : ffmpeg::streamTime(ffmpeg::firstTimestamp(stream), stream->time_base).seconds() - frameInterval;
    // Both ends come from the index, in the same decoding times: any picture it lists whose
    // data is not whole is missing, however near the end (a file cut inside its last fragment).
    if (lastWhole && *lastWhole >= *lastListed)
        return std::nullopt;
    double stated = listed + frameInterval;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        const double start = stream->start_time != AV_NOPTS_VALUE
            ? ffmpeg::streamTime(stream->start_time, stream->time_base).seconds()
            : 0.0;
        stated = std::max(stated, start + ffmpeg::streamTime(stream->duration, stream->time_base).seconds());
    }
    return PicturesEnd{std::max(whole + frameInterval, 0.0), stated};
}

}  // namespace sablewick
