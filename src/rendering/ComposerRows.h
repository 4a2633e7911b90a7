#pragma once

// What the composer keeps from one frame to the next on each thread, and the source rows it reads.
#include "media/DecodedPicture.h"
#include "rendering/ComposerPixels.h"
#include "rendering/ImageResampler.h"
#include "rendering/RoundedRectCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sablewick::composer_detail {

// The taps of the last frame composed on this thread, for the next frame with the same mapping
// (every frame without a zoom in motion).
struct CachedTaps {
    int first = 0, count = -1;
    double scale = 0, offset = 0;
    ResampleTaps taps;

    const ResampleTaps& get(int wantedFirst, int wantedCount, double wantedScale, double wantedOffset)
    {
        if (wantedCount != count || wantedFirst != first || wantedScale != scale || wantedOffset != offset) {
            taps = makeResampleTaps(wantedFirst, wantedCount, wantedScale, wantedOffset);
            first = wantedFirst;
            count = wantedCount;
            scale = wantedScale;
            offset = wantedOffset;
        }
        return taps;
    }
};

// The inner mask along each row of the card: its spans and the coverage of its edge pixels, kept
// from one frame to the next on each thread while the card stays where it was (every frame at
// rest), so that the rounded corners' square roots are not taken again for every frame. Edge
// pixels that the mask misses are left out, so that neither pass of the resampling makes them.
class CardEdges {
public:
    struct Row {
        RoundedRectCoverage::Span full;  // the mask's full span, as it is
        int from = 0, to = 0;            // the pixels it touches in the card's columns
        int fullFrom = 0, fullTo = 0;    // the full span inside those
        size_t coverage = 0;             // where the coverage of [from, fullFrom) and [fullTo, to) starts
    };

    void prepare(const RoundedRectCoverage& inner, int x0, int x1, int y0, int y1)
    {
        const double key[] = {inner.left, inner.top, inner.right, inner.bottom, inner.radius};
        if (std::equal(std::begin(key), std::end(key), std::begin(m_key)) && x0 == m_x0 && x1 == m_x1 && y0 == m_y0
            && y1 == m_y1)
            return;
        std::copy(std::begin(key), std::end(key), std::begin(m_key));
        m_x0 = x0;
        m_x1 = x1;
        m_y0 = y0;
        m_y1 = y1;
        m_rows.resize(size_t(std::max(y1 - y0, 0)));
        m_coverage.clear();
        for (int y = y0; y < y1; ++y) {
            Row& row = m_rows[size_t(y - y0)];
            row.full = inner.fullSpan(y);
            const RoundedRectCoverage::Span touched = inner.touchedSpan(y);
            int from = std::clamp(touched.begin, x0, x1), to = std::clamp(touched.end, from, x1);
            const int fullFrom = std::clamp(row.full.begin, from, to), fullTo = std::clamp(row.full.end, fullFrom, to);
            const auto covered = [&](int x) { return coverage256(inner.coverage(x, y)); };
            while (from < fullFrom && covered(from) == 0)
                ++from;
            while (to > fullTo && covered(to - 1) == 0)
                --to;
            row.from = from;
            row.to = to;
            row.fullFrom = fullFrom;
            row.fullTo = fullTo;
            row.coverage = m_coverage.size();
            for (int x = from; x < fullFrom; ++x)
                m_coverage.push_back(covered(x));
            for (int x = fullTo; x < to; ++x)
                m_coverage.push_back(covered(x));
        }
    }

    const Row& row(int y) const { return m_rows[size_t(y - m_y0)]; }
    const uint32_t* coverage(const Row& row) const { return m_coverage.data() + row.coverage; }

private:
    double m_key[5] = {std::nan(""), 0, 0, 0, 0};
    int m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
    std::vector<Row> m_rows;
    std::vector<uint32_t> m_coverage;
};

// The rows of a picture's planes that the next band of output reads, converted to RGB a chunk of
// rows at a time into a small ring instead of whole: the rows are still in the cache when the
// resampling reads them, and no frame-sized copy is held.
class ConvertedRows {
public:
    static constexpr int kChunk = 16;  // even: chunks start on whole 4:2:0 row pairs

    // `window`: the most rows read at once.
    ConvertedRows(const DecodedPicture& picture, int window)
        : m_picture(picture)
        , m_height(picture.size().height())
        , m_stride(size_t(DecodedPicture::rowBytesFor(picture.size().width())) / sizeof(uint32_t))
        , m_slots((std::max(window, 1) + kChunk - 1) / kChunk + 1)
    {
        thread_local std::vector<uint32_t> buffer;
        buffer.resize(size_t(m_slots) * kChunk * m_stride);
        m_buffer = buffer.data();
        m_chunkIn.assign(size_t(m_slots), -1);
    }

    // Row y, valid until rows more than `window` further on are asked for.
    const uint32_t* row(int y)
    {
        thread_local PictureRowConverter converter;
        const int chunk = y / kChunk, slot = chunk % m_slots;
        uint32_t* base = m_buffer + size_t(slot) * kChunk * m_stride;
        if (m_chunkIn[size_t(slot)] != chunk) {
            const int first = chunk * kChunk;
            m_picture.convertRows(first, std::min(kChunk, m_height - first), reinterpret_cast<uchar*>(base),
                                  qsizetype(m_stride * sizeof(uint32_t)), converter);
            m_chunkIn[size_t(slot)] = chunk;
        }
        return base + size_t(y - chunk * kChunk) * m_stride;
    }

private:
    const DecodedPicture& m_picture;
    int m_height;
    size_t m_stride;  // in pixels, as the conversion needs it
    int m_slots;
    uint32_t* m_buffer = nullptr;
    std::vector<int> m_chunkIn;  // the chunk each slot holds, -1 for none
};

}  // namespace sablewick::composer_detail
