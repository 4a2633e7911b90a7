#pragma once

// The pixel arithmetic and the plain shapes that the composer's parts share.
#include "rendering/Compositor.h"

#include <cmath>
#include <cstdint>

namespace sablewick {
// Named, not anonymous: a member of a named class holds its types.
namespace composer_detail {

// A rectangle of pixel space (y down).
struct PixelRect {
    double x = 0, y = 0, w = 0, h = 0;
};

// The card's columns [x0, x1) and rows [y0, y1) in the output: a pixel beyond its inner mask on
// each side, within the frame.
struct CardBox {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool visible = false;

    bool holdsRow(int y) const { return visible && y >= y0 && y < y1; }
};

inline double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Blends `src` (premultiplied) over `dst` at coverage c256 / 256.
inline uint32_t mix(uint32_t src, uint32_t dst, uint32_t c256)
{
    const uint32_t inv = 256 - c256;
    const uint32_t rb = (((src & 0x00FF00FFu) * c256 + (dst & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((src >> 8) & 0x00FF00FFu) * c256 + ((dst >> 8) & 0x00FF00FFu) * inv)) & 0xFF00FF00u;
    return rb | ag;
}

// Premultiplied `src` over `dst`.
inline uint32_t over(uint32_t src, uint32_t dst)
{
    const uint32_t inv = 255 - (src >> 24);
    if (inv == 0)
        return src;
    auto scale = [inv](uint32_t pair) {
        uint32_t t = pair * inv + 0x00800080u;
        return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    return src + (scale(dst & 0x00FF00FFu) | (scale((dst >> 8) & 0x00FF00FFu) << 8));
}

inline uint32_t coverage256(double c)
{
    return uint32_t(std::lround(c * 256));
}

inline PixelRect toPixels(const LayoutRect& r, double spaceHeight)
{
    return {r.x, spaceHeight - r.maxY(), r.width, r.height};
}

}  // namespace composer_detail
}  // namespace sablewick
