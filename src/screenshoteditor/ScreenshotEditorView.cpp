/*
 * Builds the screenshot editor window: an update banner, a stack showing either the empty state or
 * the canvas with its tool rail and footer, the inspector column and the export progress card. The
 * view keeps window state the model does not publish (panel, inspector visibility, export choices,
 * the text being typed) and reads tool, selection, colour and weight from the canvas gesture. Most
 * model signals refresh later through scheduleRefresh; the start and end of an export refresh at
 * once. The capture and export sheets only record their result, and the real work runs after the
 * sheet has closed, deferred by a zero-delay timer.
 */
#include "screenshoteditor/ScreenshotEditorView.h"

#include "components/StudioButton.h"
#include "components/StudioInspector.h"
#include "components/StudioLabel.h"
#include "components/StudioToolRail.h"
#include "components/WindowSheet.h"
#include "preferences/AppPreferences.h"
#include "screenshoteditor/CropPanel.h"
#include "screenshoteditor/ImageCanvasPanel.h"
#include "screenshoteditor/ImageCanvasView.h"
#include "screenshoteditor/ImageEditorSession.h"
#include "screenshoteditor/MarkupPanel.h"
#include "screenshoteditor/ScreenshotSetupSheet.h"
#include "screenshots/ScreenshotModel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sablewick {

namespace presenter = ScreenshotEditorPresenter;

namespace {

// Fixed width of the tool rail beside the canvas.
constexpr int railWidth = 54;

// A horizontal layout installed on `owner`, with the same margin on all four sides.
QHBoxLayout* row(QWidget* owner, int margin)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

}  // namespace

// --- the "Add text" prompt

