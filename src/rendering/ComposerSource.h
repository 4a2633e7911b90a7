#pragma once

// Where a frame reads its recording, and how each of its rows is painted.
#include "media/DecodedPicture.h"
#include "rendering/ComposerGeometry.h"
#include "rendering/ComposerPixels.h"
#include "rendering/ComposerRows.h"
#include "rendering/ImageResampler.h"
#include "rendering/RoundedRectCoverage.h"
#include "rendering/Scene.h"
#include "rendering/UnderCard.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <utility>
#include <vector>

namespace sablewick::composer_detail {

// Draws the recording into one output row through the card's inner mask: opaque video goes
// straight into the frame, the edge pixels blend through the mask.
struct CardRowPainter {
    const ResampleSource& sampled;
    const ResampleTaps& horizontal;
    const ResampleTaps& vertical;
    const ResampleKernels& kernels;
    const CardEdges& edges;
    ResampleScratch& scratch;
    std::vector<uint32_t>& video;
    bool opaqueSource = true;

    void draw(int y, const CardEdges::Row& edge, uint32_t* dst) const
    {
        const int from = edge.from, to = edge.to, fullFrom = edge.fullFrom, fullTo = edge.fullTo;
        if (to <= from)
            return;
        prepareLine(sampled, horizontal, vertical, y, from, to, scratch, kernels);
        const uint32_t* coverage = edges.coverage(edge);
        auto blendEdge = [&](int edgeFrom, int edgeTo) {
            filterLine(horizontal, edgeFrom, edgeTo, video.data(), scratch, kernels);
            for (int x = edgeFrom; x < edgeTo; ++x) {
                const uint32_t v = video[size_t(x - edgeFrom)];
                if (const uint32_t c = *coverage++)
                    dst[x] = mix(opaqueSource ? v : over(v, dst[x]), dst[x], c);
            }
        };
        blendEdge(from, fullFrom);
        if (opaqueSource) {
            filterLine(horizontal, fullFrom, fullTo, dst + fullFrom, scratch, kernels);
        } else {
            filterLine(horizontal, fullFrom, fullTo, video.data(), scratch, kernels);
            for (int x = fullFrom; x < fullTo; ++x)
                dst[x] = over(video[size_t(x - fullFrom)], dst[x]);
        }
        blendEdge(fullTo, to);
    }
};

// The picture as the fast paths read it: 32-bit rows, or planes that become opaque RGB32 rows as
// they are read.
struct ReadableSource {
    QImage image;
    bool planes = false;
    // An RGB32 frame's fourth byte is padding that decoders may leave at zero.
    bool opaque = true;
    QSize size;

    uint32_t alphaFill() const { return opaque ? 0xFF000000u : 0u; }

    // The rows of the image; null for planes, which are converted as the frame reads them.
    std::vector<const uint32_t*> rows() const
    {
        std::vector<const uint32_t*> rows(static_cast<size_t>(size.height()));
        if (!planes) {
            for (int y = 0; y < size.height(); ++y)
                rows[size_t(y)] = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        }
        return rows;
    }
};

// Frames arrive in whatever layout the decoder gave.
ReadableSource readableSource(const DecodedPicture& picture);

// The frame at `time` of a movie of `movie` pixels, shown at `size`.
FrameComposer::Frame frameAt(const Scene& scene, QSize size, QSizeF movie, double time);

// A frame without a punch-in copies the layer drawn once for all such frames.
bool isAtRest(const FrameComposer::Frame& frame, const FrameComposer::Geometry& g);

// Where the output reads the source: output pixel x shows source x = kx * (x + 0.5) + bx (and
// likewise y), both spaces y down; only the crop's columns and rows are read.
struct SourceMap {
    double kx = 1, bx = 0, ky = 1, by = 0;
    int columnMin = 0, columnMax = 0, rowMin = 0, rowMax = 0;

    ResampleSource reading(const uint32_t* const* rows, bool opaque) const
    {
        return {rows, columnMin, columnMax, rowMin, rowMax, opaque};
    }
};

// Everything is placed in the movie's own pixels; the picture's pixels are those scaled to its size.
SourceMap sourceMapOf(const FrameComposer::Frame& frame, const FrameComposer::Geometry& g, QSizeF movie, QSize picture);

CardBox cardBoxOf(const RoundedRectCoverage& inner, QSize size);

// The source rows [first, last] that output rows [from, to) read through the vertical taps;
// first > last when they read none.
std::pair<int, int> sourceRowsRead(const ResampleTaps& vertical, int from, int to, const SourceMap& map);

// Draws one output row: what lies under the card, then the recording through the inner mask.
struct FrameRowPainter {
    const CardBox& box;
    const CardEdges& edges;
    const CardRowPainter& card;
    UnderCard& under;
    const QImage* rest;  // the layer of the frames at rest, for such a frame
    int restX0 = 0, restX1 = 0;
    int width = 0;
    bool opaqueSource = true;

    void draw(int y, uint32_t* dst) const
    {
        // Where opaque video will cover the row, nothing need be drawn under it first.
        const bool cardRow = box.holdsRow(y);
        const CardEdges::Row* edge = cardRow ? &edges.row(y) : nullptr;
        int hiddenFrom = 0, hiddenTo = 0;
        if (opaqueSource && cardRow) {
            hiddenFrom = std::clamp(edge->full.begin, 0, width);
            hiddenTo = std::clamp(edge->full.end, hiddenFrom, width);
        }
        if (rest)
            copyRestRow(*rest, y, dst, restX0, restX1, hiddenFrom, hiddenTo);
        else
            under.drawRow(y, dst, hiddenFrom, hiddenTo);
        if (cardRow)
            card.draw(y, *edge, dst);
    }
};

}  // namespace sablewick::composer_detail
