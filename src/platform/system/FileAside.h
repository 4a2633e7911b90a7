#pragma once

#include <QString>

#include <string>

namespace sablewick {

struct FileAsideResult {
    QString path;       // where the file now lies; empty when it could not be moved
    std::string error;  // empty when it was moved
    explicit operator bool() const { return error.empty(); }
};

// Moves whatever lies at `path` out of the way of the next file of that name, to a free name
// beside it with `note` before the last extension: "Session.sablewick.json" with the note
// "unreadable 2026-12-12 23.21.22" becomes "Session.sablewick (unreadable 2026-12-12
// 23.21.22).json", or "... 23.21.22 2).json" when that is taken. Nothing is opened (a named pipe
// or a folder is moved as it is) and no file is ever replaced.
FileAsideResult moveFileAside(const QString& path, const QString& note);

}  // namespace sablewick
