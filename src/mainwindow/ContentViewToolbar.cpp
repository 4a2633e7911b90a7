// The main window's toolbar, its menus and the commands' keys: how they are built and how they
// follow the models.
#include "mainwindow/ContentView.h"

#include "components/StudioLabel.h"
#include "components/WindowActions.h"
#include "editor/EditorModel.h"
#include "mainwindow/ContentPresenter.h"
#include "preferences/AppPreferences.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sablewick {

namespace {

// The toolbar's sign that a recording is being finished.
QWidget* finishingIndicator()
{
    auto* finishing = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a busy animation with no progress value.
    finishing->setRange(0, 0);
    finishing->setFixedSize(48, 8);
    finishing->setTextVisible(false);
    finishing->setAccessibleName(QStringLiteral("Finishing recording"));
    return finishing;
}

// The window's subtitle on the toolbar: whether a movie is open and its edits are saved.
QWidget* subtitleLine()
{
    // The toolbar holds this wrapper, not the label; the label starts empty and can be found
    // inside the wrapper by its object name.
    auto* title = new QWidget;
    auto* titleLayout = new QVBoxLayout(title);
    titleLayout->setContentsMargins(8, 0, 12, 0);
    titleLayout->setSpacing(0);
    auto* subtitle = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, title);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    titleLayout->addWidget(subtitle);
    return title;
}

}  // namespace

QAction* ContentView::makeAction(const QString& name, const QString& text, const QString& symbol)
{
    // The action is kept in m_actions. place and refreshToolbar find it again by its object name,
    // so that name must equal the one given here.
    return makeWindowAction(this, m_actions, name, text, symbol);
}

QAction* ContentView::action(const QString& name) const
{
    // refreshToolbar and refreshShortcuts use the result directly, so every name they pass must
    // have been made through makeAction.
    return windowAction(m_actions, name);
}

void ContentView::buildToolbar()
{
    m_toolbar = makeWindowToolbar(this, QStringLiteral("studioToolbar"));

    QAction* undo = makeAction(QStringLiteral("undo"), QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"));
    // The connection's receiver is the document, so undo runs there and not through the view.
    connect(undo, &QAction::triggered, &m_editor.document(), &EditorDocument::undo);
    QAction* redo = makeAction(QStringLiteral("redo"), QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"));
    connect(redo, &QAction::triggered, &m_editor.document(), &EditorDocument::redo);
    // This must come before the open action is given m_openMenu; otherwise setMenu would receive a
    // null menu.
    buildOpenMenu();

    QAction* open = makeAction(QStringLiteral("open"), QStringLiteral("Open"), QStringLiteral("folder"));
    open->setMenu(m_openMenu);
    open->setToolTip(QStringLiteral("Open a video or project"));
    QAction* stop = makeAction(QStringLiteral("stopRecording"), QStringLiteral("Stop recording"),
                               QStringLiteral("stop.circle.fill"));
    connect(stop, &QAction::triggered, this, [this] { m_session.stopRecording(); });
    // The indicator is made here but only added after the stop button, so it sits where open and
    // stop sit.
    QWidget* finishing = finishingIndicator();

    QAction* newRecording = makeAction(QStringLiteral("newRecording"), QStringLiteral("New recording"),
                                       QStringLiteral("record.circle"));
    newRecording->setToolTip(QStringLiteral("New screen recording"));
    connect(newRecording, &QAction::triggered, this, &ContentView::showRecordingSetup);
    QAction* screenshot = makeAction(QStringLiteral("takeScreenshot"), QStringLiteral("Take screenshot"),
                                     QStringLiteral("camera"));
    connect(screenshot, &QAction::triggered, this, [this] { m_session.requestScreenshot(); });

    QAction* save = makeAction(QStringLiteral("save"), QStringLiteral("Save project"), QStringLiteral("square.and.arrow.down"));
    connect(save, &QAction::triggered, this, [this] { m_flow.saveProject(); });
    QAction* options = buildProjectOptions();
    QAction* exportAction = makeAction(QStringLiteral("export"), QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"));
    // This is a dynamic property on the action; the button itself gets the same accessible name
    // further down.
    exportAction->setProperty("accessibleName", QStringLiteral("Export video"));
    connect(exportAction, &QAction::triggered, this, &ContentView::showExportSheet);
    QAction* inspector = makeAction(QStringLiteral("inspector"), QStringLiteral("Inspector"), QStringLiteral("sidebar.right"));
    // This only flips the flag in ContentState; nothing here shows or hides the column directly.
    connect(inspector, &QAction::triggered, this, [this] { m_state.setInspectorVisible(!m_state.inspectorVisible()); });

    // Each item is found again under its action's name when the toolbar follows the models.
    const auto place = [this](std::initializer_list<QAction*> items) {
        for (QAction* item : items) {
            m_toolbar->addAction(item);
            // Keyed by object name. refreshToolbar uses at(), which throws std::out_of_range for
            // any name not stored here.
            m_toolbarItems[item->objectName()] = item;
        }
    };
    place({undo, redo});
    // Hiding the QAction that addWidget returns is how a widget on a QToolBar is shown and hidden,
    // so the action is stored instead of the widget.
    m_toolbarItems[QStringLiteral("subtitle")] = m_toolbar->addWidget(subtitleLine());
    auto* spacer = new QWidget;
    // The expanding spacer pushes everything after it to the right edge, leaving undo, redo and
    // the subtitle on the left.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    place({open, stop});
    m_toolbarItems[QStringLiteral("finishing")] = m_toolbar->addWidget(finishing);
    place({newRecording, screenshot, save, options, exportAction, inspector});
    // Open and project options have no triggered handler of their own, so an instant popup makes a
    // press open their menus directly.
    for (const QString& name : {QStringLiteral("open"), QStringLiteral("projectOptions")})
        if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(action(name))))
            button->setPopupMode(QToolButton::InstantPopup);
    // widgetForAction may give no button, and then qobject_cast gives null and the styling is
    // skipped.
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(exportAction))) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAccessibleName(QStringLiteral("Export video"));
    }
    // This runs after every makeAction above, menu items included, so all of them are in m_actions
    // when the icons are tinted.
    restyleIcons();
}

