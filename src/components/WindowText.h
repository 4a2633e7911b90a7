#pragma once

#include <QString>

// The fixed texts that both editor windows show.
namespace sablewick::WindowText {

// The subtitle under a window's title while an edit is open.
inline const QString unsavedSubtitle = QStringLiteral("Edits backed up on this computer");
inline const QString savedSubtitle = QStringLiteral("Project saved");

// The title of the save panel that asks where a project goes, whichever window asks.
inline const QString saveProjectPanelTitle = QStringLiteral("Save project");

// A file whose name was given the extension of its type would replace another file.
inline const QString replaceCorrectedMessage = QString::fromUtf8("“%1” already exists. Do you want to replace it?");
inline const QString replaceCorrectedDetail =
    QStringLiteral("The file is written under this name, with the extension of its type.");
inline const QString replaceButton = QStringLiteral("Replace");
inline const QString cancelButton = QStringLiteral("Cancel");

inline QString editSubtitle(bool hasUnsavedEdits)
{
    return hasUnsavedEdits ? unsavedSubtitle : savedSubtitle;
}

}  // namespace sablewick::WindowText
