/*
 * Wraps one FFmpeg muxer, its file and up to two encoders. The order of calls is: construct with a
 * muxer name, openVideo, then optionally openAudio, then createFile to write the header. After
 * that, encodeVideo and encodeAudio send frames, and drain moves each encoded packet into the
 * muxer. finish flushes both encoders and writes the trailer. Every error goes through fail, which
 * sets m_failed before it throws. stop sets m_stopped, which drain checks at each packet, so
 * another thread can end a long flush.
 */
#include "media/MovieOutput.h"

#include "media/MovieWriter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <iterator>

namespace sablewick {

namespace {

// Largest width or height that checkSize accepts.
constexpr int kMaxDimension = 16384;

}  // namespace

MovieOutput::MovieOutput(std::string path, const char* muxer)
    : m_path(std::move(path))
{
    AVFormatContext* raw = nullptr;
    // m_output takes ownership only once allocation has succeeded.
    if (avformat_alloc_output_context2(&raw, nullptr, muxer, nullptr) < 0 || !raw)
        throw MediaError(MediaErrorKind::encoderUnavailable, m_path, "no muxer");
    m_output.reset(raw);
}

MovieOutput::~MovieOutput()
{
    // Only closes; the file is never removed here.
    close();
}

void MovieOutput::checkSize(const std::string& path, int width, int height)
{
    // 4:2:0 halves each dimension for chroma, so both sides must be even: 1920 × 1080 passes,
    // while 1921 × 1080, 0 × 0 and 1 × 1 are refused.
    if (width < 2 || height < 2 || width > kMaxDimension || height > kMaxDimension || width % 2 != 0 || height % 2 != 0)
        throw MediaError(MediaErrorKind::invalidArgument, path, "the size must be even and at least 2 × 2");
}

bool MovieOutput::covers(const Yuv420View& frame, int width)
{
    // Rounds up: a width of 5 needs chroma rows of 3. Only strides and pointers are checked, not
    // the number of rows.
    const int chromaWidth = (width + 1) / 2;
    return frame.y && frame.u && frame.v && frame.yStride >= width && frame.uStride >= chromaWidth
        && frame.vStride >= chromaWidth;
}

void MovieOutput::copyPicture(const Yuv420View& frame, AVFrame* out)
{
    // Copies at out's size, so the caller must make sure the source planes have at least
    // out->height rows.
    const int chromaWidth = (out->width + 1) / 2, chromaHeight = (out->height + 1) / 2;
    av_image_copy_plane(out->data[0], out->linesize[0], frame.y, frame.yStride, out->width, out->height);
    av_image_copy_plane(out->data[1], out->linesize[1], frame.u, frame.uStride, chromaWidth, chromaHeight);
    av_image_copy_plane(out->data[2], out->linesize[2], frame.v, frame.vStride, chromaWidth, chromaHeight);
}

void MovieOutput::openVideo(const VideoEncoding& encoding)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoding.encoder.c_str());
    if (!codec)
        fail(MediaErrorKind::encoderUnavailable, "no " + encoding.encoder);
    m_video.reset(avcodec_alloc_context3(codec));
    if (!m_video)
        throw std::bad_alloc();
    m_video->width = encoding.width;
    m_video->height = encoding.height;
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_video->time_base = encoding.timeBase;
    m_video->framerate = encoding.frameRate;
    m_video->sample_aspect_ratio = AVRational{1, 1};
    // An interval of 0 or less becomes 1, which makes every frame a keyframe.
    m_video->gop_size = std::max(encoding.keyframeInterval, 1);
    ffmpeg::tagBt709(m_video.get());
    if (encoding.threads)
        m_video->thread_count = std::max(*encoding.threads, 0);
    if (encoding.bitRate > 0)
        m_video->bit_rate = encoding.bitRate;
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // x264 and x265 share these names; checked here because the encoders print their refusal.
    static const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                          "medium",    "slow",      "slower",   "veryslow", "placebo"};
    // The preset is validated here; the return values of the av_opt_set calls below are not
    // checked.
    if (std::find(std::begin(presets), std::end(presets), encoding.preset) == std::end(presets))
        fail(MediaErrorKind::encoderUnavailable, "unknown preset " + encoding.preset);
    av_opt_set(m_video->priv_data, "preset", encoding.preset.c_str(), 0);
    if (!encoding.paramsOption.empty())
        av_opt_set(m_video->priv_data, encoding.paramsOption.c_str(), encoding.params.c_str(), 0);
    if (encoding.codecTag)
        m_video->codec_tag = encoding.codecTag;
    // Must come after every option is set on the context, because opening fixes them.
    const int opened = avcodec_open2(m_video.get(), codec, nullptr);
    if (opened < 0)
        fail(MediaErrorKind::encoderUnavailable, ffmpeg::errorText(opened));
    m_videoStream = avformat_new_stream(m_output.get(), nullptr);
    if (!m_videoStream)
        throw std::bad_alloc();
    // The stream starts with the encoder's time base. The muxer may change it in
    // avformat_write_header, which is why drain rescales every packet.
    m_videoStream->time_base = m_video->time_base;
    m_videoStream->avg_frame_rate = m_video->framerate;
    avcodec_parameters_from_context(m_videoStream->codecpar, m_video.get());
    if (encoding.codecTag)
        m_videoStream->codecpar->codec_tag = encoding.codecTag;
}

