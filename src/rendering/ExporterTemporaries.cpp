#include "rendering/ExporterTemporaries.h"

#include "platform/system/StandardFolders.h"
#include "rendering/ExportOptions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sablewick::ExporterTemporaries {

namespace {

// The hidden movie's suffixes, as alternatives of a pattern.
QString movieSuffixes()
{
    QStringList suffixes;
    for (const ExportFormat format : EnumCases<ExportFormat>::cases)
        suffixes.append(QRegularExpression::escape(QLatin1Char('.') + fileExtension(format)));
    return suffixes.join(QLatin1Char('|'));
}

}  // namespace

QString computer()
{
    // Derived from the machine id rather than showing it: the id is meant to stay private. A
    // computer without one is told apart by its name. Never destroyed, like the pattern below: a
    // thread that looks for leftovers may still run while the process ends.
    static const QString* const tag = [] {
        QByteArray identity = QSysInfo::machineUniqueId();
        if (identity.isEmpty())
            identity = QSysInfo::machineHostName().toUtf8();
        return new QString(QString::fromLatin1(
            QCryptographicHash::hash("sablewick temporaries " + identity, QCryptographicHash::Sha256).toHex().left(8)));
    }();
    return *tag;
}

QString name(QLatin1String prefix, const QString& suffix)
{
    return prefix + computer() + QLatin1Char('-') + QString::number(::getpid()) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix;
}

std::optional<Owner> owner(const QString& fileName)
{
    static const QRegularExpression* const pattern = [] {
        // One pattern per prefix, each with its own suffixes; the computer and the process id
        // captured in both.
        const QString uuid = QStringLiteral("[0-9A-F]{8}(?:-[0-9A-F]{4}){3}-[0-9A-F]{12}");
        const QString maker = QStringLiteral("([0-9a-f]{8})-([1-9][0-9]{0,9})-");
        return new QRegularExpression(QStringLiteral("^(?|%1%2%3(?:%4)|%5%2%3\\.wav)$")
                                          .arg(QRegularExpression::escape(QString(moviePrefix)), maker, uuid,
                                               movieSuffixes(), QRegularExpression::escape(QString(soundtrackPrefix))));
    }();
    const QRegularExpressionMatch match = pattern->match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 pid = match.captured(2).toLongLong(&ok);
    if (!ok || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return Owner{match.captured(1), pid};
}

bool hasEnded(const Owner& owner)
{
    if (owner.computer != computer() || owner.processId <= 0 || owner.processId > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: a process of someone else, alive.
    return ::kill(static_cast<pid_t>(owner.processId), 0) != 0 && errno == ESRCH;
}

QString soundtrackFolder()
{
    return StandardFolders::cache() + QStringLiteral("/Sablewick");
}

QStringList removeLeftovers(const QString& folder, const std::function<bool()>& stopped)
{
    const auto stopping = [&stopped] { return stopped && stopped(); };
    QStringList removed;
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return removed;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(descriptor), ::closedir);
    if (!directory) {
        ::close(descriptor);
        return removed;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (stopping())
            return removed;
        const std::optional<Owner> maker = owner(QFile::decodeName(entry->d_name));
        if (!maker || !hasEnded(*maker))
            continue;
        // The entry itself, never what a link points at: only a regular file of this user is ours.
        struct stat status {};
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid())
            continue;
        leftovers.emplace_back(entry->d_name);
    }
    // Unlinking removes the entry, whatever may have replaced the file since: it never opens or
    // follows anything.
    for (const std::string& leftover : leftovers) {
        if (stopping())
            break;
        if (::unlinkat(descriptor, leftover.c_str(), 0) == 0)
            removed.append(QFile::decodeName(leftover.c_str()));
    }
    return removed;
}

}  // namespace sablewick::ExporterTemporaries
