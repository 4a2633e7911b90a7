#include "screenshots/ImageOpenWorkers.h"

#include "platform/system/PoolTask.h"
#include "rendering/ExportJob.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace sablewick::ImageOpenWorkers {
namespace {

// An open runs per model at a time; the others are abandoned ones on their way out.
constexpr int kThreads = 3;

struct Workers {
    QThreadPool* pool = nullptr;
    std::vector<std::weak_ptr<ExportJob>> jobs;
};

Workers& workers()
{
    static Workers state;
    return state;
}

void stop()
{
    Workers& state = workers();
    for (const std::weak_ptr<ExportJob>& job : state.jobs)
        if (const std::shared_ptr<ExportJob> running = job.lock())
            running->cancel();
    state.jobs.clear();
    if (state.pool) {
        state.pool->waitForDone();
        delete state.pool;
        state.pool = nullptr;
    }
}

}  // namespace

void start(std::shared_ptr<ExportJob> job, std::function<void()> task, std::function<void(const std::string&)> failed)
{
    Workers& state = workers();
    if (!state.pool) {
        state.pool = new QThreadPool;
        state.pool->setMaxThreadCount(kThreads);
        qAddPostRoutine(stop);
    }
    std::erase_if(state.jobs, [](const std::weak_ptr<ExportJob>& known) { return known.expired(); });
    state.jobs.push_back(job);
    startPoolTask(*state.pool, "image worker", std::move(task), std::move(failed));
}

bool waitForDone(int milliseconds)
{
    QThreadPool* pool = workers().pool;
    return !pool || pool->waitForDone(milliseconds);
}

}  // namespace sablewick::ImageOpenWorkers
