/*
 * Draws the editor's timeline strip and turns mouse and keyboard input on it into edits of
 * EditorModel. Every geometry question goes to a TrackLayout built fresh from the widget's width,
 * the document duration and the edge inset, and segment i always stands for event i of the
 * document. Painting keeps two cached images: one under the playhead, one over it. Each is redrawn
 * only when its key changes, and a segment held by a gesture is drawn on top separately. A gesture
 * begins in mousePressEvent, which sets m_active and installs an application event filter. Each
 * move goes through drag, and a release, Escape or hide ends it in finishGesture, which releases
 * the grabs and flushes pending edits.
 */
#include "workspace/TimelineTrack.h"

#include "components/StudioIcons.h"
#include "components/StudioPaint.h"
#include "editor/EditorModel.h"
#include "preferences/StudioAccent.h"
#include "workspace/TimelineText.h"
#include "workspace/TimelineTrackAccessible.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace sablewick {

namespace {

QFont rulerFont()
{
    // The same font paints the ruler labels and measures them in rulerOf, so the label rectangles
    // fit the painted text.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(9);
    return mono;
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the existing alpha instead of replacing it: a colour at alpha 0.5 with factor 0.13
    // ends at 0.065.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// The colour a pixel of the panel shows where a tint of the lower picture and one of the upper
// lie on it, blended as the strip blends them, to the last bit: a caption's contrast is measured
// against it, and rounding must not take the text below the minimum.
QColor layered(const QColor& panel, const QColor& lower, const QColor& upper)
{
    const auto layer = [](const QColor& tint) {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(image.rect(), tint);
        return image;
    };
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    // rgb() drops the alpha, so the base pixel is opaque, as a window panel is.
    pixel.fill(panel.rgb());
    QPainter p(&pixel);
    // Each tint is first filled into its own transparent pixel and then composited in order: lane
    // first, then segment.
    p.drawImage(0, 0, layer(lower));
    p.drawImage(0, 0, layer(upper));
    p.end();
    return pixel.pixelColor(0, 0);
}

// How strongly the accent tints the zoom lane and a segment on it.
constexpr double laneTint = 0.13;
// The same constants feed both the painted fill and captionInk, so a caption's contrast is checked
// against the fill that is actually drawn.
constexpr double segmentTint = 0.12;
constexpr double selectedSegmentTint = 0.25;

void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& fill)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, fill);
}

}  // namespace

