#include "components/WindowActions.h"

#include "components/ControlKeys.h"
#include "components/StudioIcons.h"
#include "components/StudioPaint.h"

#include <QAction>
#include <QIcon>
#include <QChildEvent>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace sablewick {

QAction* makeWindowAction(QWidget* owner, WindowActions& actions, const QString& name, const QString& text,
                          const QString& symbol)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    action->setProperty("symbol", symbol);
    action->setShortcutContext(Qt::WindowShortcut);
    // Added to the owner itself too, so that its keys work whether or not the action is shown.
    owner->addAction(action);
    actions[name] = action;
    return action;
}

QAction* windowAction(const WindowActions& actions, const QString& name)
{
    const auto found = actions.find(name);
    return found == actions.end() ? nullptr : found->second;
}

void tintWindowActionIcons(const WindowActions& actions, const QWidget* widget)
{
    const QColor ink = StudioColors::of(widget).label;
    // Without readable symbols the toolbar's buttons and the menus' items show their words alone.
    const bool readable = studioSymbolsReadable();
    for (const auto& [name, action] : actions) {
        const QString symbol = action->property("symbol").toString();
        if (!symbol.isEmpty())
            action->setIcon(readable ? studioSymbolIcon(symbol, 16, ink, widget->devicePixelRatioF()) : QIcon());
    }
}

namespace {

// Makes the toolbar's buttons keyboard stops, as a desktop's toolbars are (Qt leaves them out of
// the Tab chain), answering the keys a push button does; a click still leaves the focus where it was.
class KeyboardToolButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto* button = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child())) {
                button->setFocusPolicy(Qt::TabFocus);
                takeControlKeys(button, ControlKeys::pressOrReturn);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QToolBar* makeWindowToolbar(QWidget* owner, const QString& objectName)
{
    auto* toolbar = new QToolBar(QStringLiteral("Toolbar"), owner);
    toolbar->setObjectName(objectName);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->installEventFilter(new KeyboardToolButtons(toolbar));
    return toolbar;
}

}  // namespace sablewick
