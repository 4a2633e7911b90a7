/*
 * Turns recovery-copy requests into writes for the NewestCopyWriter. Each write makes the copy's
 * folder, then writes the project. Each failure string comes back here to be logged and reduced to
 * a bool for the caller.
 */
#include "editor/RecoveryWriter.h"

#include "document/DocumentError.h"
#include "editor/EditorLog.h"

#include <QDir>
#include <QFileInfo>

namespace sablewick {

namespace {

// Throws DocumentError when the folder cannot be made; mkpath also returns true when the folder
// already exists.
void writeCopy(const QString& path, const FocusProject& project)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DocumentError(DocumentError::Kind::io, "The folder of the recovery copy cannot be made.");
    ProjectFile::writeRecovery(path, project);
}

// The user hears only that the copy failed; its reason goes to the log.
bool written(const QString& path, const std::optional<std::string>& failure)
{
    if (failure)
        qCWarning(lcEditor).noquote() << "The recovery copy" << path << "could not be written:"
                                      << QString::fromStdString(*failure);
    return !failure;
}

}  // namespace

void RecoveryWriter::write(const QString& path, FocusProject project, Outcome outcome)
{
    // The project is moved into the write lambda so that it holds its own copy; path is captured
    // by value in both lambdas because they run after this call returns.
    m_writer.write([path, project = std::move(project)] { writeCopy(path, project); },
                   [path, outcome = std::move(outcome)](const std::optional<std::string>& failure) {
                       const bool ok = written(path, failure);
                       if (outcome)
                           outcome(ok);
                   });
}

bool RecoveryWriter::writeNow(const QString& path, const FocusProject& project)
{
    return written(path, m_writer.writeNow([&] { writeCopy(path, project); }));
}

void RecoveryWriter::finish()
{
    m_writer.finish();
}

}  // namespace sablewick
