#include "app/RecordingPanel.h"

#include "app/EditorWindowPlace.h"
#include "components/StudioButton.h"
#include "components/StudioElidedLabel.h"
#include "components/StudioGlassSurface.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "mainwindow/FileManager.h"
#include "platform/x11/X11FloatingWindow.h"
#include "preferences/AppPreferences.h"
#include "recording/Recorder.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QHideEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace sablewick {

namespace {

// The panel's red marks. A running recording's: a filled dot inside a ring. A recording that
// failed, or finished with a problem: a filled disk with a white "!".
class RedMark final : public QWidget {
public:
    enum class Kind { recording, failure };
    RedMark(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor red = StudioColors::of(this).red;
        const QRectF box(rect());
        if (m_kind == Kind::recording) {
            painter.setPen(QPen(red, 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(red);
            painter.drawEllipse(box.adjusted(4.5, 4.5, -4.5, -4.5));
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setBrush(Qt::white);
        const double middle = box.width() / 2;
        painter.drawRoundedRect(QRectF(middle - 1.1, 3.5, 2.2, 7.5), 1.1, 1.1);
        painter.drawEllipse(QPointF(middle, 13.6), 1.3, 1.3);
    }

private:
    Kind m_kind;
};

StudioLabel* text(const QString& content, StudioTextStyle style, QFont::Weight weight, QWidget* parent)
{
    auto* label = new StudioLabel(content, style, StudioLabelRole::primary, parent);
    label->setTextStyle(style, weight);
    return label;
}

// A notice naming a folder or a failure is long: two lines, cut at the end of the second; the
// row's tooltip has the whole.
StudioElidedLabel* twoLines(StudioTextStyle style, QFont::Weight weight, QWidget* parent)
{
    auto* label = new StudioElidedLabel(QString(), style, StudioLabelRole::primary, parent);
    label->setElideMode(Qt::ElideRight);
    label->setMaximumLines(2);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The text takes the room the buttons leave: a text cut to fit asks for no width of its own, and
// would get none beside a stretch.
QWidget* rowOf(QWidget* parent, QWidget* text, std::initializer_list<QWidget*> trailing)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(text, 1);
    layout->addSpacing(4);
    for (QWidget* w : trailing)
        layout->addWidget(w);
    return widget;
}

// Qt's connection to the X server; none on another platform (the offscreen one answers the X11
// interface without a connection).
Display* qtX11Display()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// While the recording is being finished.
QWidget* finishingRow(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 6);
    return rowOf(parent, text(QStringLiteral("Finishing recording…"), StudioTextStyle::body, QFont::Medium, parent),
                 {progress});
}

}  // namespace

RecordingPanel::RecordingPanel(Recorder& recorder, AppPreferences& preferences, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_recorder(recorder)
    , m_preferences(preferences)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel is never the active window, where alone Qt shows tooltips otherwise; a cut notice
    // has its whole in its row's tooltip.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(panelSize);
    setWindowTitle(QStringLiteral("Recording"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new StudioGlassSurface(StudioGlassSurface::Shape::roundedRectangle, cornerRadius, this);
    outer->addWidget(surface);
    auto* layout = new QHBoxLayout(surface);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);

    m_status = new QStackedWidget(surface);
    m_status->setFixedSize(18, 18);
    m_status->addWidget(new RedMark(RedMark::Kind::recording, m_status));
    m_status->addWidget(new StudioSymbolView(QStringLiteral("checkmark.circle.fill"), 18, StudioLabelRole::readableAccent, m_status));
    m_status->addWidget(new RedMark(RedMark::Kind::failure, m_status));
    layout->addWidget(m_status);

    m_rows = new QStackedWidget(surface);
    layout->addWidget(m_rows, 1);

    m_rows->addWidget(makeRecordingRow());
    m_rows->addWidget(finishingRow(m_rows));
    m_rows->addWidget(makeReadyRow());
    m_stoppedText = twoLines(StudioTextStyle::body, QFont::Normal, m_rows);
    m_rows->addWidget(rowOf(m_rows, m_stoppedText, {makeDismissButton()}));

    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(250);
    connect(m_clockTimer, &QTimer::timeout, this, &RecordingPanel::tick);
    for (auto signal : {&Recorder::isRecordingChanged, &Recorder::isFinalizingChanged, &Recorder::finishedURLChanged,
                        &Recorder::noticeChanged, &Recorder::recordingStartedAtChanged})
        connect(&m_recorder, signal, this, &RecordingPanel::follow);
    follow();
}

// The clock, the zoom mark and the stop, while the recording runs.
QWidget* RecordingPanel::makeRecordingRow()
{
    m_clock = text(QString(), StudioTextStyle::title3, QFont::DemiBold, m_rows);
    QFont clockFont = m_clock->font();
    clockFont.setPixelSize(15);
    clockFont.setStyleHint(QFont::Monospace);  // the digits do not dance as they change
    clockFont.setFamily(QStringLiteral("monospace"));
    m_clock->setFont(clockFont);
    auto* mark = new StudioIconButton(QStringLiteral("Mark zoom at pointer"), QStringLiteral("plus.magnifyingglass"),
                                      StudioButtonVariant::secondary, StudioControlSize::compact, m_rows);
    mark->setToolTip(m_preferences.help(QStringLiteral("Add zoom at pointer"), StudioShortcutAction::markZoom));
    if (const std::optional<QString> unavailable = m_recorder.markZoomUnavailableReason()) {
        mark->setEnabled(false);
        mark->setToolTip(*unavailable);
    }
    mark->setFocusPolicy(Qt::NoFocus);
    connect(mark, &QAbstractButton::clicked, this, [this] { m_recorder.markZoomAtPointer(); });
    auto* stop = new StudioButton(QStringLiteral("Stop recording"), QString(), StudioButtonVariant::destructive,
                                  StudioControlSize::compact, m_rows);
    stop->setToolTip(m_preferences.help(QStringLiteral("Stop recording"), StudioShortcutAction::recording));
    stop->setAccessibleName(QStringLiteral("Stop recording"));
    stop->setFocusPolicy(Qt::NoFocus);
    connect(stop, &QAbstractButton::clicked, this, [this] { m_recorder.stop(); });
    return rowOf(m_rows, m_clock, {mark, stop});
}

// The finished recording's name, with the ways to edit it, show it in its folder or dismiss it.
QWidget* RecordingPanel::makeReadyRow()
{
    m_readyText = twoLines(StudioTextStyle::body, QFont::Medium, m_rows);
    auto* edit = new StudioButton(QStringLiteral("Edit"), QString(), StudioButtonVariant::secondary,
                                  StudioControlSize::compact, m_rows);
    edit->setToolTip(QStringLiteral("Open the recording in Sablewick"));
    edit->setFocusPolicy(Qt::NoFocus);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        emit editRequested();
        emit dismissRequested();
    });
    auto* revealButton = new StudioButton(QStringLiteral("Reveal"), QString(), StudioButtonVariant::secondary,
                                          StudioControlSize::compact, m_rows);
    revealButton->setToolTip(QStringLiteral("Show recording in Files"));
    revealButton->setFocusPolicy(Qt::NoFocus);
    connect(revealButton, &QAbstractButton::clicked, this, &RecordingPanel::reveal);
    return rowOf(m_rows, m_readyText, {edit, revealButton, makeDismissButton()});
}

QWidget* RecordingPanel::makeDismissButton()
{
    auto* button = new StudioIconButton(QStringLiteral("Dismiss recording controls"), QStringLiteral("xmark"),
                                        StudioButtonVariant::tertiary, StudioControlSize::compact, m_rows);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, &RecordingPanel::dismissRequested);
    return button;
}

