// The image window's toolbar, its menus and the commands' keys: how they are built and how they
// follow the model.
#include "screenshoteditor/ScreenshotEditorView.h"

#include "components/CommandShortcut.h"
#include "components/StudioIcons.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "components/WindowActions.h"
#include "preferences/AppPreferences.h"
#include "screenshoteditor/ImageEditorSession.h"
#include "screenshots/ScreenshotModel.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sablewick {

namespace presenter = ScreenshotEditorPresenter;

// refreshCommands and restyleIcons reach every action through the name given here, so a renamed
// action needs its string changed in those lookups too.
QAction* ScreenshotEditorView::makeAction(const QString& name, const QString& text, const QString& symbol)
{
    return makeWindowAction(this, m_actions, name, text, symbol);
}

QAction* ScreenshotEditorView::action(const QString& name) const
{
    return windowAction(m_actions, name);
}

void ScreenshotEditorView::buildToolbar()
{
    // All actions are created first and only then added in display order; the tool actions must
    // exist before the loop below, because map::at throws std::out_of_range for a tool with no
    // entry.
    m_toolbar = makeWindowToolbar(this, QStringLiteral("imageToolbar"));

    QAction* open = buildOpenMenu();
    QAction* undo = makeAction(QStringLiteral("undo"), QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"));
    connect(undo, &QAction::triggered, &m_model, &ScreenshotModel::undo);
    QAction* redo = makeAction(QStringLiteral("redo"), QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"));
    connect(redo, &QAction::triggered, &m_model, &ScreenshotModel::redo);
    buildToolActions();

    QAction* save = makeAction(QStringLiteral("save"), QStringLiteral("Save project"), QStringLiteral("square.and.arrow.down"));
    // Plain save passes false; the Save project as menu item passes true to the same call.
    connect(save, &QAction::triggered, this, [this] { m_model.saveProjectWithPanel(false); });
    QAction* options = buildProjectOptions();
    QAction* copy = makeAction(QStringLiteral("copyImage"), QStringLiteral("Copy image"), QStringLiteral("doc.on.doc"));
    connect(copy, &QAction::triggered, this, &ScreenshotEditorView::copyImage);
    QAction* exportAction = makeAction(QStringLiteral("export"), QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"));
    connect(exportAction, &QAction::triggered, this, &ScreenshotEditorView::showExportSheet);
    QAction* inspector = makeAction(QStringLiteral("inspector"), QStringLiteral("Inspector"), QStringLiteral("sidebar.right"));
    // Toggles the inspector flag and calls refresh directly rather than through the coalesced
    // m_refresh.
    connect(inspector, &QAction::triggered, this, [this] {
        m_inspectorVisible = !m_inspectorVisible;
        refresh();
    });

    m_toolbar->addAction(open);
    m_toolbar->addAction(undo);
    m_toolbar->addAction(redo);
    m_toolbar->addWidget(subtitleLine());
    // The two expanding spacers share the free width between them, which puts the tool group
    // between the left group (open, undo, redo, subtitle) and the right group (save through
    // inspector).
    const auto spacer = [this] {
        auto* space = new QWidget;
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_toolbar->addWidget(space);
    };
    spacer();
    // Buttons appear in EnumCases order, the same order buildToolActions used.
    for (ScreenshotTool tool : EnumCases<ScreenshotTool>::cases)
        m_toolbar->addAction(m_toolActions.at(tool));
    spacer();
    m_toolbar->addAction(save);
    m_toolbar->addAction(options);
    m_toolbar->addAction(copy);
    m_toolbar->addAction(exportAction);
    m_toolbar->addAction(inspector);
    // Open and Project options have no triggered handler of their own, so a click must drop the
    // menu at once instead of waiting for a press-and-hold or the arrow.
    for (QAction* menu : {open, options})
        if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(menu)))
            button->setPopupMode(QToolButton::InstantPopup);
    // Export is the one toolbar button that shows its label beside the icon.
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(exportAction)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Runs after every action exists, so each one gets its tinted icon.
    restyleIcons();
}

// Take a screenshot, open an image or paste one, behind one button.
QAction* ScreenshotEditorView::buildOpenMenu()
{
    auto* openMenu = new QMenu(this);
    QAction* capture =
        makeAction(QStringLiteral("takeScreenshot"), QString::fromUtf8("Take screenshot…"), QStringLiteral("camera"));
    // After the menu has closed, so that the sheet does not open inside the menu's own loop.
    connect(capture, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &ScreenshotEditorView::showCaptureSheet); });
    QAction* openImage =
        makeAction(QStringLiteral("openImage"), QString::fromUtf8("Open image…"), QStringLiteral("photo"));
    // Deferred like the capture item, so the file panel does not open inside the menu's loop.
    connect(openImage, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { m_session.importImage(); }); });
    QAction* paste =
        makeAction(QStringLiteral("pasteImage"), QStringLiteral("Paste image"), QStringLiteral("doc.on.clipboard"));
    // Runs at once, unlike the two items above.
    connect(paste, &QAction::triggered, this, [this] { m_session.pasteImage(); });
    openMenu->addAction(capture);
    openMenu->addAction(openImage);
    openMenu->addAction(paste);
    QAction* open = makeAction(QStringLiteral("open"), QStringLiteral("Open"), QStringLiteral("folder"));
    open->setMenu(openMenu);
    return open;
}

