/*
 * Turns the stored key bindings into Qt key sequences for menu commands. While AppPreferences
 * reports a shortcut being recorded, every command gets an empty sequence.
 */
#include "components/CommandShortcut.h"

#include "preferences/AppPreferences.h"

namespace sablewick {

QKeySequence commandShortcut(const AppPreferences& preferences, StudioShortcutAction action)
{
    if (preferences.shortcutCapture())
        return {};
    const std::optional<StudioKeyBinding> binding = preferences.binding(action);
    return binding ? QKeySequence(binding->qtShortcut()) : QKeySequence();
}

QList<QKeySequence> deleteCommandKeys(const AppPreferences& preferences)
{
    const QKeySequence binding = commandShortcut(preferences, StudioShortcutAction::deleteZoom);
    if (binding.isEmpty())
        return {};
    const QKeySequence deleteKey(Qt::Key_Delete);
    // If Delete is itself the binding, listing it twice is avoided.
    if (binding == deleteKey)
        return {binding};
    // For example, with the binding Backspace and Delete bound to another action, only Backspace
    // is returned; if Delete is unbound, both keys are returned.
    for (StudioShortcutAction other : allStudioShortcutActions)
        if (other != StudioShortcutAction::deleteZoom && commandShortcut(preferences, other) == deleteKey)
            return {binding};
    return {binding, deleteKey};
}

}  // namespace sablewick
