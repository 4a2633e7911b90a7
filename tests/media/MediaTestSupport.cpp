/*
 * Helpers that make, copy, cut and decode movies and sound for the media tests. `remux` copies
 * every packet of a file into a new MP4 after letting callers mark the video track or change
 * packets, and the display-rotation and held-last-frame copies are built on it.
 * `writeIndexedMovie` and `cutMovie` run the ffmpeg tool and then truncate the result at a chosen
 * time, while `writeRecording` and `writeClip` go through the program's own writers. `decodeVideo`
 * reads a file back into properties, times and optionally pictures, and `psnr`, `bt709`,
 * `patternLevel` and `tone` give the values tests compare against.
 */
#include "MediaTestSupport.h"

#include "media/LiveMovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QProcess>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace sablewick::test {

namespace {

using FormatOwner = std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)>;

FormatOwner openMovie(const std::string& path)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    // The owner is made right after opening, so the throws further on still close the input. The
    // result of `avformat_find_stream_info` is ignored.
    FormatOwner owner(input, [](AVFormatContext* c) { avformat_close_input(&c); });
    avformat_find_stream_info(input, nullptr);
    return owner;
}

// Copies every track of `from` into a new MP4 file `to`. `video` may add to the new video track;
// `adjust` may change each packet, told whether it is the video track's last.
void remux(const std::string& from, const std::string& to, const std::function<void(AVStream*)>& video,
           const std::function<void(AVPacket*, bool lastVideo)>& adjust)
{
    FormatOwner input = openMovie(from);
    AVFormatContext* output = nullptr;
    // The container is chosen by name as MP4, whatever the extension of `to`.
    avformat_alloc_output_context2(&output, nullptr, "mp4", to.c_str());
    FormatOwner outputOwner(output, [](AVFormatContext* c) {
        avio_closep(&c->pb);
        avformat_free_context(c);
    });
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        // A zero tag lets the MP4 muxer choose its own tag for the codec instead of keeping one
        // from the source container.
        stream->codecpar->codec_tag = 0;
        // The muxer may change this time base in `avformat_write_header`, so packets are later
        // rescaled to the output stream's value rather than assumed equal.
        stream->time_base = input->streams[i]->time_base;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video)
            video(stream);
    }
    if (avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0)
        throw std::runtime_error("cannot write " + to);
    // Every packet is read before any is written, so the index of the last video packet is known
    // when `adjust` is called.
    std::vector<AVPacket*> packets;
    AVPacket* reading = av_packet_alloc();
    while (av_read_frame(input.get(), reading) >= 0) {
        packets.push_back(reading);
        // Each read goes into a fresh packet, so the stored ones keep their data.
        reading = av_packet_alloc();
    }
    // The packet the end of the file was read into holds nothing, and is ours to free.
    av_packet_free(&reading);
    // If there is no video packet this stays -1, and no packet is told it is the last.
    std::ptrdiff_t lastVideo = -1;
    for (std::size_t i = 0; i < packets.size(); ++i)
        if (input->streams[packets[i]->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            lastVideo = static_cast<std::ptrdiff_t>(i);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        AVPacket* packet = packets[i];
        if (adjust)
            adjust(packet, static_cast<std::ptrdiff_t>(i) == lastVideo);
        // The packet is rescaled after `adjust`, so `adjust` sees and sets times in the input
        // stream's time base.
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        av_interleaved_write_frame(output, packet);
        av_packet_free(&packet);
    }
    if (av_write_trailer(output) < 0)
        throw std::runtime_error("cannot finish " + to);
}

}  // namespace

void copyWithDisplayRotation(const std::string& from, const std::string& to, double clockwise)
{
    remux(from, to,
          [clockwise](AVStream* stream) {
              auto* matrix = reinterpret_cast<int32_t*>(
                  av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
              // The angle is passed unchanged to `av_display_rotation_set`, which fills the
              // nine-value matrix attached to the new video stream.
              av_display_rotation_set(matrix, clockwise);
          },
          {});
}

void copyWithLastFrameHeld(const std::string& from, const std::string& to, double seconds)
{
    // The input's video time base is read in a separate open before remuxing, because `adjust` is
    // only handed packets.
    AVRational timeBase{};
    {
        FormatOwner input = openMovie(from);
        const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video < 0)
            throw std::runtime_error("no video in " + from);
        timeBase = input->streams[video]->time_base;
    }
    remux(from, to, {}, [&](AVPacket* packet, bool lastVideo) {
        if (lastVideo)
            packet->duration = av_rescale_q(std::llround(seconds * 1000), AVRational{1, 1000}, timeBase);
    });
}

