#pragma once

#include "platform/system/WorkerThread.h"
#include "recording/CaptureBackend.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace sablewick {

// The threads that start a backend's captures: opening the display or the stream, the encoders
// and the sound takes a while, so each start runs on a "rec starter" thread of its own. A start
// that throws, whatever it throws, is reported through `done` as the capture not starting.
//
// A starter ends once it has reported; it is joined when the recording it started ends (its
// session goes), so no thread is left behind from one recording to the next. One that reported a
// failure is joined by the next start; what is still starting, by the destructor.
//
// Threading: construct, start and destroy on the backend's thread.
class CaptureStarters {
public:
    CaptureStarters() = default;
    ~CaptureStarters();  // waits for starts still under way
    CaptureStarters(const CaptureStarters&) = delete;
    CaptureStarters& operator=(const CaptureStarters&) = delete;

    void start(std::function<std::shared_ptr<CaptureSession>()> open, std::function<void(CaptureStart)> done);

    // Starters not yet joined.
    std::size_t running() const;

private:
    struct Starter {
        std::shared_ptr<WorkerThread> thread;
        std::shared_ptr<std::atomic<bool>> failed;  // reported no session: ends at once
    };
    std::vector<Starter> m_starters;
};

}  // namespace sablewick
