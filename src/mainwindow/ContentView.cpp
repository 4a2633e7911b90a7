/*
 * Builds the main window's content and keeps it in step with the editor, session and preferences
 * models. The content is an update banner, a stack holding the welcome page or the editor
 * workspace beside an inspector column, and a capture strip. Model signals go to scheduleRefresh,
 * and refresh reads the models afresh and sets each part's visibility, text and enabled state from
 * them. The workspace is built once, on the first idle moment after the window shows or when a
 * movie opens. Recording, screenshot, export and progress sheets are kept in members checked
 * before presenting another, and each follow-up action waits until its sheet has closed.
 */
#include "mainwindow/ContentView.h"

#include "components/StudioButton.h"
#include "components/StudioEditorWorkspace.h"
#include "components/StudioIcons.h"
#include "components/StudioInspector.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "components/StudioToolRail.h"
#include "components/WindowSheet.h"
#include "editor/EditorModel.h"
#include "mainwindow/ContentPresenter.h"
#include "mainwindow/ExportProgressPanel.h"
#include "mainwindow/ExportSheet.h"
#include "mainwindow/FileManager.h"
#include "mainwindow/MainWindowText.h"
#include "mainwindow/PreviewColumn.h"
#include "mainwindow/StatusBanner.h"
#include "mainwindow/StudioWelcome.h"
#include "mainwindow/UpdateDecision.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "workspace/PlainWorkspaceViews.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace sablewick {

namespace {

using Sheet = WindowSheet;

// Returns a row with an empty horizontal layout; callers cast row->layout() back to QHBoxLayout to
// fill it, which holds because the layout is made here.
QWidget* bannerRow(QWidget* parent, QMargins margins)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(10);
    return row;
}

}  // namespace

// m_dialogs points at the services' dialogs or, when none are given, at the QtStudioDialogs this
// view makes and owns in m_ownDialogs; m_flow is built with whichever one that is.
ContentView::ContentView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_editor(*services.editor)
    , m_preferences(*services.preferences)
    , m_session(*services.session)
    , m_ownDialogs(services.dialogs ? nullptr : std::make_unique<QtStudioDialogs>(this))
    , m_dialogs(services.dialogs ? services.dialogs : m_ownDialogs.get())
    , m_defaults(services.defaults)
    , m_views(withPlainStandIns(std::move(services.views)))
    , m_state(*services.editor)
    , m_flow(*services.editor, *services.session, *m_dialogs)
{
    setAcceptDrops(true);
    // The window's minimum height holds the toolbar too (MainWindow).
    setMinimumWidth(minimumWindowSize.width());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top to bottom: update banner, the middle with stretch factor 1 so it takes the spare height,
    // then the capture strip.
    root->addWidget(makeUpdateBanner());
    root->addLayout(makeMiddle(), 1);
    root->addWidget(makeCaptureStrip());
    // connectWelcome needs m_welcome and m_welcomeBanner, which makeMiddle has just made.
    connectWelcome();

    // The toolbar is built before the first refresh, because refresh looks up the subtitle label
    // inside m_toolbar.
    buildToolbar();
    buildShortcuts();
    followModels();

    // Polls for an installed update every updateCheckInterval; checkForInstalledUpdate decides
    // from session and editor state what to do.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(updateCheckInterval);
    connect(m_updateTimer, &QTimer::timeout, this, &ContentView::checkForInstalledUpdate);
    m_updateTimer->start();

    // m_lastRecorder starts at the current state, so the first recorderChanged compares against
    // what was really there.
    m_lastRecorder = m_session.recorderState();
    // Runs at once rather than scheduled, so every part has its state as soon as the constructor
    // returns.
    refresh();
}