QRect RecordingPanel::placement(const QRect& availableArea)
{
    const QRect area = availableArea.isValid() ? availableArea : QRect(0, 0, 1440, 900);
    return QRect(area.left() + area.width() / 2 - panelSize.width() / 2, area.top() + topMargin, panelSize.width(),
                 panelSize.height());
}

QString RecordingPanel::elapsed(const QDateTime& start, const QDateTime& at)
{
    const qint64 seconds = std::max<qint64>(0, start.msecsTo(at) / 1000);
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

RecordingPanel::Row RecordingPanel::row() const
{
    if (m_recorder.isRecording())
        return Row::recording;
    if (m_recorder.isFinalizing())
        return Row::finishing;
    if (m_recorder.finishedURL())
        return Row::ready;
    return Row::stopped;
}

void RecordingPanel::cutToOutline(bool cut)
{
    if (!cut) {
        clearMask();
        return;
    }
    QBitmap outline(size());
    outline.fill(Qt::color0);
    QPainter painter(&outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.end();
    setMask(outline);
}

void RecordingPanel::closeEvent(QCloseEvent* event)
{
    if (m_recorder.isRecording()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void RecordingPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit hidden();
}

void RecordingPanel::follow()
{
    const Row current = row();
    m_rows->setCurrentIndex(static_cast<int>(current));
    if (current != Row::ready)
        m_revealNotice.reset();  // it named the folder of the recording before
    // A finish with a problem (the sidecar could not be written, the capture stopped by itself)
    // says so instead of "ready", and so does a reveal that the desktop could not show.
    const QString ready = QStringLiteral("Recording ready");
    m_readyText->setText(m_revealNotice                                     ? *m_revealNotice
                             : current == Row::ready && m_recorder.notice() ? *m_recorder.notice()
                                                                            : ready);
    // The check mark only beside a recording that is ready without a problem; a failure or a
    // problem wears a mark of its own, never the running recording's.
    const bool running = current == Row::recording || current == Row::finishing;
    m_status->setCurrentIndex(running ? 0 : current == Row::ready && m_readyText->text() == ready ? 1 : 2);
    // The text lets the pointer through: its row shows the whole of a cut text.
    m_readyText->parentWidget()->setToolTip(m_readyText->text());
    m_stoppedText->setText(m_recorder.notice().value_or(QStringLiteral("Recording stopped")));
    m_stoppedText->parentWidget()->setToolTip(m_stoppedText->text());
    if (current == Row::recording) {
        tick();
        m_clockTimer->start();
    } else {
        m_clockTimer->stop();
    }
    if (m_leaveTimer && !leavesNow())
        m_leaveTimer->stop();
    else if (m_leaveTimer && !m_leaveTimer->isActive())
        m_leaveTimer->start();
}

bool RecordingPanel::leavesNow() const
{
    // A ready row that tells of a problem stays until the user has read it.
    return row() == Row::ready && !m_revealNotice && !m_recorder.notice();
}

void RecordingPanel::leaveOnceReady(std::chrono::milliseconds after)
{
    if (m_leaveTimer)
        return;
    m_leaveTimer = new QTimer(this);
    m_leaveTimer->setSingleShot(true);
    m_leaveTimer->setInterval(after);
    connect(m_leaveTimer, &QTimer::timeout, this, &RecordingPanel::dismissRequested);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused && focused != windowHandle() && leavesNow())
            emit dismissRequested();
    });
    follow();
}

