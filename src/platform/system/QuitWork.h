#pragma once

#include "platform/system/PoolTask.h"
#include "platform/system/WorkerThread.h"

#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

namespace sablewick {

// The work the quit waits for: every thread of ours that may still run as the application object
// goes (the editor's workers, the image opens, the launch's removal of leftovers, an export, a
// cancelled movie flush) belongs here, so that the quit asks all of it to end and waits for it in
// one place, under one bound.
//
// The quit runs by itself as the application object is destroyed (a post routine, registered as
// the first work arrives), before anything of the object goes: every cancel below is called, then
// the pools and workers are waited for, all of them together for kBound at most. Work that has not
// ended by then is let go with a warning that names it: it is inside a call to a peer that stopped
// answering (a disk, a file server), holds only what it owns by reference count, and ends with the
// process. A program without an application object has it run as it exits.
//
// Nothing is waited for under a lock: work handed over during the quit (an export that ends
// cancelled hands over its movie's flush) does not wait for the quit, and is waited for by it,
// within the same bound.
//
// Threading: pool() and finish() on the main thread; the rest on any.
namespace QuitWork {

// A stopped movie flush ends at its encoder's next packet: seconds at most for a slow preset at a
// large size. Longer means that the disk written to stopped answering.
inline constexpr std::chrono::milliseconds kBound(10000);

// The pool of threads named `key`, made with at most `maxThreads` threads on the first call, and
// waited for at the quit. After a quit, the next call makes it afresh.
QThreadPool& pool(StaticText key, int maxThreads);

// `cancel` is called as the quit begins, before anything is waited for: it tells `owner`'s work to
// end soon. It replaces what `owner` had, and stays until forget(owner) or the quit.
void cancelAtQuit(const void* owner, std::function<void()> cancel);
void forget(const void* owner);

// Takes a started worker, which the quit then waits for: `stop` (when given) is called as the quit
// begins, besides the worker's own stop request. A worker that has ended is joined as other work
// is handed over, or at the quit. `what` names it in the warning when it is let go.
void adopt(std::unique_ptr<WorkerThread> worker, StaticText what, std::function<void()> stop = {});

// The quit: cancels, waits for everything within the bound, lets go of what has not ended.
// Whether everything ended. Runs by itself; callable before, to end the work earlier.
bool finish();

// The bound of the next quits; kBound unless changed. For a test, whose machine may be too busy
// for what the bound allows, or which needs a quit that lets work go.
void setBound(std::chrono::milliseconds bound);

}  // namespace QuitWork
}  // namespace sablewick
