/*
 * Keeps a background preview up to date on the main thread by rendering it on the global thread
 * pool. render() builds a key from the settings and the render size, and starts a task only when
 * that key differs from the newest one. Results come back through postToMain and are accepted only
 * if their key object is still the newest. paintEvent stretches the last accepted image over the
 * widget, with a checkerboard under it for a transparent canvas with a hidden background.
 */
#include "workspace/CanvasBackground.h"

#include "platform/system/MainThread.h"
#include "platform/system/PoolTask.h"
#include "rendering/Background.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace sablewick {

BackgroundPreviewKey BackgroundPreviewKey::of(const EditSettings& settings, QSize pixels, bool transparent)
{
    return {settings.background,         settings.backgroundKind, settings.solidColor,
            settings.backgroundImageURL, settings.backgroundArtwork, settings.backgroundBlur,
            pixels.width(),              pixels.height(),          transparent};
}

void paintTransparencyGrid(QPainter& painter, QSizeF size)
{
    // The darker colour fills everything; the lighter squares are painted on top where row +
    // column is even, so the top-left square (0, 0) is light.
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgbF(0.83f, 0.83f, 0.83f));
    const int rows = int(size.height() / 10);
    const int columns = int(size.width() / 10);
    const QColor light = QColor::fromRgbF(0.95f, 0.95f, 0.95f);
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    // Loops run to <= rows so that a partial last row and column are still covered. The clip trims
    // those squares at the edge. For a height of 25, rows is 2 and squares start at 0, 10 and 20.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            if ((r + c) % 2 == 0)
                painter.fillRect(QRectF(c * 10, r * 10, 10, 10), light);
    painter.restore();
}

CanvasBackground::CanvasBackground(const EditSettings& settings, bool transparent, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_transparent(transparent)
{
    // Clicks pass through the backdrop to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    render();
}

QSize CanvasBackground::renderSize(QSizeF points)
{
    // Non-finite sizes count as 0, so they fall back to the 1-pixel minimum below.
    const double w = std::isfinite(points.width()) ? points.width() : 0;
    const double h = std::isfinite(points.height()) ? points.height() : 0;
    const double longer = std::max(w, h);
    // The scale is 2 pixels a point unless that would exceed 960 on the longer side. For 800×600
    // the scale is 1.2, giving 960×720. For 300×200 it is 2, giving 600×400.
    const double scale = longer >= 1 ? std::min(960 / longer, 2.0) : 2.0;
    return {std::max(int(scale * w), 1), std::max(int(scale * h), 1)};
}

void CanvasBackground::setSettings(const EditSettings& settings)
{
    m_settings = settings;
    render();
    // The render size may be unchanged, but the checkerboard depends on the background kind, so
    // the widget is repainted either way.
    update();
}

void CanvasBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize to the same rendered pixel size gives an equal key and starts nothing.
    render();
}

void CanvasBackground::render()
{
    auto key = std::make_shared<const BackgroundPreviewKey>(
        BackgroundPreviewKey::of(m_settings, renderSize(QSizeF(size())), m_transparent));
    // An equal key means the same picture, so no task is started and the counter stays.
    if (m_key && *m_key == *key)
        return;
    m_key = key;
    ++m_started;
    // The worker gets its own copy of the settings, so later edits on the main thread cannot reach
    // it.
    const EditSettings settings = m_settings;
    // The widget may be destroyed before the task finishes. The QPointer lets the posted call see
    // that and do nothing.
    QPointer<CanvasBackground> self(this);
    const auto deliver = [self, key](QImage image, std::optional<QString> failure) {
        postToMain(self, [key, image = std::move(image), failure](CanvasBackground* owner) mutable {
            // Superseded renderings are dropped whatever order they finish in; a failed one
            // leaves the last picture.
            if (!owner || owner->m_key != key)
                return;
            // A success stores nullopt here, clearing an earlier failure for this key.
            owner->m_failure = failure;
            if (image.isNull())
                return;
            owner->m_preview = std::move(image);
            owner->update();
            emit owner->previewChanged();
        });
    };
    startPoolTask(
        *QThreadPool::globalInstance(), "canvas backdrop",
        [key, settings, deliver] {
            // Both the picture load and the rendering run on the pool thread.
            const QImage picture = Compositor::loadBackgroundPicture(settings);
            deliver(Compositor::makeBackground(QSize(key->width, key->height), settings, picture, key->transparent),
                    std::nullopt);
        },
        [deliver](const std::string& reason) { deliver({}, QString::fromStdString(reason)); });
}

void CanvasBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The grid is drawn only when the canvas is transparent and the background is hidden.
    if (m_transparent && m_settings.backgroundKind == BackgroundKind::hidden)
        paintTransparencyGrid(p, size());
    if (!m_preview.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The preview is scaled to the widget's whole rect, so a stale preview fills a new size
        // until its replacement arrives.
        p.drawImage(rect(), m_preview);
    }
}

}  // namespace sablewick
