/*
 * A fixed-width sheet that sets up a recording: a header with a close button, a scrolling form of
 * screen, audio and pointer choices, a notice area for the recorder's messages, and a bottom row
 * with the audio summary, Cancel and Start. The form is never patched in place: each change to the
 * options (through edit), each recorder signal, screen change or device report ends in rebuild,
 * which throws the form away and builds it again from the options and the last capabilities read,
 * then refreshState sets the buttons, notices and form height. Capabilities are read again on
 * screen changes, on activation and, debounced, on device reports that may come from another
 * thread. Starting and closing leave the sheet only as signals; while the desktop is asked to
 * share the screen, the way out cancels that start instead.
 */
#include "mainwindow/RecordingSetupSheet.h"

#include "components/ControlKeys.h"
#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioPaint.h"
#include "components/StudioSwitch.h"
#include "platform/system/MainThread.h"
#include "recording/Recorder.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace sablewick {

namespace {

// Every label made here wraps; the style is set again only for a weight other than Normal.
StudioLabel* label(const QString& text, StudioTextStyle style, StudioLabelRole role, QWidget* parent,
                   QFont::Weight weight = QFont::Normal)
{
    auto* l = new StudioLabel(text, style, role, parent);
    if (weight != QFont::Normal)
        l->setTextStyle(style, weight);
    l->setWordWrap(true);
    return l;
}

// A label with a symbol before it.
QWidget* symbolLabel(const QString& symbol, const QString& text, StudioTextStyle style, StudioLabelRole role,
                     QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(symbolTextSpacing);
    // The symbol takes the text style's pixel size and sits at the top, so it stays beside the
    // first line when the text wraps.
    layout->addWidget(new StudioSymbolView(symbol, textStylePixelSize(style), role, widget), 0, Qt::AlignTop);
    layout->addWidget(label(text, style, role, widget, weight), 1);
    return widget;
}

// One labelled switch: the title over its detail.
QWidget* option(const QString& title, const QString& detail, StudioBinding<bool> isOn, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(label(title, StudioTextStyle::body, StudioLabelRole::primary, row));
    texts->addWidget(label(detail, StudioTextStyle::caption, StudioLabelRole::secondary, row));
    layout->addLayout(texts, 1);
    auto* toggle = new StudioSwitch(QString(), std::move(isOn), StudioControlSize::regular, row);
    toggle->setAccessibleName(title);
    // The title doubles as the object name: rebuild looks the switch up by it in the new form to
    // give the keyboard focus back.
    toggle->setObjectName(title);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// A titled group of rows with an optional footer, as in a grouped form.
QVBoxLayout* section(QVBoxLayout* form, QWidget* parent, const QString& header)
{
    // An empty header adds no title line; the typing section is made this way.
    if (!header.isEmpty())
        form->addWidget(label(header, StudioTextStyle::subheadline, StudioLabelRole::secondary, parent, QFont::DemiBold));
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("section"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    form->addWidget(body);
    return layout;
}

void footer(QVBoxLayout* form, QWidget* parent, const QString& text)
{
    // The caption goes into the form itself, after the section's body, and the 12 points after it
    // close the group.
    form->addWidget(label(text, StudioTextStyle::caption, StudioLabelRole::secondary, parent));
    form->addSpacing(12);
}

StudioButton* compactButton(const QString& title, QWidget* parent)
{
    auto* button = new StudioButton(title, QString(), StudioButtonVariant::secondary, StudioControlSize::compact, parent);
    return button;
}

}  // namespace

// m_read may be empty; refreshCapabilities then uses default-constructed capabilities.
RecordingSetupSheet::RecordingSetupSheet(StudioBinding<RecordingOptions> options, Recorder& recorder,
                                         std::function<RecordingCapabilities()> capabilities, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_recorder(recorder)
    , m_read(std::move(capabilities))
{
    // sheetWidth is also the width fittedFormHeight asks the form's height for.
    setFixedWidth(sheetWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 24, 24, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(label(QStringLiteral("New recording"), StudioTextStyle::title, StudioLabelRole::primary, header, QFont::DemiBold));
    titles->addWidget(label(QStringLiteral("Choose a screen and the sounds to include."), StudioTextStyle::callout,
                            StudioLabelRole::secondary, header));
    headerLayout->addLayout(titles, 1);
    m_close = new StudioIconButton(QStringLiteral("Close recording setup"), QStringLiteral("xmark"),
                                   StudioButtonVariant::tertiary, StudioControlSize::compact, header);
    connect(m_close, &QAbstractButton::clicked, this, &RecordingSetupSheet::cancelOrDismiss);
    headerLayout->addWidget(m_close, 0, Qt::AlignTop);
    stack->addWidget(header);

    m_form = new QScrollArea(this);
    // Resizable, so the form follows the sheet's width; the viewport paints nothing, so the
    // sheet's own background shows through.
    m_form->setWidgetResizable(true);
    m_form->setFrameShape(QFrame::NoFrame);
    m_form->viewport()->setAutoFillBackground(false);
    // The switches inside are the keyboard's stops; the view around them, which shows no focus,
    // is none.
    m_form->setFocusPolicy(Qt::NoFocus);
    stack->addWidget(m_form);

    // Filled and shown by refreshState only while there is a recorder notice or a wait for the
    // screen share.
    m_notice = new QWidget(this);
    m_noticeLayout = new QVBoxLayout(m_notice);
    m_noticeLayout->setContentsMargins(24, 0, 24, 16);
    m_noticeLayout->setSpacing(10);
    stack->addWidget(m_notice);

    stack->addWidget(new StudioDivider(this));

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(20, 20, 20, 20);
    bottomLayout->setSpacing(10);
    m_summarySymbol = new StudioSymbolView(QStringLiteral("waveform"), 12, StudioLabelRole::secondary, bottom);
    bottomLayout->addWidget(m_summarySymbol);
    m_summary = label(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, bottom);
    // The summary stays on one line, unlike every other label made by label().
    m_summary->setWordWrap(false);
    bottomLayout->addWidget(m_summary);
    bottomLayout->addStretch(1);
    bottomLayout->addSpacing(12);
    m_cancel = new StudioButton(QStringLiteral("Cancel"), QString(), StudioButtonVariant::secondary, StudioControlSize::regular, bottom);
    connect(m_cancel, &QAbstractButton::clicked, this, &RecordingSetupSheet::cancelOrDismiss);
    bottomLayout->addWidget(m_cancel);
    m_start = new StudioButton(QStringLiteral("Start recording"), QStringLiteral("record.circle"),
                               StudioButtonVariant::primary, StudioControlSize::regular, bottom);
    // canStart is checked again at the click itself, so startRequested leaves only when the
    // displays, the recorder and the microphone allow it at that moment.
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (canStart())
            emit startRequested();
    });
    bottomLayout->addWidget(m_start);
    stack->addWidget(bottom);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape follows Cancel's enabled state: it does nothing while a start is under way, except
    // during the wait for the share, where it ends that wait.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_cancel->isEnabled())
            cancelOrDismiss();
    });
    makeDefaultButton(this, m_start);