void writeIndexedMovie(const std::string& path, double seconds)
{
    QProcess ffmpeg;
    const QString source = QStringLiteral("testsrc2=size=320x180:rate=30:duration=%1").arg(seconds);
    // The flags mean no B-frames (so decode order matches presentation order), a keyframe every 15
    // frames, and `+faststart` to put the index at the front. After truncation, that index still
    // lists samples past the new end.
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringLiteral("-y -v error -nostdin -f lavfi -i").split(QLatin1Char(' ')) + QStringList{source}
            + QStringLiteral("-c:v libx264 -preset ultrafast -bf 0 -g 15 -pix_fmt yuv420p -movflags +faststart")
                  .split(QLatin1Char(' '))
            + QStringList{QString::fromStdString(path)});
    // A timeout, a crash or a nonzero exit all throw, carrying whatever ffmpeg printed.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg could not make " + path + ": " + ffmpeg.readAllStandardError().toStdString());
}

void cutMovie(const std::string& path, double cutAt)
{
    // This is the byte offset of the first packet presented at or after `cutAt`. The 1e-6
    // allowance lets a timestamp like 0.9999999 still match a cut at 1.0.
    std::int64_t cut = -1;
    {
        FormatOwner input = openMovie(path);
        AVPacket* packet = av_packet_alloc();
        while (cut < 0 && av_read_frame(input.get(), packet) >= 0) {
            const AVStream* stream = input->streams[packet->stream_index];
            if (packet->pts != AV_NOPTS_VALUE && packet->pts * av_q2d(stream->time_base) >= cutAt - 1e-6)
                cut = packet->pos;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    // A file is refused if no packet reached `cutAt`, if the packet's position was unknown (-1),
    // or if the cut would be at byte 0.
    if (cut <= 0 || !QFile::resize(QString::fromStdString(path), cut))
        throw std::runtime_error("cannot cut " + path);
}

void writeRecording(const std::string& path, int width, int height, int frames, bool noisy)
{
    constexpr int kRate = 30;
    LiveMovieWriter writer(path, {.width = width, .height = height, .framesPerSecond = kRate, .audio = true});
    std::vector<std::uint8_t> y(std::size_t(width) * height), chroma(std::size_t(width) * height / 4, 128);
    // One picture's worth of stereo sound at 48 kHz and 30 fps: 1600 frames, or 3200 floats of
    // 0.25.
    const std::vector<float> sound(48000 / kRate * 2, 0.25f);
    // A fixed seed makes the noise the same on every run. Noisy pictures compress poorly, which
    // makes their samples large.
    std::minstd_rand random(3);
    try {
        for (int i = 0; i < frames; ++i) {
            for (std::size_t at = 0; at < y.size(); ++at)
                y[at] = noisy ? std::uint8_t(random()) : std::uint8_t((at / std::size_t(width) + std::size_t(i) * 4) % 220 + 16);
            // Both chroma planes share one buffer of neutral 128, with strides of width and width
            // / 2.
            writer.writeFrame({y.data(), chroma.data(), chroma.data(), width, width / 2, width / 2}, double(i) / kRate);
            writer.writeAudio(sound.data(), 48000 / kRate);
        }
        writer.finish();
    } catch (const MediaError& e) {
        // A full disk ends the recording without failing the helper, and whatever the writer had
        // stored stays in the file. Every other media error is rethrown.
        if (e.kind() != MediaErrorKind::diskFull)
            throw;
    }
}

// Unlike the other readers here, a file that cannot be opened is recorded as a test failure and
// gives an empty list. `pos` is ffmpeg's byte offset as it stands, which may be -1.
std::vector<PacketPlace> videoPacketPlaces(const std::string& path)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) != 0) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    avformat_find_stream_info(input, nullptr);
    // If there is no video stream, this index is negative, no packet matches and the list stays
    // empty.
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    std::vector<PacketPlace> places;
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == video)
            places.push_back({double(packet->pts) * av_q2d(input->streams[video]->time_base), packet->pos, packet->size});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return places;
}

