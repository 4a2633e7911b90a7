#include "mainwindow/FileManager.h"

#include "mainwindow/MainWindowLog.h"
#include "mainwindow/MainWindowText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace sablewick {

namespace {

// Long enough for a file manager started on demand to take the name and answer.
constexpr int showItemsTimeoutMs = 3000;

// Opens the folder with the desktop's opener and reports whether it succeeded. The process is
// not parented: one that is still running as the program quits is left running, not killed, since
// some openers stay until the window they opened closes.
void openFolder(const QString& folder, const RevealDone& done)
{
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({folder});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // A process that starts ends with finished(), one that cannot start with FailedToStart alone.
    const auto finish = [opener, done, folder](bool shown) {
        if (!shown)
            qCWarning(lcMainWindow) << "The folder" << folder << "was not shown:" << opener->program()
                                    << opener->errorString() << "exit code" << opener->exitCode();
        if (done)
            done(shown ? std::nullopt : std::optional<QString>(folderNotShownNotice(folder)));
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    QObject::connect(opener, &QProcess::finished, opener, [finish](int exitCode, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && exitCode == 0);
    });
    opener->start();
}

}  // namespace

QString folderNotShownNotice(const QString& folder)
{
    return MainWindowText::folderNotShown.arg(QDir::toNativeSeparators(folder));
}

void revealInFileManager(const QUrl& file, RevealDone done)
{
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder, done);
        return;
    }
    // Asynchronous, so that a file manager slow to start never holds up the window; and bounded,
    // so that one that never answers (hung, or a bus that stopped serving) falls back to the
    // folder opener within seconds, not after libdbus's default of 25.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, folder, done] {
        if (QDBusPendingReply<>(*watcher).isError())
            openFolder(folder, done);
        else if (done)
            done(std::nullopt);
        watcher->deleteLater();
    });
}

}  // namespace sablewick
