/*
 * Turns the application's key grabs into a request to the desktop portal's global-shortcuts
 * interface, and relays the desktop's presses back. grab names each key in the portal's trigger
 * notation and queues one bind per event-loop turn. bind opens a session through Portal::request,
 * and bindInSession then asks for every wanted key at once, reporting each one missing from the
 * answer as refused. A generation counter, raised by releaseAll, makes the callbacks of requests
 * still under way do nothing. Activated and Deactivated signals reach one slot, which passes on
 * only ids of the current session.
 */
#include "platform/wayland/PortalHotKeys.h"

#include "platform/system/PlatformLog.h"
#include "platform/wayland/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>

#include <algorithm>
#include <array>

namespace sablewick {

namespace {

// D-Bus interface of the portal's global shortcuts, used for the version probe, both signal
// subscriptions and both requests.
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
// Upper bound, in milliseconds, on the blocking version probe in open(); the calling thread waits
// at most this long when nothing answers.
constexpr int kShortcutsTimeoutMs = 2000;

// X11 modifier masks, as the keys are named.
constexpr quint32 kShift = 1u << 0;
constexpr quint32 kControl = 1u << 2;
constexpr quint32 kAlt = 1u << 3;
constexpr quint32 kSuper = 1u << 6;

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes one shortcut as the (sa{sv}) structure BindShortcuts expects: the id string, then its
// property map. Both operators must keep the same field order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads the same structure back, as found in the shortcuts list of BindShortcuts' results.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace
}  // namespace sablewick

// Lets QVariant and qDBusRegisterMetaType carry the shortcut type; the macro has to sit outside
// every namespace.
Q_DECLARE_METATYPE(sablewick::PortalShortcut)

namespace sablewick {

namespace {

// The keysym names of the keys a binding can hold that are not their own character.
struct NamedKey {
    quint32 keysym;
    const char* name;
};
// Searched before the ranges in keyName; space is listed here because the character range there
// starts above 0x20.
constexpr std::array<NamedKey, 15> kNamedKeys{{{0xff08, "BackSpace"},
                                               {0xff09, "Tab"},
                                               {0xff0d, "Return"},
                                               {0xff1b, "Escape"},
                                               {0xffff, "Delete"},
                                               {0xff50, "Home"},
                                               {0xff57, "End"},
                                               {0xff55, "Prior"},
                                               {0xff56, "Next"},
                                               {0xff51, "Left"},
                                               {0xff52, "Up"},
                                               {0xff53, "Right"},
                                               {0xff54, "Down"},
                                               {0xff63, "Insert"},
                                               {0x20, "space"}}};

// Returns the name the portal's trigger strings use. The table comes first, then F1 to F35 for the
// function-key range (0xffbf gives "F2"), then the printable ASCII character itself (0x72 gives
// "r"). Anything else yields an empty string, which callers treat as unbindable.
QString keyName(quint32 keysym)
{
    for (const NamedKey& key : kNamedKeys) {
        if (key.keysym == keysym)
            return QString::fromLatin1(key.name);
    }
    if (keysym >= 0xffbe && keysym <= 0xffe0)
        return QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    if (keysym > 0x20 && keysym <= 0x7e)
        return QString(QChar(keysym));
    return {};
}

QString shortcutsSessionPath(const QVariant& value)
{
    // Older portals answer with a string, newer ones with an object path.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

}  // namespace

// Probes the portal by reading the interface's version property, blocking up to the timeout. The
// object is built only after a proper reply; no session bus or an error reply yields null.
std::unique_ptr<PortalHotKeys> PortalHotKeys::open()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    QDBusMessage get = QDBusMessage::createMethodCall(
        Portal::service, Portal::path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kShortcutsInterface), QStringLiteral("version")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, kShortcutsTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcPlatform) << "No global shortcuts portal:" << reply.errorMessage();
        return nullptr;
    }
    return std::unique_ptr<PortalHotKeys>(new PortalHotKeys);
}

// Registers the shortcut types with D-Bus before any call marshals them, and subscribes both
// signals to one slot, which tells them apart by member name. A failed subscription is only
// logged: grabs still go to the desktop, but presses are not heard.
PortalHotKeys::PortalHotKeys()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool presses = bus.connect(Portal::service, Portal::path, kShortcutsInterface, QStringLiteral("Activated"),
                                     this, SLOT(shortcutSignal(QDBusMessage)));
    const bool releases = bus.connect(Portal::service, Portal::path, kShortcutsInterface, QStringLiteral("Deactivated"),
                                      this, SLOT(shortcutSignal(QDBusMessage)));
    if (!presses || !releases)
        qCWarning(lcPlatform) << "The shortcuts portal's presses cannot be heard:" << bus.lastError().message();
}

PortalHotKeys::~PortalHotKeys()
{
    closeSession();
}

// Example: keysym 0x72 with modifiers 0xC (kControl | kAlt) gives "CTRL+ALT+r". Modifiers are
// always written in the order CTRL, ALT, SHIFT, LOGO, whatever their bit order, and bits outside
// the four masks are ignored. Shift does not change the key's name, which comes from the keysym as
// given.
QString PortalHotKeys::trigger(quint32 keysym, quint32 modifiers)
{
    const QString key = keyName(keysym);
    if (key.isEmpty())
        return {};
    QString text;
    for (const auto& [mask, name] :
         {std::pair{kControl, "CTRL"}, std::pair{kAlt, "ALT"}, std::pair{kShift, "SHIFT"}, std::pair{kSuper, "LOGO"}}) {
        if (modifiers & mask)
            text += QString::fromLatin1(name) + QLatin1Char('+');
    }
    return text + key;
}

