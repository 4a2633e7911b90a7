/*
 * Builds the timeline panel from four stacked parts: a transport line (playback controls, an
 * add-zoom button, a magnification slider), a title line with hint and zoom count, a strip whose
 * scroll area holds the TimelineTrack, and a trim line with in and out edges. Every control reads
 * and writes the EditorModel. Document and playback signals call refresh, which updates texts and
 * rebuilds both trim edges when the movie's length changes. arrange picks a single row or a stack
 * for the transport and trim lines from the panel's width. layoutStrip sizes the track from the
 * scale binding. Shortcuts follow the user's preferences and go silent while a binding is
 * recorded.
 */
#include "workspace/EditorTimeline.h"

#include "components/StudioButton.h"
#include "components/StudioIconToggle.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "components/StudioSlider.h"
#include "editor/EditorModel.h"
#include "preferences/AppPreferences.h"
#include "workspace/SecondsField.h"
#include "workspace/TimelineText.h"
#include "workspace/TimelineTrack.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include <cmath>

namespace sablewick {

namespace {

// Height of the strip box and of the scroll area inside it, which layoutStrip sizes by hand.
constexpr double stripHeight = 136;

// An empty sequence disables a shortcut, so a key does nothing while the preferences capture a new
// binding or when its action has no binding.
QKeySequence shortcutFor(const AppPreferences& preferences, StudioShortcutAction action)
{
    if (preferences.shortcutCapture())
        return {};
    const std::optional<StudioKeyBinding> binding = preferences.binding(action);
    return binding ? QKeySequence(binding->qtShortcut()) : QKeySequence();
}

// A symbol drawn as decoration, not a button; drawn in the theme's colour of the moment, so it
// follows a switch between light and dark.
QWidget* symbol(const QString& name, StudioLabelRole role, QWidget* parent)
{
    return new StudioSymbolView(name, 13, role, parent);
}

// A symbol and a caption side by side; the weight is applied only when asked for, otherwise the
// label keeps its style's font.
QWidget* symbolLabel(const QString& name, const QString& text, StudioTextStyle style, QWidget* parent,
                     QFont::Weight weight = QFont::Normal)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(symbol(name, StudioLabelRole::primary, box));
    auto* label = new StudioLabel(text, style, StudioLabelRole::primary, box);
    if (weight != QFont::Normal) {
        QFont font = label->font();
        font.setWeight(weight);
        label->setFont(font);
    }
    row->addWidget(label);
    return box;
}

// Figures that keep their width as they change (the toolkit offers no tabular-digit feature here).
QFont monospacedDigits(const QFont& font)
{
    // Only the pixel size carries over from the given font; pixelSize is -1 for a font sized in
    // points, and then 11 px is used.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 11);
    return fixed;
}

}  // namespace

