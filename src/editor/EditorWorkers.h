#pragma once

#include "platform/system/PoolTask.h"

#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sablewick {

// The editor's own workers, apart from the application's shared pool: an export that runs for
// minutes must never hold up reading the next movie or its thumbnails.
//
// They end before the application object goes: a worker still running then would use Qt (image
// scaling's own thread pool, the event queue) while it is torn down, and crash the process on the
// way out. The quit waits for them with the rest of its work (QuitWork), after the owners still
// there have cancelled their tasks (QuitWork::cancelAtQuit). Main thread only.
QThreadPool& editorWorkers();

// The tasks one owner runs on the editor's workers. A task reaches the services its owner was
// given (the movie inspector, the decoders), which are only promised to outlive the owner; so the
// owner cancels its tasks and waits here for those still running before it goes, instead of
// leaving them to the wait at the application's end. Tasks poll their cancellation often, so the
// wait is short. start() and waitForDone() from the main thread only.
class WorkerGroup {
public:
    WorkerGroup();
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Runs `task` under `name`; whatever it throws ends it there and goes to `failed` on the
    // worker's thread (see startPoolTask), which reports it as the task's failure.
    void start(StaticText name, std::function<void()> task, std::function<void(const std::string&)> failed);
    void waitForDone();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace sablewick