    // Each recorder state that the form, the notice area or the buttons show leads to a full
    // rebuild.
    for (auto signal : {&Recorder::isStartingChanged, &Recorder::isWaitingForShareChanged, &Recorder::noticeChanged,
                        &Recorder::needsScreenPermissionChanged, &Recorder::needsMicrophonePermissionChanged,
                        &Recorder::needsRestartChanged})
        connect(&m_recorder, signal, this, &RecordingSetupSheet::rebuild);
    // Connected after the rebuild above; Qt calls slots in connection order, so the focus is taken
    // on the form just rebuilt.
    connect(&m_recorder, &Recorder::isStartingChanged, this, &RecordingSetupSheet::takeFocusAfterFailedStart);
    // A new screen is followed before the read; a removed one needs no disconnect, since its
    // connections go with the destroyed QScreen.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        followScreen(screen);
        refreshCapabilities();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &RecordingSetupSheet::refreshCapabilities);
    for (QScreen* screen : QGuiApplication::screens())
        followScreen(screen);
    // A microphone plugged in gives the audio server several reports at once: one reading.
    m_deviceRefresh.setSingleShot(true);
    // Starting a running single-shot timer restarts it, so a burst of reports gives one read 50 ms
    // after the last of them.
    m_deviceRefresh.setInterval(std::chrono::milliseconds(50));
    connect(&m_deviceRefresh, &QTimer::timeout, this, &RecordingSetupSheet::refreshCapabilities);
    // The capabilities are read again whenever the application becomes active, so the sheet
    // follows what changed while it was in the background.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshCapabilities();
    });
    // This first read also builds the first form, through edit or rebuild.
    refreshCapabilities();
}

