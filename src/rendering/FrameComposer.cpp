/*
 * Composes one output frame from a decoded recording picture: the background, the card's shadow
 * and the card with the resampled video and pointer, drawn in bands of rows that a callback
 * receives as each band finishes. composeInto is the core that both the RGB compose overloads and
 * composeYuv420 use. geometryFor builds, under a lock, one Geometry per movie size holding the
 * shadow, the corner radii and the full layer under a card at rest, shared by shared_ptr among
 * workers. For a frame at rest, composeYuv420 draws only the card's window and copies the rest
 * from the layer's converted planes, skipping that copy when the target's surround shows the same
 * window already there.
 */
#include "rendering/FrameComposer.h"

#include "rendering/Background.h"
#include "rendering/ComposerGeometry.h"
#include "rendering/ComposerPixels.h"
#include "rendering/ComposerPointer.h"
#include "rendering/ComposerRows.h"
#include "rendering/ComposerSource.h"
#include "rendering/Compositor.h"
#include "rendering/GaussianBlur.h"
#include "rendering/ImageResampler.h"
#include "rendering/RoundedRectCoverage.h"
#include "rendering/UnderCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace sablewick {
namespace {

using composer_detail::CachedTaps;
using composer_detail::CardBox;
using composer_detail::cardBoxOf;
using composer_detail::CardEdges;
using composer_detail::CardRowPainter;
using composer_detail::ConvertedRows;
using composer_detail::drawPointer;
using composer_detail::fillWithBackground;
using composer_detail::finiteOr;
using composer_detail::frameAt;
using composer_detail::FrameRowPainter;
using composer_detail::isAtRest;
using composer_detail::PointerBand;
using composer_detail::ReadableSource;
using composer_detail::readableSource;
using composer_detail::SourceMap;
using composer_detail::sourceMapOf;
using composer_detail::sourceRowsRead;
using composer_detail::toPixels;
using composer_detail::UnderCard;

// Rows per band. It is even, and band tops are multiples of it, so every band holds whole pairs of
// luma rows for each 4:2:0 chroma row, and composeYuv420's 16-row buffer never overlaps within one
// band.
constexpr int kBandRows = 16;

// Samples [x0, x1) of one row of a plane.
void copySamples(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int row, int x0, int x1)
{
    // An empty or reversed range copies nothing, so callers may pass x0 == x1.
    if (x1 > x0)
        std::memcpy(to + std::ptrdiff_t(row) * toStride + x0, from + std::ptrdiff_t(row) * fromStride + x0, size_t(x1 - x0));
}

}  // namespace

// The part of a frame at rest that differs from the layer under the card: the card's box widened
// to whole 2 x 2 chroma blocks, so that every sample outside it is the layer's own.
struct FrameComposer::CardWindow {
    bool active = false;
    // Half-open bounds [x0, x1) and [y0, y1); open() leaves them even on every side except where
    // clipped to the frame.
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::shared_ptr<const Geometry> geometry;  // holds the converted layer

    // Without a card in sight the box stays as it was: nothing in it differs from the layer.
    void open(std::shared_ptr<const Geometry> layer, const CardBox& card, QSize size)
    {
        active = true;
        geometry = std::move(layer);
        if (!card.visible)
            return;
        // Rounds outward to even: a card spanning x 101 to 301 gives x0 = 100 and x1 = 302, so no
        // chroma block straddles the window's edge.
        x0 = card.x0 & ~1;
        x1 = std::min((card.x1 + 1) & ~1, size.width());
        y0 = card.y0 & ~1;
        y1 = std::min((card.y1 + 1) & ~1, size.height());
    }
};

FrameComposer::FrameComposer(Scene scene, QSize renderSize, const QImage& backgroundPicture, bool transparent)
    : m_scene(std::move(scene))
    , m_size(renderSize.expandedTo(QSize(1, 1)))
{
    // Built once; composers made from this one with the second constructor share it rather than
    // rebuild it.
    m_background = Compositor::makeBackground(m_size, m_scene.settings, backgroundPicture, transparent);
}