void MovieOutput::openAudio(int sampleRate, int channels, int bitRate)
{
    // Reads the muxer's flags, so m_output must exist; it always does after the constructor.
    m_audio =
        ffmpeg::openAacEncoder(sampleRate, channels, bitRate, m_output->oformat->flags & AVFMT_GLOBALHEADER, m_path);
    m_audioStream = avformat_new_stream(m_output.get(), nullptr);
    if (!m_audioStream)
        throw std::bad_alloc();
    m_audioStream->time_base = m_audio->time_base;
    avcodec_parameters_from_context(m_audioStream->codecpar, m_audio.get());
    // This one frame is reused for every encodeAudio call; its nb_samples holds the encoder's
    // frame size.
    m_audioFrame = ffmpeg::makeAudioFrame(m_audio.get());
}

void MovieOutput::setVideoPacketFilter(std::function<void(AVPacket*)> filter)
{
    m_videoPacketFilter = std::move(filter);
}

void MovieOutput::createFile(const std::map<std::string, std::string>& muxerOptions, bool flushEachPacket)
{
    m_output->pb = ffmpeg::openOutputFile(m_path);
    if (flushEachPacket)
        m_output->flush_packets = 1;
    // Options the muxer does not consume stay in the dictionary and are freed without a warning.
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : muxerOptions)
        av_dict_set(&options, name.c_str(), value.c_str(), 0);
    const int header = avformat_write_header(m_output.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        failWith(header, {});
}

void MovieOutput::encodeVideo(AVFrame* picture)
{
    const int sent = avcodec_send_frame(m_video.get(), picture);
    if (sent < 0)
        failWith(sent, "video encoder: ");
    // Counted only after a successful send; the writer uses this count as the next picture's pts.
    ++m_videoFrames;
    drain(Track::video);
}

void MovieOutput::encodeAudio(const float* interleaved, int count, std::int64_t pts)
{
    AVFrame* frame = m_audioFrame.get();
    // The encoder may still hold a reference to the buffer from the previous call, so the frame
    // must be made writable before it is filled again.
    if (av_frame_make_writable(frame) < 0)
        throw std::bad_alloc();
    const int channels = audioChannels();
    // Deinterleaves the samples. Sample i of channel c is at i × channels + c: in stereo, i = 2
    // and c = 1 read index 5. count must not exceed the frame's size.
    for (int c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
        for (int i = 0; i < count; ++i)
            plane[i] = interleaved[static_cast<std::size_t>(i) * channels + c];
    }
    const int frameSize = frame->nb_samples;
    // A short last block is sent with its real length. The size is restored afterwards, so
    // audioFrameSize keeps reporting the encoder's frame size.
    frame->nb_samples = count;
    frame->pts = pts;
    const int sent = avcodec_send_frame(m_audio.get(), frame);
    frame->nb_samples = frameSize;
    if (sent < 0)
        failWith(sent, "audio encoder: ");
    drain(Track::audio);
}

