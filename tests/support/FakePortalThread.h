#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace sablewick::test {

// The Request object of a portal call, on which its caller listens for the answer.
inline QDBusObjectPath portalRequestPath(const QDBusMessage& call, const QVariantMap& options)
{
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                               .arg(sender, options.value(QStringLiteral("handle_token")).toString()));
}

// Serves a stand-in for the desktop portal on a bus, from a thread of its own as the portal's own
// process would, so a test thread's blocking calls get their answer. The object is made on that
// thread and gets the whole interface of the portal's path; the connection has the given name,
// by which the stand-in sends its signals.
class FakePortalThread : public QThread {
public:
    using MakePortal = std::function<std::unique_ptr<QObject>()>;

    FakePortalThread(QString address, QString connectionName, MakePortal make)
        : m_address(std::move(address))
        , m_connectionName(std::move(connectionName))
        , m_make(std::move(make))
    {
    }
    // A test that fails halfway still ends the thread before it goes.
    ~FakePortalThread() override
    {
        quit();
        wait();
    }

    // Starts serving; false when the bus or the portal's name could not be had.
    bool startServing()
    {
        start();
        m_ready.acquire();
        return m_serving;
    }

protected:
    void run() override
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
        const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_connectionName);
            const std::unique_ptr<QObject> portal = m_make();
            m_serving = bus.isConnected()
                && bus.registerObject(path, portal.get(),
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
                && bus.registerService(service);
            m_ready.release();
            if (m_serving)
                exec();
            bus.unregisterService(service);
            bus.unregisterObject(path);
        }
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

private:
    QString m_address;
    QString m_connectionName;
    MakePortal m_make;
    QSemaphore m_ready;
    bool m_serving = false;
};

}  // namespace sablewick::test
