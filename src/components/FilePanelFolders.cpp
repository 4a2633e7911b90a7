/*
 * Remembers, for each panel kind, the folder of the last chosen file, and keeps a chosen write
 * target pending until the file on disk shows it was written. rememberOnceWritten takes a stat
 * snapshot of the target. Each startFolder call first settles that pending write by comparing the
 * snapshot with the file now, then falls back from the remembered folder to the standard one and
 * then to home.
 */
#include "components/FilePanelFolders.h"

#include "platform/system/StandardFolders.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace sablewick {

namespace {

QString standardFolder(FilePanelKind kind)
{
    switch (kind) {
    case FilePanelKind::movies: return StandardFolders::videos();
    case FilePanelKind::images: return StandardFolders::pictures();
    case FilePanelKind::audio: return StandardFolders::music();
    }
    // Reached only by a value outside the enum's named cases.
    return StandardFolders::home();
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

FilePanelFolders& FilePanelFolders::shared()
{
    static FilePanelFolders folders;
    return folders;
}

QString FilePanelFolders::startFolder(FilePanelKind kind) const
{
    settle(kind);
    // A remembered folder that is gone is skipped but kept in the map.
    if (const auto last = m_last.find(kind); last != m_last.end() && isFolder(last->second))
        return last->second;
    if (const QString standard = standardFolder(kind); isFolder(standard))
        return standard;
    return StandardFolders::home();
}

void FilePanelFolders::remember(FilePanelKind kind, const QUrl& chosen)
{
    if (!chosen.isLocalFile())
        return;
    // A file chosen to open drops any pending write of the same kind.
    m_pending.erase(kind);
    const QString folder = QFileInfo(chosen.toLocalFile()).absolutePath();
    if (!folder.isEmpty())
        m_last[kind] = folder;
}

void FilePanelFolders::rememberOnceWritten(FilePanelKind kind, const QUrl& chosen)
{
    if (!chosen.isLocalFile())
        return;
    const QString path = QFileInfo(chosen.toLocalFile()).absoluteFilePath();
    // If the target did not exist yet, the snapshot has exists false, and any later existing file
    // differs from it.
    m_pending[kind] = {path, stateOf(path)};
}

FilePanelFolders::FileState FilePanelFolders::stateOf(const QString& path)
{
    struct stat info {};
    // A failed stat yields the default state, in which exists is false.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

void FilePanelFolders::settle(FilePanelKind kind) const
{
    const auto pending = m_pending.find(kind);
    if (pending == m_pending.end())
        return;
    const FileState now = stateOf(pending->second.path);
    // A missing or unchanged file stays pending, so a later startFolder can still settle it. An
    // overwrite in place changes the size or the modification time.
    if (!now.exists || now == pending->second.before)
        return;
    m_last[kind] = QFileInfo(pending->second.path).absolutePath();
    m_pending.erase(pending);
}

}  // namespace sablewick
