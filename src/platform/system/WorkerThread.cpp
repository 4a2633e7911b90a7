#include "platform/system/WorkerThread.h"

#include "platform/system/Guarded.h"
#include "platform/system/PlatformLog.h"
#include "platform/system/ThreadName.h"

#include <condition_variable>
#include <stdexcept>
#include <utility>

namespace sablewick {

struct WorkerThread::Control {
    struct Shared {
        bool stop = false;
        bool woken = false;
        bool returned = false;  // the body has returned or thrown; what it held may be going
        bool ended = false;     // the body and what it held are gone; only the thread's exit is left
        std::optional<std::string> failure;
        std::thread::id id;  // of the last thread started, kept past its join
    };
    Guarded<Shared> shared;
    std::condition_variable changed;
};

WorkerThread::WorkerThread()
    : m_control(std::make_shared<Control>())
{
}

WorkerThread::~WorkerThread() { stop(); }

void WorkerThread::start(const char* name, std::function<void()> body, Failed failed, std::string otherwise)
{
    join();
    // A thread let go keeps the flags it had.
    if (std::exchange(m_letGo, false))
        m_control = std::make_shared<Control>();
    {
        auto shared = m_control->shared.lock();
        shared->stop = false;
        shared->woken = false;
        shared->returned = false;
        shared->ended = false;
        shared->failure.reset();
        shared->id = {};
    }
    std::string threadName = name;
    m_thread = std::thread([control = m_control, threadName = std::move(threadName), body = std::move(body),
                            failed = std::move(failed), otherwise = std::move(otherwise)]() mutable {
        control->shared.lock()->id = std::this_thread::get_id();
        nameCurrentThread(threadName.c_str());
        runCatchingAll([&] { body(); }, otherwise.c_str(), [&](const std::string& reason) {
            control->shared.lock()->failure = reason;
            // A report that throws in turn has nowhere left to go: the failure stays recorded.
            try {
                if (failed)
                    failed(reason);
            } catch (...) {
                qCWarning(lcPlatform) << "The failure of" << threadName.c_str()
                                      << "could not be reported:" << reason.c_str();
            }
        });
        // What the body holds may own this worker: it goes here, not with the worker.
        control->shared.lock()->returned = true;
        body = nullptr;
        failed = nullptr;
        control->shared.lock()->ended = true;
        control->changed.notify_all();
    });
}

void WorkerThread::requestStop()
{
    m_control->shared.lock()->stop = true;
    m_control->changed.notify_all();
}

void WorkerThread::wake()
{
    m_control->shared.lock()->woken = true;
    m_control->changed.notify_all();
}

void WorkerThread::join()
{
    if (!m_thread.joinable())
        return;
    if (runsHere()) {
        // A body that let go of the last holder of its own worker as it ended: its thread has
        // nothing left to do but exit.
        if (m_control->shared.lock()->returned) {
            m_thread.detach();
            return;
        }
        // A body waiting for its own end would wait for ever; returning would tell it that it
        // has ended while it runs on.
        throw std::logic_error("A worker thread cannot wait for its own end.");
    }
    m_thread.join();
}

void WorkerThread::stop()
{
    requestStop();
    join();
}

bool WorkerThread::stopWithin(std::chrono::milliseconds bound)
{
    requestStop();
    if (!m_thread.joinable())
        return true;
    bool ended = true;
    if (!runsHere()) {
        auto shared = m_control->shared.lock();
        ended = shared.waitUntil(m_control->changed, Clock::now() + bound,
                                 [](const Control::Shared& s) { return s.ended; });
    }
    if (!ended) {
        // Its flags stay as they are: the body, which may still look at them, sees the stop.
        m_thread.detach();
        m_letGo = true;
        return false;
    }
    join();
    return true;
}

bool WorkerThread::runsHere() const { return m_control->shared.lock()->id == std::this_thread::get_id(); }

bool WorkerThread::ended() const { return !m_thread.joinable() || m_control->shared.lock()->ended; }

bool WorkerThread::stopRequested() const { return m_control->shared.lock()->stop; }

bool WorkerThread::wait()
{
    auto shared = m_control->shared.lock();
    shared.wait(m_control->changed, [](const Control::Shared& s) { return s.stop || s.woken; });
    shared->woken = false;
    return !shared->stop;
}

bool WorkerThread::waitUntil(Clock::time_point deadline)
{
    auto shared = m_control->shared.lock();
    shared.waitUntil(m_control->changed, deadline, [](const Control::Shared& s) { return s.stop || s.woken; });
    shared->woken = false;
    return !shared->stop;
}

std::optional<std::string> WorkerThread::failure() const { return m_control->shared.lock()->failure; }

}  // namespace sablewick
