#include "media/LiveMovieWriter.h"
#include "media/MediaError.h"
#include "media/MovieWriter.h"
#include "media/PicturesReach.h"
#include "media/VideoFrameSource.h"
#include "support/SmallDisk.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace sablewick {
namespace {

using test::SmallDisk;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRate = 30;
// The length of one AAC sample at 48 kHz.
constexpr double kSoundFrame = 1024.0 / 48000;
// Far more than the small disk takes: noise does not compress.
constexpr int kMostFrames = 600;

// Planes of fresh noise for each frame.
class NoisePicture {
public:
    NoisePicture()
        : m_y(kWidth * kHeight)
        , m_u(kWidth * kHeight / 4)
        , m_v(kWidth * kHeight / 4)
    {
    }
    Yuv420View next()
    {
        for (auto* plane : {&m_y, &m_u, &m_v}) {
            for (std::uint8_t& sample : *plane)
                sample = static_cast<std::uint8_t>(m_random());
        }
        return {m_y.data(), m_u.data(), m_v.data(), kWidth, kWidth / 2, kWidth / 2};
    }

private:
    std::minstd_rand m_random{7};
    std::vector<std::uint8_t> m_y, m_u, m_v;
};

// One movie writer as the test drives it: frames, then the finish.
struct WriterUnderTest {
    std::function<void(const Yuv420View&, int index)> writeFrame;
    std::function<void()> finish;
};

struct DiskFullCase {
    const char* name;
    const char* file;
    std::function<WriterUnderTest(const std::string& path)> open;
    bool keepsFile;  // the recording keeps what it wrote; the export removes its incomplete file
    std::int64_t diskBytes = 512 * 1024;  // a few frames: the room runs out in the first fragment
};

class WriterDiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

// How a kept movie ends: where its last picture and its last sound end (seconds), and how many
// samples its index lists whose data is not in the file.
struct MovieEnds {
    double pictures = 0;
    double sound = 0;
    int samplesMissing = 0;
};

MovieEnds movieEnds(const std::string& path, double frameInterval)
{
    MovieEnds ends;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) != 0) {
        ADD_FAILURE() << "cannot open " << path;
        return ends;
    }
    avformat_find_stream_info(input, nullptr);
    const std::int64_t size = avio_size(input->pb);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = input->streams[i];
        for (int e = 0, count = avformat_index_get_entries_count(stream); e < count; ++e) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
            if (entry && entry->pos + entry->size > size)
                ++ends.samplesMissing;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        const double start = double(packet->pts) * av_q2d(stream->time_base);
        // A fragment's last picture is listed without a length: it lasts a frame.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ends.pictures = std::max(ends.pictures, start + frameInterval);
        else
            ends.sound = std::max(ends.sound, start + double(packet->duration) * av_q2d(stream->time_base));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return ends;
}

// Writing stops with diskFull at the packet that no longer fits, whichever writer hits it, and
// the writer refuses to go on.
TEST_P(WriterDiskFullTest, AFullDiskIsReportedAsSuch)
{
    const DiskFullCase& c = GetParam();
    SmallDisk disk(c.diskBytes);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string path = disk.filePath(QString::fromLatin1(c.file)).toStdString();
    std::optional<MediaErrorKind> failure;
    {
        const WriterUnderTest writer = c.open(path);
        NoisePicture noise;
        try {
            for (int i = 0; i < kMostFrames; ++i)
                writer.writeFrame(noise.next(), i);
            writer.finish();
        } catch (const MediaError& error) {
            failure = error.kind();
        }
        ASSERT_EQ(failure, MediaErrorKind::diskFull);
        try {
            writer.writeFrame(noise.next(), kMostFrames);
            ADD_FAILURE() << "a failed writer took another frame";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaErrorKind::writeFailed);
        }
    }
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path)), c.keepsFile);
    if (!c.keepsFile)
        return;
    // What is kept plays: the fragment being written when the room ran out is cut back to the
    // pictures that reached the disk whole, even when it was the first.
    EXPECT_FALSE(picturesEndInData(path)) << "the index lists pictures that are not there";
    VideoFrameSource source(path);
    int frames = 0;
    while (source.nextFrame())
        ++frames;
    EXPECT_GT(frames, 0);
    // Nothing the index lists is missing, and the sound that reached the disk goes on up to the
    // last whole picture: the sample that would outlast it goes, the one before it stays.
    const MovieEnds ends = movieEnds(path, 1.0 / kRate);
    EXPECT_EQ(ends.samplesMissing, 0) << "the fragment being written was not cut back";
    EXPECT_LE(ends.sound, ends.pictures + 1e-6);
    EXPECT_GT(ends.sound, ends.pictures - kSoundFrame) << "the sound stops before the pictures";
}

WriterUnderTest openExport(const std::string& path)
{
    MovieWriterSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = MediaTime(kRate, 1);
    auto writer = std::make_shared<MovieWriter>(path, settings);
    return WriterUnderTest{[writer](const Yuv420View& frame, int) { writer->writeFrame(frame); },
                           [writer] { writer->finish(); }};
}

// A recording with sound: a frame and its sound at a time.
WriterUnderTest openRecording(const std::string& path)
{
    LiveMovieWriterSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.framesPerSecond = kRate;
    settings.audio = true;
    auto writer = std::make_shared<LiveMovieWriter>(path, settings);
    return WriterUnderTest{[writer](const Yuv420View& frame, int index) {
                               const std::vector<float> sound(48000 / kRate * 2, 0.25f);
                               writer->writeFrame(frame, double(index) / kRate);
                               writer->writeAudio(sound.data(), 48000 / kRate);
                           },
                           [writer] { writer->finish(); }};
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WriterDiskFullTest,
    ::testing::Values(DiskFullCase{"export", "Export.mp4", openExport, false},
                      DiskFullCase{"recording", "Recording.mov", openRecording, true},
                      // Over a hundred frames: the room runs out in a later fragment.
                      DiskFullCase{"recordingLater", "Recording.mov", openRecording, true, 16 * 1024 * 1024}),
    [](const ::testing::TestParamInfo<DiskFullCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sablewick