AddTextPrompt::AddTextPrompt(const QString& text, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add text"));
    // Window-modal: the prompt blocks its own window only, leaving other windows usable.
    setWindowModality(Qt::WindowModal);
    // Deleted once closed; the view keeps the typed text in m_text rather than reading the field
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Left to its content the prompt is narrower than a title bar needs for its title beside the
    // window's buttons, and the field shows only a few words.
    setMinimumWidth(minimumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new StudioLabel(QStringLiteral("Add text"), StudioTextStyle::headline));
    m_field = new QLineEdit(text);
    m_field->setPlaceholderText(QStringLiteral("Text"));
    m_field->setAccessibleName(QStringLiteral("Text"));
    layout->addWidget(m_field);
    auto* buttons = new QDialogButtonBox;
    m_add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only emptiness disables "Add": a single space is a text the user may want.
    const auto follow = [this] { m_add->setEnabled(!m_field->text().isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, follow);
    // Run once now so "Add" starts disabled for the empty text the prompt opens with.
    follow();
    // Return in the field presses Add, which stays refused while the text is empty.
    m_add->setDefault(true);
}

// --- the view

ScreenshotEditorView::ScreenshotEditorView(ScreenshotEditorServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_session(*m_services.session)
    , m_model(m_session.screenshot())
    , m_preferences(*m_services.preferences)
{
    setObjectName(QStringLiteral("screenshotEditor"));
    setAcceptDrops(true);
    setMinimumSize(minimumWindowSize);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_body = new QWidget(this);
    root->addWidget(m_body);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The banner sits above the middle row, which takes all remaining height.
    body->addWidget(makeUpdateBanner());
    body->addLayout(makeMiddle(), 1);

    // The card is a child of the view, not of m_body, so disabling the body during an export
    // leaves its Cancel button working.
    m_progress = new ImageExportProgress(m_model, this);
    m_progress->hide();

    buildToolbar();
    buildShortcuts();
    followModel();

    // Polls for an installed update every updateCheckInterval.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(updateCheckInterval);
    connect(m_updateTimer, &QTimer::timeout, this, &ScreenshotEditorView::checkForInstalledUpdate);
    m_updateTimer->start();

    // Recorded before any sourceChanged arrives, so only a later change of URL counts as a new
    // picture.
    m_shownSource = m_model.sourceURL();
    refresh();
}

// Any of these pointers may already be null if its window closed; deleting null does nothing.
ScreenshotEditorView::~ScreenshotEditorView()
{
    // The prompt and the sheets are windows of their own; they go with the window that asked.
    for (QWidget* dialog : {static_cast<QWidget*>(m_textPrompt.data()), static_cast<QWidget*>(m_captureSheet.data()),
                            static_cast<QWidget*>(m_exportSheet.data())})
        delete dialog;
}

// The banner that offers to reopen the window's edit in an update that was installed meanwhile.
QWidget* ScreenshotEditorView::makeUpdateBanner()
{
    // Parented to m_body, so the banner is disabled with the rest of the window during an export.
    m_updateBanner = new QWidget(m_body);
    m_updateBanner->setObjectName(QStringLiteral("updateBanner"));
    auto* banner = row(m_updateBanner, 12);
    banner->addWidget(new StudioLabel(QStringLiteral("An update is ready. Your edit can come with you."),
                                      StudioTextStyle::caption));
    banner->addStretch(1);
    auto* reopen = new StudioButton(QStringLiteral("Save & reopen"), QString(), StudioButtonVariant::primary,
                                    StudioControlSize::regular);
    reopen->setObjectName(QStringLiteral("saveAndReopen"));
    // A refusal or a cancelled save leaves the window as it is, with the banner up.
    connect(reopen, &StudioButton::clicked, this, [this] { m_session.saveAndReopenForUpdate(); });
    banner->addWidget(reopen);
    // Hidden until refresh() finds m_updateAvailable set.
    m_updateBanner->hide();
    return m_updateBanner;
}

// The editor (or the empty state in its place) beside the inspector.
QHBoxLayout* ScreenshotEditorView::makeMiddle()
{
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    m_stack = new QStackedWidget(m_body);
    // The empty state is index 0 and the editor index 1; refresh() and isShowingEmptyState() rely
    // on this order.
    m_stack->addWidget(buildEmptyState());
    m_stack->addWidget(buildEditor());
    middle->addWidget(m_stack, 1);
    m_inspectorColumn = new QWidget(m_body);
    // The column may be between 290 and 400 pixels wide.
    m_inspectorColumn->setMinimumWidth(290);
    m_inspectorColumn->setMaximumWidth(400);
    auto* column = new QVBoxLayout(m_inspectorColumn);
    column->setContentsMargins(0, 0, 0, 0);
    // Created with the starting panel's header; refreshInspector() replaces the header as the
    // panel changes.
    m_inspector = new StudioInspector(presenter::panelTitle(m_panel), presenter::panelSymbol(m_panel),
                                      presenter::panelSubtitle(m_panel), m_inspectorColumn);
    // Narrower than this, the canvas page's pickers would be cut.
    m_inspector->setIdealWidth(318);
    column->addWidget(m_inspector);
    middle->addWidget(m_inspectorColumn);
    return middle;
}

void ScreenshotEditorView::followModel()
{
    // These signals change only what is shown, so they refresh later through scheduleRefresh
    // rather than at once.
    for (auto signal : {&ScreenshotModel::settingsChanged, &ScreenshotModel::canUndoChanged,
                        &ScreenshotModel::canRedoChanged, &ScreenshotModel::hasUnsavedEditsChanged,
                        &ScreenshotModel::noticeChanged, &ScreenshotModel::projectURLChanged})
        connect(&m_model, signal, this, &ScreenshotEditorView::scheduleRefresh);
    // Source and mark changes first tidy the selection and draft, then schedule a refresh.
    connect(&m_model, &ScreenshotModel::sourceChanged, this, &ScreenshotEditorView::sourceChanged);
    connect(&m_model, &ScreenshotModel::annotationsChanged, this, &ScreenshotEditorView::annotationsChanged);
    // The card must come and go with the export at once, not on the next turn of the loop: the
    // window is disabled for exactly as long as the export runs.
    connect(&m_model, &ScreenshotModel::isExportingChanged, this, &ScreenshotEditorView::refresh);
    // Shortcut changes refresh only the commands, not the whole window.
    connect(&m_preferences, &AppPreferences::shortcutOverridesChanged, this, &ScreenshotEditorView::refreshCommands);
    connect(&m_preferences, &AppPreferences::shortcutCaptureChanged, this, &ScreenshotEditorView::refreshCommands);
    connect(&m_preferences, &AppPreferences::applicationAppearanceApplied, this, &ScreenshotEditorView::restyleIcons);
}

QWidget* ScreenshotEditorView::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* outer = new QVBoxLayout(empty);
    outer->addStretch(1);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("emptySymbol"));
    icon->setAlignment(Qt::AlignCenter);
    outer->addWidget(icon);
    auto* heading = new StudioLabel(QStringLiteral("A moment, beautifully framed."), StudioTextStyle::title);
    heading->setAlignment(Qt::AlignCenter);
    outer->addWidget(heading);
    auto* description = new StudioLabel(QStringLiteral("Capture your screen, open an image or paste one from the clipboard."),
                                        StudioTextStyle::body, StudioLabelRole::secondary);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    outer->addWidget(description);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_takeScreenshot = new StudioButton(QStringLiteral("Take screenshot"), QString(), StudioButtonVariant::primary,
                                        StudioControlSize::regular);
    connect(m_takeScreenshot, &StudioButton::clicked, this, &ScreenshotEditorView::showCaptureSheet);
    actions->addWidget(m_takeScreenshot);
    auto* open = new StudioButton(QString::fromUtf8("Open image…"), QString(), StudioButtonVariant::secondary,
                                  StudioControlSize::regular);
    open->setObjectName(QStringLiteral("openImageButton"));
    connect(open, &StudioButton::clicked, this, [this] { m_session.importImage(); });
    actions->addWidget(open);
    // Shown by refresh() only while a recovery file exists.
    m_continue = new StudioButton(QStringLiteral("Continue last screenshot edit"), QString(),
                                  StudioButtonVariant::secondary, StudioControlSize::regular);
    // A failure shows as the model's notice.
    connect(m_continue, &StudioButton::clicked, this,
            [this] { m_model.openProject(QUrl::fromLocalFile(ScreenshotModel::recoveryPath())); });
    actions->addWidget(m_continue);
    actions->addStretch(1);
    outer->addLayout(actions);
    m_emptyNotice = new StudioLabel(QString(), StudioTextStyle::callout, StudioLabelRole::secondary);
    m_emptyNotice->setObjectName(QStringLiteral("emptyNotice"));
    m_emptyNotice->setAlignment(Qt::AlignCenter);
    m_emptyNotice->setWordWrap(true);
    // The notice can be selected with the mouse, so an error text can be copied.
    m_emptyNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_emptyNotice->setContentsMargins(24, 0, 24, 20);
    outer->addWidget(m_emptyNotice);
    outer->addStretch(1);
    return empty;
}

