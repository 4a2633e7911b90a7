/*
 * Runs a portal method the asynchronous way the portal's Request protocol needs, and hands its
 * outcome to a callback. request creates a PendingRequest owned by the caller's context and
 * subscribes it to the Response signal on the path predicted from the sender name and a fresh
 * token; only then does it send the call. The call's reply either fails the request with text from
 * failureText, or names the path actually used, to which the subscription moves. Whichever answer
 * comes first finishes the PendingRequest once and deletes it.
 */
#include "platform/wayland/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <atomic>
#include <memory>

namespace sablewick {

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// Receives the Response of one request, then removes itself.
class PendingRequest : public QObject {
    Q_OBJECT

public:
    // A child of `context`: a request whose asker went stops listening with it, answered or not.
    PendingRequest(QString interface, QObject* context, std::function<void(PortalResponse)> done)
        : QObject(context)
        , m_interface(std::move(interface))
        , m_context(context)
        , m_done(std::move(done))
    {
    }

    // Moves the Response subscription to `path`. Calling it again with the same path keeps the
    // existing connection and reports success.
    bool listen(const QString& path)
    {
        if (path == m_path)
            return true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!m_path.isEmpty())
            bus.disconnect(Portal::service, m_path, kRequestInterface, QStringLiteral("Response"), this,
                           SLOT(response(uint, QVariantMap)));
        m_path = path;
        return bus.connect(Portal::service, m_path, kRequestInterface, QStringLiteral("Response"), this,
                           SLOT(response(uint, QVariantMap)));
    }

    // Runs at most once: a later Response, reply error or failure is ignored. The callback is
    // skipped when the context is already gone, and the object deletes itself afterwards in every
    // case.
    void finish(PortalResponse answer)
    {
        if (m_finished)
            return;
        m_finished = true;
        QDBusConnection::sessionBus().disconnect(Portal::service, m_path, kRequestInterface, QStringLiteral("Response"),
                                                 this, SLOT(response(uint, QVariantMap)));
        if (m_context && m_done)
            m_done(std::move(answer));
        deleteLater();
    }

public slots:
    // Maps the portal's response code: 0 is success, 1 cancelled, 2 ended and anything else
    // failed. The last two carry a message naming the screenshot or screen-sharing service.
    void response(uint code, const QVariantMap& results)
    {
        PortalResponse answer;
        answer.results = results;
        if (code == 0) {
            answer.outcome = PortalResponse::Outcome::success;
        } else if (code == 1) {
            answer.outcome = PortalResponse::Outcome::cancelled;
        } else {
            answer.outcome = code == 2 ? PortalResponse::Outcome::ended : PortalResponse::Outcome::failed;
            answer.error = Portal::serviceFailureText(m_interface);
        }
        finish(std::move(answer));
    }

private:
    QString m_interface;
    QPointer<QObject> m_context;
    std::function<void(PortalResponse)> m_done;
    QString m_path;
    bool m_finished = false;
};

// Used with the token to predict the request path, for example
// /org/freedesktop/portal/desktop/request/1_42/sablewick3.
QString senderPart()
{
    // ":1.42" becomes "1_42" in request paths.
    QString name = QDBusConnection::sessionBus().baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

}  // namespace

namespace Portal {

// Each call yields a new name within the process ("sablewick1", "sablewick2", and so on). The
// atomic counter keeps tokens distinct even when asked for from several threads, and session and
// request tokens share it.
QString newToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("sablewick%1").arg(++counter);
}

// Sorts D-Bus error names into four cases: a missing portal, a refusal by the desktop, a missing
// session bus, or any other failure, which quotes the reply's own message.
QString failureText(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ServiceNotFound"))
        return QStringLiteral("Screen capture on Wayland needs the desktop portal: install xdg-desktop-portal and "
                              "the portal of your desktop (xdg-desktop-portal-gnome, xdg-desktop-portal-kde or "
                              "xdg-desktop-portal-wlr).");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NotSupported") ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QLatin1String("org.freedesktop.portal.Error.NotAllowed"))
        return QStringLiteral("The desktop does not allow screen capture: %1").arg(reply.errorMessage());
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("Screen capture on Wayland needs a D-Bus session bus, and there is none.");
    return QStringLiteral("The desktop portal failed: %1").arg(reply.errorMessage());
}

// Used for response codes other than success and cancellation. Only the Screenshot interface is
// named the screenshot service; every other interface is named screen sharing.
QString serviceFailureText(const QString& interface)
{
    const bool screenshot = interface == QLatin1String("org.freedesktop.portal.Screenshot");
    const QString service = screenshot ? QStringLiteral("screenshot service")
                                       : QStringLiteral("screen-sharing service");
    const QString asked = screenshot ? QStringLiteral("taking a screenshot") : QStringLiteral("sharing the screen");
    return QStringLiteral("The desktop's %1 failed at %2; this was no refusal of yours. Check that a portal backend "
                          "for this desktop (xdg-desktop-portal-wlr, xdg-desktop-portal-gnome or "
                          "xdg-desktop-portal-kde) is installed and running.")
        .arg(service, asked);
}

// The callback runs at most once and not after `context` is destroyed. When there is no session
// bus, it runs inside this call.
void request(const QString& interface, const QString& method, const QVariantList& arguments, QVariantMap options,
             QObject* context, std::function<void(PortalResponse)> done)
{
    auto* pending = new PendingRequest(interface, context, std::move(done));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        pending->finish({PortalResponse::Outcome::failed, {},
                         QStringLiteral("Screen capture on Wayland needs a D-Bus session bus, and there is none.")});
        return;
    }
    // The handle_token fixes the request path in advance, and listening starts before the call is
    // sent, so a Response that arrives ahead of the method's reply is still heard.
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    pending->listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(), token));

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // The options map is always the method's last argument.
    QVariantList all = arguments;
    all.append(options);
    call.setArguments(all);
    // The watcher is a child of the PendingRequest, so it goes away with it even if the call never
    // returns.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            pending->finish({PortalResponse::Outcome::failed, {}, failureText(reply)});
            return;
        }
        // Portals older than the handle_token option answer on a path of their own choosing.
        const QDBusPendingReply<QDBusObjectPath> handle = *w;
        if (handle.isValid())
            pending->listen(handle.value().path());
    });
}

}  // namespace Portal
}  // namespace sablewick

#include "PortalRequest.moc"
