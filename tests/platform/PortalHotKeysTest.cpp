// System-wide keys through the global shortcuts portal, from a stand-in portal on a private
// session bus: no desktop of the test machine offers that portal (sway's does not), so its
// conversation, its answers and its refusals are reached here.
#include "platform/wayland/PortalHotKeys.h"

#include "support/FakePortalThread.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace sablewick::test {

// One entry of the portal's a(sa{sv}), as the desktop reads it.
struct BoundShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BoundShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BoundShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace sablewick::test

Q_DECLARE_METATYPE(sablewick::test::BoundShortcut)

namespace sablewick {
namespace {

using test::BoundShortcut;

constexpr const char* kShortcutsConnection = "fake-shortcuts-portal";

// What the stand-in portal gives next, and what it was asked.
struct ShortcutsScript {
    QMutex mutex;
    uint bindAnswer = 0;               // the Response code of BindShortcuts
    QStringList given;                 // the ids it binds; empty: every one asked for
    QString session;                   // the last session it opened
    std::vector<BoundShortcut> asked;  // the last shortcuts it was asked to bind
    int binds = 0;
};

QString shortcutsRequest(const QDBusMessage& call, const QVariantMap& options)
{
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(sender, options.value(QStringLiteral("handle_token")).toString());
}

// Answers through a Request's Response, after the call's reply, as a portal with a dialog does.
void respondToShortcuts(QObject* context, const QString& path, uint code, const QVariantMap& results)
{
    QTimer::singleShot(0, context, [path, code, results] {
        QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << code << results;
        QDBusConnection(QString::fromLatin1(kShortcutsConnection)).send(response);
    });
}

class FakeShortcutsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakeShortcutsPortal(ShortcutsScript& script)
        : m_script(script)
    {
    }
    uint version() const { return 1; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call)
    {
        const QString path = shortcutsRequest(call, options);
        QString sender = call.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
        {
            QMutexLocker lock(&m_script.mutex);
            m_script.session = session;
        }
        respondToShortcuts(this, path, 0, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(path);
    }

    // The type is named in full: D-Bus finds the slot by the name moc keeps.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                  const QList<sablewick::test::BoundShortcut>& shortcuts, const QString&,
                                  const QVariantMap& options, const QDBusMessage& call)
    {
        const QString path = shortcutsRequest(call, options);
        QList<BoundShortcut> bound;
        uint answer = 0;
        {
            QMutexLocker lock(&m_script.mutex);
            ++m_script.binds;
            m_script.asked.assign(shortcuts.begin(), shortcuts.end());
            answer = session.path() == m_script.session ? m_script.bindAnswer : 3;
            for (const BoundShortcut& shortcut : shortcuts) {
                if (m_script.given.isEmpty() || m_script.given.contains(shortcut.id))
                    bound.push_back(shortcut);
            }
        }
        respondToShortcuts(this, path, answer, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return QDBusObjectPath(path);
    }

private:
    ShortcutsScript& m_script;
};

// A desktop's signal that a bound shortcut was pressed or let go.
void sendShortcut(const QString& session, const QString& id, bool down)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
        down ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    QDBusConnection(QString::fromLatin1(kShortcutsConnection)).send(signal);
}

bool waitForPortal(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// The portal's keys reach their handlers; what the desktop does not give, or a closed dialog,
// is reported key by key.
class PortalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qDBusRegisterMetaType<BoundShortcut>();
        qDBusRegisterMetaType<QList<BoundShortcut>>();
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8()));
        ASSERT_TRUE(serving.startServing());
        keys = PortalHotKeys::open();
        ASSERT_TRUE(keys);
        keys->setHandler([this](quint32 id, bool down) { events.emplace_back(id, down); });
        keys->setRefusalHandler([this](quint32 id, const QString& reason) { refused[id] = reason; });
        keys->setDescription(1, QStringLiteral("Start / stop recording"));
    }
    int binds()
    {
        QMutexLocker lock(&script.mutex);
        return script.binds;
    }
    QString session()
    {
        QMutexLocker lock(&script.mutex);
        return script.session;
    }

    test::PrivateSessionBus bus{test::PrivateSessionBus::Activation::none};
    ShortcutsScript script;
    test::FakePortalThread serving{bus.address, QString::fromLatin1(kShortcutsConnection),
                                   [this] { return std::make_unique<FakeShortcutsPortal>(script); }};
    std::unique_ptr<PortalHotKeys> keys;
    std::vector<std::pair<quint32, bool>> events;
    std::map<quint32, QString> refused;
};

