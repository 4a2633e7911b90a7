#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace sablewick::DocumentFile {

// The text of a document file the user named, for every format that reads one. Only a regular
// file is read: a named pipe, a device, a folder or a link to one is refused at once (a pipe is
// never waited on), and the read stops one byte past `limit`, whatever size the file claimed or
// grows to meanwhile. Throws DocumentError: tooLarge for more than `limit` bytes, io for any other
// failure; the text is "Could not read PATH: REASON."
std::string readBounded(const QString& path, qint64 limit);

// The path a document is written to when the user typed `path` in a save panel: unchanged when its
// name ends in ".json" (in any case), else with `extension` (".sablewick.json") added, so that a
// name typed bare ("proj") or with some other ending is still known as a document of its kind.
// Panels that add a suffix of their own add only what follows the name's last dot, and not all
// of them add one.
QString withExtension(const QString& path, const QString& extension);

// The path a file of some type is written to when the user typed `path` in a save panel: its name
// always ends in one of `accepted` (extensions without their dot, the first the type's own). A
// name ending in one of them (in any case) is kept; one ending in an extension of `replaced` has
// it replaced ("demo.mp4" becomes "demo.gif"); any other ending is kept and the extension added
// ("take.v2" becomes "take.v2.gif", "demo" becomes "demo.gif").
QString withTypeExtension(const QString& path, const QStringList& accepted, const QStringList& replaced);

}  // namespace sablewick::DocumentFile
