// The portal's word that it closed a screen-cast session, from a stand-in portal on a private
// session bus: the real portal of the test desktop does not close a session at will.
#include "platform/wayland/PortalScreenCast.h"

#include "support/FakePortalThread.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace sablewick {
namespace {

const QString kConnection = QStringLiteral("fake-session-portal");

class SilentPortal : public QObject {
    Q_OBJECT
};

void sendClosed(const QString& session)
{
    QDBusMessage closed =
        QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    closed << QVariantMap();
    QDBusConnection(kConnection).send(closed);
}

bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(PortalSessionClosedTest, TheClosingOfItsOwnSessionIsHeardOnce)
{
    test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8()));
    test::FakePortalThread serving(bus.address, kConnection, [] { return std::make_unique<SilentPortal>(); });
    ASSERT_TRUE(serving.startServing());

    const QString mine = QStringLiteral("/org/freedesktop/portal/desktop/session/1_2/mine");
    const QString other = QStringLiteral("/org/freedesktop/portal/desktop/session/1_2/other");
    int heardMine = 0;
    int heardOther = 0;
    PortalSessionClosedWatch watchMine(mine, [&] { ++heardMine; });
    auto watchOther = std::make_unique<PortalSessionClosedWatch>(other, [&] { ++heardOther; });

    // Signals of one sender arrive in order: once a marker sent last is heard, so is all before it.
    int markers = 0;
    const QString marker = QStringLiteral("/org/freedesktop/portal/desktop/session/1_2/marker");
    auto markerWatch = std::make_unique<PortalSessionClosedWatch>(marker, [&] { ++markers; });
    const auto settle = [&] {
        sendClosed(marker);
        const bool heard = processEventsUntil([&] { return markers == 1; });
        markerWatch = std::make_unique<PortalSessionClosedWatch>(marker, [&] { ++markers; });
        markers = 0;
        return heard;
    };

    // Another session's end is not this one's; then this one ends, twice over, and is heard once.
    sendClosed(other);
    ASSERT_TRUE(settle());
    EXPECT_EQ(heardOther, 1);
    EXPECT_EQ(heardMine, 0);
    sendClosed(mine);
    sendClosed(mine);
    ASSERT_TRUE(settle());
    EXPECT_EQ(heardMine, 1);
    // A watch that went hears nothing.
    watchOther.reset();
    sendClosed(other);
    ASSERT_TRUE(settle());
    EXPECT_EQ(heardOther, 1);
    serving.quit();
    serving.wait();
}

}  // namespace
}  // namespace sablewick

#include "PortalSessionClosedTest.moc"
