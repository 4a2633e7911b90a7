#pragma once

#include "platform/system/PoolTask.h"
#include "platform/system/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sablewick {

// Keeps one file up to date from a thread of its own, so that the thread that asks spends no time
// on encoding and writing it: a copy asked for replaces one still waiting (only the newest one
// matters), and is written once the one under way has landed. The recovery copies of both
// editors are written here.
//
// The thread starts with the first copy; the destructor writes what still waits and joins.
//
// Threading: write, writeNow and finish on the owner's thread. Outcomes run on the main thread.
class NewestCopyWriter {
public:
    // Runs on the writer's thread; throws to fail, with the reason as the exception's words.
    using Write = std::function<void()>;
    // Runs on the main thread after its copy, with why it was not written or none when it was;
    // never for a copy that a newer one replaced before it was written, nor for a failed copy
    // that a newer one has overtaken by landing since (the file is good again), nor once the
    // application object has gone.
    using Outcome = std::function<void(const std::optional<std::string>& failure)>;

    explicit NewestCopyWriter(StaticText threadName);
    ~NewestCopyWriter();
    NewestCopyWriter(const NewestCopyWriter&) = delete;
    NewestCopyWriter& operator=(const NewestCopyWriter&) = delete;

    void write(Write write, Outcome outcome);
    // Drops the copy waiting, waits for the one under way and writes on the calling thread: for a
    // copy that must be on disk when the call returns (the quit). Why it failed, or none.
    std::optional<std::string> writeNow(const Write& write);
    // Returns once every copy asked for has landed or failed.
    void finish();

private:
    struct Copy {
        Write write;
        Outcome outcome;
        std::uint64_t serial = 0;
    };
    void run();
    void writeWaiting();
    std::optional<std::string> attempt(const Write& write, std::uint64_t serial);

    const StaticText m_threadName;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::optional<Copy> m_waiting;
    bool m_writing = false;
    std::uint64_t m_asked = 0;  // the serial of the last copy asked for
    // The serial of the newest copy that landed, read by outcomes still on their way.
    std::shared_ptr<std::atomic<std::uint64_t>> m_landed = std::make_shared<std::atomic<std::uint64_t>>(0);
    WorkerThread m_thread;  // last: it goes first, and its body uses the members above
};

}  // namespace sablewick
