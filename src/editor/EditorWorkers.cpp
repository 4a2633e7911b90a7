#include "editor/EditorWorkers.h"

#include "platform/system/PoolTask.h"
#include "platform/system/QuitWork.h"

#include <QThread>

#include <algorithm>

namespace sablewick {

QThreadPool& editorWorkers()
{
    return QuitWork::pool("editor workers", std::max(8, QThread::idealThreadCount()));
}

WorkerGroup::WorkerGroup()
    : m_state(std::make_shared<State>())
{
}

WorkerGroup::~WorkerGroup()
{
    waitForDone();
}

void WorkerGroup::start(StaticText name, std::function<void()> task, std::function<void(const std::string&)> failed)
{
    {
        const std::lock_guard lock(m_state->mutex);
        ++m_state->running;
    }
    // Counted down as the pool lets go of the task, once it has returned or its failure has been
    // reported, so that an owner waiting here also waits for the report.
    const std::shared_ptr<State> running(m_state.get(), [state = m_state](State* s) {
        const std::lock_guard lock(s->mutex);
        --s->running;
        s->idle.notify_all();
    });
    startPoolTask(
        editorWorkers(), name, [running, task = std::move(task)] { task(); },
        [running, failed = std::move(failed)](const std::string& reason) {
            if (failed)
                failed(reason);
        });
}

void WorkerGroup::waitForDone()
{
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return m_state->running == 0; });
}

}  // namespace sablewick