// One checkable action for each tool, of which one is chosen.
void ScreenshotEditorView::buildToolActions()
{
    // Exclusive, so checking one tool unchecks the others; refreshCommands also sets the checked
    // state from tool().
    auto* tools = new QActionGroup(this);
    tools->setExclusive(true);
    for (ScreenshotTool tool : EnumCases<ScreenshotTool>::cases) {
        // The action name is "tool." followed by the tool's title, so a tool titled Arrow would be
        // found as "tool.Arrow".
        QAction* item = makeAction(QStringLiteral("tool.") + sablewick::title(tool), sablewick::title(tool),
                                   sablewick::symbol(tool));
        item->setCheckable(true);
        item->setToolTip(sablewick::title(tool));
        tools->addAction(item);
        m_toolActions[tool] = item;
        // Goes through pickTool so the inspector page follows the chosen tool.
        connect(item, &QAction::triggered, this, [this, tool] { pickTool(tool); });
    }
}

// The project's further commands, behind one button.
QAction* ScreenshotEditorView::buildProjectOptions()
{
    auto* optionsMenu = new QMenu(this);
    QAction* saveAs =
        makeAction(QStringLiteral("saveAs"), QString::fromUtf8("Save project as…"), QStringLiteral("doc.on.doc"));
    // Deferred until the menu has closed, for the same reason as Take screenshot.
    connect(saveAs, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { m_model.saveProjectWithPanel(true); }); });
    optionsMenu->addAction(saveAs);
    QAction* options =
        makeAction(QStringLiteral("projectOptions"), QStringLiteral("Project options"), QStringLiteral("ellipsis"));
    options->setMenu(optionsMenu);
    return options;
}

// The line under the window's title that names the image.
QWidget* ScreenshotEditorView::subtitleLine()
{
    auto* title = new QWidget;
    auto* titleLayout = new QVBoxLayout(title);
    // Left 8 and right 12 pixels of space around the subtitle, none above or below.
    titleLayout->setContentsMargins(8, 0, 12, 0);
    m_subtitle = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, title);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    titleLayout->addWidget(m_subtitle);
    return title;
}

void ScreenshotEditorView::buildShortcuts()
{
    // Buttons that exist only for their keys, so that the keys work wherever the focus is.
    const auto hidden = [this](const QString& name, const QString& text) {
        // An empty symbol, and none of these is added to the toolbar or a menu.
        return makeAction(name, text, QString());
    };
    connect(hidden(QStringLiteral("hiddenUndo"), QStringLiteral("Undo")), &QAction::triggered, &m_model,
            &ScreenshotModel::undo);
    connect(hidden(QStringLiteral("hiddenRedo"), QStringLiteral("Redo")), &QAction::triggered, &m_model,
            &ScreenshotModel::redo);
    connect(hidden(QStringLiteral("deleteAnnotation"), QStringLiteral("Delete annotation")), &QAction::triggered, this,
            &ScreenshotEditorView::deleteSelection);
    QAction* paste = hidden(QStringLiteral("hiddenPaste"), QStringLiteral("Paste image"));
    // Fixed, so that an image can be pasted whatever the user did to the configurable keys.
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, [this] { m_session.pasteImage(); });
    QAction* escape = hidden(QStringLiteral("cancel"), QStringLiteral("Cancel"));
    // Fixed, like the paste key; it is not among the configurable keys set in refreshCommands.
    escape->setShortcut(Qt::Key_Escape);
    connect(escape, &QAction::triggered, this, &ScreenshotEditorView::cancelInteraction);
}

