/*
 * Finds bundled music and background files by name by searching an ordered list of root folders
 * and returning the first match as a file URL. The roots are the program's folder, an installed
 * share tree, build-time folders and the working directory, unless a ScopedRoots object replaces
 * them for its lifetime.
 */
#include "document/ResourceLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace sablewick::ResourceLookup {
namespace {

// Function-local static, so the override exists on first use; an empty optional means no override
// is active.
std::optional<QStringList>& overriddenRoots()
{
    static std::optional<QStringList> roots;
    return roots;
}

QString subfolder(Folder folder)
{
    return folder == Folder::music ? QStringLiteral("Music") : QStringLiteral("Backgrounds");
}

QString extension(Folder folder)
{
    return folder == Folder::music ? QStringLiteral("m4a") : QStringLiteral("jpg");
}

}  // namespace

QStringList applicationRoots()
{
    QStringList result;
    const auto add = [&result](const QString& path) {
        if (path.isEmpty())
            return;
        const QString clean = QDir::cleanPath(path);
        // Paths that are the same after cleaning are kept once, in the order they first appear, so
        // a folder reached two ways is searched only once.
        if (!result.contains(clean))
            result.append(clean);
    };
    if (QCoreApplication::instance()) {
        const QString programs = QCoreApplication::applicationDirPath();
        add(programs + QStringLiteral("/Assets"));
        // An installed tree keeps its resources beside its programs' folder, wherever its prefix is.
        add(programs + QStringLiteral("/../share/sablewick/Assets"));
    }
#ifdef SABLEWICK_BUILD_ASSETS_DIR
    add(QStringLiteral(SABLEWICK_BUILD_ASSETS_DIR));
#endif
#ifdef SABLEWICK_INSTALLED_ASSETS_DIR
    add(QStringLiteral(SABLEWICK_INSTALLED_ASSETS_DIR));
#endif
    return result;
}

QStringList roots()
{
    if (overriddenRoots())
        return *overriddenRoots();
    QStringList result = applicationRoots();
    // The working directory is searched last, and only when no override is set.
    result.append(QDir::currentPath() + QStringLiteral("/Assets"));
    return result;
}

std::optional<QUrl> find(Folder folder, const QString& name, const QStringList& roots)
{
    // A name is one file name: never let it climb out of the resource folders.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return std::nullopt;
    // For example, music named Theme becomes Music/Theme.m4a, which is tried under each root in
    // turn.
    const QString relative = subfolder(folder) + QLatin1Char('/') + name + QLatin1Char('.') + extension(folder);
    for (const QString& root : roots) {
        const QFileInfo file(QDir(root).filePath(relative));
        if (file.isFile())
            return QUrl::fromLocalFile(file.absoluteFilePath());
    }
    return std::nullopt;
}

std::optional<QUrl> find(Folder folder, const QString& name)
{
    return find(folder, name, roots());
}

// Keeps the previous override so that a nested scope puts it back when destroyed; scopes must end
// in the reverse order of their creation.
ScopedRoots::ScopedRoots(QStringList roots) : m_previous(overriddenRoots())
{
    overriddenRoots() = std::move(roots);
}

ScopedRoots::~ScopedRoots()
{
    overriddenRoots() = m_previous;
}

}  // namespace sablewick::ResourceLookup
