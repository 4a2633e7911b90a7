// The real scheduler on Qt's timers.
#include "platform/system/TaskScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <memory>

namespace sablewick {
namespace {

// Runs the event loop until the deadline so Qt timers can fire. Each processEvents call is capped
// at 5 ms, so the deadline is checked often.
void spin(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(QtTaskSchedulerTest, RunsOnceUnlessCancelledOrDropped)
{
    QtTaskScheduler scheduler;
    int ran = 0;
    int cancelled = 0;
    int dropped = 0;
    // A 10 ms delay leaves ample time to fire within the 100 ms spin below.
    std::unique_ptr<ScheduledTask> task = scheduler.schedule(0.01, [&] { ++ran; });
    std::unique_ptr<ScheduledTask> cancelledTask = scheduler.schedule(0.01, [&] { ++cancelled; });
    scheduler.schedule(0.01, [&] { ++dropped; });  // the handle goes at once
    cancelledTask->cancel();
    EXPECT_TRUE(task->isPending());
    EXPECT_FALSE(cancelledTask->isPending());
    spin(100);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(task->isPending());
    EXPECT_EQ(cancelled, 0);
    // The zero count shows that dropping the handle stops its task, just as cancel does.
    EXPECT_EQ(dropped, 0);
}

TEST(QtTaskSchedulerTest, ATaskMayReplaceItsOwnHandle)
{
    QtTaskScheduler scheduler;
    std::unique_ptr<ScheduledTask> handle;
    int runs = 0;
    // again is captured by reference so the task can schedule itself once more; runs reaching 3
    // ends the chain.
    std::function<void()> again = [&] {
        ++runs;
        if (runs < 3)
            handle = scheduler.schedule(0, again);  // destroys the running task's handle
    };
    handle = scheduler.schedule(0, again);
    spin(100);
    EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace sablewick
