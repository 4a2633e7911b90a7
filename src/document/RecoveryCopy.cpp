/*
 * Moves a recovery copy that cannot be read aside with moveFileAside, logs a warning either way,
 * and returns whether it moved along with the notice for the user.
 */
#include "document/RecoveryCopy.h"

#include "document/DocumentLog.h"
#include "platform/system/FileAside.h"

#include <QDateTime>

namespace sablewick::RecoveryCopy {

SetAside setAside(const QString& path, const std::string& reason, const QString& edit)
{
    const QString note = QStringLiteral("unreadable %1")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    const FileAsideResult aside = moveFileAside(path, note);
    // If the move fails, the copy stays where it was, so moved is false and the notice gives its
    // old path; takeStockOfRecovery then still reports a recovery copy as available.
    if (!aside) {
        qCWarning(lcDocument).noquote() << "The recovery copy" << path << "cannot be read (" << reason.c_str()
                                        << ") nor moved aside:" << aside.error.c_str();
        return {false, QStringLiteral("The last %1's recovery copy cannot be read, and stays at %2.").arg(edit, path)};
    }
    qCWarning(lcDocument).noquote() << "The recovery copy" << path << "cannot be read (" << reason.c_str()
                                    << "); kept as" << aside.path;
    return {true,
            QStringLiteral("The last %1's recovery copy cannot be read. It is kept as %2.").arg(edit, aside.path)};
}

}  // namespace sablewick::RecoveryCopy
