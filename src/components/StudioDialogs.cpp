/*
 * Runs the desktop's file dialogs and message boxes modally and turns their answers into optional
 * results: a chosen URL, or the index of a chosen button. Each dialog is made on the heap over the
 * parent, run with exec(), and checked through a QPointer before it is read or deleted. Open and
 * save panels start where the folder memory says for their kind and hand the chosen file back to
 * it. mayWriteCorrected asks before a renamed save target replaces an existing file, then reports
 * the new name in place of the chosen one.
 */
#include "components/StudioDialogs.h"

#include "components/WindowText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace sablewick {

namespace {

QStringList nameFilters(const std::vector<FileTypeFilter>& types)
{
    QStringList filters;
    for (const FileTypeFilter& type : types)
        filters.append(nameFilter(type));
    return filters;
}

// Modal dialogs live on the heap: a window closed while one is up deletes it with its parent.
std::optional<QUrl> runFileDialog(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    // Acceptance is taken from exec()'s return before the guard is checked.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Already deleted with its parent: nothing may be read from it, and deleting it again would
    // free it twice.
    if (!guard)
        return std::nullopt;
    // Read before the delete, since the selection goes with the dialog.
    const QList<QUrl> urls = dialog->selectedUrls();
    delete dialog;
    if (!accepted || urls.isEmpty())
        return std::nullopt;
    return urls.first();
}

}  // namespace

QString nameFilter(const FileTypeFilter& type)
{
    // e.g. name "Movie" with patterns "*.mp4" and "*.mov" gives "Movie (*.mp4 *.mov)".
    return type.name + QStringLiteral(" (") + type.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool mayWriteCorrected(StudioDialogs& dialogs, FilePanelKind kind, const QUrl& chosen, const QUrl& written)
{
    // The same URL needs no question and no further report: runSavePanel has already passed it to
    // the folder memory.
    if (written == chosen)
        return true;
    // Only an existing file prompts. Button 0 is Replace and 1, Cancel, is also Escape's, so any
    // answer but 0, a dismissed alert (none) included, refuses the write.
    if (QFileInfo::exists(written.toLocalFile())
        && dialogs.runAlert({WindowText::replaceCorrectedMessage.arg(written.fileName()),
                             WindowText::replaceCorrectedDetail,
                             {WindowText::replaceButton, WindowText::cancelButton},
                             1})
            != 0)
        return false;
    // Reports the corrected name so panels of this kind open where it is actually written.
    dialogs.willWrite(kind, written);
    return true;
}

QtStudioDialogs::QtStudioDialogs(QWidget* parent, FilePanelFolders& folders)
    : m_parent(parent)
    , m_folders(folders)
{
}

std::optional<QUrl> QtStudioDialogs::runOpenPanel(const OpenPanelRequest& request)
{
    // Without a folder of its own the panel would open in the working folder.
    auto* dialog = new QFileDialog(m_parent, request.title, m_folders.startFolder(request.kind));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters(request.types));
    const std::optional<QUrl> chosen = runFileDialog(dialog);
    if (chosen)
        m_folders.remember(request.kind, *chosen);
    return chosen;
}

std::optional<QUrl> QtStudioDialogs::runSavePanel(const SavePanelRequest& request)
{
    // The file's own folder while it is still there, else where panels of its kind open.
    const QString folder =
        QFileInfo(request.folder).isDir() ? request.folder : m_folders.startFolder(request.kind);
    auto* dialog = new QFileDialog(m_parent, request.title, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters(request.types));
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->selectFile(request.proposedName);
    const std::optional<QUrl> chosen = runFileDialog(dialog);
    if (chosen)
        m_folders.rememberOnceWritten(request.kind, *chosen);
    return chosen;
}

void QtStudioDialogs::willWrite(FilePanelKind kind, const QUrl& file)
{
    m_folders.rememberOnceWritten(kind, file);
}

std::optional<int> QtStudioDialogs::runAlert(const AlertRequest& request)
{
    // Parented to the window so that closing it during exec() takes the box along; the guard below
    // detects that.
    auto* box = new QMessageBox(m_parent);
    box->setIcon(QMessageBox::Question);
    box->setText(request.message);
    box->setInformativeText(request.informativeText);
    std::vector<QPushButton*> buttons;
    // One role for every button keeps them in the order given whatever the desktop's layout.
    for (const QString& title : request.buttons)
        buttons.push_back(box->addButton(title, QMessageBox::ActionRole));
    // The first button is the default, the one Return chooses.
    if (!buttons.empty())
        box->setDefaultButton(buttons.front());
    // An index outside the buttons, such as the default -1, sets no Escape button.
    if (request.cancelButton >= 0 && request.cancelButton < static_cast<int>(buttons.size()))
        box->setEscapeButton(buttons[static_cast<std::size_t>(request.cancelButton)]);
    QPointer<QMessageBox> guard(box);
    box->exec();
    if (!guard)
        return std::nullopt;
    QAbstractButton* clicked = box->clickedButton();
    // Maps the clicked button back to its position; a box closed without one of these buttons
    // yields none.
    const auto found = std::find(buttons.begin(), buttons.end(), clicked);
    delete box;
    if (found == buttons.end())
        return std::nullopt;
    // e.g. clicking the second of "Replace" and "Cancel" returns 1.
    return static_cast<int>(found - buttons.begin());
}

}  // namespace sablewick
