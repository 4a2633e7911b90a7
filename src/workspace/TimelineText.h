#pragma once

#include <QString>

#include <functional>

namespace sablewick {

// The texts of the timeline header and strip.
namespace TimelineText {

// Minutes and seconds, truncated; negative times read 00:00; minutes are not wrapped into hours.
// Every time and length in whole seconds that the editor shows reads this way, so that one trim
// never reads as two lengths.
QString time(double seconds);
// A ruler label from a time in whole hundredths of a second: minutes and seconds, and then the
// tenths (`decimals` 1) or the hundredths (2), cut, not rounded.
QString rulerTime(long long hundredths, int decimals);
// Minutes, seconds and rounded hundredths; a time that is not finite reads 00:00.00.
QString preciseTime(double seconds);
// "0 zooms", "1 zoom", "12 zooms".
QString zoomCount(int count);
QString hint(int zoomCount);
// "Zoom 200%" for a strength of 2.
QString segmentCaption(double strength);
// What a zoom's caption shows in `width` points, with texts measured by `measure`: "Zoom 200%"
// after the magnifier (`symbolWidth` with its gap), else "200%" after it, else "200%" alone;
// nothing when not even that fits, rather than a word cut to an ellipsis.
struct FittedCaption {
    QString text;
    bool symbol = false;
    bool operator==(const FittedCaption&) const = default;
};
FittedCaption fitSegmentCaption(double strength, double width, double symbolWidth,
                                const std::function<double(const QString&)>& measure);
QString segmentLabel(const QString& kindName, double start, double length);
QString gripLabel(double start);

inline const QString segmentHelp =
    QStringLiteral("Drag to move zoom; drag its right edge to change length; right-click to delete");

}  // namespace TimelineText

}  // namespace sablewick