// Each read rebuilds exactly once: when the chosen display is no longer valid in the new list,
// edit stores the repaired id and rebuilds; otherwise rebuild runs alone.
void RecordingSetupSheet::refreshCapabilities()
{
    m_capabilities = m_read ? m_read() : RecordingCapabilities{};
    const std::optional<std::uint32_t> repaired = m_capabilities.repairedDisplayID(options().displayID);
    if (repaired != options().displayID)
        edit([&](RecordingOptions& o) { o.displayID = repaired; });
    else
        rebuild();
}

void RecordingSetupSheet::followScreen(QScreen* screen)
{
    // A display that changes its mode or place keeps its screen: the size line must follow it.
    connect(screen, &QScreen::geometryChanged, this, &RecordingSetupSheet::refreshCapabilities);
}

void RecordingSetupSheet::followDevices(const DeviceWatcher& watch)
{
    // The earlier watch is dropped first; an empty watcher leaves the sheet with none.
    m_deviceWatch.reset();
    if (!watch)
        return;
    // The report comes on the watch's thread; the reading is made on the sheet's.
    const QPointer<RecordingSetupSheet> self(this);
    m_deviceWatch = watch([self] {
        postToMain(self, [](RecordingSetupSheet* sheet) {
            if (sheet)
                sheet->m_deviceRefresh.start();
        });
    });
}

// The options are copied, changed, written back through the binding and the form rebuilt, even
// when the change left them equal.
void RecordingSetupSheet::edit(const std::function<void(RecordingOptions&)>& change)
{
    RecordingOptions changed = options();
    change(changed);
    m_options.set(changed);
    rebuild();
}

// The smallest form height: 310 with a notice or a share wait, 440 when the typing section is
// shown (addPointerSection adds it exactly when typingAccess and inputNote are both absent), 350
// otherwise.
int RecordingSetupSheet::formHeight() const
{
    if (m_recorder.notice() || m_recorder.isWaitingForShare())
        return 310;
    // A one-line note stands where the typing section would.
    return m_capabilities.typingAccess || m_capabilities.inputNote ? 350 : 440;
}

// Starting needs a display, no start under way, and a named microphone when the microphone is on:
// microphone on with no microphoneName gives false.
bool RecordingSetupSheet::canStart() const
{
    const RecordingOptions o = options();
    return !m_capabilities.displays.empty() && !m_recorder.isStarting() && !(o.microphone && !m_capabilities.microphoneName);
}

bool RecordingSetupSheet::canDismiss() const { return !m_recorder.isStarting(); }

// Both the close button and Cancel come here, as does Escape.
void RecordingSetupSheet::cancelOrDismiss()
{
    // While the desktop is asked for the screen, the sheet's way out ends the wait and stays.
    if (m_recorder.isWaitingForShare())
        m_recorder.cancelStart();
    else
        emit dismissRequested();
}

void RecordingSetupSheet::takeFocusAfterFailedStart()
{
    // A start that ended without a recording leaves the sheet saying why: the keyboard comes back
    // to it, on the start, rather than to whichever window the desktop brings forward.
    if (m_recorder.isStarting() || m_recorder.isRecording() || !isVisible())
        return;
    QWidget* sheetWindow = window();
    sheetWindow->raise();
    sheetWindow->activateWindow();
    m_start->setFocus(Qt::OtherFocusReason);
}

QWidget* RecordingSetupSheet::buildForm()
{
    const RecordingOptions o = options();
    // Made without a parent; setWidget in rebuild gives it to the scroll area.
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(6);
    addScreenSection(layout, form, o);
    addAudioSection(layout, form, o);
    // Screen and pointer end with a footer that adds its own 12 points; audio has none, so the gap
    // is added here.
    layout->addSpacing(12);
    addPointerSection(layout, form, o);
    layout->addStretch(1);
    return form;
}

// A binding onto one bool of the options: reads go to the current options, writes go through edit
// and so rebuild the form.
StudioBinding<bool> RecordingSetupSheet::optionFlag(bool RecordingOptions::*member)
{
    return StudioBinding<bool>{[this, member] { return options().*member; },
                               [this, member](const bool& on) { edit([&](RecordingOptions& o) { o.*member = on; }); }};
}

