#pragma once

#include <functional>

class QAbstractButton;
class QLineEdit;
class QString;
class QWidget;

namespace sablewick {

// The keys a focused control answers itself, as on a Linux desktop. While it has the focus they
// go to it and never to a window shortcut on the same key (the editor plays and pauses on Space);
// elsewhere in the window the shortcut keeps them.
enum class ControlKeys {
    // Space presses it: a switch, a toggle, a tile, a swatch, a pop-up.
    press,
    // Space and Return (or Enter) press it: a push button.
    pressOrReturn,
    // Left and Right move the choice: a segmented control, one stop of Tab.
    choose,
};

// Gives `control` those keys for its lifetime; giving them again changes nothing.
void takeControlKeys(QWidget* control, ControlKeys keys);

// Makes `button` the default of `sheet`: Return (or Enter) anywhere in the sheet presses it as Space
// would, so one it will not press now (disabled, busy) stays unpressed. A focused push button
// keeps Return for itself.
void makeDefaultButton(QWidget* sheet, QAbstractButton* button);

// Leaves to the window's shortcuts the keys that `field` makes no text of while it has the focus:
// a chord of Ctrl, Alt or Meta other than the editing keys every field keeps (copy, cut, paste,
// undo, redo, select all, moving and deleting by words), and a key whose text `takesText`
// refuses (Space in a number field). Every other key is the field's.
void giveWindowKeys(QLineEdit* field, std::function<bool(const QString& text)> takesText);

}  // namespace sablewick
