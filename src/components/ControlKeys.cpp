/*
 * Decides who gets a key press: a focused control, a text field or the window's shortcuts.
 * ControlKeyFilter accepts the ShortcutOverride for the keys its control answers, so Qt delivers
 * them to the control as a KeyPress instead of firing a shortcut on the same key, and it turns
 * Return into a Space press on buttons. WindowKeyFilter does the reverse for a line edit, ignoring
 * the override for chords and refused text so the shortcut fires. makeDefaultButton sends Return
 * and Enter on a sheet through the same Space press. Each filter is parented to the widget it
 * watches, so it is destroyed with it.
 */
#include "components/ControlKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

namespace sablewick {
namespace {

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Through the button's own handling of Space, so that one it will not press now stays unpressed.
void pressAsSpace(QAbstractButton* button)
{
    // Both press and release are sent because a Space release clicks only a button that went down
    // on the press; a button whose key handling ignores the press stays unclicked.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &release);
}

class ControlKeyFilter final : public QObject {
public:
    ControlKeyFilter(ControlKeys keys, QWidget* control)
        : QObject(control)
        , m_keys(keys)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The ShortcutOverride comes before the KeyPress, and accepting it is what keeps a window
        // shortcut from taking the key.
        const bool overriding = event->type() == QEvent::ShortcutOverride;
        if (!overriding && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!answers(*key))
            return false;
        if (overriding) {
            event->accept();
            return true;
        }
        // Return presses a button as Space does.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // The other answered keys return false and reach the control's own handler. Only Return on
        // a button is turned into Space here; an auto-repeated Return is swallowed, so holding the
        // key presses once.
        if (!isReturn(key->key()) || !button)
            return false;
        if (!key->isAutoRepeat())
            pressAsSpace(button);
        return true;
    }

private:
    bool answers(const QKeyEvent& key) const
    {
        // The keypad's Enter and arrows carry the keypad modifier; any other modifier makes a
        // different key, which a shortcut may own.
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        switch (m_keys) {
        case ControlKeys::press:
            return key.key() == Qt::Key_Space;
        case ControlKeys::pressOrReturn:
            return key.key() == Qt::Key_Space || isReturn(key.key());
        case ControlKeys::choose:
            return key.key() == Qt::Key_Left || key.key() == Qt::Key_Right;
        }
        // Reached only by a value outside the enum's named cases.
        return false;
    }

    ControlKeys m_keys;
};

// Lets the window's shortcuts have the keys its field makes no text of.
class WindowKeyFilter final : public QObject {
public:
    WindowKeyFilter(std::function<bool(const QString&)> takesText, QLineEdit* field)
        : QObject(field)
        , m_takesText(std::move(takesText))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!forTheWindow(*key))
            return false;
        // Ignoring the override lets Qt try the window's shortcuts, and returning true keeps the
        // field from seeing it.
        event->ignore();
        return true;
    }

private:
    bool forTheWindow(const QKeyEvent& key) const
    {
        // Ctrl+C matches Copy and stays with the field; Ctrl+E matches none of these and goes to
        // the window.
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            for (const QKeySequence::StandardKey editing :
                 {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
                  QKeySequence::SelectAll, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
                  QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::DeleteStartOfWord,
                  QKeySequence::DeleteEndOfWord})
                if (key.matches(editing))
                    return false;
            return true;
        }
        const QString text = key.text();
        // Keys with no text or non-printable text, such as arrows, stay with the field.
        return !text.isEmpty() && text.front().isPrint() && !m_takesText(text);
    }

    std::function<bool(const QString&)> m_takesText;
};

}  // namespace

void giveWindowKeys(QLineEdit* field, std::function<bool(const QString& text)> takesText)
{
    field->installEventFilter(new WindowKeyFilter(std::move(takesText), field));
}

void makeDefaultButton(QWidget* sheet, QAbstractButton* button)
{
    // Return and Enter are separate key codes and need a shortcut each. Auto-repeat is off so
    // holding the key presses once. A hidden button is not pressed.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), sheet);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible())
                pressAsSpace(button);
        });
    }
}

void takeControlKeys(QWidget* control, ControlKeys keys)
{
    // A second call returns here even with different keys, so the first keys stay.
    if (control->findChild<ControlKeyFilter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    control->installEventFilter(new ControlKeyFilter(keys, control));
}

}  // namespace sablewick
