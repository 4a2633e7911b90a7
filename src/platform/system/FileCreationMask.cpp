#include "platform/system/FileCreationMask.h"

#include "platform/system/PlatformLog.h"
#include "platform/system/RegularFile.h"

#include <QByteArray>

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
    // Read with plain byte searches: a sidecar written as the process exits (its display gone)
    // asks for the mask after the library's own statics may have gone.
    const QByteArray field("\nUmask:");
    const qsizetype at = status.indexOf(field);
    bool ok = false;
    uint mask = 0;
    if (at >= 0) {
        const qsizetype start = at + field.size();
        const qsizetype end = status.indexOf('\n', start);
        mask = status.mid(start, end < 0 ? -1 : end - start).trimmed().toUInt(&ok, 8);
    }
    if (!ok) {
        qCWarning(lcPlatform) << "/proc/self/status names no umask; new files are kept to their owner";
        return kStrictest;
    }
    return static_cast<mode_t>(mask & 0777);
}

}  // namespace sablewick