void ScreenshotEditorView::restyleIcons()
{
    tintWindowActionIcons(m_actions, this);
    // Found by object name; before the empty state is built findChild returns null and nothing is
    // drawn. The 48-point symbol is rendered at the widget's device pixel ratio so it stays sharp
    // on high-density screens.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("emptySymbol")))
        icon->setPixmap(studioSymbolPixmap(QStringLiteral("camera.viewfinder"), 48, StudioColors::of(this).secondaryLabel,
                                           devicePixelRatioF()));
}

void ScreenshotEditorView::refreshCommands()
{
    // Five facts feed the presenter: a source is loaded, undo and redo are possible, a mark is
    // selected, and an export is under way.
    const presenter::Commands c = presenter::Commands::make(
        {!m_model.source().isNull(), m_model.canUndo(), m_model.canRedo(), selected().has_value(), m_model.isExporting()});
    // windowEnabled gates everything below: each action is enabled only when it and its own
    // condition are both true.
    const bool on = c.windowEnabled;
    const auto enable = [this, on](const char* name, bool enabled) {
        action(QString::fromLatin1(name))->setEnabled(on && enabled);
    };
    enable("open", true);
    enable("takeScreenshot", true);
    enable("openImage", true);
    enable("pasteImage", true);
    enable("undo", c.undo);
    enable("redo", c.redo);
    enable("hiddenUndo", c.undo);
    enable("hiddenRedo", c.redo);
    enable("save", c.saveProject);
    enable("projectOptions", c.saveProject);
    enable("saveAs", c.saveProject);
    enable("copyImage", c.copyImage);
    enable("export", c.exportImage);
    enable("inspector", true);
    enable("deleteAnnotation", c.deleteAnnotation);
    enable("hiddenPaste", true);
    enable("cancel", true);
    for (auto& [tool, item] : m_toolActions) {
        item->setEnabled(on && c.toolPicker);
        // Re-synced from tool() on each refresh, so a tool change made elsewhere, such as Escape
        // returning to select, shows in the toolbar.
        item->setChecked(tool == this->tool());
    }
    // The toolbar as a whole follows the same gate, greying its widgets such as the subtitle line
    // too.
    m_toolbar->setEnabled(on);

    // Configurable keys, read anew each time: an override takes effect at once, and while the
    // settings window records a shortcut none of them fires.
    const std::pair<const char*, StudioShortcutAction> keyed[] = {
        {"save", StudioShortcutAction::save},           {"copyImage", StudioShortcutAction::copyImage},
        {"export", StudioShortcutAction::export_},      {"inspector", StudioShortcutAction::inspector},
        {"openImage", StudioShortcutAction::openImage}, {"hiddenUndo", StudioShortcutAction::undo},
        {"hiddenRedo", StudioShortcutAction::redo},     {"deleteAnnotation", StudioShortcutAction::deleteZoom},
    };
    // Becomes true when any configured key, deleteAnnotation's own included, is plain Delete.
    bool deleteKeyTaken = false;
    for (const auto& [name, act] : keyed) {
        const QKeySequence shortcut = commandShortcut(m_preferences, act);
        // setShortcut replaces the whole list, which also clears the extra Delete added below on
        // an earlier pass before it is reconsidered.
        action(QString::fromLatin1(name))->setShortcut(shortcut);
        deleteKeyTaken = deleteKeyTaken || shortcut == QKeySequence(Qt::Key_Delete);
    }
    // The Delete key removes the selection too, as on any Linux desktop, beside the configurable
    // key; not when the user took that key away, nor when another command was given Delete.
    QAction* remove = action(QStringLiteral("deleteAnnotation"));
    // With Backspace configured and Delete unused, the shortcuts become Backspace and Delete; if
    // the configured key is Delete itself, deleteKeyTaken is true and Delete is not listed twice;
    // an empty configured key leaves the command without keys.
    if (!remove->shortcut().isEmpty() && !deleteKeyTaken)
        remove->setShortcuts({remove->shortcut(), QKeySequence(Qt::Key_Delete)});
    // Only these four commands get a tooltip naming their key.
    const std::pair<const char*, StudioShortcutAction> helped[] = {
        {"save", StudioShortcutAction::save},
        {"copyImage", StudioShortcutAction::copyImage},
        {"export", StudioShortcutAction::export_},
        {"inspector", StudioShortcutAction::inspector},
    };
    for (const auto& [name, act] : helped) {
        QAction* item = action(QString::fromLatin1(name));
        // The tooltip is built from the action's own text, such as Export, and the current key for
        // its command, so it changes along with the shortcut.
        item->setToolTip(m_preferences.help(item->text(), act));
    }
}

}  // namespace sablewick
