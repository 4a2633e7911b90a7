#include "editor/LeftoverRemoval.h"

#include "editor/EditorLog.h"
#include "platform/system/PoolTask.h"
#include "rendering/ExporterTemporaries.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace sablewick::LeftoverRemoval {
namespace {

// Long enough for the removal to notice the stop between two files; a file system that takes
// longer for one file does not answer, and the quit does not wait on it.
constexpr int stopBoundMilliseconds = 2000;

struct Removal {
    QThreadPool* pool = nullptr;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

Removal& removal()
{
    static Removal state;
    return state;
}

void stopRemoval()
{
    Removal& state = removal();
    state.stop->store(true);
    // A pool still busy after the bound is never deleted, since its destructor would wait for it:
    // its thread ends with the process.
    if (state.pool->waitForDone(stopBoundMilliseconds))
        delete state.pool;
    else
        qCWarning(lcEditor)
            << "The removal of old export files did not stop in time and is left to the end of the process.";
    state.pool = nullptr;
    // The removal let go keeps the stop it was given; an application object made afterwards starts
    // afresh.
    state.stop = std::make_shared<std::atomic<bool>>(false);
}

}  // namespace

void start(QStringList folders)
{
    Removal& state = removal();
    if (!state.pool) {
        state.pool = new QThreadPool;
        state.pool->setMaxThreadCount(1);
        qAddPostRoutine(stopRemoval);
    }
    startPoolTask(
        *state.pool, "leftovers",
        [folders = std::move(folders), stop = state.stop] {
            for (const QString& folder : folders)
                ExporterTemporaries::removeLeftovers(folder, [&stop] { return stop->load(); });
        },
        [](const std::string& reason) {
            qCWarning(lcEditor) << "The removal of old export files stopped:" << reason.c_str();
        });
}

}  // namespace sablewick::LeftoverRemoval
