#include "platform/system/QuitWork.h"

#include "platform/system/Guarded.h"
#include "platform/system/PlatformLog.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace sablewick::QuitWork {
namespace {

using Clock = std::chrono::steady_clock;

struct Pool {
    const char* key;
    QThreadPool* pool;
};

struct Adopted {
    std::unique_ptr<WorkerThread> worker;
    const char* what;
    std::function<void()> stop;
};

struct Work {
    std::vector<Pool> pools;
    std::map<const void*, std::function<void()>> cancels;
    std::vector<Adopted> workers;
    std::chrono::milliseconds bound = kBound;
    bool armed = false;  // the quit is registered with the application object
};

void quitAsTheApplicationGoes() { finish(); }

class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }
    ~Registry() { finish(); }

    // The work, with the quit registered for the application object there is.
    Guarded<Work>::Locked work()
    {
        Guarded<Work>::Locked locked = m_work.lock();
        // The application object runs its post routines until none is left, so work handed over
        // while the quit waits still ends before the object goes.
        if (!locked->armed && QCoreApplication::instance()) {
            qAddPostRoutine(&quitAsTheApplicationGoes);
            locked->armed = true;
        }
        return locked;
    }
    Guarded<Work>::Locked workAsItIs() { return m_work.lock(); }

private:
    Registry() = default;
    Guarded<Work> m_work;
};

void warnLetGo(const char* what)
{
    qCWarning(lcPlatform, "Not ended within the quit's bound, and left to the end of the process: %s.", what);
}

std::chrono::milliseconds leftUntil(Clock::time_point deadline)
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                    std::chrono::milliseconds(0));
}

// Calls what asks the work to end; a cancel that throws cannot stop the quit.
void callAll(const std::vector<std::function<void()>>& calls)
{
    for (const std::function<void()>& call : calls) {
        try {
            if (call)
                call();
        } catch (...) {
            qCWarning(lcPlatform, "A cancel of work the quit waits for failed.");
        }
    }
}

// Waits for what was handed over so far; whether all of it ended by the deadline.
bool waitForWork(Clock::time_point deadline)
{
    bool allEnded = true;
    for (;;) {
        std::vector<Pool> pools;
        std::vector<Adopted> workers;
        {
            auto work = Registry::instance().workAsItIs();
            pools.swap(work->pools);
            workers.swap(work->workers);
        }
        if (pools.empty() && workers.empty())
            return allEnded;
        std::vector<std::function<void()>> stops;
        for (const Adopted& adopted : workers)
            stops.push_back(adopted.stop);
        callAll(stops);
        for (const Pool& pool : pools) {
            // A pool still busy is never deleted, since its destructor would wait for it.
            if (pool.pool->waitForDone(int(leftUntil(deadline).count()))) {
                delete pool.pool;
            } else {
                warnLetGo(pool.key);
                allEnded = false;
            }
        }
        for (const Adopted& adopted : workers) {
            if (!adopted.worker->stopWithin(leftUntil(deadline))) {
                warnLetGo(adopted.what);
                allEnded = false;
            }
        }
    }
}

}  // namespace

QThreadPool& pool(StaticText key, int maxThreads)
{
    auto work = Registry::instance().work();
    for (const Pool& known : work->pools)
        if (std::strcmp(known.key, key.c_str()) == 0)
            return *known.pool;
    auto* made = new QThreadPool;
    made->setMaxThreadCount(maxThreads);
    work->pools.push_back({key.c_str(), made});
    return *made;
}

void cancelAtQuit(const void* owner, std::function<void()> cancel)
{
    Registry::instance().work()->cancels[owner] = std::move(cancel);
}

void forget(const void* owner)
{
    Registry::instance().workAsItIs()->cancels.erase(owner);
}

void adopt(std::unique_ptr<WorkerThread> worker, StaticText what, std::function<void()> stop)
{
    std::vector<Adopted> ended;
    {
        auto work = Registry::instance().work();
        const auto firstEnded = std::stable_partition(work->workers.begin(), work->workers.end(),
                                                      [](const Adopted& a) { return !a.worker->ended(); });
        std::move(firstEnded, work->workers.end(), std::back_inserter(ended));
        work->workers.erase(firstEnded, work->workers.end());
        work->workers.push_back({std::move(worker), what.c_str(), std::move(stop)});
    }
    // Their bodies have returned: only their threads' exits are left to wait for.
    for (const Adopted& done : ended)
        done.worker->join();
}

bool finish()
{
    std::vector<std::function<void()>> cancels;
    std::chrono::milliseconds bound;
    {
        auto work = Registry::instance().workAsItIs();
        work->armed = false;
        for (auto& [owner, cancel] : work->cancels)
            cancels.push_back(std::move(cancel));
        work->cancels.clear();
        bound = work->bound;
    }
    callAll(cancels);
    return waitForWork(Clock::now() + bound);
}

void setBound(std::chrono::milliseconds bound)
{
    Registry::instance().workAsItIs()->bound = bound;
}

}  // namespace sablewick::QuitWork
