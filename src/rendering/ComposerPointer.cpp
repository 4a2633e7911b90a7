/*
 * Draws the pointer and its click ripple over a decoded picture, touching only the band of rows
 * they can reach. drawPointer finds the pointer's placement in movie coordinates (y up) and turns
 * its vertical extent into picture rows. It copies those rows into an image of its own, with
 * alphaFill OR'd into each pixel, and paints the pointer over them. It then points sourceRows at
 * the band, so later stages read the drawn rows. Those pointers lead into the returned band's
 * image, so the band must outlive every use of sourceRows.
 */
#include "rendering/ComposerPointer.h"

#include "rendering/PointerRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sablewick::composer_detail {

PointerBand drawPointer(const Scene& scene, double time, const DecodedPicture& picture, QSizeF movie, QSize pictureSize,
                        uint32_t alphaFill, std::vector<const uint32_t*>& sourceRows,
                        std::optional<ConvertedRows>& converted)
{
    const double ew = movie.width(), eh = movie.height();
    const int sw = pictureSize.width(), sh = pictureSize.height();
    // Movie-to-picture scale on each axis: a 1920-wide movie decoded at 960 pixels gives sx 0.5.
    const double sx = sw / ew, sy = sh / eh;
    const LayoutRect extent{0, 0, ew, eh};
    const auto placement =
        PointerRenderer::placement(extent, time, scene.pointerTrack(), scene.settings, scene.clickEvents());
    if (!placement)
        return {};
    double top = placement->cursor.origin.y() + PointerRenderer::cursorImageSize * placement->cursor.scale;
    double bottom = placement->cursor.origin.y();
    if (placement->ripple) {
        const double half = PointerRenderer::rippleImageSize / 2.0 * placement->ripple->scale;
        top = std::max(top, placement->ripple->centre.y() + half);
        bottom = std::min(bottom, placement->ripple->centre.y() - half);
    }
    // y up to rows, with room for the cursor's soft shadow.
    const int firstRow = std::clamp(int(std::floor((eh - top) * sy)) - 4, 0, sh);
    // Four rows of slack go on each end before both are clamped to the picture's rows.
    const int endRow = std::clamp(int(std::ceil((eh - bottom) * sy)) + 4, 0, sh);
    if (endRow <= firstRow)
        return {};
    const bool planes = picture.hasPlanes();
    PointerBand band{QImage(sw, endRow - firstRow, QImage::Format_ARGB32_Premultiplied), firstRow, endRow};
    // Planar pictures are converted to packed rows in chunks; sourceRows is read only for packed
    // ones.
    if (planes)
        converted.emplace(picture, ConvertedRows::kChunk);
    for (int y = firstRow; y < endRow; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(band.image.scanLine(y - firstRow));
        const uint32_t* src = planes ? converted->row(y) : sourceRows[size_t(y)];
        for (int x = 0; x < sw; ++x)
            dst[x] = src[x] | alphaFill;
    }
    {
        QPainter painter(&band.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The painter works in movie coordinates, shifted so the band's first row lands at its
        // top.
        painter.translate(0, -firstRow);
        painter.scale(sx, sy);
        PointerRenderer::draw(painter, *placement, eh);
    }
    for (int y = firstRow; y < endRow; ++y)
        sourceRows[size_t(y)] = reinterpret_cast<const uint32_t*>(band.image.constScanLine(y - firstRow));
    return band;
}

}  // namespace sablewick::composer_detail