// Open a file, take a screenshot, reopen a recent project, and the program's settings.
void ContentView::buildOpenMenu()
{
    // Parented to the view, so the menu lives as long as the view does.
    m_openMenu = new QMenu(this);
    QAction* openVideo =
        makeAction(QStringLiteral("openVideo"), QString::fromUtf8("Open video…"), QStringLiteral("film"));
    connect(openVideo, &QAction::triggered, this, [this] { m_flow.openMovie(); });
    QAction* openImage =
        makeAction(QStringLiteral("openImage"), QString::fromUtf8("Open image…"), QStringLiteral("photo"));
    connect(openImage, &QAction::triggered, this, [this] { m_session.importImage(); });
    QAction* screenshotItem =
        makeAction(QStringLiteral("screenshotItem"), QString::fromUtf8("Take screenshot…"), QStringLiteral("camera"));
    connect(screenshotItem, &QAction::triggered, this, [this] { m_session.requestScreenshot(); });
    QAction* openProject =
        makeAction(QStringLiteral("openProject"), QString::fromUtf8("Open project…"), QStringLiteral("doc"));
    connect(openProject, &QAction::triggered, this, [this] { m_flow.openProject(); });
    // Filled by refreshRecentMenu on each toolbar refresh.
    m_recentMenu = new QMenu(QStringLiteral("Recent projects"), m_openMenu);
    QAction* permissions = makeAction(QStringLiteral("permissions"), QString::fromUtf8("Recording permissions…"),
                                      QStringLiteral("lock.shield"));
    // After the menu has closed, so that the alert does not run inside the menu's own loop.
    connect(permissions, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &ContentView::showRecordingHelp); });
    QAction* settings =
        makeAction(QStringLiteral("settings"), QString::fromUtf8("Settings…"), QStringLiteral("gearshape"));
    connect(settings, &QAction::triggered, this, [this] { m_session.openSettingsWindow(); });
    m_openMenu->addAction(openVideo);
    m_openMenu->addAction(openImage);
    m_openMenu->addAction(screenshotItem);
    m_openMenu->addAction(openProject);
    // The submenu's own action is kept so that refreshToolbar can hide the whole submenu when no
    // recent projects should show.
    m_recentMenuAction = m_openMenu->addMenu(m_recentMenu);
    m_openMenu->addSeparator();
    m_openMenu->addAction(permissions);
    m_openMenu->addAction(settings);
}