void MovieOutput::finish()
{
    // A null frame puts the encoder into draining mode; drain then runs until AVERROR_EOF.
    if (avcodec_send_frame(m_video.get(), nullptr) < 0)
        fail(MediaErrorKind::writeFailed, "cannot flush the video encoder");
    drain(Track::video);
    if (m_audio && !m_stopped) {
        if (avcodec_send_frame(m_audio.get(), nullptr) < 0)
            fail(MediaErrorKind::writeFailed, "cannot flush the audio encoder");
        drain(Track::audio);
    }
    // Once stopped, no trailer is written and the incomplete file is left for the caller to deal
    // with.
    if (m_stopped)
        return;
    const int trailer = av_write_trailer(m_output.get());
    if (trailer < 0)
        failWith(trailer, {});
    try {
        ffmpeg::closeOutputFile(&m_output->pb, m_path);
    } catch (const MediaError&) {
        // Marks the output failed, so failed() reports a close that went wrong, just as it does
        // for failures that go through fail().
        m_failed = true;
        throw;
    }
}

void MovieOutput::drain(Track track)
{
    AVCodecContext* encoder = track == Track::video ? m_video.get() : m_audio.get();
    AVStream* stream = track == Track::video ? m_videoStream : m_audioStream;
    // Both tracks share this one packet. av_interleaved_write_frame takes over its data and leaves
    // it blank, so it can be reused.
    AVPacket* packet = m_packet.get();
    // Checked before each packet, so stop() from another thread ends the loop within one packet.
    while (!m_stopped) {
        const int received = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder needs more input; EOF means it has been fully flushed. Neither
        // is an error.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0)
            failWith(received, "encoder: ");
        if (track == Track::video && m_videoPacketFilter)
            m_videoPacketFilter(packet);
        // Example: with an encoder base of 1/30 and a stream base of 1/15360, a pts of 3 becomes
        // 1536.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(m_output.get(), packet);
        if (written < 0)
            failWith(written, {});
        // The muxer reports a failed write of the file (a full disk) only through the I/O context.
        if (m_output->pb->error < 0)
            failWith(m_output->pb->error, {});
    }
}

void MovieOutput::close()
{
    m_video.reset();
    m_audio.reset();
    m_output.reset();  // closes the file
}

void MovieOutput::discard()
{
    // Set before closing, so a thread that polls failed() sees the failure before the file
    // disappears.
    m_failed = true;
    close();
    ffmpeg::removePartialFile(m_path);
}

void MovieOutput::stop()
{
    // Closes nothing itself; the thread running finish or drain returns at its next check.
    m_failed = true;
    m_stopped = true;
}

void MovieOutput::fail(MediaErrorKind kind, const std::string& detail)
{
    m_failed = true;
    throw MediaError(kind, m_path, detail);
}

void MovieOutput::failWith(int code, const std::string& prefix)
{
    // The detail is the prefix followed by FFmpeg's own text for the code.
    fail(ffmpeg::writeErrorKind(code), prefix + ffmpeg::errorText(code));
}

int MovieOutput::audioChannels() const
{
    // 0 when no sound stream was opened.
    return m_audio ? m_audio->ch_layout.nb_channels : 0;
}
int MovieOutput::audioFrameSize() const
{
    return m_audioFrame ? m_audioFrame->nb_samples : 0;
}

}  // namespace sablewick