void RecordingPanel::tick() { m_clock->setText(elapsed(m_recorder.recordingStartedAt(), QDateTime::currentDateTime())); }

void RecordingPanel::reveal()
{
    const std::optional<QUrl> movie = m_recorder.finishedURL();
    if (!movie)
        return;
    // Where the desktop shows nothing, the ready row says so rather than the button doing nothing;
    // a later reveal that works takes the notice away again.
    revealInFileManager(*movie, [self = QPointer<RecordingPanel>(this)](const std::optional<QString>& notice) {
        if (!self)
            return;
        self->m_revealNotice = notice;
        self->follow();
    });
}

RecordingPanelController::RecordingPanelController(AppPreferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

RecordingPanelController::~RecordingPanelController()
{
    delete m_panel;
}

void RecordingPanelController::show(Recorder& recorder)
{
    if (!m_panel) {
        m_panel = new RecordingPanel(recorder, m_preferences);
        const QScreen* screen = QGuiApplication::primaryScreen();
        m_panel->setGeometry(RecordingPanel::placement(screen ? screen->availableGeometry() : QRect()));
        connect(m_panel, &RecordingPanel::editRequested, this, [this] {
            if (openEditor)
                openEditor();
        });
        connect(m_panel, &RecordingPanel::dismissRequested, this, &RecordingPanelController::dismiss);
        // The windows it kept short of the screen's bottom get their room back once it has gone.
        connect(m_panel, &RecordingPanel::hidden, this, &fitWindowsAfterPanel, Qt::QueuedConnection);
        if (Display* x11 = qtX11Display()) {
            // The window exists from here on, not yet mapped: the window manager reads where it
            // belongs when it takes it.
            const auto window = static_cast<std::uint32_t>(m_panel->winId());
            X11FloatingWindow::keepOnEveryWorkspace(x11, window);
        } else {
            // Elsewhere the desktop places it, over the editor's toolbar or its middle.
            m_panel->leaveOnceReady(readyStay);
        }
    }
    // A compositing manager may have come or gone since the last recording.
    if (qtX11Display())
        m_panel->cutToOutline(!X11FloatingWindow::compositingManagerRunning());
    m_panel->show();
    m_panel->raise();
}

void RecordingPanelController::dismiss()
{
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = nullptr;
}

}  // namespace sablewick
