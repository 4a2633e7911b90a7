/*
 * Text and file-name helpers for the image export sheet, each a pure function of the format,
 * scale, quality or source URL. exportPath passes the chosen path, with the format's own
 * extensions and every image extension, to DocumentFile.
 */
#include "screenshoteditor/ImageExportPresenter.h"

#include "document/DocumentFile.h"
#include "screenshots/ScreenshotRenderer.h"

#include <QFileInfo>

#include <cmath>

namespace sablewick::ImageExportPresenter {

QString formatLabel(ScreenshotFormat format)
{
    return format == ScreenshotFormat::jpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG");
}

QString fileExtension(ScreenshotFormat format)
{
    return format == ScreenshotFormat::jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
}

QString scaleLabel(double scale)
{
    // Truncates rather than rounds; for example, 0.5 gives "50%".
    return QString::number(static_cast<long long>(std::trunc(scale * 100))) + QLatin1Char('%');
}

QString outputSizeText(QSize source, const EditSettings& settings, double scale)
{
    const QSize size = ScreenshotRenderer::outputSize(source, settings, scale);
    return QStringLiteral("%1 \u00D7 %2 pixels").arg(size.width()).arg(size.height());
}

QString qualityText(double quality)
{
    // %.0f rounds to whole percent; for example, 0.9 gives "90%".
    return QString::asprintf("%.0f%%", quality * 100);
}

QString note(ScreenshotFormat format)
{
    return format == ScreenshotFormat::jpeg
               ? QStringLiteral("JPEG flattens transparency onto white.")
               : QStringLiteral("Lossless PNG preserves transparency when the background is None.");
}

QString exportButtonTitle(ScreenshotFormat format)
{
    return QStringLiteral("Export ") + formatLabel(format);
}

QString proposedFileName(const std::optional<QUrl>& sourceURL, ScreenshotFormat format)
{
    // completeBaseName drops only the last suffix, so "shot.v2.png" becomes "shot.v2-edited.png".
    // With no URL or an empty name, the base is "Screenshot".
    QString base = sourceURL ? QFileInfo(sourceURL->path()).completeBaseName() : QString();
    if (base.isEmpty())
        base = QStringLiteral("Screenshot");
    return base + QStringLiteral("-edited.") + fileExtension(format);
}

FileTypeFilter fileType(ScreenshotFormat format)
{
    return format == ScreenshotFormat::jpeg
        ? FileTypeFilter{QStringLiteral("JPEG image"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}}
        : FileTypeFilter{QStringLiteral("PNG image"), {QStringLiteral("*.png")}};
}

QString exportPath(const QString& chosen, ScreenshotFormat format)
{
    const FileTypeFilter type = fileType(format);
    QStringList accepted;
    for (const QString& pattern : type.patterns)
        accepted.append(pattern.mid(2));  // "*.png"
    QStringList images;
    for (const ScreenshotFormat other : formats)
        images.append(fileExtension(other));
    // "jpeg" is added by hand because fileExtension yields only "jpg" for JPEG.
    images.append(QStringLiteral("jpeg"));
    return DocumentFile::withTypeExtension(chosen, accepted, images);
}

}  // namespace sablewick::ImageExportPresenter
