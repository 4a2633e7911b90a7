#include "platform/system/FileCreationMask.h"

#include "platform/system/PlatformLog.h"
#include "platform/system/RegularFile.h"

#include <QByteArray>
#include <QRegularExpression>

namespace sablewick {

mode_t fileCreationMask()
{
    constexpr mode_t kStrictest = 077;
    QByteArray status;
    try {
        status = readRegularFile(QStringLiteral("/proc/self/status"), 64 * 1024);
    } catch (const RegularFileError& error) {
        qCWarning(lcPlatform) << "The umask could not be read from /proc/self/status:" << error.what()
                              << "- new files are kept to their owner";
        return kStrictest;
    }
    static const QRegularExpression line(QStringLiteral("^Umask:\\s*([0-7]{1,4})$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status));
    if (!match.hasMatch()) {
        qCWarning(lcPlatform) << "/proc/self/status names no umask; new files are kept to their owner";
        return kStrictest;
    }
    return static_cast<mode_t>(match.captured(1).toUInt(nullptr, 8) & 0777);
}

}  // namespace sablewick