// Offered once a newer version has been installed while the program runs.
QWidget* ContentView::makeUpdateBanner()
{
    m_updateBanner = bannerRow(this, {20, 9, 20, 9});
    auto* updateLayout = static_cast<QHBoxLayout*>(m_updateBanner->layout());
    updateLayout->addWidget(new StudioSymbolView(QStringLiteral("arrow.clockwise.circle.fill"), 13,
                                                 StudioLabelRole::secondary, m_updateBanner));
    updateLayout->addWidget(new StudioLabel(MainWindowText::updateReady, StudioTextStyle::caption,
                                            StudioLabelRole::secondary, m_updateBanner));
    updateLayout->addStretch(1);
    auto* reopen = new StudioButton(MainWindowText::saveAndReopen, QString(), StudioButtonVariant::primary,
                                    StudioControlSize::compact, m_updateBanner);
    // refresh finds this button by its object name to enable or disable it, so the two names must
    // match.
    reopen->setObjectName(QStringLiteral("saveAndReopen"));
    connect(reopen, &QAbstractButton::clicked, this, [this] { m_session.saveAndReopenForUpdate(); });
    updateLayout->addWidget(reopen);
    return m_updateBanner;
}

// Welcome or workspace, with the inspector beside.
QLayout* ContentView::makeMiddle()
{
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    // Page 0 of the stack is the welcome page; isShowingWelcome and showWorkspace rely on that
    // index, and the workspace is added later as another page.
    m_stack = new QStackedWidget(this);
    auto* welcomePage = new QWidget(m_stack);
    auto* welcomeLayout = new QVBoxLayout(welcomePage);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    welcomeLayout->setSpacing(0);
    m_welcome = new StudioWelcome(welcomePage);
    welcomeLayout->addWidget(m_welcome, 1);
    m_welcomeBanner = new StatusBanner(welcomePage);
    welcomeLayout->addWidget(m_welcomeBanner);
    m_stack->addWidget(welcomePage);
    middle->addWidget(m_stack, 1);

    m_inspectorColumn = new QWidget(this);
    // The column stays between 300 and 420 pixels wide, with 332 as the inspector's ideal width.
    m_inspectorColumn->setMinimumWidth(300);
    m_inspectorColumn->setMaximumWidth(420);
    auto* inspectorLayout = new QVBoxLayout(m_inspectorColumn);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    // The header starts from the tab m_state holds now; refreshInspector replaces header and page
    // whenever the tab changes.
    const ContentPresenter::InspectorHeader header = ContentPresenter::inspectorHeader(m_state.inspectorTab());
    m_inspector = new StudioInspector(header.title, header.symbol, header.subtitle, m_inspectorColumn);
    m_inspector->setIdealWidth(332);
    inspectorLayout->addWidget(m_inspector);
    middle->addWidget(m_inspectorColumn);
    return middle;
}

// Shown while a capture is under way, with the button that cancels it.
QWidget* ContentView::makeCaptureStrip()
{
    m_captureStrip = bannerRow(this, {12, 12, 12, 12});
    auto* stripLayout = static_cast<QHBoxLayout*>(m_captureStrip->layout());
    auto* spinner = new QProgressBar(m_captureStrip);
    // A range of 0 to 0 makes the bar a busy indicator with no progress value.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 8);
    spinner->setTextVisible(false);
    stripLayout->addWidget(spinner);
    m_captureStatus = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_captureStrip);
    stripLayout->addWidget(m_captureStatus);
    stripLayout->addStretch(1);
    auto* cancelCapture = new StudioButton(MainWindowText::cancelCapture, QString(), StudioButtonVariant::secondary,
                                           StudioControlSize::regular, m_captureStrip);
    connect(cancelCapture, &QAbstractButton::clicked, this, [this] { m_session.cancelCapture(); });
    stripLayout->addWidget(cancelCapture);
    return m_captureStrip;
}