QWidget* ScreenshotEditorView::buildEditor()
{
    auto* editor = new QWidget;
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* editing = new QHBoxLayout;
    editing->setSpacing(0);
    // The canvas edits the model; its gesture holds the tool, selection, colour and weight that
    // the rest of the view reads.
    m_canvas = new ImageCanvasView(m_model, editor);
    m_canvas->setAutoFillBackground(true);
    m_canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_canvas, &QWidget::customContextMenuRequested, this, &ScreenshotEditorView::showContextMenu);
    // A gesture change may bring a new tool, so toolChanged() runs first to drop a stale draft,
    // then a refresh follows.
    connect(m_canvas, &ImageCanvasView::gestureChanged, this, [this] {
        toolChanged();
        scheduleRefresh();
    });
    // The prompt opens only when the gesture holds an anchor for the new text.
    connect(m_canvas, &ImageCanvasView::textRequested, this, [this] {
        if (const std::optional<QPointF>& anchor = m_canvas->gesture().textAnchor())
            promptForText(*anchor);
    });
    editing->addWidget(m_canvas, 1);

    // The rail writes m_panel and m_inspectorVisible directly through its bindings, and calls
    // choosePanel for a picked panel so the tool follows.
    m_rail = StudioToolRail::make<ImagePanel>(
        StudioBinding<ImagePanel>{[this] { return m_panel; }, [this](const ImagePanel& p) { m_panel = p; }},
        StudioBinding<bool>{[this] { return m_inspectorVisible; }, [this](const bool& v) { m_inspectorVisible = v; }},
        std::vector<ImagePanel>(allImagePanels.begin(), allImagePanels.end()), presenter::panelTitle,
        presenter::panelSymbol, [this](const ImagePanel& panel) { choosePanel(panel); }, editor);
    m_rail->setFixedWidth(railWidth);
    editing->addWidget(m_rail);
    layout->addLayout(editing, 1);

    auto* footer = new QWidget(editor);
    auto* footerLayout = row(footer, 12);
    m_hint = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, footer);
    m_hint->setObjectName(QStringLiteral("hint"));
    footerLayout->addWidget(m_hint);
    footerLayout->addStretch(1);
    m_size = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, footer);
    m_size->setObjectName(QStringLiteral("outputSize"));
    footerLayout->addWidget(m_size);
    m_notice = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::primary, footer);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(false);
    footerLayout->addWidget(m_notice);
    layout->addWidget(footer);
    return editor;
}

