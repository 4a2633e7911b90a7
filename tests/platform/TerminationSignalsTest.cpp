#include "platform/system/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace sablewick {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler each signal has now.
void (*currentAction(int number))(int)
{
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

bool processEventsUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Each signal, raised on another thread, reaches the handler on the main thread from its event
// loop, not from inside the signal; then all three have their default action again, so a second
// one would end the process.
TEST(TerminationSignalsTest, ASignalFromAnyThreadReachesTheMainThreadOnceAndRestoresTheDefaults)
{
    for (const int number : kSignals) {
        SCOPED_TRACE(TerminationSignals::name(number));
        std::optional<int> received;
        bool onMainThread = false;
        int calls = 0;
        TerminationSignals watcher([&](int signalNumber) {
            received = signalNumber;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++calls;
        });
        ASSERT_TRUE(watcher.isWatching());
        for (const int other : kSignals)
            ASSERT_NE(currentAction(other), SIG_DFL);

        std::thread([number] { ::raise(number); }).join();
        EXPECT_FALSE(received) << "the handler ran inside the signal";
        ASSERT_TRUE(processEventsUntil([&] { return received.has_value(); })) << "the signal never arrived";
        EXPECT_EQ(*received, number);
        EXPECT_TRUE(onMainThread);
        for (const int other : kSignals)
            EXPECT_EQ(currentAction(other), SIG_DFL) << TerminationSignals::name(other);
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
    }
}

// SIGHUP handled another way for as long as this lives.
class SighupHandledBy {
public:
    explicit SighupHandledBy(void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGHUP, &action, &m_before);
    }
    ~SighupHandledBy() { sigaction(SIGHUP, &m_before, nullptr); }
    SighupHandledBy(const SighupHandledBy&) = delete;
    SighupHandledBy& operator=(const SighupHandledBy&) = delete;

private:
    struct sigaction m_before {};
};

int previousCalls = 0;
extern "C" void countCall(int)
{
    ++previousCalls;
}

// What handled the signals before the watcher handles them again once it has gone.
TEST(TerminationSignalsTest, ThePreviousActionsComeBackWithTheWatchersEnd)
{
    const SighupHandledBy counting(countCall);
    {
        TerminationSignals watcher([](int) {});
        EXPECT_NE(currentAction(SIGHUP), &countCall);
    }
    EXPECT_EQ(currentAction(SIGHUP), &countCall);
    EXPECT_EQ(currentAction(SIGTERM), SIG_DFL);
    ::raise(SIGHUP);
    EXPECT_EQ(previousCalls, 1);
}

// A program started under nohup ignores SIGHUP, and a background job of a shell SIGINT: the watcher
// leaves such a signal ignored, before and after another one came.
TEST(TerminationSignalsTest, ASignalTheProcessIgnoresStaysIgnored)
{
    const SighupHandledBy ignoring(SIG_IGN);
    {
        std::optional<int> received;
        TerminationSignals watcher([&](int signalNumber) { received = signalNumber; });
        EXPECT_EQ(currentAction(SIGHUP), SIG_IGN);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        ASSERT_TRUE(processEventsUntil([&] { return received.has_value(); })) << "SIGTERM never arrived";
        EXPECT_EQ(*received, SIGTERM);
        EXPECT_EQ(currentAction(SIGHUP), SIG_IGN);
        EXPECT_EQ(currentAction(SIGTERM), SIG_DFL);
    }
    EXPECT_EQ(currentAction(SIGHUP), SIG_IGN);
}

// A program whose termination work hangs can still be ended: the second signal takes the default
// action however far the first one's work has got.
TEST(TerminationSignalsDeathTest, ASecondSignalEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationSignals watcher([](int) {});
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace sablewick