// A key with no name is rejected at once and not stored. Grabbing an id again replaces its
// trigger. Only the first grab of an event-loop turn queues bind, so all grabs of that turn reach
// the desktop in one session.
bool PortalHotKeys::grab(quint32 id, quint32 keysym, quint32 modifiers)
{
    const QString wanted = trigger(keysym, modifiers);
    if (wanted.isEmpty())
        return false;
    m_wanted[id] = wanted;
    if (!m_bindScheduled) {
        m_bindScheduled = true;
        QMetaObject::invokeMethod(this, &PortalHotKeys::bind, Qt::QueuedConnection);
    }
    return true;
}

// Raising the generation first makes callbacks of CreateSession or BindShortcuts still under way
// return without touching the emptied map or the closed session.
void PortalHotKeys::releaseAll()
{
    ++m_generation;
    m_wanted.clear();
    closeSession();
}

// Asks the portal to close the session without waiting for its answer; with no session open it
// does nothing.
void PortalHotKeys::closeSession()
{
    if (m_session.isEmpty())
        return;
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(Portal::service, m_session,
                                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                                      QStringLiteral("Close")),
                                       QDBus::NoBlock);
    m_session.clear();
}

// Clearing the flag first lets a grab made after this point queue a new bind. If everything was
// released before the queued call ran, no session is opened.
void PortalHotKeys::bind()
{
    m_bindScheduled = false;
    if (m_wanted.empty())
        return;
    const quint64 generation = m_generation;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), Portal::newToken());
    Portal::request(kShortcutsInterface, QStringLiteral("CreateSession"), {}, options, this,
                    [this, generation](PortalResponse response) {
                        if (generation != m_generation)
                            return;
                        // The handle is stored before the outcome is checked; an empty handle
                        // counts as failure even when the outcome is success.
                        m_session = shortcutsSessionPath(response.results.value(QStringLiteral("session_handle")));
                        if (response.outcome != PortalResponse::Outcome::success || m_session.isEmpty()) {
                            refuseAll(QStringLiteral("The desktop opened no session for system-wide keys."),
                                      response.error);
                            return;
                        }
                        bindInSession(generation);
                    });
}

// Sends every wanted key under its id written in decimal, with a description and the preferred
// trigger. The empty string is BindShortcuts' parent-window argument, and Portal::request appends
// the options map last.
void PortalHotKeys::bindInSession(quint64 generation)
{
    QList<PortalShortcut> shortcuts;
    for (const auto& [id, trigger] : m_wanted)
        shortcuts.push_back(
            {QString::number(id),
             {{QStringLiteral("description"), descriptionOf(id)}, {QStringLiteral("preferred_trigger"), trigger}}});
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
                                 QString()};
    Portal::request(kShortcutsInterface, QStringLiteral("BindShortcuts"), arguments, {}, this,
                    [this, generation](PortalResponse response) {
                        if (generation != m_generation)
                            return;
                        if (response.outcome != PortalResponse::Outcome::success) {
                            refuseAll(response.outcome == PortalResponse::Outcome::cancelled
                                          ? QStringLiteral("The desktop\u2019s shortcut dialog was closed without "
                                                           "giving this shortcut.")
                                          : QStringLiteral("The desktop did not take the system-wide keys."),
                                      response.error);
                            return;
                        }
                        // A key counts as given when its id appears in the answer, whatever
                        // trigger the desktop chose. Each wanted id that is absent is refused on
                        // its own, whereas a failed or cancelled request refuses all of them with
                        // one reason.
                        QList<PortalShortcut> bound;
                        const QVariant answer = response.results.value(QStringLiteral("shortcuts"));
                        if (answer.canConvert<QDBusArgument>())
                            answer.value<QDBusArgument>() >> bound;
                        for (const auto& [id, trigger] : m_wanted) {
                            const bool given =
                                std::any_of(bound.begin(), bound.end(),
                                            [id = id](const PortalShortcut& s) { return s.id == QString::number(id); });
                            if (!given)
                                deliverRefusal(id,
                                               QStringLiteral("The desktop did not give this shortcut; choose "
                                                              "it in the desktop\u2019s keyboard settings."));
                        }
                    });
}

void PortalHotKeys::refuseAll(const QString& reason, const QString& detail)
{
    // The portal's own words name screen capture; the user is told of keys, the log keeps both.
    qCWarning(lcPlatform) << "Global shortcuts refused:" << reason << detail;
    // Delivery iterates a copy, so changes made to m_wanted while refusals are delivered cannot
    // disturb the loop.
    const std::map<quint32, QString> wanted = m_wanted;
    for (const auto& entry : wanted)
        deliverRefusal(entry.first, reason);
}

// The arguments are the session path, then the shortcut id as a string. deliver is told whether
// the key went down (Activated) or up only when the id parses as a number and is still wanted, and
// the session is this object's current one.
void PortalHotKeys::shortcutSignal(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    // Every session of the bus hears every application's shortcuts.
    const QString session = arguments[0].value<QDBusObjectPath>().path();
    bool number = false;
    const quint32 id = arguments[1].toString().toUInt(&number);
    if (session == m_session && number && m_wanted.count(id))
        deliver(id, message.member() == QLatin1String("Activated"));
}

}  // namespace sablewick
