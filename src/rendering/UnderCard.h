#pragma once

// What lies under the video: the background, the card's shadow and its frame colour.
#include "rendering/ComposerGeometry.h"
#include "rendering/ComposerPixels.h"
#include "rendering/RoundedRectCoverage.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace sablewick::composer_detail {

// Draws what lies under the video in the rows of one frame: the background, the shadow and the
// frame colour, for the frame's punch-in (scale P, pixel-space offset ox, oy).
class UnderCard {
public:
    UnderCard(const FrameComposer::Geometry& g, const QImage& background, double P, double ox, double oy)
        : m_g(g)
        , m_background(background)
        , m_width(background.width())
        , m_P(P)
        , m_oy(oy)
        , m_outer(punched(g.frame, g.outerRadius, P, ox, oy))
        , m_inner(punched(g.content, g.innerRadius, P, ox, oy))
    {
        if (g.shadow.empty())
            return;
        // The shadow mask is read at the canvas pixel under each output pixel (the punch-in undone).
        m_shadowRow.resize(size_t(m_width));
        m_shadowX0 = std::clamp(int(std::floor(g.shadowX * P + ox)) - 1, 0, m_width);
        m_shadowX1 = std::clamp(int(std::ceil((g.shadowX + g.shadowWidth) * P + ox)) + 1, m_shadowX0, m_width);
        m_shadowColumn.resize(size_t(m_shadowX1 - m_shadowX0));
        for (int x = m_shadowX0; x < m_shadowX1; ++x) {
            const int c = int(std::floor((x + 0.5 - ox) / P)) - g.shadowX;
            m_shadowColumn[size_t(x - m_shadowX0)] = c >= 0 && c < g.shadowWidth ? c : -1;
        }
    }

    static RoundedRectCoverage punched(const PixelRect& r, double radius, double P, double ox, double oy)
    {
        return RoundedRectCoverage(r.x * P + ox, r.y * P + oy, (r.x + r.w) * P + ox, (r.y + r.h) * P + oy, radius * P);
    }

    const RoundedRectCoverage& outer() const { return m_outer; }
    const RoundedRectCoverage& inner() const { return m_inner; }

    // Row y into dst; pixels in [hiddenFrom, hiddenTo), which opaque video will cover, are left
    // alone (an empty range draws everything).
    void drawRow(int y, uint32_t* dst, int hiddenFrom, int hiddenTo)
    {
        const auto* background = reinterpret_cast<const uint32_t*>(m_background.constScanLine(y));
        if (hiddenTo > hiddenFrom) {
            std::memcpy(dst, background, size_t(hiddenFrom) * 4);
            std::memcpy(dst + hiddenTo, background + hiddenTo, size_t(m_width - hiddenTo) * 4);
        } else {
            std::memcpy(dst, background, size_t(m_width) * 4);
        }
        const RoundedRectCoverage::Span outerFull = m_outer.fullSpan(y);

        // Shadow, under the card; where the frame colour or opaque video covers a pixel in full it
        // is not needed.
        const int maskRow = m_shadowColumn.empty() ? -1 : int(std::floor((y + 0.5 - m_oy) / m_P)) - m_g.shadowY;
        if (maskRow >= 0 && maskRow < m_g.shadowHeight) {
            const uint8_t* mask = m_g.shadow.data() + size_t(maskRow) * size_t(m_g.shadowWidth);
            const bool covered = !outerFull.empty() && (m_g.ring || hiddenTo > hiddenFrom);
            const int skipFrom = covered ? std::clamp(outerFull.begin, m_shadowX0, m_shadowX1) : m_shadowX1;
            const int skipTo = covered ? std::clamp(outerFull.end, skipFrom, m_shadowX1) : m_shadowX1;
            shade(dst, mask, m_shadowX0, skipFrom);
            shade(dst, mask, skipTo, m_shadowX1);
        }

        // The frame colour through the outer mask.
        if (m_g.ring) {
            const RoundedRectCoverage::Span touched = m_outer.touchedSpan(y);
            const int from = std::max(touched.begin, 0), to = std::min(touched.end, m_width);
            for (int x = from; x < to; ++x) {
                if (x >= hiddenFrom && x < hiddenTo) {
                    x = hiddenTo - 1;
                    continue;
                }
                if (x >= outerFull.begin && x < outerFull.end)
                    dst[x] = m_g.ringColour;
                else if (const uint32_t c = coverage256(m_outer.coverage(x, y)))
                    dst[x] = mix(m_g.ringColour, dst[x], c);
            }
        }
    }

private:
    void shade(uint32_t* dst, const uint8_t* mask, int from, int to);

    const FrameComposer::Geometry& m_g;
    const QImage& m_background;
    int m_width;
    double m_P, m_oy;
    RoundedRectCoverage m_outer, m_inner;
    std::vector<int> m_shadowColumn;
    std::vector<uint8_t> m_shadowRow;
    int m_shadowX0 = 0, m_shadowX1 = 0;
};

// Columns [x0, x1) of row y of the layer drawn once for the frames at rest, but for the pixels
// that opaque video will cover, [hiddenFrom, hiddenTo).
void copyRestRow(const QImage& rest, int y, uint32_t* dst, int x0, int x1, int hiddenFrom, int hiddenTo);

// A frame without a picture: the background alone, band after band.
void fillWithBackground(const QImage& background, uint32_t* const* rows, int bandRows,
                        const std::function<void(int, int)>& bandDone);

}  // namespace sablewick::composer_detail
