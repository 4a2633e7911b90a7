/*
 * Keeps the system-wide grabs of the three global actions in step with the user's bindings and
 * turns delivered presses into calls of `perform`. The constructor wires the SystemHotKeys
 * callbacks and the preferences' desktop-key check, then registers. registerKeys runs again on
 * every override or capture change, after release, and when an action's unavailability changes.
 * Each run drops every grab, takes the keys anew and publishes one error text per action it could
 * not take. refused later adds to those errors. holdsKeysChanged fires only when m_registered
 * turns empty or non-empty.
 */
#include "app/GlobalStudioShortcuts.h"

#include "app/AppLog.h"
#include "platform/input/SystemHotKeys.h"
#include "platform/x11/X11Error.h"
#include "preferences/AppPreferences.h"

namespace sablewick {

GlobalStudioShortcuts::GlobalStudioShortcuts(AppPreferences& preferences, std::unique_ptr<SystemHotKeys> keys,
                                             Perform perform, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_keys(std::move(keys))
    , m_perform(std::move(perform))
{
    // Ids arriving here are hot-key ids, so id 2 is actions[1], markZoom.
    m_keys->setHandler([this](quint32 id, bool down) { receive(id, down); });
    m_keys->setRefusalHandler([this](quint32 id, const QString& reason) { refused(id, reason); });
    // Descriptions use the same id scheme as grab in registerKeys, so id i+1 names actions[i].
    for (std::size_t i = 0; i < actions.size(); ++i)
        m_keys->setDescription(static_cast<quint32>(i + 1), title(actions[i]));
    // A combination the desktop keeps for itself is refused when assigned, like a conflict,
    // rather than taken and never delivered.
    m_preferences.setDesktopKeyCheck([keys = m_keys.get()](const StudioKeyBinding& binding) {
        return keys->refusal(binding.x11Keysym(), binding.x11Modifiers());
    });
    m_preferences.setSystemWideKeysNote(m_keys->systemWide() ? std::nullopt
                                                             : std::optional<QString>(noSystemWideKeysNote));
    // Any override may change a global binding or collide with one, and a capture under way must
    // free the keys, so either change registers all three anew.
    connect(&m_preferences, &AppPreferences::shortcutOverridesChanged, this, &GlobalStudioShortcuts::registerKeys);
    connect(&m_preferences, &AppPreferences::shortcutCaptureChanged, this, &GlobalStudioShortcuts::registerKeys);
    registerKeys();
}

// The preferences' check holds a raw pointer to m_keys, which dies with this object, so it is
// cleared before anything else.
GlobalStudioShortcuts::~GlobalStudioShortcuts()
{
    m_preferences.setDesktopKeyCheck({});
    m_keys->setHandler({});
    m_keys->setRefusalHandler({});
    m_keys->releaseAll();
}

void GlobalStudioShortcuts::release()
{
    // m_released is never reset, so every later registerKeys grabs nothing and reports no errors.
    m_released = true;
    registerKeys();
}

void GlobalStudioShortcuts::setUnavailable(StudioShortcutAction action, std::optional<QString> reason)
{
    const auto known = m_unavailable.find(action);
    const std::optional<QString> before = known == m_unavailable.end() ? std::nullopt
                                                                       : std::optional<QString>(known->second);
    // An unchanged reason, or none before and after, skips the re-registration.
    if (reason == before)
        return;
    if (reason)
        m_unavailable[action] = *reason;
    else
        m_unavailable.erase(action);
    registerKeys();
}

std::vector<X11KeyChord> GlobalStudioShortcuts::x11Chords(const AppPreferences& preferences)
{
    std::vector<X11KeyChord> chords;
    // If X11Error is thrown, the chords gathered before the throw are still returned.
    try {
        for (const StudioShortcutAction action : actions) {
            const std::optional<StudioKeyBinding> binding = preferences.binding(action);
            if (!binding)
                continue;
            const X11KeyChord chord = x11KeyChord(binding->x11Keysym(), binding->x11Modifiers());
            if (chord.keycode != 0)
                chords.push_back(chord);
        }
    } catch (const X11Error& e) {
        // No server, no typing to leave them out of.
        qCWarning(lcApp) << "The system-wide keys cannot be matched to key codes:" << e.what();
    }
    return chords;
}

void GlobalStudioShortcuts::registerKeys()
{
    // Taken before the grabs are dropped so the signal reflects only a net change.
    const bool held = holdsKeys();
    m_keys->releaseAll();
    m_registered.clear();
    // A key held across the re-grab acts again on its next press, since the set is emptied.
    m_pressed.clear();

    std::map<StudioShortcutAction, QString> errors;
    if (!m_released && !m_preferences.shortcutCapture()) {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const StudioShortcutAction action = actions[i];
            const std::optional<StudioKeyBinding> binding = m_preferences.binding(action);
            if (!binding)
                continue;  // cleared by the user: no key and nothing to report
            const quint32 keysym = binding->x11Keysym();
            const quint32 modifiers = binding->x11Modifiers();
            // The checks run in order: a set unavailable reason, no system-wide keys (silent), the
            // desktop's refusal, then the grab itself.
            if (const auto unavailable = m_unavailable.find(action); unavailable != m_unavailable.end())
                errors[action] = unavailable->second;
            else if (!m_keys->systemWide())
                continue;  // said once for all three, not under every row
            else if (const std::optional<QString> kept = m_keys->refusal(keysym, modifiers))
                errors[action] = *kept;  // it could be grabbed, but would never fire
            else if (m_keys->grab(static_cast<quint32>(i + 1), keysym, modifiers))
                m_registered.insert(action);
            else
                errors[action] = unavailableMessage;
        }
    }
    // The map replaces the old one whole: while capturing or released it is empty, so every row's
    // message goes.
    m_preferences.setRegistrationErrors(std::move(errors));
    if (held != holdsKeys())
        emit holdsKeysChanged();
}

void GlobalStudioShortcuts::refused(quint32 id, const QString& reason)
{
    // Ids outside 1 to 3 are ignored.
    if (id < 1 || id > actions.size())
        return;
    const StudioShortcutAction action = actions[id - 1];
    const bool held = holdsKeys();
    m_registered.erase(action);
    // Merged into the current errors, so other rows' messages stay.
    std::map<StudioShortcutAction, QString> errors = m_preferences.registrationErrors();
    errors[action] = reason;
    m_preferences.setRegistrationErrors(std::move(errors));
    if (held != holdsKeys())
        emit holdsKeysChanged();
}

void GlobalStudioShortcuts::receive(quint32 id, bool down)
{
    if (!down) {
        m_pressed.erase(id);
        return;
    }
    // During a capture a press is neither performed nor recorded; releases still erase.
    if (m_preferences.shortcutCapture())
        return;
    // A key still held (auto-repeat, or a second press without a release) acts only once.
    if (!m_pressed.insert(id).second)
        return;
    // An empty `perform` makes a press a no-op, though the key is still marked pressed.
    if (id >= 1 && id <= actions.size() && m_perform)
        m_perform(actions[id - 1]);
}

}  // namespace sablewick
