#pragma once

#include <QString>

#include <stdexcept>

namespace sablewick {

// The failures of an export, each with its fixed, user-facing message.
enum class ExporterError {
    noVideo,
    readerUnavailable,
    encoderUnavailable,
    writeFailed,
    musicUnavailable,
    cancelled,
    sourceOverwrite,
};

// The message shown after "Export failed: " (or alone, for a cancel).
QString errorDescription(ExporterError error);

// What the export and the renders that share its job throw. what() is the message in UTF-8.
class ExporterFailure : public std::runtime_error {
public:
    explicit ExporterFailure(ExporterError error);
    // A failure told in words of its own in place of the fixed message.
    ExporterFailure(ExporterError error, const QString& description);
    // The destination's folder would not take the file: `reason` is the system's own words.
    static ExporterFailure folderNotWritable(const QString& folder, const QString& reason);
    // The disk that holds the destination's folder has no room left for the file.
    static ExporterFailure diskFull(const QString& folder);

    ExporterError error() const { return m_error; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    ExporterError m_error;
};

}  // namespace sablewick
