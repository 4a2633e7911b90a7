/*
 * Answers the image editor's questions with Qt panels: choosing a project path, confirming the
 * replacement of an edit and confirming the replacement of a recovered edit. Each panel is placed
 * over the image window while it is visible, and over the editor window otherwise.
 */
#include "app/StudioScreenshotDialogs.h"

#include "app/SablewickLifecycle.h"
#include "components/StudioDialogs.h"
#include "components/WindowText.h"
#include "mainwindow/MainWindowText.h"
#include "screenshots/ScreenshotProject.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace sablewick {

namespace {

QWidget* dialogParent()
{
    // A null or hidden image window falls back to the editor window.
    if (SablewickLifecycle::screenshotWindow && SablewickLifecycle::screenshotWindow->isVisible())
        return SablewickLifecycle::screenshotWindow;
    return SablewickLifecycle::editorWindow;
}

}  // namespace

std::optional<QString> StudioScreenshotDialogs::chooseProjectPath(const QString& proposedName, const QString& folder)
{
    const std::optional<QUrl> chosen =
        QtStudioDialogs(dialogParent())
            .runSavePanel({WindowText::saveProjectPanelTitle,
                           {{QStringLiteral("Screenshot projects"),
                             {QLatin1Char('*') + QLatin1String(ScreenshotProjectFile::extension)}}},
                           proposedName,
                           QLatin1String(ScreenshotProjectFile::extension + 1),
                           FilePanelKind::images,
                           folder});
    // A cancelled panel gives nullopt; otherwise the chosen URL is returned as a local path.
    if (!chosen)
        return std::nullopt;
    return chosen->toLocalFile();
}

ScreenshotDialogs::ReplaceChoice StudioScreenshotDialogs::confirmReplacing()
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), replacePromptText,
                    QMessageBox::NoButton, dialogParent());
    box.setInformativeText(replacePromptDetail);
    QPushButton* save = box.addButton(saveProjectButton, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(discardEditsButton, QMessageBox::DestructiveRole);
    box.addButton(cancelButton, QMessageBox::RejectRole);
    // Save is the default button, so Enter saves. Closing the box any other way matches neither
    // pointer and returns cancel.
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return ReplaceChoice::save;
    if (box.clickedButton() == discard)
        return ReplaceChoice::discard;
    return ReplaceChoice::cancel;
}

ScreenshotDialogs::RecoveryChoice StudioScreenshotDialogs::confirmReplacingRecovery()
{
    const std::optional<int> answer =
        QtStudioDialogs(dialogParent())
            .runAlert({MainWindowText::imageRecoveryTitle,
                       MainWindowText::imageRecoveryPromptDetail,
                       {MainWindowText::continueEditingButton, MainWindowText::cancelButton,
                        MainWindowText::discardChangesButton},
                       1});
    // Answers index the button list: 0, Continue editing, restores, and 2, Discard changes,
    // discards. Index 1 or no answer at all cancels.
    if (answer == 0)
        return RecoveryChoice::restore;
    if (answer == 2)
        return RecoveryChoice::discard;
    return RecoveryChoice::cancel;
}

}  // namespace sablewick
