#include "editor/RecoveryWriter.h"

#include "document/DocumentError.h"

#include <QDir>
#include <QFileInfo>

namespace sablewick {

namespace {

void writeCopy(const QString& path, const FocusProject& project)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DocumentError(DocumentError::Kind::io, "The folder of the recovery copy cannot be made.");
    ProjectFile::writeRecovery(path, project);
}

}  // namespace

void RecoveryWriter::write(const QString& path, FocusProject project, Outcome outcome)
{
    m_writer.write([path, project = std::move(project)] { writeCopy(path, project); },
                   [outcome = std::move(outcome)](const std::optional<std::string>& failure) {
                       if (outcome)
                           outcome(!failure);
                   });
}

bool RecoveryWriter::writeNow(const QString& path, const FocusProject& project)
{
    return !m_writer.writeNow([&] { writeCopy(path, project); });
}

void RecoveryWriter::finish()
{
    m_writer.finish();
}

}  // namespace sablewick