void ContentView::connectWelcome()
{
    connect(m_welcome, &StudioWelcome::record, this, &ContentView::showRecordingSetup);
    connect(m_welcome, &StudioWelcome::screenshot, this, [this] { m_session.requestScreenshot(); });
    connect(m_welcome, &StudioWelcome::openVideo, this, [this] { m_flow.openMovie(); });
    connect(m_welcome, &StudioWelcome::openImage, this, [this] { m_session.importImage(); });
    connect(m_welcome, &StudioWelcome::openProject, this, [this] { m_flow.openProject(); });
    // The welcome screen shows only while nothing is open: there is no edit to ask about.
    connect(m_welcome, &StudioWelcome::recover, this, &ContentView::restoreRecovery);
    connect(m_welcome, &StudioWelcome::recoverImage, this, [this] { m_session.restoreScreenshotEdit(); });
    connect(m_welcome, &StudioWelcome::openRecent, this,
            [this](const QUrl& url) { m_editor.document().openProject(url); });
    connect(m_welcomeBanner, &StatusBanner::buttonClicked, this, &ContentView::statusButton);
}

// Everything that changes what the window shows.
void ContentView::followModels()
{
    // Every one of these document changes goes to scheduleRefresh, which hands off to m_refresh
    // rather than running refresh on the spot.
    for (auto signal : {&EditorDocument::movieURLChanged, &EditorDocument::hasUnsavedEditsChanged,
                        &EditorDocument::canUndoChanged, &EditorDocument::canRedoChanged,
                        &EditorDocument::recentProjectsChanged, &EditorDocument::recoveryAvailableChanged,
                        &EditorDocument::sourceSizeChanged, &EditorDocument::settingsChanged})
        connect(&m_editor.document(), signal, this, &ContentView::scheduleRefresh);
    connect(&m_editor, &EditorModel::noticeChanged, this, &ContentView::scheduleRefresh);
    connect(&m_editor.exporter(), &EditorExport::exportURLChanged, this, &ContentView::scheduleRefresh);
    // The start or end of an export also opens or closes the progress sheet at once, before the
    // scheduled refresh.
    connect(&m_editor.exporter(), &EditorExport::isExportingChanged, this, [this] {
        updateExportProgress();
        scheduleRefresh();
    });
    // Progress and cancelling touch only the progress sheet, not the rest of the window.
    connect(&m_editor.exporter(), &EditorExport::exportProgressChanged, this, &ContentView::updateExportProgress);
    connect(&m_editor.exporter(), &EditorExport::isCancellingExportChanged, this, &ContentView::updateExportProgress);
    connect(&m_state, &ContentState::changed, this, &ContentView::scheduleRefresh);
    // The recorder goes to recorderChanged, which first checks whether a recording has just ended.
    connect(&m_session, &MainWindowSession::recorderStateChanged, this, &ContentView::recorderChanged);
    connect(&m_session, &MainWindowSession::captureStateChanged, this, &ContentView::scheduleRefresh);
    connect(&m_session, &MainWindowSession::imageRecoveryChanged, this, &ContentView::scheduleRefresh);
    // The setup is shown only when takeRecordingSetupRequest reports a request still pending, so
    // one already taken elsewhere, as appeared does, is not shown twice.
    connect(&m_session, &MainWindowSession::recordingSetupRequested, this, [this] {
        if (m_session.takeRecordingSetupRequest())
            showRecordingSetup();
    });
    connect(&m_session, &MainWindowSession::screenshotSetupRequested, this, [this] {
        if (m_session.takeScreenshotSetupRequest())
            presentScreenshotSetup();
    });
    connect(&m_preferences, &AppPreferences::shortcutOverridesChanged, this, &ContentView::scheduleRefresh);
    connect(&m_preferences, &AppPreferences::shortcutCaptureChanged, this, &ContentView::scheduleRefresh);
    // A new appearance only restyles the icons; nothing else is refreshed for it.
    connect(&m_preferences, &AppPreferences::applicationAppearanceApplied, this, &ContentView::restyleIcons);
}

ContentView::~ContentView()
{
    // Sheets are children of the window; they go first so that none reports back into a view
    // that is being taken apart.
    for (QDialog* sheet : {m_progressSheet.data(), m_exportSheet.data(), m_recordingSheet.data(), m_screenshotSheet.data()})
        delete sheet;
}

