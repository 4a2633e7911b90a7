#include "workspace/TrackLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sablewick {
namespace {

using Part = TrackLayout::Part;

TEST(TrackLayout, MapsTimeToTheAxisAndBack)
{
    struct Case {
        double stripWidth, duration, time, x;
    };
    const Case cases[] = {
        {636, 10, 0, 18},
        {636, 10, 10, 618},
        {636, 10, 5, 318},
        {636, 10, 12, 738},    // beyond the clip: off the axis, not clamped
        {636, 0, 0.005, 318},  // a zero duration counts as 0.01 s
        {636, -4, 0.01, 618},
        {30, 10, 10, 19},      // a strip narrower than the insets keeps a 1-point axis
        {636, std::numeric_limits<double>::quiet_NaN(), 0.01, 618},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stripWidth << " " << c.duration << " " << c.time);
        const TrackLayout layout(c.stripWidth, c.duration);
        EXPECT_DOUBLE_EQ(layout.x(c.time), c.x);
        EXPECT_NEAR(layout.timeAt(c.x), c.time, 1e-9);
    }
    const TrackLayout layout(636, 10);
    EXPECT_DOUBLE_EQ(layout.timeOffset(60), 1.0);
    EXPECT_DOUBLE_EQ(layout.timeOffset(-120), -2.0);
}

TEST(TrackLayout, PlacesTheBands)
{
    const TrackLayout layout(636, 10);
    EXPECT_EQ(layout.filmstrip(), QRectF(18, 34, 600, 38));
    EXPECT_EQ(layout.zoomLane(), QRectF(18, 85.5, 600, 37));
    EXPECT_EQ(layout.trimHandle(0), QRectF(7, 29, 22, 48));
    EXPECT_EQ(layout.playhead(5), QRectF(311, 9, 14, 120));
    EXPECT_EQ(layout.playheadLine(5), QRectF(317, 17.5, 2, 103));
    EXPECT_EQ(layout.trimHighlight(2, 8), QRectF(138, 34, 360, 38));
    EXPECT_EQ(layout.trimHighlight(4, 4), QRectF(257.5, 34, 1, 38));  // coinciding handles: 1 point
}

TEST(TrackLayout, SizesSegments)
{
    struct Case {
        double start, length;
        double x0, width;
        bool caption;
    };
    const TrackLayout layout(636, 10);
    const Case cases[] = {
        {1, 2, 78, 120, true},
        {9, 2, 558, 60, true},      // cut at the clip's end
        {10, 2, 618, 10, false},    // at the end: 10 points wide
        {12, 2, 738, 10, false},    // beyond the end
        {0, 0, 18, 10, false},
        {0, 0.966, 18, 57.96, false},
        {0, 0.967, 18, 58.02, true},  // wider than 58 points shows its caption
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.length);
        const auto place = layout.segment({c.start, c.length, false});
        EXPECT_NEAR(place.body.left(), c.x0, 1e-9);
        EXPECT_NEAR(place.body.width(), c.width, 1e-9);
        EXPECT_EQ(place.body.top(), 89.5);
        EXPECT_EQ(place.body.height(), 29);
        // 11 points past the end, and over at most the body's right half.
        EXPECT_NEAR(place.grip.right(), c.x0 + c.width + 11, 1e-9);
        EXPECT_NEAR(place.grip.left(), std::max(c.x0 + c.width - 11, c.x0 + c.width / 2), 1e-9);
        EXPECT_EQ(place.grip.height(), 35);
        EXPECT_EQ(place.showsCaption, c.caption);
    }
}

// Zooms that lie over each other are stacked in rows of their own, where each shows its whole
// caption while the rows are tall enough for text; no caption runs under another segment.
TEST(TrackLayout, OverlappingZoomsTakeRowsAndKeepTheirCaptions)
{
    using Segment = TrackLayout::Segment;
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        std::vector<int> rows;
        std::vector<bool> captioned;
    };
    const TrackLayout layout(636, 10);  // 60 points a second
    const Case cases[] = {
        {"apart", {{1, 2, false}, {5, 2, false}}, {0, 0}, {true, true}},
        {"the second begins within the first", {{1, 2, false}, {1.3, 2, false}}, {0, 1}, {true, true}},
        {"one inside the other", {{0, 6, false}, {2, 1.5, false}}, {0, 1}, {true, true}},
        {"same start", {{2, 2, true}, {2, 3, false}}, {0, 1}, {true, true}},
        {"the next begins under the first's grip", {{1, 2, false}, {3.1, 2, false}}, {0, 1}, {true, true}},
        {"the next begins past the first's grip", {{1, 2, false}, {3.2, 2, false}}, {0, 0}, {true, true}},
        {"a short zoom shows none", {{1, 0.5, false}, {4, 2, false}}, {0, 0}, {false, true}},
        {"a chain", {{1, 3, false}, {1.9, 3, true}, {2.8, 3, false}, {6, 1, false}}, {0, 1, 2, 0},
         {true, true, true, true}},
        {"four deep: rows too thin for text", {{1, 3, false}, {1.5, 3, false}, {2, 3, false}, {2.5, 3, false}},
         {0, 1, 2, 3}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TrackLayout::SegmentPlace> places = layout.segmentPlaces(c.segments);
        const std::vector<QRectF> areas = layout.captionAreas(c.segments);
        ASSERT_EQ(areas.size(), c.segments.size());
        ASSERT_EQ(places.size(), c.segments.size());
        for (size_t i = 0; i < areas.size(); ++i) {
            EXPECT_EQ(places[i].row, c.rows[i]) << "segment " << i;
            EXPECT_TRUE(layout.zoomLane().contains(places[i].body)) << "segment " << i;
            EXPECT_NEAR(places[i].body.left(), layout.segment(c.segments[i]).body.left(), 1e-9);
            EXPECT_NEAR(places[i].body.width(), layout.segment(c.segments[i]).body.width(), 1e-9);
            EXPECT_EQ(!areas[i].isEmpty(), c.captioned[i]) << "segment " << i;
            for (size_t j = 0; j < areas.size(); ++j) {
                if (j != i) {
                    EXPECT_FALSE(places[i].body.intersects(places[j].body)) << i << " lies over " << j;
                    EXPECT_FALSE(areas[i].intersects(places[j].body)) << i << " runs under " << j;
                }
            }
            if (!areas[i].isEmpty()) {
                EXPECT_TRUE(places[i].body.contains(areas[i])) << "segment " << i;
            }
        }
    }
}

