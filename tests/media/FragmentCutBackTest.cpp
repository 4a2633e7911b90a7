// A recording whose writing stopped part-way (a full disk) made whole: cut at every kind of place a
// write can stop, the movie plays to the last sample that reached the disk entirely.
#include "media/FragmentCutBack.h"
#include "media/MediaError.h"
#include "media/MovieWriter.h"
#include "media/PicturesReach.h"
#include "media/VideoFrameSource.h"

#include "MediaTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace sablewick {
namespace {

// A box of a file: its type and where it starts and ends.
struct TopBox {
    std::string type;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

std::uint32_t read32(const QByteArray& bytes, std::int64_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// The boxes laid one after another from `start` to `end` of `bytes`, as their headers say.
std::vector<TopBox> boxesIn(const QByteArray& bytes, std::int64_t start, std::int64_t end)
{
    std::vector<TopBox> boxes;
    for (std::int64_t at = start; at + 8 <= end;) {
        const std::int64_t size = read32(bytes, at);
        if (size < 8)
            break;
        boxes.push_back({bytes.mid(at + 4, 4).toStdString(), at, at + size});
        at += size;
    }
    return boxes;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

std::vector<TopBox> topBoxes(const QString& path)
{
    const QByteArray bytes = contents(path);
    return boxesIn(bytes, 0, bytes.size());
}

std::vector<TopBox> ofType(const std::vector<TopBox>& boxes, const std::string& type)
{
    std::vector<TopBox> found;
    for (const TopBox& box : boxes)
        if (box.type == type)
            found.push_back(box);
    return found;
}

// The video packets whose data lies whole before `cut`, read from the uncut file.
int wholeVideoPacketsBefore(const QString& path, std::int64_t cut)
{
    int whole = 0;
    for (const test::PacketPlace& packet : test::videoPacketPlaces(path.toStdString()))
        whole += packet.pos >= 0 && packet.pos + packet.size <= cut;
    return whole;
}

// What the ffmpeg tool says while decoding every stream of a file: empty for a whole movie.
QString decodingComplaints(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(60000))
        return QStringLiteral("ffmpeg did not finish");
    return QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed() + (ffmpeg.exitCode() == 0 ? "" : " (failed)");
}

class FragmentCutBackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        recording = folder->filePath("Recording.mov");
        // Three fragments of noise with sound: large samples, so a cut lands inside one.
        test::writeRecording(recording.toStdString(), 320, 240, 90, true);
    }
    static void TearDownTestSuite() { delete folder; }

    static inline QTemporaryDir* folder = nullptr;
    static inline QString recording;
};

TEST_F(FragmentCutBackTest, ACutMoviePlaysToItsLastWholeSample)
{
    const std::vector<TopBox> boxes = topBoxes(recording);
    const std::vector<TopBox> moofs = ofType(boxes, "moof");
    const std::vector<TopBox> mdats = ofType(boxes, "mdat");
    ASSERT_GE(moofs.size(), 3u);
    ASSERT_EQ(moofs.size(), mdats.size());
    const TopBox& lastMoof = moofs[moofs.size() - 1];
    const TopBox& lastMdat = mdats[mdats.size() - 1];

    struct Case {
        const char* where;
        std::int64_t cut;
    };
    const Case cases[] = {
        {"inside the first fragment's samples", mdats[0].start + (mdats[0].end - mdats[0].start) / 3},
        {"inside the last fragment's samples", lastMdat.start + (lastMdat.end - lastMdat.start) * 2 / 3},
        {"before the last fragment's first sample ends", lastMdat.start + 20},
        {"inside the last fragment's index", lastMoof.start + (lastMoof.end - lastMoof.start) / 2},
        {"at the end of a fragment", mdats[1].end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QString cut = folder->filePath("cut.mov");
        QFile::remove(cut);
        ASSERT_TRUE(QFile::copy(recording, cut));
        ASSERT_TRUE(QFile::resize(cut, c.cut));
        cutBackToWholeSamples(cut.toStdString());

        EXPECT_EQ(decodingComplaints(cut), QString());
        EXPECT_FALSE(picturesEndInData(cut.toStdString())) << "the index still lists samples that are not there";
        VideoFrameSource source(cut.toStdString());
        int frames = 0;
        while (source.nextFrame())
            ++frames;
        EXPECT_EQ(frames, wholeVideoPacketsBefore(recording, c.cut));
        EXPECT_GT(frames, 0);
    }
}

// An index whose boxes claim more than the box holding them is refused, and the file left as it
// is: read as it says, the cut would follow it past what was read of the index.
TEST_F(FragmentCutBackTest, ABoxLongerThanItsParentIsRefused)
{
    const QByteArray original = contents(recording);
    const std::vector<TopBox> boxes = boxesIn(original, 0, original.size());
    const TopBox lastMoof = ofType(boxes, "moof").back();
    const TopBox lastMdat = ofType(boxes, "mdat").back();
    const std::vector<TopBox> trafs = ofType(boxesIn(original, lastMoof.start + 8, lastMoof.end), "traf");
    ASSERT_EQ(trafs.size(), 2u) << "a fragment of pictures and sound";
    const TopBox firstTrun = ofType(boxesIn(original, trafs[0].start + 8, trafs[0].end), "trun").front();

    struct Case {
        const char* what;
        TopBox box;  // made 16 bytes longer than it is
    };
    const Case cases[] = {
        {"the last traf, longer than its moof", trafs.back()},
        {"a trun, longer than its traf", firstTrun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = original;
        const std::uint32_t size = read32(changed, c.box.start) + 16;
        for (int i = 0; i < 4; ++i)
            changed[qsizetype(c.box.start + i)] = char(size >> (24 - 8 * i));
        changed.truncate(lastMdat.start + (lastMdat.end - lastMdat.start) / 2);
        const QString cut = folder->filePath("overlong.mov");
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(changed), changed.size());
        file.close();

        EXPECT_EQ(test::errorKindOf([&] { cutBackToWholeSamples(cut.toStdString()); }), MediaErrorKind::unreadable);
        EXPECT_TRUE(contents(cut) == changed) << "a refused file was changed";
    }
}

TEST_F(FragmentCutBackTest, AWholeMovieIsLeftAsItIs)
{
    const QString copy = folder->filePath("whole.mov");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(recording, copy));
    cutBackToWholeSamples(copy.toStdString());
    EXPECT_TRUE(contents(recording) == contents(copy));
}

}  // namespace
}  // namespace sablewick