// --- refreshing

void ContentView::scheduleRefresh()
{
    m_refresh.schedule();
}

// Collects the document, export, recorder and capture facts that ToolbarState::make needs;
// showExportSheet uses the same state to decide whether export is allowed.
ToolbarState ContentView::toolbarState() const
{
    ToolbarState::Inputs in;
    in.movieOpen = m_editor.document().movieURL().has_value();
    in.canUndo = m_editor.document().canUndo();
    in.canRedo = m_editor.document().canRedo();
    in.isExporting = m_editor.exporter().isExporting();
    in.hasRecentProjects = !m_editor.document().recentProjects().isEmpty();
    in.recorder = m_session.recorderState();
    in.isCapturing = m_session.captureState().isCapturing;
    return ToolbarState::make(in);
}

QString ContentView::title() const
{
    return ContentPresenter::windowTitle(m_editor.document().movieURL());
}

QString ContentView::subtitle() const
{
    return ContentPresenter::windowSubtitle(m_editor.document().movieURL().has_value(),
                                            m_editor.document().hasUnsavedEdits());
}

bool ContentView::isShowingWelcome() const
{
    return m_stack->currentIndex() == 0;
}

bool ContentView::isInspectorShown() const
{
    // isVisibleTo(this) asks whether the column would be visible if this view were, so the answer
    // holds even while the window itself is hidden.
    return m_inspectorColumn->isVisibleTo(const_cast<ContentView*>(this));
}

std::vector<ContentPresenter::StatusButtonInfo> ContentView::statusButtons() const
{
    return ContentPresenter::statusButtons(m_session.recorderState(), m_editor.exporter().exportURL().has_value(),
                                           m_session.canOpenPrivacySettings());
}

// Reads recorder, capture and movie state once and sets every part from it. showWorkspace must run
// before focusNewMovie and before the preview and rail refresh, since those need the workspace
// that ensureWorkspace makes.
void ContentView::refresh()
{
    const RecorderState recorder = m_session.recorderState();
    const CaptureState capture = m_session.captureState();
    const bool movieOpen = m_editor.document().movieURL().has_value();

    m_updateBanner->setVisible(m_state.updateAvailable());
    // Reopening for an update is blocked while the recorder is busy or an export runs.
    if (auto* reopen = m_updateBanner->findChild<QWidget*>(QStringLiteral("saveAndReopen")))
        reopen->setEnabled(!recorder.isBusy() && !m_editor.exporter().isExporting());

    showWorkspace(movieOpen);
    focusNewMovie();
    m_welcome->setRecentProjects(m_editor.document().recentProjects());
    m_welcome->setRecoveryAvailable(m_editor.document().recoveryAvailable());
    m_welcome->setImageRecoveryAvailable(m_session.imageRecoveryAvailable());
    m_welcome->setCaptureBusy(ContentPresenter::isCaptureBusy(recorder, capture));

    const std::optional<QString> notice = ContentPresenter::currentNotice(recorder, m_editor.notice());
    // The same notice goes to the welcome banner and, once the workspace exists, to the preview's
    // banner, so it shows on whichever page is current; with no notice both hide.
    for (StatusBanner* banner : {m_welcomeBanner, m_preview ? m_preview->statusBanner() : nullptr}) {
        if (!banner)
            continue;
        if (notice)
            banner->show(*notice, statusButtons());
        else
            banner->hide();
    }
    // Preview and rail are refreshed only while a movie is open, that is, while the workspace page
    // is the one shown.
    if (m_preview && movieOpen)
        m_preview->refresh();
    if (m_rail && movieOpen)
        m_rail->refresh();
    refreshInspector();

    m_captureStrip->setVisible(capture.isCapturing);
    m_captureStatus->setText(capture.status);

    refreshToolbar(toolbarState());
    refreshShortcuts();
    window()->setWindowTitle(title());
    // The subtitle label is found by its object name in the toolbar that buildToolbar made.
    if (auto* label = m_toolbar->findChild<StudioLabel*>(QStringLiteral("subtitle")))
        label->setText(subtitle());
    emit presentationChanged();
}