TimelineTrack::TimelineTrack(EditorModel& editor, StudioBinding<std::optional<QUuid>> selectedPoint,
                             std::function<void(double)> onAddZoomAtTime,
                             std::function<void(const FocusPoint&)> onDeleteZoom, double edgeInset, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_selectedPoint(std::move(selectedPoint))
    , m_onAddZoomAtTime(std::move(onAddZoomAtTime))
    , m_onDeleteZoom(std::move(onDeleteZoom))
    , m_edgeInset(edgeInset)
{
    // Before anything that tells assistive tools of a change: Qt makes and keeps the strip's
    // interface the first time, and it must be the strip's own.
    ensureTimelineTrackAccessibility();
    // The height is fixed by TrackLayout; the width of 600 in sizeHint is only a preference.
    setFixedHeight(int(TrackLayout::height));
    // Without tracking, mouseMoveEvent arrives only while a button is held, which is the only time
    // drag needs it.
    setMouseTracking(false);
    setAccessibleName(QStringLiteral("Timeline"));
    // A click on a zoom keeps the keys on the strip, as the keyboard's own selection does.
    setFocusPolicy(Qt::StrongFocus);
    const auto repaint = [this] {
        update();
        announceTimelineTrackChanges(this);
    };
    connect(&editor.playback(), &EditorPlayback::currentTimeChanged, this, repaint);
    connect(&editor.document(), &EditorDocument::durationChanged, this, repaint);
    connect(&editor.document(), &EditorDocument::settingsChanged, this, repaint);
    connect(&editor.document(), &EditorDocument::eventsChanged, this, repaint);
    // Changed thumbnails alter nothing else in UnderKey, so this counter is what makes the
    // under-layer redraw.
    connect(&editor.document(), &EditorDocument::thumbnailsChanged, this, [this, repaint] {
        ++m_thumbnailGeneration;
        repaint();
    });
}

TimelineTrack::~TimelineTrack()
{
    // The filter exists only while a gesture runs, so it is removed here only if the widget is
    // destroyed mid-gesture.
    if (m_active != TrackLayout::Part::none)
        qApp->removeEventFilter(this);
}

QSize TimelineTrack::sizeHint() const { return {600, int(TrackLayout::height)}; }

TrackLayout TimelineTrack::layout() const
{
    return TrackLayout(width(), m_editor.document().duration(), m_edgeInset);
}

std::vector<TrackLayout::Segment> TimelineTrack::segments() const
{
    // A binding without a getter means nothing counts as selected.
    const std::optional<QUuid> selected = m_selectedPoint.get ? m_selectedPoint.get() : std::nullopt;
    std::vector<TrackLayout::Segment> result;
    result.reserve(m_editor.document().events().size());
    for (const FocusPoint& point : m_editor.document().events())
        result.push_back({point.time, m_editor.focus().zoomLength(point.id), selected == point.id});
    return result;
}

TrackLayout::Hit TimelineTrack::hitAt(QPointF point) const
{
    const EditSettings& settings = m_editor.document().settings();
    return layout().hitTest(point, settings.trimStart, settings.trimEnd, m_editor.playback().currentTime(), segments());
}

const FocusPoint* TimelineTrack::pointAt(int segment) const
{
    const auto& events = m_editor.document().events();
    // A negative index, given when no segment was hit, yields null, as does an index past the end.
    return segment >= 0 && size_t(segment) < events.size() ? &events[size_t(segment)] : nullptr;
}

const FocusPoint* TimelineTrack::findPoint(const QUuid& id) const
{
    for (const FocusPoint& point : m_editor.document().events())
        if (point.id == id)
            return &point;
    return nullptr;
}

// These defaulted comparisons decide whether a cached layer is still current.
bool TimelineTrack::UnderKey::operator==(const UnderKey&) const = default;
bool TimelineTrack::SegmentLook::operator==(const SegmentLook&) const = default;
bool TimelineTrack::OverKey::operator==(const OverKey&) const = default;

QImage TimelineTrack::newLayer() const
{
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels with its ratio set, so the cached picture stays sharp on
    // high-density screens; it starts transparent so the layers can stack.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void TimelineTrack::paintEvent(QPaintEvent*)
{
    // A long recording brings hundreds of zooms, each a few antialiased rounded shapes: drawn
    // anew for every frame the playhead moves, they would take milliseconds of the main thread's
    // frame. What lies under the playhead and what lies over it are each kept as a picture and
    // drawn again only when something they show has changed.
    const StudioColors colors = StudioColors::of(this);
    const TrackLayout track = layout();
    const EditSettings& settings = m_editor.document().settings();
    const qreal ratio = devicePixelRatioF();

    // Holds everything the under-layer draws from except fonts, which event() handles by dropping
    // the cache.
    const UnderKey under{size(),
                         ratio,
                         m_editor.document().duration(),
                         settings.trimStart,
                         settings.trimEnd,
                         m_thumbnailGeneration,
                         colors.label,
                         colors.secondaryLabel,
                         colors.tertiaryLabel,
                         colors.accent};
    if (!m_under || m_under->key != under) {
        QImage image = newLayer();
        QPainter p(&image);
        paintUnder(p, track, colors);
        p.end();
        m_under = Layer<UnderKey>{under, std::move(image)};
    }

    // The segment held by a gesture changes with every move; the others stay in their picture.
    const std::vector<TrackLayout::Segment> all = segments();
    const bool holding = m_active == TrackLayout::Part::segmentBody || m_active == TrackLayout::Part::segmentGrip;
    std::optional<size_t> held;
    const std::vector<TrackLayout::SegmentPlace> places = track.segmentPlaces(all);
    const std::vector<QRectF> captions = track.captionAreas(all);
    OverKey over{
        size(), ratio, colors.accent, captionInk(colors, false), captionInk(colors, true), settings.zoomStrength, {}};
    over.segments.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const FocusPoint& point = m_editor.document().events()[i];
        // The held segment is left out of both the key and the picture, so moving it never forces
        // the others to redraw.
        if (holding && point.id == m_activePoint) {
            held = i;
            continue;
        }
        // Caption areas are part of each look, so a change in stacking redraws the picture.
        over.segments.push_back({places[i].body, all[i].selected, point.zoomStrength, captions[i]});
    }
    if (!m_over || m_over->key != over) {
        QImage image = newLayer();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The selected segment last, over the others.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < all.size(); ++i)
                if (i != held && all[i].selected == (pass == 1))
                    paintSegment(p, colors, i, all[i], places[i], captions[i], false);
        p.end();
        m_over = Layer<OverKey>{std::move(over), std::move(image)};
    }

    QPainter p(this);
    // Order matters here: under-layer first, then the playhead, then the segments, so the line
    // passes beneath the zooms.
    p.drawImage(QPointF(0, 0), m_under->image);
    p.setRenderHint(QPainter::Antialiasing);
    // The playhead moves every frame, so it alone is drawn fresh on every paint.
    const QRectF line = track.playheadLine(m_editor.playback().currentTime());
    p.setPen(Qt::NoPen);
    p.setBrush(colors.label);
    p.drawRoundedRect(line, 1, 1);
    // No segment is held: the cached picture is drawn as it is.
    if (!held) {
        p.drawImage(QPointF(0, 0), m_over->image);
        paintKeyboardFocus(p, track, places);
        return;
    }
    // Drawn into a copy of the picture, not straight onto the strip, so that the strip looks
    // exactly as it will once the gesture ends and the segment joins the picture.
    QImage top = m_over->image.copy();
    QPainter q(&top);
    paintSegment(q, colors, *held, all[*held], places[*held], captions[*held],
                 m_active == TrackLayout::Part::segmentBody);
    q.end();
    p.drawImage(QPointF(0, 0), top);
    paintKeyboardFocus(p, track, places);
}

