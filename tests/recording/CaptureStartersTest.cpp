#include "recording/CaptureStarters.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace sablewick {
namespace {

class StubSession : public CaptureSession {
public:
    double startTime() const override { return 12.5; }
    void finishMovie() override { ++finished; }
    void stopCapture() override { ++stopped; }
    void waitForMovie() override { ++waited; }
    std::optional<double> lastFrameTime() const override { return 14.75; }
    bool pointerApart() const override { return false; }
    int finished = 0;
    int stopped = 0;
    int waited = 0;
};

// What a start reported, waited for as the recorder would.
struct Report {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<CaptureStart> start;

    std::function<void(CaptureStart)> done()
    {
        return [this](CaptureStart result) {
            std::lock_guard lock(mutex);
            start = std::move(result);
            arrived.notify_all();
        };
    }
    CaptureStart await()
    {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [this] { return start.has_value(); });
        return std::move(*start);
    }
};

std::string currentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Each recording's starter goes when the recording it started ends, not when the backend does:
// a backend that records all day keeps no thread per recording.
TEST(CaptureStartersTest, TheStarterIsJoinedWhenItsRecordingEnds)
{
    CaptureStarters starters;
    auto inner = std::make_shared<StubSession>();
    std::string startedOn;
    Report report;
    starters.start([&] {
        startedOn = currentThreadName();
        return inner;
    }, report.done());
    CaptureStart start = report.await();
    ASSERT_TRUE(start.session);
    EXPECT_FALSE(start.error);
    EXPECT_EQ(startedOn, "rec starter");
    EXPECT_EQ(starters.running(), 1u);

    // The recorder holds the session as the backend's own.
    EXPECT_EQ(start.session->startTime(), 12.5);
    EXPECT_FALSE(start.session->pointerApart());
    start.session->finishMovie();
    start.session->stopCapture();
    start.session->waitForMovie();
    EXPECT_EQ(inner->finished, 1);
    EXPECT_EQ(inner->stopped, 1);
    EXPECT_EQ(inner->waited, 1) << "a process that ends would not wait for its movie";
    EXPECT_EQ(start.session->lastFrameTime(), 14.75);

    start.session.reset();  // the recording ended
    EXPECT_EQ(starters.running(), 0u);
}

struct NotAnException {};

// A start that throws, whatever it throws, is a capture that did not start, told like any other.
TEST(CaptureStartersTest, AStartThatThrowsIsReportedAsNotStarted)
{
    const struct {
        const char* name;
        std::function<std::shared_ptr<CaptureSession>()> open;
        QString message;
    } cases[] = {
        {"std exception", []() -> std::shared_ptr<CaptureSession> { throw std::runtime_error("No display."); },
         "No display."},
        {"anything else", []() -> std::shared_ptr<CaptureSession> { throw NotAnException{}; },
         "The capture did not start."},
        {"no session", [] { return std::shared_ptr<CaptureSession>(); }, "The capture did not start."},
    };
    for (const auto& c : cases) {
        CaptureStarters starters;
        Report report;
        starters.start(c.open, report.done());
        const CaptureStart start = report.await();
        EXPECT_FALSE(start.session) << c.name;
        ASSERT_TRUE(start.error) << c.name;
        EXPECT_EQ(start.error->message(), c.message) << c.name;
        // A failed start leaves its thread to the next start, which joins it first.
        EXPECT_EQ(starters.running(), 1u) << c.name;
        Report next;
        starters.start([] { return std::make_shared<StubSession>(); }, next.done());
        EXPECT_EQ(starters.running(), 1u) << c.name;
        next.await();
    }
}

}  // namespace
}  // namespace sablewick
