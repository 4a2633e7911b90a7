/*
 * Implements the FFmpeg plumbing the media layer shares: allocations that throw std::bad_alloc
 * instead of returning null, the rule that only regular local files are read or written through
 * FFmpeg's file protocol, exact conversion between stream timestamps and MediaTime, decoder
 * opening and packet feeding, and builders for RGB conversions, video frames and AAC encoders.
 * Reading goes openInput, then openDecoder, then feedDecoder in a loop until it returns false.
 * Writing goes openOutputFile, then closeOutputFile, or removePartialFile when the export is
 * dropped. The only state kept between calls is the once-flag that quiets FFmpeg's logging.
 */
#include "media/FfmpegSupport.h"

#include "platform/system/ProcessorCount.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/channel_layout.h>
}

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace sablewick::ffmpeg {

// 128 bits hold value times den and scale times num in streamTimestamp without overflow;
// __extension__ keeps pedantic builds quiet about the compiler-specific type.
__extension__ using Int128 = __int128;

void OutputDeleter::operator()(AVFormatContext* context) const
{
    // Formats flagged AVFMT_NOFILE own no AVIOContext, so pb is closed only for formats that write
    // a file; oformat must be set on every context given here.
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

FramePtr makeFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        throw std::bad_alloc();
    return frame;
}

PacketPtr makePacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

void silenceLogging()
{
    static std::once_flag once;
    // call_once makes the process-wide level set exactly once, whichever thread gets here first.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaErrorKind writeErrorKind(int code)
{
    // EDQUOT is the quota case; every other code, success included, maps to writeFailed.
    return code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT) ? MediaErrorKind::diskFull : MediaErrorKind::writeFailed;
}

namespace {

// True only when letters, digits, '+', '-' and '.' starting with a letter run up to a ':'.
// "C:clip" counts as a scheme; "a/b:c" and "my clip:1" do not, because '/' and the space end the
// run before the colon.
bool hasScheme(const std::string& text)
{
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

}  // namespace

std::string localPath(const std::string& pathOrUrl)
{
    if (pathOrUrl.empty())
        throw MediaError(MediaErrorKind::notFound, pathOrUrl, "empty path");
    // cleanPath folds "..", "." and doubled slashes lexically; symbolic links are not resolved.
    if (pathOrUrl.front() == '/')
        return QDir::cleanPath(QString::fromStdString(pathOrUrl)).toStdString();
    if (hasScheme(pathOrUrl)) {
        const QUrl url(QString::fromStdString(pathOrUrl));
        const bool localHost = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        if (!url.isValid() || !url.isLocalFile() || !localHost)
            throw MediaError(MediaErrorKind::notLocalFile, pathOrUrl, "only local files are opened");
        return QDir::cleanPath(url.toLocalFile()).toStdString();
    }
    // A relative path is taken against the current working directory.
    return QFileInfo(QString::fromStdString(pathOrUrl)).absoluteFilePath().toStdString();
}

std::string fileUrl(const std::string& absolutePath)
{
    // Example: "/tmp/a:b.mp4" becomes "file:/tmp/a:b.mp4", so the colon cannot select another
    // protocol.
    return "file:" + absolutePath;
}

namespace {

AVDictionary* fileOnlyOptions()
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

// Playlists and lists of other files: opening one would make its entries part of an edit, so a
// file could pull in whatever else it names.
bool readsOtherFiles(const AVInputFormat* format)
{
    // format->name is a comma-separated list such as "mov,mp4,m4a"; av_match_name tests each kind
    // against every entry of it.
    static const char* const kinds[] = {"hls", "concat", "dash", "sdp", "rtsp", "rtp"};
    // A format without a name gives an empty list, which matches none of the kinds.
    const std::string names = format && format->name ? format->name : "";
    for (const char* kind : kinds)
        if (av_match_name(kind, names.c_str()))
            return true;
    return false;
}

}  // namespace

InputPtr openInput(const std::string& pathOrUrl, std::string* resolvedPath)
{
    silenceLogging();
    const std::string path = localPath(pathOrUrl);
    if (resolvedPath)
        *resolvedPath = path;
    // The stat tells a missing file (notFound) from one that cannot be read, and rejects folders,
    // devices and pipes before FFmpeg sees them.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw MediaError(MediaErrorKind::notFound, path, "no such file");
        throw MediaError(MediaErrorKind::unreadable, path, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        throw MediaError(MediaErrorKind::unreadable, path, "not a regular file");

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw std::bad_alloc();
    // The whitelist is set on the context itself as well as passed as an option below.
    raw->protocol_whitelist = av_strdup("file");
    std::unique_ptr<AVDictionary, DictionaryDeleter> options(fileOnlyOptions());
    // avformat_open_input may free the dictionary and hand back another holding the options it did
    // not use, so ownership is released for the call and taken back afterwards.
    AVDictionary* optionsRaw = options.release();
    const int opened = avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, &optionsRaw);
    options.reset(optionsRaw);
    if (opened < 0)  // avformat_open_input frees the context on failure
        throw MediaError(MediaErrorKind::unreadable, path, errorText(opened));
    // From here on any throw closes the input through InputDeleter.
    InputPtr input(raw);
    // The demuxer is chosen by probing the file's content, so a playlist is only recognised after
    // opening, whatever its name.
    if (readsOtherFiles(input->iformat))
        throw MediaError(MediaErrorKind::unreadable, path, "a playlist or list of other files is not opened");
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0)
        throw MediaError(MediaErrorKind::unreadable, path, errorText(found));
    return input;
}

AVIOContext* openOutputFile(const std::string& absolutePath)
{
    silenceLogging();
    struct stat info {};
    // A path that does not exist yet passes and is created; stat follows links, so a link to a
    // regular file is written through.
    if (::stat(absolutePath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw MediaError(MediaErrorKind::cannotCreateFile, absolutePath, "not a regular file");
    std::unique_ptr<AVDictionary, DictionaryDeleter> options(fileOnlyOptions());
    AVDictionary* optionsRaw = options.release();
    AVIOContext* io = nullptr;
    const int opened = avio_open2(&io, fileUrl(absolutePath).c_str(), AVIO_FLAG_WRITE, nullptr, &optionsRaw);
    options.reset(optionsRaw);
    if (opened < 0)
        throw MediaError(MediaErrorKind::cannotCreateFile, absolutePath, errorText(opened));
    return io;
}

void closeOutputFile(AVIOContext** io, const std::string& absolutePath)
{
    // Flushing first makes buffered bytes hit the disk, and any failure they meet lands in
    // io->error.
    avio_flush(*io);
    const int earlier = (*io)->error;
    const int closed = avio_closep(io);
    // An error met earlier in the file's life wins over the close's own result, so a successful
    // close cannot hide a failed write; avio_closep leaves *io null either way.
    const int code = earlier < 0 ? earlier : closed;
    if (code < 0)
        throw MediaError(writeErrorKind(code), absolutePath, errorText(code));
}

void removePartialFile(const std::string& absolutePath)
{
    struct stat info {};
    // lstat does not follow links: a link is left alone, not its target removed. A failed unlink
    // is not reported.
    if (::lstat(absolutePath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(absolutePath.c_str());
}

MediaTime streamTime(std::int64_t timestamp, AVRational timeBase)
{
    // Exact: 3003 ticks of 1/30000 give 3003 * 1 / 30000 seconds.
    return MediaTime(timestamp * timeBase.num, timeBase.den);
}

std::int64_t firstTimestamp(AVStream* stream)
{
    // A stream with no start time counts from 0; the first index entry can be earlier, such as
    // priming packets with negative timestamps.
    std::int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (avformat_index_get_entries_count(stream) > 0)
        first = std::min(first, avformat_index_get_entry(stream, 0)->timestamp);
    return first;
}

std::int64_t streamTimestamp(MediaTime time, AVRational timeBase)
{
    // floor(time / timeBase) = floor(value * den / (scale * num))
    const Int128 numerator = static_cast<Int128>(time.value) * timeBase.den;
    const Int128 denominator = static_cast<Int128>(time.scale) * timeBase.num;
    // Integer division truncates toward zero; the step below turns that into floor. Example: value
    // -1 at scale 1000 and time base 1/90 gives -90 / 1000, truncated to 0 with remainder -90 and
    // signs differing, so -1.
    Int128 quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return static_cast<std::int64_t>(quotient);
}

CodecPtr openDecoder(AVFormatContext* input, int streamIndex, int threads, MediaErrorKind missing, const std::string& path)
{
    // Every stream but the chosen one is discarded, so the demuxer mostly reads its packets only;
    // feedDecoder still checks the stream index.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream* stream = input->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw MediaError(missing, path, std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        throw std::bad_alloc();
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    // pkt_timebase tells the decoder the time base its packets' timestamps are in.
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = threads;
    // With one thread or fewer, the decoder's default threading type is left in place.
    if (threads > 1)
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    const int opened = avcodec_open2(decoder.get(), codec, nullptr);
    if (opened < 0)
        throw MediaError(missing, path, errorText(opened));
    return decoder;
}

namespace {

// Whether an H.264 packet holds nothing but slices of a picture that no other picture refers to
// (nal_ref_idc 0 in each), with at most access unit delimiters or filler beside them. Parameter
// sets always carry a nonzero nal_ref_idc, and a packet with anything else in it (SEI, an unknown
// unit, a malformed length) counts as a reference, so that leaving such a packet out loses
// nothing the pictures after it need.
bool isH264NonReference(const AVCodecContext* decoder, const AVPacket* packet)
{
    const std::uint8_t* data = packet->data;
    // A negative size is read as empty, which has no slice and so counts as a reference.
    const std::size_t size = packet->size > 0 ? static_cast<std::size_t>(packet->size) : 0;
    bool slice = false;
    auto unitAllows = [&](std::uint8_t header) {
        // The low five bits are nal_unit_type and bits 0x60 are nal_ref_idc; types 1, 9 and 12 are
        // a non-IDR slice, an access unit delimiter and filler.
        const int type = header & 0x1f;
        if ((header & 0x60) != 0)
            return false;
        // A packet of only delimiters or filler has no slice and is kept.
        slice = slice || type == 1;
        return type == 1 || type == 9 || type == 12;
    };
    // MP4 and Matroska store units with a length in front of each; the configuration record
    // says how many bytes it has. Without one the units follow start codes.
    if (decoder->extradata_size >= 7 && decoder->extradata[0] == 1) {
        // The low two bits of the record's fifth byte hold the length size less one: 0xFF gives
        // 4-byte lengths.
        const std::size_t lengthSize = static_cast<std::size_t>(decoder->extradata[4] & 3) + 1;
        std::size_t at = 0;
        while (at < size) {
            if (size - at < lengthSize)
                return false;
            std::size_t length = 0;
            for (std::size_t i = 0; i < lengthSize; ++i)
                length = length << 8 | data[at + i];
            at += lengthSize;
            // A zero length, or one running past the packet, makes the packet count as a
            // reference.
            if (length == 0 || length > size - at || !unitAllows(data[at]))
                return false;
            at += length;
        }
        return slice;
    }
    // A four-byte start code 00 00 00 01 is found too, since the scan moves over its leading zero;
    // at + 3 < size keeps the header byte inside the packet.
    for (std::size_t at = 0; at + 3 < size; ++at) {
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
            if (!unitAllows(data[at + 3]))
                return false;
            at += 3;
        }
    }
    return slice;
}

// Whether the packet is the one the file's end cut through: the demuxer read less than the index
// said it holds, up to the end of the file. Its part would decode to a damaged picture or none,
// and nothing comes after it.
bool cutShort(AVFormatContext* input, const AVPacket* packet)
{
    // Only a packet marked corrupt, with a known position, in an input with an IO context can be
    // the cut one.
    if (!(packet->flags & AV_PKT_FLAG_CORRUPT) || packet->pos < 0 || !input->pb)
        return false;
    const std::int64_t size = avio_size(input->pb);
    // avio_size gives a negative value when the size is unknown. Example: pos 9000 with size 1200
    // in a 10000-byte file reaches 10200, past the end, so it is cut short.
    return size > 0 && packet->pos + packet->size >= size;
}

}  // namespace

bool feedDecoder(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet, int streamIndex, const std::string& path,
                 std::int64_t unseenBefore)
{
    // At the end, on a read error or at a cut packet, the packet is dropped and a null packet
    // starts the decoder's drain.
    if (av_read_frame(input, packet) < 0 || cutShort(input, packet)) {
        av_packet_unref(packet);
        avcodec_send_packet(decoder, nullptr);
        return false;
    }
    // Packets of other streams are dropped unsent and count as success.
    int sent = 0;
    if (packet->stream_index == streamIndex) {
        // The decoder reads this per packet, also on its frame threads. A picture of unknown
        // length might be the one shown at the target: it is decoded.
        const bool unseen = unseenBefore != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE && packet->duration > 0
                            && packet->pts + packet->duration < unseenBefore;
        // An H.264 picture nothing refers to is not even handed over: with frame threads each
        // packet takes the next thread in turn, and one that only finds out it may skip its
        // picture still waits for that thread's previous picture and holds up the ones behind it.
        if (unseen && decoder->codec_id == AV_CODEC_ID_H264 && !(packet->flags & AV_PKT_FLAG_KEY)
            && isH264NonReference(decoder, packet)) {
            av_packet_unref(packet);
            return true;
        }
        // skip_frame is set on every packet sent, so a seen packet after unseen ones is decoded in
        // full.
        decoder->skip_frame = unseen ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        sent = avcodec_send_packet(decoder, packet);
    }
    av_packet_unref(packet);
    // EAGAIN and damaged data do not throw; in both cases the packet has already been let go.
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
        throw MediaError(MediaErrorKind::decodeFailed, path, errorText(sent));
    return true;
}

int defaultThreads(int requested, int maximum)
{
    // A positive request is used unchanged, even above `maximum`.
    if (requested > 0)
        return requested;
    // Example: 16 usable processors with a maximum of 4 give 4.
    return std::clamp(usableProcessorCount(), 1, maximum);
}

PictureColour pictureColour(const AVFrame* frame)
{
    PictureColour colour;
    // An untagged picture of 720 rows or more is taken as BT.709, a smaller one as SMPTE 170M.
    colour.colorspace = frame->colorspace != AVCOL_SPC_UNSPECIFIED ? frame->colorspace
                        : (frame->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M);
    // Only the JPEG range tag counts as full range; an unspecified range is converted as limited.
    colour.fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    return colour;
}

SwsPtr makeRgbConversion(int width, int height, int format, PictureColour colour, int outWidth, int outHeight,
                         int threads, const std::string& path)
{
    SwsPtr sws(sws_alloc_context());
    if (!sws)
        throw std::bad_alloc();
    av_opt_set_int(sws.get(), "srcw", width, 0);
    av_opt_set_int(sws.get(), "srch", height, 0);
    av_opt_set_int(sws.get(), "src_format", format, 0);
    av_opt_set_int(sws.get(), "dstw", outWidth, 0);
    av_opt_set_int(sws.get(), "dsth", outHeight, 0);
    av_opt_set_int(sws.get(), "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(sws.get(), "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(sws.get(), "threads", threads, 0);
    if (sws_init_context(sws.get(), nullptr, nullptr) < 0)
        throw MediaError(MediaErrorKind::decodeFailed, path, "no colour conversion for this pixel format");
    const int* coefficients = sws_getCoefficients(colour.colorspace);
    // The source takes the picture's table and range; the output is full range, with brightness 0
    // and contrast and saturation of 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws.get(), coefficients, colour.fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    return sws;
}

void tagBt709(AVCodecContext* encoder)
{
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->colorspace = AVCOL_SPC_BT709;
    // MPEG range is limited range.
    encoder->color_range = AVCOL_RANGE_MPEG;
}

void tagBt709(AVFrame* frame)
{
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
}

FramePtr makeVideoFrame(int width, int height)
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    tagBt709(frame.get());
    // Alignment 0 lets FFmpeg pick the alignment for the processor.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    return frame;
}

CodecPtr openAacEncoder(int sampleRate, int channels, int bitRate, bool globalHeader, const std::string& path)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        throw MediaError(MediaErrorKind::encoderUnavailable, path, "no AAC encoder");
    CodecPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        throw std::bad_alloc();
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = sampleRate;
    // The default layout for the count, such as stereo for 2.
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->bit_rate = bitRate;
    // One tick per sample, so audio timestamps count samples.
    encoder->time_base = AVRational{1, sampleRate};
    // With the flag the encoder's configuration goes into extradata for the container's header
    // rather than into the stream.
    if (globalHeader)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(encoder.get(), codec, nullptr);
    if (opened < 0)
        throw MediaError(MediaErrorKind::encoderUnavailable, path, "audio: " + errorText(opened));
    return encoder;
}

FramePtr makeAudioFrame(const AVCodecContext* encoder)
{
    FramePtr frame = makeFrame();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = encoder->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    // An encoder that reports no fixed frame size gets frames of 1024 samples.
    frame->nb_samples = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    return frame;
}

}  // namespace sablewick::ffmpeg