// Builds preview, tool rail and timeline once; later calls return at once, so both the idle call
// from appeared and showWorkspace may reach it in either order.
void ContentView::ensureWorkspace()
{
    if (m_workspace)
        return;
    QWidget* canvas = m_views.previewCanvas(m_editor, nullptr);
    m_preview = new PreviewColumn(m_editor.document(), m_state, canvas);
    connect(m_preview->statusBanner(), &StatusBanner::buttonClicked, this, &ContentView::statusButton);
    std::vector<InspectorTab> tabs(allInspectorTabs.begin(), allInspectorTabs.end());
    // The rail reads and writes the inspector tab and its visibility through m_state, whose
    // changed signal schedules a refresh.
    m_rail = StudioToolRail::make<InspectorTab>(
        StudioBinding<InspectorTab>{[this] { return m_state.inspectorTab(); },
                                    [this](const InspectorTab& tab) { m_state.setInspectorTab(tab); }},
        StudioBinding<bool>{[this] { return m_state.inspectorVisible(); },
                            [this](const bool& v) { m_state.setInspectorVisible(v); }},
        tabs, [](InspectorTab t) { return ContentPresenter::inspectorHeader(t).title; },
        [](InspectorTab t) { return ContentPresenter::inspectorHeader(t).symbol; }, [](const InspectorTab&) {});
    QWidget* timeline = m_views.timeline(m_editor, m_state, nullptr);
    // The workspace becomes a page of the stack after the welcome page.
    m_workspace = new StudioEditorWorkspace(m_rail, m_preview, timeline, m_stack);
    m_stack->addWidget(m_workspace);
}

void ContentView::showWorkspace(bool show)
{
    if (show)
        ensureWorkspace();
    m_stack->setCurrentWidget(show ? m_workspace : m_stack->widget(0));
}

void ContentView::focusNewMovie()
{
    const std::optional<QUrl> movie = m_editor.document().movieURL();
    // std::exchange stores the new movie and returns the old one; focus moves only when the movie
    // differs from the last one seen, a movie is open and the workspace exists. E.g. two refreshes
    // with the same movie open move the focus only on the first.
    if (std::exchange(m_focusedMovie, movie) == movie || !movie || !m_workspace)
        return;
    // Left alone, the focus falls to the workspace's first control, which takes Space for its own
    // press: the window's play key would do nothing until the user clicked somewhere. The
    // workspace itself answers no key, so its shortcuts have them all; Tab goes on from there.
    if (qobject_cast<QLineEdit*>(window()->focusWidget()))
        return;
    m_workspace->setFocus(Qt::OtherFocusReason);
}

QWidget* ContentView::workspace() const
{
    // Null while the welcome page shows, even once the workspace has been made.
    return m_workspace && m_stack->currentWidget() == m_workspace ? m_workspace : nullptr;
}

void ContentView::refreshInspector()
{
    // The column shows only when ContentPresenter allows it for an open movie and the user's
    // visibility choice; a hidden column keeps its page.
    const bool shown =
        ContentPresenter::inspectorPresented(m_editor.document().movieURL().has_value(), m_state.inspectorVisible());
    m_inspectorColumn->setVisible(shown);
    if (!shown)
        return;
    const InspectorTab tab = m_state.inspectorTab();
    // m_inspectorPageTab remembers the tab whose page is in the inspector, so a page is built only
    // when the tab changes, not on every refresh.
    if (m_inspectorPageTab == tab)
        return;
    const ContentPresenter::InspectorHeader header = ContentPresenter::inspectorHeader(tab);
    m_inspector->setHeader(header.title, header.symbol, header.subtitle);
    m_inspector->setContent(m_views.inspectorPage(tab, m_editor, m_state, nullptr));
    m_inspectorPageTab = tab;
}

// --- status banner, recorder and update