EditorTimeline::EditorTimeline(EditorModel& editor, StudioBinding<std::optional<QUuid>> selectedPoint,
                               StudioBinding<double> scale, std::function<void(std::optional<double>)> onAddZoom,
                               std::function<void(const FocusPoint&)> onDeleteZoom, AppPreferences& preferences,
                               QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_scale(std::move(scale))
    , m_onAddZoom(std::move(onAddZoom))
    , m_preferences(preferences)
{
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Timeline panel"));

    makePlaybackControls();
    auto* addZoom = new StudioButton(QStringLiteral("Add zoom"), QStringLiteral("plus.magnifyingglass"),
                                     StudioButtonVariant::secondary, StudioControlSize::regular, this);
    // The button passes no time and leaves the start to the callback; clicks on the track pass the
    // clicked time instead.
    connect(addZoom, &QAbstractButton::clicked, this, [this] {
        if (m_onAddZoom)
            m_onAddZoom(std::nullopt);
    });
    m_addZoom = addZoom;
    makeMagnification();
    // m_transport gets its layout only from arrange, which puts m_playback, m_addZoom and
    // m_magnification in one row or a stack.
    m_transport = new QWidget(this);
    makeTitleLine();
    makeStrip(std::move(selectedPoint), std::move(onDeleteZoom));

    // Trim line.
    m_trim = new QWidget(this);
    // The trim label and the summary are measured and placed by arrange; the in and out edges are
    // built by refresh.
    m_trimLabel = symbolLabel(QStringLiteral("scissors"), QStringLiteral("Trim"), StudioTextStyle::caption, m_trim);
    m_selected = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_trim);

    // The rows choose their arrangement from the width they get, so the wide one must not set the
    // panel's minimum width: otherwise the panel could never become narrow enough to switch.
    for (QWidget* row : {m_transport, m_title, m_trim})
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    // The 24-pixel side margins add up to the 48 that arrange subtracts from the width.
    column->setContentsMargins(24, 10, 24, 16);
    column->setSpacing(12);
    column->addWidget(m_transport);
    column->addWidget(m_title);
    column->addWidget(m_stripBox);
    column->addWidget(m_trim);

    // Shortcuts and model signals touch m_play, m_loop and m_addZoom, so they are wired only after
    // those widgets exist.
    makeShortcuts(addZoom);
    followModel();
    m_stripBox->installEventFilter(this);
    // refresh builds the trim edges whenever the movie's length differs from the one last shown,
    // and arrange measures those edges, so refresh comes first. arrange is forced so the layouts
    // are built whatever the stored wide flags say.
    refresh();
    arrange(true);
}

// Back to the trim's start, play, the times and the loop.
void EditorTimeline::makePlaybackControls()
{
    m_playback = new QWidget(this);
    auto* playback = new QHBoxLayout(m_playback);
    playback->setContentsMargins(0, 5, 0, 5);
    playback->setSpacing(10);
    auto* goStart = new StudioIconButton(QStringLiteral("Go to trim start"), QStringLiteral("backward.end.fill"),
                                         StudioButtonVariant::secondary, StudioControlSize::regular, m_playback);
    goStart->setToolTip(QStringLiteral("Go to trim start"));
    // Rewinds to the trim's start rather than to zero, so playback begins inside the kept span.
    connect(goStart, &QAbstractButton::clicked, this,
            [this] { m_editor.playback().seek(m_editor.document().settings().trimStart); });
    m_play = new StudioIconButton(QStringLiteral("Play"), QStringLiteral("play.fill"), StudioButtonVariant::secondary,
                                  StudioControlSize::regular, m_playback);
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_editor.playback().togglePlayback(); });
    auto* times = new QWidget(m_playback);
    auto* timesRow = new QHBoxLayout(times);
    timesRow->setContentsMargins(0, 0, 0, 0);
    timesRow->setSpacing(4);
    // Both times use the fixed-width system font, so their width does not jump as digits change
    // during playback.
    QFont timeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    timeFont.setPixelSize(11);
    timeFont.setWeight(QFont::Medium);
    m_current = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::primary, times);
    m_current->setFont(timeFont);
    m_duration = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, times);
    m_duration->setFont(timeFont);
    timesRow->addWidget(m_current);
    timesRow->addWidget(m_duration);
    // The toggle's binding reads and writes the model's loop flag directly; the toggle keeps no
    // flag of its own.
    m_loop = new StudioIconToggle(QStringLiteral("Loop playback"), QStringLiteral("repeat"),
                                  {[this] { return m_editor.playback().loopPlayback(); },
                                   [this](const bool& on) { m_editor.playback().setLoopPlayback(on); }},
                                  StudioControlSize::regular, m_playback);
    playback->addWidget(goStart);
    playback->addWidget(m_play);
    playback->addWidget(times);
    playback->addWidget(m_loop);
}