// --- state

ScreenshotTool ScreenshotEditorView::tool() const
{
    // Tool and selection live in the canvas gesture, so these accessors read it on every call.
    return m_canvas->gesture().tool();
}

std::optional<QUuid> ScreenshotEditorView::selected() const
{
    return m_canvas->gesture().selected();
}

void ScreenshotEditorView::pickTool(ScreenshotTool tool)
{
    // Picking the current tool changes nothing, not even the panel.
    if (tool == this->tool())
        return;
    m_canvas->gesture().setTool(tool);
    // The panel follows the new tool, chosen from that tool and the current panel.
    m_panel = presenter::panelForTool(tool, m_panel);
    toolChanged();
    refresh();
}

void ScreenshotEditorView::choosePanel(ImagePanel panel)
{
    m_panel = panel;
    m_inspectorVisible = true;
    // Choosing a panel also shows the inspector; the tool changes only when toolForPanel returns a
    // different one.
    const ScreenshotTool tool = presenter::toolForPanel(panel, this->tool());
    if (tool != this->tool()) {
        m_canvas->gesture().setTool(tool);
        toolChanged();
    }
    refresh();
}

void ScreenshotEditorView::toolChanged()
{
    // A tool change ends what the old tool was doing; the gesture has let go of it, and the
    // preview must lose its draft.
    if (tool() == m_shownTool)
        return;
    // m_shownTool remembers the last tool handled here, so repeated calls after one change clear
    // the draft only once.
    m_shownTool = tool();
    if (m_model.draft())
        m_model.setDraft(std::nullopt);
}

void ScreenshotEditorView::sourceChanged()
{
    // Only a different URL abandons the drag, clears the selection and drops the draft; a source
    // change with the same URL keeps them.
    if (m_model.sourceURL() != m_shownSource) {
        m_shownSource = m_model.sourceURL();
        ImageCanvasGesture& gesture = m_canvas->gesture();
        gesture.abandonDrag();
        gesture.setSelected(std::nullopt);
        if (m_model.draft())
            m_model.setDraft(std::nullopt);
    }
    scheduleRefresh();
}

void ScreenshotEditorView::annotationsChanged()
{
    ImageCanvasGesture& gesture = m_canvas->gesture();
    // When the selected mark is no longer among the model's marks, after an undo for instance, the
    // selection is cleared so nothing points at a missing id.
    if (const std::optional<QUuid>& id = gesture.selected()) {
        const auto& marks = m_model.annotations();
        if (std::none_of(marks.begin(), marks.end(), [&](const ScreenshotAnnotation& a) { return a.id == *id; }))
            gesture.setSelected(std::nullopt);
    }
    scheduleRefresh();
}

void ScreenshotEditorView::cancelInteraction()
{
    // toolChanged() then runs in case the cancel left the gesture with a different tool.
    m_canvas->gesture().cancel();
    if (m_model.draft())
        m_model.setDraft(std::nullopt);
    toolChanged();
    m_canvas->update();
    refresh();
}

// --- commands

void ScreenshotEditorView::deleteSelection()
{
    ImageCanvasGesture& gesture = m_canvas->gesture();
    const std::optional<QUuid> id = gesture.selected();
    if (!id)
        return;
    // Edits still pending become their own step first, so the removal is exactly one.
    m_model.flushEdits();
    std::vector<ScreenshotAnnotation> marks = m_model.annotations();
    std::erase_if(marks, [&](const ScreenshotAnnotation& a) { return a.id == *id; });
    m_model.setAnnotations(std::move(marks));
    // The selection is cleared after the removal, since its mark is gone.
    gesture.setSelected(std::nullopt);
    // Closing the step now keeps the removal apart from any edit that follows.
    m_model.flushEdits();
    m_canvas->update();
    scheduleRefresh();
}

void ScreenshotEditorView::resetCrop()
{
    m_model.flushEdits();
    EditSettings settings = m_model.settings();
    // Only edges that are not already zero are written, so with no crop setSettings is never
    // called; the flushes on either side keep the reset apart from edits before and after it.
    for (double EditSettings::*edge :
         {&EditSettings::cropLeft, &EditSettings::cropRight, &EditSettings::cropTop, &EditSettings::cropBottom}) {
        if (settings.*edge == 0)
            continue;
        settings.*edge = 0;
        m_model.setSettings(settings);
    }
    m_model.flushEdits();
}