// The project's further commands, behind one button.
QAction* ContentView::buildProjectOptions()
{
    auto* optionsMenu = new QMenu(this);
    QAction* saveAs = makeAction(QStringLiteral("saveAs"), QString::fromUtf8("Save project as…"), QString());
    // Deferred like the permissions item, so the save panel opens only after the options menu has
    // closed.
    connect(saveAs, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { m_flow.saveProjectAs(); }); });
    optionsMenu->addAction(saveAs);
    QAction* options =
        makeAction(QStringLiteral("projectOptions"), QStringLiteral("Project options"), QStringLiteral("ellipsis"));
    // This is the only wiring for the options button; its press opens the menu, as set in
    // buildToolbar.
    options->setMenu(optionsMenu);
    return options;
}

void ContentView::buildShortcuts()
{
    for (HiddenCommand command : allHiddenCommands) {
        // The qualification is needed because ContentView::title would otherwise hide the free
        // function title(HiddenCommand).
        auto* hidden = new QAction(sablewick::title(command), this);
        hidden->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only on an action added to a widget. With WindowShortcut, it fires
        // whenever this view's window is active, whichever child has focus.
        addAction(hidden);
        m_hidden[command] = hidden;
        // command is captured by value, so each action keeps its own case; a command outside these
        // cases does nothing.
        connect(hidden, &QAction::triggered, this, [this, command] {
            switch (command) {
            case HiddenCommand::undo:
                m_editor.document().undo();
                break;
            case HiddenCommand::redo:
                m_editor.document().redo();
                break;
            case HiddenCommand::backward:
                // Nothing here clamps the time: at 3 the request is a seek to -2, and at 12 it is
                // a seek to 7.
                m_editor.playback().seek(m_editor.playback().currentTime() - 5);
                break;
            case HiddenCommand::forward:
                m_editor.playback().seek(m_editor.playback().currentTime() + 5);
                break;
            case HiddenCommand::deleteZoom:
                m_state.deleteSelectedZoom();
                break;
            }
        });
    }
    // Paste is fixed to Ctrl+V and always there, so an image can be pasted from anywhere.
    QAction* paste = makeAction(QStringLiteral("paste"), QStringLiteral("Paste image"), QString());
    // QKeySequence::Paste follows the platform's paste key, not a user binding; refreshShortcuts
    // never rebinds it.
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, [this] { m_session.pasteImage(); });
    QAction* escape = makeAction(QStringLiteral("cancelPlacement"), QStringLiteral("Cancel placement"), QString());
    // refreshShortcuts enables this only while a focus placement runs, so Escape is not taken here
    // at other times.
    escape->setShortcut(Qt::Key_Escape);
    connect(escape, &QAction::triggered, &m_state, &ContentState::cancelPlacement);
}

void ContentView::restyleIcons()
{
    // Tints every action in m_actions against this view's colours; actions made with an empty
    // symbol have no icon to tint.
    tintWindowActionIcons(m_actions, this);
}

void ContentView::refreshToolbar(const ToolbarState& s)
{
    using RC = ToolbarState::RecordingControl;
    // Visibility is set on the toolbar entries, and enabled state on the actions below.
    const auto show = [this](const QString& name, bool visible) { m_toolbarItems.at(name)->setVisible(visible); };
    show(QStringLiteral("undo"), s.showsUndoRedo);
    show(QStringLiteral("redo"), s.showsUndoRedo);
    // Each recordingControl value matches at most one of open, stop and finishing, so these three
    // never show together.
    show(QStringLiteral("open"), s.recordingControl == RC::openMenu);
    show(QStringLiteral("stopRecording"), s.recordingControl == RC::stopRecording);
    show(QStringLiteral("finishing"), s.recordingControl == RC::finishing);
    show(QStringLiteral("newRecording"), s.showsCaptureGroup);
    show(QStringLiteral("takeScreenshot"), s.showsCaptureGroup);
    for (const QString& name : {QStringLiteral("save"), QStringLiteral("projectOptions"), QStringLiteral("export"),
                                QStringLiteral("inspector")})
        show(name, s.showsDocumentGroups);
    action(QStringLiteral("undo"))->setEnabled(s.undoEnabled);
    action(QStringLiteral("redo"))->setEnabled(s.redoEnabled);
    action(QStringLiteral("takeScreenshot"))->setEnabled(s.screenshotEnabled);
    // Export needs both the document groups and the state's permission, so its key cannot start an
    // export while the button is hidden.
    action(QStringLiteral("export"))->setEnabled(s.exportEnabled && s.showsDocumentGroups);
    // Commands of hidden groups have no keys either.
    for (const QString& name : {QStringLiteral("openVideo"), QStringLiteral("openImage"), QStringLiteral("screenshotItem"),
                                QStringLiteral("openProject"), QStringLiteral("permissions"), QStringLiteral("settings")})
        action(name)->setEnabled(s.recordingControl == RC::openMenu);
    for (const QString& name : {QStringLiteral("save"), QStringLiteral("saveAs"), QStringLiteral("inspector")})
        action(name)->setEnabled(s.showsDocumentGroups);
    m_recentMenuAction->setVisible(s.showsRecentProjects);
    // The recent list is rebuilt on every toolbar refresh, so it follows the document's recent
    // projects without a separate signal.
    refreshRecentMenu();
}