// The display to record, and its size.
void RecordingSetupSheet::addScreenSection(QVBoxLayout* layout, QWidget* form, const RecordingOptions& o)
{
    QVBoxLayout* screen = section(layout, form, QStringLiteral("Screen"));
    // With no display there is neither picker nor size line, and canStart stays false.
    if (m_capabilities.displays.empty()) {
        screen->addWidget(symbolLabel(QStringLiteral("display.trianglebadge.exclamationmark"),
                                      QStringLiteral("Connect a display to start recording."), StudioTextStyle::body,
                                      StudioLabelRole::secondary, form));
    } else {
        auto* row = new QWidget(form);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(label(QStringLiteral("Display"), StudioTextStyle::body, StudioLabelRole::primary, row));
        rowLayout->addStretch(1);
        std::vector<std::optional<std::uint32_t>> ids;
        for (const RecordingDisplayChoice& d : m_capabilities.displays)
            ids.emplace_back(d.id);
        const StudioBinding<std::optional<std::uint32_t>> selection{
            [this] { return options().displayID; },
            [this](const std::optional<std::uint32_t>& id) { edit([&](RecordingOptions& o) { o.displayID = id; }); }};
        // An id that names no display in the list, none included, is shown as "Choose a display".
        auto* picker = StudioMenuPicker::make(
            QStringLiteral("Display"), selection, ids,
            [this](const std::optional<std::uint32_t>& id) {
                const RecordingDisplayChoice* d = m_capabilities.display(id);
                return d ? d->name : QStringLiteral("Choose a display");
            },
            row);
        rowLayout->addWidget(picker);
        screen->addWidget(row);
        // The size line appears only when the stored id names a display in the current list.
        if (const RecordingDisplayChoice* chosen = m_capabilities.display(o.displayID)) {
            QWidget* size =
                symbolLabel(QStringLiteral("viewfinder"),
                            RecordingSetupText::sizeLine(chosen->captureSize, m_capabilities.desktopFrameRate),
                            StudioTextStyle::caption, StudioLabelRole::secondary, form);
            size->setObjectName(QStringLiteral("sizeLine"));
            screen->addWidget(size);
        }
    }
    // Where the capture cannot leave the panel out, the sheet says so instead of promising it.
    footer(layout, form,
           QStringLiteral("The entire selected display is recorded. ")
               + m_capabilities.panelNote.value_or(QStringLiteral("Sablewick windows and floating controls are excluded.")));
}

// The system's sounds and the microphone, with what stands in the microphone's way.
void RecordingSetupSheet::addAudioSection(QVBoxLayout* layout, QWidget* form, const RecordingOptions& o)
{
    QVBoxLayout* audio = section(layout, form, QStringLiteral("Audio"));
    audio->addWidget(option(QStringLiteral("System audio"), QStringLiteral("Sounds from other apps"),
                            optionFlag(&RecordingOptions::systemAudio), form));
    audio->addWidget(option(QStringLiteral("Microphone"),
                            m_capabilities.microphoneName.value_or(QStringLiteral("No microphone connected")),
                            optionFlag(&RecordingOptions::microphone), form));
    // The notes below appear only with the microphone on, and at most one: denied or restricted
    // access first, then a missing device, then access not yet decided; allowed access with a
    // device shows none.
    if (o.microphone) {
        const MicrophoneAuthorization access = m_capabilities.microphoneAuthorization;
        if (access == MicrophoneAuthorization::denied || access == MicrophoneAuthorization::restricted) {
            audio->addWidget(symbolLabel(QStringLiteral("mic.slash"), QStringLiteral("Microphone access is turned off."),
                                         StudioTextStyle::caption, StudioLabelRole::secondary, form));
            StudioButton* open = compactButton(QStringLiteral("Open Microphone Settings"), form);
            connect(open, &QAbstractButton::clicked, this, [this] { emit settingsRequested(QStringLiteral("Privacy_Microphone")); });
            audio->addWidget(open, 0, Qt::AlignLeft);
        } else if (!m_capabilities.microphoneName) {
            audio->addWidget(label(QStringLiteral("Connect a microphone or turn Microphone off to continue."),
                                   StudioTextStyle::caption, StudioLabelRole::secondary, form));
        } else if (access == MicrophoneAuthorization::notDetermined) {
            audio->addWidget(label(QStringLiteral("The system will ask for microphone access when you start."),
                                   StudioTextStyle::caption, StudioLabelRole::secondary, form));
        }
    }
}