void ScreenshotEditorView::copyImage()
{
    // Copies the picture without a file: PNG at quality 0.92 and scale 1, with the last argument
    // true where a file export passes false.
    m_model.exportImage(std::nullopt, ScreenshotFormat::png, 0.92, 1, true);
}

void ScreenshotEditorView::promptForText(QPointF anchor)
{
    // One prompt at a time; a request while it is open is ignored and the first anchor stays.
    if (m_textPrompt)
        return;
    m_textAnchor = anchor;
    // Each prompt starts empty; m_text mirrors the field so addText can read it after the dialog
    // has closed and deleted itself.
    m_text.clear();
    m_textPrompt = new AddTextPrompt(m_text, window());
    connect(m_textPrompt->field(), &QLineEdit::textChanged, this, [this](const QString& text) { m_text = text; });
    connect(m_textPrompt, &QDialog::accepted, this, &ScreenshotEditorView::addText);
    // open() returns at once; addText runs only when the prompt is accepted.
    m_textPrompt->open();
}

void ScreenshotEditorView::addText()
{
    // textAnnotation may return nothing, and then no mark is added.
    const std::optional<ScreenshotAnnotation> mark = presenter::textAnnotation(
        m_textAnchor, m_text, m_canvas->gesture().color(), m_canvas->gesture().weight());
    if (!mark)
        return;
    std::vector<ScreenshotAnnotation> marks = m_model.annotations();
    marks.push_back(*mark);
    // Selected as it appears, as a drawn mark or a badge is: the inspector shows the new text, ready
    // for its colour or place, rather than the mark selected before.
    m_canvas->gesture().setSelected(mark->id);
    // Set after the selection, so handlers of annotationsChanged, such as the Markup page, already
    // find the new mark selected.
    m_model.setAnnotations(std::move(marks));
    // One step at once, without waiting for the pause that folds quick edits together.
    m_model.flushEdits();
    m_canvas->update();
}

void ScreenshotEditorView::showCaptureSheet()
{
    if (m_captureSheet)
        return;
    // A supplied display list is used when given, otherwise DisplayList::current.
    auto* content = new ScreenshotSetupSheet(m_services.displays ? m_services.displays : &DisplayList::current);
    if (m_services.session) {
        if (const std::optional<QString> pointer = m_services.session->pointerAlwaysShown())
            content->setPointerAlwaysShown(*pointer);
    }
    // Cleared so options left from an earlier sheet cannot start a capture.
    m_pendingCapture.reset();
    m_captureSheet = WindowSheet::present(window(), content, true);
    // Capture stores its options before closing; dismiss closes without any, so the finished
    // handler below can tell them apart.
    connect(content, &ScreenshotSetupSheet::captureRequested, this, [this](const ScreenshotCaptureOptions& options) {
        m_pendingCapture = options;
        if (m_captureSheet)
            m_captureSheet->closeFromCode();
    });
    connect(content, &ScreenshotSetupSheet::dismissRequested, this, [this] {
        if (m_captureSheet)
            m_captureSheet->closeFromCode();
    });
    // The capture starts once the sheet is gone from the screen, so that it is not in the picture.
    connect(m_captureSheet, &QDialog::finished, this, [this] {
        // The exchange empties m_pendingCapture, so one confirmation starts at most one capture,
        // and the zero-delay timer runs it after the sheet's closing has been processed.
        if (const std::optional<ScreenshotCaptureOptions> options = std::exchange(m_pendingCapture, std::nullopt))
            QTimer::singleShot(0, this, [this, options] { m_session.captureScreenshot(*options); });
    });
}

ImageExportSheet* ScreenshotEditorView::exportSheet() const
{
    // The presented sheet wraps the content, so the content is found among its children.
    return m_exportSheet ? m_exportSheet->findChild<ImageExportSheet*>() : nullptr;
}

