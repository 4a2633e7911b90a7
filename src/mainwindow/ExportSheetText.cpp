/*
 * Builds the export sheet's derived texts from the options, output size and duration: frame rate,
 * quality name, size line, estimated file size and the export button's title.
 */
#include "mainwindow/ExportSheetText.h"

#include <QLocale>

#include <cmath>

namespace sablewick::ExportSheetText {

QString frameRate(const ExportOptions& options)
{
    // GIF takes its frame rate from the options, and every other format uses exportFrameRate.
    const int fps = options.format == ExportFormat::gif ? options.gifFrameRate() : exportFrameRate;
    return QStringLiteral("%1 fps").arg(fps);
}

QString qualityName(int quality)
{
    // Out-of-range levels are clamped, so -1 reads as Smaller file and 5 as Higher quality.
    switch (std::clamp(quality, 0, 2)) {
    case 0:
        return QStringLiteral("Smaller file");
    case 1:
        return QStringLiteral("Balanced");
    default:
        return QStringLiteral("Higher quality");
    }
}

QString sizeLine(QSize size, const QString& aspectLabel)
{
    return QStringLiteral("%1 × %2 pixels · %3").arg(size.width()).arg(size.height()).arg(aspectLabel);
}

std::int64_t estimatedBytes(const ExportOptions& options, QSize size, double duration)
{
    const double seconds = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    // The estimate is 24000 bytes per second plus the bitrate in bits per second divided by 8. For
    // example, 10 seconds at 8000000 gives 240000 + 10000000 = 10240000 bytes.
    const double bytes = seconds * 24000.0 + seconds * static_cast<double>(options.bitrate(size)) / 8.0;
    return static_cast<std::int64_t>(bytes);
}

QString estimatedSize(const ExportOptions& options, QSize size, double duration)
{
    // Decimal units, as file managers show file sizes.
    const QLocale locale;
    // The size uses one decimal place in SI units, so 10240000 bytes reads as 10.2 MB in the
    // current locale.
    return QStringLiteral("≈ ") + locale.formattedDataSize(estimatedBytes(options, size, duration), 1, QLocale::DataSizeSIFormat);
}

QString exportButtonTitle(ExportFormat format)
{
    const std::string_view stored = storedValue(format);
    return QStringLiteral("Export ") + QString::fromLatin1(stored.data(), static_cast<qsizetype>(stored.size())) + QStringLiteral("…");
}

}  // namespace sablewick::ExportSheetText
