/*
 * Prepares what the row painters need for one output frame. readableSource brings a decoded
 * picture to 32-bit rows, or keeps its planes. frameAt lays out the frame at a given time and
 * derives its punch and offsets. sourceMapOf turns that frame into a linear map from output pixels
 * to source pixels, bounded by the crop. cardBoxOf gives the output rectangle around the card's
 * inner mask. sourceRowsRead tells which source rows a band of output rows reads through the
 * vertical taps, so only those rows need preparing.
 */
#include "rendering/ComposerSource.h"

#include <algorithm>
#include <cmath>

namespace sablewick::composer_detail {

ReadableSource readableSource(const DecodedPicture& picture)
{
    ReadableSource source{picture.image(), picture.hasPlanes()};
    const QImage::Format format = source.image.format();
    // Pictures with planes stay as they are. Any other picture that is neither RGB32 nor
    // premultiplied ARGB32 is converted here, keeping alpha when the image has it, so the row
    // readers see only those two formats.
    if (!source.planes && format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        source.image = source.image.convertToFormat(source.image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                   : QImage::Format_RGB32);
    // Planes become opaque RGB32 rows as they are read. An image counts as opaque only in RGB32,
    // whose padding byte alphaFill then sets.
    source.opaque = source.planes || source.image.format() == QImage::Format_RGB32;
    source.size = source.planes ? picture.size() : source.image.size();
    return source;
}

FrameComposer::Frame frameAt(const Scene& scene, QSize size, QSizeF movie, double time)
{
    const int H = size.height();
    FrameComposer::Frame frame;
    frame.layout = Compositor::layout(LayoutRect{0, 0, movie.width(), movie.height()}, QSizeF(size), scene.settings,
                                      scene.focusPoints, time, scene.pointerTrack());
    const Compositor::Layout& L = frame.layout;
    // A punch scale that is not finite or not positive falls back to 1, so the divisions by punch
    // in sourceMapOf stay defined.
    frame.punch = std::isfinite(L.punchScale) && L.punchScale > 0 ? L.punchScale : 1;
    frame.offsetX = finiteOr(L.punchOffset.x(), 0);
    // Flips the layout's vertical offset into a y-down offset of the scaled frame. With H = 1080,
    // punch 2 and a layout offset of 100, offsetY = 1080 - 2160 - 100 = -1180.
    frame.offsetY = H - H * frame.punch - finiteOr(L.punchOffset.y(), 0);
    return frame;
}

bool isAtRest(const FrameComposer::Frame& frame, const FrameComposer::Geometry& g)
{
    // Offsets within this tolerance of the rest position count as the same place.
    constexpr double kSamePlace = 1e-9;
    return frame.punch == 1 && std::abs(frame.offsetX - g.restX) < kSamePlace
        && std::abs(frame.offsetY - g.restY) < kSamePlace;
}

SourceMap sourceMapOf(const FrameComposer::Frame& frame, const FrameComposer::Geometry& g, QSizeF movie, QSize picture)
{
    const int sw = picture.width(), sh = picture.height();
    const double sx = sw / movie.width(), sy = sh / movie.height();
    const auto inSource = [&](const LayoutRect& r) {
        const PixelRect p = toPixels(r, movie.height());
        return PixelRect{p.x * sx, p.y * sy, p.w * sx, p.h * sy};
    };
    const PixelRect visible = inSource(frame.layout.visibleRect);
    const PixelRect crop = inSource(frame.layout.crop);
    const double P = frame.punch;
    // An empty content box keeps the ratio at 1 instead of dividing by zero.
    const double rx = g.content.w > 0 ? visible.w / g.content.w : 1;
    const double ry = g.content.h > 0 ? visible.h / g.content.h : 1;
    SourceMap map;
    // Output x maps to content space as (x - offsetX) / P - content.x, then scales by rx into the
    // visible rect. With rx = 1, P = 2, offsetX = -100, content.x = 0 and visible.x = 0, this
    // gives kx = 0.5 and bx = 50, so the centre 199.5 reads source x 149.75.
    map.kx = rx / P;
    map.bx = visible.x - rx * (frame.offsetX / P + g.content.x);
    map.ky = ry / P;
    map.by = visible.y - ry * (frame.offsetY / P + g.content.y);
    // The crop is widened outwards to whole pixels and clamped into the picture. Each range keeps
    // at least one column or row, even for an empty crop.
    map.columnMin = std::clamp(int(std::floor(crop.x)), 0, sw - 1);
    map.columnMax = std::clamp(int(std::ceil(crop.x + crop.w)), map.columnMin + 1, sw);
    map.rowMin = std::clamp(int(std::floor(crop.y)), 0, sh - 1);
    map.rowMax = std::clamp(int(std::ceil(crop.y + crop.h)), map.rowMin + 1, sh);
    return map;
}

CardBox cardBoxOf(const RoundedRectCoverage& inner, QSize size)
{
    CardBox box;
    // One pixel of margin on each side takes in the antialiased edge. The ends are clamped to the
    // output with x0 <= x1 and y0 <= y1.
    box.x0 = std::clamp(int(std::floor(inner.left)) - 1, 0, size.width());
    box.x1 = std::clamp(int(std::ceil(inner.right)) + 1, box.x0, size.width());
    box.y0 = std::clamp(int(std::floor(inner.top)) - 1, 0, size.height());
    box.y1 = std::clamp(int(std::ceil(inner.bottom)) + 1, box.y0, size.height());
    box.visible = !inner.isEmpty() && box.x1 > box.x0 && box.y1 > box.y0;
    return box;
}

std::pair<int, int> sourceRowsRead(const ResampleTaps& vertical, int from, int to, const SourceMap& map)
{
    // An empty band answers (0, -1), first past last, so callers read no rows.
    if (to <= from)
        return std::pair(0, -1);
    const int first = vertical.start[size_t(from - vertical.first)];
    // The last output row's last source row is its first tap plus taps - 1. With start 40 and 6
    // taps, it reads up to row 45. Both ends are clamped into the map's rows.
    const int last = vertical.start[size_t(to - 1 - vertical.first)] + vertical.taps - 1;
    return std::pair(std::clamp(first, map.rowMin, map.rowMax - 1), std::clamp(last, map.rowMin, map.rowMax - 1));
}

}  // namespace sablewick::composer_detail
