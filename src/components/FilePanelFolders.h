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
// standard one, and that to the home folder. A file chosen to be written counts only once it has
// been: a folder that refused the write (read-only, full, gone) is not where the next panel
// opens. Main thread only.
class FilePanelFolders {
public:
    // The folders every panel of the application shares.
    static FilePanelFolders& shared();

    QString startFolder(FilePanelKind kind) const;
    // Notes the folder of a file the user chose to open (local files only).
    void remember(FilePanelKind kind, const QUrl& chosen);
    // Notes a file the user chose to write (local files only): its folder is remembered once the
    // file there has been written, that is, exists and is no longer the file that lay there when
    // it was chosen. A later choice of the same kind replaces it.
    void rememberOnceWritten(FilePanelKind kind, const QUrl& chosen);

private:
    // A file's identity and state: a write replaces or changes it.
    struct FileState {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileState&) const = default;
    };
    struct PendingWrite {
        QString path;
        FileState before;
    };
    static FileState stateOf(const QString& path);
    // Remembers the folder of a pending write of `kind` once its file has been written.
    void settle(FilePanelKind kind) const;

    mutable std::map<FilePanelKind, QString> m_last;
    mutable std::map<FilePanelKind, PendingWrite> m_pending;
};

}  // namespace sablewick
