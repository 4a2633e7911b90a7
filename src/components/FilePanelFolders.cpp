#include "components/FilePanelFolders.h"

#include "platform/StandardFolders.h"

#include <QFileInfo>

namespace sablewick {

namespace {

QString standardFolder(FilePanelKind kind)
{
    switch (kind) {
    case FilePanelKind::movies: return StandardFolders::videos();
    case FilePanelKind::images: return StandardFolders::pictures();
    case FilePanelKind::audio: return StandardFolders::music();
    }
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
    const QString folder = QFileInfo(chosen.toLocalFile()).absolutePath();
    if (!folder.isEmpty())
        m_last[kind] = folder;
}

}  // namespace sablewick
