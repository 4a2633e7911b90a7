/*
 * Holds the workspace's view state: the selected focus point, the inspector's tab and visibility,
 * the timeline scale, export options and whether a preview click places a focus point. Placement
 * has two modes: with a pending zoom time the next preview click creates a new point at that time,
 * and without one it moves the selected point. Setters emit changed only when something differs.
 * Helpers that set several fields emit once at the end. Document signals clear a stale selection
 * and placement, and a new movie also resets the scale.
 */
#include "workspace/ContentState.h"

#include "editor/EditorModel.h"
#include "workspace/ZoomPlacement.h"

#include <algorithm>

namespace sablewick {

ContentState::ContentState(EditorModel& editor, QObject* parent)
    : QObject(parent)
    , m_editor(editor)
{
    connect(&editor.document(), &EditorDocument::movieURLChanged, this, &ContentState::movieChanged);
    connect(&editor.document(), &EditorDocument::eventsChanged, this, &ContentState::eventsChanged);
}

// Stores the value and emits changed only when it differs from the field, so setting the same
// value again notifies nobody.
template <typename T>
void ContentState::assign(T& field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

void ContentState::setSelectedPoint(std::optional<QUuid> id)
{
    if (m_selectedPoint == id)
        return;
    m_selectedPoint = id;
    // Choosing a point ends any pending new-zoom placement, because otherwise a click would add a
    // new point instead of moving the chosen one. It also opens the focus tab, which stops a music
    // audition if the tab changes.
    if (id) {
        if (m_pendingZoomTime)
            setPlacement(false, std::nullopt);
        setInspectorTab(InspectorTab::focus);
        m_inspectorVisible = true;
    }
    emit changed();
}

void ContentState::setInspectorTab(InspectorTab tab)
{
    if (m_inspectorTab == tab)
        return;
    m_inspectorTab = tab;
    if (tab != InspectorTab::audio)
        m_editor.playback().stopMusicAudition();
    emit changed();
}

void ContentState::setInspectorVisible(bool visible) { assign(m_inspectorVisible, visible); }
void ContentState::setTimelineScale(double scale) { assign(m_timelineScale, scale); }
void ContentState::setMusicLibraryExpanded(bool expanded) { assign(m_musicLibraryExpanded, expanded); }
void ContentState::raiseUpdateAvailable() { assign(m_updateAvailable, true); }
void ContentState::setExportOptions(const ExportOptions& options) { assign(m_exportOptions, options); }

// Sets both placement fields without emitting; each caller emits changed itself once its other
// fields are set.
void ContentState::setPlacement(bool placing, std::optional<double> pendingTime)
{
    m_isPlacingFocus = placing;
    m_pendingZoomTime = pendingTime;
}

void ContentState::addZoomAndPlace(std::optional<double> time)
{
    setPlacement(false, std::nullopt);
    setInspectorTab(InspectorTab::focus);
    m_inspectorVisible = true;
    m_editor.playback().pausePlayback();
    // The focus model picks the start from the requested time, which may be empty. The playhead
    // then goes there and the next preview click creates the point.
    const double start = m_editor.focus().newZoomStart(time);
    m_pendingZoomTime = start;
    // With no selection, clickPreview takes the branch that adds a point rather than the one that
    // moves one.
    m_selectedPoint.reset();
    m_editor.playback().seek(start);
    m_isPlacingFocus = true;
    emit changed();
}

void ContentState::beginPlacing(const FocusPoint& point)
{
    // Cleared before selecting, so setSelectedPoint skips setPlacement and the following click
    // moves this point.
    m_pendingZoomTime.reset();
    m_editor.playback().pausePlayback();
    setSelectedPoint(point.id);
    // The preview shows the moment the zoom starts, so the user aims at what is on screen then.
    const auto& events = m_editor.document().events();
    // Seeks to the time held by the document's own copy of the point; if the point is no longer in
    // the events the playhead stays put.
    const auto found = std::find_if(events.begin(), events.end(), [&](const FocusPoint& p) { return p.id == point.id; });
    if (found != events.end())
        m_editor.playback().seek(found->time);
    m_isPlacingFocus = true;
    emit changed();
}

void ContentState::cancelPlacement()
{
    // Nothing to cancel means no changed signal.
    if (!m_isPlacingFocus && !m_pendingZoomTime)
        return;
    setPlacement(false, std::nullopt);
    emit changed();
}

void ContentState::clickPreview(QPointF click, QSizeF viewSize)
{
    if (!m_isPlacingFocus)
        return;
    const QPointF canvas = canvasPointForClick(click, viewSize, m_editor.document().settings().canvasSize());
    if (!m_pendingZoomTime) {
        // Placement ends only when the focus model accepts the move; on refusal the user stays in
        // placement and can click again.
        if (m_selectedPoint && m_editor.focus().placeFocusPoint(*m_selectedPoint, canvas)) {
            m_isPlacingFocus = false;
            emit changed();
        }
        return;
    }
    const std::optional<QUuid> id = m_editor.focus().addFocusPoint(*m_pendingZoomTime, canvas);
    // A failed add leaves the pending time and the placing flag as they were, so another click can
    // try again.
    if (!id)
        return;
    setPlacement(false, std::nullopt);
    setSelectedPoint(id);
    emit changed();
}

void ContentState::removeZoom(const FocusPoint& point)
{
    if (m_selectedPoint == point.id) {
        m_selectedPoint.reset();
        m_isPlacingFocus = false;
        emit changed();
    }
    m_editor.focus().removeFocusPoint(point);
}

void ContentState::deleteSelectedZoom()
{
    if (!m_selectedPoint)
        return;
    const auto& events = m_editor.document().events();
    const auto found = std::find_if(events.begin(), events.end(),
                                    [&](const FocusPoint& p) { return p.id == *m_selectedPoint; });
    if (found != events.end())
        removeZoom(FocusPoint(*found));
}

void ContentState::movieChanged()
{
    m_selectedPoint.reset();
    setPlacement(false, std::nullopt);
    // A magnification chosen for the last movie, with its scroll position, could leave the new
    // one's playhead out of view: every movie starts whole.
    m_timelineScale = 1.0;
    emit changed();
}

void ContentState::eventsChanged()
{
    if (!m_selectedPoint)
        return;
    const auto& events = m_editor.document().events();
    // When the events no longer hold the selected point, the selection and the placing flag are
    // dropped; a pending new-zoom time is left as it is.
    if (std::none_of(events.begin(), events.end(), [&](const FocusPoint& p) { return p.id == *m_selectedPoint; })) {
        m_selectedPoint.reset();
        m_isPlacingFocus = false;
        emit changed();
    }
}

}  // namespace sablewick