void ContentView::statusButton(ContentPresenter::StatusButton button)
{
    // Each banner button maps to one session action; the two settings buttons pass the key of the
    // privacy page to open.
    switch (button) {
    case ContentPresenter::StatusButton::openSettings:
        m_session.openPrivacySettings(QStringLiteral("Privacy_ScreenCapture"));
        break;
    case ContentPresenter::StatusButton::microphoneSettings:
        m_session.openPrivacySettings(QStringLiteral("Privacy_Microphone"));
        break;
    case ContentPresenter::StatusButton::quit:
        m_session.requestQuit();
        break;
    case ContentPresenter::StatusButton::showExport:
        // With no export URL the button does nothing.
        if (m_editor.exporter().exportURL()) {
            // Where the desktop shows nothing, the banner says so rather than the button doing nothing.
            revealInFileManager(*m_editor.exporter().exportURL(),
                                [self = QPointer<ContentView>(this)](const std::optional<QString>& notice) {
                                    // The QPointer drops the notice when the view has gone before
                                    // the file manager answers.
                                    if (self && notice)
                                        self->m_editor.setNotice(*notice);
                                });
        }
        break;
    }
}

void ContentView::recorderChanged()
{
    const RecorderState now = m_session.recorderState();
    const RecorderState before = std::exchange(m_lastRecorder, now);
    // The finished recording replaces the open edit as soon as it is written; unsaved work is
    // kept as a project first, whichever way the end of the recording is announced.
    // Edits made while the movie was being finished are kept too, at the end.
    const bool finishing = (now.isFinalizing && !before.isFinalizing) || (before.isBusy() && !now.isBusy());
    if (finishing)
        m_flow.keepEditBeforeRecording();
    scheduleRefresh();
}

void ContentView::checkForInstalledUpdate()
{
    UpdateInputs in;
    in.runningBuild = m_session.runningBuild();
    in.installedBuild = m_session.installedBuild();
    in.movieOpen = m_editor.document().movieURL().has_value();
    in.imageOpen = m_session.hasImageOpen();
    in.isCapturing = m_session.captureState().isCapturing;
    in.recorder = m_session.recorderState();
    // none does nothing; showBanner raises the banner; relaunch tries to save the recovery copy
    // and reopen, and falls back to the banner when reopenAfterSavingRecovery returns false.
    switch (decideUpdate(in)) {
    case UpdateDecision::none:
        break;
    case UpdateDecision::showBanner:
        m_state.raiseUpdateAvailable();
        break;
    case UpdateDecision::relaunch:
        if (!m_session.reopenAfterSavingRecovery())
            m_state.raiseUpdateAvailable();
        break;
    }
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_appeared limits appeared() to the first show; the zero-delay timer runs it after the show
    // event has been handled.
    if (!m_appeared) {
        m_appeared = true;
        QTimer::singleShot(0, this, &ContentView::appeared);
    }
}

void ContentView::appeared()
{
    // The workspace is made while the window is idle, not in the moment a movie opens.
    QTimer::singleShot(0, this, &ContentView::ensureWorkspace);
    // A screenshot setup asked for before the window showed is presented now.
    if (m_session.takeScreenshotSetupRequest())
        presentScreenshotSetup();
    // Each flag is reset before its restore is tried, so a failing restore is not tried again.
    if (m_defaults && m_defaults->boolValue(restoreAfterUpdateKey)) {
        m_defaults->setValue(restoreAfterUpdateKey, false);
        restoreRecovery();
    }
    if (m_defaults && m_defaults->boolValue(restoreScreenshotAfterUpdateKey)) {
        m_defaults->setValue(restoreScreenshotAfterUpdateKey, false);
        m_session.restoreScreenshotEdit();
    }
    // Likewise a recording setup asked for before the window showed.
    if (m_session.takeRecordingSetupRequest())
        showRecordingSetup();
}

// --- drops