// The pointer, its clicks, and typing where this session cannot see the keys.
void RecordingSetupSheet::addPointerSection(QVBoxLayout* layout, QWidget* form, const RecordingOptions& o)
{
    QVBoxLayout* pointer = section(layout, form, QStringLiteral("Pointer"));
    // Where the desktop draws the pointer in whatever is asked, the switch shows it on, off limits,
    // and says why; the choice is kept for a desktop that can leave it out.
    const std::optional<QString> pointerFixed = m_capabilities.pointerNote;
    // Clicks are enabled whenever the pointer shows, chosen or imposed by the desktop.
    const bool pointerShown = o.showCursor || pointerFixed;
    // The switch reads on whenever pointerNote is set, while its setter still stores showCursor
    // for a desktop that can leave the pointer out.
    QWidget* showPointer =
        option(QStringLiteral("Show pointer"),
               pointerFixed.value_or(QStringLiteral("You can adjust its appearance in the editor")),
               {[this, pointerFixed] { return pointerFixed || options().showCursor; },
                [this](const bool& on) { edit([&](RecordingOptions& changed) { changed.showCursor = on; }); }},
               form);
    if (pointerFixed) {
        showPointer->setEnabled(false);
        showPointer->setToolTip(*pointerFixed);
    }
    pointer->addWidget(showPointer);
    // Where no click can reach this program, there is nothing to ring: the switch is off and
    // says why, and the choice is kept for a session that sees clicks.
    const std::optional<QString> clicksUnseen = m_capabilities.typingAccess ? std::nullopt : m_capabilities.inputNote;
    QWidget* clicks =
        option(QStringLiteral("Highlight clicks"), QStringLiteral("Add a subtle ring to each click"),
               {[this, clicksUnseen] { return !clicksUnseen && options().showClicks; },
                [this](const bool& on) { edit([&](RecordingOptions& changed) { changed.showClicks = on; }); }},
               form);
    clicks->setEnabled(pointerShown && !clicksUnseen);  // the value is kept while the pointer is off
    if (clicksUnseen)
        clicks->setToolTip(*clicksUnseen);
    pointer->addWidget(clicks);
    // The footer names the note when clicks cannot be seen, and otherwise promises zooms on
    // clicks.
    if (!m_capabilities.typingAccess && m_capabilities.inputNote) {
        // Nothing the user could allow would help: say so instead of promising zooms on clicks
        // or offering the setting.
        footer(layout, form, *m_capabilities.inputNote);
    } else {
        footer(layout, form, QStringLiteral("Clicks become editable zooms. You can move, resize or remove them afterward."));
    }
    // The typing offer appears only without typing access and without a note, the case in which
    // formHeight asks for 440.
    if (!m_capabilities.typingAccess && !m_capabilities.inputNote) {
        QVBoxLayout* typing = section(layout, form, QString());
        typing->addWidget(symbolLabel(QStringLiteral("keyboard"), QStringLiteral("Want automatic zooms while typing?"),
                                      StudioTextStyle::callout, StudioLabelRole::primary, form, QFont::Medium));
        typing->addWidget(label(QStringLiteral("Allow Input Monitoring to capture typing activity. The text you type is never saved."),
                                StudioTextStyle::caption, StudioLabelRole::secondary, form));
        StudioButton* setUp = compactButton(QStringLiteral("Set up typing zooms"), form);
        connect(setUp, &QAbstractButton::clicked, this, [this] { emit settingsRequested(QStringLiteral("Privacy_ListenEvent")); });
        typing->addWidget(setUp, 0, Qt::AlignLeft);
    }
}

