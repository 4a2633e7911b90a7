#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace sablewick {

// The application's own windows that stay on the screen while it records (the recording panel),
// by their X window ids, for a capture to leave out of its pictures. The windows set them as they
// come and go; the capture reads them for each picture.
//
// Threading: any thread.
class LeftOutWindows {
public:
    void set(std::vector<std::uint32_t> windows)
    {
        std::lock_guard lock(m_mutex);
        m_windows = std::move(windows);
    }
    std::vector<std::uint32_t> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_windows;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint32_t> m_windows;
};

}  // namespace sablewick
