// The quit's one wait for the work still running: it asks all of it to end, waits for all of it
// within its bound, lets go of what a dead peer holds, and takes work handed over meanwhile.
// The work here ends when the test says, so a busy machine changes nothing.
#include "platform/system/QuitWork.h"

#include "platform/system/PoolTask.h"
#include "support/CapturedWarnings.h"
#include "support/Gate.h"
#include "support/HangGuard.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sablewick {
namespace {

using namespace std::chrono_literals;

using test::Gate;

// Sets the bound of the quits of one test, and puts the program's own back.
struct Bound {
    explicit Bound(std::chrono::milliseconds bound) { QuitWork::setBound(bound); }
    ~Bound() { QuitWork::setBound(QuitWork::kBound); }
};

// A worker that runs until it is asked to stop.
std::unique_ptr<WorkerThread> untilStopped(std::atomic<bool>& ended)
{
    auto worker = std::make_unique<WorkerThread>();
    WorkerThread* self = worker.get();
    worker->start("quit test", [self, &ended] {
        while (self->wait()) {
        }
        ended = true;
    });
    return worker;
}

TEST(QuitWorkTest, TheQuitCancelsItsWorkAndWaitsForAllOfIt)
{
    const test::HangGuard guard(60, "the quit");
    const Bound bound(1h);
    // A pool task that ends once its owner's cancel is called, an adopted worker that ends on
    // its stop request, another on the stop its adopter gave.
    auto cancelled = std::make_shared<Gate>();
    std::atomic<bool> taskEnded{false}, stoppedEnded{false}, toldEnded{false};
    QuitWork::cancelAtQuit(cancelled.get(), [cancelled] { cancelled->release(); });
    startPoolTask(QuitWork::pool("quit test", 1), "quit test", [cancelled, &taskEnded] {
        cancelled->await();
        taskEnded = true;
    }, {});
    QuitWork::adopt(untilStopped(stoppedEnded), "worker that stops");
    auto told = std::make_shared<Gate>();
    auto worker = std::make_unique<WorkerThread>();
    worker->start("quit test", [told, &toldEnded] {
        told->await();
        toldEnded = true;
    });
    QuitWork::adopt(std::move(worker), "worker told to end", [told] { told->release(); });

    EXPECT_TRUE(QuitWork::finish());
    EXPECT_TRUE(taskEnded);
    EXPECT_TRUE(stoppedEnded);
    EXPECT_TRUE(toldEnded);
}

// A worker and a pool task that a disk holds up are let go at the bound, each named in a
// warning; they end by themselves later, and nothing they hold has gone.
TEST(QuitWorkTest, WorkThatOutlastsTheBoundIsLetGoWithAWarning)
{
    const test::HangGuard guard(60, "the quit");
    const Bound bound(50ms);
    auto disk = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<int>>(0);
    auto worker = std::make_unique<WorkerThread>();
    worker->start("quit test", [disk, ended] {
        disk->await();
        ++*ended;
    });
    QuitWork::adopt(std::move(worker), "stuck worker");
    startPoolTask(QuitWork::pool("stuck pool", 1), "quit test", [disk, ended] {
        disk->await();
        ++*ended;
    }, {});

    bool allEnded = true;
    std::vector<QString> warnings;
    {
        const test::CapturedWarnings captured("sablewick.platform");
        allEnded = QuitWork::finish();
        warnings = captured.lines();
    }
    EXPECT_FALSE(allEnded);
    EXPECT_EQ(*ended, 0);
    const auto warned = [&](const char* what) {
        return std::count_if(warnings.begin(), warnings.end(),
                             [&](const QString& line) { return line.contains(QLatin1String(what)); });
    };
    QString all;
    for (const QString& line : warnings)
        all += line + QLatin1Char('\n');
    EXPECT_EQ(warned("stuck worker"), 1) << all.toStdString();
    EXPECT_EQ(warned("stuck pool"), 1) << all.toStdString();

    disk->release();
    while (*ended < 2)
        std::this_thread::yield();
    // Nothing is left for the next quit.
    EXPECT_TRUE(QuitWork::finish());
}

// An export cancelled by the quit hands over its movie's flush as it ends: the handing over does
// not wait for the quit, and the quit waits for the flush too.
TEST(QuitWorkTest, WorkHandedOverDuringTheQuitIsWaitedForWithoutWaiting)
{
    const test::HangGuard guard(60, "the quit");
    const Bound bound(1h);
    std::atomic<bool> flushEnded{false}, handedOver{false};
    auto exportWorker = std::make_unique<WorkerThread>();
    WorkerThread* self = exportWorker.get();
    exportWorker->start("quit test", [self, &flushEnded, &handedOver] {
        while (self->wait()) {
        }
        QuitWork::adopt(untilStopped(flushEnded), "flush");
        handedOver = true;
    });
    QuitWork::adopt(std::move(exportWorker), "export");

    EXPECT_TRUE(QuitWork::finish());
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(flushEnded);
}

}  // namespace
}  // namespace sablewick
