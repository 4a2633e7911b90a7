#pragma once

// Answers the next file panel that comes up, as a user would: notes the folder it opened in, then
// chooses a file in it or cancels. Qt's own panels are used, since a desktop's native one is out
// of the test's reach.

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace sablewick::test {

struct FilePanelSeen {
    QString folder;        // where the panel opened
    QString proposedName;  // the name in its name field (a save panel's proposal)
};

// Answers the next modal file panel with `choose`: a path to choose, or empty to cancel. Stops
// watching once it has answered; polls the event loop that the panel runs.
inline void answerNextFilePanel(FilePanelSeen& seen, const QString& choose)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen, choose] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        seen.folder = panel->directory().absolutePath();
        const QStringList selected = panel->selectedFiles();
        seen.proposedName = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
        if (choose.isEmpty()) {
            panel->reject();
            return;
        }
        panel->selectFile(choose);
        // The panel's own Open or Save, as its default button runs it.
        static_cast<QDialog*>(panel)->accept();
    });
    timer->start();
}

}  // namespace sablewick::test
