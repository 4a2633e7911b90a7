#include "platform/system/WorkerThread.h"

#include "support/Gate.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sablewick {
namespace {

using namespace std::chrono_literals;

// The names of this process's threads, as `top -H` shows them.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

using test::Gate;

TEST(WorkerThreadTest, RunsTheBodyUnderItsNameUntilStopped)
{
    WorkerThread worker;
    Gate named;
    worker.start("worker probe", [&] {
        named.release();
        while (worker.wait()) {
        }
    });
    EXPECT_TRUE(worker.started());
    named.await();
    const std::vector<std::string> names = threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "worker probe"), names.end());
    worker.stop();
    EXPECT_FALSE(worker.started());
    EXPECT_FALSE(worker.failure());
    const std::vector<std::string> after = threadNames();
    EXPECT_EQ(std::find(after.begin(), after.end(), "worker probe"), after.end());
}

// A wake that comes while the body is busy elsewhere is kept for its next wait, so handing work
// over never depends on where the body is.
TEST(WorkerThreadTest, AWakeIsKeptUntilTheNextWait)
{
    WorkerThread worker;
    Gate woken;
    Gate waiting;
    std::atomic<int> wakes{0};
    worker.start("wake probe", [&] {
        woken.await();  // the wake below happens before this first wait
        while (worker.wait()) {
            ++wakes;
            waiting.release();
        }
    });
    worker.wake();
    woken.release();
    waiting.await();
    worker.stop();
    EXPECT_EQ(wakes.load(), 1);
}

TEST(WorkerThreadTest, AStopEndsATimedWaitAtOnce)
{
    WorkerThread worker;
    std::atomic<bool> returned{false};
    std::atomic<bool> answer{true};
    Gate running;
    worker.start("timed probe", [&] {
        running.release();
        answer = worker.waitFor(std::chrono::hours(1));
        returned = true;
    });
    running.await();
    worker.requestStop();
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(answer.load());
}

TEST(WorkerThreadTest, ATimedWaitEndsAtItsDeadline)
{
    WorkerThread worker;
    std::atomic<bool> answer{false};
    worker.start("deadline probe", [&] { answer = worker.waitUntil(WorkerThread::Clock::now() + 20ms); });
    worker.join();
    EXPECT_TRUE(answer.load());
}

struct NotAnException {
    int code = 7;
};

// Whatever the body throws ends the worker, not the process, and is reported as its failure.
TEST(WorkerThreadTest, ABodyThatThrowsIsTheWorkersFailure)
{
    const struct {
        const char* name;
        std::function<void()> body;
        std::string reason;
    } cases[] = {
        {"std exception", [] { throw std::runtime_error("the disk went away"); }, "the disk went away"},
        {"anything else", [] { throw NotAnException{}; }, "The probe failed."},
        {"an integer", [] { throw 42; }, "The probe failed."},
    };
    for (const auto& c : cases) {
        WorkerThread worker;
        std::string told;
        std::thread::id toldOn;
        worker.start(c.name, c.body,
                     [&](const std::string& reason) {
                         told = reason;
                         toldOn = std::this_thread::get_id();
                     },
                     "The probe failed.");
        worker.join();
        EXPECT_EQ(worker.failure(), c.reason) << c.name;
        EXPECT_EQ(told, c.reason) << c.name;
        EXPECT_NE(toldOn, std::this_thread::get_id()) << c.name;
    }
}

TEST(WorkerThreadTest, StartsAfreshOnceJoined)
{
    WorkerThread worker;
    worker.start("first run", [] { throw std::runtime_error("first"); });
    worker.join();
    EXPECT_EQ(worker.failure(), "first");
    std::atomic<bool> stopSeen{true};
    worker.requestStop();
    worker.start("second run", [&] { stopSeen = worker.stopRequested(); });
    worker.join();
    EXPECT_FALSE(stopSeen.load());
    EXPECT_FALSE(worker.failure());
}

