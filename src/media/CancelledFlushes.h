#pragma once

#include "platform/system/WorkerThread.h"

#include <memory>

namespace sablewick::CancelledFlushes {

// Keeps the worker of a movie flush whose finish() was cancelled: it has been told to stop and
// ends at the encoder's next packet, which can take a second at large sizes, so the cancel does
// not wait for it.
//
// Nothing runs on by itself: each new one joins those that have ended, the application joins the
// rest before its object goes (a program without one, as it exits), each for a bounded time; one
// still writing to a disk that stopped answering by then is let go, with a warning.
//
// Threading: any thread; one call at a time is made to the workers.
void keep(std::unique_ptr<WorkerThread> worker);

}  // namespace sablewick::CancelledFlushes
