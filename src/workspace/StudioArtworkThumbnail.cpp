/*
 * Decodes background pictures on the editor's workers and keeps them in one shared cache keyed by
 * file URL, for the small tiles that show artwork and gradient presets. A tile asks the cache for
 * its picture while painting; a miss starts a decode and returns a null image, and the tile draws
 * a placeholder until `finished` names its file and it repaints. Results are posted back to the
 * main thread, where the in-flight set and the cache are changed. Presets without a file are drawn
 * instead by a child `CanvasBackground`, made on the first paint.
 */
#include "workspace/StudioArtworkThumbnail.h"

#include "components/StudioIcons.h"
#include "components/StudioLabel.h"
#include "editor/EditorWorkers.h"
#include "platform/system/MainThread.h"
#include "platform/system/PoolTask.h"
#include "platform/system/RegularFile.h"
#include "workspace/CanvasBackground.h"
#include "workspace/WorkspaceLog.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace sablewick {

namespace {

// Reads and scales one picture; a null image when it cannot. The background pictures are ours,
// but the folder beside the program is the user's to change: read regular files only, bounded.
QImage decodeCovering(const QString& path, QSize cover)
{
    QByteArray data;
    try {
        // Reads at most 64 MiB; a refused or unreadable file yields a null image, as does a failed
        // decode below.
        data = readRegularFile(path, 64 * 1024 * 1024);
    } catch (const RegularFileError& e) {
        qCWarning(lcWorkspace) << "The picture" << path << "cannot be read:" << e.what();
        return {};
    }
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The picture is turned upright per the orientation stored in the file.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Only ever shrinks, and only when both sides exceed the cover size; expanding keeps both
    // sides at least the cover's, e.g. 4000x2000 into 400x300 decodes at 600x300.
    if (full.isValid() && full.width() > cover.width() && full.height() > cover.height())
        reader.setScaledSize(full.scaled(cover, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// The picture filling the view with its proportions kept; the tile clips what overflows.
void paintCovering(QPainter& painter, const QImage& picture, QSize view)
{
    if (picture.isNull())
        return;
    const QSizeF fill = QSizeF(picture.size()).scaled(QSizeF(view), Qt::KeepAspectRatioByExpanding);
    // Centres the overflow on both axes, e.g. a 200x200 picture in a 100x50 view fills 100x100 at
    // (0, -25).
    const QRectF target(QPointF((view.width() - fill.width()) / 2, (view.height() - fill.height()) / 2), fill);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

}  // namespace

ArtworkThumbnails& ArtworkThumbnails::shared()
{
    static ArtworkThumbnails* instance = new ArtworkThumbnails;  // lives with the process
    return *instance;
}

QImage ArtworkThumbnails::image(const QUrl& file)
{
    if (const QImage* hit = m_images.object(file))
        return *hit;
    // A second request for a file still being decoded starts nothing and gets a null image too;
    // its tile is repainted by the same `finished`.
    if (m_running.contains(file))
        return {};
    m_running.insert(file);
    ++m_started;
    const QPointer<ArtworkThumbnails> self(this);
    // A failed decode is a failed thumbnail: the file is marked done without a picture, so that
    // the view stops waiting for it.
    const auto deliver = [self, file](QImage decoded) {
        // Runs on the main thread; if the cache is gone by then, the result is dropped.
        postToMain(self, [file, decoded = std::move(decoded)](ArtworkThumbnails* cache) mutable {
            if (!cache)
                return;
            cache->m_running.remove(file);
            // A null result is not cached, so a later request for the file decodes it again.
            if (!decoded.isNull())
                cache->m_images.insert(file, new QImage(std::move(decoded)));
            emit cache->finished(file);
        });
    };
    startPoolTask(
        editorWorkers(), "artwork thumb", [file, deliver] { deliver(decode(file.toLocalFile())); },
        [deliver, file](const std::string& reason) {
            qCWarning(lcWorkspace) << "The thumbnail of" << file << "could not be made:" << reason.c_str();
            deliver({});
        });
    return {};
}

QImage ArtworkThumbnails::decode(const QString& path)
{
    return decodeCovering(path, decodedSize);
}

QImage ArtworkThumbnails::cached(const QUrl& file) const
{
    const QImage* hit = m_images.object(file);
    return hit ? *hit : QImage();
}

StudioArtworkThumbnail::StudioArtworkThumbnail(BackgroundArtwork artwork, QWidget* parent)
    : QWidget(parent), m_artwork(artwork)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ArtworkThumbnails::shared(), &ArtworkThumbnails::finished, this, [this](const QUrl& file) {
        // An artwork without a file gives an empty optional, which never equals a URL, so such
        // tiles never repaint here.
        if (Artwork::fileURL(m_artwork) == file)
            update();
    });
}

QImage StudioArtworkThumbnail::image() const
{
    const std::optional<QUrl> file = Artwork::fileURL(m_artwork);
    // Calling this from `paintEvent` is what starts the load on a miss.
    return file ? ArtworkThumbnails::shared().image(*file) : QImage();
}

void StudioArtworkThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage picture = image();
    if (picture.isNull()) {
        // The placeholder is an 18-pixel photo symbol, centred.
        const int side = 18;
        const QPixmap symbol = studioSymbolPixmap(QStringLiteral("photo"), side,
                                                  studioLabelColor(this, StudioLabelRole::secondary),
                                                  devicePixelRatioF());
        painter.drawPixmap(QRect(width() / 2 - side / 2, height() / 2 - side / 2, side, side), symbol);
        return;
    }
    paintCovering(painter, picture, size());
}

GradientThumbnail::GradientThumbnail(const BackgroundPreset& preset, QWidget* parent)
    : QWidget(parent), m_preset(preset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ArtworkThumbnails::shared(), &ArtworkThumbnails::finished, this, [this](const QUrl& file) {
        if (m_preset.fileURL() == file)
            update();
    });
}

QImage GradientThumbnail::image() const
{
    const std::optional<QUrl> file = m_preset.fileURL();
    return file ? ArtworkThumbnails::shared().image(*file) : QImage();
}

void GradientThumbnail::resizeEvent(QResizeEvent*)
{
    // Keeps the child painter covering the whole tile.
    if (m_painted)
        m_painted->setGeometry(rect());
}

void GradientThumbnail::paintEvent(QPaintEvent*)
{
    const std::optional<QUrl> file = m_preset.fileURL();
    if (!file) {
        // The child is made once; its settings carry only this preset, everything else at its
        // default.
        if (!m_painted) {
            EditSettings look;
            look.background = m_preset;
            m_painted = new CanvasBackground(look, false, this);
            m_painted->setGeometry(rect());
            m_painted->show();
        }
        return;
    }
    // Hidden so that it cannot cover the file's picture painted below.
    if (m_painted)
        m_painted->hide();
    QPainter painter(this);
    paintCovering(painter, ArtworkThumbnails::shared().image(*file), size());
}

}  // namespace sablewick