void RecordingSetupSheet::rebuild()
{
    // The form is made again from the options and the capabilities, keeping the keyboard focus
    // on the control of the same name.
    const QString focused = focusWidget() ? focusWidget()->objectName() : QString();
    const int scroll = m_form->verticalScrollBar() ? m_form->verticalScrollBar()->value() : 0;
    // The old form goes later: the switch whose click led here is still in its signal.
    if (QWidget* old = m_form->takeWidget()) {
        // Hidden and unparented at once, then deleted only after the switch's click handler that
        // led here has returned.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_form->setWidget(buildForm());
    if (!focused.isEmpty())
        if (auto* again = m_form->widget()->findChild<QWidget*>(focused))
            again->setFocus();
    // The scroll position is carried over, so a switch near the bottom stays in view after the
    // form is rebuilt.
    m_form->verticalScrollBar()->setValue(scroll);
    refreshState();
}

void RecordingSetupSheet::refreshState()
{
    const RecordingOptions o = options();
    const bool starting = m_recorder.isStarting();
    const bool waiting = m_recorder.isWaitingForShare();
    // While starting, the form is frozen; close and Cancel stay on only during the wait for the
    // share, where they cancel it.
    m_form->setEnabled(!starting);
    m_close->setEnabled(!starting || waiting);
    m_cancel->setEnabled(!starting || waiting);
    m_start->setText(starting ? QStringLiteral("Starting…") : QStringLiteral("Start recording"));
    m_start->setLoading(starting);
    m_start->setEnabled(canStart());
    m_summary->setText(RecordingSetupText::audioSummary(o));
    m_summarySymbol->setSymbol(o.systemAudio || o.microphone ? QStringLiteral("waveform") : QStringLiteral("speaker.slash"));

    // The notice area is emptied each time: takeAt hands over each layout item, its widget is
    // hidden and deleted later, and the item wrapper itself is deleted here.
    while (QLayoutItem* item = m_noticeLayout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    m_notice->setVisible(m_recorder.notice().has_value() || waiting);
    // The share wait takes precedence; a recorder notice and its buttons appear only when nothing
    // is waited for.
    if (waiting) {
        m_noticeLayout->addWidget(symbolLabel(QStringLiteral("info.circle"),
                                              QStringLiteral("Waiting for the desktop to share the screen…"),
                                              StudioTextStyle::callout, StudioLabelRole::primary, m_notice));
    } else if (const std::optional<QString> notice = m_recorder.notice()) {
        m_noticeLayout->addWidget(symbolLabel(QStringLiteral("info.circle"), *notice, StudioTextStyle::callout,
                                              StudioLabelRole::primary, m_notice));
        auto pane = [this](const QString& title, const QString& anchor) {
            StudioButton* button = compactButton(title, m_notice);
            connect(button, &QAbstractButton::clicked, this, [this, anchor] { emit settingsRequested(anchor); });
            m_noticeLayout->addWidget(button, 0, Qt::AlignLeft);
        };
        // The settings and quit buttons appear only alongside a notice, one for each need the
        // recorder reports.
        if (m_recorder.needsScreenPermission())
            pane(QStringLiteral("Open Screen Recording Settings"), QStringLiteral("Privacy_ScreenCapture"));
        if (m_recorder.needsMicrophonePermission())
            pane(QStringLiteral("Open Microphone Settings"), QStringLiteral("Privacy_Microphone"));
        if (m_recorder.needsRestart()) {
            StudioButton* quit = compactButton(QStringLiteral("Quit to finish permission setup"), m_notice);
            connect(quit, &QAbstractButton::clicked, this, &RecordingSetupSheet::quitRequested);
            m_noticeLayout->addWidget(quit, 0, Qt::AlignLeft);
        }
    }
    // Set last, since fittedFormHeight sums the heights of the other visible parts, the notice
    // area just filled among them.
    m_form->setFixedHeight(fittedFormHeight());
}

int RecordingSetupSheet::fittedFormHeight() const
{
    // The whole form where the screen has room for it, so that no row is cut off at the bottom;
    // the rest scrolls on a short screen.
    const QWidget* content = m_form->widget();
    // The form's full height at the sheet's width, or its size hint when it has no
    // height-for-width.
    const int needed = !content        ? 0
        : content->hasHeightForWidth() ? content->heightForWidth(sheetWidth)
                                       : content->sizeHint().height();
    int height = std::max(formHeight(), needed);
    if (const QScreen* shown = screen()) {
        int others = 0;
        for (int i = 0; i < layout()->count(); ++i)
            if (const QWidget* part = layout()->itemAt(i)->widget(); part && part != m_form && !part->isHidden())
                others += part->sizeHint().height();
        // Room for the window's frame around the sheet.
        constexpr int frame = 64;
        // Capped at the screen's available height less the other parts and the frame, but never
        // below formHeight: with formHeight 350, a form needing 500, 800 available and 300 for the
        // other parts, min(500, max(436, 350)) gives 436 and the rest scrolls.
        height = std::min(height, std::max(shown->availableGeometry().height() - others - frame, formHeight()));
    }
    return height;
}

QWidget* RecordingSetupSheet::firstControl() const
{
    if (!m_form->widget())
        return nullptr;
    // The first widget that takes Tab focus, is enabled and was not hidden itself, in
    // findChildren's order; isHidden rather than isVisible, so it holds before the form is on
    // screen.
    for (QWidget* widget : m_form->widget()->findChildren<QWidget*>())
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden())
            return widget;
    return nullptr;
}

void RecordingSetupSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The keyboard starts on the form's first choice; the close button, drawn first, comes last
    // (Escape closes the sheet anyway).
    setTabOrder(m_start, m_close);
    if (QWidget* first = firstControl())
        first->setFocus(Qt::TabFocusReason);
    // Fitted again now that the sheet is on a screen, whose available height caps the form.
    m_form->setFixedHeight(fittedFormHeight());
}

}  // namespace sablewick
