#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace sablewick::test {

// A test whose own thread is stuck in a call that never returns cannot fail by itself, and its
// waits for conditions never get to time out. This ends the test program with a message once
// `seconds` pass before the guard goes, well within ctest's own bound.
class HangGuard {
public:
    HangGuard(int seconds, std::string what)
        : m_thread([this, seconds, what = std::move(what)] {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_released; })) {
                std::fprintf(stderr, "Hung: %s did not end within %d s.\n", what.c_str(), seconds);
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::thread m_thread;  // last: it uses the members above
};

}  // namespace sablewick::test
