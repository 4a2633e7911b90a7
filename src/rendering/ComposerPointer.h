#pragma once

// The synthetic pointer, drawn into the recording's rows before they are cropped and zoomed.
#include "media/DecodedPicture.h"
#include "rendering/ComposerRows.h"
#include "rendering/Scene.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

namespace sablewick::composer_detail {

// A copy of the source rows that the pointer touches, with the pointer drawn in: [first, end).
struct PointerBand {
    QImage image;
    int first = 0;
    int end = 0;
};

// Draws the pointer of `time` into the recording before it is cropped and zoomed, so that it
// zooms with the video: only the rows it touches are copied (converted from the planes, when the
// picture has them) and drawn on, and `sourceRows` then reads those rows from the copy.
PointerBand drawPointer(const Scene& scene, double time, const DecodedPicture& picture, QSizeF movie, QSize pictureSize,
                        uint32_t alphaFill, std::vector<const uint32_t*>& sourceRows,
                        std::optional<ConvertedRows>& converted);

}  // namespace sablewick::composer_detail