void ContentView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; what the URLs point at is judged later, in
    // m_flow.drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ContentView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drop is accepted only when it brought at least one URL.
    event->setAccepted(!urls.isEmpty());
    // The drag source waits for the answer; the prompt runs after it has been given.
    QTimer::singleShot(0, this, [this, urls] { m_flow.drop(urls); });
}

// --- sheets

QDialog* ContentView::presentSheet(QWidget* content, bool dismissable)
{
    // Every sheet is presented on the top-level window, not on this view.
    return WindowSheet::present(window(), content, dismissable);
}

void ContentView::showRecordingSetup()
{
    const RecorderState recorder = m_session.recorderState();
    // No setup sheet while the recorder is busy, a capture runs or a setup sheet is already open,
    // and none when confirmReplacingEdit returns false.
    if (recorder.isBusy() || m_session.captureState().isCapturing || m_recordingSheet)
        return;
    if (!m_flow.confirmReplacingEdit())
        return;
    m_session.clearRecorderNotice();
    QPointer<ContentView> self(this);
    // The callback closes the sheet from code; self guards against the view having gone before the
    // callback runs.
    QWidget* content = m_session.makeRecordingSetupSheet(nullptr, [self] {
        if (self && self->m_recordingSheet)
            static_cast<Sheet*>(self->m_recordingSheet.data())->closeFromCode();
    });
    // A null content means the session made no sheet, so nothing is presented.
    if (content)
        m_recordingSheet = presentSheet(content, true);
}

void ContentView::presentScreenshotSetup()
{
    if (m_screenshotSheet)
        return;
    QPointer<ContentView> self(this);
    QWidget* content = m_session.makeScreenshotSetupSheet(nullptr, [self] {
        if (!self || !self->m_screenshotSheet)
            return;
        // m_pendingScreenshot marks this close as one that starts the capture; a sheet dismissed
        // any other way leaves the flag false and nothing starts.
        self->m_pendingScreenshot = true;
        static_cast<Sheet*>(self->m_screenshotSheet.data())->closeFromCode();
    });
    if (!content)
        return;
    m_screenshotSheet = presentSheet(content, true);
    // The capture starts once the sheet is gone from the screen, so it is not in the picture.
    connect(m_screenshotSheet, &QDialog::finished, this, [this] {
        // std::exchange reads and clears the flag in one step, so one close starts at most one
        // capture.
        if (std::exchange(m_pendingScreenshot, false))
            QTimer::singleShot(0, this, [this] { m_session.startChosenScreenshot(); });
    });
}

void ContentView::showExportSheet()
{
    const ToolbarState toolbar = toolbarState();
    // The sheet opens only when the toolbar would allow an export and no export sheet is already
    // open.
    if (!toolbar.showsDocumentGroups || !toolbar.exportEnabled || m_exportSheet)
        return;
    m_editor.playback().pausePlayback();
    // The trimmed length, clamped at 0: trimStart 2.0 and trimEnd 7.5 give 5.5, and a trimEnd
    // before trimStart gives 0.
    const double duration =
        std::max(m_editor.document().settings().trimEnd - m_editor.document().settings().trimStart, 0.0);
    auto* sheet =
        new ExportSheet(StudioBinding<ExportOptions>{[this] { return m_state.exportOptions(); },
                                                     [this](const ExportOptions& o) { m_state.setExportOptions(o); }},
                        m_editor.document().settings(), duration);
    sheet->setExporting(m_editor.exporter().isExporting());
    m_exportSheet = presentSheet(sheet, true);
    connect(sheet, &ExportSheet::exportRequested, this, [this] {
        m_editor.playback().pausePlayback();
        // As with the screenshot sheet, the flag marks a close meant to export, and the finished
        // handler starts the export only for it.
        m_pendingExport = true;
        static_cast<Sheet*>(m_exportSheet.data())->closeFromCode();
    });
    connect(sheet, &ExportSheet::dismissRequested, this, [this] { static_cast<Sheet*>(m_exportSheet.data())->closeFromCode(); });
    // The destination is asked for once the sheet has closed.
    connect(m_exportSheet, &QDialog::finished, this, [this] {
        if (std::exchange(m_pendingExport, false))
            QTimer::singleShot(0, this, [this] { m_flow.exportMovie(m_state.exportOptions()); });
    });
}