void ScreenshotEditorView::showExportSheet()
{
    // No second sheet while one is open, nothing to export without a picture, and no sheet while
    // an export runs.
    if (m_exportSheet || m_model.source().isNull() || m_model.isExporting())
        return;
    m_pendingExport = false;
    // The choices bind to the view's members, so the next sheet opens with the last format, scale
    // and quality.
    auto* content = new ImageExportSheet(
        m_model,
        {StudioBinding<ScreenshotFormat>::to(m_exportFormat), StudioBinding<double>::to(m_exportScale),
         StudioBinding<double>::to(m_exportQuality)},
        [this](bool confirmed) {
            m_pendingExport = confirmed;
            if (m_exportSheet)
                m_exportSheet->closeFromCode();
        });
    m_exportSheet = WindowSheet::present(window(), content, true);
    // The save panel opens once the sheet has gone, never on top of it.
    connect(m_exportSheet, &QDialog::finished, this, [this] {
        // Cancel or close leaves m_pendingExport false and nothing happens; the exchange also
        // resets it for the next sheet.
        if (!std::exchange(m_pendingExport, false))
            return;
        QTimer::singleShot(0, this, [this] {
            // An injected chooser, when given, replaces the platform save panel.
            const ExportPathChooser choose =
                m_services.chooseExportPath ? m_services.chooseExportPath : exportSavePanel(window());
            exportImage(m_model, m_exportFormat, m_exportQuality, m_exportScale, choose);
        });
    });
}

void ScreenshotEditorView::checkForInstalledUpdate()
{
    // The timer polls often, but the window refreshes only when the answer changes.
    const bool available = m_session.hasInstalledUpdate();
    if (available == m_updateAvailable)
        return;
    m_updateAvailable = available;
    refresh();
}

void ScreenshotEditorView::showContextMenu(QPoint position)
{
    // Delete and Undo take their enabled state from Commands::make, built from the source, undo,
    // redo, selection and export state; Reset crop and Copy image are always enabled here.
    const presenter::Commands commands = presenter::Commands::make(
        {!m_model.source().isNull(), m_model.canUndo(), m_model.canRedo(), selected().has_value(), m_model.isExporting()});
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Delete annotation"), this, &ScreenshotEditorView::deleteSelection);
    remove->setEnabled(commands.deleteAnnotation);
    menu.addAction(QStringLiteral("Undo"), &m_model, &ScreenshotModel::undo)->setEnabled(commands.undo);
    menu.addAction(QStringLiteral("Reset crop"), this, &ScreenshotEditorView::resetCrop);
    menu.addAction(QStringLiteral("Copy image"), this, &ScreenshotEditorView::copyImage);
    // exec blocks until the menu closes; the position arrives in canvas coordinates and is mapped
    // to the screen.
    menu.exec(m_canvas->mapToGlobal(position));
}

// --- presentation

QString ScreenshotEditorView::title() const
{
    return presenter::windowTitle(m_model.sourceURL());
}

QString ScreenshotEditorView::subtitle() const
{
    return presenter::windowSubtitle(m_model.hasUnsavedEdits());
}

bool ScreenshotEditorView::isShowingEmptyState() const
{
    // Index 0 is the empty state, as built in makeMiddle.
    return m_stack->currentIndex() == 0;
}

void ScreenshotEditorView::scheduleRefresh()
{
    // Defers the work to m_refresh; the export signal calls refresh() directly instead.
    m_refresh.schedule();
}

void ScreenshotEditorView::refresh()
{
    const bool hasSource = !m_model.source().isNull();
    m_updateBanner->setVisible(m_updateAvailable);
    // Without a source the empty state shows; with one, the editor.
    m_stack->setCurrentIndex(hasSource ? 1 : 0);
    const std::optional<QString>& notice = m_model.notice();
    if (hasSource) {
        m_hint->setText(presenter::footerHint(tool()));
        m_size->setText(presenter::outputSizeText(m_model.sourceSize(), m_model.settings()));
        // The notice appears in the footer when a picture is open and under the empty state
        // otherwise.
        m_notice->setText(notice.value_or(QString()));
        m_notice->setVisible(notice.has_value());
        m_rail->refresh();
    } else {
        // Asked every time: the recovery copy may have been written or removed meanwhile.
        m_continue->setVisible(QFile::exists(ScreenshotModel::recoveryPath()));
        m_emptyNotice->setText(notice.value_or(QString()));
        m_emptyNotice->setVisible(notice.has_value());
    }
    m_inspectorColumn->setVisible(m_inspectorVisible);
    refreshInspector();
    refreshCommands();

    const bool exporting = m_model.isExporting();
    // During an export the whole body is disabled, and the card is centred and raised above it.
    m_body->setEnabled(!exporting);
    m_progress->setVisible(exporting);
    if (exporting) {
        placeProgressCard();
        m_progress->raise();
    }

    window()->setWindowTitle(title());
    m_subtitle->setText(subtitle());
    emit presentationChanged();
}