// The slider between the two magnifying glasses.
void EditorTimeline::makeMagnification()
{
    m_magnification = new QWidget(this);
    auto* magnification = new QHBoxLayout(m_magnification);
    magnification->setContentsMargins(8, 0, 8, 0);
    magnification->setSpacing(8);
    // With no getter the slider shows 1, the unmagnified strip, and the 1 to 12 range allows up to
    // twelve times the box's width. Each set also calls layoutStrip, so the track resizes while
    // the knob is dragged.
    m_magnifier = new StudioSlider({[this] { return m_scale.get ? m_scale.get() : 1.0; },
                                    [this](const double& value) {
                                        if (m_scale.set)
                                            m_scale.set(value);
                                        layoutStrip();
                                    }},
                                   1, 12, std::nullopt, m_magnification);
    m_magnifier->setFixedWidth(70);
    m_magnifier->setAccessibleName(QStringLiteral("Timeline magnification"));
    magnification->addWidget(symbol(QStringLiteral("minus.magnifyingglass"), StudioLabelRole::secondary, m_magnification));
    magnification->addWidget(m_magnifier);
    magnification->addWidget(symbol(QStringLiteral("plus.magnifyingglass"), StudioLabelRole::secondary, m_magnification));
}

// The panel's name, the hint of the moment and the count of zooms.
void EditorTimeline::makeTitleLine()
{
    m_title = new QWidget(this);
    auto* title = new QHBoxLayout(m_title);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    title->addWidget(symbolLabel(QStringLiteral("film.stack"), QStringLiteral("Timeline"), StudioTextStyle::caption,
                                 m_title, QFont::DemiBold));
    title->addWidget(new StudioLabel(QStringLiteral("·"), StudioTextStyle::caption, StudioLabelRole::tertiary, m_title));
    m_hint = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_title);
    // The hint may not set the title line's width: it can shrink to nothing and, with stretch 1,
    // takes the spare room, so a long hint is cut rather than pushing the count aside or widening
    // the panel.
    m_hint->setWordWrap(false);
    m_hint->setMinimumWidth(0);
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(m_hint, 1);
    m_count = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_title);
    // Fixed-width digits keep the count from shifting as the number changes.
    m_count->setFont(monospacedDigits(m_count->font()));
    title->addWidget(m_count);
}

void EditorTimeline::makeStrip(StudioBinding<std::optional<QUuid>> selectedPoint,
                               std::function<void(const FocusPoint&)> onDeleteZoom)
{
    m_stripBox = new QWidget(this);
    m_stripBox->setFixedHeight(int(stripHeight));
    // The scroll area sits in m_stripBox with no layout; layoutStrip sets its geometry, and the
    // event filter calls it when the box is resized.
    m_scroll = new QScrollArea(m_stripBox);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resized to the viewport, the track keeps the width layoutStrip gives it, which may be
    // wider than the view and so scroll.
    m_scroll->setWidgetResizable(false);
    // The strip inside is the keyboard's stop; the view around it is none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Created without a parent; setWidget hands it to the scroll area. A click on the track passes
    // its time to the same add-zoom callback the button uses.
    m_track = new TimelineTrack(
        m_editor, std::move(selectedPoint),
        [this](double time) {
            if (m_onAddZoom)
                m_onAddZoom(time);
        },
        std::move(onDeleteZoom), TrackLayout::headerInset);
    m_scroll->setWidget(m_track);
}

// The keys follow the user's bindings, and none acts while a binding is being recorded.
void EditorTimeline::makeShortcuts(QAbstractButton* addZoom)
{
    // Created without keys; refreshShortcuts assigns them now and whenever the bindings or the
    // capture mode change.
    m_playShortcut = new QShortcut(this);
    connect(m_playShortcut, &QShortcut::activated, this, [this] { m_editor.playback().togglePlayback(); });
    m_loopShortcut = new QShortcut(this);
    connect(m_loopShortcut, &QShortcut::activated, this,
            [this] { m_editor.playback().setLoopPlayback(!m_editor.playback().loopPlayback()); });
    m_addZoomShortcut = new QShortcut(this);
    // The shortcut clicks the button, so the key and the click take the same path.
    connect(m_addZoomShortcut, &QShortcut::activated, addZoom, &QAbstractButton::click);
    connect(&m_preferences, &AppPreferences::shortcutOverridesChanged, this, &EditorTimeline::refreshShortcuts);
    connect(&m_preferences, &AppPreferences::shortcutCaptureChanged, this, &EditorTimeline::refreshShortcuts);
    refreshShortcuts();
}

