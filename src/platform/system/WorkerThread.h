#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace sablewick {

// What an exception caught on a worker thread says, for a notice: its own words where it has
// any, else `otherwise`.
inline std::string exceptionReason(const std::exception_ptr& caught, const char* otherwise)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return otherwise;
    }
}

// The top of a worker thread: runs `body`, and whatever it throws ends it there, its reason handed
// to `failed` (when there is one) on this thread, instead of ending the process. False when it threw.
template <typename Body>
bool runCatchingAll(Body&& body, const char* otherwise, const std::function<void(const std::string&)>& failed)
{
    std::string reason;
    try {
        body();
        return true;
    } catch (...) {
        reason = exceptionReason(std::current_exception(), otherwise);
    }
    if (failed)
        failed(reason);
    return false;
}

// A thread of our own, every one the same shape: named for the system, a stop request and a wake
// that end its waits at once, a join, and a top that catches whatever the body throws and keeps
// it as this worker's failure instead of ending the process.
//
//     m_worker.start("prefs writer", [this] {
//         while (m_worker.wait())  // woken, or false once a stop is asked
//             writePending();
//     }, [this](const std::string& reason) { ... });
//     ...
//     m_worker.wake();   // after handing it work
//     m_worker.stop();   // asks it to end, wakes it and joins (the destructor does too)
//
// A wake is kept until the body's next wait, so one that comes between the body's look at its work
// and its wait is not lost. Declare the worker after the members its body uses: it goes first.
//
// A body that waits on a peer it cannot wake (a library call over a bus) is stopped with
// stopWithin() instead: its owner is not held up for ever by a peer that has died.
//
// Threading: start, stop, stopWithin and join on the owner's thread; wake and requestStop on any;
// wait, waitUntil and stopRequested on the worker's.
class WorkerThread {
public:
    using Failed = std::function<void(const std::string& reason)>;
    using Clock = std::chrono::steady_clock;

    WorkerThread();
    ~WorkerThread();  // stop()
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread named `name` (the system keeps 15 bytes). Whatever it throws
    // ends it: the reason (`otherwise` for an exception without words) becomes failure() and
    // goes to `failed`, on the worker's thread. The body is freed on the worker's thread as it
    // ends, so it may hold what owns this worker. A worker joined before starts afresh.
    void start(const char* name, std::function<void()> body, Failed failed = {},
               std::string otherwise = "The worker stopped unexpectedly.");

    // A thread runs or has run and is not yet joined or let go.
    bool started() const { return m_thread.joinable(); }
    // The calling thread is this worker's (a worker cannot join itself).
    bool runsHere() const;

    // Asks the body to end and wakes it; does not wait for it.
    void requestStop();
    // Ends a wait of the body (now, or its next one).
    void wake();
    // Waits until the body has ended; nothing when nothing runs. Called from the body itself, it
    // throws std::logic_error (the body's failure; from a destructor, the end of the process):
    // it could only wait for ever. Only as the body's captures are freed, after it returned, does
    // its own thread let it go.
    void join();
    // requestStop() and join().
    void stop();
    // requestStop(), and a join for at most `bound`: a body that has not ended by then (one stuck
    // in a call to a peer that has died) is let go, and false returned. It still sees the stop
    // through this worker, so the worker must live while the body runs (the body holds its
    // owner), and is started again only once that body no longer uses it. The body keeps what it
    // holds until it ends.
    bool stopWithin(std::chrono::milliseconds bound);

    bool stopRequested() const;
    // Sleeps until woken since the last wait or a stop is asked; false once a stop is asked.
    bool wait();
    // The same, until `deadline` at most.
    bool waitUntil(Clock::time_point deadline);
    template <typename Rep, typename Period>
    bool waitFor(std::chrono::duration<Rep, Period> timeout)
    {
        return waitUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout));
    }

    // The last body started has returned or thrown, and let go of what it held: a join waits
    // only for its thread's exit. True when nothing was started.
    bool ended() const;
    // Why the body ended by throwing; nothing while it runs or when it returned.
    std::optional<std::string> failure() const;

private:
    struct Control;
    std::shared_ptr<Control> m_control;  // shared with the thread, which may outlive a worker that let it go
    std::thread m_thread;
    bool m_letGo = false;  // the last thread was let go by stopWithin()
};

}  // namespace sablewick