void ScreenshotEditorView::placeProgressCard()
{
    const QSize size = m_progress->sizeHint();
    // Centres the card at its size hint: an 800 × 600 view and a 300 × 180 card give an origin of
    // (250, 210).
    m_progress->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ScreenshotEditorView::refreshInspector()
{
    m_inspector->setHeader(presenter::panelTitle(m_panel), presenter::panelSymbol(m_panel),
                           presenter::panelSubtitle(m_panel));
    // A page is built only when none exists or the panel changed; otherwise the existing page
    // stays.
    if (!m_page || m_pagePanel != m_panel) {
        QWidget* page = nullptr;
        switch (m_panel) {
        case ImagePanel::canvas:
            page = makeImageCanvasPanel(m_model, *m_services.presets);
            break;
        case ImagePanel::markup: {
            // The Markup page's bindings reach the canvas gesture, and its selection setter also
            // repaints the canvas so the new selection shows.
            ImageCanvasGesture* gesture = &m_canvas->gesture();
            MarkupPanelHost host{
                {[gesture] { return gesture->color(); }, [gesture](const RgbColor& c) { gesture->setColor(c); }},
                {[gesture] { return gesture->weight(); }, [gesture](const double& w) { gesture->setWeight(w); }},
                [gesture] { return gesture->tool(); },
                {[gesture] { return gesture->selected(); },
                 [this, gesture](const std::optional<QUuid>& id) {
                     gesture->setSelected(id);
                     m_canvas->update();
                 }},
                [this](QPointF anchor) { promptForText(anchor); },
                [this] { deleteSelection(); }};
            page = new MarkupPanel(m_model, std::move(host));
            break;
        }
        case ImagePanel::crop:
            // The crop page gets only a reset callback, which runs resetCrop.
            page = new CropPanel(m_model, [this] { resetCrop(); });
            break;
        }
        m_page = page;
        m_pagePanel = m_panel;
        m_inspector->setContent(page);
    } else if (auto* markup = qobject_cast<MarkupPanel*>(m_page.data())) {
        // The page shows the window's state (tool, selection), which the model does not publish.
        markup->refresh();
    }
}

// --- events

void ScreenshotEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's title was set by whoever made the window; this view decides it from now on.
    refresh();
    // Every show refreshes the window, but the session hears of the first one only.
    if (!m_appeared) {
        m_appeared = true;
        m_session.windowAppeared();
    }
}

void ScreenshotEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a visible card is recentred; refresh() places it when it appears.
    if (m_progress->isVisible())
        placeProgressCard();
}

void ScreenshotEditorView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted on entry unless an export runs; the drop itself checks
    // the count.
    if (event->mimeData()->hasUrls() && !m_model.isExporting())
        event->acceptProposedAction();
}

void ScreenshotEditorView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // acceptsDrop decides from the number of URLs and the export state; a refused drop is ignored.
    if (!presenter::acceptsDrop(static_cast<int>(urls.size()), m_model.isExporting())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drag source waits for the answer; the open (which may ask about unsaved edits) runs after.
    const QUrl first = urls.first();
    // Only the first URL is opened.
    QTimer::singleShot(0, this, [this, first] { m_session.openImage(first); });
}

// --- the window

ScreenshotEditorWindow::ScreenshotEditorWindow(ScreenshotEditorServices services, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("screenshot"));
    m_view = new ScreenshotEditorView(std::move(services), this);
    setCentralWidget(m_view);
    // The view builds the toolbar; the window places it at the top.
    addToolBar(Qt::TopToolBarArea, m_view->toolbar());
    setMinimumSize(ScreenshotEditorView::minimumWindowSize);
    setWindowTitle(m_view->title());
}

void ScreenshotEditorWindow::closeEvent(QCloseEvent* event)
{
    // What was edited survives the closed window: pending edits become a step, and the recovery
    // copy is written before the window goes.
    ScreenshotModel& model = m_view->model();
    model.flushEdits();
    model.saveRecovery();
    QMainWindow::closeEvent(event);
}

}  // namespace sablewick
