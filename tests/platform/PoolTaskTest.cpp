#include "platform/system/PoolTask.h"

#include "support/CapturedWarnings.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace sablewick {
namespace {

struct NotAnError {};

// A task keeps its name while it runs: text that could go before it, a pointer or a string, is no
// name (a literal is, as every call below shows).
static_assert(!std::is_convertible_v<const char*, StaticText>);
static_assert(!std::is_convertible_v<std::string, StaticText>);

// What a task reported, and whether it ran to its end, met once the pool is done.
struct TaskOutcome {
    std::optional<std::string> failure;
    std::thread::id failedOn;
    bool finished = false;
};

TaskOutcome runOne(QThreadPool& pool, std::function<void()> body)
{
    TaskOutcome outcome;
    startPoolTask(
        pool, "pool probe",
        [&outcome, body = std::move(body)] {
            body();
            outcome.finished = true;
        },
        [&outcome](const std::string& reason) {
            outcome.failure = reason;
            outcome.failedOn = std::this_thread::get_id();
        },
        "The probe failed.");
    pool.waitForDone();
    return outcome;
}

// Qt rethrows what leaves a pool's task out of its thread and the process ends: the top turns
// it into the task's failure, and the pool runs the next task as before.
TEST(PoolTaskTest, WhatATaskThrowsIsItsFailure)
{
    const struct {
        const char* name;
        std::function<void()> body;
        std::optional<std::string> failure;
    } cases[] = {
        {"returns", [] {}, std::nullopt},
        {"std exception", [] { throw std::runtime_error("the disk went away"); }, "the disk went away"},
        {"anything else", [] { throw NotAnError{}; }, "The probe failed."},
        {"an integer", [] { throw 42; }, "The probe failed."},
    };
    QThreadPool pool;
    for (const auto& c : cases) {
        const TaskOutcome outcome = runOne(pool, c.body);
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        EXPECT_EQ(outcome.finished, !c.failure) << c.name;
        if (c.failure) {
            EXPECT_NE(outcome.failedOn, std::this_thread::get_id()) << c.name;
        }
    }
}

// Dropped, but not unseen: the log names the task and the failure that could not be told.
TEST(PoolTaskTest, AReportThatThrowsIsDroppedAndLogged)
{
    test::CapturedWarnings warnings("sablewick.platform");
    QThreadPool pool;
    bool told = false;
    startPoolTask(
        pool, "pool probe", [] { throw std::runtime_error("first"); },
        [&told](const std::string&) {
            told = true;
            throw NotAnError{};
        });
    pool.waitForDone();
    EXPECT_TRUE(told);
    EXPECT_FALSE(runOne(pool, [] {}).failure);
    EXPECT_FALSE(runOne(pool, [] { throw std::runtime_error("second"); }).finished);
    const std::vector<QString> lines = warnings.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("pool probe"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("first"))) << lines[0].toStdString();
}

// The seam the owners' tests use to reach their failure paths: the next task of that name only.
TEST(PoolTaskTest, AnInjectedFaultTakesTheNextTaskOfItsNameOnly)
{
    QThreadPool pool;
    failNextPoolTask("pool probe", [] { throw NotAnError{}; });
    bool otherFailed = false;
    startPoolTask(
        pool, "other probe", [] {}, [&otherFailed](const std::string&) { otherFailed = true; });
    pool.waitForDone();
    EXPECT_FALSE(otherFailed);
    const TaskOutcome faulted = runOne(pool, [] {});
    EXPECT_EQ(faulted.failure, "The probe failed.");
    EXPECT_FALSE(faulted.finished);
    const TaskOutcome next = runOne(pool, [] {});
    EXPECT_FALSE(next.failure);
    EXPECT_TRUE(next.finished);
}

}  // namespace
}  // namespace sablewick
