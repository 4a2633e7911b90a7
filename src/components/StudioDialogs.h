#pragma once

#include "components/FilePanelFolders.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

class QWidget;

namespace sablewick {

// One entry of a file panel's type list: "MPEG-4 movie" with its name patterns.
struct FileTypeFilter {
    QString name;
    QStringList patterns;  // "*.mp4"; "*" for any file
    bool operator==(const FileTypeFilter&) const = default;
};

struct OpenPanelRequest {
    QString title;
    std::vector<FileTypeFilter> types;
    FilePanelKind kind = FilePanelKind::movies;  // where the panel opens
};

struct SavePanelRequest {
    QString title;
    std::vector<FileTypeFilter> types;
    QString proposedName;
    QString defaultSuffix;  // added when the user types a name without it
    FilePanelKind kind = FilePanelKind::movies;  // where the panel opens
    QString folder;  // where it opens instead (the folder the file already lies in); empty for none
};

// A question with its buttons in the order given; the first is the default.
struct AlertRequest {
    QString message;
    QString informativeText;
    QStringList buttons;
    int cancelButton = -1;  // the button Escape chooses
};

// The main window's modal dialogs, behind one interface so that tests script the user's answers.
// Each call returns once the user has answered; the window stays drawn meanwhile.
class StudioDialogs {
public:
    virtual ~StudioDialogs() = default;
    // The chosen file, none when cancelled.
    virtual std::optional<QUrl> runOpenPanel(const OpenPanelRequest& request) = 0;
    virtual std::optional<QUrl> runSavePanel(const SavePanelRequest& request) = 0;
    // The index of the chosen button; none when the alert was dismissed without one.
    virtual std::optional<int> runAlert(const AlertRequest& request) = 0;
    // The file a save panel's answer becomes when the caller writes under another name than the
    // one chosen (a corrected extension): panels of `kind` open in its folder once it is written.
    virtual void willWrite(FilePanelKind, const QUrl&) {}
};

// The desktop's own file dialogs and message boxes, modal over `parent`. Every file panel of the
// application is one of these: each opens where `folders` says and tells it the file chosen (a
// file to write counts once it has been written).
class QtStudioDialogs final : public StudioDialogs {
public:
    explicit QtStudioDialogs(QWidget* parent, FilePanelFolders& folders = FilePanelFolders::shared());
    std::optional<QUrl> runOpenPanel(const OpenPanelRequest& request) override;
    std::optional<QUrl> runSavePanel(const SavePanelRequest& request) override;
    std::optional<int> runAlert(const AlertRequest& request) override;
    void willWrite(FilePanelKind kind, const QUrl& file) override;

private:
    QWidget* m_parent;
    FilePanelFolders& m_folders;
};

// The name filter line of one type: "MPEG-4 movie (*.mp4 *.m4v)".
QString nameFilter(const FileTypeFilter& type);

// Whether `written`, the file chosen in a save panel with its name corrected to carry its type's
// extension, may be written. The panel asked before replacing the name that was typed, not this
// one, so the user is asked here before it replaces a file; true at once when nothing changed.
bool mayWriteCorrected(StudioDialogs& dialogs, FilePanelKind kind, const QUrl& chosen, const QUrl& written);

}  // namespace sablewick
