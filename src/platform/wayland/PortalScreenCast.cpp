/*
 * Runs the portal's screen-cast handshake as a chain of asynchronous requests. start() creates a
 * session, selectSources() asks for one monitor with a cursor mode the portal offers, and
 * startSession() starts it and then opens the PipeWire remote with a blocking call. Each step
 * either calls the next one from its reply or ends the chain through complete(), which hands the
 * result to m_done at most once. m_session holds the handle from CreateSession until success moves
 * it into a shared PortalScreenCastSession, and while it is still held the PortalScreenCast
 * destructor closes it. PortalScreenCastSession wraps the session's Close method and
 * PortalSessionClosedWatch its Closed signal.
 */
#include "platform/wayland/PortalScreenCast.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace sablewick {

namespace {

constexpr const char* kScreenCastInterface = "org.freedesktop.portal.ScreenCast";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
// These are ScreenCast interface values: source type 1 is a monitor, the cursor modes are the
// flags 1, 2 and 4, and persist mode 2 keeps the permission until the user revokes it.
constexpr uint kMonitor = 1;
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
constexpr uint kCursorMetadata = 4;
constexpr uint kPersistUntilRevoked = 2;
// This is the limit for each blocking call in this file, the property read and OpenPipeWireRemote;
// past it the call returns an error reply, which is treated as no answer.
constexpr int kPropertyTimeoutMs = 2000;

// The portal's cursor modes, none when it does not say.
std::optional<uint> availableCursorModes()
{
    QDBusMessage get = QDBusMessage::createMethodCall(Portal::service, Portal::path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QString::fromLatin1(kScreenCastInterface), QStringLiteral("AvailableCursorModes")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kPropertyTimeoutMs);
    // An error reply, a timeout and an empty reply all count as the portal not saying.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Properties.Get answers with a variant, so the argument is unwrapped from QDBusVariant before
    // the bitmask is read; for example, 7 means all three modes are offered.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

// Reads a D-Bus (ii) structure, the form the portal uses for size and position, into a QPoint; a
// value that is not a D-Bus argument gives none, which is also what a missing key gives.
std::optional<QPoint> pair(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    int x = 0;
    int y = 0;
    argument.beginStructure();
    argument >> x >> y;
    argument.endStructure();
    return QPoint(x, y);
}

// The first stream of a Start response: a(ua{sv}).
std::optional<PortalScreenCastStream> firstStream(const QVariantMap& results)
{
    const QVariant streams = results.value(QStringLiteral("streams"));
    // Without a streams entry the response shared nothing, and the caller reports that as a
    // failure.
    if (!streams.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    std::optional<PortalScreenCastStream> first;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        // Later entries are still read in full, so the array is consumed entry by entry up to
        // endArray; only the first entry is kept.
        if (first)
            continue;
        PortalScreenCastStream stream;
        stream.node = node;
        // The size arrives as a (width, height) pair and stays empty when the portal leaves it
        // out.
        if (const auto size = pair(properties.value(QStringLiteral("size"))))
            stream.size = QSize(size->x(), size->y());
        stream.position = pair(properties.value(QStringLiteral("position")));
        first = stream;
    }
    argument.endArray();
    return first;
}

}  // namespace

PortalScreenCast::PortalScreenCast(QObject* parent) : QObject(parent) {}

// Sends Close without waiting for an answer, so destruction never blocks on the bus.
PortalScreenCastSession::~PortalScreenCastSession()
{
    QDBusMessage close = QDBusMessage::createMethodCall(
        Portal::service, m_handle, QString::fromLatin1(kSessionInterface), QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(close, QDBus::NoBlock);
}

PortalSessionClosedWatch::PortalSessionClosedWatch(QString handle, std::function<void()> closed, QObject* parent)
    : QObject(parent)
    , m_handle(std::move(handle))
    , m_closed(std::move(closed))
{
    // Subscribes to the Closed signal of this session's object; the matching disconnect in the
    // destructor keeps the slot from running on a destroyed watch.
    QDBusConnection::sessionBus().connect(Portal::service, m_handle, QString::fromLatin1(kSessionInterface),
                                          QStringLiteral("Closed"), this, SLOT(sessionClosed(QVariantMap)));
}

PortalSessionClosedWatch::~PortalSessionClosedWatch()
{
    QDBusConnection::sessionBus().disconnect(Portal::service, m_handle, QString::fromLatin1(kSessionInterface),
                                             QStringLiteral("Closed"), this, SLOT(sessionClosed(QVariantMap)));
}

void PortalSessionClosedWatch::sessionClosed(const QVariantMap&)
{
    // std::exchange empties m_closed before the call, so a second Closed signal does nothing.
    if (auto closed = std::exchange(m_closed, nullptr))
        closed();
}

PortalScreenCast::~PortalScreenCast()
{
    // A non-empty m_session means the chain stopped before handing the session out, whether it
    // failed or is still waiting; the temporary session object sends Close as it goes out of
    // scope.
    if (!m_session.isEmpty())
        PortalScreenCastSession closing(m_session);
}

std::optional<bool> PortalScreenCast::offersPointerMetadata()
{
    const std::optional<uint> modes = availableCursorModes();
    if (!modes)
        return std::nullopt;
    // For example, modes 7 gives true, modes 3 gives false, and no answer gives none.
    return (*modes & kCursorMetadata) != 0;
}

void PortalScreenCast::start(const QString& restoreToken, bool showPointer,
                             std::function<void(PortalScreenCastResult)> done)
{
    // The callback and the pointer choice are kept on the object because the later steps run from
    // reply callbacks.
    m_done = std::move(done);
    m_showPointer = showPointer;
    const std::optional<uint> modes = availableCursorModes();
    // Metadata is used only when the portal lists it; an unanswered property read counts as no.
    m_pointerMetadata = modes && (*modes & kCursorMetadata);
    QVariantMap options;
    // The token names the session object the portal creates; its handle comes back as
    // session_handle.
    options.insert(QStringLiteral("session_handle_token"), Portal::newToken());
    Portal::request(kScreenCastInterface, QStringLiteral("CreateSession"), {}, options, this,
                    [this, restoreToken, modes](PortalResponse response) {
                        if (response.outcome != PortalResponse::Outcome::success)
                            return complete({response.outcome, nullptr, std::nullopt, {}, response.error});
                        m_session = response.results.value(QStringLiteral("session_handle")).toString();
                        if (m_session.isEmpty())
                            return complete({PortalResponse::Outcome::failed, nullptr, std::nullopt, {},
                                             QStringLiteral("The desktop portal opened no screen-cast session.")});
                        selectSources(restoreToken, modes);
                    });
}

void PortalScreenCast::selectSources(const QString& restoreToken, std::optional<uint> cursorModes)
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), kMonitor);
    options.insert(QStringLiteral("multiple"), false);
    // Only a mode the portal offers: some cancel the whole session over one they do not know. A
    // portal that names none gets to keep its own default.
    const uint wanted = m_pointerMetadata ? kCursorMetadata : m_showPointer ? kCursorEmbedded : kCursorHidden;
    if (cursorModes && (*cursorModes & wanted))
        options.insert(QStringLiteral("cursor_mode"), wanted);
    // Asks the portal to remember the choice; the token for reusing it comes back from Start as
    // restore_token.
    options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
    // An empty token is left out rather than sent.
    if (!restoreToken.isEmpty())
        options.insert(QStringLiteral("restore_token"), restoreToken);
    Portal::request(kScreenCastInterface, QStringLiteral("SelectSources"),
                    {QVariant::fromValue(QDBusObjectPath(m_session))}, options, this, [this](PortalResponse response) {
                        if (response.outcome != PortalResponse::Outcome::success)
                            return complete({response.outcome, nullptr, std::nullopt, {}, response.error});
                        startSession();
                    });
}

