#pragma once

#include <QByteArray>
#include <QImage>

namespace sablewick {

class ExportJob;

// Turns the bytes of an image file into pixels with bounded memory and time, whatever the file
// claims. A file's header may understate the picture (a GIF's logical screen is not the size its
// reader reports) or declare one far beyond what is shown, and an SVG of a few kilobytes may ask
// for endless drawing: such files are refused rather than decoded.
//
// Thread safety: may run on any thread at once. A cancelled job ends the decode within one read
// of the file's bytes (or one tile of an SVG).
namespace ImageDecoder {

// The most pixels a decoded picture may have before it is scaled down.
inline constexpr qint64 largestPixelCount = qint64(12000) * 12000;
// The most pixels an SVG is drawn with: a larger drawing is refused before it is drawn, since the
// time its drawing takes grows with them (and no export is larger).
inline constexpr qint64 largestSvgPixelCount = qint64(8192) * 8192;
// The longest an SVG may take to draw.
inline constexpr int svgRenderMilliseconds = 10000;

// The picture, its long side scaled down to `longSide` when larger, upright by its orientation tag.
// An SVG is drawn within `drawMilliseconds`. Throws ScreenshotError: invalidImage for a file that
// is no image, tooComplex for a drawing refused for its pixels or elements or not drawn in time;
// or ExporterFailure (cancelled) once `job` is cancelled.
QImage decode(const QByteArray& bytes, int longSide, const ExportJob* job = nullptr,
              int drawMilliseconds = svgRenderMilliseconds);

}  // namespace ImageDecoder
}  // namespace sablewick
