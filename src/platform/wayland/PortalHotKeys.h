#pragma once

#include "platform/input/SystemHotKeys.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

namespace sablewick {

// System-wide keys through the desktop portal's global shortcuts, where the Wayland desktop
// offers them. The desktop has the last word: it may show a dialog of its own, give another key
// than the one asked for, or none, so a grab is only a wish. The grabs asked for in one turn of
// the event loop go to the desktop as one session; a key that it does not give is reported
// through the refusal handler. Releasing closes the session.
//
// Main thread only (the portal answers through the event loop).
class PortalHotKeys final : public QObject, public SystemHotKeys {
    Q_OBJECT

public:
    // None when the session bus has no portal with global shortcuts.
    static std::unique_ptr<PortalHotKeys> open();
    ~PortalHotKeys() override;

    bool grab(quint32 id, quint32 keysym, quint32 modifiers) override;
    void releaseAll() override;

    // The shortcut's trigger in the desktop's notation ("CTRL+ALT+r"), empty for a key it has
    // no name for.
    static QString trigger(quint32 keysym, quint32 modifiers);

public slots:
    // The desktop's word that a shortcut went down (Activated) or up (Deactivated): a session,
    // a shortcut's id, a time and options (public: D-Bus finds only such slots).
    void shortcutSignal(const QDBusMessage& message);

private:
    PortalHotKeys();
    void bind();
    void bindInSession(quint64 generation);
    void refuseAll(const QString& reason, const QString& detail);
    void closeSession();

    std::map<quint32, QString> m_wanted;  // id -> trigger, for the next session
    QString m_session;
    quint64 m_generation = 0;  // a release makes every answer still under way stale
    bool m_bindScheduled = false;
};

}  // namespace sablewick
