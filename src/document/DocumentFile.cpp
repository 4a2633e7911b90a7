#include "document/DocumentFile.h"

#include "document/DocumentError.h"
#include "platform/system/RegularFile.h"

namespace sablewick::DocumentFile {

std::string readBounded(const QString& path, qint64 limit)
{
    try {
        return readRegularFile(path, limit).toStdString();
    } catch (const RegularFileError& e) {
        const auto kind = e.kind() == RegularFileError::Kind::tooLarge ? DocumentError::Kind::tooLarge
                                                                       : DocumentError::Kind::io;
        throw DocumentError(kind, "Could not read " + path.toStdString() + ": " + e.what() + ".");
    }
}

QString withExtension(const QString& path, const QString& extension)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A name that is only ".json" is a hidden file's name, not a type.
    if (name.size() > 5 && name.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        return path;
    return path + extension;
}

QString withTypeExtension(const QString& path, const QStringList& accepted, const QStringList& replaced)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A name that is only an extension (".png") is a hidden file's name, not a type.
    const QString suffix = dot > slash + 1 ? path.mid(dot + 1) : QString();
    if (!suffix.isEmpty() && accepted.contains(suffix, Qt::CaseInsensitive))
        return path;
    const bool replace = !suffix.isEmpty() && replaced.contains(suffix, Qt::CaseInsensitive);
    return (replace ? path.left(dot) : path) + QLatin1Char('.') + accepted.value(0);
}

}  // namespace sablewick::DocumentFile
