#include "screenshots/ImageOpenWorkers.h"

#include "platform/system/PoolTask.h"
#include "platform/system/QuitWork.h"
#include "rendering/ExportJob.h"

#include <QThreadPool>

namespace sablewick::ImageOpenWorkers {
namespace {

// An open runs per model at a time; the others are abandoned ones on their way out.
constexpr int kThreads = 3;

QThreadPool& workers() { return QuitWork::pool("image opens", kThreads); }

}  // namespace

void start(std::shared_ptr<ExportJob> job, std::function<void()> task, std::function<void(const std::string&)> failed)
{
    // The quit cancels the open while it runs: it holds its job, so the job's address names it.
    QuitWork::cancelAtQuit(job.get(), [weak = std::weak_ptr<ExportJob>(job)] {
        if (const std::shared_ptr<ExportJob> running = weak.lock())
            running->cancel();
    });
    startPoolTask(
        workers(), "image open",
        [job, task = std::move(task)] {
            task();
            QuitWork::forget(job.get());
        },
        [job, failed = std::move(failed)](const std::string& reason) {
            QuitWork::forget(job.get());
            if (failed)
                failed(reason);
        });
}

bool waitForDone(int milliseconds) { return workers().waitForDone(milliseconds); }

}  // namespace sablewick::ImageOpenWorkers