constexpr quint32 kShiftMask = 1u << 0, kControlMask = 1u << 2, kAltMask = 1u << 3, kSuperMask = 1u << 6;

TEST_F(PortalHotKeysTest, TriggersAreNamedAsTheDesktopNamesThem)
{
    struct Row {
        quint32 keysym;
        quint32 modifiers;
        const char* trigger;
    };
    const Row rows[] = {
        {'r', kControlMask | kAltMask | kSuperMask, "CTRL+ALT+LOGO+r"},
        {'7', kShiftMask | kControlMask, "CTRL+SHIFT+7"},
        {0xffc6, kAltMask, "ALT+F9"},  // F9
        {0xff1b, kControlMask, "CTRL+Escape"},
        {0x20, kSuperMask, "LOGO+space"},
        {0x01000416, kControlMask, ""},  // a key the desktop has no name for here
    };
    for (const Row& row : rows)
        EXPECT_EQ(PortalHotKeys::trigger(row.keysym, row.modifiers), row.trigger) << row.trigger;
    EXPECT_FALSE(keys->grab(9, 0x01000416, kControlMask)) << "a key without a name cannot be asked for";
}

TEST_F(PortalHotKeysTest, TheKeysOfOneTurnAreBoundTogetherAndTheirPressesArrive)
{
    EXPECT_TRUE(keys->systemWide());
    ASSERT_TRUE(keys->grab(1, 'r', kControlMask | kAltMask | kSuperMask));
    ASSERT_TRUE(keys->grab(3, 's', kControlMask | kAltMask | kSuperMask));
    ASSERT_TRUE(waitForPortal([&] { return binds() == 1; }));
    {
        QMutexLocker lock(&script.mutex);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[0].id, "1");
        EXPECT_EQ(script.asked[0].properties.value("preferred_trigger").toString(), "CTRL+ALT+LOGO+r");
        EXPECT_EQ(script.asked[0].properties.value("description").toString(), "Start / stop recording");
        EXPECT_EQ(script.asked[1].id, "3");
    }
    // The keys are live once the bind's answer has come: until a press is heard, press again.
    ASSERT_TRUE(waitForPortal([&] { return !session().isEmpty(); }));
    ASSERT_TRUE(waitForPortal([&] {
        sendShortcut(session(), "1", true);
        return !events.empty();
    }));
    sendShortcut(session(), "1", false);
    ASSERT_TRUE(waitForPortal([&] { return events.back() == std::pair<quint32, bool>(1, false); }));
    events.clear();
    sendShortcut(session(), "1", true);
    sendShortcut("/org/freedesktop/portal/desktop/session/other/app", "3", true);  // another program's
    sendShortcut(session(), "1", false);
    sendShortcut(session(), "3", true);
    ASSERT_TRUE(waitForPortal([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (std::vector<std::pair<quint32, bool>>{{1, true}, {1, false}, {3, true}}));
    EXPECT_TRUE(refused.empty());
}

TEST_F(PortalHotKeysTest, WhatTheDesktopDoesNotGiveIsRefusedKeyByKey)
{
    {
        QMutexLocker lock(&script.mutex);
        script.given = {"1"};
    }
    keys->grab(1, 'r', kControlMask | kAltMask | kSuperMask);
    keys->grab(2, 'm', kControlMask | kAltMask | kSuperMask);
    ASSERT_TRUE(waitForPortal([&] { return refused.size() == 1; }));
    EXPECT_EQ(refused.count(2), 1u);
    EXPECT_FALSE(refused.at(2).isEmpty());

    // The user closes the desktop's dialog: nothing is given, and each key says so.
    refused.clear();
    keys->releaseAll();
    {
        QMutexLocker lock(&script.mutex);
        script.given.clear();
        script.bindAnswer = 1;
    }
    keys->grab(1, 'r', kControlMask | kAltMask | kSuperMask);
    keys->grab(3, 's', kControlMask | kAltMask | kSuperMask);
    ASSERT_TRUE(waitForPortal([&] { return refused.size() == 2; }));
    EXPECT_TRUE(refused.at(1).contains("dialog")) << refused.at(1).toStdString();
}

}  // namespace
}  // namespace sablewick

#include "PortalHotKeysTest.moc"
