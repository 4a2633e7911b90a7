#pragma once

#include <condition_variable>
#include <mutex>

namespace sablewick::test {

// A latch that work on another thread waits at until the test opens it: what ends on cue, so that
// a busy machine changes nothing of what the test sees.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;

    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void await()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
};

}  // namespace sablewick::test
