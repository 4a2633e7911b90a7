#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace sablewick {

// What became of a request to show a file: nothing to say when the desktop showed it, else the
// notice that tells the user it could not, naming the folder.
using RevealDone = std::function<void(const std::optional<QString>& notice)>;

// Shows a file selected in the desktop's file manager (the FileManager1 interface on the session
// bus), or its folder through xdg-open where no file manager answers there. Returns at once; the
// answers come in the background, and `done` (may be empty) is called once on the main thread
// with the outcome: a notice when neither showed anything (xdg-open missing or failing). A file
// manager that never answers is given up after a few seconds, and the folder opener tried.
void revealInFileManager(const QUrl& file, RevealDone done = {});

// The notice for a folder that could not be shown.
QString folderNotShownNotice(const QString& folder);

}  // namespace sablewick
