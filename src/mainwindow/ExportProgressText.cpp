/*
 * Turns an export's progress fraction and cancelling state, or a failure's reason, into every text
 * the progress panel shows.
 */
#include "mainwindow/ExportProgressText.h"

#include <algorithm>
#include <cmath>

namespace sablewick {

ExportProgressText ExportProgressText::make(double progress, bool cancelling)
{
    // A progress outside 0...1 (or not a number) would read as nonsense; it never moves the bar
    // past its ends.
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    ExportProgressText t;
    t.title = cancelling ? QString::fromUtf8("Cancelling export…") : QStringLiteral("Exporting video");
    // Cancelling takes precedence over progress. Otherwise the clamped value picks the phase:
    // exactly 0 is preparing, above 0 and below 0.95 is rendering, and 0.95 or more is finishing.
    if (cancelling)
        t.phase = QString::fromUtf8("Stopping and removing the partial file…");
    else if (p >= 0.95)
        t.phase = QString::fromUtf8("Finishing file…");
    else if (p > 0)
        t.phase = QString::fromUtf8("Rendering frames…");
    else
        t.phase = QString::fromUtf8("Preparing export…");
    // The percent is truncated, so 0.999 shows 99% and only a full 1.0 shows 100%.
    t.percent = static_cast<int>(std::trunc(p * 100));
    t.percentText = QString::number(t.percent) + QLatin1Char('%');
    t.accessibleValue = QString::number(t.percent) + QStringLiteral(" percent");
    t.buttonTitle = cancelling ? QString::fromUtf8("Cancelling…") : QStringLiteral("Cancel export");
    t.buttonEnabled = !cancelling;
    return t;
}

ExportProgressText ExportProgressText::failed(const QString& reason)
{
    // Only the title, phase and button title are set here; the percent texts stay empty and
    // buttonEnabled keeps its default of true.
    ExportProgressText t;
    t.title = QStringLiteral("Export failed");
    t.phase = reason;
    t.buttonTitle = QStringLiteral("Close");
    return t;
}

}  // namespace sablewick