void writeCutShortMovie(const std::string& path, double seconds, double cutAt)
{
    writeIndexedMovie(path, seconds);
    cutMovie(path, cutAt);
}

int patternLevel(int index)
{
    // The level runs from 20 to 220 in steps of 20 and repeats every 11 pictures. For example,
    // picture 12 gets 20 + 20 × 1 = 40.
    return 20 + 20 * (index % 11);
}

QImage patternFrame(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const int level = patternLevel(index);
    image.fill(QColor(level, level, level));
    // The white square is a sixth of the height, at least 2 pixels, and moves 7 pixels per picture
    // modulo the room left, so it stays inside the image. At 320 × 180 the side is 30, and picture
    // 50 puts it at x = 350 % 290 = 60.
    const int side = std::max(height / 6, 2);
    const int x = (index * 7) % std::max(width - side, 1);
    for (int yy = 0; yy < side; ++yy)
        for (int xx = 0; xx < side; ++xx)
            image.setPixel(x + xx, yy, qRgb(255, 255, 255));
    return image;
}

AudioBuffer tone(AudioFormat format, double seconds, double frequency, float amplitude)
{
    AudioBuffer buffer;
    buffer.format = format;
    const std::int64_t frames = format.framesFor(seconds);
    buffer.samples.resize(static_cast<std::size_t>(frames * format.channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index, so every channel of a frame carries the same
        // value.
        const float value = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / format.sampleRate));
        for (int c = 0; c < format.channels; ++c)
            buffer.samples[static_cast<std::size_t>(i * format.channels + c)] = value;
    }
    return buffer;
}