void PortalScreenCast::startSession()
{
    Portal::request(
        kScreenCastInterface, QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {}, this,
        [this](PortalResponse response) {
            if (response.outcome != PortalResponse::Outcome::success)
                return complete({response.outcome, nullptr, std::nullopt, {}, response.error});
            std::optional<PortalScreenCastStream> stream = firstStream(response.results);
            if (!stream)
                return complete({PortalResponse::Outcome::failed, nullptr, std::nullopt, {},
                                 QStringLiteral("The desktop portal shared no display.")});
            // OpenPipeWireRemote answers directly with a file descriptor rather than through a
            // Request, so it is a plain call that blocks the main thread for up to
            // kPropertyTimeoutMs.
            QDBusMessage open = QDBusMessage::createMethodCall(Portal::service, Portal::path, kScreenCastInterface,
                                                               QStringLiteral("OpenPipeWireRemote"));
            open.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
            const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block, kPropertyTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return complete({PortalResponse::Outcome::failed, nullptr, std::nullopt, {}, Portal::failureText(reply)});
            const QDBusUnixFileDescriptor fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            // The descriptor object closes its copy; the stream gets one of its own.
            stream->remote = fd.isValid() ? ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
            // The duplicate is the lowest free descriptor numbered 3 or more, so it is never
            // standard input, output or error, and it closes across exec; a negative value means
            // the descriptor was invalid or fcntl failed.
            if (stream->remote < 0)
                return complete({PortalResponse::Outcome::failed, nullptr, std::nullopt, {},
                                 QStringLiteral("The desktop portal gave no PipeWire connection.")});
            // Tells the consumer whether the pointer was asked for as metadata.
            stream->pointerInMetadata = m_pointerMetadata;
            // Emptying m_session hands the session over, so the destructor no longer closes it;
            // Close is sent when the last copy of the shared pointer goes.
            auto session = std::make_shared<PortalScreenCastSession>(std::exchange(m_session, QString()));
            // restore_token is empty when the portal gives none.
            complete({PortalResponse::Outcome::success, session, stream,
                      response.results.value(QStringLiteral("restore_token")).toString(), {}});
        });
}

void PortalScreenCast::complete(PortalScreenCastResult result)
{
    // std::exchange clears m_done before the call, so each start() reaches its caller at most
    // once, and a callback that calls start() again installs a fresh one.
    if (auto done = std::exchange(m_done, nullptr))
        done(std::move(result));
}

}  // namespace sablewick