// A body may hold what owns its worker: it is freed on the worker's thread as the body ends, so
// the owner goes once the last holder lets go, and nothing is left behind.
TEST(WorkerThreadTest, TheBodyIsFreedWhenItEnds)
{
    struct Owner {
        WorkerThread worker;
    };
    auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> watch = owner;
    owner->worker.start("holder probe", [held = owner] { (void)held; });
    owner->worker.join();
    owner.reset();
    EXPECT_TRUE(watch.expired());
}

// The last holder of the worker's owner may be the body: the owner goes on the worker's own
// thread as the body ends, and that thread is let go to exit.
TEST(WorkerThreadTest, AnOwnerThatItsBodyHoldsLastGoesAsTheBodyEnds)
{
    const test::HangGuard guard(60, "an owner freed by its worker's body");
    struct Owner {
        WorkerThread worker;
    };
    auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> watch = owner;
    Gate release;
    owner->worker.start("holder probe", [held = owner, &release] { release.await(); });
    owner.reset();
    release.release();
    while (!watch.expired())
        std::this_thread::yield();
}

// A body that waits for its own end is a fault: it fails at once, loudly, instead of being told
// that it has ended while it runs on.
TEST(WorkerThreadTest, ABodyThatWaitsForItselfFails)
{
    const test::HangGuard guard(60, "a worker waiting for itself");
    WorkerThread worker;
    std::atomic<bool> joinReturned{false};
    worker.start("self join", [&] {
        worker.join();
        joinReturned = true;
    });
    worker.join();
    EXPECT_FALSE(joinReturned.load());
    EXPECT_EQ(worker.failure(), std::optional<std::string>("A worker thread cannot wait for its own end."));
}

// A body stuck in a call that no stop or wake reaches (a library waiting on a peer that died) is
// let go once the bound passes: its owner goes, and the body keeps what it holds until it ends.
// An owner that keeps workers it stopped (a cancelled flush) joins those whose body has ended
// without waiting on the others.
TEST(WorkerThreadTest, EndedTellsABodyThatReturnedFromOneThatRuns)
{
    const test::HangGuard guard(60, "a worker whose body returned but never counts as ended");
    WorkerThread worker;
    EXPECT_TRUE(worker.ended()) << "nothing started";
    Gate release;
    worker.start("ended probe", [&] { release.await(); });
    EXPECT_FALSE(worker.ended());
    release.release();
    while (!worker.ended())
        std::this_thread::yield();
    worker.join();
    EXPECT_TRUE(worker.ended());
}

TEST(WorkerThreadTest, ABodyThatIgnoresTheStopIsLetGoAfterTheBound)
{
    const test::HangGuard guard(60, "an owner whose worker ignores its stop");
    struct Held {
        Gate release;
        Gate ended;
    };
    auto held = std::make_shared<Held>();
    bool stopped = true;
    struct Owner {
        WorkerThread worker;
        bool* stopped = nullptr;
        ~Owner() { *stopped = worker.stopWithin(50ms); }
    };
    auto owner = std::make_unique<Owner>();
    owner->stopped = &stopped;
    Gate running;
    owner->worker.start("stuck probe", [&running, held] {
        running.release();
        held->release.await();  // deaf to the stop
        held->ended.release();
    });
    running.await();
    owner.reset();  // returns although the body runs on
    EXPECT_FALSE(stopped);
    held->release.release();
    held->ended.await();
}

TEST(WorkerThreadTest, ABoundedStopJoinsABodyThatEnds)
{
    WorkerThread worker;
    std::atomic<bool> ended{false};
    worker.start("bounded probe", [&] {
        while (worker.wait()) {
        }
        ended = true;
    });
    EXPECT_TRUE(worker.stopWithin(std::chrono::minutes(5)));
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(worker.started());
    EXPECT_TRUE(worker.stopWithin(0ms));  // nothing runs
}

TEST(WorkerThreadTest, TheDestructorStopsAndJoins)
{
    std::atomic<bool> ended{false};
    {
        WorkerThread worker;
        worker.start("ending probe", [&] {
            while (worker.wait()) {
            }
            ended = true;
        });
    }
    EXPECT_TRUE(ended.load());
}

}  // namespace
}  // namespace sablewick