void TimelineTrack::paintKeyboardFocus(QPainter& p, const TrackLayout& track,
                                       const std::vector<TrackLayout::SegmentPlace>& places) const
{
    // The ring appears only when focus came from the keyboard, or after an arrow-key selection.
    if (!hasFocus() || !m_focusRing)
        return;
    // Around the selected zoom, or around the lane while none is selected.
    QRectF around = track.zoomLane();
    double radius = 6;
    const std::optional<QUuid> selected = m_selectedPoint.get ? m_selectedPoint.get() : std::nullopt;
    const auto& events = m_editor.document().events();
    for (size_t i = 0; i < events.size() && i < places.size(); ++i)
        if (events[i].id == selected) {
            around = places[i].body;
            // Same corner rule as paintSegment, so the ring follows a thin stacked bar.
            radius = std::min(6.0, around.height() / 2);
        }
    QPainterPath ring;
    // Grown by 2 on each side, with a radius 2 larger, so the ring stays concentric with the shape
    // it surrounds.
    ring.addRoundedRect(around.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    paintFocusRing(p, ring, StudioColors::of(this));
}

std::vector<TrackLayout::RulerMark> TimelineTrack::rulerOf(const TrackLayout& track)
{
    const QFontMetricsF metrics(rulerFont());
    // The same measurement the painted ruler uses, so callers of ruler() see exactly the drawn
    // marks.
    return track.ruler([&](const QString& label) { return metrics.horizontalAdvance(label); }, metrics.height());
}

std::vector<TrackLayout::RulerMark> TimelineTrack::ruler() const
{
    return rulerOf(layout());
}

std::vector<QRectF> TimelineTrack::captionAreas() const
{
    // Computed like the painted captions, from the current width and segments.
    return layout().captionAreas(segments());
}

void TimelineTrack::paintUnder(QPainter& p, const TrackLayout& track, const StudioColors& colors) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const EditSettings& settings = m_editor.document().settings();

    p.setFont(rulerFont());
    p.setPen(colors.secondaryLabel);
    for (const TrackLayout::RulerMark& mark : rulerOf(track)) {
        p.drawText(mark.labelRect, Qt::AlignCenter, mark.label);
        p.fillRect(mark.tick, withAlpha(colors.label, 0.13));
    }

    // The lane uses laneTint, the value captionInk layers its contrast check on.
    fillRounded(p, track.zoomLane(), 6, withAlpha(colors.tertiaryLabel, laneTint));
    const QRectF band = track.filmstrip();
    fillRounded(p, band, 7, withAlpha(colors.label, 0.07));
    const QList<QImage>& thumbnails = m_editor.document().thumbnails();
    if (!thumbnails.isEmpty()) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(band, 7, 7);
        // The rounded clip trims thumbnails to the band's corners.
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const std::vector<QRectF> cells = track.filmstripCells(int(thumbnails.size()));
        for (size_t i = 0; i < cells.size(); ++i) {
            const QImage& image = thumbnails[qsizetype(i)];
            if (image.isNull())
                continue;
            // Fill the cell, keeping the picture's shape and cutting what overflows.
            const QSizeF filled = QSizeF(image.size()).scaled(cells[i].size(), Qt::KeepAspectRatioByExpanding);
            const double sx = image.width() / filled.width();
            const double sy = image.height() / filled.height();
            const QRectF source((filled.width() - cells[i].width()) / 2 * sx,
                                (filled.height() - cells[i].height()) / 2 * sy, cells[i].width() * sx,
                                cells[i].height() * sy);
            p.drawImage(cells[i], image, source);
        }
        p.restore();
    }

    const QRectF highlight = track.trimHighlight(settings.trimStart, settings.trimEnd);
    fillRounded(p, highlight, 5, withAlpha(colors.accent, 0.24));
    p.setPen(QPen(withAlpha(colors.accent, 0.7), 1.5));
    p.setBrush(Qt::NoBrush);
    // The 1.5 stroke is inset by half its width so it lies wholly inside the highlight; 5 - 0.75
    // gives the concentric radius 4.25.
    p.drawRoundedRect(highlight.adjusted(0.75, 0.75, -0.75, -0.75), 4.25, 4.25);

    for (double t : {settings.trimStart, settings.trimEnd}) {
        const QRectF mark = track.trimHandleMark(t);
        p.setBrush(colors.accent);
        // Both trim ends get the same mark: accent fill with a mostly opaque white edge.
        p.setPen(QPen(QColor(255, 255, 255, 217), 1));
        p.drawRoundedRect(mark, 4, 4);
    }
}