void EditorTimeline::followModel()
{
    // Any change to the movie's length, settings or zooms, or to the playhead, playing state or
    // loop, updates the whole panel through refresh.
    for (auto signal :
         {&EditorDocument::durationChanged, &EditorDocument::settingsChanged, &EditorDocument::eventsChanged})
        connect(&m_editor.document(), signal, this, &EditorTimeline::refresh);
    for (auto signal :
         {&EditorPlayback::currentTimeChanged, &EditorPlayback::isPlayingChanged, &EditorPlayback::loopPlaybackChanged})
        connect(&m_editor.playback(), signal, this, &EditorTimeline::refresh);
    // The toggle reads the flag only when it paints: whatever else changes the flag (the key,
    // a restored edit) must have it painted again, and tell assistive tools.
    connect(&m_editor.playback(), &EditorPlayback::loopPlaybackChanged, m_loop, [this] {
        m_loop->update();
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(m_loop, changed);
        QAccessible::updateAccessibility(&event);
    });
}

// Builds one trim row of name, slider, seconds field and unit. The slider's range is fixed from
// the duration at creation, which is why refresh rebuilds both edges when the length changes.
QWidget* EditorTimeline::makeTrimEdge(bool start)
{
    auto* edge = new QWidget(m_trim);
    auto* row = new QHBoxLayout(edge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* name = new StudioLabel(start ? QStringLiteral("In") : QStringLiteral("Out"), StudioTextStyle::caption,
                                 StudioLabelRole::secondary, edge);
    name->setFixedWidth(22);
    const double duration = m_editor.document().duration();
    StudioBinding<double> value;
    if (start)
        value = {[this] { return m_editor.document().settings().trimStart; },
                 [this](const double& v) { m_editor.focus().setTrimStart(v); }};
    else
        value = {[this] { return m_editor.document().settings().trimEnd; },
                 [this](const double& v) { m_editor.focus().setTrimEnd(v); }};
    // In runs from 0 to 0.1 s before the end, out from 0.1 s to the end, and the max keeps each
    // range valid for a very short movie. With 10 s: in 0 to 9.9, out 0.1 to 10. With 0.05 s: in 0
    // to 0, out 0.1 to 0.1.
    auto* slider = start ? new StudioSlider(value, 0, std::max(duration - 0.1, 0.0), std::nullopt, edge)
                         : new StudioSlider(value, 0.1, std::max(duration, 0.1), std::nullopt, edge);
    slider->setMinimumWidth(80);
    slider->setAccessibleName(start ? QStringLiteral("Trim in") : QStringLiteral("Trim out"));
    // The slider follows trim changes made elsewhere, for instance by typing in the field.
    connect(&m_editor.document(), &EditorDocument::settingsChanged, slider, &StudioSlider::refresh);
    // Return or leaving the field hands the number to the model, which keeps it within the movie
    // and short of the other edge; the field then shows what the model made of it.
    auto* field = new SecondsField(
        value, 2, 68, start ? QStringLiteral("Trim start in seconds") : QStringLiteral("Trim end in seconds"), edge);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(monospacedDigits(field->font()));
    field->setPlaceholderText(field->accessibleName());
    (start ? m_trimStartField : m_trimEndField) = field;
    row->addWidget(name);
    row->addWidget(slider, 1);
    row->addWidget(field);
    row->addWidget(new StudioLabel(QStringLiteral("s"), StudioTextStyle::caption, StudioLabelRole::tertiary, edge));
    return edge;
}

void EditorTimeline::refresh()
{
    const EditSettings& settings = m_editor.document().settings();
    const bool playing = m_editor.playback().isPlaying();
    m_play->setTitleAndSymbol(playing ? QStringLiteral("Pause") : QStringLiteral("Play"),
                              playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(m_preferences.help(QStringLiteral("Play / pause"), StudioShortcutAction::playback));
    m_current->setText(TimelineText::preciseTime(m_editor.playback().currentTime()));
    m_duration->setText(QStringLiteral("/ ") + TimelineText::time(m_editor.document().duration()));
    const int zooms = int(m_editor.document().events().size());
    m_hint->setText(TimelineText::hint(zooms));
    m_count->setText(TimelineText::zoomCount(zooms));
    const QString span = TimelineText::time(settings.trimEnd - settings.trimStart) + QStringLiteral(" selected");
    // The leading dot separates the summary from the edges only when they share one row.
    m_selected->setText(m_trimWide ? QStringLiteral("· ") + span : span);
    // The sliders' ranges follow the movie's length.
    if (m_shownDuration != m_editor.document().duration()) {
        m_shownDuration = m_editor.document().duration();
        // Deleting an edge also deletes its slider and field, and makeTrimEdge then replaces the
        // stored field pointers; delete on a null pointer does nothing.
        delete m_trimIn;
        delete m_trimOut;
        m_trimIn = makeTrimEdge(true);
        m_trimOut = makeTrimEdge(false);
        // Forced, because the new edges must be put into the trim layout even when neither wide
        // choice changes.
        arrange(true);
    }
    for (SecondsField* field : {m_trimStartField, m_trimEndField})
        if (field)
            field->refresh();
    // The host may have changed the scale itself (a new movie starts whole): the knob is painted
    // only when it moves or is hovered, so it has to be moved here.
    m_magnifier->refresh();
    // The scale may have been changed by the host, so the track is resized before it is repainted.
    layoutStrip();
    m_track->update();
}

void EditorTimeline::refreshShortcuts()
{
    m_playShortcut->setKey(shortcutFor(m_preferences, StudioShortcutAction::playback));
    m_loopShortcut->setKey(shortcutFor(m_preferences, StudioShortcutAction::loop));
    m_addZoomShortcut->setKey(shortcutFor(m_preferences, StudioShortcutAction::addZoom));
    m_addZoom->setToolTip(m_preferences.help(QStringLiteral("Add zoom"), StudioShortcutAction::addZoom));
    m_loop->setToolTip(m_preferences.help(QStringLiteral("Loop playback"), StudioShortcutAction::loop));
    m_play->setToolTip(m_preferences.help(QStringLiteral("Play / pause"), StudioShortcutAction::playback));
}

void EditorTimeline::arrange(bool force)
{
    // The 48 is the column's side margins. The transport fits in one row when its three parts, the
    // three 12-pixel gaps between its four items and 8 pixels of slack fit; a 600-pixel panel
    // gives a room of 552.
    const int room = width() - 48;
    const bool transportWide = room >= m_playback->layout()->sizeHint().width() + m_addZoom->sizeHint().width()
            + m_magnification->sizeHint().width() + 3 * 12 + 8;
    // Measured on a fixed sample with a two-digit minute rather than on the current span, so the
    // choice does not flip as the selected length changes.
    const int summaryWidth = QFontMetrics(m_selected->font()).horizontalAdvance(QStringLiteral("· 00:00 selected"));
    // Edges count at their minimum widths, since in a row they stretch to fill whatever is left.
    const int trimNeeded = m_trimLabel->sizeHint().width() + m_trimIn->minimumSizeHint().width()
        + m_trimOut->minimumSizeHint().width() + summaryWidth + 3 * 10;
    const bool trimWide = room >= trimNeeded;
    // Unless forced, nothing is rebuilt while a layout exists and neither choice has flipped, so
    // resizes within one arrangement cost nothing.
    if (!force && m_transport->layout() && transportWide == m_transportWide && trimWide == m_trimWide)
        return;
    m_transportWide = transportWide;
    m_trimWide = trimWide;

    // A widget holds one layout, so the old one is deleted before a new one is made; the widgets
    // it placed are not deleted with it.
    delete m_transport->layout();
    if (m_transportWide) {
        auto* row = new QHBoxLayout(m_transport);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(m_playback);
        row->addStretch(1);
        row->addWidget(m_addZoom);
        row->addWidget(m_magnification);
    } else {
        // Stacked: the playback controls sit alone on the first line, with the add-zoom button and
        // magnifier at either end of the second.
        auto* column = new QVBoxLayout(m_transport);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(m_playback, 0, Qt::AlignLeft);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(m_addZoom);
        line->addStretch(1);
        line->addWidget(m_magnification);
        column->addLayout(line);
    }

    delete m_trim->layout();
    if (m_trimWide) {
        auto* row = new QHBoxLayout(m_trim);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(m_trimLabel);
        row->addWidget(m_trimIn, 1);
        row->addWidget(m_trimOut, 1);
        row->addWidget(m_selected);
    } else {
        // Stacked: the label and the summary share a line, and then each edge gets the full width.
        auto* column = new QVBoxLayout(m_trim);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* line = new QHBoxLayout;
        line->addWidget(m_trimLabel);
        line->addStretch(1);
        line->addWidget(m_selected);
        column->addLayout(line);
        column->addWidget(m_trimIn);
        column->addWidget(m_trimOut);
    }
    const EditSettings& settings = m_editor.document().settings();
    const QString span = TimelineText::time(settings.trimEnd - settings.trimStart) + QStringLiteral(" selected");
    // The summary's prefix depends on the choice just made, so its text is set again here.
    m_selected->setText(m_trimWide ? QStringLiteral("· ") + span : span);
}

// True while the horizontal bar is shown, which layoutStrip turns on when the scale is above
// 1.001.
bool EditorTimeline::isStripScrolling() const
{
    return m_scroll->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void EditorTimeline::layoutStrip()
{
    const double scale = m_scale.get ? m_scale.get() : 1.0;
    // w is at least 1 so that a box not yet laid out still gives the track a width. The 1.001
    // threshold keeps a scale a hair above 1 from bringing up a scroll bar.
    const int w = std::max(m_stripBox->width(), 1);
    const bool scrolls = scale > 1.001;
    m_scroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(0, 0, m_stripBox->width(), int(stripHeight));
    // For example, an 800-pixel box at scale 2.5 gives a 2000-pixel track; unscaled, the track
    // matches the box.
    const int trackWidth = scrolls ? int(std::lround(w * scale)) : w;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    if (m_track->width() != trackWidth) {
        // The playhead keeps its place in the view as the strip grows or shrinks around it; one
        // that was out of view comes to the middle.
        const double now = m_editor.playback().currentTime();
        const double view = m_scroll->viewport()->width();
        // The playhead's offset in the view is measured at the old width, then the bar is set so
        // it has the same offset at the new width: a playhead 300 px into the view stays 300 px
        // in.
        double onScreen = m_track->layout().x(now) - bar->value();
        if (onScreen < 0 || onScreen > view)
            onScreen = view / 2;
        m_track->resize(trackWidth, int(TrackLayout::height));
        bar->setValue(int(std::lround(m_track->layout().x(now) - onScreen)));
    }
    // Unscaled, the track fits the view, so any leftover scroll offset is cleared.
    if (!scrolls)
        bar->setValue(0);
}

void EditorTimeline::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds the row layouts only when the new width flips one of the row or stack choices.
    arrange(false);
}

bool EditorTimeline::eventFilter(QObject* watched, QEvent* event)
{
    // The strip box has no layout to size its scroll area, so its resizes are caught here to lay
    // the strip out again; the event still passes on.
    if (watched == m_stripBox && event->type() == QEvent::Resize)
        layoutStrip();
    return QWidget::eventFilter(watched, event);
}

}  // namespace sablewick
