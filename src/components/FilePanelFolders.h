#pragma once

#include <QString>
#include <QUrl>

#include <map>

namespace sablewick {

// What a file panel deals in; it decides the user's folder the panel first opens in.
enum class FilePanelKind {
    movies,  // movies, exports and projects: the Videos folder
    images,  // pictures and screenshot projects: the Pictures folder
    audio,   // music beds: the Music folder
};

// Where the application's file panels open: in the folder of the last file chosen in a panel of
// the same kind, and before any in the user's own folder for that kind, never in the working
// folder the program happened to start in. A folder that has gone since gives way to the
// standard one, and that to the home folder. Main thread only.
class FilePanelFolders {
public:
    // The folders every panel of the application shares.
    static FilePanelFolders& shared();

    QString startFolder(FilePanelKind kind) const;
    // Notes the folder of a file the user chose (local files only).
    void remember(FilePanelKind kind, const QUrl& chosen);

private:
    std::map<FilePanelKind, QString> m_last;
};

}  // namespace sablewick
