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

}  // namespace sablewick::DocumentFile
