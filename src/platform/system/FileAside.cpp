#include "platform/system/FileAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace sablewick {

namespace {

// The name that `note` (and `attempt` past the first) gives the file in its folder.
QString asideName(const QFileInfo& file, const QString& note, int attempt)
{
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString counter = attempt > 1 ? QStringLiteral(" %1").arg(attempt) : QString();
    return QStringLiteral("%1 (%2%3)%4").arg(stem, note, counter, extension);
}

}  // namespace

FileAsideResult moveFileAside(const QString& path, const QString& note)
{
    const QFileInfo file(path);
    constexpr int kAttempts = 100;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QString aside = file.dir().filePath(asideName(file, note, attempt));
        // Atomic and never over another file; QFile::rename would copy (and so open) what it
        // cannot rename.
        if (::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                        RENAME_NOREPLACE)
            == 0)
            return {aside, {}};
        if (errno != EEXIST)
            return {{}, std::strerror(errno)};
    }
    return {{}, "every free name beside it is taken"};
}

}  // namespace sablewick