// This writes a 16-bit little-endian PCM WAV file. A non-negative `declaredFrames` makes the
// header claim that many frames, while the samples written are always all of `buffer`'s.
void writeWav(const std::string& path, const AudioBuffer& buffer, std::int64_t declaredFrames)
{
    const int channels = buffer.format.channels;
    const std::int64_t frames = declaredFrames >= 0 ? declaredFrames : buffer.frameCount();
    QByteArray data;
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) data.append(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto put16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) data.append(static_cast<char>((v >> (8 * i)) & 0xff)); };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    data.append("RIFF");
    // The RIFF size counts the 4 bytes of "WAVE", the 24-byte format chunk and the 8-byte data
    // header, plus the data itself.
    put32(36 + dataBytes);
    data.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(buffer.format.sampleRate));
    put32(static_cast<std::uint32_t>(buffer.format.sampleRate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    data.append("data");
    put32(dataBytes);
    for (float s : buffer.samples)
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write " + path);
}

void writeClip(const std::string& path, MovieWriterSettings settings, int frames, const AudioBuffer* audio)
{
    std::unique_ptr<AudioStream> stream;
    // The stream is handed to the writer. With no audio, the clip has pictures only.
    if (audio)
        stream = std::make_unique<AudioBufferStream>(*audio);
    MovieWriter writer(path, settings, std::move(stream));
    for (int i = 0; i < frames; ++i)
        writer.writeFrame(patternFrame(settings.width, settings.height, i));
    writer.finish();
}

DecodedVideo decodeVideo(const std::string& path, bool keepFrames, bool keepYuv)
{
    DecodedVideo result;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) != 0)
        throw std::runtime_error("cannot open " + path);
    avformat_find_stream_info(input, nullptr);
    result.container = input->iformat->name;
    // The duration is 0 when the container does not state one.
    result.duration = input->duration > 0 ? static_cast<double>(input->duration) / AV_TIME_BASE : 0;
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&input);
        throw std::runtime_error("no video in " + path);
    }
    const int audioIndex = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex >= 0) {
        const AVCodecParameters* audio = input->streams[audioIndex]->codecpar;
        result.hasAudio = true;
        result.audioCodecId = audio->codec_id;
        result.audioRate = audio->sample_rate;
        result.audioChannels = audio->ch_layout.nb_channels;
    }
    AVStream* stream = input->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    result.codecId = par->codec_id;
    result.codecTag = par->codec_tag;
    result.width = par->width;
    result.height = par->height;
    result.frameRateNum = stream->avg_frame_rate.num;
    result.frameRateDen = stream->avg_frame_rate.den;
    result.colorPrimaries = par->color_primaries;
    result.colorTrc = par->color_trc;
    result.colorSpace = par->color_space;

    // The return values of the decoder setup calls are not checked.
    AVCodecContext* decoder = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
    avcodec_parameters_to_context(decoder, par);
    avcodec_open2(decoder, decoder->codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            result.frameTimes.push_back(static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
            result.frameDurations.push_back(frame->pkt_duration);
            // Only the visible bytes of each row are kept, dropping the padding in `linesize`.
            // Chroma planes are rounded up to half size, so a width of 5 keeps 3.
            if (frame->format == AV_PIX_FMT_YUV420P && keepYuv) {
                Yuv420Image image{frame->width, frame->height, {}, {}, {}};
                const auto copyPlane = [&](int plane, int width, int height, std::vector<std::uint8_t>& to) {
                    for (int row = 0; row < height; ++row)
                        to.insert(to.end(), frame->data[plane] + row * frame->linesize[plane],
                                  frame->data[plane] + row * frame->linesize[plane] + width);
                };
                copyPlane(0, frame->width, frame->height, image.y);
                copyPlane(1, (frame->width + 1) / 2, (frame->height + 1) / 2, image.u);
                copyPlane(2, (frame->width + 1) / 2, (frame->height + 1) / 2, image.v);
                result.yuvFrames.push_back(std::move(image));
            }
            if (frame->format == AV_PIX_FMT_YUV420P) {
                result.centreLuma.push_back(frame->data[0][frame->linesize[0] * (frame->height / 2) + frame->width / 2]);
                // Chroma planes are half the size in each direction, so the centre sample sits at
                // a quarter of the full width and height.
                result.centreCb.push_back(frame->data[1][frame->linesize[1] * (frame->height / 4) + frame->width / 4]);
                result.centreCr.push_back(frame->data[2][frame->linesize[2] * (frame->height / 4) + frame->width / 4]);
            }
            if (keepFrames) {
                QImage image(frame->width, frame->height, QImage::Format_RGB32);
                // The cached context is reused across frames and rebuilt only when the size or
                // format changes. On a little-endian machine, BGRA bytes match how `Format_RGB32`
                // stores pixels.
                sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
                uint8_t* planes[1] = {image.bits()};
                int strides[1] = {static_cast<int>(image.bytesPerLine())};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                result.frames.push_back(image);
            }
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    // A null packet flushes the decoder, so frames it still holds are collected too.
    avcodec_send_packet(decoder, nullptr);
    receive();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return result;
}

// This returns nothing when `action` does not throw. Exceptions of other types pass through.
std::optional<MediaErrorKind> errorKindOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const MediaError& error) {
        return error.kind();
    }
    return std::nullopt;
}

double psnr(const Yuv420Image& a, const Yuv420Image& b)
{
    double sum = 0;
    std::size_t count = 0;
    for (const auto plane : {&Yuv420Image::y, &Yuv420Image::u, &Yuv420Image::v}) {
        const std::vector<std::uint8_t>& p = a.*plane;
        const std::vector<std::uint8_t>& q = b.*plane;
        // Planes of different sizes give 0.
        if (p.size() != q.size())
            return 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
        count += p.size();
    }
    const double mse = count ? sum / double(count) : 0;
    // The error is floored at 1e-9, so identical or empty images give about 138.1 dB rather than
    // infinity.
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

void bt709(int r, int g, int b, double& y, double& cb, double& cr)
{
    const double rn = r / 255.0, gn = g / 255.0, bn = b / 255.0;
    const double luma = 0.2126 * rn + 0.7152 * gn + 0.0722 * bn;
    // These are studio-range values: white (255, 255, 255) has a luma of 1, which gives Y = 235
    // and Cb = Cr = 128. The divisors are 2 × (1 − 0.0722) and 2 × (1 − 0.2126).
    y = 16 + 219 * luma;
    cb = 128 + 224 * (bn - luma) / 1.8556;
    cr = 128 + 224 * (rn - luma) / 1.5748;
}

}  // namespace sablewick::test
