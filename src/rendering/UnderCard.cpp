/*
 * Pixel kernels for the layer under the video. They darken rows for the shadow, copy rest-layer
 * rows around the columns opaque video covers, and fill picture-less frames with the background
 * band by band.
 */
#include "rendering/UnderCard.h"

#include "rendering/VectorLoop.h"

namespace sablewick::composer_detail {
namespace {

// Black at alpha[x] over dst[x]: the drop shadow.
SABLEWICK_VECTOR_LOOP void darkenRow(uint32_t* dst, const uint8_t* alpha, int count)
{
    for (int x = 0; x < count; ++x) {
        const uint32_t a = alpha[x], inv = 255 - a;
        // Red and blue are scaled together in one word, alpha and green in another. Adding 0x80
        // per channel and then (v + (v >> 8)) >> 8 rounds the division by 255; for example, 200
        // with inv 255 stays 200.
        const uint32_t rb = (dst[x] & 0x00FF00FFu) * inv + 0x00800080u;
        const uint32_t ag = ((dst[x] >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
        const uint32_t scaled = (((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu)
            | ((ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u);
        // Colour channels scale by (255 − a) / 255 and alpha becomes a plus the scaled old alpha.
        // This is black composited over premultiplied ARGB, so a = 255 gives opaque black.
        dst[x] = scaled + (a << 24);
    }
}

}  // namespace

void UnderCard::shade(uint32_t* dst, const uint8_t* mask, int from, int to)
{
    for (int x = from; x < to; ++x) {
        // A column of −1 lies outside the mask and gets alpha 0. from and to must lie within
        // [m_shadowX0, m_shadowX1).
        const int c = m_shadowColumn[size_t(x - m_shadowX0)];
        m_shadowRow[size_t(x)] = c >= 0 ? mask[c] : 0;
    }
    darkenRow(dst + from, m_shadowRow.data() + from, to - from);
}

void copyRestRow(const QImage& rest, int y, uint32_t* dst, int x0, int x1, int hiddenFrom, int hiddenTo)
{
    const auto* row = reinterpret_cast<const uint32_t*>(rest.constScanLine(y));
    if (hiddenTo > hiddenFrom) {
        // The hidden range is clamped into [x0, x1]. For example, x0 0, x1 100 and hidden 30–60
        // copy columns 0–30 and 60–100; hidden 120–150 copies 0–100.
        const int a = std::clamp(hiddenFrom, x0, x1), b = std::clamp(hiddenTo, a, x1);
        std::memcpy(dst + x0, row + x0, size_t(a - x0) * 4);
        std::memcpy(dst + b, row + b, size_t(x1 - b) * 4);
    } else {
        std::memcpy(dst + x0, row + x0, size_t(x1 - x0) * 4);
    }
}

void fillWithBackground(const QImage& background, uint32_t* const* rows, int bandRows,
                        const std::function<void(int, int)>& bandDone)
{
    const int W = background.width(), H = background.height();
    // The last band can be short: with H 100 and bandRows 32, bandDone receives (96, 4). Each band
    // is reported only after all its rows are copied.
    for (int top = 0; top < H; top += bandRows) {
        const int count = std::min(bandRows, H - top);
        for (int i = 0; i < count; ++i)
            std::memcpy(rows[top + i], background.constScanLine(top + i), size_t(W) * 4);
        bandDone(top, count);
    }
}

}  // namespace sablewick::composer_detail