FrameComposer::FrameComposer(const FrameComposer& base, Scene scene)
    : m_scene(std::move(scene))
    , m_size(base.m_size)
    , m_background(base.m_background)
{
    // The background depends on the settings, so sharing it across different settings would draw
    // the wrong one.
    if (!(m_scene.settings == base.m_scene.settings))
        throw std::invalid_argument("a composer shares its background only with one of the same settings");
    // The base's geometry may be replaced by another thread in geometryFor, so the pointer is
    // copied under its lock.
    std::lock_guard lock(base.m_geometryLock);
    m_geometry = base.m_geometry;
}

FrameComposer::~FrameComposer() = default;

std::shared_ptr<const FrameComposer::Geometry> FrameComposer::geometryFor(QSize movieSize, const Frame& first,
                                                                         bool withYuv) const
{
    // Held while the geometry is built: the workers that start an export together wait for the
    // first one's result instead of each blurring the same shadow and drawing the same layer.
    std::lock_guard lock(m_geometryLock);
    const auto addYuv = [](Geometry& g) {
        const int w = g.rest.width(), h = g.rest.height();
        // Luma w*h plus two chroma planes rounded up; for 1921 x 1081 each chroma plane is 961 x
        // 541.
        g.restYuv.resize(size_t(w) * size_t(h) + 2 * size_t((w + 1) / 2) * size_t((h + 1) / 2));
        std::vector<const uint32_t*> rows(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            rows[size_t(y)] = reinterpret_cast<const uint32_t*>(g.rest.constScanLine(y));
        convertToYuv420(rows.data(), h, w, 0, g.restPlanes());
    };
    // The cached geometry is reused while the movie size matches; YUV is added on demand.
    if (m_geometry && m_geometry->movieSize == movieSize) {
        if (!withYuv || !m_geometry->restYuv.empty())
            return m_geometry;
        // Frames already composing hold the old geometry; they get the same values without it.
        auto g = std::make_shared<Geometry>(*m_geometry);
        addYuv(*g);
        m_geometry = g;
        return g;
    }
    auto g = std::make_shared<Geometry>();
    const double W = m_size.width(), H = m_size.height();
    // Settings are in units of a 1080-pixel short side: 1920 x 1080 gives 1, and 3840 x 2160 gives
    // 2, so a 26-unit blur becomes 52 pixels.
    const double unit = std::min(W, H) / 1080;
    g->movieSize = movieSize;
    g->frame = toPixels(first.layout.frameRect, H);
    g->content = toPixels(first.layout.contentRect, H);

    const double radius = std::max(finiteOr(m_scene.settings.cornerRadius, 0), 0.0) * unit;
    const double inset = std::max(finiteOr(m_scene.settings.effectiveFrameInset(), 0), 0.0) * unit;
    g->outerRadius = radius;
    // With balanced corners the inner corner shrinks by the inset, never below zero: radius 20
    // with inset 30 gives 0.
    g->innerRadius = std::max(m_scene.settings.effectiveBalancedCorners() ? radius - inset : radius, 0.0);
    g->ring = inset > 0;
    // Forced opaque: only the setting's RGB bits are kept.
    g->ringColour = 0xFF000000u | (m_scene.settings.effectiveFrameColor() & 0xFFFFFFu);

    const double strength = std::clamp(finiteOr(m_scene.settings.shadowStrength, 0), 0.0, 1.0);
    if (strength > 0) {
        // The card's outline moved 12 units down, blurred by 26 units.
        const double sigma = 26 * unit, drop = 12 * unit;
        // Three sigma plus a 2-pixel margin holds almost all of the blur's tail; at unit 1 it is
        // 80 pixels on each side.
        const int reach = int(std::ceil(3 * sigma)) + 2;
        const RoundedRectCoverage outline(g->frame.x, g->frame.y + drop, g->frame.x + g->frame.w,
                                          g->frame.y + drop + g->frame.h, radius);
        // The plane spans the dropped outline's bounds, floored and ceiled, widened by reach on
        // every side.
        g->shadowX = int(std::floor(outline.left)) - reach;
        g->shadowY = int(std::floor(outline.top)) - reach;
        g->shadowWidth = int(std::ceil(outline.right)) + reach - g->shadowX;
        g->shadowHeight = int(std::ceil(outline.bottom)) + reach - g->shadowY;
        std::vector<float> plane(size_t(g->shadowWidth) * size_t(g->shadowHeight));
        for (int y = 0; y < g->shadowHeight; ++y)
            for (int x = 0; x < g->shadowWidth; ++x)
                plane[size_t(y) * size_t(g->shadowWidth) + size_t(x)] =
                    float(outline.coverage(x + g->shadowX, y + g->shadowY));
        gaussianBlurPlane(plane.data(), g->shadowWidth, g->shadowHeight, sigma);
        g->shadow.resize(plane.size());
        for (size_t i = 0; i < plane.size(); ++i)
            g->shadow[i] = uint8_t(std::clamp(int(std::lround(plane[i] * strength * 255)), 0, 255));
    }

    // The punch-in offsets of a frame at rest, as the layout gives them for a scale of 1.
    const LayoutRect& frameUp = first.layout.frameRect;
    g->restX = W / 2 - frameUp.midX();
    g->restY = H - H - (H / 2 - frameUp.midY());
    // The full-frame layer under a card at rest, at punch scale 1 with the rest offsets; frames at
    // rest copy it outside the card.
    g->rest = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
    UnderCard under(*g, m_background, 1, g->restX, g->restY);
    for (int y = 0; y < m_size.height(); ++y)
        under.drawRow(y, reinterpret_cast<uint32_t*>(g->rest.scanLine(y)), 0, 0);
    if (withYuv)
        addYuv(*g);

    m_geometry = g;
    return g;
}

void FrameComposer::composeInto(const DecodedPicture& picture, QSize movieSize, double time, uint32_t* const* rows,
                                int bandRows, const std::function<void(int, int)>& bandDone, CardWindow* window) const
{
    // No picture to show: every row gets the background alone.
    if (picture.isNull() || picture.size().isEmpty()) {
        fillWithBackground(m_background, rows, bandRows, bandDone);
        return;
    }
    const int W = m_size.width(), H = m_size.height();
    const ReadableSource source = readableSource(picture);
    // An empty movie size, as the two-argument compose overloads pass, means the source's own
    // size.
    if (movieSize.isEmpty())
        movieSize = source.size;
    const QSizeF movie(movieSize);

    const Frame frame = frameAt(m_scene, m_size, movie, time);
    // The YUV copy of the layer is built only when a window is wanted, that is, for composeYuv420.
    const auto geometry = geometryFor(movieSize, frame, window != nullptr);
    const Geometry& g = *geometry;
    UnderCard under(g, m_background, frame.punch, frame.offsetX, frame.offsetY);
    const bool atRest = isAtRest(frame, g);

    std::vector<const uint32_t*> sourceRows = source.rows();
    std::optional<ConvertedRows> converted;
    // drawPointer may replace entries of sourceRows and fill converted; the rows it returns as the
    // pointer's band must not be overwritten below.
    const PointerBand pointer =
        drawPointer(m_scene, time, picture, movie, source.size, source.alphaFill(), sourceRows, converted);

    const SourceMap map = sourceMapOf(frame, g, movie, source.size);
    const CardBox box = cardBoxOf(under.inner(), m_size);
    // Per worker thread, so the taps computed for one frame are reused by that thread's later
    // frames.
    thread_local CachedTaps horizontalTaps, verticalTaps;
    static const ResampleTaps none;
    // Without a visible card, both refer to an empty static set, and no taps are built.
    const ResampleTaps& horizontal = box.visible ? horizontalTaps.get(box.x0, box.x1 - box.x0, map.kx, map.bx) : none;
    const ResampleTaps& vertical = box.visible ? verticalTaps.get(box.y0, box.y1 - box.y0, map.ky, map.by) : none;
    // At rest, only the card's window need be drawn when the caller takes the rest from the layer.
    int drawX0 = 0, drawX1 = W, drawY0 = 0, drawY1 = H;
    // Only composeYuv420 passes a window; at rest the drawn area narrows to the card's window, and
    // the callback fills the rest from the layer.
    if (window && atRest) {
        window->open(geometry, box, m_size);
        drawX0 = window->x0;
        drawX1 = window->x1;
        drawY0 = window->y0;
        drawY1 = window->y1;
    }
    thread_local CardEdges edges;
    if (box.visible)
        edges.prepare(under.inner(), box.x0, box.x1, box.y0, box.y1);
    const ResampleKernels kernels = fastResampleKernels();
    const ResampleSource sampled = map.reading(sourceRows.data(), source.opaque);
    thread_local ResampleScratch scratch;
    thread_local std::vector<uint32_t> video;
    video.resize(size_t(W));
    const CardRowPainter card{sampled, horizontal, vertical, kernels, edges, scratch, video, source.opaque};
    const QImage* rest = atRest ? &g.rest : nullptr;
    const FrameRowPainter painter{box, edges, card, under, rest, drawX0, drawX1, W, source.opaque};

    // The card's rows that are drawn; a band reads the source rows under those.
    const int readFrom = std::max(drawY0, box.y0), readTo = box.visible ? std::min(drawY1, box.y1) : readFrom;
    const auto readRows = [&](int top, int count) {
        return sourceRowsRead(vertical, std::max(top, readFrom), std::min(top + count, readTo), map);
    };
    // For a planar source, measures the largest span of source rows any band reads, so converted
    // holds just that many converted rows at once.
    if (source.planes) {
        int window = 0;
        for (int top = 0; top < H; top += bandRows) {
            const auto [first, last] = readRows(top, std::min(bandRows, H - top));
            window = std::max(window, last - first + 1);
        }
        converted.emplace(picture, window);
    }

    for (int top = 0; top < H; top += bandRows) {
        const int count = std::min(bandRows, H - top);
        if (source.planes) {
            const auto [first, last] = readRows(top, count);
            // Rows inside the pointer's band keep what drawPointer put there; every other row read
            // is taken from the converted rows.
            for (int y = first; y <= last; ++y)
                if (y < pointer.first || y >= pointer.end)
                    sourceRows[size_t(y)] = converted->row(y);
        }
        // Rows outside the drawn range are left as they are, but bandDone still runs for every
        // band.
        for (int y = std::max(top, drawY0); y < std::min(top + count, drawY1); ++y)
            painter.draw(y, rows[y]);
        bandDone(top, count);
    }
}

QImage FrameComposer::compose(const QImage& source, double time) const
{
    QImage target;
    compose(source, time, target);
    return target;
}

void FrameComposer::compose(const QImage& source, double time, QImage& target) const
{
    compose(source, QSize(), time, target);
}

void FrameComposer::compose(const QImage& source, QSize movieSize, double time, QImage& target) const
{
    // The target is reallocated only when its size differs or its format is neither premultiplied
    // ARGB32 nor RGB32.
    if (target.size() != m_size
        || (target.format() != QImage::Format_ARGB32_Premultiplied && target.format() != QImage::Format_RGB32))
        target = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
    std::vector<uint32_t*> rows(size_t(m_size.height()));
    for (int y = 0; y < m_size.height(); ++y)
        rows[size_t(y)] = reinterpret_cast<uint32_t*>(target.scanLine(y));
    // No window and a no-op callback: the whole frame is drawn into the target's own rows.
    composeInto(DecodedPicture(source), movieSize, time, rows.data(), kBandRows, [](int, int) {}, nullptr);
}

void FrameComposer::composeYuv420(const QImage& source, double time, const Yuv420Planes& planes) const
{
    composeYuv420(DecodedPicture(source), time, planes);
}

void FrameComposer::composeYuv420(const DecodedPicture& source, double time, const Yuv420Planes& planes,
                                  Yuv420Surround* surround) const
{
    // Until this frame is done the planes hold neither the old surround nor the new one.
    Yuv420Surround held;
    if (surround)
        held = std::exchange(*surround, {});
    const int W = m_size.width();
    thread_local std::vector<uint32_t> band;
    band.resize(size_t(W) * kBandRows);
    // Every band reuses the same rows of the buffer.
    std::vector<uint32_t*> rows(size_t(m_size.height()));
    // Row y uses buffer row y % 16: row 35 uses row 3. Because bands start at multiples of 16, one
    // band's rows never collide.
    for (int y = 0; y < m_size.height(); ++y)
        rows[size_t(y)] = band.data() + size_t(y % kBandRows) * size_t(W);
    CardWindow window;
    // Copies the layer's samples outside the window. A row outside the window is copied whole;
    // since c0 equals c1 equals chromaWidth, the second chroma copy is empty.
    const auto copyLayer = [&](int top, int count) {
        const Yuv420Planes rest = window.geometry->restPlanes();
        const int chromaWidth = (W + 1) / 2;
        for (int y = top; y < top + count; ++y) {
            const bool inside = y >= window.y0 && y < window.y1;
            copySamples(rest.y, rest.yStride, planes.y, planes.yStride, y, 0, inside ? window.x0 : W);
            if (inside)
                copySamples(rest.y, rest.yStride, planes.y, planes.yStride, y, window.x1, W);
            // In 4:2:0 one chroma row serves two luma rows, so chroma is copied on even rows only.
            if (y % 2 != 0)
                continue;
            const int c0 = inside ? window.x0 / 2 : chromaWidth, c1 = inside ? (window.x1 + 1) / 2 : chromaWidth;
            copySamples(rest.u, rest.uStride, planes.u, planes.uStride, y / 2, 0, c0);
            copySamples(rest.u, rest.uStride, planes.u, planes.uStride, y / 2, c1, chromaWidth);
            copySamples(rest.v, rest.vStride, planes.v, planes.vStride, y / 2, 0, c0);
            copySamples(rest.v, rest.vStride, planes.v, planes.vStride, y / 2, c1, chromaWidth);
        }
    };
    composeInto(source, QSize(), time, rows.data(), kBandRows, [&](int top, int count) {
        const auto* const* band = const_cast<const uint32_t* const*>(rows.data() + top);
        // Not at rest: the band holds the whole frame and is converted entirely.
        if (!window.active) {
            convertToYuv420(band, count, W, top, planes);
            return;
        }
        // Outside the window the frame is the layer, already converted, and perhaps already there.
        const bool there = held.geometry == window.geometry && held.x0 == window.x0 && held.x1 == window.x1
                           && held.y0 == window.y0 && held.y1 == window.y1;
        if (!there)
            copyLayer(top, count);
        // Clamps the window's rows to this band: window rows 100 to 500 in the band at 96 give 100
        // to 112, and in the band at 0 an empty range at 16.
        const int first = std::clamp(window.y0, top, top + count), end = std::clamp(window.y1, first, top + count);
        // Only the window's columns come from the band; the rest came from the layer.
        convertColumnsToYuv420(band + (first - top), end - first, window.x0, window.x1, first, planes);
    }, &window);
    // Recorded only for a frame at rest; otherwise the surround stays cleared, so the next frame
    // copies the layer.
    if (surround && window.active)
        *surround = {window.geometry, window.x0, window.x1, window.y0, window.y1};
}

namespace Compositor {

std::shared_ptr<const FrameComposer> make(const Scene& scene, QSize renderSize, bool transparent)
{
    // The background picture comes from the scene's settings and is passed to the new composer,
    // which builds its background from it.
    const QImage picture = loadBackgroundPicture(scene.settings);
    return std::make_shared<const FrameComposer>(scene, renderSize, picture, transparent);
}

}  // namespace Compositor
}  // namespace sablewick