void ContentView::restoreRecovery()
{
    // The recovery copy's file name is the application's own; the user knows the edit by its movie.
    QPointer<ContentView> self(this);
    m_editor.document().openProject(EditorDocument::recoveryURL(), [self](bool opened) {
        // The notice is set only when the view still exists, the recovery copy opened and it has a
        // movie.
        if (self && opened && self->m_editor.document().movieURL())
            self->m_editor.setNotice(MainWindowText::openedPrefix + self->m_editor.document().movieURL()->fileName());
    });
}

void ContentView::showRecordingHelp()
{
    // The message is chosen by the capture system found from the process environment.
    const QString message = MainWindowText::permissionsMessage(captureSystem(QProcessEnvironment::systemEnvironment()));
    // Buttons that would open settings pages this desktop does not have are left out.
    if (!m_session.canOpenPrivacySettings()) {
        m_dialogs->runAlert({MainWindowText::permissionsTitle, message, {MainWindowText::doneButton}, 0});
        return;
    }
    const std::optional<int> answer =
        m_dialogs->runAlert({MainWindowText::permissionsTitle,
                             message,
                             {MainWindowText::openScreenRecordingSettings, MainWindowText::openInputMonitoringSettings,
                              MainWindowText::doneButton},
                             2});
    // answer is an optional: a dialog closed with no button gives none, which equals neither 0 nor
    // 1, so nothing opens.
    if (answer == 0)
        m_session.openPrivacySettings(QStringLiteral("Privacy_ScreenCapture"));
    else if (answer == 1)
        m_session.openPrivacySettings(QStringLiteral("Privacy_ListenEvent"));
}

ExportProgressPanel* ContentView::exportProgressPanel() const
{
    // The panel is handed out only while its sheet is up.
    return m_progressSheet ? m_progressPanel : nullptr;
}

void ContentView::updateExportProgress()
{
    // Closes the sheet and clears both pointers, so the next export presents a fresh panel.
    const auto closeSheet = [this] {
        static_cast<Sheet*>(m_progressSheet.data())->closeFromCode();
        m_progressSheet = nullptr;
        m_progressPanel = nullptr;
    };
    // Three cases: an export with no sheet presents a new one that the user cannot dismiss; an
    // ended export closes the sheet unless it failed; otherwise an open sheet gets the current
    // progress.
    if (m_editor.exporter().isExporting() && !m_progressSheet) {
        m_progressPanel = new ExportProgressPanel;
        connect(m_progressPanel, &ExportProgressPanel::cancelRequested, &m_editor.exporter(),
                &EditorExport::cancelExport);
        connect(m_progressPanel, &ExportProgressPanel::closeRequested, this, [this, closeSheet] {
            if (m_progressSheet)
                closeSheet();
        });
        m_progressSheet = presentSheet(m_progressPanel, false);
    } else if (!m_editor.exporter().isExporting() && m_progressSheet) {
        // A failure stays on the sheet until the user closes it: the banner's notice can be
        // replaced a moment later (a player that failed before fails again) or be covered by
        // the recorder's, and the user would be left with no reason at all.
        if (const std::optional<QString>& failure = m_editor.exporter().exportFailure()) {
            // The failure is shown once, so later calls while the sheet waits for the user do not
            // set it again.
            if (!m_progressPanel->isShowingFailure())
                m_progressPanel->showFailure(*failure);
            return;
        }
        closeSheet();
        return;
    }
    // Also reached right after a new sheet is presented, so it starts with the current progress.
    if (m_progressSheet)
        m_progressPanel->setProgress(m_editor.exporter().exportProgress(), m_editor.exporter().isCancellingExport());
}

}  // namespace sablewick
