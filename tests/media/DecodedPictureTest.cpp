// The rows of a decoded picture's planes, converted where a reader wants them: into a buffer laid
// out as rowBytesFor() says, nothing is written outside it, whatever the picture's width.
#include "media/DecodedPicture.h"
#include "media/FfmpegSupport.h"
#include "media/MediaError.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace sablewick {
namespace {

// `bytes` whose last one sits right before a page that may not be touched: a store past the end
// ends the test where it is made.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes)
        : m_page(size_t(::sysconf(_SC_PAGESIZE)))
        , m_total((bytes + m_page - 1) / m_page * m_page + m_page)
    {
        void* memory = ::mmap(nullptr, m_total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        m_memory = static_cast<uchar*>(memory);
        ::mprotect(m_memory + m_total - m_page, m_page, PROT_NONE);
        m_data = m_memory + m_total - m_page - bytes;
    }
    ~GuardedBuffer() { ::munmap(m_memory, m_total); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    uchar* data() const { return m_data; }

private:
    size_t m_page, m_total;
    uchar* m_memory = nullptr;
    uchar* m_data = nullptr;
};

// A 4:2:0 picture whose samples differ along each row, so that a row written short shows.
DecodedPicture picture(int width, int height)
{
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : height / 2, columns = plane == 0 ? width : (width + 1) / 2;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(40 + (x * 7 + y * 3 + plane * 50) % 170);
    }
    return DecodedPicture::ofPlanes(frame.get());
}

TEST(DecodedPictureTest, RowsLaidOutAsAskedTakeEveryStoreOfTheConversion)
{
    // Widths on and off the conversion's groups of pixels, tall movies' and odd canvases' among them.
    for (const int width : {2, 44, 200, 202, 216, 256, 1000, 1366, 1918, 1920}) {
        const int height = 34;
        const DecodedPicture planes = picture(width, height);
        ASSERT_TRUE(planes.hasPlanes());
        const qsizetype stride = DecodedPicture::rowBytesFor(width);
        ASSERT_GE(stride, qsizetype(width) * 4);

        // The whole picture, and bands of 16 rows with the last of what is left, each in a
        // buffer of its own that ends where its last row does.
        PictureRowConverter converter;
        QImage whole(width, height, QImage::Format_RGB32);
        {
            const GuardedBuffer rows(size_t(stride) * height);
            planes.convertRows(0, height, rows.data(), stride, converter);
            for (int y = 0; y < height; ++y)
                std::memcpy(whole.scanLine(y), rows.data() + y * stride, size_t(width) * 4);
        }
        for (int first = 0; first < height; first += 16) {
            const int count = std::min(16, height - first);
            const GuardedBuffer rows(size_t(stride) * count);
            planes.convertRows(first, count, rows.data(), stride, converter);
            for (int y = 0; y < count; ++y)
                EXPECT_EQ(std::memcmp(rows.data() + y * stride, whole.constScanLine(first + y), size_t(width) * 4), 0)
                    << "row " << first + y << " of a picture " << width << " wide";
        }
        EXPECT_NE(whole.pixel(width - 1, height - 1), whole.pixel(0, 0)) << "the last pixel is converted too";
    }
}

TEST(DecodedPictureTest, RowsTooNarrowForTheConversionAreRefused)
{
    const DecodedPicture planes = picture(200, 4);
    PictureRowConverter converter;
    std::vector<uchar> tight(200 * 4 * 4);
    EXPECT_THROW(planes.convertRows(0, 4, tight.data(), 200 * 4, converter), MediaError);
}

}  // namespace
}  // namespace sablewick
