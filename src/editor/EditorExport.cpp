/*
 * Runs exports of the open edit through an ExportRun and turns each run's ending into the
 * published export URL, the failure text and the banner notice. export_ takes a scene from the
 * source, pauses playback, starts the run and clears the previous outcome; the run's ended signal
 * then reaches finish, which publishes the new one. The folder of each started export is kept in
 * the preferences, newest first and capped at recentExportFolderLimit, so that removeLeftovers can
 * later sweep those folders.
 */
#include "editor/EditorExport.h"

#include "editor/EditorNotice.h"
#include "editor/LeftoverRemoval.h"
#include "platform/system/MainThread.h"
#include "platform/system/Publish.h"
#include "platform/system/PreferencesStore.h"
#include "rendering/ExporterError.h"
#include "rendering/ExporterTemporaries.h"

#include <QFileInfo>

#include <functional>

namespace sablewick {

namespace {

// The preferences key holding the folder list; in an anonymous namespace, so only this file reads
// or writes it.
const QString recentExportFoldersKey = QStringLiteral("recentExportFolders");

}  // namespace

EditorExport::EditorExport(ExportRunner runner, Source source, EditorNotice& notice, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_notice(notice)
    , m_run(std::move(runner))
{
    // The running, progress and cancelling getters read the run directly, so the run's signals are
    // forwarded as this object's own.
    connect(&m_run, &ExportRun::runningChanged, this, &EditorExport::isExportingChanged);
    connect(&m_run, &ExportRun::progressChanged, this, &EditorExport::exportProgressChanged);
    connect(&m_run, &ExportRun::cancellingChanged, this, &EditorExport::isCancellingExportChanged);
    connect(&m_run, &ExportRun::ended, this, &EditorExport::finish);
}

void EditorExport::export_(const QUrl& destination, const ExportOptions& options, std::function<void()> done)
{
    // With a run going or no scene (no movie open) nothing starts and `done` is dropped without
    // running.
    if (m_run.isRunning())
        return;
    std::optional<Scene> scene = m_source.scene();
    if (!scene)
        return;
    m_source.pausePlayback();
    ExportRequest request;
    request.scene = std::move(*scene);
    request.options = options;
    // The folder is remembered only when start reports success.
    if (m_run.start(std::move(request), destination, std::move(done)))
        rememberExportFolder(destination);
    // The previous URL, failure and banner message are cleared whether or not start succeeded.
    setExportURL(std::nullopt);
    m_failure.reset();
    m_notice.set(std::nullopt);
}

void EditorExport::cancelExport()
{
    m_run.cancel();
}

void EditorExport::finish(const QUrl& destination, const ExportOutcome& outcome)
{
    // A finished or cancelled ending leaves no failure; only the failed case sets one.
    m_failure.reset();
    switch (outcome.status) {
    case ExportOutcome::Status::finished:
        setExportURL(destination);
        m_notice.set(QStringLiteral("Exported ") + destination.fileName());
        break;
    case ExportOutcome::Status::cancelled:
        m_notice.set(QStringLiteral("Export cancelled."));
        break;
    case ExportOutcome::Status::failed:
        // A part of the pipeline that failed without words still leaves the user a reason.
        m_failure = outcome.error.trimmed().isEmpty() ? errorDescription(ExporterError::writeFailed) : outcome.error;
        m_notice.fail(QStringLiteral("Export failed: ") + *m_failure);
        break;
    }
}

// A killed export leaves its hidden movie in the destination's folder: the next launch looks there.
void EditorExport::rememberExportFolder(const QUrl& destination)
{
    // Nothing is remembered without a preferences store or for a destination that is not a local
    // file.
    if (!m_source.defaults || !destination.isLocalFile())
        return;
    const QString folder = QFileInfo(destination.toLocalFile()).absolutePath();
    QStringList folders = recentExportFolders(*m_source.defaults);
    // A folder already at the head of the list leaves the store unwritten.
    if (!folders.isEmpty() && folders.front() == folder)
        return;
    // Example: with [/a, /b, /c] stored and an export into /b, removeAll and prepend give [/b, /a,
    // /c]; a ninth distinct folder would push the oldest past the limit of 8, and mid drops it.
    folders.removeAll(folder);
    folders.prepend(folder);
    folders = folders.mid(0, recentExportFolderLimit);
    m_source.defaults->setValue(recentExportFoldersKey, folders);
}

QStringList EditorExport::recentExportFolders(const PreferencesStore& defaults)
{
    // Anything but a list of absolute paths counts as no list.
    const QVariant stored = defaults.value(recentExportFoldersKey);
    if (stored.typeId() != QMetaType::QVariantList)
        return {};
    QStringList folders;
    for (const QVariant& entry : stored.toList()) {
        // One non-string or relative entry discards the whole list, not only that entry.
        if (entry.typeId() != QMetaType::QString || !entry.toString().startsWith(QLatin1Char('/')))
            return {};
        folders.append(entry.toString());
    }
    // A stored list longer than the limit is read as its first eight entries.
    return folders.mid(0, recentExportFolderLimit);
}

void EditorExport::removeLeftovers(const PreferencesStore& defaults)
{
    QStringList folders = recentExportFolders(defaults);
    // The soundtrack temporaries folder goes first, ahead of the remembered export folders.
    folders.prepend(ExporterTemporaries::soundtrackFolder());
    LeftoverRemoval::start(std::move(folders));
}

void EditorExport::setExportURL(std::optional<QUrl> url)
{
    publish(m_exportURL, std::move(url), std::bind_front(&EditorExport::exportURLChanged, this));
}

}  // namespace sablewick
