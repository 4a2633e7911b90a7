#include "editor/LeftoverRemoval.h"

#include "editor/EditorLog.h"
#include "platform/system/PoolTask.h"
#include "platform/system/QuitWork.h"
#include "rendering/ExporterTemporaries.h"

#include <QThreadPool>

#include <atomic>
#include <memory>

namespace sablewick::LeftoverRemoval {

void start(QStringList folders)
{
    // The quit asks the removal to stop before its next file; the flag is the removal's own, so
    // one let go at a quit keeps it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QuitWork::cancelAtQuit(stop.get(), [stop] { stop->store(true); });
    startPoolTask(
        QuitWork::pool("leftovers", 1), "leftovers",
        [folders = std::move(folders), stop] {
            for (const QString& folder : folders)
                ExporterTemporaries::removeLeftovers(folder, [&stop] { return stop->load(); });
            QuitWork::forget(stop.get());
        },
        [stop](const std::string& reason) {
            QuitWork::forget(stop.get());
            qCWarning(lcEditor) << "The removal of old export files stopped:" << reason.c_str();
        });
}

}  // namespace sablewick::LeftoverRemoval
