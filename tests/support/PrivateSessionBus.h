#pragma once

#include "support/EndsWithTest.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace sablewick::test {

// A session bus of the test's own (dbus-daemon --session), so that processes of the test can find
// each other and the services the bus starts on demand end with it.
class PrivateSessionBus {
public:
    // `none`: the bus starts no service on demand. A test that serves a fake of an installed
    // service needs it, or a call made before the fake is up starts the real one, which may then
    // take the name first.
    enum class Activation { services, none };

    explicit PrivateSessionBus(Activation activation = Activation::services)
    {
        QStringList arguments{"--session", "--nofork", "--print-address=1"};
        if (activation == Activation::none) {
            // Only this bus needs a folder: one for its configuration and its socket.
            const QTemporaryDir& folder = m_configDir.emplace();
            if (!folder.isValid())
                return;
            QFile config(folder.filePath("bus.conf"));
            if (!config.open(QIODevice::WriteOnly))
                return;
            // No DOCTYPE line: moc, which reads this header too, takes its "//" for a comment.
            config.write(QStringLiteral("<busconfig>\n"
                                        "  <type>session</type>\n"
                                        "  <listen>unix:dir=%1</listen>\n"
                                        "  <auth>EXTERNAL</auth>\n"
                                        "  <policy context=\"default\">\n"
                                        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                        "    <allow eavesdrop=\"true\"/>\n"
                                        "    <allow own=\"*\"/>\n"
                                        "  </policy>\n"
                                        "</busconfig>\n")
                             .arg(folder.path())
                             .toUtf8());
            config.close();
            arguments = {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"};
        }
        // The services it started for the test lose their bus with it, and end.
        endWithTest(m_daemon);
        m_daemon.start("dbus-daemon", arguments);
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The daemon's process, for a test that stops it answering (SIGSTOP) and lets it go on.
    qint64 processId() const { return m_daemon.processId(); }

    QString address;  // empty when the daemon did not start

private:
    std::optional<QTemporaryDir> m_configDir;
    QProcess m_daemon;
};

}  // namespace sablewick::test