void TimelineTrack::paintSegment(QPainter& p, const StudioColors& colors, size_t index,
                                 const TrackLayout::Segment& segment, const TrackLayout::SegmentPlace& place,
                                 const QRectF& caption, bool pressed) const
{
    // index is the event index, valid because segments() follows event order.
    const FocusPoint& point = m_editor.document().events()[index];
    // A stacked segment is a thinner bar: its corners round less.
    const double radius = std::min(6.0, place.body.height() / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The pressed opacity covers fill, outline and caption; it is reset before the grip mark so
    // that mark stays solid.
    p.setOpacity(pressed ? 0.78 : 1.0);
    const double stroke = segment.selected ? 2 : 1;
    // A selected zoom gets the stronger tint and a 2-point stroke.
    fillRounded(p, place.body, radius, withAlpha(colors.accent, segment.selected ? selectedSegmentTint : segmentTint));
    p.setPen(QPen(colors.accent, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(place.body, radius, radius);
    if (!caption.isEmpty()) {
        // The lone row's 11-point text, smaller in a row of a stack.
        const QFont captionFont = studioFont(std::min(11, int(caption.height())), QFont::Medium);
        const QFontMetricsF metrics(captionFont);
        constexpr int symbolSize = 12;
        // The 12-point symbol plus a 4-point gap; this is the width fitSegmentCaption charges for
        // the symbol.
        constexpr double symbolAdvance = 16;
        const TimelineText::FittedCaption fitted = TimelineText::fitSegmentCaption(
            point.zoomStrength.value_or(m_editor.document().settings().zoomStrength), caption.width(), symbolAdvance,
            [&](const QString& text) { return metrics.horizontalAdvance(text); });
        const QColor ink = captionInk(colors, segment.selected);
        double x = caption.left();
        if (fitted.symbol) {
            const QPixmap symbol =
                studioSymbolPixmap(QStringLiteral("plus.magnifyingglass"), symbolSize, ink, devicePixelRatioF());
            p.drawPixmap(QPointF(x, caption.center().y() - symbolSize / 2.0), symbol);
            x += symbolAdvance;
        }
        p.setFont(captionFont);
        p.setPen(ink);
        // The width is clamped at zero so a symbol wider than the caption cannot give a negative
        // rectangle.
        p.drawText(QRectF(x, caption.top(), std::max(caption.right() - x, 0.0), caption.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, fitted.text);
    }
    p.setOpacity(1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.accent);
    p.drawRoundedRect(place.gripMark, 2.5, 2.5);
    p.restore();
}

QColor TimelineTrack::captionInk(const StudioColors& colors, bool selected) const
{
    // The segment's fill as it reaches the screen: the accent's tint over the lane's over the
    // panel's. An accent that would not read on it is moved towards black or white just far
    // enough, by the rule that keeps text on the accent readable everywhere else.
    const QColor panel = palette().color(QPalette::Window);
    // The same lane tint that paintUnder draws, layered here as it reaches the screen.
    const QColor lane = withAlpha(colors.tertiaryLabel, laneTint);
    // Both inks are recomputed together, and only when the panel, lane or accent colour changes.
    if (!m_captionInks || m_captionInks->panel != panel || m_captionInks->lane != lane
        || m_captionInks->accent != colors.accent) {
        const auto ink = [&](double tint) {
            return StudioAccentContrast::readable(colors.accent, layered(panel, lane, withAlpha(colors.accent, tint)));
        };
        m_captionInks = CaptionInks{panel, lane, colors.accent, ink(segmentTint), ink(selectedSegmentTint)};
    }
    return selected ? m_captionInks->selected : m_captionInks->plain;
}

void TimelineTrack::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a gesture, and a press during a running gesture is ignored.
    if (event->button() != Qt::LeftButton || m_active != TrackLayout::Part::none)
        return;
    const QPointF at = event->position();
    const TrackLayout::Hit hit = hitAt(at);
    const FocusPoint* point = pointAt(hit.segment);
    switch (hit.part) {
    // Empty space and the lane start no gesture; a double-click adds a zoom there instead.
    case TrackLayout::Part::none:
    case TrackLayout::Part::zoomLane:
        return;
    case TrackLayout::Part::segmentBody:
    case TrackLayout::Part::segmentGrip:
        if (!point)
            return;
        m_activePoint = point->id;
        // Only a body press prepares m_move; a grip uses m_resize, which is grabbed on its first
        // drag.
        if (hit.part == TrackLayout::Part::segmentBody)
            m_move.press(point->id, at);
        break;
    // Trim handles, the playhead, ruler and filmstrip start a gesture with no point.
    default:
        break;
    }
    m_active = hit.part;
    m_pressAt = at;
    m_editedInGesture = false;
    // Filtering the whole application lets Escape end the gesture even when another widget would
    // receive the key.
    qApp->installEventFilter(this);
    // Applied at once, so a press on the ruler or filmstrip seeks immediately.
    drag(at);
    update();
}

void TimelineTrack::mouseMoveEvent(QMouseEvent* event)
{
    if (m_active != TrackLayout::Part::none)
        drag(event->position());
}

void TimelineTrack::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_active == TrackLayout::Part::none)
        return;
    // The final position is applied before deciding whether this was a click.
    drag(event->position());
    // A press on a segment that never became a move is a click: select and show its zoom.
    if (m_active == TrackLayout::Part::segmentBody && !m_move.isMoving()) {
        const TrackLayout::Hit hit = hitAt(event->position());
        const FocusPoint* point = pointAt(hit.segment);
        if (hit.part == TrackLayout::Part::segmentBody && point && point->id == m_activePoint)
            clickSegment(point->id);
    }
    // true marks a gesture that ended normally, as opposed to one that was cancelled.
    finishGesture(true);
}

void TimelineTrack::clickSegment(const QUuid& id)
{
    // The zoom may have vanished since the press.
    if (!findPoint(id))
        return;
    if (m_selectedPoint.set)
        m_selectedPoint.set(id);
    m_editor.focus().previewFocusPoint(id);
}

std::vector<TimelineTrack::Element> TimelineTrack::elements() const
{
    const TrackLayout track = layout();
    const EditSettings& settings = m_editor.document().settings();
    // Three fixed elements come first, then a body and a grip for each zoom, in event order.
    std::vector<Element> result{
        {Element::Kind::trimIn, {}, QStringLiteral("Trim in handle"), track.trimHandle(settings.trimStart)},
        {Element::Kind::trimOut, {}, QStringLiteral("Trim out handle"), track.trimHandle(settings.trimEnd)},
        {Element::Kind::playhead, {}, QStringLiteral("Playhead"), track.playhead(m_editor.playback().currentTime())},
    };
    const std::vector<TrackLayout::Segment> all = segments();
    const std::vector<TrackLayout::SegmentPlace> places = track.segmentPlaces(all);
    for (size_t i = 0; i < all.size(); ++i) {
        const FocusPoint& point = m_editor.document().events()[i];
        const TrackLayout::SegmentPlace& place = places[i];
        // The kind's stored value arrives as UTF-8 bytes and becomes the first word of the spoken
        // label.
        const QString kind = QString::fromUtf8(storedValue(point.kind).data(), qsizetype(storedValue(point.kind).size()));
        result.push_back({Element::Kind::segmentBody, point.id,
                          TimelineText::segmentLabel(kind, point.time, all[i].length), place.body});
        result.push_back({Element::Kind::segmentGrip, point.id, TimelineText::gripLabel(point.time), place.grip});
    }
    return result;
}

std::optional<TimelineTrack::Element> TimelineTrack::elementAt(QPointF point) const
{
    const TrackLayout::Hit hit = hitAt(point);
    // Parts with no element, such as the lane, ruler, filmstrip or empty space, give nullopt.
    Element::Kind kind;
    switch (hit.part) {
    case TrackLayout::Part::trimIn:
        kind = Element::Kind::trimIn;
        break;
    case TrackLayout::Part::trimOut:
        kind = Element::Kind::trimOut;
        break;
    case TrackLayout::Part::playhead:
        kind = Element::Kind::playhead;
        break;
    case TrackLayout::Part::segmentBody:
        kind = Element::Kind::segmentBody;
        break;
    case TrackLayout::Part::segmentGrip:
        kind = Element::Kind::segmentGrip;
        break;
    default:
        return std::nullopt;
    }
    const FocusPoint* focus = pointAt(hit.segment);
    // Parts that are not segments carry a null id, matching the empty id given to the fixed
    // elements.
    const QUuid id = focus ? focus->id : QUuid();
    // Taken from elements(), so the returned label and rectangle match what assistive tools are
    // given.
    for (const Element& element : elements())
        if (element.kind == kind && element.point == id)
            return element;
    return std::nullopt;
}

void TimelineTrack::mouseDoubleClickEvent(QMouseEvent* event)
{
    const TrackLayout::Hit hit = hitAt(event->position());
    const TrackLayout track = layout();
    // The raw time, also from a margin: bounding it into the clip is the host's affair.
    const bool onLane = hit.part == TrackLayout::Part::zoomLane
                        || (hit.part == TrackLayout::Part::none && track.zoomLaneRow().contains(event->position()));
    if (event->button() == Qt::LeftButton && onLane) {
        if (m_onAddZoomAtTime)
            m_onAddZoomAtTime(track.timeAt(event->position().x()));
        return;
    }
    // Elsewhere the second click of a pair is one more press.
    mousePressEvent(event);
}

void TimelineTrack::drag(QPointF at)
{
    const TrackLayout track = layout();
    // The time moved since the press, not an absolute time, so grabbing a handle off its centre
    // never makes it jump.
    const double offset = track.timeOffset(at.x() - m_pressAt.x());
    switch (m_active) {
    case TrackLayout::Part::filmstrip:
    case TrackLayout::Part::ruler:
        // The ruler and filmstrip seek to the absolute pointer time on every move.
        scrub(at.x());
        break;
    case TrackLayout::Part::trimIn:
        dragGrabbed(m_trimStart, offset, m_editor.document().settings().trimStart,
                    [this](double t) { m_editor.focus().setTrimStart(t); });
        break;
    case TrackLayout::Part::trimOut:
        dragGrabbed(m_trimEnd, offset, m_editor.document().settings().trimEnd,
                    [this](double t) { m_editor.focus().setTrimEnd(t); });
        break;
    case TrackLayout::Part::playhead:
        dragGrabbed(m_playhead, offset, m_editor.playback().currentTime(),
                    [this](double t) { m_editor.playback().seek(t); });
        break;
    case TrackLayout::Part::segmentBody: {
        const std::optional<double> travel = m_move.travel(at);
        const FocusPoint* point = findPoint(m_activePoint);
        // With no travel yet, or the zoom gone, nothing moves.
        if (!travel || !point)
            return;
        const double moveOffset = track.timeOffset(*travel);
        if (m_move.needsGrab()) {
            m_editor.playback().pausePlayback();
            // std::exchange returns the old flag, so pending edits are flushed only before the
            // gesture's first edit.
            if (!std::exchange(m_editedInGesture, true))
                m_editor.document().flushPendingEdits();
            // Looked up again after the flush instead of reusing the earlier pointer.
            point = findPoint(m_activePoint);
            if (!point)
                return;
            m_move.grab(point->time);
        }
        const QUuid id = m_activePoint;
        if (m_selectedPoint.set)
            m_selectedPoint.set(id);
        point = findPoint(id);
        if (point)
            m_editor.focus().moveFocusPoint(id, m_move.target(point->time, moveOffset));
        break;
    }
    case TrackLayout::Part::segmentGrip: {
        const QUuid id = m_activePoint;
        if (!findPoint(id))
            return;
        if (m_resize.needsGrab(id)) {
            m_editor.playback().pausePlayback();
            if (!std::exchange(m_editedInGesture, true))
                m_editor.document().flushPendingEdits();
            // The length is grabbed once, before the first edit of the gesture.
            m_resize.grab(id, m_editor.focus().zoomLength(id));
        }
        if (m_selectedPoint.set)
            m_selectedPoint.set(id);
        // Each move sets the length from the grabbed length plus the time offset.
        m_editor.focus().setZoomLength(m_resize.target(m_editor.focus().zoomLength(id), offset), id);
        break;
    }
    default:
        break;
    }
}

void TimelineTrack::dragGrabbed(GrabDrag& grab, double offset, double, const std::function<void(double)>& send)
{
    if (grab.needsGrab()) {
        m_editor.playback().pausePlayback();
        // Moving the playhead is not a document edit, so it flushes nothing.
        if (m_active != TrackLayout::Part::playhead && !std::exchange(m_editedInGesture, true))
            m_editor.document().flushPendingEdits();
        // The value is read after pausing: the player stops where it is, not where it was.
        switch (m_active) {
        case TrackLayout::Part::trimIn:
            grab.grab(m_editor.document().settings().trimStart);
            break;
        case TrackLayout::Part::trimOut:
            grab.grab(m_editor.document().settings().trimEnd);
            break;
        default:
            grab.grab(m_editor.playback().currentTime());
            break;
        }
    }
    // The grabbed value plus the offset, sent on every move.
    send(grab.target(offset));
}

void TimelineTrack::scrub(double x)
{
    // Seeking while paused keeps playback from carrying the playhead away from the pointer.
    m_editor.playback().pausePlayback();
    m_editor.playback().seek(layout().timeAt(x));
}

void TimelineTrack::cancelGesture()
{
    if (m_active != TrackLayout::Part::none)
        finishGesture(false);
}

void TimelineTrack::finishGesture(bool ended)
{
    // m_active is cleared first, so anything called from here sees no gesture running.
    const TrackLayout::Part part = std::exchange(m_active, TrackLayout::Part::none);
    qApp->removeEventFilter(this);
    m_trimStart.release();
    m_trimEnd.release();
    m_playhead.release();
    m_resize.release();
    if (part == TrackLayout::Part::segmentBody) {
        // A drag that ended commits the move; one cancelled by Escape or a hide uses cancel
        // instead.
        const std::optional<QUuid> moved = ended ? m_move.end() : m_move.cancel();
        if (moved) {
            m_editor.focus().finishMovingFocusPoint(*moved);
            // Only a move that ended shows its zoom; a cancelled one is only settled.
            if (ended)
                m_editor.focus().previewFocusPoint(*moved);
        }
    }
    // Flushed again at the end, so the gesture's edits are settled when it finishes.
    if (std::exchange(m_editedInGesture, false))
        m_editor.document().flushPendingEdits();
    m_activePoint = {};
    update();
}

void TimelineTrack::contextMenuEvent(QContextMenuEvent* event)
{
    const TrackLayout::Hit hit = hitAt(event->pos());
    QMenu menu(this);
    const StudioColors colors = StudioColors::of(this);
    if (hit.part == TrackLayout::Part::segmentBody || hit.part == TrackLayout::Part::segmentGrip) {
        const FocusPoint* point = pointAt(hit.segment);
        if (!point)
            return;
        // A copy is taken because the menu runs its own event loop and the events may change
        // before the action fires.
        const FocusPoint chosen = *point;
        QAction* remove = menu.addAction(QIcon(studioSymbolPixmap(QStringLiteral("trash"), 16, colors.red)),
                                         QStringLiteral("Delete zoom"));
        connect(remove, &QAction::triggered, this, [this, chosen] {
            if (m_onDeleteZoom)
                m_onDeleteZoom(chosen);
        });
    } else if (hit.part == TrackLayout::Part::zoomLane) {
        QAction* add = menu.addAction(QIcon(studioSymbolPixmap(QStringLiteral("plus.magnifyingglass"), 16, colors.label)),
                                      QStringLiteral("Add zoom at playhead"));
        connect(add, &QAction::triggered, this, [this] {
            if (m_onAddZoomAtTime)
                m_onAddZoomAtTime(m_editor.playback().currentTime());
        });
    } else {
        return;
    }
    menu.exec(event->globalPos());
}

void TimelineTrack::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_editor.document().events().size());
    // The keypad flag is ignored so keypad arrows work; any other modifier passes the key on.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (held != Qt::NoModifier || m_active != TrackLayout::Part::none) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        selectNeighbour(-1);
        break;
    case Qt::Key_Right:
        selectNeighbour(1);
        break;
    case Qt::Key_Home:
        // -count and count always clamp to the first and last zoom.
        selectNeighbour(-count);
        break;
    case Qt::Key_End:
        selectNeighbour(count);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TimelineTrack::selectNeighbour(int step)
{
    const auto& events = m_editor.document().events();
    // The ring shows even when there is no zoom to select, drawn around the lane.
    m_focusRing = true;
    update();
    if (events.empty())
        return;
    const std::optional<QUuid> selected = m_selectedPoint.get ? m_selectedPoint.get() : std::nullopt;
    const auto at = std::find_if(events.begin(), events.end(), [&](const FocusPoint& p) { return p.id == selected; });
    // With nothing selected, the first step lands on the first zoom (or the last, going back).
    const int last = int(events.size()) - 1;
    // For example, with 5 zooms: selected index 2 and step -1 gives 1; Home gives clamp(2 - 5) =
    // 0; with nothing selected, a forward step gives 0.
    const int index = at == events.end() ? (step > 0 ? 0 : last) : std::clamp(int(at - events.begin()) + step, 0, last);
    const QUuid id = events[size_t(index)].id;
    clickSegment(id);
    // A magnified strip brings the chosen zoom into its scroll view.
    if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
        const QRectF body = layout().segmentPlaces(segments())[size_t(index)].body;
        // The horizontal margin covers half the body plus 24, so the whole zoom and some space
        // beside it come into view.
        scroll->ensureVisible(int(body.center().x()), int(body.center().y()), int(body.width() / 2) + 24, 0);
    }
}

