/*
 * Carries the main window's file commands from a dialog to the editor document: opening movies,
 * projects, recent projects and drops, saving, exporting, and keeping an unsaved edit before a
 * recording. Every path that would replace the open edit first goes through confirmReplacingEdit,
 * which pauses playback and asks to save, cancel or discard. A discard is remembered as a snapshot
 * in m_discarded, so that keepEditBeforeRecording skips an edit the user has already thrown away.
 * Panels and alerts come from StudioDialogs, the work from EditorModel's document and exporter,
 * and pictures go to MainWindowSession. The static helpers build the file-type filters, the export
 * names and the export paths.
 */
#include "mainwindow/DocumentFlow.h"

#include "components/WindowText.h"
#include "document/DocumentFile.h"
#include "document/Project.h"
#include "editor/EditorModel.h"
#include "mainwindow/DropRoute.h"
#include "mainwindow/MainWindowSession.h"
#include "mainwindow/MainWindowText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace sablewick {

DocumentFlow::DocumentFlow(EditorModel& editor, MainWindowSession& session, StudioDialogs& dialogs)
    : m_editor(editor), m_session(session), m_dialogs(dialogs)
{
}

bool DocumentFlow::confirmReplacingEdit()
{
    // A save asked for a moment ago decides whether anything is left unsaved.
    m_editor.document().finishSaving();
    // Nothing can be lost without an open movie or without unsaved edits, so no prompt is shown.
    if (!m_editor.document().movieURL() || !m_editor.document().hasUnsavedEdits())
        return true;
    m_editor.playback().pausePlayback();
    // Buttons are indexed 0 save, 1 cancel, 2 discard; a dismissed alert gives no value and falls
    // into the cancel branch below.
    const std::optional<int> answer = m_dialogs.runAlert(
        {MainWindowText::savePromptMessage,
         MainWindowText::savePromptDetail,
         {MainWindowText::saveProjectButton, MainWindowText::cancelButton, MainWindowText::discardChangesButton},
         1});
    if (answer == 0)
        return saveProject() && savedNow();
    if (answer != 2)
        return false;
    // Remembers exactly what was thrown away, so that keepEditBeforeRecording can recognise it
    // later.
    m_discarded = snapshot();
    return true;
}

DocumentFlow::EditSnapshot DocumentFlow::snapshot() const
{
    // Movie, settings and events make up the comparison; two snapshots are equal only when all
    // three match.
    return {m_editor.document().movieURL(), m_editor.document().settings(), m_editor.document().events()};
}

void DocumentFlow::startMovieOpen(const QUrl& movie)
{
    // Each open replaces the model's generation itself, so a slower earlier load is dropped.
    m_editor.document().open(movie, std::nullopt);
}

void DocumentFlow::openMovie()
{
    // The prompt comes before the panel, so a cancelled prompt opens no panel at all.
    if (!confirmReplacingEdit())
        return;
    const std::optional<QUrl> url = m_dialogs.runOpenPanel({QStringLiteral("Open video"), movieTypes(), FilePanelKind::movies});
    if (!url)
        return;
    // A picture named in the panel goes to the image editor, as a dropped one does, so a file
    // that only bears an image's name is reported as an unreadable image, not as a video.
    if (isImageFile(*url)) {
        m_discarded.reset();  // the open edit stays: the answer to the prompt no longer applies
        m_session.openImage(*url);
        return;
    }
    startMovieOpen(*url);
}

void DocumentFlow::openProject()
{
    if (!confirmReplacingEdit())
        return;
    if (const std::optional<QUrl> url = m_dialogs.runOpenPanel({QStringLiteral("Open project"), projectOpenTypes(), FilePanelKind::movies}))
        m_editor.document().openProject(*url);
}

void DocumentFlow::openRecent(const QUrl& project)
{
    if (confirmReplacingEdit())
        m_editor.document().openProject(project);
}

// Without a project file yet, this becomes Save As. Otherwise it returns true once the save is
// requested; whether the write succeeded is checked only by savedNow.
bool DocumentFlow::saveProject()
{
    if (!m_editor.document().projectURL())
        return saveProjectAs();
    m_editor.document().saveProject(*m_editor.document().projectURL());
    return true;
}

bool DocumentFlow::savedNow()
{
    m_editor.document().finishSaving();
    return !m_editor.document().hasUnsavedEdits();
}

bool DocumentFlow::saveProjectAs()
{
    // An existing project proposes its own file name, and a new one proposes the default name.
    const QString proposed = m_editor.document().projectURL() ? m_editor.document().projectURL()->fileName()
                                                              : MainWindowText::defaultProjectName;
    const std::optional<QUrl> chosen =
        m_dialogs.runSavePanel({WindowText::saveProjectPanelTitle, projectSaveTypes(), proposed,
                                ProjectFile::extension.mid(1), FilePanelKind::movies});
    if (!chosen)
        return false;
    const QUrl url = QUrl::fromLocalFile(DocumentFile::withExtension(chosen->toLocalFile(), ProjectFile::extension));
    // If mayWriteCorrected refuses the corrected path, the method returns false and nothing is
    // written.
    if (!mayWriteCorrected(m_dialogs, FilePanelKind::movies, *chosen, url))
        return false;
    m_editor.document().saveProject(url);
    return true;
}

