#include "app/StudioInstallation.h"

#include "app/AppLog.h"
#include "platform/system/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace sablewick {

namespace {

// A real build-info file is a few dozen bytes; anything far larger is not one.
constexpr qint64 kMaximumBuildInfoSize = 64 * 1024;

}  // namespace

StudioInstallation StudioInstallation::current()
{
    return at(QCoreApplication::applicationFilePath());
}

StudioInstallation StudioInstallation::at(const QString& executable)
{
    StudioInstallation installation;
    installation.executable = executable;
    installation.runningBuild = installation.installedBuild().value_or(QString());
    return installation;
}

QString StudioInstallation::buildInfoPath() const
{
    return QFileInfo(executable).absoluteDir().filePath(buildInfoFileName);
}

std::optional<QString> StudioInstallation::installedBuild() const
{
    // Whatever lies there is opened only as a regular file and read with a bound: a pipe or a
    // device put in its place, even after a look at it, would block the main thread or never end.
    QByteArray text;
    try {
        text = readRegularFile(buildInfoPath(), kMaximumBuildInfoSize);
    } catch (const RegularFileError& e) {
        qCWarning(lcApp) << "The installed build cannot be read from" << buildInfoPath() << ":" << e.what();
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue build = document.object().value(QStringLiteral("build"));
    if (!build.isString())
        return std::nullopt;
    return build.toString();
}

}  // namespace sablewick