void TimelineTrack::focusInEvent(QFocusEvent* event)
{
    // A focus that only came back with the window keeps the ring it had.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        // A keyboard arrival shows the ring; a click hides it.
        m_focusRing = true;
        break;
    case Qt::MouseFocusReason:
        m_focusRing = false;
        break;
    default:
        break;
    }
    QWidget::focusInEvent(event);
    update();
}

void TimelineTrack::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool TimelineTrack::event(QEvent* event)
{
    // The kept pictures hold text in the fonts of their time.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Fonts are not part of either layer's key, so both caches are dropped to force a redraw.
        m_under.reset();
        m_over.reset();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (hitAt(help->pos()).part == TrackLayout::Part::segmentBody)
            QToolTip::showText(help->globalPos(), TimelineText::segmentHelp, this);
        else
            QToolTip::hideText();
        // Returning true keeps the widget's own tooltip from also showing.
        return true;
    }
    return QWidget::event(event);
}

bool TimelineTrack::eventFilter(QObject* watched, QEvent* event)
{
    // Installed only while a gesture runs, so Escape is taken from no one else.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && m_active != TrackLayout::Part::none) {
        cancelGesture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineTrack::hideEvent(QHideEvent* event)
{
    // Hiding mid-gesture cancels it, so the filter is removed and the moving zoom is settled.
    cancelGesture();
    QWidget::hideEvent(event);
}

}  // namespace sablewick
