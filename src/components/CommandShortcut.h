#pragma once

#include "preferences/StudioShortcutAction.h"

#include <QKeySequence>
#include <QList>

namespace sablewick {

class AppPreferences;

// The keyboard shortcut a command carries now: its effective binding, or none while the settings
// window records a shortcut (so the keys reach the recorder) or when the user removed it.
QKeySequence commandShortcut(const AppPreferences& preferences, StudioShortcutAction action);

// The keys of the command that deletes the selection: its binding and, as on any Linux desktop,
// the Delete key beside it, whatever the binding is. None while the command has no binding (the
// user removed it, or a shortcut is being recorded); Delete is left out when the user gave it to
// another command.
QList<QKeySequence> deleteCommandKeys(const AppPreferences& preferences);

}  // namespace sablewick
