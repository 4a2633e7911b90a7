#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace sablewick {

// Where everything of the timeline strip lies for one width and one state of the edit, in the
// strip's own points (origin top left, y down). No widgets: the strip paints and hit-tests
// from this, and the gestures convert pointer travel to time with it.
class TrackLayout {
public:
    static constexpr double height = 130;
    static constexpr double headerInset = 18;  // the inset the timeline header gives its strip

    struct Segment {
        double start = 0;      // seconds
        double length = 0;     // zoom length, seconds
        bool selected = false;
    };

    struct SegmentPlace {
        QRectF body;
        QRectF grip;       // the area that takes the pointer: 22 x 35 for a lone row
        QRectF gripMark;   // the visible capsule
        bool showsCaption = false;
        int row = 0;       // the lane's sub-row, 0 at the top
    };

    enum class Part { none, zoomLane, filmstrip, ruler, trimIn, trimOut, playhead, segmentBody, segmentGrip };
    struct Hit {
        Part part = Part::none;
        int segment = -1;  // index into the segments given, for the two segment parts
        bool operator==(const Hit&) const = default;
    };

    TrackLayout(double stripWidth, double duration, double edgeInset = headerInset);

    double clipDuration() const { return m_clipDuration; }
    double axisWidth() const { return m_width; }
    double edgeInset() const { return m_inset; }

    // Positions outside 0 ... duration are not clamped: such times lie off the axis.
    double x(double time) const { return m_inset + m_width * time / m_clipDuration; }
    double timeAt(double x) const { return m_clipDuration * (x - m_inset) / m_width; }
    // Pointer travel measured from the press, as time.
    double timeOffset(double travel) const { return m_clipDuration * travel / m_width; }

    // One mark of the ruler: a label centred over a tick.
    struct RulerMark {
        double time = 0;  // seconds
        QString label;
        QRectF labelRect;
        QRectF tick;
    };
    static constexpr double rulerY = 12;
    // The least room between two neighbouring ruler labels.
    static constexpr double rulerLabelGap = 6;
    // Marks at a round step wide enough for its labels, with fractions of a second where the clip
    // is short; every label reads differently, none comes nearer another than `rulerLabelGap` or
    // leaves the strip, and the last mark stands at the clip's end and reads its length. The
    // labels are `labelHeight` high and as wide as `labelWidth` measures them.
    std::vector<RulerMark> ruler(const std::function<double(const QString&)>& labelWidth, double labelHeight) const;

    QRectF zoomLane() const;
    // The lane's height across the whole strip, margins included: two clicks anywhere in it ask
    // for a zoom at the time under the pointer, which in a margin lies outside the clip.
    QRectF zoomLaneRow() const;
    QRectF filmstrip() const;
    // The ruler's band above the filmstrip across the whole strip, margins included: a press there
    // seeks as one on the filmstrip does (in a margin, to the clip's end nearest it).
    QRectF rulerRow() const;
    QRectF trimHighlight(double trimStart, double trimEnd) const;
    QRectF trimHandle(double time) const;       // the 22 x 48 area that takes the pointer
    QRectF trimHandleMark(double time) const;   // the visible 7 x 41 bar
    QRectF playhead(double time) const;         // the 14 x 120 area that takes the pointer
    QRectF playheadLine(double time) const;     // the visible 2 x 103 capsule
    // A segment alone in the lane. Its grip reaches 11 points past its end, and over at most the
    // right half of its body, so that even a 10-point zoom keeps part of its body to be pressed.
    SegmentPlace segment(const Segment& segment) const;
    // Where each of the edit's segments lies, by index. Zooms that would lie over one another,
    // or so close that one's grip would cover the next, are stacked in sub-rows of the lane
    // (taken in order of start, each in the first row that has room), so that every body and
    // every grip stays in reach. Without such neighbours there is one row and each segment lies
    // where segment() puts it.
    std::vector<SegmentPlace> segmentPlaces(const std::vector<Segment>& segments) const;
    // Where each segment's caption may draw, by index; empty where it shows none: the body less
    // its padding, in a row tall enough for text. Segments of one row never overlap, so no
    // caption runs under another segment.
    std::vector<QRectF> captionAreas(const std::vector<Segment>& segments) const;
    // Cells of the filmstrip for `count` thumbnails, laid 1 point apart and centred on the axis.
    std::vector<QRectF> filmstripCells(int count) const;

    // What a press at `point` takes: segments lie in front (the selected one first, then later
    // ones before earlier ones; each one's grip over its body), then the playhead, the trim-out
    // and trim-in handles, the filmstrip, the ruler and the zoom lane.
    Hit hitTest(QPointF point, double trimStart, double trimEnd, double currentTime,
                const std::vector<Segment>& segments) const;

private:
    double m_clipDuration;
    double m_width;
    double m_inset;
};

}  // namespace sablewick
