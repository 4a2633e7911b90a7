#pragma once

#include "recording/CaptureBackendChoice.h"

#include <QString>

// The fixed texts of the main window. The few that name a thing of another desktop say it the
// Linux way here and nowhere else: the file manager is "Files", the machine is "this computer",
// and shortcuts read "Ctrl+V".
namespace sablewick::MainWindowText {

inline const QString productName = QStringLiteral("Sablewick");
inline const QString welcomeSubtitle = QStringLiteral("Your local video studio");

// Status banner.
inline const QString openSettings = QStringLiteral("Open settings");
inline const QString microphoneSettings = QStringLiteral("Microphone settings");
inline const QString quitApplication = QStringLiteral("Quit Sablewick");
inline const QString showExport = QStringLiteral("Show in Files");
// Nothing on the desktop showed the exported file's folder: "%1" is the folder.
inline const QString folderNotShown = QString::fromUtf8("Files could not show the folder “%1”.");

// Update banner.
inline const QString updateReady = QStringLiteral("An update is ready. Your edit can come with you.");
inline const QString saveAndReopen = QStringLiteral("Save & reopen");

// Capture strip.
inline const QString cancelCapture = QStringLiteral("Cancel capture");

// Save-before-replace prompt.
inline const QString savePromptMessage = QStringLiteral("Save this edit before moving on?");
inline const QString savePromptDetail =
    QStringLiteral("Save the project to keep its zooms, canvas and audio settings.");
inline const QString saveProjectButton = QStringLiteral("Save project");
inline const QString cancelButton = QStringLiteral("Cancel");
inline const QString discardChangesButton = QStringLiteral("Discard changes");

// The offers of the edits that an earlier run left, and the prompt before something replaces the
// image edit that waits.
inline const QString recoveryTitle = QStringLiteral("Your last edit is ready");
inline const QString imageRecoveryTitle = QStringLiteral("Your last image edit is ready");
inline const QString recoveryDetail = QStringLiteral("Restore your local backup and keep going.");
inline const QString continueEditingButton = QStringLiteral("Continue editing");
inline const QString continueImageEditName = QStringLiteral("Continue editing the image");
inline const QString imageRecoveryPromptDetail = QStringLiteral("Continue editing it, or discard it and go on.");

// The notice after the last edit was continued from its recovery copy: "Opened " and the movie.
inline const QString openedPrefix = QStringLiteral("Opened ");

// Default file names.
inline const QString defaultProjectName = QStringLiteral("Sablewick Project.sablewick.json");
inline const QString defaultExportBaseName = QStringLiteral("Sablewick Video.");

// Placement bar.
inline const QString placementHint = QStringLiteral("Click the subject to place this zoom");

// Recording permissions alert.
inline const QString permissionsTitle = QStringLiteral("Recording permissions");
// What recording needs of the session: X11 asks nothing; a Wayland desktop asks through its portal
// as each recording starts, and shows other programs' clicks and typing only to the input group.
inline QString permissionsMessage(CaptureSystem system)
{
    if (system == CaptureSystem::x11)
        return QStringLiteral(
            "This desktop asks for no permission: Sablewick can record the screen, clicks and typing as it is. "
            "It records event locations and times, never the text you type.");
    return QStringLiteral(
        "When a recording starts, the desktop asks which screen or window to share. To show clicks and typing "
        "in other programs, your account must be in the input group (sudo usermod -aG input $USER, then log in "
        "again). Sablewick records event locations and times, never the text you type.");
}
inline const QString openScreenRecordingSettings = QStringLiteral("Open Screen Recording Settings");
inline const QString openInputMonitoringSettings = QStringLiteral("Open Input Monitoring Settings");
inline const QString doneButton = QStringLiteral("Done");

// Welcome screen.
inline const QString dropHint =
    QString::fromUtf8("Drop a video, image or project anywhere — or paste an image with Ctrl+V.");
inline const QString emptyProjects =
    QStringLiteral("Saved projects will appear here. Your recordings and edits stay on this computer.");

}  // namespace sablewick::MainWindowText
