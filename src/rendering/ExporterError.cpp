/*
 * Maps each ExporterError to the fixed message users see, and builds ExporterFailure exceptions
 * that carry an error code with either that message or a custom one, such as an unwritable folder
 * or a full disk.
 */
#include "rendering/ExporterError.h"

namespace sablewick {

QString errorDescription(ExporterError error)
{
    switch (error) {
    case ExporterError::noVideo:
        return QStringLiteral("This file has no video track.");
    case ExporterError::readerUnavailable:
        return QStringLiteral("Could not read the source video.");
    case ExporterError::encoderUnavailable:
        return QStringLiteral("This computer cannot encode the selected format.");
    case ExporterError::writeFailed:
        return QStringLiteral("Could not finish the export.");
    case ExporterError::musicUnavailable:
        return QStringLiteral("The selected music file is missing or unreadable. Choose it again.");
    case ExporterError::cancelled:
        return QStringLiteral("Export cancelled.");
    case ExporterError::sourceOverwrite:
        return QStringLiteral(
            "Choose a different filename. An export cannot replace its source recording.");
    }
    // Reached only for a value that matches none of the cases; the message is then empty.
    return {};
}

// Delegates to the two-argument constructor, so every failure's message passes through the same
// UTF-8 conversion.
ExporterFailure::ExporterFailure(ExporterError error)
    : ExporterFailure(error, errorDescription(error))
{
}

ExporterFailure::ExporterFailure(ExporterError error, const QString& description)
    : std::runtime_error(description.toStdString()), m_error(error)
{
}

ExporterFailure ExporterFailure::folderNotWritable(const QString& folder, const QString& reason)
{
    // %1 is the folder and %2 the system's reason.
    return ExporterFailure(ExporterError::writeFailed,
                           QStringLiteral("Could not write to the folder “%1”: %2.").arg(folder, reason));
}

ExporterFailure ExporterFailure::diskFull(const QString& folder)
{
    // Reported as writeFailed, so callers that switch on error() treat a full disk like any other
    // write failure.
    return ExporterFailure(ExporterError::writeFailed,
                           QStringLiteral("The disk that holds the folder “%1” is full. Free some space and export "
                                          "again.")
                               .arg(folder));
}

}  // namespace sablewick