void ContentView::refreshRecentMenu()
{
    // QMenu::clear deletes the rows the menu created, and with them their connections, before the
    // new rows are added.
    m_recentMenu->clear();
    for (const QUrl& project : m_editor.document().recentProjects()) {
        // The captured URL, not the row's text, decides what opens.
        QAction* row = m_recentMenu->addAction(ContentPresenter::recentProjectTitle(project));
        // After the menu has closed: the save prompt is modal.
        connect(row, &QAction::triggered, this, [this, project] {
            QTimer::singleShot(0, this, [this, project] { m_flow.openRecent(project); });
        });
    }
}

void ContentView::refreshShortcuts()
{
    struct Keyed {
        const char* name;
        StudioShortcutAction action;
        QString help;
    };
    const Keyed keyed[] = {
        {"undo", StudioShortcutAction::undo, QStringLiteral("Undo")},
        {"redo", StudioShortcutAction::redo, QStringLiteral("Redo")},
        {"takeScreenshot", StudioShortcutAction::captureScreenshot, QStringLiteral("Take screenshot")},
        {"save", StudioShortcutAction::save, QStringLiteral("Save project")},
        {"export", StudioShortcutAction::export_, QStringLiteral("Export video")},
        {"inspector", StudioShortcutAction::inspector, QStringLiteral("Show or hide inspector")},
    };
    for (const Keyed& k : keyed)
        action(QString::fromLatin1(k.name))->setToolTip(m_preferences.help(k.help, k.action));
    // Undo and redo keys belong to the hidden commands, not to the toolbar items.
    for (const auto& [name, act] : {std::pair{"save", StudioShortcutAction::save},
                                    std::pair{"export", StudioShortcutAction::export_},
                                    std::pair{"inspector", StudioShortcutAction::inspector},
                                    std::pair{"openVideo", StudioShortcutAction::openVideo},
                                    std::pair{"openImage", StudioShortcutAction::openImage},
                                    std::pair{"openProject", StudioShortcutAction::openProject}})
        action(QString::fromLatin1(name))->setShortcut(commandShortcut(m_preferences, act));

    // These are gathered fresh on each call, so the hidden commands' enabled state follows the
    // editor, recorder, exporter and selection.
    HiddenCommandInputs in;
    in.movieOpen = m_editor.document().movieURL().has_value();
    in.recorderBusy = m_session.recorderState().isBusy();
    in.isExporting = m_editor.exporter().isExporting();
    in.canUndo = m_editor.document().canUndo();
    in.canRedo = m_editor.document().canRedo();
    in.hasSelection = m_state.selectedPoint().has_value();
    for (auto& [command, hidden] : m_hidden) {
        // Delete goes with the delete command, wherever the user bound that command.
        if (command == HiddenCommand::deleteZoom)
            hidden->setShortcuts(deleteCommandKeys(m_preferences));
        else
            hidden->setShortcut(commandShortcut(m_preferences, shortcutAction(command)));
        // The qualification is needed because QWidget::isEnabled would otherwise hide the free
        // function.
        hidden->setEnabled(sablewick::isEnabled(command, in));
    }
    action(QStringLiteral("cancelPlacement"))->setEnabled(m_state.isPlacingFocus());
}

}  // namespace sablewick
