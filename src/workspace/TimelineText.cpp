/*
 * Formats the timeline's texts: clock times, ruler labels, zoom counts, hints, segment captions
 * and the spoken labels of segments and grips. All of these are stateless free functions.
 * wholeSeconds is shared by time, segmentLabel and gripLabel, so a time in whole seconds reads the
 * same in every one of them.
 */
#include "workspace/TimelineText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sablewick::TimelineText {

namespace {

// Whole seconds toward zero, kept in range so a huge or broken duration cannot overflow.
long long wholeSeconds(double seconds)
{
    // Negative values, zero and NaN all fail this test and give 0.
    if (!(seconds > 0))
        return 0;
    // The value is capped at the int maximum before the cast, so infinity or a huge value cannot
    // overflow the conversion.
    return (long long)std::min(std::trunc(seconds), double(std::numeric_limits<int>::max()));
}

}  // namespace

QString time(double seconds)
{
    const long long s = wholeSeconds(seconds);
    // For example, 125.9 → 125 → "02:05"; 3725 gives "62:05", because hours are never split off.
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}

QString rulerTime(long long hundredths, int decimals)
{
    const long long c = std::max(hundredths, 0LL);
    // For example, 12345 hundredths: 12345 / 6000 = 2 minutes, and 123 % 60 = 3 seconds, giving
    // "02:03". With 2 decimals it adds ".45"; with 1 decimal it adds ".4".
    const QString whole = QString::asprintf("%02lld:%02lld", c / 6000, c / 100 % 60);
    if (decimals >= 2)
        return whole + QString::asprintf(".%02lld", c % 100);
    if (decimals == 1)
        return whole + QString::asprintf(".%lld", c % 100 / 10);
    return whole;
}

QString preciseTime(double seconds)
{
    long long c = 0;
    if (std::isfinite(seconds))
        c = (long long)std::round(std::min(std::max(seconds, 0.0), double(std::numeric_limits<int>::max())) * 100);
    // c / 100 - 60 * (c / 6000) is the seconds within the minute: for 6124 that is 61 - 60 = 1,
    // giving "01:01.24".
    return QString::asprintf("%02lld:%02lld.%02lld", c / 6000, c / 100 - 60 * (c / 6000), c % 100);
}

QString zoomCount(int count)
{
    return QString::number(count) + QStringLiteral(" zoom") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString hint(int zoomCount)
{
    return zoomCount == 0 ? QStringLiteral("Add a zoom, then choose its subject in the preview")
                          : QStringLiteral("Drag a zoom to move it · drag its edge to resize");
}

QString segmentCaption(double strength) { return QString::asprintf("Zoom %.0f%%", 100 * strength); }

FittedCaption fitSegmentCaption(double strength, double width, double symbolWidth,
                                const std::function<double(const QString&)>& measure)
{
    const QString amount = QString::asprintf("%.0f%%", 100 * strength);
    // Tried from widest to narrowest, and the first one whose symbol width plus text width fits is
    // returned.
    for (const FittedCaption& candidate :
         {FittedCaption{segmentCaption(strength), true}, FittedCaption{amount, true}, FittedCaption{amount, false}})
        if ((candidate.symbol ? symbolWidth : 0) + measure(candidate.text) <= width)
            return candidate;
    // An empty text with no symbol: the caption is left blank.
    return {};
}

QString segmentLabel(const QString& kindName, double start, double length)
{
    QString kind = kindName;
    if (!kind.isEmpty())
        kind[0] = kind[0].toUpper();
    return kind + QStringLiteral(" zoom at ") + QString::number(wholeSeconds(start)) + QStringLiteral(" seconds, ")
        + QString::asprintf("%.1f", length) + QStringLiteral(" seconds long");
}

QString gripLabel(double start)
{
    return QStringLiteral("Resize zoom at ") + QString::number(wholeSeconds(start)) + QStringLiteral(" seconds");
}

}  // namespace sablewick::TimelineText