void DocumentFlow::exportMovie(const ExportOptions& options)
{
    const std::optional<QUrl> url = m_dialogs.runSavePanel(
        {QStringLiteral("Export video"), exportTypes(options.format), exportFileName(options.format),
         fileExtension(options.format), FilePanelKind::movies});
    if (!url)
        return;
    // The panel's choice may carry a different or missing extension, and exportDestination fits it
    // to the format before the write check.
    const QUrl destination = exportDestination(*url, options.format);
    if (!mayWriteCorrected(m_dialogs, FilePanelKind::movies, *url, destination))
        return;
    m_editor.exporter().export_(destination, options);
}

bool DocumentFlow::drop(const QList<QUrl>& urls)
{
    // Refuses drops while an export runs or the recorder is in a refusing state, as classifyDrop
    // decides. The return value tells the caller whether the drop was taken.
    switch (classifyDrop(urls, m_editor.exporter().isExporting(), m_session.recorderState(), isImageFile)) {
    case DropRoute::refused:
        return false;
    case DropRoute::image:
        // A picture leaves the open edit in place, so no save prompt is shown.
        m_session.openImage(urls.first());
        return true;
    case DropRoute::project:
        if (!confirmReplacingEdit())
            return false;
        m_editor.document().openProject(urls.first());
        return true;
    case DropRoute::movie:
        if (!confirmReplacingEdit())
            return false;
        startMovieOpen(urls.first());
        return true;
    }
    // Reached only for a DropRoute value outside the listed cases.
    return false;
}

std::optional<QUrl> DocumentFlow::keepEditBeforeRecording()
{
    if (!m_editor.document().movieURL())
        return std::nullopt;
    // Pending edits are flushed first, so the snapshot compared below holds the latest changes.
    m_editor.document().flushPendingEdits();
    // An edit unchanged since the user chose to discard it is not kept: discard, then start a
    // recording, and nothing is saved.
    if (m_discarded == snapshot())
        return std::nullopt;
    return keepUnsavedEdit(m_editor);
}

std::optional<QUrl> DocumentFlow::keepUnsavedEdit(EditorModel& editor)
{
    if (!editor.document().movieURL())
        return std::nullopt;
    editor.document().flushPendingEdits();
    if (!editor.document().hasUnsavedEdits())
        return std::nullopt;
    // The copy goes beside the recovery file, and the folder is created if needed; if that fails,
    // nothing is kept.
    const QDir folder = QFileInfo(EditorDocument::recoveryPath()).dir();
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return std::nullopt;
    // Dots replace colons in the time, because a colon is not allowed in file names on every
    // platform.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString path = folder.filePath(QStringLiteral("Edit before recording %1.sablewick.json").arg(stamp));
    // On a name clash, numbers count up from 2, giving "(2)", then "(3)", until a free name is
    // found.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("Edit before recording %1 (%2).sablewick.json").arg(stamp).arg(n));
    const QUrl url = QUrl::fromLocalFile(path);
    editor.document().saveProject(url);
    editor.document().finishSaving();
    // A save that left edits unsaved counts as failed, so no URL is returned for a copy that may
    // be incomplete.
    if (editor.document().hasUnsavedEdits())
        return std::nullopt;
    return url;
}

std::vector<FileTypeFilter> DocumentFlow::movieTypes()
{
    // exportDestination reads the first entry as the full list of movie extensions, so that entry
    // must stay first and complete.
    return {
        {QStringLiteral("Movies and videos"),
         {"*.mp4", "*.m4v", "*.mov", "*.qt", "*.mkv", "*.webm", "*.avi", "*.mpg", "*.mpeg", "*.ts", "*.m2ts", "*.mts",
          "*.wmv", "*.flv", "*.ogv", "*.3gp"}},
        {QStringLiteral("MPEG-4 movie"), {"*.mp4", "*.m4v"}},
        {QStringLiteral("QuickTime movie"), {"*.mov", "*.qt"}},
    };
}

std::vector<FileTypeFilter> DocumentFlow::projectOpenTypes()
{
    return {{QStringLiteral("All files"), {"*"}}};
}

std::vector<FileTypeFilter> DocumentFlow::projectSaveTypes()
{
    // Only project files are offered when saving.
    return {{QStringLiteral("Sablewick project"), {QLatin1Char('*') + ProjectFile::extension}}};
}

std::vector<FileTypeFilter> DocumentFlow::exportTypes(ExportFormat format)
{
    return {{fileTypeName(format), {QStringLiteral("*.") + fileExtension(format)}}};
}

QString DocumentFlow::exportFileName(ExportFormat format)
{
    const std::string_view stored = storedValue(format);
    // The format's stored value, lower-cased, is appended to the default base name.
    return MainWindowText::defaultExportBaseName +
           QString::fromLatin1(stored.data(), static_cast<qsizetype>(stored.size())).toLower();
}

QUrl DocumentFlow::exportDestination(const QUrl& chosen, ExportFormat format)
{
    // These are the extensions withTypeExtension treats as known: GIF plus every movie pattern.
    QStringList known{QStringLiteral("gif")};
    const std::vector<FileTypeFilter> movies = movieTypes();
    for (const QString& pattern : movies.front().patterns)
        known.append(pattern.mid(2));  // "*.mp4"
    QUrl destination = chosen;
    // The path is read fully decoded and set back in decoded mode, so characters such as spaces
    // are not encoded twice.
    destination.setPath(
        DocumentFile::withTypeExtension(chosen.path(QUrl::FullyDecoded), {fileExtension(format)}, known),
        QUrl::DecodedMode);
    return destination;
}

}  // namespace sablewick
