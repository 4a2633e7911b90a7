#pragma once

#include "platform/system/PoolTask.h"
#include "platform/system/WorkerThread.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace sablewick {

// Keeps one file up to date from a thread of its own, so that the thread that asks spends no time
// on encoding and writing it: a copy asked for replaces one still waiting (only the newest one
// matters), and is written once the one under way has landed.
//
// The thread starts with the first copy; the destructor writes what still waits and joins.
//
// Threading: write, writeNow and finish on the owner's thread. Outcomes run on the main thread.
class NewestCopyWriter {
public:
    // Runs on the writer's thread; throws to fail.
    using Write = std::function<void()>;
    // Runs on the main thread with why a copy was not written, after that copy; never for a copy
    // that a newer one replaced before it was written, nor once the application object has gone.
    using Failed = std::function<void(const std::string& reason)>;

    explicit NewestCopyWriter(StaticText threadName);
    ~NewestCopyWriter();
    NewestCopyWriter(const NewestCopyWriter&) = delete;
    NewestCopyWriter& operator=(const NewestCopyWriter&) = delete;

    void write(Write write, Failed failed);
    // Drops the copy waiting, waits for the one under way and writes on the calling thread: for a
    // copy that must be on disk when the call returns (the quit). Why it failed, or none.
    std::optional<std::string> writeNow(const Write& write);
    // Returns once every copy asked for has landed or failed.
    void finish();

private:
    struct Copy {
        Write write;
        Failed failed;
    };
    void run();
    void writeWaiting();

    const StaticText m_threadName;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::optional<Copy> m_waiting;
    bool m_writing = false;
    WorkerThread m_thread;  // last: it goes first, and its body uses the members above
};

}  // namespace sablewick