// In any layout of overlapping zooms, a click can reach every zoom's body and its resize grip.
TEST(TrackLayout, EveryZoomOfAStackCanBeHit)
{
    using Segment = TrackLayout::Segment;
    const TrackLayout layout(636, 10);
    const std::vector<std::vector<Segment>> layouts = {
        {{1, 2, false}, {1.3, 2, false}},
        {{2, 2, false}, {2, 3, true}, {2, 0.05, false}},
        {{0, 6, false}, {2, 1.5, false}, {2.2, 0.1, false}, {5.9, 2, false}},
        {{1, 0.1, false}, {1.17, 0.1, false}, {1.34, 0.1, false}, {1.5, 3, true}},
        {{1, 2.2, false}, {1.3, 2.2, false}, {1.6, 2.2, false}, {1.9, 2.2, false}, {2.2, 2.2, false}, {2.5, 2.2, false}},
        {{9.95, 1, false}, {9.99, 1, false}, {10, 1, false}},
    };
    for (const std::vector<Segment>& segments : layouts) {
        const std::vector<TrackLayout::SegmentPlace> places = layout.segmentPlaces(segments);
        for (size_t i = 0; i < segments.size(); ++i) {
            SCOPED_TRACE(testing::Message() << segments.size() << " zooms, zoom " << i);
            // Every whole point of the part, pressed where the playhead and trim handles are far away.
            const auto reachable = [&](const QRectF& area, Part part) {
                for (double y = std::ceil(area.top()); y < area.bottom(); ++y)
                    for (double x = std::ceil(area.left()); x < area.right(); ++x)
                        if (layout.hitTest({x, y}, 0, 10, 0, segments) == TrackLayout::Hit{part, int(i)})
                            return true;
                return false;
            };
            EXPECT_TRUE(reachable(places[i].body, Part::segmentBody)) << "the body is covered";
            EXPECT_TRUE(reachable(places[i].grip, Part::segmentGrip)) << "the grip is covered";
        }
    }
}

TEST(TrackLayout, LaysFilmstripCells)
{
    const TrackLayout layout(636, 10);
    EXPECT_TRUE(layout.filmstripCells(0).empty());
    const auto cells = layout.filmstripCells(12);
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_DOUBLE_EQ(cells[0].width(), 50);
    // The row is 11 points wider than the axis and centred: each outer cell loses 5.5 points.
    EXPECT_DOUBLE_EQ(cells[0].left(), 12.5);
    EXPECT_DOUBLE_EQ(cells[11].right(), 623.5);
    EXPECT_DOUBLE_EQ(cells[1].left() - cells[0].right(), 1);
    EXPECT_EQ(layout.filmstripCells(1).front(), QRectF(18, 34, 600, 38));
}

TEST(TrackLayout, HitsTheFrontmostPart)
{
    const TrackLayout layout(636, 10);
    // trim 2 ... 8, playhead at 2 (on the trim-in handle), segments at 1-3 and 2.5-4.5 (the second
    // selected), stacked in two rows (87.5 ... 103.5 and 104.5 ... 120.5), and a tiny one at 6
    const std::vector<TrackLayout::Segment> segments = {{1, 2, false}, {2.5, 2, true}, {6, 0.1, false}};
    struct Case {
        QPointF at;
        TrackLayout::Hit hit;
    };
    const Case cases[] = {
        {{138, 53}, {Part::playhead}},       // playhead in front of the handle it stands on
        {{144.9, 53}, {Part::playhead}},     // within 7 points of the line
        {{146, 53}, {Part::trimIn}},         // the handle's outer part
        {{130, 53}, {Part::trimIn}},
        {{498, 40}, {Part::trimOut}},
        {{300, 53}, {Part::filmstrip}},
        {{300, 110}, {Part::zoomLane}},
        {{100, 95}, {Part::segmentBody, 0}},
        {{100, 112}, {Part::zoomLane}},        // the second row is empty there
        {{138, 95}, {Part::segmentBody, 0}},   // segment over the playhead line
        {{178, 112}, {Part::segmentBody, 1}},
        {{178, 95}, {Part::segmentBody, 0}},   // the overlap no longer covers the first
        {{198, 95}, {Part::segmentGrip, 0}},   // nor its grip
        {{288, 112}, {Part::segmentGrip, 1}},
        {{380, 95}, {Part::segmentBody, 2}},   // a tiny segment keeps the left half of its body
        {{385, 95}, {Part::segmentGrip, 2}},
        {{300, 5}, {Part::ruler}},             // on the time labels
        {{5, 20}, {Part::ruler}},              // beside them, in the margin
        {{300, 126}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        const auto hit = layout.hitTest(c.at, 2, 8, 2, segments);
        EXPECT_EQ(int(hit.part), int(c.hit.part));
        EXPECT_EQ(hit.segment, c.hit.segment);
    }
}

}  // namespace
}  // namespace sablewick
