#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sablewick {

class ExportJob;

// The threads that read and decode what the image editor opens, shared by every ScreenshotModel.
//
// A model does not wait for its open when it goes: it cancels the open's job and leaves. The task
// owns all it uses (its inputs and its job by reference count), reaches its model only through a
// pointer that knows when the model has gone, and ends at its next check of the job; its result is
// dropped. The quit cancels every job still running and waits for the threads (QuitWork), so
// that no task uses Qt while it is torn down.
//
// Main thread only.
namespace ImageOpenWorkers {

// Runs `task` on a worker; `job` is the task's cancel, which the quit cancels too.
// Whatever the task throws ends it there and goes to `failed`, on the worker (see startPoolTask).
void start(std::shared_ptr<ExportJob> job, std::function<void()> task,
           std::function<void(const std::string& reason)> failed);

// Waits until no task runs, at most `milliseconds` (negative: without end). Whether none runs.
bool waitForDone(int milliseconds);

}  // namespace ImageOpenWorkers
}  // namespace sablewick
